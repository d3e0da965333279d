#include "SqliteRows.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <sqlite3.h>

namespace SqliteRows {

sqlite3_stmt* statement(const QSqlQuery& q)
{
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::SQLite || !q.result())
        return nullptr;
    const QVariant h = q.result()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(h.constData());
}

qsizetype fromUtf8(const char* text, int bytes, QChar* out)
{
    const auto* s = reinterpret_cast<const uchar*>(text);
    const uchar* const end = s + bytes;
    QChar* o = out;
    auto follows = [](uchar b) { return (b & 0xC0) == 0x80; };
    while (s < end) {
        const uint c = *s;
        if (c < 0x80) {
            *o++ = QChar(ushort(c));
            ++s;
        } else if (c < 0xC2) {
            return -1;
        } else if (c < 0xE0) {
            if (end - s < 2 || !follows(s[1]))
                return -1;
            *o++ = QChar(ushort(((c & 0x1F) << 6) | (s[1] & 0x3F)));
            s += 2;
        } else if (c < 0xF0) {
            if (end - s < 3 || !follows(s[1]) || !follows(s[2]))
                return -1;
            const uint u = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return -1;
            *o++ = QChar(ushort(u));
            s += 3;
        } else if (c < 0xF5) {
            if (end - s < 4 || !follows(s[1]) || !follows(s[2]) || !follows(s[3]))
                return -1;
            const uint u = ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF)
                return -1;
            *o++ = QChar(QChar::highSurrogate(u));
            *o++ = QChar(QChar::lowSurrogate(u));
            s += 4;
        } else {
            return -1;
        }
    }
    return o - out;
}

Delivery delivery(const QSqlDriver* driver)
{
    static Delivery asked;
    static bool done = false;
    if (done)
        return asked;
    QSqlQuery q(driver->createResult());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(QStringLiteral("SELECT 1.5, NULL, 7")) || !q.next())
        return asked;  // asked again next time
    done = true;
    const QVariant f = q.value(0), n = q.value(1), i = q.value(2);
    if ((f.typeId() == QMetaType::Double || f.typeId() == QMetaType::QString) && n.isNull()
        && i.typeId() == QMetaType::LongLong) {
        asked.known = true;
        asked.floatAsText = f.typeId() == QMetaType::QString;
        asked.nullType = n.typeId();
    }
    return asked;
}

} // namespace SqliteRows
