/*
 * Builds SQL fragments that differ between the embedded SQLite back end and the PostgreSQL server.
 * The overloads without a connection decide by the session's SoftwareInfo->IsAccess, and those
 * with one decide by the connection's driver. It covers date parts, row locking, case-insensitive
 * search and scan order. It also writes JSON array texts, so that a list of texts can be bound as
 * one parameter and expanded into rows by textListRows.
 */
#include "SqlDialect.h"

#include "Database.h"
#include "Public_unit.h"

#include <algorithm>

namespace SqlDialect {

bool isAccess()
{
    // With no session, the SQLite texts are chosen.
    return !SoftwareInfo || SoftwareInfo->IsAccess;
}

bool isAccess(const QSqlDatabase& db)
{
    // Any connection that is not PostgreSQL counts as the embedded back end.
    return !Database::isPostgres(db);
}

QString pick(const QString& accessText, const QString& serverText)
{
    return isAccess() ? accessText : serverText;
}

QString pick(const QSqlDatabase& db, const QString& accessText, const QString& serverText)
{
    return isAccess(db) ? accessText : serverText;
}

QString forUpdate(const QSqlDatabase& db)
{
    // SQLite has no FOR UPDATE clause, so nothing is appended there.
    return pick(db, QString(), QStringLiteral(" FOR UPDATE"));
}

QString dateOf(const QString& expr)
{
    return pick(QStringLiteral("date(%1)"), QStringLiteral("CAST(%1 AS DATE)")).arg(expr);
}

QString yearOf(const QString& expr)
{
    // Every "%1" is replaced; strftime's "%Y" has no digit and stays. yearOf("BillDate") on SQLite
    // gives CAST(strftime('%Y', BillDate) AS INTEGER).
    return pick(QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)"),
                QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)"))
        .replace(QLatin1String("%1"), expr);
}

QString monthOf(const QString& expr)
{
    return pick(QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)"),
                QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)"))
        .replace(QLatin1String("%1"), expr);
}

QString dayOf(const QString& expr)
{
    return pick(QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)"),
                QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)"))
        .replace(QLatin1String("%1"), expr);
}

const QList<FoldedToAscii>& foldedToAscii()
{
    // Non-ASCII characters paired with the ASCII letter they fold to: long s to s and the Kelvin
    // sign to k.
    static const QList<FoldedToAscii> chars{{u'\u017F', u's'}, {u'\u212A', u'k'}};
    return chars;
}

QString containsIgnoringCase(const QSqlDatabase& db, const QString& expr, const QString& needle)
{
    // Only lower-case ASCII letters in the needle switch PostgreSQL to the lower() form; the
    // needle itself is never lowered here.
    const bool letters = std::any_of(needle.cbegin(), needle.cend(), [](QChar c) {
        return c >= QLatin1Char('a') && c <= QLatin1Char('z');
    });
    QString sql;
    if (isAccess(db)) {
        // SQLite's LIKE ignores the case of ASCII letters only; it knows no
        // escape character unless one is given.
        sql = expr + QStringLiteral(" LIKE '%' || ? || '%'");
    } else {
        // Lower case under "C" touches ASCII letters only, in any locale.
        sql = letters ? QStringLiteral("strpos(lower(%1 COLLATE \"C\"), ?) > 0").arg(expr)
                      : QStringLiteral("strpos(%1, ?) > 0").arg(expr);
    }
    // For each pair whose ASCII letter occurs in the needle, any value containing the non-ASCII
    // character also matches. On SQLite the needle "sk" adds OR instr(expr, 'ſ') > 0 OR
    // instr(expr, 'K') > 0.
    const QString position = pick(db, QStringLiteral("instr(%1, '%2') > 0"), QStringLiteral("strpos(%1, '%2') > 0"));
    for (const FoldedToAscii& f : foldedToAscii())
        if (needle.contains(QChar(f.to)))
            sql += QStringLiteral(" OR ") + position.arg(expr, QString(QChar(f.from)));
    // Parenthesised, so the OR alternatives stay together when the fragment is joined to other
    // conditions with AND.
    return QLatin1Char('(') + sql + QLatin1Char(')');
}

QString tableOrder(const QSqlDatabase& db)
{
    // SQLite reads a table in rowid order with or without a condition; a
    // PostgreSQL server may scan a large table in parallel for a condition.
    return pick(db, QString(), QStringLiteral("ctid"));
}

QString textListRows(const QSqlDatabase& db)
{
    // Both engines yield one row per element of a JSON text array bound as the single parameter.
    return pick(db, QStringLiteral("SELECT value FROM json_each(?)"),
                QStringLiteral("SELECT json_array_elements_text(CAST(? AS json))"));
}

void appendJsonText(QString& out, QStringView text)
{
    static const char16_t hex[] = u"0123456789abcdef";
    out += QLatin1Char('"');
    // Plain stretches go in whole; only quotes, backslashes and control
    // characters are written one by one.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Other characters are copied later as part of the current plain stretch.
        if (c != u'"' && c != u'\\' && c >= 0x20)
            continue;
        out += text.mid(plain, i - plain);
        plain = i + 1;
        if (c < 0x20) {
            out += QLatin1String("\\u00");
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 15]);
        } else {
            out += QLatin1Char('\\');
            out += QChar(c);
        }
    }
    out += text.mid(plain);
    out += QLatin1Char('"');
}

QString textListValue(const QStringList& texts)
{
    // A reserve estimate of two brackets, plus two quotes and a comma per text.
    qsizetype size = 2;
    for (const QString& c : texts)
        size += c.size() + 3;
    QString out;
    out.reserve(size);
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        appendJsonText(out, texts[i]);
    }
    out += QLatin1Char(']');
    return out;
}

// Writes count rows of width cells taken from at(row, column). With keys, each row becomes an
// object whose k-th key is keys[k], so keys needs at least width entries; without keys, each row
// is an array.
QString jsonRows(qsizetype count, int width, const std::function<const QVariant&(qsizetype row, int column)>& at,
                 const QStringList& keys)
{
    QStringList names;
    for (const QString& k : keys) {
        QString name;
        appendJsonText(name, k);
        names << name + QLatin1Char(':');
    }
    const bool keyed = !keys.isEmpty();
    const QLatin1Char open(keyed ? '{' : '['), close(keyed ? '}' : ']');
    QString out;
    // Estimated at 16 characters per cell.
    out.reserve(count * width * 16 + 2);
    out += QLatin1Char('[');
    for (qsizetype r = 0; r < count; ++r) {
        if (r)
            out += QLatin1Char(',');
        out += open;
        for (int k = 0; k < width; ++k) {
            if (k)
                out += QLatin1Char(',');
            if (keyed)
                out += names[k];
            const QVariant& v = at(r, k);
            if (v.isNull()) {
                out += QLatin1String("null");
                continue;
            }
            // Only text and integer cells are written; any other type makes the whole call return
            // an empty text instead of partial JSON.
            switch (v.typeId()) {
            case QMetaType::QString:
                appendJsonText(out, *static_cast<const QString*>(v.constData()));
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
                out += QString::number(v.toLongLong());
                break;
            default:
                return QString();
            }
        }
        out += close;
    }
    out += QLatin1Char(']');
    return out;
}

} // namespace SqlDialect
