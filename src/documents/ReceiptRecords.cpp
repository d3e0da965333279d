#include "ReceiptRecords.h"

#include "AppError.h"
#include "BatchTableModel.h"
#include "Database.h"
#include "Money.h"
#include "Numbering.h"
#include "SqlDialect.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <deque>

namespace ReceiptRecords {

namespace {

QSqlQuery select(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        Database::fail(q);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        Database::fail(q);
    return q;
}

struct HeadFacts {
    Money earnest, freight;
    QString remark;
};

// Reads (and locks) the quotation's head row; refuses a missing quotation.
HeadFacts lockHead(const QSqlDatabase& db, const QString& billNo)
{
    QSqlQuery q = select(db,
                         QStringLiteral("SELECT earnest, Freight, Remark FROM Quotation_Head WHERE BillNo = ?")
                             + SqlDialect::forUpdate(db),
                         {billNo});
    if (!q.next())
        throw AppError(QStringLiteral("该订货单不存在或尚未保存"));
    HeadFacts f;
    f.earnest = Money::fromVariant(q.value(0));
    f.freight = Money::fromVariant(q.value(1));
    f.remark = q.isNull(2) ? QString() : q.value(2).toString();
    return f;
}

void insertReceipt(const QSqlDatabase& db, const QString& billNo, int type, const QVariant& amount,
                   const QVariant& remark, const QString& user, const QDate& today)
{
    const QString number = Numbering::draw(db, QStringLiteral("Receipt_Head"), QStringLiteral("BillNo"), today);
    Database::exec(db,
                   QStringLiteral("INSERT INTO Receipt_Head (QuotationNo, BillNo, BillType, keyin_Date, keyin_User, "
                                  "TotalPrice, remark) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {billNo, number, type, today, user, amount, remark});
}

} // namespace

bool quotationExists(const QSqlDatabase& db, const QString& billNo)
{
    if (billNo.isEmpty())
        return false;
    return select(db, QStringLiteral("SELECT 1 FROM Query_Quotation_Head_list WHERE BillNo = ?"), {billNo}).next();
}

bool ensureDepositReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user, const QDate& today)
{
    Database::Transaction tx(db);
    const HeadFacts head = lockHead(db, billNo);
    if (select(db, QStringLiteral("SELECT 1 FROM Receipt_Head WHERE QuotationNo = ?"), {billNo}).next())
        return false;
    insertReceipt(db, billNo, 0, head.earnest.toDb(0), QVariant(), user, today);
    tx.commit();
    return true;
}

void refreshDepositReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user, const QDate& today)
{
    Database::Transaction tx(db);
    const HeadFacts head = lockHead(db, billNo);
    Database::exec(db, QStringLiteral("DELETE FROM Receipt_Head WHERE BillType = 0 AND QuotationNo = ?"), {billNo});
    insertReceipt(db, billNo, 0, head.earnest.toDb(0), QVariant(), user, today);
    tx.commit();
}

void addHandReceipt(const QSqlDatabase& db, const QString& billNo, const QString& user, const QDate& today)
{
    Database::Transaction tx(db);
    const HeadFacts head = lockHead(db, billNo);
    insertReceipt(db, billNo, 1, QVariant(), head.remark, user, today);
    tx.commit();
}

bool hasReceiptLines(const QSqlDatabase& db, const QString& billNo)
{
    return select(db, QStringLiteral("SELECT 1 FROM Receipt_Detail WHERE HeadNo = ?"), {billNo}).next();
}

void buildReceiptDetail(const QSqlDatabase& db, const QString& billNo)
{
    struct Group {
        QVariant name, size, unit;
        Money qty, total;
    };
    std::deque<QSqlQuery> keep;  // outlives a rollback (see runKept)
    Database::Transaction tx(db);
    const HeadFacts head = lockHead(db, billNo);
    QList<Group> groups;
    QHash<QString, int> index;
    {
        QSqlQuery q = select(db,
                             QStringLiteral("SELECT g.Goods_name, g.Goods_size, g.Goods_unit, d.QTY, d.Total_Price "
                                            "FROM Quotation_Detail d LEFT JOIN goods g ON g.code = d.GoodsNo "
                                            "WHERE d.HeadNo = ? ORDER BY d.SortNo, d.id"),
                             {billNo});
        QString texts[3];
        bool nulls[3];
        QString key;
        while (q.next()) {
            key.clear();
            for (int i = 0; i < 3; ++i) {
                nulls[i] = q.isNull(i);
                texts[i] = nulls[i] ? QString() : q.value(i).toString();
                if (nulls[i]) {
                    key += QLatin1Char('\x01');
                } else {
                    key += texts[i];
                    key += QLatin1Char('\x02');
                }
                key += QLatin1Char('|');
            }
            int at = index.value(key, -1);
            if (at < 0) {
                Group g;
                g.name = nulls[0] ? QVariant() : QVariant(texts[0]);
                g.size = nulls[1] ? QVariant() : QVariant(texts[1]);
                g.unit = nulls[2] ? QVariant() : QVariant(texts[2]);
                at = int(groups.size());
                groups << g;
                index.insert(key, at);
            }
            groups[at].qty += Money::fromVariant(q.value(3));
            groups[at].total += Money::fromVariant(q.value(4));
        }
    }
    runKept(keep, db, QStringLiteral("DELETE FROM Receipt_Detail WHERE HeadNo = ?"), {billNo}).finish();
    // One multi-row statement per chunk; the freight line comes last.
    QList<QVariantList> rows;
    rows.reserve(groups.size() + 1);
    for (const Group& g : groups) {
        const Money price = g.qty.isZero() ? Money() : g.total.dividedBy(g.qty, 0);
        rows.append(QVariantList{billNo, g.name, g.size, g.unit, g.qty.toDb(0), price.toVariant(), g.total.toDb(0),
                                 QString("")});
    }
    if (head.freight > Money())
        rows.append(QVariantList{billNo, QStringLiteral("运费"), QVariant(), QVariant(), QVariant(), QVariant(),
                                 head.freight.toDb(0), QVariant()});
    Database::insertRows(keep, db,
                         QStringLiteral("INSERT INTO Receipt_Detail (HeadNo, GoodsClassName, GoodsClassSize, "
                                        "GoodsClassUnit, QTY, Price, Total_Price, Remark)"),
                         rows);
    tx.commit();
}

} // namespace ReceiptRecords
