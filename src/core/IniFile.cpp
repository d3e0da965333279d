#include "IniFile.h"

#include "AppError.h"

#include <QFile>
#include <QSaveFile>
#include <QList>

namespace {

struct Line {
    QByteArray text;  // without the line ending
    QByteArray ending;
};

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

bool sameName(const QByteArray& a, const QString& b)
{
    return QString::fromUtf8(a.trimmed()).compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Section name of a "[name]" line, or a null array.
QByteArray sectionOf(const QByteArray& text)
{
    QByteArray t = text.trimmed();
    if (!t.startsWith('['))
        return QByteArray();
    qsizetype close = t.indexOf(']');
    if (close < 0)
        return QByteArray();
    QByteArray name = t.mid(1, close - 1);
    return name.isNull() ? QByteArray("") : name;
}

bool isComment(const QByteArray& text)
{
    QByteArray t = text.trimmed();
    return t.startsWith(';') || t.startsWith('#');
}

QByteArray readAll(const QString& fileName, bool* exists = nullptr)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (exists)
            *exists = false;
        return QByteArray();
    }
    if (exists)
        *exists = true;
    return f.readAll();
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

bool IniFile::find(const QString& section, const QString& key, QByteArray* value) const
{
    const QList<Line> lines = splitLines(readAll(m_fileName));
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
    if (value.contains('\n') || value.contains('\r') || section.contains(']')
        || key.contains('=') || key.trimmed().isEmpty())
        throw AppError(QStringLiteral("设置项 [%1] %2 的值无效，不能写入“%3”。")
                           .arg(section, key, m_fileName));

    bool exists = false;
    QList<Line> lines = splitLines(readAll(m_fileName, &exists));
    QByteArray eol = "\r\n";
    for (const Line& l : lines) {
        if (!l.ending.isEmpty()) {
            eol = l.ending;
            break;
        }
    }
    if (!exists)
        eol = "\n";

    qsizetype sectionStart = -1;  // index of the section's header line
    qsizetype lastInSection = -1; // last non-blank line inside the section
    qsizetype keyLine = -1;
    bool inSection = false;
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
        l.text = l.text.left(l.text.indexOf('=') + 1) + value;
    } else if (sectionStart >= 0) {
        Line& prev = lines[lastInSection];
        if (prev.ending.isEmpty())
            prev.ending = eol;
        lines.insert(lastInSection + 1, Line{key.toUtf8() + '=' + value, eol});
    } else {
        if (!lines.isEmpty() && lines.last().ending.isEmpty())
            lines.last().ending = eol;
        if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
            lines.append(Line{QByteArray(), eol});
        lines.append(Line{'[' + section.toUtf8() + ']', eol});
        lines.append(Line{key.toUtf8() + '=' + value, eol});
    }

    QByteArray out;
    for (const Line& l : lines)
        out += l.text + l.ending;

    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw AppError(QStringLiteral("无法写入设置文件“%1”：%2").arg(m_fileName, f.errorString()));
}
