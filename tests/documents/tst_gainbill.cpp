/*
 * Drives the order-form editor Tfrm_GainBill, its GainBillDocument and the goods-line editor
 * against a real book on each engine listed by initTestCase_data. Messages are answered and
 * recorded by ScriptedPrompter, and child screens are intercepted by ScriptedOpener; both live in
 * Env. Most slots build an Env, open a form (EditMode 2 new, 3 stored), trigger actions by name
 * through ActionManager1, and check the prompts shown, the rows of the head and detail tables, and
 * the counters in Sys_ID_Autoincrement. Slots that skip with "no engine-specific SQL" run on
 * SQLite only. The line editor is either built directly on a detail row or stood in for by
 * addLine, which fills the row the opener reports.
 */
#include "DateRange.h"
#include "ActionList.h"
#include "BatchTableModel.h"
#include "BookSchema.h"
#include "DataGrid.h"
#include "Database.h"
#include "GainBill.h"
#include "GainBillDocument.h"
#include "GuiSupport.h"
#include "Money.h"
#include "OptionalDateEdit.h"
#include "Pelmora_Order_Form_GoodsEdit.h"
#include "Public_unit.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTest>
#include <memory>

// The order-form editor ("收款收据") and its goods-line editor on a real book:
// amounts, checks, the save of head and lines, the questions.
class tst_GainBill : public QObject {
    Q_OBJECT

    // A book with the super user and the seeded value lists, where the
    // goods name 1 平开门 has the defaults 2100×900, unit 1 (樘), 1380.00, 2,
    // 2700.00 and 2 推拉门 has none.
    struct Env {
        // Logs in as the super user for every Env; refusedCheckChangeStillAsksOnClose later
        // switches to another user to see an action refused.
        explicit Env(const QString& engine = "sqlite") : book(engine)
        {
            CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), "管理员组");
            const QSqlDatabase db = book.db();
            // Entry 1 of 货品名称 gets size, unit, price, quantity and amount in blank1_Str,
            // blank2_Str, blank3_Int, blank5_Int and blank6_Int. lineEditorRecomputes sees each of
            // these come back when that name is chosen.
            Database::exec(db, "update Sys_Status_Describe set blank1_Str='2100×900', blank2_Str='1', "
                               "blank3_Int=1380.00, blank5_Int=2, blank6_Int=2700.00 "
                               "where ParamentName='货品名称' and StatusValue='1'");
        }
        TestBook book;
        // prompter and opener record every message shown and every screen opened while the Env
        // lives, across all forms it opens.
        ScriptedPrompter prompter;
        ScriptedOpener opener;

        QVariant scalar(const QString& sql, const QVariantList& values = {})
        {
            return Database::scalar(book.db(), sql, values);
        }
        int heads() { return scalar("select count(*) from Pelmora_Order_Form_head").toInt(); }
        int lines() { return scalar("select count(*) from Pelmora_Order_Form_Detail").toInt(); }
        QString counter(const QString& table)
        {
            // Returns the last number handed out for a table. The stored name is compared
            // lower-cased, so callers pass the name in lower case.
            return scalar("select CurrID from Sys_ID_Autoincrement where lower(tablename)=?", {table}).toString();
        }
        // A new order form, shown.
        std::unique_ptr<Tfrm_GainBill> newForm()
        {
            // EditMode 2 makes a new form, which takes its number from the counter when shown; the
            // number is already used before any save.
            auto f = std::make_unique<Tfrm_GainBill>();
            f->EditMode = 2;
            f->show();
            return f;
        }
        std::unique_ptr<Tfrm_GainBill> openForm(const QString& code)
        {
            auto f = std::make_unique<Tfrm_GainBill>();
            // OrderFormCode must be set before show, because the stored form is loaded then.
            f->EditMode = 3;
            f->OrderFormCode = code;
            f->show();
            return f;
        }
    };

    // A line as the goods-line editor leaves it.
    static void fill(BatchTableModel* m, int row, const QVariant& name, const QVariant& unit, const QString& price,
                     const QString& qty, const QString& total)
    {
        m->setValue(row, "Goods_name", name);
        m->setValue(row, "Goods_Unit", unit);
        m->setValue(row, "Price", price);
        m->setValue(row, "QTY", qty);
        m->setValue(row, "Total_Price", total);
    }
    // Adds a line through 添加货品; the scripted line editor fills it.
    static int addLine(Env& env, Tfrm_GainBill& f, const QVariant& name, const QVariant& unit, const QString& price,
                       const QString& qty, const QString& total)
    {
        // An empty handler stops the line editor from opening: triggering 添加货品 only records the
        // screen and its fields. The row it was given comes back as DetailRow and is filled here
        // the way the editor would fill it.
        env.opener.onOpen("TPelmora_Order_Form_GoodsEdit_Frm", [] {});
        f.ActionManager1->trigger("Action_AddGoods");
        const int row = env.opener.opened.last().fields.value("DetailRow").toInt();
        fill(f.ADOTable_Detail, row, name, unit, price, qty, total);
        return row;
    }
    static QString money(const QVariant& v, int decimals = 2)
    {
        return v.isNull() ? QString("null") : Money::fromVariant(v).toString(decimals);
    }
    static void typeText(QLineEdit* e, const QString& text)
    {
        // setText does not emit editingFinished, so the signal is emitted by hand to stand for the
        // end of typing that the editor reacts to.
        e->setText(text);
        emit e->editingFinished();
    }

