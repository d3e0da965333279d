/*
 * Reads and rewrites an INI settings file as a list of raw byte lines, each with its own ending,
 * so that lines a write does not touch go back byte for byte. Every read and every write begins by
 * loading the whole file through readAll and splitLines. When isLegacy finds text that is not
 * UTF-8 outside [SQL_SERVER], toUtf8 converts those lines before anything else looks at them. find
 * returns the first key that matches in a matching section. WriteAll checks every value first,
 * applies each one with setValue in order, then replaces the file through QSaveFile, creating a
 * missing file with owner-only permissions beforehand.
 */
#include "IniFile.h"

#include "AppError.h"

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One line as bytes. Keeping the ending apart lets a write reproduce CRLF, LF or a missing final
// ending exactly as it was read.
struct Line {
    QByteArray text;  // without the line ending
    QByteArray ending;
};

// Splits at each LF and moves a CR just before it into the ending, so "a\r\nb" gives {"a", "\r\n"}
// and {"b", ""}. A CR elsewhere in a line stays in its text. Empty data gives no lines, and data
// that ends in LF gives no extra empty line.
QList<Line> splitLines(const QByteArray& data)
{
    QList<Line> lines;
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype nl = data.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = data.mid(pos);
            pos = data.size();
        } else {
            line.text = data.mid(pos, nl - pos);
            line.ending = "\n";
            pos = nl + 1;
        }
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            line.ending.prepend('\r');
        }
        lines.append(line);
    }
    return lines;
}

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// The values of [SQL_SERVER] are scrambled bytes, not text.
const char* const kBytesSection = "SQL_SERVER";

// Decodes into a throwaway string only to learn whether the decoder met an invalid sequence.
// Stateless keeps each line judged on its own, with nothing carried over to a later call.
bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(bytes));
    return !utf8.hasError();
}

// Falls back to the local 8-bit code page when this Qt build offers no GB18030 decoder.
QString fromLegacy(const QByteArray& bytes)
{
    QStringDecoder gb18030("GB18030");
    return gb18030.isValid() ? QString(gb18030(bytes)) : QString::fromLocal8Bit(bytes);
}

