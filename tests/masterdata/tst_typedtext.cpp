/*
 * Runs the master-data screens once per database engine and checks what happens to typed or pasted
 * text on each of them: the value-list grid, the customer and supplier cards and lists, the unit
 * grid and the goods card. Each test builds a fresh book and shows the screen. It then puts text
 * into an editor, a model cell or a scripted prompt answer and presses the screen's save or close
 * button. Finally it compares the prompter's collected texts and the values read back from the
 * database. Format characters such as U+FEFF and U+200B, and control characters, are expected to
 * vanish before length limits and required-field checks apply.
 */
#include "AppError.h"
#include "Base_Goods.h"
#include "Base_Goods_Edit.h"
#include "Base_unit.h"
#include "GoodsFixture.h"
#include "GuiSupport.h"
#include "MasterdataFixture.h"
#include "Public_data_model.h"
#include "RowBinder.h"
#include "ScriptedPrompter.h"
#include "Sys_TableFieldStatus.h"
#include "frm_Client_Edit.h"
#include "frm_Client_List.h"
#include "frm_Provider_Edit.h"
#include "frm_Provider_List.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace fixture;

// What a user types reaches the book within its column and without
// invisible or control characters, on every screen that edits master data.
class tst_TypedText : public QObject {
    Q_OBJECT

    static const QString kNul;

    // Opens the cell editor of grid cell (source row, grid column).
    static QLineEdit* openCell(DataGrid* g, int sourceRow, int column)
    {
        // The source row is mapped through rowOfSource because the grid's row order can differ
        // from the model's; setting the current index first makes edit() open the editor on that
        // cell.
        QTableView* v = g->view();
        const QModelIndex i = g->gridModel()->index(g->gridModel()->rowOfSource(sourceRow), column);
        v->setCurrentIndex(i);
        v->edit(i);
        // When the view holds no index widget for the cell, the focused widget is taken as the
        // editor; qobject_cast yields null for anything but a QLineEdit, which callers check with
        // QVERIFY.
        return qobject_cast<QLineEdit*>(v->indexWidget(i) ? v->indexWidget(i) : QApplication::focusWidget());
    }

    // Values are trimmed before comparing, so a stored value with padding blanks still matches; -1
    // means no row holds the value.
    static int rowWith(BatchTableModel* m, const QString& field, const QString& value)
    {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, field).toString().trimmed() == value)
                return r;
        return -1;
    }

    // A customer or supplier list with its card open on member 00001.
    struct Corp {
        // book is declared first, so it exists before makeTree runs in the body; client is set in
        // the initializer list, so groupTable() and memberTable() already see it.
        explicit Corp(const QString& engine, bool client) : book(engine), client(client)
        {
            t = makeTree(book.db(), groupTable(), memberTable());
            if (client) {
                auto* l = new TForm_Client_List;
                list.reset(l);
            } else {
                auto* l = new TForm_Provider_List;
                list.reset(l);
            }
            list->show();
            // The tree is focused on group A before searching, because the grid only lists the
            // rows it shows for the focused group.
            list->cxDBTreeList2->focusId(t.A);
            DataGrid* g = list->cxGrid1DBTableView1;
            // If no shown row has code 00001, the current row is left as it was.
            for (int r = 0; r < g->rowCountShown(); ++r)
                if (g->sourceValue(g->sourceRow(r), "Corp_code").toString() == "00001")
                    g->setCurrentSourceRow(g->sourceRow(r));
            // The card is built only after the list's current row is 00001, the member whose
            // columns the tests read back.
            if (client)
                card.reset(new TForm_Client_Edit);
            else
                card.reset(new TForm_Provider_Edit);
            card->show();
        }
        QString groupTable() const { return client ? "Client_group" : "Provider_group"; }
        QString memberTable() const { return client ? "Client" : "Provider"; }
        QStringList codes() const
        {
            QStringList out;
            // Sorted by Corp_code, so a renamed code such as "AB" lands after "00005" in the
            // compared lists.
            QSqlQuery q = Database::exec(book.db(), "select Corp_code from " + memberTable() + " order by Corp_code");
            while (q.next())
                out << q.value(0).toString();
            return out;
        }
        Book book;
        bool client;
        Tree t;
        ScriptedPrompter prompter;
        // Members are destroyed in reverse order, so card and list go before the prompter, the
        // tree and the book.
        std::unique_ptr<TCorpListBase> list;
        std::unique_ptr<TCorpEditBase> card;
    };

