/*
 * Drives the order-form list widget against a seeded book and checks both what its grid shows and
 * what reaches the tables. Env builds the book with one customer, four heads and their detail
 * lines, and owns a ScriptedPrompter and a ScriptedOpener that record messages and opened screens
 * and supply scripted answers. Env::refuse and allowAgain install and remove a failing trigger so
 * each error path can be reached. The static helpers turn order codes into grid rows and
 * selections, so each test selects by code, triggers a named action, then compares prompter texts,
 * opened screens and table contents. Each test builds its own Env, whose constructor resets the
 * global CurrUser.
 */
#include "ActionList.h"
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "DataGrid.h"
#include "Database.h"
#include "GainBill_list.h"
#include "GuiSupport.h"
#include "IniFile.h"
#include "OptionalDateEdit.h"
#include "OrderFormRecords.h"
#include "Public_unit.h"
#include "ReportPreview.h"
#include "Report_Pelmora_Generated_Form.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"
#include "../reports/PrintFixture.h"
#include "../reports/ReportTestData.h"

#include <QAction>
#include <QLabel>
#include <QSqlRecord>
#include <QMenu>
#include <QPainter>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <memory>

// The order-form list ("收据记录表") on a real book: totals, the date filter,
// add/edit/delete/print with their messages, the work, ware-out and shipment
// forms generated from an order form, and the archive marks.
class tst_GainBillList : public QObject {
    Q_OBJECT

    // Four order forms:
    //   AA2403180001 keyed 2024-03-18 09:00, lines 100.50 + 20.25, not paid,
    //                deposit 50, discount 5, customer C001 (mobile 13800138000)
    //   AA2403180002 keyed 2024-03-18, no lines, IsDelete 1, paid, archived
    //   AB'02        keyed 2024-03-19, one line 10, paid mark empty, archived
    //   AA2403170001 keyed 2024-03-17, one line 3.33, paid mark 2, customer C404 (none)
    struct Env {
        // Logs in as the super user before seeding, then inserts one customer and the four heads
        // through a single parameterised statement. The default engine is sqlite, which every test
        // without a _data table uses.
        explicit Env(const QString& engine = "sqlite") : book(engine)
        {
            CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), "管理员组");
            const QSqlDatabase db = book.db();
            Database::exec(db, "insert into customer_provider (corp_code, Corp_name, Boss_mobile) "
                               "values ('C001', '海景酒楼', '13800138000')");
            // A default QVariant binds as SQL null and fills the columns a head leaves empty, e.g.
            // the deposit and send date of AA2403180002.
            const QVariant none;
            // Each list matches the twelve placeholders in the column order of the insert below:
            // code, customer, keyed date, archived, deleted, paid, deposit, discount, hotel name,
            // contact, send date, remark.
            const QList<QVariantList> heads{
                {"AA2403180001", "C001", QDateTime(QDate(2024, 3, 18), QTime(9, 0)), 0, 0, 0, "50", "5", "海景酒楼",
                 "王先生", QDate(2024, 3, 25), "加急"},
                {"AA2403180002", none, QDate(2024, 3, 18), 1, 1, 1, none, none, "东方宾馆", "李女士", none, none},
                {"AB'02", none, QDate(2024, 3, 19), 1, 0, none, none, none, "南山饭店", "赵先生", none, none},
                {"AA2403170001", "C404", QDate(2024, 3, 17), 0, 0, 2, none, none, "北湖酒家", "钱先生", none, none}};
            for (const QVariantList& h : heads)
                Database::exec(db,
                               "insert into Pelmora_Order_Form_head (Order_Form_Code, corp_code, Keyin_Date, "
                               "isPigeonhole, IsDelete, isPay, earnest, preferential, Gain_Customer_Name, Link_man, "
                               "Send_Date, Remark_ShipmentForm) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                               h);
            addLine("AA2403180001", "1", 1, 1, "3.1", 1, "合页3个", "100.50");
            addLine("AA2403180001", "2", 1, 1, "2.2", 1, "门吸", "20.25");
            addLine("AA2403180001", "3", 2, 2, "1", 3, none, none);
            addLine("AA2403180001", "4", none, 1, "1.5", none, none, none);
            addLine("AB'02", "1", 3, 1, "1", none, none, "10");
            // An empty fittings string rather than null; the generation test expects this line's
            // ware-out text to end right after the lock quantity.
            addLine("AA2403170001", "1", 1, 6, "2", 2, "", "3.33");
        }
        // Inserts one detail line. The quantity is bound as text, e.g. "2.5000" in wareOutSummary,
        // whose trailing zeros the summary must drop.
        void addLine(const QString& head, const QString& code, const QVariant& series, const QVariant& unit,
                     const QString& qty, const QVariant& lock, const QVariant& fittings, const QVariant& total)
        {
            Database::exec(book.db(),
                           "insert into Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Goods_Type, Goods_Unit, QTY, "
                           "Lock_Size, Lock_Fittings, Total_Price) values (?,?,?,?,?,?,?,?)",
                           {head, code, series, unit, qty, lock, fittings, total});
        }
        // Each Env constructs its own TestBook for the chosen engine.
        TestBook book;
        // Collects every message shown, in order, through texts() and shown, and gives the replies
        // queued with answer() to questions.
        ScriptedPrompter prompter;
        // Records each screen the list opens, with its name and fields, in opened. onOpen runs a
        // callback while a screen of that name is open, so a test can change the tables as the
        // user would inside it.
        ScriptedOpener opener;

