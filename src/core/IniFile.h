#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The settings file: an INI file whose section and key names match without
// regard to letter case. Nothing is cached: every read looks at the file and
// every write replaces it at once (atomically). Lines that a write does not
// touch stay byte for byte. Values are single lines, taken after the first
// '=' without trimming. A UTF-8 byte-order mark is skipped (and kept).
// Text is UTF-8; a file whose text is not valid UTF-8 is one of the older
// program in GB18030, read as such and rewritten in UTF-8 by the first write
// (the scrambled bytes of [SQL_SERVER] are no text and stay as they are).
// A new file is created readable by its owner only.
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }

    // Missing file, section or key gives `defaultValue`.
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // The value's raw bytes (for scrambled values); missing gives empty.
    QByteArray ReadBytes(const QString& section, const QString& key) const;

    // Writes at once; throws AppError when the file cannot be written or the
    // value is not a single line.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteBytes(const QString& section, const QString& key, const QByteArray& value);
    // Writes every (key, value) of `section` in one replacement of the file:
    // either all of them are written or none.
    void WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values);

private:
    struct Value {
        QString section, key;
        QByteArray value;
    };
    void WriteAll(const QList<Value>& values);
    bool find(const QString& section, const QString& key, QByteArray* value) const;
    QString m_fileName;
};