private slots:
    void initTestCase_data()
    {
        // Global data: every test function below runs once for each engine row and reads it with
        // QFETCH_GLOBAL.
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    // Before, on PostgreSQL a long entry name could not be written and the
    // screen would not close until the cell was mended.
    void valueListCellTakesItsColumnLength()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), QString::fromUtf16(BookSchema::kAdminGroup));
        ScriptedPrompter prompter;
        TSys_TableFieldStatus_frm f;
        f.show();
        QVERIFY(f.locateHead("型材颜色"));
        DataGrid* g = f.cxGrid1DBTableView1;
        QLineEdit* editor = openCell(g, rowWith(f.ADOTable_detail, "StatusValue", "1"), 1);
        QVERIFY(editor);
        // The value name column allows 20 characters, the limit the pasted text below is measured
        // against.
        QCOMPARE(editor->maxLength(), 20);
        editor->clear();
        // Invisible format characters go as they are typed or pasted.
        editor->clear();
        editor->insert("\uFEFF白\u200B");
        QCOMPARE(editor->text(), QString("白"));
        editor->clear();
        // Pasted text is cut at 20 characters; the NUL and the line break in it go.
        editor->insert("白" + kNul + "色\n" + QString(30, QChar(u'木')));
        QCOMPARE(editor->text(), "白色" + QString(16, QChar(u'木')));
        // 18 + 3 = 21 exceeds 20, so only two of the three 木 are kept.
        editor->insert("木木木");
        QCOMPARE(editor->text(), "白色" + QString(18, QChar(u'木')));
        QVERIFY(GuiSupport::saveShot(&f, "value_list_cell_limit_" + engine));
        f.cxButton1->click();
        QVERIFY(!f.isVisible());
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(Database::scalar(book.db(), "select StatusName from Sys_Status_Describe "
                                             "where ParamentName='型材颜色' and StatusValue='1'")
                     .toString(),
                 "白色" + QString(18, QChar(u'木')));
    }

    void cardEditorsTakeTheirColumnLengths()
    {
        QFETCH_GLOBAL(QString, engine);
        Corp c(engine, true);
        auto* code = qobject_cast<QLineEdit*>(c.card->editorOf("Corp_code"));
        auto* email = qobject_cast<QLineEdit*>(c.card->editorOf("Linkman_Email"));
        auto* remark = qobject_cast<QPlainTextEdit*>(c.card->editorOf("remark"));
        QVERIFY(code && email && remark);
        QCOMPARE(code->maxLength(), 20);
        QCOMPARE(email->maxLength(), 50);
        email->clear();
        // keyClicks types like a user; the insert that follows stands for a paste. From that paste
        // only x and y survive, because the NUL, the tab and the escape are control characters.
        QTest::keyClicks(email, "a@b.cn");
        email->insert(kNul + "x\ty\x1b");
        QCOMPARE(email->text(), QString("a@b.cnxy"));
        // A memo keeps its lines but is cut at the column's length.
        remark->setPlainText("第一行\n第二行" + kNul + QString(300, 'z'));
        // "第一行\n第二行" is 7 characters; the newline is kept, the NUL goes, and the z run is cut so
        // the whole is 255: 7 + 248.
        QCOMPARE(remark->toPlainText(), "第一行\n第二行" + QString(255 - 7, 'z'));
        // cxButton2 saves the card; an empty prompter list means no validation message was raised.
        c.card->cxButton2->click();
        QCOMPARE(c.prompter.texts(), QStringList());
        QCOMPARE(Database::scalar(c.book.db(), "select Linkman_Email from Client where Corp_code='00001'").toString(),
                 QString("a@b.cnxy"));
        QCOMPARE(Database::scalar(c.book.db(), "select remark from Client where Corp_code='00001'").toString().size(), 255);
    }

    void corpCodesDropInvisibleCharacters_data()
    {
        QTest::addColumn<bool>("client");
        QTest::newRow("customer") << true;
        QTest::newRow("supplier") << false;
    }
    void corpCodesDropInvisibleCharacters()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(bool, client);
        Corp c(engine, client);
        const QString caption = client ? "客户编号" : "供应商编号";
        QWidget* code = c.card->editorOf("Corp_code");
        const QStringList before{"00001", "00002", "00003", "00004", "00005"};

        // Only a byte-order mark: empty.
        RowBinder::setEditorText(code, QString(QChar(0xFEFF)));
        c.card->cxButton2->click();
        QCOMPARE(c.prompter.texts(), QStringList{"请填写[" + caption + "]"});
        QCOMPARE(c.codes(), before);

        // Another member's code behind invisible characters: taken.
        c.prompter.clear();
        // After dropping U+200B and U+2060 this is "00002", held by another member, so the save is
        // refused and no code changes.
        RowBinder::setEditorText(code, "\u200B0000\u20602");
        c.card->cxButton2->click();
        QCOMPARE(c.prompter.texts(), QStringList{caption + "“00002”已被其他记录使用，请换一个编号。"});
        QCOMPARE(c.codes(), before);

        // Invisible characters inside a new code are dropped.
        c.prompter.clear();
        // The card edits 00001, so saving "AB" renames that member: 00001 leaves the list and AB
        // sorts last.
        RowBinder::setEditorText(code, "A\u200BB");
        c.card->cxButton2->click();
        QCOMPARE(c.prompter.texts(), QStringList());
        QCOMPARE(c.codes(), QStringList({"00002", "00003", "00004", "00005", "AB"}));
        // The editor itself shows the cleaned code after saving.
        QCOMPARE(RowBinder::editorText(code), QString("AB"));
    }

    void categoryNames()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        ScriptedPrompter prompter;
        TForm_Client_List list;
        // InitForm prepares the list without showing it; the category buttons are then driven
        // through their click handlers.
        list.InitForm();
        const QStringList shape = treeShape(book.db(), "Client_group");
        list.cxDBTreeList2->focusId(t.E);
        // Once the format characters are removed, this answer is a single blank, and no group is
        // added for it.
        prompter.answerText(QString(QChar(0xFEFF)) + "\u200B ");
        list.SpeedButton3Click();  // nothing to add
        prompter.answerText(QString(51, QChar(u'类')));
        try {
            // 51 characters exceed the 50 allowed for a category name, so AppError is thrown with
            // both counts.
            list.SpeedButton3Click();
            QFAIL("a 51-character category name was stored");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QString("“类别名称”最多只能输入50个字符，现在是51个。"));
        }
        QCOMPARE(treeShape(book.db(), "Client_group"), shape);
        // Blanks are kept as typed, invisible characters are not.
        prompter.answerText("\u200BE2\uFEFF ");
        // SpeedButton6Click renames the focused group E; the trailing blank survives, while U+200B
        // and U+FEFF are dropped.
        list.SpeedButton6Click();
        QCOMPARE(Database::scalar(book.db(), "select Class_name from Client_group where id=?", {t.E}).toString(),
                 QString("E2 "));
    }

    void unitCodesAndNames()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        Database::exec(book.db(), "insert into unit (unit_code, Unit_name) values ('UN001', '个')");
        // With the counter at UN001, the Add button below proposes UN002 for the new row.
        Database::exec(book.db(), "update Sys_ID_Autoincrement set CurrID='UN001' where tablename='unit'");
        // The shared unit table is reloaded so that the screen sees the inserted row.
        DataModule1->ADOTable_Unit()->select();
        ScriptedPrompter prompter;
        Tbase_unit_frm f;
        f.show();
        BatchTableModel* m = f.unitTable();
        f.SpeedButton_Add->click();
        const int row = rowWith(m, "unit_code", "UN002");
        QVERIFY(row >= 0);
        DataGrid* g = f.cxGrid1DBTableView1;

        // A name of blanks only, typed into the cell: refused with the screen's message.
        QLineEdit* editor = openCell(g, row, 1);
        QVERIFY(editor);
        QCOMPARE(editor->maxLength(), 50);
        // Three blanks count as no name, so the save is refused with the unit screen's own
        // message.
        editor->setText("   ");
        f.SpeedButton_Save->click();
        QCOMPARE(prompter.texts(), QStringList{"请填写[单位名称]"});
        // A code of format characters only is no code.
        prompter.clear();
        // The code is only U+FEFF and U+200B, so it is treated as empty; the count check confirms
        // nothing was inserted.
        m->setValue(row, "unit_code", QString(QChar(0xFEFF)) + "\u200B");
        m->setValue(row, "Unit_name", "\u200B 套 ");
        f.SpeedButton_Save->click();
        QCOMPARE(prompter.texts(), QStringList{"请填写[编码]"});
        QCOMPARE(Database::scalar(book.db(), "select count(*) from unit").toInt(), 1);

        prompter.clear();
        m->setValue(row, "unit_code", " UN\u200C002");
        f.SpeedButton_Save->click();
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(Database::scalar(book.db(), "select Unit_name from unit where unit_code='UN002'").toString(),
                 QString("套"));
        // After a successful save the model holds no pending changes.
        QVERIFY(!m->isModified());
    }

    void goodsCodeAndName()
    {
        QFETCH_GLOBAL(QString, engine);
        TestBook book(engine);
        const goods::Tree t = goods::makeTree(book.db());
        CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), QString::fromUtf16(BookSchema::kAdminGroup));
        ScriptedPrompter prompter;
        ScriptOpener opener;
        Tbase_goods_frm list;
        list.show();
        list.cxDBTreeList1->focusId(t.A);
        list.AppendNewGoods();
        Tfrm_Goods_edit e;
        e.EditMode = 2;
        e.show();
        QCOMPARE(e.cxDBTextEdit_GoodsCode->maxLength(), 20);
        QCOMPARE(e.cxDBTextEdit_GoodsName->maxLength(), 100);
        // Unit and provider are filled in so that the code is the only field CheckInput can fault.
        e.chooseUnit("UN001");
        e.chooseProvider("00001");
        e.cxDBTextEdit_GoodsCode->setText(QString(QChar(0xFEFF)));
        e.cxDBTextEdit_GoodsName->setText("\u200B螺丝");
        // CheckInput returns false for a code that is only U+FEFF and shows its message.
        QVERIFY(!e.CheckInput());
        QCOMPARE(prompter.texts(), QStringList{"商品编码不能为空"});
        prompter.clear();
        e.cxDBTextEdit_GoodsCode->setText("A\u200BB");
        e.SpeedButton_Save->click();
        QCOMPARE(prompter.texts(), QStringList());
        // The code is stored as AB, and the name loses its U+200B.
        QCOMPARE(Database::scalar(book.db(), "select Goods_name from goods where code='AB'").toString(), QString("螺丝"));
    }
};

// The member is built from QChar(0) out of class: a char literal "\0" would end at the NUL and
// give an empty QString.
const QString tst_TypedText::kNul = QString(QChar(0));

// QTEST_MAIN supplies main(), creating the application object and running every private slot.
QTEST_MAIN(tst_TypedText)
#include "tst_typedtext.moc"
