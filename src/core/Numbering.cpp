/*
 * Turns the last value handed out for a (table, column) key into the next one, and hands values
 * out from the counter table. nextValue finds the key's row in kFormats and builds the next code
 * from the counter text, today's date and IncZeroPad. drawMany reads the counter row, applies
 * nextValue once per value, each time to the value before it, and writes only the last one back.
 * nextStatusValue works apart from the counters, from the highest entry of a value list.
 */
#include "Numbering.h"

#include "AppError.h"
#include "Database.h"
#include "Public_unit.h"
#include "SqlDialect.h"

#include <QSqlQuery>

namespace {

enum class Kind {
    Daily,   // prefix + YYMMDD + 4 digits, restarting every day
    Fixed,   // prefix + a fixed number of digits
    Wrapping // a plain number that starts again at 1 after 999999
};

// Table and field are lower case because nextValue compares them with the lower-cased key; width
// is the digit count of the sequence, and for Wrapping the most digits a value may have before it
// wraps.
struct Format {
    const char* table;
    const char* field;
    Kind kind;
    const char* prefix;
    int width;
};

const Format kFormats[] = {
    {"quotation_head", "billno", Kind::Daily, "BJ", 4},
    {"receipt_head", "billno", Kind::Daily, "AA", 4},
    {"pelmora_order_form_head", "order_form_code", Kind::Daily, "AA", 4},
    {"pelmora_work_form_head", "work_form_code", Kind::Daily, "", 4},
    {"pelmora_ware_out_form_head", "ware_out_form_code", Kind::Daily, "", 4},
    {"pelmora_shipment_form_head", "shipment_form_code", Kind::Daily, "", 4},
    {"ware_out_bill_head", "bill_auto_no", Kind::Daily, "CK", 4},
    {"exchange_bill_head", "bill_auto_no", Kind::Daily, "DB", 4},
    {"modify_price_head", "bill_auto_no", Kind::Daily, "DJ", 4},
    {"check_bill_head", "bill_auto_no", Kind::Daily, "PD", 4},
    {"customer_provider", "corp_code", Kind::Fixed, "", 5},
    {"pelmora_order_form_detail", "goods_code", Kind::Wrapping, "", 6},
    {"unit", "unit_code", Kind::Fixed, "UN", 3},
    {"goods", "code", Kind::Fixed, "SP", 8},
    {"accountbook", "databasename", Kind::Fixed, "UserAccountBook", 3},
};

QString key(const QString& table, const QString& field)
{
    return QStringLiteral("字段[") + table + '.' + field + ']';
}

[[noreturn]] void badCounter(const QString& table, const QString& field, const QString& currId)
{
    throw AppError(key(table, field) + QStringLiteral("的当前自增值“%1”不是有效的编号，无法生成新的编号。").arg(currId));
}

} // namespace

// Adds one to a decimal text and pads it with zeros to at least width; a longer result is returned
// whole, which is how callers see that a sequence ran out. At most 18 digits are taken, so the sum
// fits in a long long; empty text, a sign or any other non-digit throws. Example: "0099" with
// width 4 gives "0100", and "9999" gives "10000".
QString IncZeroPad(const QString& digits, int width)
{
    const QString t = digits.trimmed();
    bool ok = !t.isEmpty() && t.size() <= 18;
    for (const QChar c : t)
        ok = ok && c >= '0' && c <= '9';
    if (!ok)
        throw AppError(QStringLiteral("“%1”不是有效的数字。").arg(digits));
    const QString next = QString::number(t.toLongLong() + 1);
    return next.size() >= width ? next : QString(width - next.size(), '0') + next;
}

