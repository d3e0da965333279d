/*
 * Builds the three quotations of the table above with four insert helpers that bind every value
 * and pass amounts as strings. fill inserts the heads out of number order, so a list sorted by
 * number and one sorted by insertion order differ. addHead derives the order date and a send date
 * seven days later from the keyin time. Every line uses goods SP1 with SortNo 0. Receipts and
 * receipt lines refer to their quotation by number, through QuotationNo and HeadNo.
 */
#pragma once
// Three quotations with lines and receipts, for the quotation list and the
// query panel. Inserted out of number order, so that id order and number
// order differ:
//   id 1  BJ2405120001  2024-05-12 09:30  李女士 山景饭店 139 0000
//         2 x 45.25 = 90.50 (purchase 30.00, gain 30.50); no receipts
//   id 2  BJ2405100001  2024-05-10        王先生 海景酒楼 0571-8888
//         5 x 12.80 = 64.00 (purchase 9.00, gain 19.00),
//         1 x 35.50 = 35.50 (purchase 30.00, gain 5.50);
//         freight 20.00, preferential 9.50, earnest 50; receipts 50 and 60
//   id 3  BJ2405130001  2024-05-13        张先生 海景宾馆 0571-1234
//         no lines; freight 8.00; one receipt of 10
#include "Database.h"

#include <QDateTime>
#include <QSqlDatabase>

namespace listfx {

inline void addHead(const QSqlDatabase& db, const QString& billNo, const QDateTime& keyin, const QString& client,
                    const QString& rummery, const QString& phone, const QVariant& freight,
                    const QVariant& preferential, const QVariant& earnest)
{
    // ClientNo is stored as an empty string, and the contact, remark, user and flags are fixed.
    // Keyin_Date keeps the time of keyin, while Order_Date takes only its date.
    Database::exec(db,
                   "insert into Quotation_Head (BillNo, ClientNo, Add_ClientName, Rummery, Country, telephon, "
                   "Link_man, Remark, Keyin_Date, Order_Date, Send_Date, Keyin_User, Freight, earnest, preferential, "
                   "IsDelete, isPigeonhole, state) "
                   "values (?, '', ?, ?, '中国', ?, '联系人', '备注', ?, ?, ?, '总控账户', ?, ?, ?, 0, 0, ?)",
                   {billNo, client, rummery, phone, keyin, keyin.date(), keyin.date().addDays(7), freight, earnest,
                    preferential, true});
}

inline void addLine(const QSqlDatabase& db, const QString& billNo, const QString& qty, const QString& price,
                    const QString& total, const QString& purchase, const QString& gain)
{
    // Price, purchase price and gain are stored as given, not computed, for example 2 × 45.25 =
    // 90.50 with gain 90.50 − 2 × 30.00 = 30.50.
    Database::exec(db,
                   "insert into Quotation_Detail (HeadNo, GoodsNo, QTY, Price, Total_Price, purchase_Price, "
                   "Gain_Money, SortNo) values (?, 'SP1', ?, ?, ?, ?, ?, 0)",
                   {billNo, qty, price, total, purchase, gain});
}

inline void addReceipt(const QSqlDatabase& db, const QString& quotation, const QString& billNo, int amount)
{
    // BillType 1, the receipt date, the user and state true are the same for every receipt; amount
    // is bound as an integer.
    Database::exec(db,
                   "insert into Receipt_Head (QuotationNo, BillNo, TotalPrice, BillType, keyin_User, keyin_Date, "
                   "state) values (?, ?, ?, 1, '总控账户', ?, ?)",
                   {quotation, billNo, amount, QDate(2024, 5, 20), true});
}

inline void addReceiptLine(const QSqlDatabase& db, const QString& quotation, const QString& name)
{
    // Quantity, price and total are all 1, so only the class name tells receipt lines apart.
    Database::exec(db, "insert into Receipt_Detail (HeadNo, GoodsClassName, QTY, Price, Total_Price) "
                       "values (?, ?, 1, 1, 1)",
                   {quotation, name});
}

inline void fill(const QSqlDatabase& db)
{
    // none binds NULL for the freight, preferential and earnest that the first head leaves empty,
    // and for the preferential and earnest of the third.
    const QVariant none;
    addHead(db, "BJ2405120001", QDateTime(QDate(2024, 5, 12), QTime(9, 30)), "李女士", "山景饭店", "139 0000",
            none, none, none);
    addLine(db, "BJ2405120001", "2", "45.25", "90.50", "30.00", "30.50");

    addHead(db, "BJ2405100001", QDateTime(QDate(2024, 5, 10), QTime(0, 0)), "王先生", "海景酒楼", "0571-8888",
            "20.00", "9.50", "50");
    addLine(db, "BJ2405100001", "5", "12.80", "64.00", "9.00", "19.00");
    addLine(db, "BJ2405100001", "1", "35.50", "35.50", "30.00", "5.50");
    // Its receipts, 50 + 60 = 110, equal the lines' 64.00 + 35.50 = 99.50 plus freight 20.00 minus
    // preferential 9.50.
    addReceipt(db, "BJ2405100001", "AA2405200001", 50);
    addReceipt(db, "BJ2405100001", "AA2405200002", 60);
    addReceiptLine(db, "BJ2405100001", "平开门");

    addHead(db, "BJ2405130001", QDateTime(QDate(2024, 5, 13), QTime(0, 0)), "张先生", "海景宾馆", "0571-1234",
            "8.00", none, none);
    // The third quotation has no lines; its only receipt is for 10 against a freight of 8.00.
    addReceipt(db, "BJ2405130001", "AA2405200003", 10);
    addReceiptLine(db, "BJ2405130001", "运费");
}

} // namespace listfx