private slots:
    // Every slot runs once per engine row; slots that need SQLite only skip the other rows with
    // QSKIP.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    // Text given to the order form's head and lines by code loses NUL and
    // other control characters (line breaks and tabs of a remark stay).
    void recordsDropControlCharacters()
    {
        QFETCH_GLOBAL(QString, engine);
        Env env(engine);
        GainBillDocument doc;
        // Opened with mode 2 and no code, as a new order form without any screen; appendNewHead
        // adds the head row that setHeadValue then writes to.
        doc.open(2, QString());
        doc.appendNewHead();
        const QString nul(QChar(0));
        doc.setHeadValue("Send_Date", QDate(2024, 3, 8));
        // Link_man loses NUL and \x01; the remark loses NUL and DEL but keeps its line break and
        // tab. Below, the line's code and size lose NUL and ESC.
        doc.setHeadValue("Link_man", "王" + nul + "五\x01");
        doc.setHeadValue("Remark_ShipmentForm", "一" + nul + "\n二\t" + QChar(0x7f));
        const int row = doc.appendLine();
        fill(doc.lines(), row, 1, 1, "1.00", "1", "1.00");
        doc.lines()->setValue(row, "Goods_Code", "G" + nul + "1");
        doc.lines()->setValue(row, "Model_Size", "9" + nul + "00\x1b");
        // save returns an empty string on success, so any refusal makes this comparison fail and
        // shows the message.
        QCOMPARE(doc.save(), QString());
        QSqlQuery q = Database::exec(env.book.db(), "select Link_man, Remark_ShipmentForm from Pelmora_Order_Form_head");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("王五"));
        QCOMPARE(q.value(1).toString(), QString("一\n二\t"));
        q = Database::exec(env.book.db(), "select Goods_Code, Model_Size from Pelmora_Order_Form_Detail");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("G1"));
        QCOMPARE(q.value(1).toString(), QString("900"));
    }

    // A card's bound text box takes no control or format characters, also
    // when its text is set whole; a memo keeps format characters.
    void boundTextBoxesTakeCleanText()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "sqlite")
            QSKIP("no engine-specific SQL");
        Env env;
        auto f = env.newForm();
        // The line box gets a zero-width space, a NUL and a byte-order mark. After postEdits both
        // the document and the box show the clean text.
        f->cxDBTextEdit_LinkMan->setText("\u200B王" + QString(QChar(0)) + "五\uFEFF");
        // The memo keeps its zero-width joiner, a format character, because multi-line text loses
        // only control characters.
        f->cxDBMemo_Remark->setPlainText("一\u200D二");
        f->postEdits();
        QCOMPARE(f->document()->headValue("Link_man").toString(), QString("王五"));
        QCOMPARE(f->cxDBTextEdit_LinkMan->text(), QString("王五"));
        QCOMPARE(f->document()->headValue("Remark_ShipmentForm").toString(), QString("一\u200D二"));
    }

    // The amounts of a line as the user types and chooses in the editor.
    void lineEditorRecomputes()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "sqlite")
            QSKIP("no engine-specific SQL");
        Env env;
        GainBillDocument doc;
        doc.open(2, QString());
        const int row = doc.appendLine();
        // The editor is wired by hand to the document's detail model and the new row, with the
        // same fields the form passes through the opener.
        TPelmora_Order_Form_GoodsEdit_Frm e;
        e.EditMode = 2;
        e.DetailDataSet = doc.lines();
        e.DetailRow = row;
        e.HeadCode = doc.code();
        e.show();
        BatchTableModel* m = doc.lines();
        auto line = [&] {
            return QStringList{money(m->value(row, "Price")), money(m->value(row, "QTY"), 4),
                               money(m->value(row, "Total_Price"))};
        };

        // 1380.00 × 2 = 2760.00: the amount follows price and quantity.
        typeText(e.cxDBTextEdit_Price, "1380.00");
        typeText(e.cxDBTextEdit_Qty, "2");
        QCOMPARE(line(), (QStringList{"1380.00", "2.0000", "2760.00"}));
        // 19.99 × 2.5 = 49.975, shown as 49.98.
        typeText(e.cxDBTextEdit_Price, "19.99");
        typeText(e.cxDBTextEdit_Qty, "2.5");
        QCOMPARE(line(), (QStringList{"19.99", "2.5000", "49.98"}));
        // An amount typed by hand, 10.00, stays when the quantity then becomes 0, instead of
        // turning into 0.00.
        typeText(e.cxDBTextEdit_TotalPrice, "10.00");
        typeText(e.cxDBTextEdit_Qty, "0");
        QCOMPARE(line(), (QStringList{"19.99", "0.0000", "10.00"}));

        // A chosen name brings its defaults; the entry's amount wins.
        e.cxDBLookupComboBox_GoodsName->setCurrentIndex(e.cxDBLookupComboBox_GoodsName->findText("平开门"));
        // setCurrentIndex does not emit activated, so it is emitted by hand. Choosing 平开门 copies
        // its defaults, and the entry's amount 2700.00 wins over 1380.00 × 2 = 2760.00.
        emit e.cxDBLookupComboBox_GoodsName->activated(e.cxDBLookupComboBox_GoodsName->currentIndex());
        QCOMPARE(line(), (QStringList{"1380.00", "2.0000", "2700.00"}));
        QCOMPARE(m->value(row, "Model_Size").toString(), QString("2100×900"));
        QCOMPARE(m->value(row, "Goods_Unit").toString(), QString("1"));
        QCOMPARE(e.cxDBLookupComboBox_Unit->currentText(), QString("樘"));
        QCOMPARE(e.cxDBTextEdit_ModelSize->text(), QString("2100×900"));
        // After the choice, a new quantity recomputes the amount again: 1380.00 × 3 = 4140.00.
        typeText(e.cxDBTextEdit_Qty, "3");
        QCOMPARE(line(), (QStringList{"1380.00", "3.0000", "4140.00"}));

        // A name without defaults empties them.
        e.chooseGoodsName("2");
        // Name 2 has no defaults, so price, size and unit become null and the amount 0.00.
        QCOMPARE(line(), (QStringList{"null", "0.0000", "0.00"}));
        QVERIFY(m->value(row, "Model_Size").isNull());
        QVERIFY(m->value(row, "Goods_Unit").isNull());

        // Price at 2 decimals, quantity at 4, before the amount.
        typeText(e.cxDBTextEdit_Price, "1.005");
        // 1.005 rounds to 1.01 and 3.00005 to 3.0001 before they are multiplied: 1.01 × 3.0001 =
        // 3.030101, shown as 3.03. Multiplying the typed values would give 3.01505…, which is
        // 3.02.
        typeText(e.cxDBTextEdit_Qty, "3.00005");
        QCOMPARE(line(), (QStringList{"1.01", "3.0001", "3.03"}));
        QCOMPARE(e.cxDBTextEdit_Price->text(), QString("1.01"));
        // Text that is no number is no price.
        typeText(e.cxDBTextEdit_Price, "-");
        // A price that is not a number is stored as null, while the amount keeps its last value
        // 3.03.
        QCOMPARE(line(), (QStringList{"null", "3.0001", "3.03"}));

        // A name picked in the value-list screen brings its defaults too.
        env.opener.answerOk({{"ReturnValue", "1"}});
        // The opener answers OK with ReturnValue 1, as if entry 1 were picked in the value-list
        // screen; its defaults come back just as with the combo.
        e.cxButton_GoodsNameClick();
        QCOMPARE(env.opener.opened.last().screen, QString("TSys_TableFieldStatus_frm"));
        QCOMPARE(env.opener.opened.last().fields.value("PickFieldName").toString(), QString("Goods_name"));
        QCOMPARE(env.opener.opened.last().fields.value("PickTableName").toString(),
                 QString("Pelmora_Order_Form_Detail"));
        QCOMPARE(line(), (QStringList{"1380.00", "2.0000", "2700.00"}));
        QVERIFY(GuiSupport::saveShot(&e, "goods_line_editor"));
    }

    // Every check of the line editor and of the save: its message, and
    // nothing reaches the database.
    void checksRefuseWithMessage_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // Each setup builds one fault: a blank code, a code already stored, a code already on
        // another line on screen, a line without name or unit, a form without delivery date, a
        // form without lines, and lines missing name, name and unit.
        QTest::newRow("blank code") << "code" << "货品编码不能为空";
        QTest::newRow("stored code") << "stored" << "该货品编码已经存在，请用其他编码";
        QTest::newRow("cached code") << "cached" << "该货品编码已经存在，请用其他编码";
        QTest::newRow("no name, no unit") << "noname" << "请填写[货品名称,计量单位]";
        QTest::newRow("no delivery date") << "nodate" << "请填写[交货日期]";
        QTest::newRow("no lines") << "nolines" << "请为该收据添加货品";
        // The message names a missing field once per incomplete line, in line order: two lines
        // without a name, then one without a unit.
        QTest::newRow("lines incomplete") << "lines" << "请填写商品明细的[货品名称,货品名称,计量单位]";
    }
    void checksRefuseWithMessage()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Env env(engine);
        // A stored order form with the line code "S1".
        Database::exec(env.book.db(), "insert into Pelmora_Order_Form_head (Order_Form_Code, corp_code) "
                                      "values ('AA0001', '')");
        // Stored form AA0001 with line code S1 gives the stored case its conflict. The counts
        // taken next must be the same after every refused attempt.
        Database::exec(env.book.db(), "insert into Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Goods_name, "
                                      "Goods_Unit, QTY) values ('AA0001', 'S1', 1, 1, 1)");
        const int headsBefore = env.heads(), linesBefore = env.lines();

        // The stored case edits AA0001 itself; every other case starts a new form.
        auto f = setup == "stored" ? env.openForm("AA0001") : env.newForm();
        BatchTableModel* m = f->ADOTable_Detail;
        // The first four cases are refused by the line editor's 保存并关闭, which must show the message
        // and stay open in mode 2; the rest are refused by the form's save.
        if (setup == "code" || setup == "stored" || setup == "cached" || setup == "noname") {
            int first = -1;
            if (setup == "cached") {
                // In the cached case a first line is added through 添加货品, and its code is copied
                // into the second line, so the conflict exists only on screen.
                first = addLine(env, *f, 1, 1, "1", "1", "1");
            }
            // appendLine adds a detail row directly, without going through the opener.
            const int row = f->document()->appendLine();
            if (setup == "code")
                m->setValue(row, "Goods_Code", "  ");
            else if (setup == "stored")
                m->setValue(row, "Goods_Code", "S1");
            else if (setup == "cached")
                m->setValue(row, "Goods_Code", m->value(first, "Goods_Code"));
            // The noname case leaves name and unit empty; the other cases are complete, so only
            // the code check can refuse them.
            if (setup != "noname")
                fill(m, row, 1, 1, "1", "1", "1");
            TPelmora_Order_Form_GoodsEdit_Frm e;
            e.EditMode = 2;
            e.DetailDataSet = m;
            e.DetailRow = row;
            e.HeadCode = f->document()->code();
            e.show();
            e.ActionManager1->trigger("Action_SaveAndExit");
            QCOMPARE(env.prompter.lastText(), message);
            QVERIFY(e.isVisible());
            QCOMPARE(e.EditMode, 2);
        } else {
            if (setup == "nodate") {
                addLine(env, *f, 1, 1, "1", "1", "1");
                // Clearing the delivery date box leaves Send_Date empty, which the save check
                // refuses.
                f->cxDBDateEdit_SendDate->clear();
            } else if (setup == "lines") {
                addLine(env, *f, QVariant(), 1, "1", "1", "1");
                addLine(env, *f, QVariant(), 1, "1", "1", "1");
                addLine(env, *f, 1, QVariant(), "1", "1", "1");
            }
            // Messages from adding lines are cleared, so texts() must hold exactly the one
            // refusal.
            env.prompter.clear();
            f->ActionManager1->trigger("Action_Save");
            QCOMPARE(env.prompter.texts(), QStringList{message});
            QVERIFY(!f->saveSucceeded());
            QCOMPARE(f->EditMode, 2);
        }
        // Neither path may write a head or a line row.
        QCOMPARE(env.heads(), headsBefore);
        QCOMPARE(env.lines(), linesBefore);
    }

    // A new form with two lines is stored whole; a second save writes
    // nothing; a refused line stores nothing and keeps every edit.
    void saveWritesHeadAndLinesTogether()
    {
        QFETCH_GLOBAL(QString, engine);
        Env env(engine);
        // The new number is "AA", today as yyMMdd and a four-digit sequence starting at 0001. The
        // head counter already holds it once the form is shown.
        const QDate today = QDate::currentDate();
        auto f = env.newForm();
        const QString code = f->cxDBTextEdit_Code->text();
        QCOMPARE(code, QString("AA") + today.toString("yyMMdd") + "0001");
        QCOMPARE(env.counter("pelmora_order_form_head"), code);
        // The delivery date defaults to seven days after today and the entry date to today.
        QCOMPARE(f->cxDBDateEdit_SendDate->date(), today.addDays(7));
        QCOMPARE(f->cxDBTextEdit_KeyinDate->date(), today);

        f->cxDBTextEdit_GainCustomerName->setText("海景酒楼");
        f->cxDBTextEdit_LinkMan->setText("王先生");
        f->cxDBTextEdit_Telephon->setText("0755-1234567");
        // A preferential that is not a number is posted as null instead of being refused.
        f->cxDBTextEdit_Preferential->setText("-");
        f->postEdits();
        QVERIFY(f->document()->headValue("preferential").isNull());
        f->cxDBTextEdit_Earnest->setText("500.50");
        // Ticking isPay fills the pay-over date with today and unticking empties it; the third
        // click leaves it ticked, so the stored row has isPay 1 and today's date.
        f->cxDBCheckBox_isPay->click();
        QCOMPARE(f->cxDBDateEdit_PayOverDate->date(), today);
        f->cxDBCheckBox_isPay->click();
        QVERIFY(f->cxDBDateEdit_PayOverDate->text().isEmpty());
        f->cxDBCheckBox_isPay->click();
        // Two lines through the scripted editor, 1380.00 × 3 = 4140.00 and 19.99 × 2.5 = 49.98,
        // give a footer total of 4189.98. Each line takes its code from the detail counter, which
        // now stands at 2.
        const int r1 = addLine(env, *f, 1, 1, "1380.00", "3", "4140.00");
        addLine(env, *f, 2, 2, "19.99", "2.5", "49.98");
        QCOMPARE(env.opener.opened.last().fields.value("EditMode").toInt(), 2);
        QCOMPARE(env.opener.opened.last().fields.value("HeadCode").toString(), code);
        QCOMPARE(env.counter("pelmora_order_form_detail"), QString("2"));
        QCOMPARE(f->cxGrid1DBTableView1->footerText(f->cxGrid1DBTableView1->columnIndex("Total_Price")),
                 QString("合计:4189.98"));
        QVERIFY(GuiSupport::saveShot(f.get(), "gainbill_editor_" + engine));

        // A line refused by the database: nothing stored, edits kept.
        if (env.book.isPostgres())
            Database::exec(env.book.db(), "alter table Pelmora_Order_Form_Detail add constraint no_bad "
                                          "check (Goods_Code <> 'BAD')");
        else
            Database::exec(env.book.db(), "create trigger no_bad before insert on Pelmora_Order_Form_Detail "
                                          "when new.Goods_Code = 'BAD' begin select raise(abort, 'line refused'); end");
        // Both the PostgreSQL check constraint and the SQLite trigger refuse a line whose code is
        // BAD. The head is not kept either, so head and lines are stored together or not at all.
        f->ADOTable_Detail->setValue(r1, "Goods_Code", "BAD");
        env.prompter.clear();
        f->ActionManager1->trigger("Action_Save");
        // One message starting with 保存收据出错. The form stays in mode 2 with both lines and its
        // edits, still marked as changed.
        QCOMPARE(env.prompter.shown.size(), 1);
        QVERIFY(env.prompter.lastText().startsWith("保存收据出错"));
        QVERIFY(!f->saveSucceeded());
        QCOMPARE(f->EditMode, 2);
        QCOMPARE(env.heads(), 0);
        QCOMPARE(env.lines(), 0);
        QCOMPARE(f->ADOTable_Detail->rowCount(), 2);
        QCOMPARE(f->cxDBTextEdit_LinkMan->text(), QString("王先生"));
        QVERIFY(f->document()->isChanged());

        // Retry without that line.
        f->cxGrid1DBTableView1->selectSourceRows({r1});
        // Deleting the first line leaves the 49.98 line, whose code is 2, and the footer follows.
        f->ActionManager1->trigger("Action_DeleteGoods");
        QCOMPARE(f->ADOTable_Detail->rowCount(), 1);
        QCOMPARE(f->cxGrid1DBTableView1->footerText(f->cxGrid1DBTableView1->columnIndex("Total_Price")),
                 QString("合计:49.98"));
        env.prompter.clear();
        // This save shows no message and switches the form to mode 3.
        f->ActionManager1->trigger("Action_Save");
        QVERIFY(env.prompter.shown.isEmpty());
        QVERIFY(f->saveSucceeded());
        QCOMPARE(f->EditMode, 3);
        QCOMPARE(env.heads(), 1);
        QSqlQuery q = Database::exec(env.book.db(),
                                     "select corp_code, Gain_Customer_Name, Link_man, telephon, earnest, isPay, "
                                     "PayOver_Date, User_name, Send_Date, Keyin_Date, IsDelete, isPigeonhole "
                                     "from Pelmora_Order_Form_head where Order_Form_Code=?",
                                     {code});
        QVERIFY(q.next());
        // corp_code is stored as an empty string, not NULL, although the form never set it.
        QVERIFY(!q.value(0).isNull());
        QCOMPARE(q.value(0).toString(), QString(""));
        QCOMPARE(q.value(1).toString(), QString("海景酒楼"));
        QCOMPARE(q.value(2).toString(), QString("王先生"));
        QCOMPARE(q.value(3).toString(), QString("0755-1234567"));
        QCOMPARE(money(q.value(4)), QString("500.50"));
        QCOMPARE(q.value(5).toInt(), 1);
        QCOMPARE(dayOf(q.value(6)), today);
        QCOMPARE(q.value(7).toString(), QString::fromUtf16(BookSchema::kSuperUser));
        QCOMPARE(dayOf(q.value(8)), today.addDays(7));
        QCOMPARE(dayOf(q.value(9)), today);
        QCOMPARE(q.value(10).toInt(), 0);
        QCOMPARE(q.value(11).toInt(), 0);
        QSqlQuery l = Database::exec(env.book.db(),
                                     "select Head_Code, Goods_Code, Goods_name, Goods_Unit, Price, QTY, Total_Price, "
                                     "Goods_Status from Pelmora_Order_Form_Detail");
        QVERIFY(l.next());
        QCOMPARE(l.value(0).toString(), code);
        QCOMPARE(l.value(1).toString(), QString("2"));
        QCOMPARE(l.value(2).toInt(), 2);
        QCOMPARE(l.value(3).toInt(), 2);
        QCOMPARE(money(l.value(4)), QString("19.99"));
        QCOMPARE(money(l.value(5), 4), QString("2.5000"));
        QCOMPARE(money(l.value(6)), QString("49.98"));
        // A new line is written with Goods_Status 0.
        QCOMPARE(l.value(7).toInt(), 0);
        QVERIFY(!l.next());

        // A second save writes nothing.
        Database::exec(env.book.db(), "update Pelmora_Order_Form_head set telephon='changed elsewhere'");
        Database::exec(env.book.db(), "update Pelmora_Order_Form_Detail set Model_Size='changed elsewhere'");
        f->ActionManager1->trigger("Action_Save");
        QVERIFY(f->saveSucceeded());
        QCOMPARE(env.scalar("select telephon from Pelmora_Order_Form_head").toString(), QString("changed elsewhere"));
        QCOMPARE(env.scalar("select Model_Size from Pelmora_Order_Form_Detail").toString(),
                 QString("changed elsewhere"));
        // Closing right after the save asks nothing.
        env.prompter.clear();
        // After a successful save the form counts as unchanged, so closing asks nothing.
        f->close();
        QVERIFY(!f->isVisible());
        QVERIFY(env.prompter.shown.isEmpty());
    }

    // The close and print questions.
    void questionsBeforeCloseAndPrint()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "sqlite")
            QSKIP("no engine-specific SQL");
        Env env;
        const QString changed = "该收据已修改但还未保存，是否要保存？";

        // New form, No: no row, its number stays used.
        {
            auto f = env.newForm();
            const QString code = f->cxDBTextEdit_Code->text();
            // A new form counts as changed from the start. Answering No closes it without a row,
            // and the counter keeps the number it handed out.
            env.prompter.answer(QMessageBox::No);
            f->close();
            QVERIFY(!f->isVisible());
            QCOMPARE(env.prompter.texts(), QStringList{changed});
            QCOMPARE(env.heads(), 0);
            QCOMPARE(env.counter("pelmora_order_form_head"), code);
        }
        // Yes with a failing check: stays open.
        {
            env.prompter.clear();
            auto f = env.newForm();
            // Yes runs the save, whose check refuses a form without lines, so the close is
            // cancelled and the form stays open.
            env.prompter.answer(QMessageBox::Yes);
            f->close();
            QVERIFY(f->isVisible());
            QCOMPARE(env.prompter.texts(), (QStringList{changed, "请为该收据添加货品"}));
            QCOMPARE(env.heads(), 0);
            // One line makes the same form saveable; its number is read back below.
            addLine(env, *f, 1, 1, "1380.00", "2", "2760.00");
            f->ActionManager1->trigger("Action_Save");
            QVERIFY(f->saveSucceeded());
        }
        const QString code = env.scalar("select Order_Form_Code from Pelmora_Order_Form_head").toString();

        // An unchanged form: no question, and print opens with its code.
        {
            env.prompter.clear();
            env.opener.clear();
            auto f = env.openForm(code);
            QCOMPARE(f->ADOTable_Detail->rowCount(), 1);
            // The grid shows the stored name 1 through its value list as 平开门.
            QCOMPARE(f->cxGrid1DBTableView1->displayText(0, f->cxGrid1DBTableView1->columnIndex("Goods_name")),
                     QString("平开门"));
            // An unchanged form prints without a question, and the report screen gets the form's
            // number as HeadCode.
            f->ActionManager1->trigger("Action_Print");
            QCOMPARE(env.opener.screens(), QStringList{"TReport_Pelmora_Shipment_Form_Frm"});
            QCOMPARE(env.opener.opened.last().fields.value("HeadCode").toString(), code);
            f->close();
            QVERIFY(!f->isVisible());
            QVERIFY(env.prompter.shown.isEmpty());
        }
        // Print of a changed form, No: the edit is dropped, the print opens.
        {
            env.opener.clear();
            auto f = env.openForm(code);
            f->cxDBTextEdit_Telephon->setText("123");
            env.prompter.answer(QMessageBox::No);
            // Answering No to the print question drops the telephone edit, reverting to the stored
            // empty value, and the report still opens.
            f->ActionManager1->trigger("Action_Print");
            QCOMPARE(env.prompter.lastText(), changed);
            QCOMPARE(env.opener.screens(), QStringList{"TReport_Pelmora_Shipment_Form_Frm"});
            QVERIFY(f->cxDBTextEdit_Telephon->text().isEmpty());
            QVERIFY(!f->document()->isChanged());
        }
        // A code that does not exist: nothing to add, save or ask.
        {
            env.prompter.clear();
            // For a number without a stored form, adding a line and saving both do nothing, and
            // closing asks nothing; the stored rows stay as they were.
            auto f = env.openForm("AA-none");
            f->ActionManager1->trigger("Action_AddGoods");
            QCOMPARE(f->ADOTable_Detail->rowCount(), 0);
            f->ActionManager1->trigger("Action_Save");
            QVERIFY(!f->saveSucceeded());
            f->close();
            QVERIFY(!f->isVisible());
            QVERIFY(env.prompter.shown.isEmpty());
            QCOMPARE(env.heads(), 1);
            QCOMPARE(env.lines(), 1);
        }
        // Edit and delete need a selected line.
        {
            env.prompter.clear();
            auto f = env.openForm(code);
            // Without a selected line, edit and delete each show their own message. After row 0 is
            // selected, edit opens the line editor in mode 3 on that row.
            f->cxGrid1DBTableView1->view()->clearSelection();
            f->ActionManager1->trigger("Action_GoodsEdit");
            f->ActionManager1->trigger("Action_DeleteGoods");
            QCOMPARE(env.prompter.texts(), (QStringList{"请选择货品", "请选择要删除的货品"}));
            env.opener.clear();
            f->cxGrid1DBTableView1->selectSourceRows({0});
            f->ActionManager1->trigger("Action_GoodsEdit");
            QCOMPARE(env.opener.screens(), QStringList{"TPelmora_Order_Form_GoodsEdit_Frm"});
            QCOMPARE(env.opener.opened.last().fields.value("EditMode").toInt(), 3);
            QCOMPARE(env.opener.opened.last().fields.value("DetailRow").toInt(), 0);
        }
    }

    // A code that another user stored meanwhile in the same order form is not
    // among the lines on the screen: the check against the database refuses
    // it; the same code in another order form is no conflict.
    void codeStoredMeanwhileIsRefused()
    {
        QFETCH_GLOBAL(QString, engine);
        Env env(engine);
        for (const char* head : {"AA0001", "AA0002"})
            Database::exec(env.book.db(), "insert into Pelmora_Order_Form_head (Order_Form_Code, corp_code) "
                                          "values (?, '')",
                           {QString(head)});
        // Form AA0001 holds line S1 when it is opened.
        Database::exec(env.book.db(), "insert into Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Goods_name, "
                                      "Goods_Unit, QTY) values ('AA0001', 'S1', 1, 1, 1)");
        auto f = env.openForm("AA0001");
        // Inserted after the form loaded its lines: S2 in AA0001 and S3 in AA0002, so the screen
        // still shows one line.
        Database::exec(env.book.db(), "insert into Pelmora_Order_Form_Detail (Head_Code, Goods_Code, Goods_name, "
                                      "Goods_Unit, QTY) values ('AA0001', 'S2', 1, 1, 1), ('AA0002', 'S3', 1, 1, 1)");
        BatchTableModel* m = f->ADOTable_Detail;
        QCOMPARE(m->rowCount(), 1);
        // S2 must be refused by the database check, which is limited to the same form; S3 belongs
        // to the other form, so it passes and the editor closes.
        for (const auto& [code, refused] : {std::pair{"S2", true}, {"S3", false}}) {
            env.prompter.clear();
            const int row = f->document()->appendLine();
            m->setValue(row, "Goods_Code", code);
            fill(m, row, 1, 1, "1", "1", "1");
            TPelmora_Order_Form_GoodsEdit_Frm e;
            e.EditMode = 2;
            e.DetailDataSet = m;
            e.DetailRow = row;
            e.HeadCode = "AA0001";
            e.show();
            e.ActionManager1->trigger("Action_SaveAndExit");
            QCOMPARE(env.prompter.texts(), refused ? QStringList{"该货品编码已经存在，请用其他编码"} : QStringList{});
            QCOMPARE(e.isVisible(), refused);
        }
    }

    // Value-list entries added while the goods-line editor was open (a new
    // goods name or unit) show in the lines once it closes.
    void lookupsReadAgainAfterTheLineEditor()
    {
        QFETCH_GLOBAL(QString, engine);
        Env env(engine);
        auto f = env.newForm();
        // The handler runs where the line editor would be open: it adds entry 9 to 货品名称 and fills
        // the row with that entry.
        env.opener.onOpen("TPelmora_Order_Form_GoodsEdit_Frm", [&] {
            Database::exec(env.book.db(), "insert into Sys_Status_Describe (ParamentName, StatusValue, StatusName) "
                                          "select ParamentName, '9', '新门型' from Sys_Status_Describe "
                                          "where ParamentName = '货品名称' and StatusValue = '1'");
            const int row = env.opener.opened.last().fields.value("DetailRow").toInt();
            fill(f->ADOTable_Detail, row, 9, 1, "1", "1", "1");
        });
        QVERIFY(f->ActionManager1->trigger("Action_AddGoods"));
        DataGrid* g = f->cxGrid1DBTableView1;
        // The grid shows the new name, so the form reads its value lists again after the editor
        // returns.
        QCOMPARE(g->displayText(0, g->columnIndex("Goods_name")), QString("新门型"));
        QCOMPARE(g->displayText(0, g->columnIndex("Goods_Unit")), QString("樘"));
    }

    // Without the right 退出检查是否已修改, 打印 stays stopped; closing still
    // asks its question: Yes saves and closes, No drops the edits and closes.
    void refusedCheckChangeStillAsksOnClose()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "sqlite")
            QSKIP("no engine-specific SQL");
        Env env;
        const QString changed = "该收据已修改但还未保存，是否要保存？";
        // Leaves frm_gainbill with a single controlled action, action_checkchange. The user set
        // next is refused it, as the kNoRightText message shows.
        Database::exec(env.book.db(), "delete from Sys_Operation_Table where lower(Form_Name)='frm_gainbill'");
        Database::exec(env.book.db(), "insert into Sys_Operation_Table (Action_Name, Action_Title, Form_Name, "
                                      "Parent_Model, Parent_ID, isControl) values "
                                      "('action_checkchange', '退出检查是否已修改', 'frm_gainbill', 'main_frm', '0', 1)");
        CurrUser->SetValues("Bob", "销售组");
        auto f = env.newForm();
        addLine(env, *f, 1, 1, "1", "1", "1");
        f->cxDBTextEdit_LinkMan->setText("王五");
        // Print first checks for changes; without that right it stops with kNoRightText and opens
        // no report, so the only screen recorded is the line editor from addLine.
        f->ActionManager1->trigger("Action_Print");
        QCOMPARE(env.prompter.texts(), QStringList{kNoRightText});
        QCOMPARE(env.opener.screens(), QStringList{"TPelmora_Order_Form_GoodsEdit_Frm"});
        env.prompter.clear();
        env.prompter.answer(QMessageBox::Yes);
        // Closing still asks the change question, and Yes stores the head and its line before
        // closing.
        f->close();
        QVERIFY(!f->isVisible());
        QCOMPARE(env.prompter.texts(), QStringList{changed});
        QCOMPARE(env.heads(), 1);
        QCOMPARE(env.lines(), 1);
        const QString code = env.scalar("select Order_Form_Code from Pelmora_Order_Form_head").toString();

        auto g = env.openForm(code);
        QCOMPARE(g->cxDBTextEdit_LinkMan->text(), QString("王五"));
        g->cxDBTextEdit_LinkMan->setText("赵六");
        env.prompter.clear();
        // No closes without storing, so the stored Link_man keeps the earlier value.
        env.prompter.answer(QMessageBox::No);
        g->close();
        QVERIFY(!g->isVisible());
        QCOMPARE(env.prompter.texts(), QStringList{changed});
        QCOMPARE(env.scalar("select Link_man from Pelmora_Order_Form_head").toString(), QString("王五"));
    }

    // The head's text boxes take their columns' lengths; a too-long value
    // that reaches the save is refused naming the box's caption.
    void headBoxesAreLimited()
    {
        QFETCH_GLOBAL(QString, engine);
        Env env(engine);
        auto f = env.newForm();
        // Each head box paired with its column's length from the schema.
        const struct {
            QLineEdit* box;
            int length;
        } boxes[] = {{f->cxDBTextEdit_GainCustomerName, 50}, {f->cxDBTextEdit_LinkMan, 30},
                     {f->cxDBTextEdit_Telephon, 50}};
        for (const auto& b : boxes) {
            b.box->clear();
            // Five characters over the limit; the box keeps exactly its column's length.
            b.box->insert(QString(b.length + 5, QChar(u'字')));  // typed or pasted
            QCOMPARE(b.box->text().size(), b.length);
        }
        f->cxDBMemo_Remark->setPlainText(QString(260, QChar(u'备')));
        // The memo is cut to 255 characters.
        QCOMPARE(f->cxDBMemo_Remark->toPlainText().size(), 255);
        QVERIFY(GuiSupport::saveShot(f.get(), "gainbill_limits"));

        // Past the box's limit (lifted here), the save names the caption.
        addLine(env, *f, 1, 1, "1", "1", "1");
        // With the box's limit raised to 100, 45 characters get past the box. The save's own
        // length check then names the caption 客户名称 and the column's limit of 30.
        f->cxDBTextEdit_LinkMan->setMaxLength(100);
        f->cxDBTextEdit_LinkMan->setText(QString(45, QChar(u'王')));
        env.prompter.clear();
        f->ActionManager1->trigger("Action_Save");
        QVERIFY(!f->saveSucceeded());
        QVERIFY2(env.prompter.lastText().contains("“客户名称”最多只能输入30个字符，现在是45个。"),
                 qPrintable(env.prompter.lastText()));
        // The refused save leaves no head row.
        QCOMPARE(env.heads(), 0);
    }

    // The line editor's save, cancel, next line and close question.
    void lineEditorSaveCancelAndNext()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "sqlite")
            QSKIP("no engine-specific SQL");
        Env env;
        auto f = env.newForm();
        BatchTableModel* m = f->ADOTable_Detail;
        const QString head = f->document()->code();
        const int row = f->document()->appendLine();
        {
            TPelmora_Order_Form_GoodsEdit_Frm e;
            e.EditMode = 2;
            e.DetailDataSet = m;
            e.DetailRow = row;
            e.HeadCode = head;
            e.show();
            // In mode 2 the code box is editable and 增加下个商品 is shown; in mode 3 below, neither is.
            QVERIFY(e.cxDBTextEdit_GoodsCode->isEnabled());
            QVERIFY(e.SpeedButton_AddGoods->isVisible());
            // Incomplete: 增加下个商品 appends nothing.
            e.ActionManager1->trigger("Action_AddGoods");
            // The name and unit check refuses before any row is added.
            QCOMPARE(env.prompter.lastText(), QString("请填写[货品名称,计量单位]"));
            QCOMPARE(m->rowCount(), 1);
            // Choosing name 1 brings its unit, so the line is complete. The next 增加下个商品 appends
            // row 1 with the next code 2, the head's code and status 0, and moves the editor to
            // that row.
            e.chooseGoodsName("1");
            e.ActionManager1->trigger("Action_AddGoods");
            QCOMPARE(m->rowCount(), 2);
            QCOMPARE(e.row(), 1);
            QCOMPARE(e.EditMode, 2);
            QCOMPARE(m->value(1, "Head_Code").toString(), head);
            QCOMPARE(m->value(1, "Goods_Code").toString(), QString("2"));
            QCOMPARE(m->value(1, "Goods_Status").toInt(), 0);
            QCOMPARE(e.cxDBTextEdit_GoodsCode->text(), QString("2"));
            // Closed at once, No: the new line leaves, its code stays used.
            env.prompter.answer(QMessageBox::No);
            // done asks the close question. No removes the unsaved new row, and the detail counter
            // stays at 2.
            e.done(QDialog::Accepted);
            QVERIFY(!e.isVisible());
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(env.counter("pelmora_order_form_detail"), QString("2"));
        }
        // Cancel on the unsaved line keeps it with its values.
        {
            TPelmora_Order_Form_GoodsEdit_Frm e;
            e.EditMode = 3;
            e.DetailDataSet = m;
            e.DetailRow = 0;
            e.show();
            QVERIFY(!e.cxDBTextEdit_GoodsCode->isEnabled());
            QVERIFY(!e.SpeedButton_AddGoods->isVisible());
            // While editing, 5 × 1380.00 = 6900.00. Cancel restores the row's quantity 2 and
            // amount 2700.00.
            typeText(e.cxDBTextEdit_Qty, "5");
            QCOMPARE(money(m->value(0, "Total_Price")), QString("6900.00"));
            e.ActionManager1->trigger("Action_Cancle");
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(money(m->value(0, "QTY"), 4), QString("2.0000"));
            QCOMPARE(money(m->value(0, "Total_Price")), QString("2700.00"));
            QCOMPARE(e.cxDBTextEdit_Qty->text().toDouble(), 2.0);
            // Unchanged now: closing asks nothing.
            env.prompter.clear();
            e.done(QDialog::Accepted);
            QVERIFY(env.prompter.shown.isEmpty());
        }
        // Close with Yes saves the change; 保存并关闭 checks first.
        {
            TPelmora_Order_Form_GoodsEdit_Frm e;
            e.EditMode = 3;
            e.DetailDataSet = m;
            e.DetailRow = 0;
            e.show();
            // setText alone is enough for the close question. Yes keeps the edit, and the amount
            // becomes 4 × 1380.00 = 5520.00.
            e.cxDBTextEdit_Qty->setText("4");
            env.prompter.answer(QMessageBox::Yes);
            e.done(QDialog::Accepted);
            QVERIFY(!e.isVisible());
            QCOMPARE(env.prompter.lastText(), QString("该货品内容已更改，是否要保存？"));
            QCOMPARE(money(m->value(0, "Total_Price")), QString("5520.00"));
        }
        // The form's save then writes that amount to the database.
        f->ActionManager1->trigger("Action_Save");
        QVERIFY(f->saveSucceeded());
        QCOMPARE(env.scalar("select Total_Price from Pelmora_Order_Form_Detail").toDouble(), 5520.0);
    }
};

QTEST_MAIN(tst_GainBill)
#include "tst_gainbill.moc"
