/*
 * Checks that a TestBook database has the schema the rest of the program relies on, once for each
 * engine row that TestBook::addEngineRows supplies. It covers tables and view columns, seed rows,
 * unique keys, whole-number rounding and the totals the quotation and print views compute. Each
 * data-driven slot fetches the engine, builds its own TestBook and runs statements on book.db()
 * through Database::exec. The tests expect Database::exec to throw, as AppError or DbError, when a
 * statement fails. The helpers in the anonymous namespace turn results into lower-case-keyed maps,
 * text lists, single ints and fixed-decimal money text, so one expectation can hold on every
 * engine. Rows added earlier in a slot stay visible to its later checks, because every statement
 * in a slot goes to the same book.
 */
#include "AppError.h"
#include "BookSchema.h"
#include "Database.h"
#include "Money.h"
#include "PasswordHash.h"
#include "Public_data_model.h"
#include "TestBook.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTest>


namespace {

// Runs the statement and keeps only its first row, keyed by lower-cased column name. Callers can
// then look up "user_name" whatever case the engine reports. When the statement returns no row,
// the map is empty, so every lookup on it gives an invalid QVariant.
QVariantMap row(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = Database::exec(db, sql, values);
    QVariantMap m;
    if (!q.next())
        return m;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        m.insert(r.fieldName(i).toLower(), q.value(i));
    return m;
}

// Collects the first column of every returned row as text, in result order; any other columns are
// ignored. Tests use it to compare a whole ordered result with a QStringList.
QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = Database::exec(db, sql, values);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Returns the first column of the first row as an int, or -1 when there is no row. Besides
// COUNT(*), the tests use it to read one id, flag or version directly. For example, "SELECT id ...
// action12" must give 203, and a missing command gives -1, which fails the comparison.
int count(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = Database::exec(db, sql, values);
    return q.next() ? q.value(0).toInt() : -1;
}

// Formats a numeric value through Money with a fixed number of places. A value the engine returns
// as text compares the same way as one it returns as a number. For example, the earnest stored as
// "100" is expected as "100.00", and decimals 0 gives the "100" checked in receiptWholeNumbers.
QString money(const QVariant& v, int decimals = 2)
{
    return Money::fromVariant(v).toString(decimals);
}

// Asks the driver for a table's or view's columns. On Postgres the name is lowered first, to match
// the lower-case form Postgres keeps for an unquoted identifier; the other engines get the name as
// written. An empty record means the table or view was not found.
QSqlRecord recordOf(const QSqlDatabase& db, const QString& table)
{
    return db.record(Database::isPostgres(db) ? table.toLower() : table);
}

} // namespace

