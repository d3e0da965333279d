/*
 * Tests the expense list and its editor against a real book, with four fixture expenses of two
 * subjects. Env builds the book, signs in the superuser, inserts those rows and registers an
 * opener handler, so that when the list opens its editor a real Tfrm_payout_edit is shown with the
 * EditMode the list passed and the case's script drives it. Each case sets env.script before
 * clicking a list button, and the script must close the editor itself. The results are read back
 * three ways: stored() for the table rows in id order, shown() for the grid rows, and the
 * prompter's texts for every message shown along the way. The cases cover the kinds, footers and
 * date filter, add, edit and delete paths, refused input, a failed save and a missing save right.
 */
#include "ActionList.h"
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "DataGrid.h"
#include "Database.h"
#include "GuiSupport.h"
#include "IniFile.h"
#include "OptionalDateEdit.h"
#include "PayoutRecords.h"
#include "Public_unit.h"
#include "RowBinder.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"
#include "payout_edit.h"
#include "payput.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <functional>

// The expense list and its editor on a real book: the kinds, the footers and
// the date filter, adding, editing and deleting with their messages, the
// check, refused input and a failing save.
class tst_Payout : public QObject {
    Q_OBJECT

    // 运输费 2024-06-01 150, 06-03 80, 06-04 45; 工资 06-03 3000.
    struct Env {
        explicit Env(const QString& engine = "sqlite") : book(engine)
        {
            // Every case starts as the superuser of the admin group; closableWithoutTheSaveRight
            // changes this afterwards.
            CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), QString::fromUtf16(BookSchema::kAdminGroup));
            // Subject "0" has three rows (150 + 80 + 45 = 275), subject "1" one row of 3000.
            for (const auto& [day, subject, amount, remark] :
                 {std::tuple{QDate(2024, 6, 1), "0", 150, "油费"}, {QDate(2024, 6, 3), "0", 80, "过路费"},
                  {QDate(2024, 6, 4), "0", 45, ""}, {QDate(2024, 6, 3), "1", 3000, "六月"}})
                Database::exec(book.db(), "insert into payout (paytime, subject, totalprice, remark) values (?,?,?,?)",
                               {day, QString(subject), amount, QString(remark)});
            // When the list asks to open its editor, this handler builds it with the EditMode the
            // list passed, then runs the case's script inside the button click that opened it.
            opener.onOpen("Tfrm_payout_edit", [this] {
                Tfrm_payout_edit e;
                e.EditMode = opener.opened.last().fields.value("EditMode").toInt();
                e.show();
                // With no script set, the editor is only shown.
                if (script)
                    script(e);
                // Every script ends with the editor closed.
                QVERIFY(!e.isVisible());
            });
        }
        TestBook book;
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        std::function<void(Tfrm_payout_edit&)> script;

        // PayoutKind is set before show so that show loads that kind's rows.
        std::unique_ptr<Tfrm_payout> list(int kind)
        {
            auto l = std::make_unique<Tfrm_payout>();
            l->PayoutKind = kind;
            l->show();
            return l;
        }
        // "date|subject|amount|remark" of every stored expense, by id.
        QStringList stored() const
        {
            QStringList out;
            // Rows in id order; dateText gives one date text on both engines, and a null amount
            // prints as empty, e.g. "2024-06-10|0||".
            QSqlQuery q = Database::exec(book.db(), "select paytime, subject, totalprice, remark from payout order by id");
            while (q.next())
                out << PayoutRecords::dateText(q.value(0)) + "|" + q.value(1).toString() + "|"
                           + q.value(2).toString() + "|" + q.value(3).toString();
            return out;
        }
    };

    // Matches Env's inserts in id order, which is the order stored() returns.
    static const QStringList& fixtureRows()
    {
        static const QStringList rows{"2024-06-01|0|150|油费", "2024-06-03|0|80|过路费", "2024-06-04|0|45|",
                                      "2024-06-03|1|3000|六月"};
        return rows;
    }
    // A new expense starts with today's date, so expected rows are built with this.
    static QString today() { return QDate::currentDate().toString("yyyy-MM-dd"); }

    // "date amount" of each row the grid shows.
    static QStringList shown(const Tfrm_payout& l)
    {
        QStringList out;
        DataGrid* g = l.cxGrid1DBTableView1;
        const int d = g->columnIndex("paytime"), a = g->columnIndex("totalprice");
        // rowCountShown counts only the rows left after filtering.
        for (int r = 0; r < g->rowCountShown(); ++r)
            out << g->displayText(r, d) + " " + g->displayText(r, a);
        return out;
    }
    static QString footers(const Tfrm_payout& l)
    {
        DataGrid* g = l.cxGrid1DBTableView1;
        // The date column's footer carries the row count and the amount column's footer the sum,
        // e.g. "共 3 条记录 合计：275.00" for 150 + 80 + 45.
        return g->footerText(g->columnIndex("paytime")) + " " + g->footerText(g->columnIndex("totalprice"));
    }
    // Selects the grid rows showing these amounts.
    static void selectAmounts(Tfrm_payout& l, const QStringList& amounts)
    {
        DataGrid* g = l.cxGrid1DBTableView1;
        QList<int> rows;
        // Every shown row whose amount text matches is selected, so one amount can select several
        // rows.
        for (int r = 0; r < g->rowCountShown(); ++r)
            if (amounts.contains(g->sourceValue(g->sourceRow(r), "totalprice").toString()))
                rows << g->sourceRow(r);
        g->selectSourceRows(rows);
    }

