/*
 * Each helper inserts one kind of row into a test book through Database::exec with bound values,
 * and fill uses them to build one fixed account book. Fill runs every insert inside a single
 * transaction, commits, and only then copies the report templates into the book's folder. Book()
 * keeps one filled book in a function-local static and rebuilds it only when a different engine is
 * asked for. Release() drops it, so the next book() call makes and fills a new one. The inserts
 * assume the book's tables already exist when fill runs.
 */
#pragma once
// A small account book for the document prints and the statistics: the
// firm, units, suppliers, goods, customers, quotations with lines and
// receipts (one quotation void), an order form with coded lines, payouts and
// price sheets. The report templates of the program are copied into the
// book's Report folder.
#include "Database.h"
#include "TestBook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

namespace PrintFixture {

inline QDateTime at(const char* iso)
{
    // Parses text such as "2024-03-15T09:00:00" with no offset; text that does not parse gives an
    // invalid QDateTime.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

inline void copyTemplates(TestBook& book)
{
    // KELVORA_SOURCE_DIR is a string-literal macro joined to the suffix at compile time, so the
    // templates are read from the source tree, not from an installed copy.
    const QDir src(QStringLiteral(KELVORA_SOURCE_DIR "/resources/Report"));
    // mkpath is a no-op when the folder already exists, so calling this again on the same book is
    // harmless.
    QDir().mkpath(book.folder() + "Report");
    for (const QString& f : src.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first;
        // without this a second fill of the same folder would fail the QVERIFY.
        QFile::remove(book.folder() + "Report/" + f);
        // QVERIFY returns from this function on failure, so the templates after the failing one
        // are not copied.
        QVERIFY(QFile::copy(src.filePath(f), book.folder() + "Report/" + f));
    }
}

// The contact, telephone, country and entering user are fixed for every quotation. Send_Date is
// the order date plus seven days, and Keyin_Date equals the order date. The archive, delete and
// paid flags are always 0. Freight, earnest and preferential are QVariants so fill can pass an
// empty QVariant or text such as "50.50". `name` goes to Add_ClientName and `rummery` to Rummery;
// `state` false marks the void quotation.
inline void quotation(const QSqlDatabase& db, const QString& billNo, const QString& clientNo, const QString& name,
                      const QString& rummery, const char* orderDate, bool state, const QVariant& freight,
                      const QVariant& earnest, const QVariant& preferential, const QString& remark)
{
    Database::exec(db,
                   "INSERT INTO Quotation_Head (BillNo, ClientNo, Link_man, telephon, Rummery, Country, Order_Date, "
                   "Send_Date, Keyin_Date, Keyin_User, isPigeonhole, IsDelete, isPay, Freight, earnest, preferential, "
                   "Remark, Add_ClientName, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?)",
                   {billNo, clientNo, QStringLiteral("陈经理"), QStringLiteral("13800138000"), rummery,
                    QStringLiteral("中国"), at(orderDate), at(orderDate).addDays(7), at(orderDate),
                    QStringLiteral("总控账户"), freight, earnest, preferential, remark, name, state});
}

// Quantities and prices are passed as text, such as "3.5" or "85.50", and are stored as the table
// converts them. Gain_Money is always 0. SortNo, not insert order, sets a line's place: fill
// inserts sort numbers 3, 1, 2 for the first quotation.
inline void line(const QSqlDatabase& db, const QString& head, const QString& goods, const char* qty,
                 const char* price, const char* total, const char* purchase, int sortNo, const QString& remark = {})
{
    Database::exec(db,
                   "INSERT INTO Quotation_Detail (HeadNo, GoodsNo, QTY, Price, Total_Price, purchase_Price, "
                   "Gain_Money, Remark, SortNo) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)",
                   {head, goods, qty, price, total, purchase, remark, sortNo});
}

// `type` goes to BillType; fill uses 0 for the first receipt of a quotation and 1 for later ones.
// The entering user is fixed, and `state` false is used for the receipt of the void quotation.
inline void receipt(const QSqlDatabase& db, const QString& quotationNo, const QString& billNo, int amount,
                    int type, const char* when, bool state, const QString& remark = {})
{
    Database::exec(db,
                   "INSERT INTO Receipt_Head (QuotationNo, BillNo, TotalPrice, BillType, keyin_User, keyin_Date, "
                   "remark, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {quotationNo, billNo, amount, type, QStringLiteral("总控账户"), at(when), remark, state});
}

// `head` links the line to a header; fill passes the quotation number. Units are given as unit
// codes such as "UN001", and Remark is always the empty string.
inline void receiptLine(const QSqlDatabase& db, const QString& head, const QString& name, const QString& size,
                        const QString& unit, int qty, int price, int total)
{
    Database::exec(db,
                   "INSERT INTO Receipt_Detail (HeadNo, GoodsClassName, GoodsClassSize, GoodsClassUnit, QTY, Price, "
                   "Total_Price, Remark) VALUES (?, ?, ?, ?, ?, ?, ?, '')",
                   {head, name, size, unit, qty, price, total});
}

// `subject` is a code string, not a name. `remark` is a QVariant so fill can store a no-value
// remark and an empty-string remark as two different cases.
inline void payout(const QSqlDatabase& db, const char* when, const QString& subject, int amount,
                   const QVariant& remark)
{
    Database::exec(db, "INSERT INTO payout (paytime, subject, totalprice, remark) VALUES (?, ?, ?, ?)",
                   {at(when), subject, amount, remark});
}

// Quotation BJ2403150001 (in effect): three lines entered out of order,
// goods 4597.50 + freight 200 - discount 50.50 = 4747.00; receipts 1000
// (03-15), 2000 (03-31 18:45) and 500 (04-01 00:00); four receipt lines.
// BJ2403160001 is void with a receipt of 800 (03-16). BJ2403200001 is in
// effect with a receipt of 1500 (03-20) and no lines. BJ2403250001 has 45
// lines of 100.00 each and no receipts.
// Payouts (subject: amount, remark): 03-02 运输费 300 送货到天河; 03-05 工资
// 4500 三月工资; 03-10 日杂费 120 o'k; 03-11 日杂费 30 O'K箱; 03-12 日杂费 80
// 50%; 03-13 日杂费 60 500元; 03-20 工资 100 ok; 03-31 23:30 汇款 2000 no
// remark; 04-01 00:00 运输费 150 empty remark; 03-15 subject "9" 999
// (no name in the list).
inline void fill(TestBook& book)
{
    const QSqlDatabase db = book.db();
    // All inserts share this one transaction, committed just before the templates are copied.
    Database::Transaction tx(db);
    // The UPDATE has no WHERE, so it rewrites every firm row the new book holds; on an empty
    // Sys_Corp it would set nothing.
    Database::exec(db,
                   "UPDATE Sys_Corp SET Corp_name = ?, Corp_telephone = ?, Corp_address = ?, Tax_no = ?, Bank_code = ?",
                   {QStringLiteral("广州凯沃拉门窗有限公司"), QStringLiteral("020-8888 6666"),
                    QStringLiteral("广州市白云区石井工业园三路18号"), QStringLiteral("91440111MA5ABCDE1X"),
                    QStringLiteral("中国工商银行广州石井支行 3602 0012 0900 1234 567")});
    // QPair is std::pair in Qt 6, so the structured binding splits each entry into code and name.
    for (const auto& [code, name] : QList<QPair<QString, QString>>{
             {"UN001", QStringLiteral("樘")}, {"UN002", QStringLiteral("扇")}, {"UN003", QStringLiteral("套")}})
        Database::exec(db, "INSERT INTO unit (unit_code, Unit_name) VALUES (?, ?)", {code, name});

    Database::exec(db,
                   "INSERT INTO Provider (Corp_code, provider_name, provider_Corp_Name, provider_Corp_Address, "
                   "provider_Telephone, provider_mobile, provider_Fax, provider_QQ, provider_Linkman1, "
                   "provider_Linkman1_Tel, provider_BankUserName, provider_BankNo1, provider_Send_Tel, remark, "
                   "GroupClass) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                   {QStringLiteral("00001"), QStringLiteral("华美铝材"), QStringLiteral("佛山市南海华美铝材有限公司"),
                    QStringLiteral("佛山市南海区大沥镇铝型材基地8号"), QStringLiteral("0757-8555 1234"),
                    QStringLiteral("13922223333"), QStringLiteral("0757-8555 1235"), QStringLiteral("20240315"),
                    QStringLiteral("黄志强"), QStringLiteral("13922224444"),
                    QStringLiteral("佛山市南海华美铝材有限公司"), QStringLiteral("4400 1234 5678 9012 3456"),
                    QStringLiteral("0757-8555 1236"), QStringLiteral("月结30天，型材按批次质检。")});
    // Only the code and name are given, so every other supplier column keeps the table's default.
    Database::exec(db, "INSERT INTO Provider (Corp_code, provider_name, GroupClass) VALUES (?, ?, 1)",
                   {QStringLiteral("00002"), QStringLiteral("安达五金")});

    // Each row follows the column order of the INSERT below. Goods_unit holds the unit codes
    // above, and Provide_corp holds the supplier codes 00001 and 00002.
    const QList<QVariantList> goods{
        {"SP00000001", QStringLiteral("平开门"), QStringLiteral("2100×900 香槟色"), "UN001", "HM-PK-900", "00001"},
        {"SP00000002", QStringLiteral("推拉窗"), QStringLiteral("1500×1200 白色"), "UN002", "HM-TL-15", "00001"},
        {"SP00000003", QStringLiteral("执手锁"), QStringLiteral("不锈钢 左开"), "UN003", "AD-ZS-01", "00002"},
    };
    for (const QVariantList& g : goods)
        Database::exec(db,
                       "INSERT INTO goods (code, Goods_name, Goods_size, Goods_unit, Corp_Goods_Code, Provide_corp) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       g);
    Database::exec(db,
                   "INSERT INTO Client (Corp_code, Linkman_name, Corp_name, Corp_address, LinkMan_Telephone, "
                   "GroupClass) VALUES (?, ?, ?, ?, ?, 1)",
                   {QStringLiteral("00003"), QStringLiteral("陈志明"), QStringLiteral("金福酒楼"),
                    QStringLiteral("广州市天河区体育东路88号"), QStringLiteral("020-3888 0001")});
    // The second client has only a code, contact and name. Codes 00003 and 00005 are the ClientNo
    // values of the quotations below.
    Database::exec(db, "INSERT INTO Client (Corp_code, Linkman_name, Corp_name, GroupClass) VALUES (?, ?, ?, 1)",
                   {QStringLiteral("00005"), QStringLiteral("李四"), QStringLiteral("海景大酒店")});

    quotation(db, "BJ2403150001", "00003", QStringLiteral("陈志明"), QStringLiteral("金福酒楼"),
              "2024-03-15T09:00:00", true, "200", "1000", "50.50", QStringLiteral("包送货上门，安装另计"));
    line(db, "BJ2403150001", "SP00000003", "5", "85.50", "427.50", "60", 3, QStringLiteral("配钥匙3把"));
    line(db, "BJ2403150001", "SP00000001", "2", "1280.00", "2560.00", "900", 1);
    line(db, "BJ2403150001", "SP00000002", "3.5", "460.00", "1610.00", "300", 2);
    // The three receipts of this quotation add up to 1000 + 2000 + 500 = 3500.
    receipt(db, "BJ2403150001", "AA2403150001", 1000, 0, "2024-03-15T09:30:00", true, QStringLiteral("订金"));
    receipt(db, "BJ2403150001", "AA2403310001", 2000, 1, "2024-03-31T18:45:00", true, QStringLiteral("第二期货款"));
    receipt(db, "BJ2403150001", "AA2404010001", 500, 1, "2024-04-01T00:00:00", true);
    receiptLine(db, "BJ2403150001", QStringLiteral("平开门"), QStringLiteral("2100×900 香槟色"), "UN001", 2, 1280, 2560);
    receiptLine(db, "BJ2403150001", QStringLiteral("推拉窗"), QStringLiteral("1500×1200 白色"), "UN002", 4, 460, 1610);
    receiptLine(db, "BJ2403150001", QStringLiteral("执手锁"), QStringLiteral("不锈钢 左开"), "UN003", 5, 86, 428);
    receiptLine(db, "BJ2403150001", QStringLiteral("运费"), QString(), QString(), 1, 200, 200);

    // The void quotation passes empty QVariants for freight, earnest and discount, whereas
    // BJ2403250001 passes the text "0" for each.
    quotation(db, "BJ2403160001", "00005", QStringLiteral("李四"), QStringLiteral("海景大酒店"), "2024-03-16T10:00:00",
              false, QVariant(), QVariant(), QVariant(), QString());
    line(db, "BJ2403160001", "SP00000001", "1", "1300.00", "1300.00", "900", 1);
    receipt(db, "BJ2403160001", "AA2403160001", 800, 0, "2024-03-16T11:00:00", false);

    quotation(db, "BJ2403200001", "00005", QStringLiteral("李四"), QStringLiteral("海景大酒店"), "2024-03-20T08:00:00",
              true, QVariant(), QVariant(), QVariant(), QString());
    receipt(db, "BJ2403200001", "AA2403200001", 1500, 0, "2024-03-20T15:00:00", true);

    quotation(db, "BJ2403250001", "00005", QStringLiteral("李四"), QStringLiteral("海景大酒店"), "2024-03-25T08:00:00",
              true, "0", "0", "0", QString());
    // The goods code cycles through i % 3 + 1: i = 1 gives SP00000002, i = 2 gives SP00000003 and
    // i = 3 gives SP00000001. SortNo is i, and the remark carries the line number.
    for (int i = 1; i <= 45; ++i)
        line(db, "BJ2403250001", QStringLiteral("SP0000000%1").arg(i % 3 + 1), "1", "100.00", "100.00", "80", i,
             QStringLiteral("第%1樘").arg(i));

    // The order form's customer 00004 lives in customer_provider, a separate table from the Client
    // rows above.
    Database::exec(db, "INSERT INTO customer_provider (corp_code, Corp_name, boss_name, Boss_mobile, Customer_Group) "
                       "VALUES (?, ?, ?, ?, 1)",
                   {QStringLiteral("00004"), QStringLiteral("金福酒楼"), QStringLiteral("陈志明"),
                    QStringLiteral("13800138000")});
    Database::exec(db,
                   "INSERT INTO Pelmora_Order_Form_head (Order_Form_Code, corp_code, Order_Date, Send_Date, "
                   "Contract_No, Link_man, User_name, Remark_ShipmentForm, Keyin_Date, isPigeonhole, IsDelete, isPay, "
                   "earnest, preferential, telephon, Gain_Customer_Name) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?)",
                   {QStringLiteral("AA2403180001"), QStringLiteral("00004"), at("2024-03-18T09:00:00"),
                    at("2024-03-28T00:00:00"), QStringLiteral("HT-2024-018"), QStringLiteral("陈志明"),
                    QStringLiteral("总控账户"), QStringLiteral("送货前电话联系"), at("2024-03-18T09:00:00"), "1000",
                    "100", QStringLiteral("13800138000"), QStringLiteral("金福酒楼")});
    // The bare numbers in VALUES are coded option columns stored as given. This first line is 2 ×
    // 1380.00 = 2760.00; the second below is 4 × 520.00 = 2080.00.
    Database::exec(db,
                   "INSERT INTO Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Goods_Type, Goods_name, Colour, QTY, "
                   "Goods_Unit, Model_Size, Model_DiJiao, Model_Lock_Position, Glass_Technics, Glass_Type, Glass_Type2, "
                   "Lock_Size, Lock_Install_Condition, Lock_Fittings, Goods_Status, Remark_ShipmentForm, Price, "
                   "Total_Price) VALUES (?, ?, 1, 1, 3, 2, 1, ?, ?, 1, ?, 2, 3, 1, 2, ?, 0, ?, ?, ?)",
                   {QStringLiteral("AA2403180001"), QStringLiteral("1"), QStringLiteral("2100×900"),
                    QStringLiteral("50mm"), QStringLiteral("磨边"), QStringLiteral("合页3个、门吸1个"),
                    QStringLiteral("包厢门"), "1380.00", "2760.00"});
    Database::exec(db,
                   "INSERT INTO Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Goods_Type, Goods_name, Colour, QTY, "
                   "Goods_Unit, Model_Size, Glass_Type, Lock_Size, Goods_Status, Price, Total_Price) "
                   "VALUES (?, ?, 2, 5, 1, 4, 2, ?, 1, 3, 0, ?, ?)",
                   {QStringLiteral("AA2403180001"), QStringLiteral("2"), QStringLiteral("1500×1200"), "520.00",
                    "2080.00"});

    payout(db, "2024-03-02T10:00:00", "0", 300, QStringLiteral("送货到天河"));
    payout(db, "2024-03-05T17:00:00", "1", 4500, QStringLiteral("三月工资"));
    // These remarks hold an apostrophe in both letter cases, a percent sign and a leading number,
    // which are characters that are special in SQL text and LIKE patterns.
    payout(db, "2024-03-10T09:00:00", "2", 120, QStringLiteral("o'k"));
    payout(db, "2024-03-11T09:00:00", "2", 30, QStringLiteral("O'K箱"));
    payout(db, "2024-03-12T09:00:00", "2", 80, QStringLiteral("50%"));
    payout(db, "2024-03-13T10:00:00", "2", 60, QStringLiteral("500元"));
    payout(db, "2024-03-20T12:00:00", "1", 100, QStringLiteral("ok"));
    // This is a QString-typed QVariant built with no value, kept apart from the empty QString on
    // the next line.
    payout(db, "2024-03-31T23:30:00", "3", 2000, QVariant(QMetaType::fromType<QString>()));
    payout(db, "2024-04-01T00:00:00", "0", 150, QString(""));
    payout(db, "2024-03-15T12:00:00", "9", 999, QStringLiteral("无名目"));

    // Cell names are the group plus a two-digit index: "A1" gives A101, A102, A103. The D groups
    // take four cells, so there are 7 × 3 + 2 × 4 = 29 cells.
    QStringList cells;
    for (const QString g : {"A1", "B1", "B2", "C1", "C2", "D1", "D2", "E1", "E2"})
        for (int i = 1; i <= (g.startsWith('D') ? 4 : 3); ++i)
            cells << g + QString::number(i).rightJustified(2, '0');
    // This builds the column list, the placeholders and the values in step, so all three always
    // have the same count: 7 remark columns plus 29 cells.
    auto priceRow = [&](const QString& table, const QString& code, int base) {
        QString cols = QStringLiteral("Corp_code, A_Remark, B_Remark, C_Remark, D_Remark, E_Remark, All_Remark");
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?");
        QVariantList v{code, QStringLiteral("门扇高度超过2.4米按每平方米加收10%"), QStringLiteral("含地轨与滑轮"),
                       QStringLiteral("最少四扇起做"), QStringLiteral("纱窗另计"), QStringLiteral("锁具含3把钥匙"),
                       QStringLiteral("本单价表自签字之日起三个月内有效；大批量订货另议。")};
        for (int i = 0; i < cells.size(); ++i) {
            cols += QStringLiteral(", ") + cells[i];
            marks += QStringLiteral(", ?");
            // A cell's price is base + 15·i with ".50" appended; for base 300 the cells run
            // 300.50, 315.50, … up to 300 + 28·15 = 720.50.
            v << QString::number(base + i * 15) + QStringLiteral(".50");
        }
        // Only the table and column names are spliced into the SQL, and these come from this code;
        // every value is bound. A single arg call fills %1, %2 and %3 at once.
        Database::exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols, marks), v);
    };
    // Clearing the base table first leaves it with exactly the one row for 00005 inserted next.
    Database::exec(db, "DELETE FROM base_Pelmora_Price_Table");
    priceRow(QStringLiteral("base_Pelmora_Price_Table"), QStringLiteral("00005"), 300);
    priceRow(QStringLiteral("base_Pelmora_Customer_price_Table"), QStringLiteral("00003"), 280);
    priceRow(QStringLiteral("base_Pelmora_Customer_price_Table"), QStringLiteral("00005"), 290);
    tx.commit();
    copyTemplates(book);
}

// The filled book of `engine`, made once and kept while the tests ask for
// the same engine (the tests only read it).
inline std::unique_ptr<TestBook>& cachedBook()
{
    // A function-local static lives for the whole test process, so every test that asks for the
    // same engine reads the same book.
    static std::unique_ptr<TestBook> book;
    return book;
}

inline TestBook& book(const QString& engine)
{
    std::unique_ptr<TestBook>& b = cachedBook();
    if (!b || b->engine() != engine) {
        // The old book is destroyed before the new one is made, so two books never exist at once.
        b.reset();
        b = std::make_unique<TestBook>(engine);
        fill(*b);
    }
    return *b;
}

// After this the next book() call builds and fills a fresh book.
inline void release() { cachedBook().reset(); }

} // namespace PrintFixture
