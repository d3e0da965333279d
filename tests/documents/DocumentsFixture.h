/*
 * Shared helpers for the quotation and receipt tests. login sets the current user, addGoods seeds
 * two units and five goods rows, and addQuotation stores a head with its lines. lines, count,
 * plain and money read stored values back as compact strings for comparison. Every insert binds
 * its values, and amounts are passed as strings. addGoods reselects the data module's unit table
 * after its inserts, so lookups built on that table see the new units.
 */
#pragma once
// Fixtures of the quotation and receipt tests: units, four goods and
// helpers that read back what the database holds.
#include "Database.h"
#include "Money.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "TestBook.h"

#include <QSqlQuery>
#include <QStringList>

namespace docs {

inline void login() { CurrUser->SetValues("总控账户", "管理员组"); }

// Goods (code name size unit, default qty/price/total, purchase):
//   SP1 平开门 800x2000 UN001 3/2.50/9.00, 2.00
//   SP2 平开门 800x2000 UN001 2/19.99/100.00, 12.50
//   SP3 推拉窗 1500x1200 UN002 1/8.00/-, -
//   SP4 折叠门 900x2100 UN001 1/10.00/10.00, 6.00
//   SP5 合页 - UN002 2/2.505/-, 1.2345
inline void addGoods(const QSqlDatabase& db)
{
    // The units go in before the goods, whose Goods_unit holds one of these two codes.
    for (const auto& [code, name] : {std::pair{"UN001", "樘"}, {"UN002", "套"}})
        Database::exec(db, "insert into unit (unit_code, Unit_name) values (?, ?)", {QString(code), QString(name)});
    // A null QVariant binds SQL NULL; the table above shows these cells as "-".
    const QVariant none;
    const QList<QVariantList> goods{
        {"SP1", "平开门", "800x2000", "UN001", "3", "2.50", "9.00", "2.00", "C-01", "SP1.jpg"},
        {"SP2", "平开门", "800x2000", "UN001", "2", "19.99", "100.00", "12.50", "C-02", none},
        {"SP3", "推拉窗", "1500x1200", "UN002", "1", "8.00", none, none, none, none},
        {"SP4", "折叠门", "900x2100", "UN001", "1", "10.00", "10.00", "6.00", none, none},
        {"SP5", "合页", none, "UN002", "2", "2.505", none, "1.2345", none, none}};
    for (const QVariantList& g : goods)
        Database::exec(db,
                       "insert into goods (code, Goods_name, Goods_size, Goods_unit, Default_Qty, Default_price, "
                       "Default_TotalPrice, purchase_price, Corp_Goods_Code, PicturePath) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       g);
    // Reselects DataModule1's shared unit table so that it includes the two units just inserted.
    DataModule1->ADOTable_Unit()->select();
}

// A number without trailing zeros ("3", "0.5").
inline QString plain(const QVariant& v)
{
    // The value is formatted at four decimals, then trailing zeros and a bare point are removed:
    // "3.0000" becomes "3" and "2.5050" becomes "2.505". The contains('.') guard keeps the zero of
    // a value like "10" if the text has no point.
    QString t = Money::fromVariant(v).toString(4);
    while (t.contains('.') && (t.endsWith('0') || t.endsWith('.')))
        t.chop(1);
    return t;
}

inline QString money(const QSqlQuery& q, int i, int decimals = 2)
{
    // NULL prints as "-", so a missing amount stays distinct from zero in the compared strings.
    return q.isNull(i) ? QString("-") : Money::fromVariant(q.value(i)).toString(decimals);
}

// "GoodsNo|QTY|Price|Total|Gain|SortNo" of a quotation's lines by SortNo, id.
inline QStringList lines(const QSqlDatabase& db, const QString& billNo)
{
    QStringList out;
    QSqlQuery q(db);
    // HighPrecision hands numeric columns over as strings rather than doubles, so Money gets the
    // stored digits.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Ordering by SortNo and then id gives a fixed order even when two lines share a SortNo.
    q.prepare("select GoodsNo, QTY, Price, Total_Price, Gain_Money, SortNo from Quotation_Detail "
              "where HeadNo = ? order by SortNo, id");
    q.addBindValue(billNo);
    q.exec();
    while (q.next())
        out << q.value(0).toString() + "|" + plain(q.value(1))
                   + "|" + money(q, 2) + "|" + money(q, 3) + "|" + money(q, 4) + "|" + q.value(5).toString();
    return out;
}

inline int count(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    return Database::scalar(db, sql, values).toInt();
}

// A stored quotation with lines (code, qty, total) in the given order.
inline void addQuotation(const QSqlDatabase& db, const QString& billNo, const QVariant& freight,
                         const QVariant& earnest, const QVariant& preferential,
                         const QList<std::tuple<QString, QString, QString>>& items, const QString& remark = "备注一")
{
    // Client, dates, user and state are fixed values, so every quotation built here differs only
    // in number, amounts, remark and lines.
    Database::exec(db,
                   "insert into Quotation_Head (BillNo, ClientNo, Add_ClientName, Rummery, Country, telephon, Remark, "
                   "Keyin_Date, Send_Date, Keyin_User, Freight, earnest, preferential, IsDelete, isPigeonhole, state) "
                   "values (?, 'C01', '王先生', '海景酒楼', '中国', '123', ?, ?, ?, '总控账户', ?, ?, ?, 0, 0, ?)",
                   {billNo, remark, QDate(2024, 3, 1), QDate(2024, 3, 8), freight, earnest, preferential, true});
    // SortNo counts 0, 1, 2, … in the order of items, so lines() returns them in the order they
    // were given.
    int sort = 0;
    for (const auto& [code, qty, total] : items)
        Database::exec(db, "insert into Quotation_Detail (HeadNo, GoodsNo, QTY, Total_Price, SortNo) "
                           "values (?, ?, ?, ?, ?)",
                       {billNo, code, qty, total, sort++});
}

} // namespace docs