namespace Numbering {

QString nextValue(const QString& table, const QString& field, const QString& currId, const QDate& today)
{
    const QString t = table.toLower(), f = field.toLower();
    const Format* format = nullptr;
    for (const Format& fm : kFormats) {
        if (t == QLatin1String(fm.table) && f == QLatin1String(fm.field)) {
            format = &fm;
            break;
        }
    }
    if (!format)
        throw AppError(key(table, field) + QStringLiteral("的自增值函数没有定义"));

    const QString prefix = QString::fromLatin1(format->prefix);
    auto increment = [&](const QString& digits, int padTo) {
        try {
            return IncZeroPad(digits, padTo);
        } catch (const AppError&) {
            badCounter(table, field, currId);
        }
    };

    switch (format->kind) {
    case Kind::Daily: {
        const QString d = today.toString(QStringLiteral("yyMMdd"));
        const int at = int(prefix.size());
        // A counter from another day, or one too short to hold a date, restarts at 0001, whatever
        // its sequence had reached.
        if (currId.mid(at, 6) != d)
            return prefix + d + QStringLiteral("0001");
        // Same day: the digits after the date go up by one, and a fifth digit (from 9999) means
        // the day is full.
        const QString seq = increment(currId.mid(at + 6), format->width);
        if (seq.size() > format->width)
            throw AppError(key(table, field)
                           + QStringLiteral("今天的编号已经用完（每天最多%1个），无法生成新的编号。")
                                 .arg(QString(format->width, '9')));
        return prefix + d + seq;
    }
    case Kind::Fixed: {
        // The prefix is skipped by its length, not compared. Example for unit: UN007 gives UN008;
        // UN999 gives 1000, four digits for a width of three, and throws.
        const QString n = increment(currId.mid(prefix.size()), format->width);
        if (n.size() > format->width)
            throw AppError(key(table, field) + QStringLiteral("的编号已经用完（最大为%1），无法生成新的编号。")
                                                   .arg(prefix + QString(format->width, '9')));
        return prefix + n;
    }
    case Kind::Wrapping: {
        // No leading zeros; after 999999 the count starts again.
        const QString n = increment(currId, 1);
        return n.size() > format->width ? QStringLiteral("1") : n;
    }
    }
    return QString();
}

QString draw(const QSqlDatabase& db, const QString& table, const QString& field, const QDate& today)
{
    // drawMany returns at least one value, so first() always has one.
    return drawMany(db, table, field, 1, today).first();
}

QStringList drawMany(const QSqlDatabase& db, const QString& table, const QString& field, int count,
                     const QDate& today)
{
    const QString t = table.toLower(), f = field.toLower();
    Database::Transaction tx(db);
    QSqlQuery q = Database::exec(db,
                                 QStringLiteral("SELECT CurrID FROM Sys_ID_Autoincrement "
                                                "WHERE LOWER(tablename)=? AND LOWER(fieldname)=?")
                                     + SqlDialect::forUpdate(db),
                                 {t, f});
    if (!q.next())
        throw AppError(key(table, field) + QStringLiteral("的数据库中的自增值没有定义"));
    QString curr = q.value(0).toString();
    // Finishes the result before the UPDATE runs on the same connection.
    q.finish();
    QStringList values;
    // A count below one still draws one value. Three draws from a counter ending 0005 yield 0006,
    // 0007 and 0008, and only 0008 is written; a throw inside the loop leaves before the UPDATE is
    // issued.
    for (int i = 0; i < std::max(1, count); ++i) {
        curr = nextValue(table, field, curr, today);
        values << curr;
    }
    Database::exec(db,
                   QStringLiteral("UPDATE Sys_ID_Autoincrement SET CurrID=? "
                                  "WHERE LOWER(tablename)=? AND LOWER(fieldname)=?"),
                   {curr, t, f});
    tx.commit();
    return values;
}

QString nextStatusValue(const QSqlDatabase& db, const QString& table, const QString& field)
{
    QSqlQuery q = Database::exec(db,
                                 QStringLiteral("SELECT d.StatusValue FROM Sys_Status_Describe d, Sys_Status_Describe_head h "
                                                "WHERE d.ParamentName = h.paramentName "
                                                "AND LOWER(h.TableName) = LOWER(?) AND LOWER(h.FieldName) = LOWER(?)"),
                                 {table, field});
    // Starting at 0 makes an empty list, or one holding only negative numbers, give "1"; any entry
    // that is not an integer stops the whole call.
    qint64 max = 0;
    while (q.next()) {
        const QString value = q.value(0).toString();
        bool ok = false;
        const qint64 n = value.trimmed().toLongLong(&ok);
        if (!ok)
            throw AppError(QStringLiteral("值列表[%1.%2]中的编号“%3”不是整数，无法生成新的编号。")
                               .arg(table, field, value));
        max = std::max(max, n);
    }
    return QString::number(max + 1);
}

} // namespace Numbering