        // The list is shown before it is returned, so visibility checks such as
        // SpeedButton_Operate's and the screenshots see a live window. The caller owns the result.
        std::unique_ptr<Tfrm_GainBill_list> list()
        {
            auto l = std::make_unique<Tfrm_GainBill_list>();
            l->show();
            return l;
        }
        // One line per row of a statement, fields joined by "|", null as "-".
        QStringList rows(const QString& sql, const QVariantList& values = {}) const
        {
            QStringList out;
            QSqlQuery q = Database::exec(book.db(), sql, values);
            while (q.next()) {
                QStringList f;
                for (int i = 0; i < q.record().count(); ++i)
                    f << (q.isNull(i) ? QString("-") : q.value(i).toString());
                out << f.join('|');
            }
            return out;
        }
        // The where clause is pasted into the SQL text, so callers pass only fixed conditions such
        // as "isPigeonhole = 1".
        int count(const QString& table, const QString& where = "1=1") const
        {
            return Database::scalar(book.db(), "select count(*) from " + table + " where " + where).toInt();
        }
        // Makes every insert into (or delete from) `table` fail.
        void refuse(const QString& table, const QString& op, const QString& when = QString())
        {
            if (book.isPostgres()) {
                Database::exec(book.db(), "create function kv_refuse() returns trigger language plpgsql as $$ begin"
                                          " raise exception 'refused by test'; end $$");
                Database::exec(book.db(), "create trigger kv_refuse before " + op + " on " + table.toLower()
                                              + " for each row" + (when.isEmpty() ? "" : " when (" + when + ")")
                                              + " execute function kv_refuse()");
            } else {
                Database::exec(book.db(), "create trigger kv_refuse before " + op + " on " + table
                                              + (when.isEmpty() ? "" : " when " + when)
                                              + " begin select raise(abort, 'refused by test'); end");
            }
        }
        // On PostgreSQL, dropping the function with cascade also drops the trigger that depends on
        // it. On SQLite the trigger is dropped directly.
        void allowAgain()
        {
            Database::exec(book.db(), book.isPostgres() ? "drop function kv_refuse() cascade" : "drop trigger kv_refuse");
        }
    };

    // Reads the order code of each row in display order, mapping each shown row to its source row.
    // The result therefore reflects the sorting and any active filter.
    static QStringList shownCodes(const Tfrm_GainBill_list& l)
    {
        QStringList out;
        DataGrid* g = l.cxGrid1DBTableView1;
        for (int r = 0; r < g->rowCountShown(); ++r)
            out << g->sourceValue(g->sourceRow(r), "Order_Form_Code").toString();
        return out;
    }
    // Returns source rows in the order of the codes given. A code with no shown row, such as one
    // that is filtered out, adds nothing, so callers that use first() need the code to be shown.
    static QList<int> rowsOf(const Tfrm_GainBill_list& l, const QStringList& codes)
    {
        QList<int> rows;
        DataGrid* g = l.cxGrid1DBTableView1;
        for (const QString& c : codes)
            for (int r = 0; r < g->rowCountShown(); ++r)
                if (g->sourceValue(g->sourceRow(r), "Order_Form_Code").toString() == c)
                    rows << g->sourceRow(r);
        return rows;
    }
    // An empty list clears the view's selection, which is how the refusal tests express "nothing
    // selected".
    static void select(Tfrm_GainBill_list& l, const QStringList& codes)
    {
        if (codes.isEmpty())
            l.cxGrid1DBTableView1->view()->clearSelection();
        else
            l.cxGrid1DBTableView1->selectSourceRows(rowsOf(l, codes));
    }
    // Work-form codes are this yyMMdd prefix plus a four-digit counter; on 2024-03-18 the first
    // one would be 2403180001.
    static QString today() { return QDate::currentDate().toString("yyMMdd"); }