private slots:
    // Each kind: its rows, title and label; an added expense is stored
    // with today and the kind's subject. Kind 3 (any other) shows every
    // subject and its new rows can never be saved.
    void kinds_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("subject");  // empty: the add is refused
        for (const QString& engine : TestBook::engines()) {
            auto row = [&](int kind, QStringList rows, const char* title, const char* label, const char* subject) {
                // Rows are named after the engine and kind, e.g. "sqlite kind 0".
                QTest::addRow("%s kind %d", qPrintable(engine), kind)
                    << engine << kind << rows << QString(title) << QString(label) << QString(subject);
            };
            row(0, {"2024-06-01 150", "2024-06-03 80", "2024-06-04 45"}, "运输费", "运费", "0");
            row(1, {"2024-06-03 3000"}, "工资", "工资", "1");
            row(2, {}, "日杂费", "日杂项", "2");
            // Kind 4 stores its new rows with subject "3".
            row(4, {}, "汇款", "汇款", "3");
            // Kind 3 lists all four fixture rows of both subjects; its empty subject means the add
            // is expected to be refused.
            row(3, {"2024-06-01 150", "2024-06-03 80", "2024-06-03 3000", "2024-06-04 45"}, "支出管理", "支出项", "");
        }
    }
    void kinds()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QStringList, rows);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, subject);
        Env env(engine);
        auto l = env.list(kind);
        QCOMPARE(l->windowTitle(), QString("支出管理"));
        QCOMPARE(l->Label_Title->text(), title);
        QCOMPARE(shown(*l), rows);
        // Both date boxes start at today while rows from 2024 are still listed, so the opening
        // list is not filtered by them.
        QCOMPARE(l->cxDateEdit1->date(), QDate::currentDate());
        QCOMPARE(l->cxDateEdit2->date(), QDate::currentDate());
        if (!rows.isEmpty())
            QCOMPARE(l->cxGrid1DBTableView1->currentSourceRow(), l->cxGrid1DBTableView1->sourceRow(0));

        QString editorLabel;
        // The script answers Yes to the save question; for kind 3 the check refuses, the editor
        // stays open, and a second close answered No discards the row.
        env.script = [&](Tfrm_payout_edit& e) {
            editorLabel = e.Label1->text();
            QCOMPARE(e.cxDBTextEdit_paytime->text(), today());
            QVERIFY(e.SpeedButton_AddGoods->isVisible());
            e.cxDBTextEdit_totalprice->setText("99");
            env.prompter.answer(QMessageBox::Yes);
            e.SpeedButton2->click();
            if (subject.isEmpty()) {
                QVERIFY(e.isVisible());
                env.prompter.answer(QMessageBox::No);
                e.SpeedButton2->click();
            }
        };
        l->SpeedButton_Add->click();
        QCOMPARE(editorLabel, label);
        // A new expense opens the editor with EditMode 2.
        QCOMPARE(env.opener.opened.last().fields.value("EditMode").toInt(), 2);
        if (subject.isEmpty()) {
            // The question, the subject check's message, then the question again after the
            // refusal.
            QCOMPARE(env.prompter.texts(),
                     QStringList({"该货品内容已更改，是否要保存？", "请填写[费用名目]", "该货品内容已更改，是否要保存？"}));
            QCOMPARE(env.stored(), fixtureRows());
            QCOMPARE(shown(*l), rows);
        } else {
            QCOMPARE(env.prompter.texts(), QStringList({"该货品内容已更改，是否要保存？"}));
            QCOMPARE(env.stored(), fixtureRows() + QStringList{today() + "|" + subject + "|99|"});
            QCOMPARE(shown(*l), rows + QStringList{today() + " 99"});
            // After the save the list's model holds no pending change.
            QVERIFY(!l->ADOQuery_Head->isModified());
        }
    }

    // Footers over the shown rows; 查询 keeps whole days from..to, an empty
    // box leaves its side open.
    void footersAndDateFilter_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("footers");
        QTest::addColumn<QString>("filterText");
        QTest::newRow("from..to") << QDate(2024, 6, 1) << QDate(2024, 6, 3)
                                  << QStringList{"2024-06-01 150", "2024-06-03 80"} << "共 2 条记录 合计：230.00"
                                  << "发生日期 介于 2024-06-01;2024-06-03";
        QTest::newRow("one day") << QDate(2024, 6, 4) << QDate(2024, 6, 4) << QStringList{"2024-06-04 45"}
                                 << "共 1 条记录 合计：45.00" << "发生日期 介于 2024-06-04;2024-06-04";
        QTest::newRow("open start") << QDate() << QDate(2024, 6, 3)
                                    << QStringList{"2024-06-01 150", "2024-06-03 80"} << "共 2 条记录 合计：230.00"
                                    << "发生日期 小于或等于 2024-06-03";
        QTest::newRow("open end") << QDate(2024, 6, 2) << QDate() << QStringList{"2024-06-03 80", "2024-06-04 45"}
                                  << "共 2 条记录 合计：125.00" << "发生日期 大于或等于 2024-06-02";
        // With both boxes empty no filter text is set, and all three kind-0 rows are shown.
        QTest::newRow("both open") << QDate() << QDate()
                                   << QStringList{"2024-06-01 150", "2024-06-03 80", "2024-06-04 45"}
                                   << "共 3 条记录 合计：275.00" << "";
        // An empty range still shows footers, with count 0 and sum 0.00.
        QTest::newRow("nothing in range") << QDate(2024, 7, 1) << QDate(2024, 7, 31) << QStringList{}
                                          << "共 0 条记录 合计：0.00" << "发生日期 介于 2024-07-01;2024-07-31";
    }
    void footersAndDateFilter()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, rows);
        QFETCH(QString, footers);
        QFETCH(QString, filterText);
        Env env;
        auto l = env.list(0);
        // Before any filter, all kind-0 rows are counted.
        QCOMPARE(tst_Payout::footers(*l), QString("共 3 条记录 合计：275.00"));
        // The first filter is replaced, not added to.
        l->cxDateEdit1->setDate(QDate(2024, 6, 4));
        l->cxDateEdit2->setDate(QDate(2024, 6, 4));
        l->SpeedButton4->click();
        l->cxDateEdit1->setDate(from);
        l->cxDateEdit2->setDate(to);
        l->SpeedButton4->click();
        QCOMPARE(shown(*l), rows);
        QCOMPARE(tst_Payout::footers(*l), footers);
        QCOMPARE(l->cxGrid1DBTableView1->filterText(), filterText);
    }

    void customFilterFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("false") << "false" << false;
        // An empty value behaves like false.
        QTest::newRow("missing") << "" << false;
    }
    void customFilterFollowsTheSetting()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        Env env;
        // Written before the list is created, so the list sees it when it is shown.
        SysIniFile->WriteString("SYS_Setting", "ShowCustomFilter", value);
        auto l = env.list(0);
        QCOMPARE(l->cxGrid1DBTableView1->isCustomFilterEnabled(), on);
    }

    // Adding: No leaves everything as it was; 增加下个商品 saves and starts
    // the next row; an emptied date is named by the check and starts none.
    void addPaths()
    {
        Env env;
        // Kind 4 has no fixture rows, so the grid shows only the rows added here.
        auto l = env.list(4);
        env.script = [&](Tfrm_payout_edit& e) {
            e.cxDBTextEdit_totalprice->setText("500");
            // No discards the unsaved row; neither the table nor the grid changes.
            env.prompter.answer(QMessageBox::No);
            e.SpeedButton2->click();
        };
        l->SpeedButton_Add->click();
        QCOMPARE(env.stored(), fixtureRows());
        QCOMPARE(shown(*l), QStringList{});
        QVERIFY(!l->ADOQuery_Head->isModified());

        env.prompter.clear();
        env.script = [&](Tfrm_payout_edit& e) {
            e.cxDBTextEdit_totalprice->setText("1000");
            // 增加下个商品 saves the current row and starts the next one, still in EditMode 2, with an
            // empty amount.
            e.SpeedButton_AddGoods->click();
            QCOMPARE(e.EditMode, 2);
            QCOMPARE(e.cxDBTextEdit_totalprice->text(), QString());
            e.cxDBTextEdit_totalprice->setText("2000");
            e.cxDBMemo_remark->setPlainText("第二笔");
            e.SpeedButton_AddGoods->click();
            // An emptied date: named by the check, no next row.
            e.cxDBTextEdit_paytime->setText("");
            // The row count before the third click; a refused check must not add a row.
            const int rows = l->ADOQuery_Head->rowCount();
            e.SpeedButton_AddGoods->click();
            QCOMPARE(l->ADOQuery_Head->rowCount(), rows);
            env.prompter.answer(QMessageBox::No);
            e.SpeedButton2->click();
        };
        l->SpeedButton_Add->click();
        // The date check's message comes from the third click, the question from closing with the
        // emptied date still in the box.
        QCOMPARE(env.prompter.texts(), QStringList({"请填写[费用发生日期]", "该货品内容已更改，是否要保存？"}));
        // Only the two saved rows are stored; the row with the emptied date is dropped by No.
        QCOMPARE(env.stored(), fixtureRows() + QStringList({today() + "|3|1000|", today() + "|3|2000|第二笔"}));
        QCOMPARE(shown(*l), QStringList({today() + " 1000", today() + " 2000"}));

        // 保存并关闭 on an unchanged stored row closes without a question.
        env.prompter.clear();
        env.script = [&](Tfrm_payout_edit& e) {
            // On a stored row 增加下个商品 is hidden and the editor starts unmodified.
            QVERIFY(!e.SpeedButton_AddGoods->isVisible());
            QVERIFY(!e.IsDataModified());
            e.SpeedButton_SaveAndExit->click();
        };
        l->cxGrid1DBTableView1->selectSourceRows({0});
        l->SpeedButton_Edit->click();
        QCOMPARE(env.prompter.texts(), QStringList{});
    }

    // Editing: the selection messages; No puts back the stored values, Yes
    // stores the change. Deleting: the messages, No deletes nothing, Yes
    // deletes every selected row.
    void editAndDelete()
    {
        Env env;
        auto l = env.list(3);
        DataGrid* g = l->cxGrid1DBTableView1;
        // With no row selected, edit and delete each show a message; with two rows selected, edit
        // refuses too.
        g->selectSourceRows({});
        l->SpeedButton_Edit->click();
        l->SpeedButton6->click();
        selectAmounts(*l, {"80", "45"});
        l->SpeedButton_Edit->click();
        QCOMPARE(env.prompter.texts(), QStringList({"请选择一条记录", "请选择要删除的记录", "一次只能编辑一条记录"}));
        // None of these opened the editor.
        QVERIFY(env.opener.opened.isEmpty());

        env.prompter.clear();
        env.script = [&](Tfrm_payout_edit& e) {
            QCOMPARE(e.cxDBTextEdit_paytime->text(), QString("2024-06-03"));
            QCOMPARE(e.cxDBTextEdit_totalprice->text(), QString("80"));
            e.cxDBTextEdit_totalprice->setText("88");
            // "2024-6-5" passes the check and is written to the list's row at once, which shows it
            // as 2024-06-05 88 before any save.
            e.cxDBTextEdit_paytime->setText("2024-6-5");
            QVERIFY(e.CheckInput());
            QCOMPARE(shown(*l).at(1), QString("2024-06-05 88"));
            env.prompter.answer(QMessageBox::No);
            e.SpeedButton2->click();
        };
        selectAmounts(*l, {"80"});
        // A double click opens the same editor as the edit button, here with EditMode 3.
        emit g->cellDoubleClicked(g->selectedSourceRows().first());
        QCOMPARE(env.opener.opened.last().fields.value("EditMode").toInt(), 3);
        // No puts the stored values back into the grid row.
        QCOMPARE(shown(*l).at(1), QString("2024-06-03 80"));
        QCOMPARE(env.stored(), fixtureRows());

        env.script = [&](Tfrm_payout_edit& e) {
            e.cxDBTextEdit_totalprice->setText("88");
            e.SpeedButton_SaveAndExit->click();
        };
        selectAmounts(*l, {"80"});
        l->SpeedButton_Edit->click();
        QStringList after = fixtureRows();
        // Index 1 is the 80 expense in id order.
        after[1] = "2024-06-03|0|88|过路费";
        QCOMPARE(env.stored(), after);

        env.prompter.clear();
        // Selects 150, the edited 88 and 3000, leaving only the 45 row.
        selectAmounts(*l, {"150", "88", "3000"});
        env.prompter.answer(QMessageBox::No);
        l->SpeedButton6->click();
        QCOMPARE(env.stored(), after);
        env.prompter.answer(QMessageBox::Yes);
        l->SpeedButton6->click();
        // Each delete click asks once; the one answered No deleted nothing.
        QCOMPARE(env.prompter.texts(), QStringList({"确定要删除吗？", "确定要删除吗？"}));
        QCOMPARE(env.stored(), QStringList{"2024-06-04|0|45|"});
        QCOMPARE(shown(*l), QStringList{"2024-06-04 45"});
    }

    // Typed text that is no whole number or no date reaches nothing; an
    // emptied amount is no error.
    void refusedInput_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("saved");  // the stored row, empty: none
        QTest::newRow("fraction") << "12.5" << "" << "支出金额“12.5”不是有效的整数" << "";
        QTest::newRow("text") << "abc" << "" << "支出金额“abc”不是有效的整数" << "";
        // 3000000000 lies beyond the 32-bit integer range and is refused like a fraction.
        QTest::newRow("beyond 32 bits") << "3000000000" << "" << "支出金额“3000000000”不是有效的整数" << "";
        QTest::newRow("no such day") << "10" << "2024-02-30" << "发生日期“2024-02-30”不是有效的日期" << "";
        QTest::newRow("words for a date") << "10" << "昨天" << "发生日期“昨天”不是有效的日期" << "";
        // Surrounding spaces are trimmed, and a slash date is accepted and stored as 2024-06-09.
        QTest::newRow("other date forms") << " -7 " << "2024/6/9" << "" << "2024-06-09|0|-7|";
        // An empty amount is stored as null, which stored() prints as empty.
        QTest::newRow("no amount") << "" << "20240610" << "" << "2024-06-10|0||";
    }
    void refusedInput()
    {
        QFETCH(QString, amount);
        QFETCH(QString, date);
        QFETCH(QString, message);
        QFETCH(QString, saved);
        Env env;
        auto l = env.list(0);
        env.script = [&](Tfrm_payout_edit& e) {
            e.cxDBTextEdit_totalprice->setText(amount);
            if (!date.isEmpty())
                e.cxDBTextEdit_paytime->setText(date);
            // On refusal the editor stays open and the row keeps today's date and a null amount,
            // since neither typed value reached it.
            e.SpeedButton_SaveAndExit->click();
            if (!message.isEmpty()) {
                QVERIFY(e.isVisible());
                // Neither value reached the row.
                QCOMPARE(PayoutRecords::dateText(l->ADOQuery_Head->value(e.row(), "paytime")), today());
                QVERIFY(l->ADOQuery_Head->value(e.row(), "totalprice").isNull());
                QCOMPARE(e.cxDBTextEdit_totalprice->text(), amount);
                env.prompter.answer(QMessageBox::No);
                e.SpeedButton2->click();
            }
        };
        l->SpeedButton_Add->click();
        // A refusal shows its message and then the question asked when the editor is closed with
        // No.
        QCOMPARE(env.prompter.texts(), message.isEmpty() ? QStringList() : QStringList({message, "该货品内容已更改，是否要保存？"}));
        QCOMPARE(env.stored(), saved.isEmpty() ? fixtureRows() : fixtureRows() + QStringList{saved});
    }

    // A save that the database refuses keeps the editor and its row; No then
    // drops the row, so the next save sends only its own.
    void failedSaveThenNo_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void failedSaveThenNo()
    {
        QFETCH(QString, engine);
        Env env(engine);
        // Each engine gets a trigger that rejects inserts whose remark is 'bad' with the text
        // "refused by trigger".
        if (env.book.isPostgres()) {
            Database::exec(env.book.db(), "create function payout_refuse() returns trigger as $$ begin "
                                          "if new.remark = 'bad' then raise exception 'refused by trigger'; end if; "
                                          "return new; end $$ language plpgsql");
            Database::exec(env.book.db(), "create trigger payout_refuse before insert on payout "
                                          "for each row execute function payout_refuse()");
        } else {
            Database::exec(env.book.db(), "create trigger payout_refuse before insert on payout when new.remark = 'bad' "
                                          "begin select raise(abort, 'refused by trigger'); end");
        }
        auto l = env.list(0);
        env.script = [&](Tfrm_payout_edit& e) {
            e.cxDBTextEdit_totalprice->setText("5");
            e.cxDBMemo_remark->setPlainText("bad");
            e.SpeedButton_SaveAndExit->click();
            // After the failed save the editor stays open, still in EditMode 2, with the typed
            // remark.
            QVERIFY(e.isVisible());
            QCOMPARE(e.EditMode, 2);
            QVERIFY(env.prompter.lastText().contains("refused by trigger"));
            QCOMPARE(e.cxDBMemo_remark->toPlainText(), QString("bad"));
            env.prompter.answer(QMessageBox::No);
            e.SpeedButton2->click();
        };
        l->SpeedButton_Add->click();
        // No dropped the refused row, so only the three kind-0 fixture rows are listed.
        QCOMPARE(shown(*l).size(), 3);
        env.script = [&](Tfrm_payout_edit& e) {
            e.cxDBTextEdit_totalprice->setText("7");
            e.SpeedButton_SaveAndExit->click();
        };
        l->SpeedButton_Add->click();
        // The next save stores only its own row, so the dropped one was not sent again.
        QCOMPARE(env.stored(), fixtureRows() + QStringList{today() + "|0|7|"});
    }

    // Without the right to save, the question's Yes shows the refusal and
    // stays; No still closes and stores nothing.
    void closableWithoutTheSaveRight()
    {
        Env env;
        Database::exec(env.book.db(), "insert into Sys_user (User_name, User_Group, type) values ('出纳组', '0', 0)");
        Database::exec(env.book.db(), "insert into Sys_user (User_name, User_Group, type) values ('小李', '出纳组', 1)");
        // The group is granted only action_add on frm_payout, so the editor's save and the list's
        // delete lack a right.
        Database::exec(env.book.db(), "insert into Sys_user_Operation (User_name, Action_id) select '出纳组', id "
                                      "from Sys_Operation_Table where Action_Name='action_add' and Form_Name='frm_payout'");
        // Switched to the new member before the list is created.
        CurrUser->SetValues("小李", "出纳组");
        auto l = env.list(0);
        env.script = [&](Tfrm_payout_edit& e) {
            e.cxDBTextEdit_totalprice->setText("60");
            env.prompter.answer(QMessageBox::Yes);
            e.SpeedButton2->click();
            QVERIFY(e.isVisible());
            env.prompter.answer(QMessageBox::No);
            e.SpeedButton2->click();
        };
        l->SpeedButton_Add->click();
        // Yes shows the refusal and keeps the editor open; No then closes it.
        QCOMPARE(env.prompter.texts(),
                 QStringList({"该货品内容已更改，是否要保存？", kNoRightText, "该货品内容已更改，是否要保存？"}));
        QCOMPARE(env.stored(), fixtureRows());
        // Deleting is not granted either.
        env.prompter.clear();
        selectAmounts(*l, {"150"});
        l->SpeedButton6->click();
        QCOMPARE(env.prompter.texts(), QStringList{kNoRightText});
        QCOMPARE(env.stored(), fixtureRows());
    }

    // The screens' actions are filed under the commands that open them.
    void actionsFiled()
    {
        Env env;
        QStringList filed;
        // On PostgreSQL Parent_ID is cast to integer before the join; on SQLite it is compared as
        // is.
        QSqlQuery q = Database::exec(env.book.db(),
                                     "select o.Form_Name, o.Action_Name, o.Action_Title, p.Action_Name from "
                                     "Sys_Operation_Table o join Sys_Operation_Table p on " +
                                         QString(env.book.isPostgres() ? "p.id = cast(o.Parent_ID as integer)"
                                                                       : "p.id = o.Parent_ID") +
                                         " where o.Form_Name in ('frm_payout', 'frm_payout_edit') order by o.id");
        while (q.next())
            filed << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString()}
                         .join('|');
        // Each action of both screens with its caption and its parent's action name, in id order.
        QCOMPARE(filed, QStringList({"frm_payout|action_add|添加|action16", "frm_payout|action_edit|编辑|action16",
                                     "frm_payout|action_delete|订单作废|action16",
                                     "frm_payout_edit|action_saveandexit|保存并关闭|action_edit",
                                     "frm_payout_edit|action_addgoods|增加下个商品|action_edit",
                                     "frm_payout_edit|action_save|保存|action_edit",
                                     "frm_payout_edit|action_cancle|取消|action_edit",
                                     "frm_payout_edit|action_exit|退出|action_edit"}));
    }

    void render()
    {
        Env env;
        auto l = env.list(4);
        // The size is set before the picture is taken.
        l->resize(860, 520);
        QVERIFY(GuiSupport::saveShot(l.get(), "payout_list_kind4"));
        auto l0 = env.list(0);
        QVERIFY(GuiSupport::saveShot(l0.get(), "payout_list_kind0"));
        // What the pictures show: each list's title, its columns, rows and footers.
        DataGrid* g = l0->cxGrid1DBTableView1;
        QStringList captions;
        for (int c = 0; c < g->gridModel()->columnCountAll(); ++c)
            if (g->isColumnVisible(c))
                captions << g->column(c).caption;
        // The visible captions, in column order.
        QCOMPARE(captions, (QStringList{"发生日期", "支出类型", "支出金额", "支出备注"}));
        QCOMPARE(l->Label_Title->text(), QString("汇款"));
        QCOMPARE(shown(*l), QStringList{});
        QCOMPARE(footers(*l), QString("共 0 条记录 合计：0.00"));
        QCOMPARE(l0->Label_Title->text(), QString("运输费"));
        QStringList rows;
        for (int r = 0; r < g->rowCountShown(); ++r)
            rows << QStringList{g->displayText(r, g->columnIndex("paytime")), g->displayText(r, g->columnIndex("subject")),
                                g->displayText(r, g->columnIndex("totalprice")), g->displayText(r, g->columnIndex("remark"))}
                        .join('|');
        // The subject column shows the kind's name instead of the stored code "0".
        QCOMPARE(rows, (QStringList{"2024-06-01|运输费|150|油费", "2024-06-03|运输费|80|过路费", "2024-06-04|运输费|45|"}));
        QCOMPARE(footers(*l0), QString("共 3 条记录 合计：275.00"));
        QString label, day;
        env.script = [&](Tfrm_payout_edit& e) {
            e.cxDBTextEdit_totalprice->setText("1200");
            e.cxDBMemo_remark->setPlainText("六月汇款");
            QVERIFY(GuiSupport::saveShot(&e, "payout_edit_add"));
            label = e.Label1->text();
            day = e.cxDBTextEdit_paytime->text();
            // No closes without storing, so the pictures leave the table unchanged.
            env.prompter.answer(QMessageBox::No);
            e.SpeedButton2->click();
        };
        l->SpeedButton_Add->click();
        QCOMPARE(label, QString("汇款"));
        QCOMPARE(day, today());
        QCOMPARE(env.stored(), fixtureRows());
    }
};

QTEST_MAIN(tst_Payout)
#include "tst_payout.moc"
