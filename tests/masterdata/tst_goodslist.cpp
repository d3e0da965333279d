/*
 * Drives the goods maintenance screen against a seeded test book, through its widgets, named
 * actions and drag slots, and then checks both the grid and the database. Each test builds an Env.
 * The Env holds the book, the category ids from makeTree, a ScriptedPrompter that gives queued
 * answers to questions and records their texts, and a ScriptOpener that handles the screens the
 * form opens. The form is declared last, so it is destroyed before the prompter, opener and book
 * it used. Tests focus categories by id, select rows by goods code and trigger actions by name.
 * They then compare goodsPlaces, gridCodes and prompter texts.
 */
#include "Base_Goods.h"
#include "ActionList.h"
#include "BookSchema.h"
#include "CategoryTreeWidget.h"
#include "GoodsFixture.h"
#include "GoodsPicture.h"
#include "GoodsRecords.h"
#include "MasterdataFixture.h"
#include "ScriptedPrompter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace goods;

// The goods screen on a real book: the category tree with its filing rules,
// search, deleting goods with their pictures, and the goods picker's basket.
class tst_GoodsList : public QObject {
    Q_OBJECT

    struct Env {
        // engine picks the database backend for TestBook. selectMode 1 opens the form as the goods
        // picker with its basket panel, as in basket(), and 0 opens it for maintenance. Both are
        // set before show().
        explicit Env(const QString& engine = "sqlite", int selectMode = 0) : book(engine)
        {
            // Fills the book with the category tree and keeps the ids that the tests focus and
            // compare.
            t = makeTree(book.db());
            // Logs in as the schema's super user before the form exists, so every action passes
            // the rights check; rights() switches user later to see a refusal.
            CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), "管理员组");
            list = std::make_unique<Tbase_goods_frm>();
            list->SelectMode = selectMode;
            list->show();
        }
        TestBook book;
        Tree t;
        ScriptedPrompter prompter;
        fixture::ScriptOpener opener;
        std::unique_ptr<Tbase_goods_frm> list;

        DataGrid* grid() const { return list->cxGrid1DBTableView1; }
        void focus(int id) { list->cxDBTreeList1->focusId(id); }
        // Selects by goods code among the rows the grid currently shows, mapping each shown row to
        // its source row, so sorting or filtering cannot shift the selection. Codes that the
        // focused category does not list are skipped without error. The order of codes does not
        // matter: {"SP00000004", "SP00000001"} under A selects both in grid order.
        void select(const QStringList& codes)
        {
            QList<int> rows;
            for (int r = 0; r < grid()->rowCountShown(); ++r)
                if (codes.contains(grid()->sourceValue(grid()->sourceRow(r), "code").toString()))
                    rows << grid()->sourceRow(r);
            grid()->selectSourceRows(rows);
        }
        // Goes through the action manager, as a menu or toolbar would, so the form's own rights
        // check runs first.
        void run(const char* action) { list->ActionManager1->trigger(QLatin1String(action)); }
        // The category dialog answers OK with these values, or Cancel.
        void categoryDialog(bool ok, const QString& name = QString())
        {
            // The handler's result says the screen opened, gives the modal result, and returns the
            // field values the form reads back. The unit and size end up on the new category, as
            // addingSubCategories checks.
            opener.on("TForm_Goods_class_Edit", [ok, name](const QVariantMap&) {
                return ScreenOpener::Result{true, ok ? int(QDialog::Accepted) : int(QDialog::Rejected),
                                            {{"Class_name", name}, {"Class_Size", "10cm"}, {"Class_Unit", "UN002"}}};
            });
        }
    };