private slots:
    // Columns, totals, footer, marks shown by name, the dates at open and
    // the discount column's button.
    void loadAndColumns_data()
    {
        // TestBook::addEngineRows supplies one row per engine, so the test runs once on each.
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void loadAndColumns()
    {
        QFETCH(QString, engine);
        Env env(engine);
        auto l = env.list();
        DataGrid* g = l->cxGrid1DBTableView1;
        QCOMPARE(l->windowTitle(), QString("收据记录表"));
        QCOMPARE(l->Label_Title->text(), QString("收据"));
        QCOMPARE(l->minimumWidth(), 760);
        QStringList captions;
        // Collects the captions of visible columns only, in model order.
        for (int c = 0; c < g->gridModel()->columnCountAll(); ++c)
            if (g->isColumnVisible(c))
                captions << g->column(c).caption;
        QCOMPARE(captions, QStringList({"贵宾号", "酒店名称", "客户名称", "交货日期", "订货日期", "总金额", "已收订金",
                                        "优惠金额", "收款情况", "归档情况", "备注"}));
        // AA2403180002, keyed at midnight, comes before AA2403180001, keyed at 09:00 on the same
        // day, so this order is not by the full timestamp alone.
        QCOMPARE(shownCodes(*l), QStringList({"AB'02", "AA2403180002", "AA2403180001", "AA2403170001"}));
        QStringList texts;
        // Each row joins the display texts of ten columns with "|"; an empty cell leaves nothing
        // between the bars.
        for (int r = 0; r < g->rowCountShown(); ++r) {
            QStringList f;
            for (const char* name : {"Gain_Customer_Name", "Link_man", "Send_Date", "Keyin_Date", "sum_price",
                                     "earnest", "preferential", "isPay", "isPigeonhole", "Remark_ShipmentForm"})
                f << g->displayText(r, g->columnIndex(name));
            texts << f.join('|');
        }
        // Worked values: 120.75 is 100.50 + 20.25, and the untotalled lines add nothing.
        // AA2403180002 has no lines and shows no sum. Amounts show two decimals. The paid mark
        // turns 0 and 1 into words, shows an empty mark as empty and shows 2 as the digit itself.
        QCOMPARE(texts, QStringList({"南山饭店|赵先生||2024-03-19|10.00||||归档|",
                                     "东方宾馆|李女士||2024-03-18||||已收款|归档|",
                                     "海景酒楼|王先生|2024-03-25|2024-03-18|120.75|50.00|5.00|未收款|未归档|加急",
                                     "北湖酒家|钱先生||2024-03-17|3.33|||2|未归档|"}));
        // The footer counts the shown rows: 4 here, and the filtered count in dateFilter.
        QCOMPARE(g->footerText(g->columnIndex("Order_Form_Code")), QString("共 4 份收据"));
        // Opening makes the first shown row current.
        QCOMPARE(g->currentSourceRow(), g->sourceRow(0));
        // Both date boxes start on today, yet the check below shows that no filter is active at
        // open.
        QCOMPARE(l->cxDateEdit1->date(), QDate::currentDate());
        QCOMPARE(l->cxDateEdit2->date(), QDate::currentDate());
        QVERIFY(!g->isFilterActive() || g->filter().isEmpty());

        // SpeedButton_Extra toggles the discount column together with its own caption; two clicks
        // restore the state at open.
        const int pref = g->columnIndex("preferential");
        QCOMPARE(l->SpeedButton_Extra->text(), QString("隐藏附加信息"));
        l->SpeedButton_Extra->click();
        QVERIFY(!g->isColumnVisible(pref));
        QCOMPARE(l->SpeedButton_Extra->text(), QString("显示附加信息"));
        l->SpeedButton_Extra->click();
        QVERIFY(g->isColumnVisible(pref));
        QCOMPARE(l->SpeedButton_Extra->text(), QString("隐藏附加信息"));
    }

    // The custom filter is offered when ShowCustomFilter reads "true" in
    // any letter case.
    void customFilterFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        // Only "true" in some letter case turns the filter on, so "yes" and an empty value both
        // leave it off.
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("missing") << "" << false;
    }
    void customFilterFollowsTheSetting()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        Env env;
        // The setting is written before the list is created; the test covers only the value
        // present at that point.
        SysIniFile->WriteString("SYS_Setting", "ShowCustomFilter", value);
        auto l = env.list();
        QCOMPARE(l->cxGrid1DBTableView1->isCustomFilterEnabled(), on);
    }

    // 查询 keeps whole days of 订货日期 (a time of day included); an empty
    // box leaves its end open; the filter outlives a re-read.
    void dateFilter_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("bar");
        // The upper bound 2024-03-18 still keeps AA2403180001, keyed at 09:00, which shows that
        // the bound covers the whole day.
        QTest::newRow("one day") << QDate(2024, 3, 18) << QDate(2024, 3, 18)
                                 << QStringList{"AA2403180002", "AA2403180001"} << "订货日期 介于 2024-03-18;2024-03-18";
        QTest::newRow("two days") << QDate(2024, 3, 17) << QDate(2024, 3, 18)
                                  << QStringList{"AA2403180002", "AA2403180001", "AA2403170001"}
                                  << "订货日期 介于 2024-03-17;2024-03-18";
        // An invalid QDate leaves its box empty. Only the other bound applies, and the bar text
        // uses a one-sided operator.
        QTest::newRow("open start") << QDate() << QDate(2024, 3, 17) << QStringList{"AA2403170001"}
                                    << "订货日期 小于或等于 2024-03-17";
        QTest::newRow("open end") << QDate(2024, 3, 19) << QDate() << QStringList{"AB'02"}
                                  << "订货日期 大于或等于 2024-03-19";
        // With both boxes empty there is no filter at all: every row shows and the bar text is
        // empty.
        QTest::newRow("no dates") << QDate() << QDate()
                                  << QStringList{"AB'02", "AA2403180002", "AA2403180001", "AA2403170001"} << "";
    }
    void dateFilter()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, codes);
        QFETCH(QString, bar);
        Env env;
        auto l = env.list();
        l->cxDateEdit1->setDate(from);
        l->cxDateEdit2->setDate(to);
        l->SpeedButton_Query->click();
        QCOMPARE(shownCodes(*l), codes);
        QCOMPARE(l->cxGrid1DBTableView1->filterText(), bar);
        // The footer follows the filter, e.g. 2 forms for "one day" and 3 for "two days".
        QCOMPARE(l->cxGrid1DBTableView1->footerText(1), QString("共 %1 份收据").arg(codes.size()));
        // A form added meanwhile is read with the filter still on.
        env.opener.onOpen("Tfrm_GainBill", [&] {
            Database::exec(env.book.db(), "insert into Pelmora_Order_Form_head (Order_Form_Code, Keyin_Date) "
                                          "values ('AA2403180003', ?)",
                           {QDateTime(QDate(2024, 3, 18), QTime(23, 59))});
        });
        // Adding opens the editor screen; the callback inserts the row while it is open, and the
        // list reads the table again afterwards.
        QVERIFY(l->ActionManager1->trigger("Action_Add"));
        // in18 is true when the range, with an empty end taken as open, contains 2024-03-18. That
        // holds for "one day", "two days" and "no dates", but not for "open start", which ends
        // 03-17, or "open end", which starts 03-19.
        const bool in18 = (!from.isValid() || from <= QDate(2024, 3, 18)) && (!to.isValid() || to >= QDate(2024, 3, 18));
        QCOMPARE(shownCodes(*l).contains("AA2403180003"), in18);
        QCOMPARE(l->cxGrid1DBTableView1->filterText(), bar);
    }

    // The refusals of 编辑, 删除 and 打印; nothing opens, nothing changes.
    void refusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("edit none") << "Action_Edit" << QStringList() << "请选择一份收据";
        // With two rows selected, edit refuses rather than picking one; print, by contrast, uses
        // the current row.
        QTest::newRow("edit two") << "Action_Edit" << QStringList{"AB'02", "AA2403170001"} << "一次只能编辑一份收据";
        QTest::newRow("delete none") << "Action1_delete" << QStringList() << "请选择收据";
        QTest::newRow("print none") << "Action_print" << QStringList() << "请选择订货单,可多选";
    }
    void refusals()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, selected);
        QFETCH(QString, message);
        Env env;
        auto l = env.list();
        select(*l, selected);
        QVERIFY(l->ActionManager1->trigger(action));
        // Each refusal shows exactly its one message, opens no screen and leaves the four heads in
        // place.
        QCOMPARE(env.prompter.texts(), QStringList{message});
        QVERIFY(env.opener.opened.isEmpty());
        QCOMPARE(env.count("Pelmora_Order_Form_head"), 4);
    }

    // 添加, 编辑 (button and double click) and 打印 open their screens with
    // their fields; the list is read again after the editor, saved or not.
    void addEditPrint()
    {
        Env env;
        auto l = env.list();
        // The callback runs while the editor is open. In add mode (EditMode 2) it inserts AC0001;
        // otherwise it changes the contact of the edited code. The later checks can then see
        // whether the list read the tables again.
        env.opener.onOpen("Tfrm_GainBill", [&] {
            if (env.opener.opened.last().fields.value("EditMode").toInt() == 2)
                Database::exec(env.book.db(), "insert into Pelmora_Order_Form_head (Order_Form_Code) values ('AC0001')");
            else
                Database::exec(env.book.db(), "update Pelmora_Order_Form_head set Link_man = '改过' where "
                                              "Order_Form_Code = ?",
                               {env.opener.opened.last().fields.value("OrderFormCode")});
        });
        // Add passes only EditMode 2. The new form comes first in the list and becomes current.
        l->SpeedButton_Add->click();
        QCOMPARE(env.opener.opened.size(), 1);
        QCOMPARE(env.opener.opened[0].fields, (QVariantMap{{"EditMode", 2}}));
        QCOMPARE(shownCodes(*l).first(), QString("AC0001"));
        QCOMPARE(l->cxGrid1DBTableView1->currentSourceRow(), l->cxGrid1DBTableView1->sourceRow(0));

        select(*l, {"AB'02"});
        // Edit passes EditMode 3 and the selected code. The changed contact appearing in the grid
        // proves that the list was re-read.
        l->SpeedButton_Edit->click();
        QCOMPARE(env.opener.opened.size(), 2);
        QCOMPARE(env.opener.opened[1].fields, (QVariantMap{{"EditMode", 3}, {"OrderFormCode", "AB'02"}}));
        DataGrid* g = l->cxGrid1DBTableView1;
        QCOMPARE(g->sourceValue(rowsOf(*l, {"AB'02"}).first(), "Link_man").toString(), QString("改过"));

        select(*l, {"AA2403170001"});
        // A double click opens the same editor for that row's code.
        emit g->cellDoubleClicked(rowsOf(*l, {"AA2403170001"}).first());
        QCOMPARE(env.opener.opened.size(), 3);
        QCOMPARE(env.opener.opened[2].fields.value("OrderFormCode"), QVariant("AA2403170001"));

        // Several selected: the current row is printed.
        select(*l, {"AB'02", "AA2403180001"});
        // Makes AA2403180001 current without changing the selection, mapping its source row to a
        // view row at column 1.
        g->view()->selectionModel()->setCurrentIndex(
            g->gridModel()->index(g->gridModel()->rowOfSource(rowsOf(*l, {"AA2403180001"}).first()), 1),
            QItemSelectionModel::NoUpdate);
        // With two rows selected, print uses the current row only and opens the shipment-form
        // report with HeadCode rather than an editor. No message is shown.
        l->SpeedButton_Print->click();
        QCOMPARE(env.opener.opened.size(), 4);
        QCOMPARE(env.opener.opened[3].screen, QString("TReport_Pelmora_Shipment_Form_Frm"));
        QCOMPARE(env.opener.opened[3].fields, (QVariantMap{{"HeadCode", "AA2403180001"}}));
        QVERIFY(env.prompter.shown.isEmpty());
    }

    // 删除 asks; Yes removes exactly the selected forms with their lines and
    // generated forms in one transaction; a failure deletes nothing.
    void deleteForms_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void deleteForms()
    {
        QFETCH(QString, engine);
        Env env(engine);
        // Generates all three kinds for each order that has lines. AA2403180002 has none and gets
        // none, as before[7] confirms.
        for (const QString& code : {"AA2403180001", "AB'02", "AA2403170001"})
            for (auto kind : {OrderFormRecords::FormKind::Work, OrderFormRecords::FormKind::WareOut,
                              OrderFormRecords::FormKind::Shipment})
                OrderFormRecords::createForm(kind, code, "总控账户");
        // Takes a snapshot of eight tables as comma-joined codes: the heads and the order lines,
        // then the work, ware-out and shipment heads and lines. Comparing snapshots shows whether
        // a delete was all or nothing.
        const auto remaining = [&] {
            return QStringList{
                env.rows("select Order_Form_Code from Pelmora_Order_Form_head order by Order_Form_Code").join(','),
                env.rows("select distinct Head_Code from Pelmora_Order_Form_Detail order by Head_Code").join(','),
                env.rows("select distinct Order_Form_Code from Pelmora_Work_Form_Head order by 1").join(','),
                env.rows("select distinct Order_Form_Code from Pelmora_Work_Form_Detail order by 1").join(','),
                env.rows("select Ware_Out_Form_Code from Pelmora_Ware_Out_Form_Head order by 1").join(','),
                env.rows("select head_code from Pelmora_Ware_Out_Form_Detail order by 1").join(','),
                env.rows("select Shipment_Form_Code from Pelmora_Shipment_Form_Head order by 1").join(','),
                env.rows("select distinct head_code from Pelmora_Shipment_Form_Detail order by 1").join(',')};
        };
        const QStringList before = remaining();
        QCOMPARE(before[0], QString("AA2403170001,AA2403180001,AA2403180002,AB'02"));
        QCOMPARE(before[7], QString("AA2403170001,AA2403180001,AB'02"));
        auto l = env.list();
        select(*l, {"AB'02", "AA2403180001"});
        // When the confirmation is answered No, the action still completes (trigger returns true)
        // and nothing is removed.
        env.prompter.answer(QMessageBox::No);
        QVERIFY(l->ActionManager1->trigger("Action1_delete"));
        QCOMPARE(env.prompter.texts(), QStringList{"确定要删除吗？"});
        QCOMPARE(remaining(), before);

        // With shipment-head deletes refused, a failure in one table must leave every table as it
        // was, including those deleted from earlier in the same transaction.
        env.refuse("Pelmora_Shipment_Form_Head", "delete");
        env.prompter.clear();
        env.prompter.answer(QMessageBox::Yes);
        // trigger returns false on failure. The second message carries the database error text,
        // and the two selected rows stay selected.
        QVERIFY(!l->ActionManager1->trigger("Action1_delete"));
        QCOMPARE(env.prompter.shown.size(), 2);
        QVERIFY(env.prompter.shown[1].text.startsWith("删除收据出错"));
        QVERIFY(env.prompter.shown[1].text.contains("refused by test"));
        QCOMPARE(remaining(), before);
        QCOMPARE(l->cxGrid1DBTableView1->selectedCount(), 2);

        env.allowAgain();
        env.prompter.answer(QMessageBox::Yes);
        QVERIFY(l->ActionManager1->trigger("Action1_delete"));
        // Afterwards only AA2403170001 remains in the generated tables. The head list also keeps
        // AA2403180002, which was never selected.
        const QStringList after{"AA2403170001,AA2403180002", "AA2403170001", "AA2403170001", "AA2403170001",
                                "AA2403170001", "AA2403170001", "AA2403170001", "AA2403170001"};
        QCOMPARE(remaining(), after);
        QCOMPARE(shownCodes(*l), QStringList({"AA2403180002", "AA2403170001"}));
    }

    // The three kinds from the hand-computed order AA2403180001; again with
    // No (kept), with Yes (replaced, new codes) and with a failing insert
    // (earlier forms kept, no success message).
    void generation_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void generation()
    {
        QFETCH(QString, engine);
        Env env(engine);
        auto l = env.list();
        // Only AA2403180001 is selected; every create action below works on it until the selection
        // changes.
        select(*l, {"AA2403180001"});
        const QString d = today();
        // Lists each work line with its form code, the order code on the head, the keyer, the
        // order code on the line and the goods code, in form and line order.
        const auto workForms = [&] {
            return env.rows("select h.Work_Form_Code, h.Order_Form_Code, h.KeyIn_Person, d.Order_Form_Code, "
                            "d.goods_code from Pelmora_Work_Form_Head h join Pelmora_Work_Form_Detail d "
                            "on d.head_Code = h.Work_Form_Code order by h.Work_Form_Code, d.id");
        };
        QVERIFY(l->ActionManager1->trigger("Action_CreateWorkForm"));
        QCOMPARE(env.prompter.texts(), QStringList{"处理完毕,已成功生成工作单"});
        const QStringList first{d + "0001|AA2403180001|总控账户|AA2403180001|1",
                                d + "0001|AA2403180001|总控账户|AA2403180001|2",
                                d + "0002|AA2403180001|总控账户|AA2403180001|3",
                                d + "0003|AA2403180001|总控账户|AA2403180001|4"};
        QCOMPARE(workForms(), first);
        // The work heads are keyed with the current date.
        QCOMPARE(Database::scalar(env.book.db(), "select min(KeyIn_Date) from Pelmora_Work_Form_Head")
                     .toDateTime()
                     .date(),
                 QDate::currentDate());

        QVERIFY(l->ActionManager1->trigger("Action_CreateWareOutForm"));
        QCOMPARE(env.rows("select h.Ware_Out_Form_Code, h.KeyIn_Person, d.head_code, d.DetailNames, d.Fittings "
                          "from Pelmora_Ware_Out_Form_Head h join Pelmora_Ware_Out_Form_Detail d "
                          "on d.head_code = h.Ware_Out_Form_Code"),
                 QStringList{"AA2403180001|总控账户|AA2403180001|平开系列 5.3樘 (1)(2);推拉系列 1扇 (3)|"
                             "执手锁 5.3 合页3个 门吸 ;月牙锁 1 "});

        QVERIFY(l->ActionManager1->trigger("Action_CreateShipmentForm"));
        // The shipment code equals the order code, and the telephone is C001's Boss_mobile.
        QCOMPARE(env.rows("select Shipment_Form_Code, KeyIn_Person, RecivePerson_Telephone "
                          "from Pelmora_Shipment_Form_Head"),
                 QStringList{"AA2403180001|总控账户|13800138000"});
        // There is one shipment line per order line, each holding that line's ID as text, in ID
        // order.
        QCOMPARE(env.rows("select d.goods_id, d.head_code, d.goods_code from Pelmora_Shipment_Form_Detail d "
                          "order by d.id"),
                 env.rows("select cast(ID as varchar(20)), Head_Code, Goods_Code from Pelmora_Order_Form_Detail "
                          "where Head_Code = 'AA2403180001' order by ID"));
        QCOMPARE(env.count("Pelmora_Shipment_Form_Detail"), 4);
        QCOMPARE(env.prompter.texts(), QStringList({"处理完毕,已成功生成工作单", "处理完毕,已成功生成出仓单",
                                                    "处理完毕,已成功生成出货单"}));

        // Again: No keeps everything.
        env.prompter.clear();
        // Answering No to the overwrite question shows only the question, with no success message,
        // and leaves the work forms unchanged.
        env.prompter.answer(QMessageBox::No);
        QVERIFY(l->ActionManager1->trigger("Action_CreateWorkForm"));
        QCOMPARE(env.prompter.texts(), QStringList{"该订货单曾经生成过工作单，是否要覆盖已有的工作单？"});
        QCOMPARE(workForms(), first);

        // A failing insert keeps the earlier forms and draws no number.
        env.refuse("Pelmora_Work_Form_Detail", "insert", "new.goods_code = '3'");
        env.prompter.clear();
        env.prompter.answer(QMessageBox::Yes);
        QVERIFY(!l->ActionManager1->trigger("Action_CreateWorkForm"));
        QCOMPARE(env.prompter.shown.size(), 2);
        QVERIFY(env.prompter.shown[1].text.startsWith("生成工作单出错"));
        QVERIFY(env.prompter.shown[1].text.contains("refused by test"));
        QCOMPARE(workForms(), first);
        env.allowAgain();

        // Yes replaces them with new codes.
        env.prompter.clear();
        env.prompter.answer(QMessageBox::Yes);
        QVERIFY(l->ActionManager1->trigger("Action_CreateWorkForm"));
        QCOMPARE(env.prompter.texts(), QStringList({"该订货单曾经生成过工作单，是否要覆盖已有的工作单？",
                                                    "处理完毕,已成功生成工作单"}));
        // The replacement removes the old forms and draws 0004, 0005 and 0006, with the same
        // grouping of lines as before.
        QCOMPARE(workForms(), QStringList({d + "0004|AA2403180001|总控账户|AA2403180001|1",
                                           d + "0004|AA2403180001|总控账户|AA2403180001|2",
                                           d + "0005|AA2403180001|总控账户|AA2403180001|3",
                                           d + "0006|AA2403180001|总控账户|AA2403180001|4"}));
        env.prompter.clear();
        env.prompter.answer(QMessageBox::Yes);
        // A second shipment run answered Yes replaces rather than adds: there is still one head
        // with four lines.
        QVERIFY(l->ActionManager1->trigger("Action_CreateShipmentForm"));
        QCOMPARE(env.count("Pelmora_Shipment_Form_Head"), 1);
        QCOMPARE(env.count("Pelmora_Shipment_Form_Detail"), 4);

        // A customer without a row leaves the telephone empty; a line of a
        // series without unit entry sums nothing but is listed.
        select(*l, {"AA2403170001"});
        env.prompter.clear();
        QVERIFY(l->ActionManager1->trigger("Action_CreateShipmentForm"));
        QVERIFY(l->ActionManager1->trigger("Action_CreateWareOutForm"));
        QCOMPARE(env.rows("select RecivePerson_Telephone from Pelmora_Shipment_Form_Head "
                          "where Shipment_Form_Code = 'AA2403170001'"),
                 QStringList{"-"});
        // A single line with series 1, unit 6, quantity 2 and lock 2 gives one entry in each text.
        // The empty fittings string adds nothing after the quantity.
        QCOMPARE(env.rows("select DetailNames, Fittings from Pelmora_Ware_Out_Form_Detail "
                          "where head_code = 'AA2403170001'"),
                 QStringList{"平开系列 2个 (1)|钩锁 2 "});
    }

    // The generated forms, opened from the list (refusals first) and shown
    // through the report layer: heads with their lines as the user reads them.
    void generatedFormsShown_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void generatedFormsShown()
    {
        QFETCH(QString, engine);
        Env env(engine);
        // Report templates are copied into the book before the report screen loads them.
        PrintFixture::copyTemplates(env.book);
        auto l = env.list();
        // Three refusals in turn: viewing work forms with nothing selected, ware-out with two rows
        // selected, and shipment before any shipment form exists. None of them opens a screen.
        select(*l, {});
        QVERIFY(l->ActionManager1->trigger("Action_ViewWorkForm"));
        select(*l, {"AA2403180001", "AB'02"});
        QVERIFY(l->ActionManager1->trigger("Action_ViewWareOutForm"));
        select(*l, {"AA2403180001"});
        QVERIFY(l->ActionManager1->trigger("Action_ViewShipmentForm"));
        QCOMPARE(env.prompter.texts(), QStringList({"请选择一份订货单", "查看出仓单时，只能选择一份订货单",
                                                    "该订货单还没有生成出货单"}));
        QVERIFY(env.opener.opened.isEmpty());

        // Generates all three kinds. No form exists yet, so no overwrite question is expected, and
        // the messages are cleared next.
        for (const char* create : {"Action_CreateWorkForm", "Action_CreateWareOutForm", "Action_CreateShipmentForm"})
            QVERIFY(l->ActionManager1->trigger(create));
        env.prompter.clear();
        const char* views[] = {"Action_ViewWorkForm", "Action_ViewWareOutForm", "Action_ViewShipmentForm"};
        // Each view opens the generated-form report screen with HeadCode and FormKind 0, 1 or 2,
        // in the order of the views array: work, ware-out, shipment.
        for (int kind = 0; kind < 3; ++kind) {
            QVERIFY(l->ActionManager1->trigger(views[kind]));
            QCOMPARE(env.opener.opened.last().screen, QString("TReport_Pelmora_Generated_Form_Frm"));
            QCOMPARE(env.opener.opened.last().fields.value("HeadCode").toString(), QString("AA2403180001"));
            QCOMPARE(env.opener.opened.last().fields.value("FormKind").toInt(), kind);
        }
        QVERIFY(env.prompter.shown.isEmpty());

        const QString d = today();
        // Builds the report screen directly for one kind and loads it while a local
        // ScriptedPrompter is in scope. It adds every prepared page's text to pageText and
        // collects the chosen raw fields of each data row. A failed screenshot or load returns a
        // marker list, so the comparison fails with a readable value.
        const auto shown = [&](int kind, QStringList* pageText) -> QStringList {
            TReport_Pelmora_Generated_Form_Frm s;
            s.HeadCode = "AA2403180001";
            s.FormKind = kind;
            ScriptedPrompter quiet;
            const bool ok = s.LoadReport();
            const PreparedReport& r = s.Report_Previwe_Frame1->RMPreview1->report();
            for (int i = 0; i < r.pageCount(); ++i)
                *pageText += ReportTestData::texts(r.page(i));
            const ReportDataSet& data = s.Report_Previwe_Frame1->RMReport1.data();
            // Ware-out data has one row per order, so it needs only the code and the names; work
            // and shipment rows are per line.
            const QStringList fields = kind == 1 ? QStringList{"Form_Code", "DetailNames"}
                                                 : QStringList{"Form_Code", "Line_Code", "Goods_Type_Name",
                                                               "Goods_Unit_Name", "Telephone"};
            QStringList rows;
            for (int row = 0; row < data.rowCount(); ++row) {
                QStringList f;
                for (const QString& name : fields)
                    f << data.raw(row, data.fieldIndex(name)).toString();
                rows << f.join('|');
            }
            if (!GuiSupport::saveShot(&s, QString("generated_form_%1").arg(kind)))
                return {"no picture"};
            return ok ? rows : QStringList{"not shown"};
        };
        QStringList work, wareOut, shipment;
        // Three work forms: series 平开系列 (lines 1, 2), 推拉系列 (3), none (4).
        QCOMPARE(shown(0, &work), QStringList({d + "0001|1|平开系列|樘|", d + "0001|2|平开系列|樘|",
                                                d + "0002|3|推拉系列|扇|", d + "0003|4||樘|"}));
        // 5.3 is the summed quantity 3.1 + 2.2 of form d0001, which has 2 lines.
        for (const QString& t : {QString("工作单"), QString("贵宾号 AA2403180001"), QString("单号：" + d + "0001"),
                                 QString("单号：" + d + "0002"), QString("3.1"), QString("5.3"), QString("共 2 行")})
            QVERIFY2(work.contains(t), qPrintable(t + " not in " + work.join('/')));
        QCOMPARE(shown(1, &wareOut), QStringList{"AA2403180001|平开系列 5.3樘 (1)(2);推拉系列 1扇 (3)"});
        QVERIFY(wareOut.contains("出仓单"));
        QVERIFY(wareOut.join('/').contains("锁具：执手锁 5.3 合页3个 门吸 ;月牙锁 1"));
        // Every shipment line repeats the head's telephone.
        QCOMPARE(shown(2, &shipment),
                 QStringList({"AA2403180001|1|平开系列|樘|13800138000", "AA2403180001|2|平开系列|樘|13800138000",
                              "AA2403180001|3|推拉系列|扇|13800138000", "AA2403180001|4||樘|13800138000"}));
        // 7.8 is the total quantity of all four lines: 3.1 + 2.2 + 1 + 1.5.
        for (const QString& t : {QString("出货单"), QString("收货电话：13800138000"), QString("海景酒楼"),
                                 QString("王先生"), QString("7.8")})
            QVERIFY2(shipment.contains(t), qPrintable(t + " not in " + shipment.join('/')));
    }

    // An order form of 300 lines, more than one multi-row insert holds on
    // either engine: every line reaches its work form (series 1, 2, then the
    // lines without series) and the shipment form, in the lines' order.
    void generationOfALongOrderForm_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void generationOfALongOrderForm()
    {
        QFETCH(QString, engine);
        Env env(engine);
        const QVariant none;
        QStringList bySeries[3];
        for (int i = 1; i <= 300; ++i) {
            // Codes run G001 to G300, zero-padded so their text order matches their number order.
            const QString code = QString("G%1").arg(i, 3, 10, QChar('0'));
            const int s = i % 3;  // 1, 2, 0: no series
            env.addLine("AA2403180002", code, s ? QVariant(s) : none, 1, "1", none, none, none);
            // bySeries[0] and [1] hold series 1 and 2 and [2] the lines without a series, matching
            // the order of the work forms. Each gets 100 of the 300 codes.
            bySeries[s ? s - 1 : 2] << code;
        }
        // createForm is called directly, with no list and no prompts. AA2403180002 had no lines,
        // so no forms exist for it yet.
        OrderFormRecords::createForm(OrderFormRecords::FormKind::Work, "AA2403180002", "总控账户");
        OrderFormRecords::createForm(OrderFormRecords::FormKind::Shipment, "AA2403180002", "总控账户");
        const QString d = today();
        QStringList work;
        // The expected work lines are d0001 with the series-1 codes, d0002 with series 2 and d0003
        // with the rest, each group in line order.
        for (int s = 0; s < 3; ++s)
            for (const QString& code : bySeries[s])
                work << QString("%1%2|%3").arg(d).arg(s + 1, 4, 10, QChar('0')).arg(code);
        QCOMPARE(env.rows("select head_Code, goods_code from Pelmora_Work_Form_Detail order by id"), work);
        QCOMPARE(env.rows("select Work_Form_Code from Pelmora_Work_Form_Head order by id"),
                 (QStringList{d + "0001", d + "0002", d + "0003"}));
        QCOMPARE(env.rows("select d.goods_id, d.head_code, d.goods_code from Pelmora_Shipment_Form_Detail d "
                          "order by d.id"),
                 env.rows("select cast(ID as varchar(20)) as line_id, Head_Code, Goods_Code "
                          "from Pelmora_Order_Form_Detail where Head_Code = 'AA2403180002' order by ID"));
        // Worked: 300 order lines give 300 shipment lines, next to the 3 work heads above.
        QCOMPARE(env.count("Pelmora_Shipment_Form_Detail"), 300);
    }

    // A form of the kind generated meanwhile by another user: without leave
    // to replace it, the generation refuses and changes nothing.
    void generatedMeanwhile_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        for (const QString& e : TestBook::engines()) {
            QTest::newRow(qPrintable(e + " work")) << e << int(OrderFormRecords::FormKind::Work)
                                                  << "该订货单刚刚生成过工作单，请重新操作";
            QTest::newRow(qPrintable(e + " shipment")) << e << int(OrderFormRecords::FormKind::Shipment)
                                                      << "该订货单刚刚生成过出货单，请重新操作";
        }
    }
    void generatedMeanwhile()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, message);
        Env env(engine);
        const auto k = OrderFormRecords::FormKind(kind);
        // The first run creates the form, as another session would; the second run must then find
        // it.
        OrderFormRecords::createForm(k, "AA2403180001", "总控账户");
        // The snapshot spans the work and shipment heads and lines plus the ID counters, so even a
        // number drawn and left unused would show as a difference.
        const QString all = "select 'w', Work_Form_Code, Order_Form_Code from Pelmora_Work_Form_Head "
                            "union all select 'wd', head_Code, goods_code from Pelmora_Work_Form_Detail "
                            "union all select 's', Shipment_Form_Code, KeyIn_Person from Pelmora_Shipment_Form_Head "
                            "union all select 'sd', head_code, goods_code from Pelmora_Shipment_Form_Detail "
                            "union all select 'n', CurrID, tablename from Sys_ID_Autoincrement order by 1, 2, 3";
        const QStringList before = env.rows(all);
        // More than three rows proves that the first run wrote something, so the equality below is
        // not trivially true.
        QVERIFY(before.size() > 3);
        try {
            // A second createForm on the same order throws AppError carrying the kind's message
            // instead of returning.
            OrderFormRecords::createForm(k, "AA2403180001", "另一用户");
            QFAIL("generated twice");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(env.rows(all), before);
    }

    // Refusals before anything is generated.
    void generationRefusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << "Action_CreateWorkForm" << QStringList() << "请选择一份订货单";
        QTest::newRow("two") << "Action_CreateShipmentForm" << QStringList{"AB'02", "AA2403180001"}
                             << "生成出货单时，只能选择一份订货单";
        QTest::newRow("no lines") << "Action_CreateWareOutForm" << QStringList{"AA2403180002"}
                                  << "该订货单没有录入货品，不能生成出仓单";
    }
    void generationRefusals()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, selected);
        QFETCH(QString, message);
        Env env;
        auto l = env.list();
        select(*l, selected);
        QVERIFY(l->ActionManager1->trigger(action));
        QCOMPARE(env.prompter.texts(), QStringList{message});
        // No generated table gains a row.
        for (const char* t : {"Pelmora_Work_Form_Head", "Pelmora_Work_Form_Detail", "Pelmora_Ware_Out_Form_Head",
                              "Pelmora_Ware_Out_Form_Detail", "Pelmora_Shipment_Form_Head",
                              "Pelmora_Shipment_Form_Detail"})
            QCOMPARE(env.count(t), 0);
        // The work-form counter row reads as in a fresh book, so a refusal draws no number.
        QCOMPARE(env.rows("select CurrID from Sys_ID_Autoincrement where lower(tablename) = 'pelmora_work_form_head'"),
                 QStringList{""});
    }

    // Summaries: units of one name summed across entries, codes of a series
    // listed whatever their unit, sums written without trailing zeros.
    void wareOutSummary()
    {
        Env env;
        const QSqlDatabase db = env.book.db();
        // Registers unit 7 under the same name as unit 1, so lines a and b, which have different
        // unit codes, sum into one entry.
        Database::exec(db, "insert into Sys_Status_Describe (StatusValue, StatusName, ParamentName) "
                           "values ('7', '樘', '计量单位')");
        Database::exec(db, "insert into Pelmora_Order_Form_head (Order_Form_Code) values ('S1')");
        env.addLine("S1", "a", 2, 7, "0.25", 1, "把手", QVariant());
        env.addLine("S1", "b", 2, 1, "1.25", 1, QVariant(), QVariant());
        env.addLine("S1", "c", 1, 99, "4", 99, "不计", QVariant());
        env.addLine("S1", "d", 2, 2, "2.5000", 3, "", QVariant());
        env.addLine("S1", "e", 1, 3, "1", QVariant(), QVariant(), QVariant());
        // Worked: series 2 gives 2.5 of unit 2 from d, and 0.25 + 1.25 = 1.5 of the shared name
        // from a and b. Series 1 gives 1 from e; c's unit 99 has no name and adds nothing, yet c
        // is listed. Lock 1 is 0.25 + 1.25 = 1.5 with 把手, and lock 3 is 2.5 with its zeros
        // dropped. Lock 99 and e's missing lock add no entry.
        const auto s = OrderFormRecords::wareOutSummary("S1");
        QCOMPARE(s.detailNames, QString("平开系列 1套 (c)(e);推拉系列 2.5扇 (a)(b)(d);推拉系列 1.5樘 (a)(b)(d)"));
        QCOMPARE(s.fittings, QString("执手锁 1.5 把手 ;月牙锁 2.5 "));
        // An order code with no lines yields empty names.
        QCOMPARE(OrderFormRecords::wareOutSummary("none").detailNames, QString());
    }

    // Archive marks: the refusals look at every selected row; Yes writes
    // all selected rows and reads the list again.
    void archive_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("marks");  // isPigeonhole of 170001,180001,180002,AB'02 afterwards
        const QString q1 = "是否要归档该订货单？", q0 = "是否要取消归档？";
        // Marks at the start: AA2403170001 and AA2403180001 are unarchived, AA2403180002 and AB'02
        // are archived.
        const QString unchanged = "0,0,1,1";
        QTest::newRow("archive none") << true << QStringList() << 0 << QStringList{"请选择要归档的订货单"} << unchanged;
        QTest::newRow("unarchive none") << false << QStringList() << 0 << QStringList{"请选择要取消归档的订货单"}
                                        << unchanged;
        // Refused because every selected row is already archived.
        QTest::newRow("archive all archived")
            << true << QStringList{"AB'02", "AA2403180002"} << 0 << QStringList{"该订货单已经为\"归档\"状态"} << unchanged;
        QTest::newRow("unarchive none archived")
            << false << QStringList{"AA2403180001", "AA2403170001"} << 0 << QStringList{"该订货单已经为\"未归档\"状态"}
            << unchanged;
        // AA2403180002 is marked paid, so the whole selection is refused even though AB'02 is not
        // paid.
        QTest::newRow("unarchive with a paid row")
            << false << QStringList{"AB'02", "AA2403180002"} << 0
            << QStringList{"取消归档前，请把该订货单设为\"未收款\""} << unchanged;
        QTest::newRow("unarchive no") << false << QStringList{"AB'02"} << int(QMessageBox::No) << QStringList{q0}
                                      << unchanged;
        // Of the two rows, only AB'02 was archived. The question is asked once, AB'02 turns to 0
        // and AA2403180001 stays 0.
        QTest::newRow("unarchive mixed yes") << false << QStringList{"AB'02", "AA2403180001"}
                                             << int(QMessageBox::Yes) << QStringList{q0} << "0,0,1,0";
        // Archiving ignores the paid mark: paid, unpaid and already archived rows all end at 1.
        QTest::newRow("archive paid and unpaid")
            << true << QStringList{"AA2403180001", "AA2403170001", "AA2403180002"} << int(QMessageBox::Yes)
            << QStringList{q1} << "1,1,1,1";
        QTest::newRow("archive no") << true << QStringList{"AA2403180001"} << int(QMessageBox::No) << QStringList{q1}
                                    << unchanged;
    }
    void archive()
    {
        QFETCH(bool, archive);
        QFETCH(QStringList, selected);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(QString, marks);
        Env env;
        auto l = env.list();
        select(*l, selected);
        // An answer of 0 queues nothing, for the cases refused before any question is asked.
        if (answer)
            env.prompter.answer(QMessageBox::StandardButton(answer));
        QVERIFY(l->ActionManager1->trigger(archive ? "Action_Pigeonhole" : "Action_Pigeonhole_Cancle"));
        QCOMPARE(env.prompter.texts(), messages);
        QCOMPARE(env.rows("select isPigeonhole from Pelmora_Order_Form_head order by Order_Form_Code").join(','),
                 marks);
        DataGrid* g = l->cxGrid1DBTableView1;
        QStringList shown, names;
        const int archived = g->columnIndex("isPigeonhole");
        // Checks the grid's own values, which proves the table was read again, and the text the
        // shown row displays in the archive column.
        for (const QString& c : {"AA2403170001", "AA2403180001", "AA2403180002", "AB'02"}) {
            const int row = rowsOf(*l, {c}).first();
            shown << g->sourceValue(row, "isPigeonhole").toString();
            for (int r = 0; r < g->rowCountShown(); ++r)
                if (g->sourceRow(r) == row)
                    names << g->displayText(r, archived);
        }
        QCOMPARE(shown.join(','), marks);
        // The mark the user sees in 归档情况 is the only confirmation.
        QCOMPARE(names.join(','), QString(marks).replace("1", "归档").replace("0", "未归档"));
        // After a Yes, the re-read list has its first row current and exactly one row selected.
        if (answer == QMessageBox::Yes) {
            QCOMPARE(g->currentSourceRow(), g->sourceRow(0));
            QCOMPARE(g->selectedCount(), 1);
        }
    }

    // When the update is refused by the trigger, the action reports failure and shows the question
    // and then the error. The selection stays on the form it had.
    void archiveFailureKeepsTheList()
    {
        Env env;
        auto l = env.list();
        env.refuse("Pelmora_Order_Form_head", "update");
        select(*l, {"AA2403180001"});
        env.prompter.answer(QMessageBox::Yes);
        QVERIFY(!l->ActionManager1->trigger("Action_Pigeonhole"));
        QCOMPARE(env.prompter.shown.size(), 2);
        QVERIFY(env.prompter.shown[1].text.startsWith("设置归档状态出错"));
        QVERIFY(env.prompter.shown[1].text.contains("refused by test"));
        QCOMPARE(l->cxGrid1DBTableView1->selectedValues("Order_Form_Code"), QVariantList{"AA2403180001"});
    }

    // Rows by their paid mark: 0 orange, 1 black, empty or another number
    // the grid's own colours.
    void rowColours()
    {
        Env env;
        auto l = env.list();
        const QList<std::pair<QString, QColor>> expected{{"AA2403180001", QColor(255, 128, 0)},
                                                         {"AA2403180002", QColor(0, 0, 0)},
                                                         {"AB'02", QColor()},
                                                         {"AA2403170001", QColor()}};
        // rowStyle takes a source row. The text colour follows isPay, and no background is set for
        // any of these four.
        for (const auto& [code, colour] : expected) {
            const GridRowStyle s = l->rowStyle(rowsOf(*l, {code}).first());
            QCOMPARE(s.text, colour);
            QVERIFY(!s.background.isValid());
        }
    }

    // The operations menu of the grid and the rights on its commands.
    void operationsMenu()
    {
        Env env;
        auto l = env.list();
        QStringList entries;
        // Separators are skipped, and the order of the entries is part of the check.
        for (QAction* a : l->PopupMenu_Operate->actions())
            if (!a->isSeparator())
                entries << a->objectName() + "=" + a->text();
        QCOMPARE(entries, QStringList({"Action_CreateWorkForm=生成工作单", "Action_CreateWareOutForm=生成出仓单",
                                       "Action_CreateShipmentForm=生成出货单", "Action_Pigeonhole=归档",
                                       "Action_Pigeonhole_Cancle=取消归档", "Action_ViewWorkForm=查看工作单",
                                       "Action_ViewWareOutForm=查看出仓单", "Action_ViewShipmentForm=查看出货单"}));
        QCOMPARE(l->cxGrid1DBTableView1->view()->contextMenuPolicy(), Qt::CustomContextMenu);
        // The tool bar's 操作 offers the same menu.
        QCOMPARE(l->SpeedButton_Operate->text(), QString("操作"));
        QVERIFY(l->SpeedButton_Operate->isVisible());
        QCOMPARE(l->SpeedButton_Operate->menu(), l->PopupMenu_Operate);
        QCOMPARE(l->SpeedButton_Operate->popupMode(), QToolButton::InstantPopup);
        // A menu entry runs its action.
        select(*l, {});
        // Triggering the QAction itself, not through ActionManager1, runs the same handler.
        l->ActionManager1->action("Action_Pigeonhole_Cancle")->trigger();
        QCOMPARE(env.prompter.texts(), QStringList{"请选择要取消归档的订货单"});
        // ... under the same rights check: a user without 归档 is refused.
        Database::exec(env.book.db(), "insert into Sys_Operation_Table (Action_Name, Action_Title, Form_Name, "
                                      "Parent_Model, Parent_ID, isControl) values "
                                      "('action_pigeonhole', '归档', 'frm_gainbill_list', 'main_frm', '0', 1)");
        // After a controlled right for action_pigeonhole on this form has been inserted, this
        // switches the global current user to another group. The next Env construction resets the
        // user.
        CurrUser->SetValues("Bob", "销售组");
        env.prompter.clear();
        select(*l, {"AA2403180001"});
        for (QAction* a : l->SpeedButton_Operate->menu()->actions())
            if (a->objectName() == "Action_Pigeonhole")
                a->trigger();
        // Only the no-right message shows, and the archived count stays at 2: AA2403180002 and
        // AB'02.
        QCOMPARE(env.prompter.texts(), QStringList{kNoRightText});
        QCOMPARE(env.count("Pelmora_Order_Form_head", "isPigeonhole = 1"), 2);

        // The screenshot is taken at the minimum width with a height of 420.
        l->resize(l->minimumWidth(), 420);
        QVERIFY(GuiSupport::saveShot(l.get(), "gainbill_list"));
        // The list with its menu open over the grid.
        l->PopupMenu_Operate->popup(l->mapToGlobal(QPoint(200, 160)));
        QPixmap shot = l->grab();
        {
            QPainter p(&shot);
            p.drawPixmap(200, 160, l->PopupMenu_Operate->grab());
        }
        l->PopupMenu_Operate->hide();
        QLabel composite;
        composite.setPixmap(shot);
        composite.resize(shot.size());
        QVERIFY(GuiSupport::saveShot(&composite, "gainbill_list_menu"));
    }
};

// Creates the application and runs every private slot. The moc include follows because Q_OBJECT
// sits in this .cpp file.
QTEST_MAIN(tst_GainBillList)
#include "tst_gainbill_list.moc"