// Qt Test class whose slots each pair with a *_data slot that reuses engines_data. Every test runs
// once per engine row and opens its own TestBook for that engine. clientNameFromTwoSessions is the
// one slot without a data function.
class tst_BookSchema : public QObject {
    Q_OBJECT

private slots:
    // Shared data function: declares the single "engine" column and lets TestBook add one row per
    // engine. Every *_data slot below just forwards here, so adding an engine there adds it to
    // every test.
    void engines_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    // Every table and column that the screens name, and the columns of the
    // four views, each view column name once.
    void everyNamedColumnExists_data() { engines_data(); }
    void everyNamedColumnExists()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // Each entry pairs a table or view name with its column names, separated by single spaces.
        // The names are matched regardless of letter case, since QSqlRecord::indexOf compares
        // field names without regard to case.
        const QList<QPair<QString, QString>> tables = {
            {"Sys_user", "id User_name password telephone email User_Group Remark type"},
            {"Sys_Operation_Table", "id Action_Name Action_Title Form_Name Parent_Model Parent_ID isControl"},
            {"Sys_user_Operation", "User_name Action_id"},
            {"temp_User_Operation", "id action_name action_title form_name parent_model parent_id isControl user_name img_no"},
            {"Sys_Corp", "Corp_name Corp_telephone Corp_address Tax_no Bank_code Linkman_name Linkman_telephone Linkman_email"},
            {"Sys_ID_Autoincrement", "tablename fieldname CurrID"},
            {"Sys_Status_Describe_head", "TableName FieldName paramentName isSystem_Param"},
            {"Sys_Status_Describe", "StatusValue StatusName ParamentName blank1_Str blank2_Str blank3_Int blank4_Int blank5_Int blank6_Int"},
            {"unit", "unit_code Unit_name remark"},
            {"goods_group", "id Class_name Parent_id ico_no Class_Size Class_Unit"},
            {"goods", "id code Goods_name Goods_model Goods_size Goods_unit Average_price Default_price Mix_storage_count "
                      "Max_storage_count remark Keyin_person Keyin_time Update_time Goods_class PicturePath purchase_price "
                      "Default_Qty Default_TotalPrice Corp_Goods_Code Provide_corp"},
            {"Client_group", "id Class_name Parent_id ico_no CorpType"},
            {"Provider_group", "id Class_name Parent_id ico_no CorpType"},
            {"Client", "ID Corp_code Linkman_name LinkMan_mobile LinkMan_Telephone Linkman_foreign_telephone Linkman_Fax "
                       "Linkman_Email Linkman_postalcode Linkman_country Corp_name corp_Telephone Corp_address "
                       "China_Linkman_name QQ GroupClass remark recipients"},
            {"Provider", "ID Corp_code remark provider_name provider_mobile provider_Fax provider_QQ provider_Telephone "
                         "provider_Linkman1 provider_Linkman2 provider_Linkman1_Tel provider_Linkman2_Tel "
                         "provider_BankUserName provider_BankNo1 provider_BankNo2 provider_Send_Tel provider_Receipt_Tel "
                         "provider_Corp_Name provider_Corp_Address GroupClass"},
            {"customer_group", "id Class_name Parent_id"},
            {"customer_provider", "id corp_code Corp_name boss_name Boss_mobile Customer_Group"},
            {"Quotation_Head", "id BillNo ClientNo Link_man telephon Rummery Country Order_Date Send_Date PayOver_Date "
                               "Keyin_Date Keyin_User isPigeonhole IsDelete isPay Freight earnest preferential Remark "
                               "Add_ClientName state"},
            {"Quotation_Detail", "id HeadNo GoodsNo QTY Price Total_Price purchase_Price Gain_Money Remark SortNo"},
            {"Receipt_Head", "id QuotationNo BillNo TotalPrice BillType keyin_User keyin_Date remark state"},
            {"Receipt_Detail", "id HeadNo GoodsClassName GoodsClassSize GoodsClassUnit QTY Price Total_Price Remark"},
            {"Pelmora_Order_Form_head", "ID Order_Form_Code corp_code Order_Date Send_Date PayOver_Date Contract_No Link_man "
                                        "User_name Remark_WorkForm Remark_ShipmentForm Keyin_Date isPigeonhole IsDelete "
                                        "isPay earnest preferential telephon Gain_Customer_Name"},
            {"Pelmora_Order_Form_Detail", "ID Head_Code Goods_Code Goods_Type Goods_name Colour QTY Goods_Unit Model_Size "
                                          "Model_DiJiao Model_Lock_Position Glass_Technics Glass_Type Glass_Type2 Lock_Size "
                                          "Lock_Install_Condition Lock_Fittings Goods_Status Remark_WorkForm "
                                          "Remark_ShipmentForm Price Total_Price"},
            {"Pelmora_Work_Form_Head", "Work_Form_Code Order_Form_Code KeyIn_Date KeyIn_Person"},
            {"Pelmora_Work_Form_Detail", "head_Code Order_Form_Code goods_code"},
            {"Pelmora_Ware_Out_Form_Head", "Ware_Out_Form_Code KeyIn_Date KeyIn_Person"},
            {"Pelmora_Ware_Out_Form_Detail", "head_code DetailNames Fittings"},
            {"Pelmora_Shipment_Form_Head", "Shipment_Form_Code KeyIn_Date KeyIn_Person RecivePerson_Telephone"},
            {"Pelmora_Shipment_Form_Detail", "head_code goods_id goods_code"},
            {"payout", "id paytime subject totalprice remark"},
            {"base_Pelmora_Price_Table", "Corp_code A101 A102 A103 A_Remark B101 B102 B103 B201 B202 B203 B_Remark C101 "
                                         "C102 C103 C201 C202 C203 C_Remark D101 D102 D103 D104 D201 D202 D203 D204 "
                                         "D_Remark E101 E102 E103 E201 E202 E203 E_Remark All_Remark"},
            {"Sys_Schema_Version", "version"},
            {"Quotation_Head_ClientName", "Add_ClientName"},
            // Views: the columns that screens and prints name.
            {"Query_Quotation_Head_list", "id BillNo ClientNo Link_man telephon Rummery Country Order_Date Send_Date "
                                          "PayOver_Date Keyin_Date Keyin_User isPigeonhole IsDelete isPay Freight earnest "
                                          "preferential Remark Add_ClientName state Total_Price total_Gain_Money "
                                          "Leave_money isPayAll sum_Goods_Price sum_Gain_Money sum_goods_cost_price "
                                          "sum_payed_money state_desc"},
            {"Query_Goods_With_Corp_Unit", "code goods_name Goods_size Unit_name Corp_Goods_Code provider_name Corp_code"},
            {"Query_tmp", "BillNo Client_Name"},
            {"Query_Order_form_GoodsAll", "head_code"},
        };
        // A missing table or view shows up as an empty record. The failure message names the
        // table, or "table.column" for a single missing column, so one run reports the first gap
        // found.
        for (const auto& [table, columns] : tables) {
            const QSqlRecord r = recordOf(db, table);
            QVERIFY2(!r.isEmpty(), qPrintable(table));
            for (const QString& c : columns.split(' '))
                QVERIFY2(r.indexOf(c) >= 0, qPrintable(table + '.' + c));
        }
        // The two price tables are copied into each other by position.
        const QSqlRecord a = recordOf(db, "base_Pelmora_Price_Table");
        const QSqlRecord b = recordOf(db, "base_Pelmora_Customer_price_Table");
        // Both price tables must have the same column count and the same lower-cased names,
        // position by position. INSERT ... SELECT * between them, as priceSheetCopy does, then
        // puts each value into the column of the same name.
        QCOMPARE(a.count(), b.count());
        for (int i = 0; i < a.count(); ++i)
            QCOMPARE(a.fieldName(i).toLower(), b.fieldName(i).toLower());

        // The whole list's view has the list view's columns, in its order.
        auto columnNames = [&](const QString& view) {
            const QSqlRecord r = recordOf(db, view);
            QStringList out;
            for (int i = 0; i < r.count(); ++i)
                out << r.fieldName(i);
            return out;
        };
        QCOMPARE(columnNames("Query_Quotation_Head_all"), columnNames("Query_Quotation_Head_list"));