private slots:
    // Any top-level category lists all goods; another lists its own.
    void focusingCategories()
    {
        Env env;
        // On opening, the first top-level category is focused and the footer counts the goods
        // listed.
        QCOMPARE(env.list->cxDBTreeList1->focusedId(), env.t.root);
        const QStringList all{"SP00000001", "SP00000002", "SP00000003", "SP00000004", "SP00000005"};
        QCOMPARE(gridCodes(*env.grid()), all);
        QCOMPARE(env.grid()->footerText(env.grid()->columnIndex("code")), QString("共5个商品"));
        // A lists only the goods filed in it directly: SP00000001, 2 and 4. SP00000003 sits in B1
        // and SP00000005 in the root.
        env.focus(env.t.A);
        QCOMPARE(gridCodes(*env.grid()), QStringList({"SP00000001", "SP00000002", "SP00000004"}));
        env.focus(env.t.root2);
        QCOMPARE(gridCodes(*env.grid()), all);
        env.focus(env.t.B2);
        QCOMPARE(gridCodes(*env.grid()), QStringList());
        QCOMPARE(env.grid()->footerText(env.grid()->columnIndex("code")), QString("共0个商品"));
        // Look-up columns show names.
        env.focus(env.t.B1);
        // Row 0 under B1 is SP00000003, the only goods filed there.
        QCOMPARE(env.grid()->displayText(0, env.grid()->columnIndex("Goods_unit")), QString("个"));
        QCOMPARE(env.grid()->displayText(0, env.grid()->columnIndex("Provide_corp")), QString("佛山五金有限公司(张三)"));
        QCOMPARE(env.grid()->displayText(0, env.grid()->columnIndex("Default_price")), QString("2.50"));
    }

    // One data row per engine, so the add test runs on each backend.
    void addingSubCategories_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void addingSubCategories()
    {
        QFETCH(QString, engine);
        Env env(engine);
        // Under a category without goods: no question.
        env.focus(env.t.E);
        env.categoryDialog(true, "E1");
        env.run("Action_AddGroup");
        QCOMPARE(env.prompter.texts(), QStringList());
        // After a successful add, focus moves to the new category.
        const int e1 = env.list->cxDBTreeList1->focusedId();
        QCOMPARE(GoodsRecords::category(e1).parentId, env.t.E);
        QCOMPARE(GoodsRecords::category(e1).unit, QString("UN002"));
        QCOMPARE(GoodsRecords::category(e1).size, QString("10cm"));

        // Under a category with goods: one question; Cancel in the dialog
        // adds nothing and moves nothing.
        const QStringList before = goodsPlaces(env.book.db());
        env.focus(env.t.A);
        // The answer is queued before the action. The question comes before the dialog opens, so
        // it is recorded even when the dialog is cancelled.
        env.prompter.answer(QMessageBox::Yes);
        env.categoryDialog(false);
        env.run("Action_AddGroup");
        QCOMPARE(env.prompter.texts(),
                 QStringList{"该商品类别已含有商品记录，增加分类时，这些商品将会归类到新的分类下，要继续吗？"});
        QCOMPARE(goodsPlaces(env.book.db()), before);
        // Checks that no child category was created under A.
        QCOMPARE(Database::scalar(env.book.db(), "select count(*) from goods_group where parent_id=?", {env.t.A}).toInt(), 0);
        // OK: the goods move into the new sub-category.
        env.prompter.clear();
        env.prompter.answer(QMessageBox::Yes);
        env.categoryDialog(true, "A1");
        env.run("Action_AddGroup");
        // Focus is on the new A1 after the add, so the grid lists the three goods that moved
        // there.
        QCOMPARE(goodsPlaces(env.book.db()), QStringList({"SP00000001@A1", "SP00000002@A1", "SP00000003@B1",
                                                          "SP00000004@A1", "SP00000005@全部商品"}));
        QCOMPARE(gridCodes(*env.grid()), QStringList({"SP00000001", "SP00000002", "SP00000004"}));

        // Under a top-level category: asked while any goods exist; only the
        // goods filed in it directly move.
        env.prompter.clear();
        // SP00000005 is the only goods filed in the root itself, so it alone moves to the new
        // sub-category. SP00000001 stays in A1.
        env.focus(env.t.root);
        env.prompter.answer(QMessageBox::Yes);
        env.categoryDialog(true, "杂项");
        env.run("Action_AddGroup");
        // Exactly one question is shown for the root add.
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(goodsPlaces(env.book.db()).last(), QString("SP00000005@杂项"));
        QCOMPARE(goodsPlaces(env.book.db()).first(), QString("SP00000001@A1"));
    }

    // A category name of blanks or invisible characters only adds or renames
    // nothing, and no goods move; invisible characters inside a name go.
    void blankCategoryNames_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void blankCategoryNames()
    {
        QFETCH(QString, engine);
        Env env(engine);
        // Snapshots the goods places and the category count, so the three blank names can be shown
        // to change neither.
        const QStringList places = goodsPlaces(env.book.db());
        const int categories = Database::scalar(env.book.db(), "select count(*) from goods_group").toInt();
        env.focus(env.t.A);
        env.prompter.answer(QMessageBox::Yes);
        // The names tried are empty, then BOM plus space plus zero-width space, then space plus
        // word joiner on a rename of A.
        env.categoryDialog(true, "");
        env.run("Action_AddGroup");
        env.prompter.answer(QMessageBox::Yes);
        env.categoryDialog(true, "\uFEFF \u200B");
        env.run("Action_AddGroup");
        env.categoryDialog(true, " \u2060");
        env.run("Action_EditGroup");
        QCOMPARE(goodsPlaces(env.book.db()), places);
        QCOMPARE(Database::scalar(env.book.db(), "select count(*) from goods_group").toInt(), categories);
        QCOMPARE(GoodsRecords::category(env.t.A).name, QString("A"));

        // The invisible characters around and inside the name are dropped. The ordinary trailing
        // space is kept, giving "门类 ".
        env.categoryDialog(true, "\uFEFF门\u200B类 ");
        env.run("Action_EditGroup");
        QCOMPARE(GoodsRecords::category(env.t.A).name, QString("门类 "));
    }

    void deletingCategories()
    {
        Env env;
        // Clears the prompter on each call, so the returned texts belong only to this deletion.
        auto del = [&](int id) {
            env.prompter.clear();
            env.focus(id);
            env.run("Action_DeleteGroup");
            return env.prompter.texts();
        };
        // B still has sub-categories. This check comes before the goods check.
        QCOMPARE(del(env.t.B), QStringList{"删除该类别前，请删除该类别的所有分类，或者把这些分类移动到其他类别下再进行删除该类别！"});
        const QStringList goodsMessage{"删除该类别前，请删除该类别里面的所有商品记录，或者把这些商品记录移动到其他类别后再删除该类别！"};
        QCOMPARE(del(env.t.A), goodsMessage);
        // A top-level category counts all goods as its own, so root2 is refused while any goods
        // exist.
        QCOMPARE(del(env.t.root2), goodsMessage);  // lists all goods
        // Answering No keeps E. The id check shows it still exists, and Yes then removes it.
        env.prompter.answer(QMessageBox::No);
        QCOMPARE(del(env.t.E), QStringList{"确实要删除该商品类别吗？"});
        QVERIFY(GoodsRecords::category(env.t.E).id);
        env.prompter.answer(QMessageBox::Yes);
        del(env.t.E);
        QVERIFY(!GoodsRecords::category(env.t.E).id);
        // The form's model is reselected, so it sees the emptied goods table. The remaining
        // refusal for root2 is that it is a root.
        Database::exec(env.book.db(), "delete from goods");
        env.list->ADOTable_Goods->select();
        QCOMPARE(del(env.t.root2), QStringList{"根目录无法删除"});
    }

    void draggingCategories()
    {
        Env env;
        CategoryTreeWidget* tree = env.list->cxDBTreeList1;
        // Starts a category drag from source, resets the status bar to "-" so an untouched hint
        // can be detected, and focuses the target. It then returns whether the drop would be
        // accepted. The true argument marks a category drag; draggingGoods passes false for goods.
        auto dragOver = [&](int source, int target) {
            env.focus(source);
            env.list->cxDBTreeList1StartDrag();
            env.list->dxStatusBar1->setText("-");
            env.focus(target);  // the node under the mouse becomes the focused one
            return env.list->cxDBTreeList1DragOver(target, true);
        };
        // A top-level category cannot be dragged, and no hint is written.
        QVERIFY(!dragOver(env.t.root2, env.t.E));
        QCOMPARE(env.list->statusText(), QString("-"));  // no hint
        // A holds goods, so no category may be dropped into it.
        QVERIFY(!dragOver(env.t.E, env.t.A));
        QCOMPARE(env.list->statusText(), QString("提示：只能把商品类别拖放到没有商品记录的类别中！"));
        QVERIFY(!dragOver(env.t.B, env.t.B2));
        QCOMPARE(env.list->statusText(), QString("提示：不能把类别拖放到它自己或它的下级类别中！"));
        QVERIFY(dragOver(env.t.E, env.t.root2));  // top-level lists all goods, still accepted
        QCOMPARE(env.list->statusText(), QString("提示：可以拖放"));
        // The drop moves E under root2. EndDrag puts the location text back in the status bar.
        env.list->cxDBTreeList1DragDrop(env.t.root2, true);
        env.list->cxDBTreeList1EndDrag();
        QCOMPARE(GoodsRecords::category(env.t.E).parentId, env.t.root2);
        QCOMPARE(env.list->statusText(), QString("您的位置：基础资料 >>> 基础商品管理"));
        QVERIFY(dragOver(env.t.B2, env.t.E));
        env.list->cxDBTreeList1DragDrop(env.t.E, true);
        QCOMPARE(GoodsRecords::category(env.t.B2).parentId, env.t.E);
        // root2 is level 0 and E level 1, so B2 is now at level 2.
        QCOMPARE(tree->level(env.t.B2), 2);
        // Id 0, with no node under the mouse, is refused and leaves the status text alone.
        QVERIFY(!env.list->cxDBTreeList1DragOver(0, true));
        QCOMPARE(env.list->statusText(), QString("您的位置：基础资料 >>> 基础商品管理"));
    }

    void draggingGoods()
    {
        Env env;
        env.focus(env.t.A);
        env.select({"SP00000001", "SP00000002", "SP00000004"});
        // The selected source rows of A are handed to the drag.
        env.list->cxGrid1DBTableView1StartDrag(env.grid()->selectedSourceRows());
        env.focus(env.t.B);
        QVERIFY(!env.list->cxDBTreeList1DragOver(env.t.B, false));
        QCOMPARE(env.list->statusText(), QString("提示：只能把商品拖放到没有子类的商品类别中！"));
        // The message shows the drop on B moves nothing; the later places list still has all three
        // goods outside B.
        env.list->cxDBTreeList1DragDrop(env.t.B, false);  // dropped anyway
        QCOMPARE(env.prompter.texts(), QStringList{"该商品类别下面还有分类，不能归类到该商品类别下"});
        env.focus(env.t.E);
        QVERIFY(env.list->cxDBTreeList1DragOver(env.t.E, false));
        env.list->cxDBTreeList1DragDrop(env.t.E, false);
        // After the drop, focus returns to the source category A, which the drop on E has emptied.
        env.list->cxGrid1DBTableView1EndDrag();
        QCOMPARE(goodsPlaces(env.book.db()), QStringList({"SP00000001@E", "SP00000002@E", "SP00000003@B1",
                                                          "SP00000004@E", "SP00000005@全部商品"}));
        // Back on the source category, which is empty now.
        QCOMPARE(env.list->cxDBTreeList1->focusedId(), env.t.A);
        QCOMPARE(gridCodes(*env.grid()), QStringList());
    }

    void searching()
    {
        Env env;
        env.focus(env.t.A);
        // A search jumps focus to the root, so it covers all goods whatever category was focused.
        env.list->cxTextEdit_Filter->setText("螺");
        env.list->cxButton2->click();
        QCOMPARE(env.list->cxDBTreeList1->focusedId(), env.t.root);
        QCOMPARE(gridCodes(*env.grid()), QStringList({"SP00000001", "SP00000002"}));
        env.list->cxTextEdit_Filter->setText("c-03");  // maker's code, any letter case
        env.list->cxButton2->click();
        QCOMPARE(gridCodes(*env.grid()), QStringList({"SP00000003"}));
        // Only SP00000005 matches "5".
        env.list->cxTextEdit_Filter->setText("5");
        env.list->cxButton2->click();
        QCOMPARE(gridCodes(*env.grid()), QStringList({"SP00000005"}));
        // A filter of spaces only lists all five goods again.
        env.list->cxTextEdit_Filter->setText("   ");
        env.list->cxButton2->click();
        QCOMPARE(gridCodes(*env.grid()).size(), 5);
        env.list->cxTextEdit_Filter->setText("螺母");
        env.list->cxButton2->click();
        env.focus(env.t.B1);
        // cxButton3 clears the search. Focus goes back to the root with every goods listed, even
        // though B1 was focused.
        env.list->cxButton3->click();
        QCOMPARE(env.list->cxDBTreeList1->focusedId(), env.t.root);
        QCOMPARE(gridCodes(*env.grid()).size(), 5);
    }

    // On opening, every column is as wide as the texts of the rows in view,
    // also when the list is long.
    void columnsFitShownTexts()
    {
        // Builds the book by hand, because the extra goods must exist before the form opens and
        // sizes its columns.
        TestBook book;
        const Tree t = makeTree(book.db());
        CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), "管理员组");
        const QString longName = QString("加长型不锈钢重型液压缓冲闭门器（带定位功能）").repeated(2);
        // Adds SP00000006 to SP00000399 to A, all named with one short name except SP00000007,
        // which gets the doubled long name.
        for (int i = 6; i < 400; ++i)
            addGoods(book.db(), QString("SP%1").arg(i, 8, 10, QChar('0')), i == 7 ? longName : "合页", t.A);
        Database::exec(book.db(), "update goods set Goods_size = 'M8×40×120（加厚型，镀锌）' where code = 'SP00000003'");
        ScriptedPrompter prompter;
        Tbase_goods_frm list;
        list.show();
        QTableView* view = list.cxGrid1DBTableView1->view();
        const QFontMetrics fm(view->font());
        int checked = 0;
        // Checks only rows whose top lies inside the viewport and skips hidden columns. The width
        // must strictly exceed the text's advance.
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            if (view->visualRect(view->model()->index(r, 0)).top() > view->viewport()->height())
                break;
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                if (view->isColumnHidden(c))
                    continue;
                const QString text = view->model()->index(r, c).data().toString();
                QVERIFY2(fm.horizontalAdvance(text) < view->columnWidth(c), qPrintable(text));
                ++checked;
            }
        }
        // Guards against a loop that checks almost nothing: more than 70 cells, for example 7 rows
        // of 10 columns.
        QVERIFY(checked > 7 * 10);
        // The root lists goods in code order, so row 6 is SP00000007 with the long name.
        QCOMPARE(view->model()->index(6, 1).data().toString(), longName);
    }

    // Goods go with the pictures of every deleted record, after the records.
    void deletingGoods()
    {
        Env env;
        // putPicture writes the file into PictureFolder and returns its bytes. shared.jpg is later
        // compared against these bytes.
        const QByteArray keep = putPicture("shared.jpg");
        putPicture("SP00000001.jpg");
        putPicture("SP00000002.jpg");
        Database::exec(env.book.db(), "update goods set PicturePath=code || '.jpg' where code in ('SP00000001', 'SP00000002')");
        Database::exec(env.book.db(), "update goods set PicturePath='shared.jpg' where code in ('SP00000003', 'SP00000004')");
        env.list->ADOTable_Goods->select();
        env.run("Action_DeleteGoods");
        // With nothing selected, delete only reports that goods must be chosen.
        env.grid()->selectSourceRows({});
        env.prompter.clear();
        env.run("Action_DeleteGoods");
        QCOMPARE(env.prompter.texts(), QStringList{"请选择商品进行删除"});
        env.select({"SP00000001", "SP00000002", "SP00000004", "SP00000005"});
        // Answering No deletes neither rows nor pictures.
        env.prompter.answer(QMessageBox::No);
        env.run("Action_DeleteGoods");
        QCOMPARE(gridCodes(*env.grid()).size(), 5);
        QVERIFY(QFile::exists(PictureFolder + "SP00000001.jpg"));
        env.prompter.answer(QMessageBox::Yes);
        // After Yes, SP00000001 and 2 lose their own pictures. shared.jpg survives, even though
        // SP00000004 used it, because SP00000003 also does.
        env.run("Action_DeleteGoods");
        QCOMPARE(env.prompter.texts().last(), QString("确定要删除选中的商品吗？"));
        QCOMPARE(gridCodes(*env.grid()), QStringList({"SP00000003"}));
        QVERIFY(!QFile::exists(PictureFolder + "SP00000001.jpg"));
        QVERIFY(!QFile::exists(PictureFolder + "SP00000002.jpg"));
        QCOMPARE(readFile(PictureFolder + "shared.jpg"), keep);  // SP00000003 still shows it
    }

    void addingGoods()
    {
        Env env;
        // B has sub-categories, so adding goods is refused before any editor opens.
        env.focus(env.t.B);
        env.run("Action_AddGoods");
        QCOMPARE(env.prompter.texts(), QStringList{"只能在没有子类的商品类别里增加商品！"});
        QVERIFY(env.opener.opened.isEmpty());
        int rowsSeen = -1, category = 0;
        QString code, person;
        // The handler runs while the editor would be open and records the new row as the form
        // prepared it. rowsSeen is 1 because E has no goods; the code follows SP00000005; the
        // category is E; and the key-in person is the current user.
        env.opener.on("Tfrm_Goods_edit", [&](const QVariantMap&) {
            BatchTableModel* m = env.list->ADOTable_Goods;
            const int row = env.list->currentGoodsRow();
            rowsSeen = m->rowCount();
            code = m->value(row, "code").toString();
            category = m->value(row, "Goods_class").toInt();
            person = m->value(row, "Keyin_person").toString();
            return ScreenOpener::Result{true, QDialog::Accepted, {}};
        });
        env.focus(env.t.E);
        env.run("Action_AddGoods");
        // Adding passes EditMode 2 to the editor.
        QCOMPARE(env.opener.opened.last().fields["EditMode"].toInt(), 2);
        QCOMPARE(rowsSeen, 1);
        QCOMPARE(code, QString("SP00000006"));
        QCOMPARE(category, env.t.E);
        QCOMPARE(person, QString::fromUtf16(BookSchema::kSuperUser));
        // The editor closed without saving: nothing stays.
        QCOMPARE(env.list->ADOTable_Goods->rowCount(), 0);
        QVERIFY(!env.list->ADOTable_Goods->isModified());
        // Editing opens the editor on the current row in its own mode.
        env.focus(env.t.A);
        // Editing returns modal result 1, with no values.
        env.opener.on("Tfrm_Goods_edit", [](const QVariantMap&) { return ScreenOpener::Result{true, 1, {}}; });
        // A double-click in maintenance mode opens the editor, with no EditMode field.
        emit env.grid()->cellDoubleClicked(env.list->currentGoodsRow());
        QCOMPARE(env.opener.opened.last().screen, QString("Tfrm_Goods_edit"));
        QVERIFY(!env.opener.opened.last().fields.contains("EditMode"));
    }

    void picturePreview()
    {
        Env env;
        // Only SP00000002 gets a picture file. SP00000001's path names a file that does not exist,
        // and SP00000004 has no path, so each gets a different caption.
        putPicture("SP00000002.jpg");
        Database::exec(env.book.db(), "update goods set PicturePath=code || '.jpg' where code in ('SP00000001', 'SP00000002')");
        env.focus(env.t.A);
        GoodsPictureBox* box = env.list->cxImage_GoodsPriview;
        env.grid()->setCurrentSourceRow(env.grid()->sourceRow(0));  // SP00000001: file missing
        QCOMPARE(box->caption(), QString("找不到商品图片"));
        env.list->cxImage_GoodsPriviewClick();
        QCOMPARE(env.prompter.texts(), QStringList{"该商品没有图片"});
        env.grid()->setCurrentSourceRow(env.grid()->sourceRow(1));  // SP00000002
        QVERIFY(!box->picture().isNull());
        env.list->cxImage_GoodsPriviewClick();
        // Clicking a shown picture opens the viewer. The save name is built from the code and name
        // joined by an underscore.
        QCOMPARE(env.opener.screens(), QStringList{"TSys_ViewPicture_Frm"});
        QCOMPARE(env.opener.opened[0].fields["SaveAsName"].toString(), QString("SP00000002_螺母"));
        env.grid()->setCurrentSourceRow(env.grid()->sourceRow(2));  // SP00000004: none
        QCOMPARE(box->caption(), QString("还没指定商品图片"));

        // The remark preview: a second line under each row.
        QTableView* view = env.grid()->view();
        // cxCheckBox1 switches the remark preview on and off, and the row height follows it.
        const int plain = view->rowHeight(0);
        env.list->cxCheckBox1->setChecked(true);
        QVERIFY(view->rowHeight(0) > plain);
        env.list->cxCheckBox1->setChecked(false);
        QCOMPARE(view->rowHeight(0), plain);
    }

    // The picker: add twice, remove, finish; closing otherwise is Cancel.
    void basket()
    {
        Env env("sqlite", 1);
        Tbase_goods_frm& l = *env.list;
        QVERIFY(l.Panel_SelectGoods->isVisible());
        // The add and remove buttons stay disabled until rows are selected on their side.
        QVERIFY(!l.cxButton_Select_in->isEnabled());
        QVERIFY(!l.cxButton_Select_out->isEnabled());
        env.focus(env.t.A);
        env.select({"SP00000004", "SP00000001"});
        QVERIFY(l.cxButton_Select_in->isEnabled());
        l.cxButton_Select_in->click();
        env.focus(env.t.root);
        env.select({"SP00000001", "SP00000005", "SP00000003"});
        // SelectedGoods lists "code=name" in code order. SP00000001, added twice, appears once.
        l.cxButton_Select_in->click();  // SP00000001 again: one line
        QCOMPARE(l.SelectedGoods(), QStringList({"SP00000001=螺丝", "SP00000003=合页", "SP00000004=垫片",
                                                 "SP00000005=门锁"}));
        // A double-click adds too.
        env.select({"SP00000002"});
        // In picker mode a double-click adds to the basket instead of opening the editor.
        emit l.cxGrid1DBTableView1->cellDoubleClicked(l.currentGoodsRow());
        QCOMPARE(l.SelectedGoods().size(), 5);
        QVERIFY(env.opener.opened.isEmpty());
        // Remove two lines.
        QTreeWidget* b = l.cxMCListBox_Select_goods;
        b->topLevelItem(0)->setSelected(true);
        b->topLevelItem(2)->setSelected(true);
        QVERIFY(l.cxButton_Select_out->isEnabled());
        l.cxButton_Select_out->click();
        // After the removal nothing in the basket is selected, so the remove button turns off
        // again.
        QVERIFY(!l.cxButton_Select_out->isEnabled());
        QCOMPARE(l.SelectedGoods(), QStringList({"SP00000002=螺母", "SP00000004=垫片", "SP00000005=门锁"}));
        l.cxButton_SelectGoodsFinish->click();
        QCOMPARE(l.result(), int(QDialog::Accepted));

        // The picker contract through the opener.
        ScreenOpener::install(nullptr);
        // The zero-delay timer fires once the screen is open. fill clicks the first row's second
        // column and adds that row. The screen then closes through the finish button or close(),
        // and open() asks for the SelectedGoods value.
        const auto finish = [](bool viaButton, bool fill) {
            Tbase_goods_frm* p = nullptr;
            QTimer::singleShot(0, [&] {
                p = base_goods_frm;
                if (fill) {
                    QTableView* v = p->cxGrid1DBTableView1->view();
                    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(0, 1)).center());
                    p->cxButton_Select_in->click();
                }
                if (viaButton)
                    p->cxButton_SelectGoodsFinish->click();
                else
                    p->close();
            });
            return ScreenOpener::instance().open("Tbase_goods_frm", {{"SelectMode", 1}}, {"SelectedGoods"});
        };
        // Closing the window counts as Rejected even with a filled basket.
        ScreenOpener::Result r = finish(false, true);
        QVERIFY(r.opened);
        QCOMPARE(r.modalResult, int(QDialog::Rejected));
        // Finishing with an empty basket is still OK and returns an empty list.
        r = finish(true, false);
        QVERIFY(r.ok());
        QCOMPARE(r.values["SelectedGoods"].toStringList(), QStringList());
        r = finish(true, true);
        QVERIFY(r.ok());
        QCOMPARE(r.values["SelectedGoods"].toStringList().size(), 1);
    }

    void maintenanceHasNoBasket()
    {
        Env env;
        // Maintenance mode hides the basket and the finish button.
        QVERIFY(!env.list->Panel_SelectGoods->isVisible());
        QVERIFY(!env.list->cxButton_SelectGoodsFinish->isVisible());
        // SpeedButton1 closes the form with Rejected.
        env.list->SpeedButton1->click();
        QCOMPARE(env.list->result(), int(QDialog::Rejected));
        QVERIFY(ScreenOpener::isRegistered("Tbase_goods_frm"));
    }

    // The commands are filed in a new book and checked before they run.
    void rights()
    {
        Env env;
        QSqlDatabase db = env.book.db();
        // A new book files nine operations for the goods list. The editor's save action is filed
        // under the list's edit-goods action.
        QCOMPARE(Database::scalar(db, "select count(*) from Sys_Operation_Table where Form_Name='base_goods_frm'").toInt(), 9);
        QCOMPARE(Database::scalar(db, "select Parent_Model from Sys_Operation_Table where Form_Name='frm_goods_edit' "
                                      "and Action_Name='action_save'")
                     .toString(),
                 QString("action_editgoods"));
        // A sales user lacks the delete right. The refusal text appears, and A still lists its
        // three goods.
        CurrUser->SetValues("售货员", "销售组");
        env.focus(env.t.A);
        env.select({"SP00000001"});
        env.run("Action_DeleteGoods");
        QCOMPARE(env.prompter.texts(), QStringList{kNoRightText});
        QCOMPARE(gridCodes(*env.grid()).size(), 3);
    }
};

// Creates the application and runs each private slot, with one row per engine where a _data slot
// exists. The moc include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(tst_GoodsList)
#include "tst_goodslist.moc"