// Both sides are trimmed and compared without regard to case, so " Key " matches "key". The byte
// side is read as UTF-8.
bool sameName(const QByteArray& a, const QString& b)
{
    return QString::fromUtf8(a.trimmed()).compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Section name of a "[name]" line, or a null array.
QByteArray sectionOf(const QByteArray& text)
{
    // A line is a header when, once trimmed, it starts with '[' and holds a ']'. Text after the
    // ']' is ignored.
    QByteArray t = text.trimmed();
    if (!t.startsWith('['))
        return QByteArray();
    qsizetype close = t.indexOf(']');
    if (close < 0)
        return QByteArray();
    QByteArray name = t.mid(1, close - 1);
    // mid can give a null array for an empty name. "[]" must still count as a header, because
    // callers tell headers from other lines by non-null, so it becomes an empty, non-null array.
    return name.isNull() ? QByteArray("") : name;
}

bool isComment(const QByteArray& text)
{
    QByteArray t = text.trimmed();
    return t.startsWith(';') || t.startsWith('#');
}

// A file of the older program is in the system code page (GB18030): its text
// outside the scrambled section is not valid UTF-8.
bool isLegacy(const QList<Line>& lines)
{
    bool bytesSection = false;
    for (const Line& l : lines) {
        const QByteArray sec = sectionOf(l.text);
        // Header lines only switch whether the scrambled section is in effect; they are never
        // checked themselves.
        if (!sec.isNull())
            bytesSection = sameName(sec, QLatin1String(kBytesSection));
        else if (!bytesSection && !validUtf8(l.text))
            return true;
    }
    return false;
}

// The lines of a legacy file in UTF-8, the scrambled section as it was.
void toUtf8(QList<Line>& lines)
{
    bool bytesSection = false;
    for (Line& l : lines) {
        const QByteArray sec = sectionOf(l.text);
        if (!sec.isNull())
            bytesSection = sameName(sec, QLatin1String(kBytesSection));
        // Converts every line outside [SQL_SERVER] and every header line, including the
        // [SQL_SERVER] header itself. Only the value lines under that header keep their bytes.
        if (!bytesSection || !sec.isNull())
            l.text = fromLegacy(l.text).toUtf8();
    }
}

// The file's bytes without a UTF-8 byte-order mark (`bom` says whether there was one).
QByteArray readAll(const QString& fileName, bool* exists = nullptr, bool* bom = nullptr)
{
    QFile f(fileName);
    // A file that cannot be opened reads as empty with exists false, and WriteAll then treats it
    // as a new file.
    if (!f.open(QIODevice::ReadOnly)) {
        if (exists)
            *exists = false;
        return QByteArray();
    }
    if (exists)
        *exists = true;
    QByteArray data = f.readAll();
    const bool hasBom = data.startsWith(kBom);
    if (hasBom)
        data.remove(0, kBom.size());
    if (bom)
        *bom = hasBom;
    return data;
}

// A new settings file holds the server password: readable by its owner only.
bool createPrivate(const QString& fileName)
{
    // O_EXCL makes this fail if the file appeared in the meantime, so the mode of an existing file
    // is never changed. The empty file is closed at once; only its 0600 mode carries over to the
    // save that follows.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Puts `key`=`value` into `lines`: over the key's line, else at the end of
// its section, else in a new section at the end.
void setValue(QList<Line>& lines, const QByteArray& eol, const QString& section, const QString& key,
              const QByteArray& value)
{
    qsizetype sectionStart = -1;  // index of the section's header line
    qsizetype lastInSection = -1; // last non-blank line inside the section
    qsizetype keyLine = -1;
    bool inSection = false;
    // Only the first section with this name is searched, because the loop breaks at the next
    // header. Within that section, the first matching key wins.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& text = lines[i].text;
        QByteArray sec = sectionOf(text);
        if (!sec.isNull()) {
            if (inSection)
                break; // the first matching section ends here
            inSection = sameName(sec, section);
            if (inSection) {
                sectionStart = i;
                lastInSection = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!text.trimmed().isEmpty())
            lastInSection = i;
        if (isComment(text))
            continue;
        qsizetype eq = text.indexOf('=');
        if (eq >= 0 && sameName(text.left(eq), key)) {
            keyLine = i;
            break;
        }
    }

    if (keyLine >= 0) {
        Line& l = lines[keyLine];
        // Keeps everything up to and including '=' as written, so " Key =old" becomes " Key =new".
        l.text = l.text.left(l.text.indexOf('=') + 1) + value;
    } else if (sectionStart >= 0) {
        Line& prev = lines[lastInSection];
        // A last line without an ending would otherwise run into the inserted line.
        if (prev.ending.isEmpty())
            prev.ending = eol;
        // Inserting after the last non-blank line keeps blank separators after the new key. In
        // "[A]\nx=1\n\n[B]", a new y lands right after x=1.
        lines.insert(lastInSection + 1, Line{key.toUtf8() + '=' + value, eol});
    } else {
        if (!lines.isEmpty() && lines.last().ending.isEmpty())
            lines.last().ending = eol;
        // A blank line separates the new section from any non-blank text before it.
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
            lines.append(Line{QByteArray(), eol});
        lines.append(Line{'[' + section.toUtf8() + ']', eol});
        lines.append(Line{key.toUtf8() + '=' + value, eol});
    }
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

// Re-reads and, if needed, re-converts the whole file on every call. Each header resets inSection,
// so a later section with the same name is searched as well, and the first matching key in file
// order wins. A missing file has no lines and gives false.
bool IniFile::find(const QString& section, const QString& key, QByteArray* value) const
{
    QList<Line> lines = splitLines(readAll(m_fileName));
    if (isLegacy(lines))
        toUtf8(lines);
    bool inSection = false;
    for (const Line& line : lines) {
        QByteArray sec = sectionOf(line.text);
        if (!sec.isNull()) {
            inSection = sameName(sec, section);
            continue;
        }
        if (!inSection || isComment(line.text))
            continue;
        qsizetype eq = line.text.indexOf('=');
        if (eq < 0)
            continue;
        if (sameName(line.text.left(eq), key)) {
            *value = line.text.mid(eq + 1);
            return true;
        }
    }
    return false;
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    QByteArray v;
    // A key that is found but empty gives an empty string, not the default.
    return find(section, key, &v) ? QString::fromUtf8(v) : defaultValue;
}

QByteArray IniFile::ReadBytes(const QString& section, const QString& key) const
{
    QByteArray v;
    return find(section, key, &v) ? v : QByteArray();
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    WriteBytes(section, key, value.toUtf8());
}

void IniFile::WriteBytes(const QString& section, const QString& key, const QByteArray& value)
{
    WriteAll({Value{section, key, value}});
}

void IniFile::WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values)
{
    QList<Value> all;
    for (const auto& [key, value] : values)
        all.append(Value{section, key, value.toUtf8()});
    WriteAll(all);
}

void IniFile::WriteAll(const QList<Value>& values)
{
    // Every value is checked before the file is read, so one bad value means none of them is
    // written.
    for (const Value& v : values) {
        if (v.value.contains('\n') || v.value.contains('\r') || v.section.contains(']')
            || v.key.contains('=') || v.key.trimmed().isEmpty())
            throw AppError(QStringLiteral("设置项 [%1] %2 的值无效，不能写入“%3”。")
                               .arg(v.section, v.key, m_fileName));
    }

    bool exists = false, bom = false;
    QList<Line> lines = splitLines(readAll(m_fileName, &exists, &bom));
    // An older file becomes UTF-8 with its first write.
    if (isLegacy(lines))
        toUtf8(lines);
    // Added lines reuse the first line ending found in the file. An existing file with no line
    // ending at all gets CRLF, and a new file gets LF.
    QByteArray eol = "\r\n";
    for (const Line& l : lines) {
        if (!l.ending.isEmpty()) {
            eol = l.ending;
            break;
        }
    }
    if (!exists)
        eol = "\n";
    for (const Value& v : values)
        setValue(lines, eol, v.section, v.key, v.value);

    // A BOM that was there is written back.
    QByteArray out = bom ? kBom : QByteArray();
    for (const Line& l : lines)
        out += l.text + l.ending;

    // The save keeps the permissions of the file it replaces.
    const bool created = !exists && createPrivate(m_fileName);
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        const QString why = f.errorString();
        // Only a file this call created is removed on failure. An existing file stays as it was,
        // since QSaveFile replaces it only on commit.
        if (created)
            QFile::remove(m_fileName);
        throw AppError(QStringLiteral("无法写入设置文件“%1”：%2").arg(m_fileName, why));
    }
}