        // Uses a real SELECT * so the record shows the columns a query returns. Names are lowered
        // before the duplicate check because two columns differing only in case would collide in
        // row() and in case-insensitive lookups. For example, Total_Price and total_price would
        // count as one name seen twice.
        for (const QString view : {"Query_Quotation_Head_list", "Query_Goods_With_Corp_Unit", "Query_tmp",
                                   "Query_Order_form_GoodsAll"}) {
            QSqlQuery q = Database::exec(db, "SELECT * FROM " + view);
            QSet<QString> seen;
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i) {
                const QString name = r.fieldName(i).toLower();
                QVERIFY2(!seen.contains(name), qPrintable(view + ": column " + name + " twice"));
                seen.insert(name);
            }
        }
    }

    void namesInOtherLetterCase_data() { engines_data(); }
    void namesInOtherLetterCase()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // One client row, so the client query with mixed-case names below has a row to match.
        // Client_group already holds its seeded root, and the model check at the end relies on
        // that.
        Database::exec(db, "INSERT INTO Client (Corp_code, Linkman_name, GroupClass) VALUES ('00001', '张三', 1)");
        // The same tables, views and columns, named in lower, upper and mixed case. Each statement
        // must run without throwing on every engine. The sys_status_describe join also mixes case
        // between the aliases and their column names.
        const QStringList statements = {
            "SELECT COUNT(*) FROM sys_user",
            "SELECT user_name, USER_GROUP FROM SYS_USER WHERE Type = 1",
            "SELECT Id, class_name, PARENT_ID, corptype FROM Client_Group",
            "SELECT id FROM client_group",
            "SELECT corp_code, LINKMAN_NAME FROM client WHERE CORP_CODE = '00001'",
            "SELECT COUNT(*) FROM provider",
            "SELECT currid FROM sys_id_autoincrement WHERE TABLENAME = 'unit'",
            "SELECT STATUSVALUE FROM sys_status_describe D, SYS_STATUS_DESCRIBE_HEAD H WHERE d.paramentname = h.PARAMENTNAME",
            "SELECT BILLNO, leave_money, ISPAYALL FROM query_quotation_head_list",
            "SELECT CODE FROM QUERY_GOODS_WITH_CORP_UNIT",
            "SELECT billno FROM query_TMP",
            "SELECT HEAD_CODE FROM query_order_form_goodsall",
        };
        for (const QString& s : statements) {
            // Catching the error turns a failing statement into a test failure that shows both the
            // statement and the error message.
            try {
                Database::exec(db, s);
            } catch (const AppError& e) {
                QFAIL(qPrintable(s + ": " + e.message()));
            }
        }
        // A fourth spelling of the column name still reads back the inserted contact name.
        QCOMPARE(column(db, "SELECT LinkMan_Name FROM CLIENT"), QStringList{"张三"});
        // Qt models quote the name they are given: the shared helper folds it.
        QSqlTableModel model(nullptr, db);
        // The model is handed whatever ModelTableName returns for the mixed-case name. select()
        // succeeds only if that name matches the stored table, and the single seeded root category
        // must come back as row 0.
        model.setTable(ModelTableName(db, "Client_group"));
        QVERIFY(model.select());
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.record(0).value("Class_Name").toString(), QString("全部客户"));
    }

    void seedRows_data() { engines_data(); }
    void seedRows()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();

        // count() reads the stored version value here, which must equal
        // BookSchema::currentVersion().
        QCOMPARE(count(db, "SELECT version FROM Sys_Schema_Version"), BookSchema::currentVersion());
        // The type 0 row is the administrators' group, with User_group "0". The type 1 row is the
        // control account, whose User_group names that group. Its password column holds a value
        // that PasswordHash::verify must accept for TestBook::kAdminPassword.
        const QVariantMap group = row(db, "SELECT * FROM Sys_user WHERE type = 0");
        QCOMPARE(group.value("user_name").toString(), QString("管理员组"));
        QCOMPARE(group.value("user_group").toString(), QString("0"));
        const QVariantMap admin = row(db, "SELECT * FROM Sys_user WHERE type = 1");
        QCOMPARE(admin.value("user_name").toString(), QString("总控账户"));
        QCOMPARE(admin.value("user_group").toString(), QString("管理员组"));
        QVERIFY(PasswordHash::verify(admin.value("password").toString(), TestBook::kAdminPassword));

        // Root categories.
        for (const QString t : {"Client_group", "Provider_group"}) {
            const QVariantMap r = row(db, "SELECT * FROM " + t);
            QCOMPARE(r.value("id").toInt(), 1);
            QCOMPARE(r.value("parent_id").toInt(), -1);
            QCOMPARE(r.value("corptype").toInt(), 0);
            QCOMPARE(count(db, "SELECT COUNT(*) FROM " + t), 1);
        }
        QCOMPARE(row(db, "SELECT * FROM goods_group").value("parent_id").toInt(), -1);
        QCOMPARE(row(db, "SELECT * FROM customer_group").value("id").toInt(), 1);
        // A category added later is not a root.
        Database::exec(db, "INSERT INTO Client_group (Class_name, Parent_id) VALUES ('新类别', 1)");
        // count() reads the CorpType value here. A result of 1 means a row inserted without
        // CorpType gets 1, not the root's 0.
        QCOMPARE(count(db, "SELECT CorpType FROM Client_group WHERE Class_name = '新类别'"), 1);

        // One counter per numbered key, each with a start that works.
        QSqlQuery q = Database::exec(db, "SELECT tablename, fieldname, CurrID FROM Sys_ID_Autoincrement ORDER BY tablename, fieldname");
        QStringList counters;
        while (q.next())
            counters << q.value(0).toString() + '.' + q.value(1).toString() + '=' + q.value(2).toString();
        QCOMPARE(counters, (QStringList{"accountbook.databasename=UserAccountBook001", "customer_provider.corp_code=00000",
                                        "goods.code=SP00000000", "pelmora_order_form_detail.goods_code=0",
                                        "pelmora_order_form_head.order_form_code=", "pelmora_work_form_head.work_form_code=",
                                        "quotation_head.billno=", "receipt_head.billno=", "unit.unit_code=UN000"}));

        // Value lists: every pair the screens name, and the numbers with a fixed meaning.
        auto entries = [&](const QString& table, const QString& field) {
            QSqlQuery e = Database::exec(db,
                                         "SELECT d.StatusValue, d.StatusName FROM Sys_Status_Describe d, Sys_Status_Describe_head h "
                                         "WHERE d.ParamentName = h.paramentName AND h.TableName = ? AND h.FieldName = ? "
                                         "ORDER BY d.StatusValue",
                                         {table, field});
            QStringList out;
            while (e.next())
                out << e.value(0).toString() + '=' + e.value(1).toString();
            return out;
        };
        QCOMPARE(entries("payout", "subject"), (QStringList{"0=运输费", "1=工资", "2=日杂费", "3=汇款"}));
        QCOMPARE(entries("Receipt_Head", "BillType"), (QStringList{"0=订金收据", "1=手工收据"}));
        QCOMPARE(entries("Pelmora_Order_Form_head", "isPay"), (QStringList{"0=未收款", "1=已收款"}));
        // Only the first entry is checked here: the order-line status list must start at value 0,
        // the value printViews uses for a new line.
        QVERIFY(entries("Pelmora_Order_Form_Detail", "Goods_Status").first().startsWith("0="));
        // These order-line fields only need some entries; their exact contents are not fixed by
        // this test.
        for (const QString f : {"Goods_name", "Goods_Unit", "Goods_Type", "Colour", "Model_Lock_Position", "Glass_Type",
                                "Glass_Type2", "Lock_Size", "Lock_Install_Condition"})
            QVERIFY2(!entries("Pelmora_Order_Form_Detail", f).isEmpty(), qPrintable(f));
        // Each of these fields is described by exactly one head row, and the head row carries the
        // list name given.
        QCOMPARE(column(db, "SELECT paramentName FROM Sys_Status_Describe_head WHERE FieldName = 'Goods_name'"),
                 QStringList{"货品名称"});
        QCOMPARE(column(db, "SELECT paramentName FROM Sys_Status_Describe_head WHERE FieldName = 'subject'"),
                 QStringList{"费用名目"});

        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_Corp"), 1);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM base_Pelmora_Price_Table"), 1);

        // The main window's commands, lower-case; the two fixed parents.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_Operation_Table WHERE Form_Name = 'main_frm'"), 34);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_Operation_Table WHERE Action_Name <> LOWER(Action_Name)"), 0);
        // count() returns the id itself here: these two commands keep their fixed ids, 170 and
        // 203. A missing command would give -1.
        QCOMPARE(count(db, "SELECT id FROM Sys_Operation_Table WHERE Action_Name = 'action_syscorpinfo'"), 170);
        QCOMPARE(count(db, "SELECT id FROM Sys_Operation_Table WHERE Action_Name = 'action12'"), 203);
        // The flag is read directly: changing the password is not a controlled command, while
        // action21 is.
        QCOMPARE(count(db, "SELECT isControl FROM Sys_Operation_Table WHERE Action_Name = 'action_changepassword'"), 0);
        QCOMPARE(count(db, "SELECT isControl FROM Sys_Operation_Table WHERE Action_Name = 'action21'"), 1);
        // The administrators' group holds every controlled command.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Sys_user_Operation WHERE User_name = '管理员组'"),
                 count(db, "SELECT COUNT(*) FROM Sys_Operation_Table WHERE isControl <> 0"));
        // A registered command gets a fresh id after the fixed ones; isControl defaults to controlled.
        Database::exec(db, "INSERT INTO Sys_Operation_Table (Action_Name, Action_Title, Form_Name, Parent_Model, Parent_id) "
                           "VALUES ('action_add', '添加', 'base_unit_frm', 'base_unit_frm', -1)");
        // The command was inserted without id or isControl. Its id must land above the largest
        // fixed id, 203, and isControl must default to 1.
        const QVariantMap added = row(db, "SELECT id, isControl FROM Sys_Operation_Table WHERE Action_Name = 'action_add'");
        QVERIFY(added.value("id").toInt() > 203);
        QCOMPARE(added.value("iscontrol").toInt(), 1);
    }

    // Each statement must be refused because it repeats a unique value.
    void uniqueValues_data() { engines_data(); }
    void uniqueValues()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // Each pair runs in order on the same book. The first statement must succeed and the
        // second must throw DbError. User names differ only in case, so uniqueness ignores case.
        // The last pair uses "SELECT 1" as a first step that changes nothing, then repeats the
        // seeded unit.unit_code counter in other letter cases.
        const QList<QPair<QString, QString>> cases = {
            {"INSERT INTO Sys_user (User_name, type) VALUES ('Alice', 1)",
             "INSERT INTO Sys_user (User_name, type) VALUES ('ALICE', 1)"},
            {"INSERT INTO Quotation_Head (BillNo) VALUES ('BJ2401010001')",
             "INSERT INTO Quotation_Head (BillNo) VALUES ('BJ2401010001')"},
            {"INSERT INTO goods (code) VALUES ('SP00000001')", "INSERT INTO goods (code) VALUES ('SP00000001')"},
            {"INSERT INTO unit (unit_code) VALUES ('UN001')", "INSERT INTO unit (unit_code) VALUES ('UN001')"},
            {"INSERT INTO Pelmora_Order_Form_head (Order_Form_Code) VALUES ('AA2401010001')",
             "INSERT INTO Pelmora_Order_Form_head (Order_Form_Code) VALUES ('AA2401010001')"},
            {"INSERT INTO Pelmora_Order_Form_Detail (Head_Code, Goods_Code) VALUES ('AA1', '7')",
             "INSERT INTO Pelmora_Order_Form_Detail (Head_Code, Goods_Code) VALUES ('AA1', '7')"},
            {"INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('9', 'x', '锁位')",
             "INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('9', 'y', '锁位')"},
            {"SELECT 1", "INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('UNIT', 'Unit_Code', 'UN000')"},
        };
        for (const auto& [first, second] : cases) {
            Database::exec(db, first);
            QVERIFY_THROWS_EXCEPTION(DbError, Database::exec(db, second));
        }
        // The same line number in another order form, the same entry number in another list.
        Database::exec(db, "INSERT INTO Pelmora_Order_Form_Detail (Head_Code, Goods_Code) VALUES ('AA2', '7')");
        Database::exec(db, "INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('9', 'x', '型材颜色')");
    }

    // A quotation with three lines and two receipts, one without either, one
    // voided and one deleted.
    void quotationList_data() { engines_data(); }
    void quotationList()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // Four heads. BJ1 has freight, earnest, preferential and a remark; BJ2 has none of them
        // and no lines; BJ3 has state false; BJ4 has IsDelete 1. Numeric values are passed as text
        // and left to the engine to convert.
        const QString head = "INSERT INTO Quotation_Head (BillNo, ClientNo, Freight, earnest, preferential, Remark, "
                             "IsDelete, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        Database::exec(db, head, {"BJ1", "C1", "20.00", "100", "1.30", "整单备注", 0, true});
        Database::exec(db, head, {"BJ2", "C1", QVariant(), QVariant(), QVariant(), QVariant(), 0, true});
        Database::exec(db, head, {"BJ3", "C2", "5", QVariant(), QVariant(), QVariant(), 0, false});
        Database::exec(db, head, {"BJ4", "C1", "5", QVariant(), QVariant(), QVariant(), 1, true});
        const QString line = "INSERT INTO Quotation_Detail (HeadNo, GoodsNo, QTY, Price, Total_Price, purchase_Price, "
                             "Gain_Money, Remark, SortNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // The BJ1 line totals are 21.00 + 150.00 + 0.30 = 171.30. The cost is purchase_Price times
        // QTY: 8.00×2 + 60.00×1.5 + 0.05×3 = 106.15. The gain is 5.00 + 60.00 + 0.15 = 65.15.
        Database::exec(db, line, {"BJ1", "SP1", "2", "10.50", "21.00", "8.00", "5.00", "行备注", 1});
        Database::exec(db, line, {"BJ1", "SP2", "1.5", "100.00", "150.00", "60.00", "60.00", QVariant(), 2});
        Database::exec(db, line, {"BJ1", "SP3", "3", "0.10", "0.30", "0.05", "0.15", QVariant(), 3});
        Database::exec(db, line, {"BJ3", "SP1", "1", "10", "10", "8", "2", QVariant(), 1});
        const QString receipt = "INSERT INTO Receipt_Head (QuotationNo, BillNo, TotalPrice, BillType, remark) VALUES (?, ?, ?, ?, ?)";
        // Two receipts against BJ1 give 100 + 50 = 150 paid. BillType 0 and 1 are the two receipt
        // kinds seeded in seedRows.
        Database::exec(db, receipt, {"BJ1", "AA1", "100", 0, "订金"});
        Database::exec(db, receipt, {"BJ1", "AA2", "50", 1, "第二次"});
        // Receipt lines must not multiply anything.
        Database::exec(db, "INSERT INTO Receipt_Detail (HeadNo, GoodsClassName, QTY, Price, Total_Price) VALUES ('BJ1', 'a', 1, 1, 1)");
        // Two detail rows under BJ1. A view that repeated each receipt once per detail row would
        // report 300.00 paid instead of 150.00.
        Database::exec(db, "INSERT INTO Receipt_Detail (HeadNo, GoodsClassName, QTY, Price, Total_Price) VALUES ('BJ1', 'b', 1, 1, 1)");

        // BJ4 is left out because IsDelete is 1. BJ3 stays even though its state is false.
        QCOMPARE(column(db, "SELECT BillNo FROM Query_Quotation_Head_list ORDER BY BillNo"),
                 (QStringList{"BJ1", "BJ2", "BJ3"}));
        QVariantMap r = row(db, "SELECT * FROM Query_Quotation_Head_list WHERE BillNo = ?", {"BJ1"});
        // The BJ1 figures trace as follows. Goods 171.30 + Freight 20.00 − preferential 1.30 gives
        // Total_Price 190.00. 190.00 − 150.00 paid leaves 40.00, so the earnest of 100 is not part
        // of Leave_money. The gain is 65.15 − 1.30 = 63.85.
        QCOMPARE(money(r["sum_goods_price"]), QString("171.30"));
        QCOMPARE(money(r["total_price"]), QString("190.00"));
        QCOMPARE(money(r["sum_payed_money"]), QString("150.00"));
        QCOMPARE(money(r["leave_money"]), QString("40.00"));
        QCOMPARE(money(r["sum_gain_money"]), QString("65.15"));
        QCOMPARE(money(r["total_gain_money"]), QString("63.85"));
        QCOMPARE(money(r["sum_goods_cost_price"]), QString("106.15"));
        QCOMPARE(r["ispayall"].toString(), QString("部分收款"));
        QCOMPARE(r["state_desc"].toString(), QString("单据生效"));
        QCOMPARE(r["remark"].toString(), QString("整单备注"));
        QCOMPARE(money(r["earnest"]), QString("100.00"));

        r = row(db, "SELECT * FROM Query_Quotation_Head_list WHERE BillNo = ?", {"BJ2"});
        // No lines and no freight: the totals read 0.00 rather than NULL, and nothing paid gives
        // the unpaid label.
        QCOMPARE(money(r["total_price"]), QString("0.00"));
        QCOMPARE(money(r["leave_money"]), QString("0.00"));
        QCOMPARE(r["ispayall"].toString(), QString("未收款"));

        r = row(db, "SELECT * FROM Query_Quotation_Head_list WHERE BillNo = ?", {"BJ3"});
        // 10 from its one line plus freight 5 gives 15.00; state false gives the voided
        // description.
        QCOMPARE(money(r["total_price"]), QString("15.00"));
        QCOMPARE(r["state_desc"].toString(), QString("单据失效"));

        // Restricted by customer, by number, and joined by number: the same
        // sums as the whole list, and nothing of the other quotations.
        auto sums = [&](const QString& sql, const QVariantList& values) {
            QSqlQuery q = Database::exec(db, sql, values);
            QStringList out;
            while (q.next())
                out << q.value(0).toString() + ' ' + money(q.value(1)) + ' ' + money(q.value(2)) + ' ' + money(q.value(3));
            return out;
        };
        const QString cols = "SELECT BillNo, Total_Price, sum_payed_money, sum_goods_cost_price FROM Query_Quotation_Head_list ";
        const QStringList all{"BJ1 190.00 150.00 106.15", "BJ2 0.00 0.00 0.00", "BJ3 15.00 0.00 8.00"};
        QCOMPARE(sums(cols + "ORDER BY BillNo", {}), all);
        // Filtering on C1 gives BJ1 and BJ2 only, and C2 gives BJ3, with the same sums as the
        // unfiltered list. BJ4 returns nothing because it is deleted.
        QCOMPARE(sums(cols + "WHERE ClientNo = ? ORDER BY BillNo", {"C1"}), all.mid(0, 2));
        QCOMPARE(sums(cols + "WHERE ClientNo = ? ORDER BY BillNo", {"C2"}), all.mid(2));
        QCOMPARE(sums(cols + "WHERE BillNo = ?", {"BJ2"}), all.mid(1, 1));
        QCOMPARE(sums(cols + "WHERE BillNo = ?", {"BJ4"}), QStringList());
        // Starting from receipt AA2 and joining on QuotationNo reaches BJ1's list totals.
        QCOMPARE(sums("SELECT r.BillNo, q.Total_Price, q.sum_payed_money, q.Leave_money FROM Receipt_Head r "
                      "JOIN Query_Quotation_Head_list q ON q.BillNo = r.QuotationNo WHERE r.BillNo = ?",
                      {"AA2"}),
                 QStringList{"AA2 190.00 150.00 40.00"});
        // Query_tmp's Head_Goods_Price is the line total before freight and preferential (171.30),
        // unlike Total_Price (190.00). Its paid and leave figures match the list view.
        QCOMPARE(sums("SELECT BillNo, Head_Goods_Price, Head_Payed_Money, Head_Leave_Money FROM Query_tmp "
                      "WHERE BillNo = ? OR BillNo = ? ORDER BY BillNo",
                      {"BJ1", "BJ2"}),
                 (QStringList{"BJ1 171.30 150.00 40.00", "BJ2 0.00 0.00 0.00"}));
        // A deleted quotation's print row has its head but no totals.
        r = row(db, "SELECT * FROM Query_tmp WHERE BillNo = 'BJ4'");
        QCOMPARE(money(r["freight"]), QString("5.00"));
        // Unlike the list view, Query_tmp keeps the deleted BJ4 head with its freight, but with a
        // NULL total.
        QVERIFY(r["head_total_price"].isNull());

        // Paid in full, then more than that.
        Database::exec(db, "UPDATE Receipt_Head SET TotalPrice = 90 WHERE BillNo = 'AA2'");
        r = row(db, "SELECT * FROM Query_Quotation_Head_list WHERE BillNo = 'BJ1'");
        QCOMPARE(money(r["leave_money"]), QString("0.00"));
        QCOMPARE(r["ispayall"].toString(), QString("已收清"));
        Database::exec(db, "UPDATE Receipt_Head SET TotalPrice = 100 WHERE BillNo = 'AA2'");
        r = row(db, "SELECT * FROM Query_Quotation_Head_list WHERE BillNo = 'BJ1'");
        QCOMPARE(money(r["leave_money"]), QString("-10.00"));
        QCOMPARE(r["ispayall"].toString(), QString("超额收款"));

        // The print view carries the same totals under its own names.
        r = row(db, "SELECT * FROM Query_tmp WHERE BillNo = 'BJ1'");
        QCOMPARE(money(r["head_total_price"]), QString("190.00"));
        QCOMPARE(r["head_remark"].toString(), QString("整单备注"));
        // Four rows, one per head including deleted BJ4: BJ1's three lines add no rows.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Query_tmp"), 4);
    }

    void printViews_data() { engines_data(); }
    void printViews()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        Database::exec(db, "INSERT INTO unit (unit_code, Unit_name) VALUES ('UN001', '个')");
        // Two suppliers that share a code must not double the goods row.
        Database::exec(db, "INSERT INTO Provider (Corp_code, provider_name) VALUES ('00007', '王五')");
        Database::exec(db, "INSERT INTO Provider (Corp_code, provider_name) VALUES ('00007', '赵六')");
        // Only the first goods row has a unit, a supplier code and a supplier item code. The
        // second row checks that goods without them still appear.
        Database::exec(db, "INSERT INTO goods (code, Goods_name, Goods_size, Goods_unit, Corp_Goods_Code, Provide_corp) "
                           "VALUES ('SP00000001', '门锁', '大号', 'UN001', 'X-1', '00007')");
        Database::exec(db, "INSERT INTO goods (code, Goods_name) VALUES ('SP00000002', '合页')");
        // Two goods rows give two view rows, even though code 00007 matches two Provider rows. The
        // name of the first inserted provider is expected.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM Query_Goods_With_Corp_Unit"), 2);
        QVariantMap g = row(db, "SELECT * FROM Query_Goods_With_Corp_Unit WHERE code = 'SP00000001'");
        // unit_name comes from the unit row whose unit_code matches Goods_unit.
        QCOMPARE(g["unit_name"].toString(), QString("个"));
        QCOMPARE(g["provider_name"].toString(), QString("王五"));
        QCOMPARE(g["corp_code"].toString(), QString("00007"));
        QVERIFY(row(db, "SELECT * FROM Query_Goods_With_Corp_Unit WHERE code = 'SP00000002'")["unit_name"].isNull());

        // The customer's name: typed on the quotation, else the linked customer's.
        Database::exec(db, "INSERT INTO Client (Corp_code, Linkman_name, Corp_address) VALUES ('00001', '张三', '北京路1号')");
        // An empty Add_ClientName counts as not typed, so BJ1 shows the linked client's
        // Linkman_name and address, while BJ2 keeps its typed name.
        Database::exec(db, "INSERT INTO Quotation_Head (BillNo, ClientNo, Add_ClientName) VALUES ('BJ1', '00001', '')");
        Database::exec(db, "INSERT INTO Quotation_Head (BillNo, ClientNo, Add_ClientName) VALUES ('BJ2', '00001', '李四')");
        QVariantMap h = row(db, "SELECT * FROM Query_tmp WHERE BillNo = 'BJ1'");
        QCOMPARE(h["client_name"].toString(), QString("张三"));
        QCOMPARE(h["client_address"].toString(), QString("北京路1号"));
        QCOMPARE(row(db, "SELECT * FROM Query_tmp WHERE BillNo = 'BJ2'")["client_name"].toString(), QString("李四"));

        // Order lines with the names of their coded columns, their head and customer.
        Database::exec(db, "INSERT INTO customer_provider (corp_code, Corp_name, boss_name, Boss_mobile, Customer_Group) "
                           "VALUES ('C1', '大酒店', '老板', '13900000000', 1)");
        // Head AA1 points to customer C1 through corp_code, so the line below carries the head
        // remark and C1's name and mobile.
        Database::exec(db, "INSERT INTO Pelmora_Order_Form_head (Order_Form_Code, corp_code, Remark_ShipmentForm) "
                           "VALUES ('AA1', 'C1', '头备注')");
        // The coded columns hold list values that the view turns into their names through the
        // value lists. Goods_Status 0 gives the first status entry.
        Database::exec(db, "INSERT INTO Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Goods_Type, Goods_name, Colour, "
                           "Goods_Unit, Glass_Type2, Lock_Size, Goods_Status, QTY, Remark_ShipmentForm) "
                           "VALUES ('AA1', '1', 2, 1, 3, 1, 4, 2, 0, 2.5, '行备注')");
        // AA9 has no head, and 99 matches no list entry; the line is still listed, with NULL
        // names.
        Database::exec(db, "INSERT INTO Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Goods_Type) VALUES ('AA9', '2', 99)");
        QVariantMap l = row(db, "SELECT * FROM Query_Order_form_GoodsAll WHERE head_code = ?", {"AA1"});
        QCOMPARE(l["goods_type_name"].toString(), QString("推拉系列"));
        QCOMPARE(l["goods_name_text"].toString(), QString("平开门"));
        QCOMPARE(l["colour_name"].toString(), QString("香槟色"));
        QCOMPARE(l["goods_unit_name"].toString(), QString("樘"));
        QCOMPARE(l["glass_type2_name"].toString(), QString("中空玻璃"));
        QCOMPARE(l["lock_size_name"].toString(), QString("钩锁"));
        QCOMPARE(l["goods_status_name"].toString(), QString("未生产"));
        QCOMPARE(l["remark_shipmentform"].toString(), QString("行备注"));
        QCOMPARE(l["head_remark_shipmentform"].toString(), QString("头备注"));
        QCOMPARE(l["customer_name"].toString(), QString("大酒店"));
        QCOMPARE(l["customer_boss_mobile"].toString(), QString("13900000000"));
        // A line without head or list entry is still there.
        l = row(db, "SELECT * FROM Query_Order_form_GoodsAll WHERE head_code = ?", {"AA9"});
        QCOMPARE(l["goods_code"].toString(), QString("2"));
        QVERIFY(l["goods_type_name"].isNull());
    }

    // Receipt amounts and receipt lines hold whole numbers on both engines.
    void receiptWholeNumbers_data() { engines_data(); }
    void receiptWholeNumbers()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // Rounding, traced: 2.5 → 3, 10.4 → 10, −2.5 → −3. Halves go away from zero, and values
        // read back as whole-number text.
        Database::exec(db, "INSERT INTO Receipt_Detail (HeadNo, QTY, Price, Total_Price) VALUES ('BJ1', 2.5, 10.4, -2.5)");
        Database::exec(db, "INSERT INTO Quotation_Detail (HeadNo, QTY, Total_Price) VALUES ('BJ2', 1.5, 7.5)");
        // Values summed from Quotation_Detail are rounded on the way in: BJ2's 1.5 and 7.5 become
        // 2 and 8.
        Database::exec(db, "INSERT INTO Receipt_Detail (HeadNo, QTY, Total_Price) "
                           "SELECT HeadNo, SUM(QTY), SUM(Total_Price) FROM Quotation_Detail GROUP BY HeadNo");
        // 99.5 stored on the receipt head reads back as 100 through money(..., 0) below.
        Database::exec(db, "INSERT INTO Receipt_Head (QuotationNo, BillNo, TotalPrice) VALUES ('BJ1', 'AA1', 99.5)");
        QVariantMap r = row(db, "SELECT QTY, Price, Total_Price FROM Receipt_Detail WHERE HeadNo = 'BJ1'");
        QCOMPARE(r["qty"].toString(), QString("3"));
        QCOMPARE(r["price"].toString(), QString("10"));
        QCOMPARE(r["total_price"].toString(), QString("-3"));
        r = row(db, "SELECT QTY, Total_Price FROM Receipt_Detail WHERE HeadNo = 'BJ2'");
        QCOMPARE(r["qty"].toString(), QString("2"));
        QCOMPARE(r["total_price"].toString(), QString("8"));
        // Whole and empty values as they come, halves made whole.
        Database::exec(db, "INSERT INTO Receipt_Detail (HeadNo, QTY, Price, Total_Price) VALUES ('BJ3', 4.0, 6, NULL)");
        Database::exec(db, "INSERT INTO Receipt_Detail (HeadNo, QTY, Price, Total_Price) VALUES ('BJ4', 5, 1.5, 2.5)");
        r = row(db, "SELECT QTY, Price, Total_Price FROM Receipt_Detail WHERE HeadNo = 'BJ3'");
        QCOMPARE(r["qty"].toString(), QString("4"));
        QCOMPARE(r["price"].toString(), QString("6"));
        QVERIFY(r["total_price"].isNull());
        r = row(db, "SELECT QTY, Price, Total_Price FROM Receipt_Detail WHERE HeadNo = 'BJ4'");
        QCOMPARE(r["qty"].toString(), QString("5"));
        QCOMPARE(r["price"].toString(), QString("2"));
        QCOMPARE(r["total_price"].toString(), QString("3"));
        // Updates are rounded too: 4.5 becomes 5.
        Database::exec(db, "UPDATE Receipt_Detail SET Price = 4.5 WHERE HeadNo = 'BJ2'");
        QCOMPARE(row(db, "SELECT Price FROM Receipt_Detail WHERE HeadNo = 'BJ2'")["price"].toString(), QString("5"));
        QCOMPARE(money(row(db, "SELECT TotalPrice FROM Receipt_Head")["totalprice"], 0), QString("100"));
    }

    // Two sessions write heads with the same new customer name at once on the
    // server: the second waits for the first and neither fails; the name is
    // kept once.
    void clientNameFromTwoSessions()
    {
        // Has no data function; it runs once, and only when the engine list includes the Postgres
        // server.
        if (!TestBook::engines().contains("postgres"))
            QSKIP("no test server");
        TestBook book("postgres");
        const QSqlDatabase db = book.db();
        // Both sessions write heads carrying the same new name with state TRUE.
        const QString insert = "INSERT INTO Quotation_Head (BillNo, Add_ClientName, state) VALUES (?, ?, TRUE)";
        const QString name = QString::fromUtf16(u"同名客户");
        QString error;
        {
            // The first session's transaction is opened in its own block and stays open until the
            // helper commits it. The block ends before any check reads the data.
            Database::Transaction tx(db);
            Database::exec(db, insert, {"BJ1", name});
            // Commits once the other session waits on this one's name.
            commitOnceOtherSessionWaits(
                db, [&](const QSqlDatabase& db2) { Database::exec(db2, insert, {"BJ2", name}); },
                [&] { tx.commit(); }, &error);
        }
        // Fails with whatever text the helper left in error.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(column(db, "SELECT BillNo FROM Quotation_Head ORDER BY BillNo"), (QStringList{"BJ1", "BJ2"}));
        // Both heads were stored, yet Quotation_Head_ClientName holds the shared name exactly
        // once.
        QCOMPARE(column(db, "SELECT Add_ClientName FROM Quotation_Head_ClientName"), QStringList{name});
    }

    // The default price sheet is copied to a customer by position.
    void priceSheetCopy_data() { engines_data(); }
    void priceSheetCopy()
    {
        QFETCH(QString, engine);
        TestBook book(engine);
        const QSqlDatabase db = book.db();
        // These UPDATEs have no WHERE, so they set every row of the price table; seedRows expects
        // one seeded row. B101 is left untouched.
        Database::exec(db, "UPDATE base_Pelmora_Price_Table SET A101 = 12.5, All_Remark = '说明'");
        Database::exec(db, "UPDATE base_Pelmora_Price_Table SET corp_code = ?", {"00042"});
        // SELECT * copies by column position, which is why everyNamedColumnExists checks that both
        // tables list the same names in the same order.
        Database::exec(db, "INSERT INTO base_Pelmora_Customer_price_Table SELECT * FROM  base_Pelmora_Price_Table");
        const QVariantMap r = row(db, "SELECT * FROM base_Pelmora_Customer_price_Table WHERE corp_code = ?", {"00042"});
        // The copied 12.5 reads back as "12.50", the remark comes through, and the unset B101
        // stays NULL.
        QCOMPARE(money(r["a101"]), QString("12.50"));
        QCOMPARE(r["all_remark"].toString(), QString("说明"));
        QVERIFY(r["b101"].isNull());
    }
};

QTEST_MAIN(tst_BookSchema)
#include "tst_bookschema.moc"
