/*
 * Tests of the category trees on the customer and supplier list screens, each run once per
 * database engine. makeTree builds, in a fresh book, categories A, B with B1 and B2, and E under
 * the root, plus five members. Each test calls the screen's button and drag handlers directly
 * while a ScriptedPrompter answers the questions in order. The tables are then compared with
 * expected lists through treeShape and memberPlaces, both sorted so the order of ids does not
 * matter. operations is table-driven: a row gives the operation, the focused and target
 * categories, the answers, the expected prompts and status text, and the resulting shape and
 * member places.
 */
#include "AppError.h"
#include "MasterdataFixture.h"
#include "ScriptedPrompter.h"
#include "frm_Client_List.h"
#include "frm_Provider_List.h"

#include <QTest>

using namespace fixture;

// The category trees of the customer and supplier lists, on a real book.
class tst_CategoryTree : public QObject {
    Q_OBJECT

    static QStringList baseShape()
    {
        // The fixture tree as sorted treeShape entries; the root 全部客户 reports its parent id as -1.
        return {"A<全部客户", "B1<B", "B2<B", "B<全部客户", "E<全部客户", "全部客户<-1"};
    }
    // Members by code: four in A and one in B1.
    static QStringList basePlaces() { return {"00001@A", "00002@A", "00003@B1", "00004@A", "00005@A"}; }

    // Returns a sorted copy, matching the order treeShape produces.
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    void operations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("shape");
        QTest::addColumn<QStringList>("places");

        const QString root = "全部客户";
        const QString ask = "该客户类别已含有客户记录，增加分类时，这些商品将会归类到新的分类下，要继续吗？";
        const QString name = "请输入客户类别名称：";
        const QString rootMsg = "不能删除或修改根目录";
        const QString normal = "您的位置：基础资料 >>> 往来单位管理";
        const QStringList base = baseShape();
        const QStringList places = basePlaces();
        // Builds an expected shape from a list by removing one entry and adding another, then
        // sorting; with(base, "E<B2", "E<全部客户") describes E moved from the root to B2.
        auto with = [&](QStringList l, const QString& add, const QString& drop = {}) {
            if (!drop.isEmpty())
                l.removeAll(drop);
            if (!add.isEmpty())
                l << add;
            return sorted(l);
        };

        // The root can be neither renamed nor deleted; only a message is shown and the tables stay
        // as built.
        QTest::newRow("rename root") << "rename" << root << "" << QStringList() << QStringList{rootMsg} << ""
                                     << base << places;
        QTest::newRow("delete root") << "delete" << root << "" << QStringList() << QStringList{rootMsg} << ""
                                     << base << places;
        // A category is deleted only when it has no sub-categories and no members, and then only
        // after Yes.
        QTest::newRow("delete non-leaf")
            << "delete" << "B" << "" << QStringList()
            << QStringList{"删除该类别前，请删除该类别的所有分类，或者把这些分类移动到其他类别后再进行删除！"} << ""
            << base << places;
        QTest::newRow("delete with members")
            << "delete" << "A" << "" << QStringList()
            << QStringList{"删除该类别前，请删除该类别里面的所有客户记录，或者把这些客户记录移动到其他类别后再进行删除！"}
            << "" << base << places;
        QTest::newRow("delete empty leaf, Yes") << "delete" << "E" << "" << QStringList{"Yes"}
                                                << QStringList{"确实要删除该客户类别吗？"} << ""
                                                << with(base, {}, "E<全部客户") << places;
        QTest::newRow("delete empty leaf, No") << "delete" << "E" << "" << QStringList{"No"}
                                               << QStringList{"确实要删除该客户类别吗？"} << "" << base << places;
        // Adding under A, which holds members, asks first; Yes and the name A1 create A1 under A
        // and move all four of A's members into it.
        QTest::newRow("add, move with Yes")
            << "add" << "A" << "" << QStringList{"Yes", "text:A1"} << QStringList{ask, name} << ""
            << with(base, "A1<A") << QStringList{"00001@A1", "00002@A1", "00003@B1", "00004@A1", "00005@A1"};
        QTest::newRow("add, move with No") << "add" << "A" << "" << QStringList{"No"} << QStringList{ask} << ""
                                           << base << places;
        // Cancelling the name question after Yes creates nothing and moves nothing.
        QTest::newRow("add, Yes then no name") << "add" << "A" << "" << QStringList{"Yes", "cancel"}
                                               << QStringList{ask, name} << "" << base << places;
        QTest::newRow("add under root asks nothing")
            << "add" << root << "" << QStringList{"text:N"} << QStringList{name} << "" << with(base, "N<全部客户")
            << places;
        QTest::newRow("add under empty leaf") << "add" << "E" << "" << QStringList{"text:E1"} << QStringList{name}
                                              << "" << with(base, "E1<E") << places;
        // A name of only blanks creates nothing, while the rename row shows that leading and
        // trailing blanks and a quote are kept.
        QTest::newRow("add with a blank name") << "add" << "E" << "" << QStringList{"text:   "}
                                               << QStringList{name} << "" << base << places;
        QTest::newRow("rename keeps blanks and quotes")
            << "rename" << "E" << "" << QStringList{"text: E'1 "} << QStringList{"请输入类别名称："} << ""
            << with(base, " E'1 <全部客户", "E<全部客户") << places;
        // Drag rows: status is the text shown while over the target, and only "提示：可以拖放" means the
        // drop is accepted.
        QTest::newRow("drop onto a descendant") << "drag" << "B" << "B1" << QStringList() << QStringList()
                                                << "提示：不能把类别拖放到它自己或它的下级类别中！" << base << places;
        QTest::newRow("drop onto itself") << "drag" << "B" << "B" << QStringList() << QStringList()
                                          << "提示：不能把类别拖放到它自己或它的下级类别中！" << base << places;
        QTest::newRow("drop onto a category with members")
            << "drag" << "E" << "A" << QStringList() << QStringList()
            << "提示：只能把客户类别拖放到没有客户记录的类别中！" << base << places;
        QTest::newRow("drop onto an empty category") << "drag" << "E" << "B2" << QStringList() << QStringList()
                                                     << "提示：可以拖放" << with(base, "E<B2", "E<全部客户") << places;
        QTest::newRow("drop onto the root") << "drag" << "B1" << root << QStringList() << QStringList()
                                            << "提示：可以拖放" << with(base, "B1<全部客户", "B1<B") << places;
        // Dragging the root is not treated as a drag, so the status keeps the normal location
        // text.
        QTest::newRow("drag the root") << "drag" << root << "E" << QStringList() << QStringList() << normal << base
                                       << places;
    }
    void operations()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, op);
        QFETCH(QString, focus);
        QFETCH(QString, target);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, prompts);
        QFETCH(QString, status);
        QFETCH(QStringList, shape);
        QFETCH(QStringList, places);

        Book book(engine);
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        const QHash<QString, int> ids{{"全部客户", t.root}, {"A", t.A}, {"B", t.B}, {"B1", t.B1}, {"B2", t.B2}, {"E", t.E}};
        ScriptedPrompter prompter;
        // Answers are queued in row order: Yes and No answer buttons, cancel closes an input box,
        // and a "text:" entry types what follows its five-character prefix.
        for (const QString& a : answers) {
            if (a == "Yes")
                prompter.answer(QMessageBox::Yes);
            else if (a == "No")
                prompter.answer(QMessageBox::No);
            else if (a == "cancel")
                prompter.answerCancel();
            else
                prompter.answerText(a.mid(5));
        }

        TForm_Client_List list;
        list.InitForm();
        auto* tree = list.cxDBTreeList2;
        // The operation acts on the focused category; the names map to the ids makeTree returned,
        // with the root at id 1.
        tree->focusId(ids.value(focus));
        if (op == "add")
            list.SpeedButton3Click();
        else if (op == "rename")
            list.SpeedButton6Click();
        else if (op == "delete")
            list.SpeedButton7Click();
        else {
            // A category drag is played as the screen sees it: start from the focused node, focus
            // the target as the mouse would, and ask whether the drop is allowed.
            list.cxDBTreeList2StartDrag();
            tree->focusId(ids.value(target));  // the node under the mouse is focused
            const bool accepted = list.cxDBTreeList2DragOver(ids.value(target), true);
            QCOMPARE(list.statusText(), status);
            QCOMPARE(accepted, status == "提示：可以拖放");
            // A drop that reaches the tree anyway is held to the same rules.
            list.cxDBTreeList2DragDrop(ids.value(target), true);
            list.cxDBTreeList2EndDrag();
            QCOMPARE(list.statusText(), QString("您的位置：基础资料 >>> 往来单位管理"));
        }
        QCOMPARE(prompter.texts(), prompts);
        QCOMPARE(treeShape(book.db(), "Client_group"), shape);
        QCOMPARE(memberPlaces(book.db(), "Client_group", "Client"), places);
        // Only the root is a root; the tree on the screen shows what the table holds.
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client_group where CorpType=0").toInt(), 1);
        QCOMPARE(tree->topLevelItemCount(), 1);
        int nodes = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++nodes;
        QCOMPARE(nodes, shape.size());
    }

    void newCategoryTakesItsOwnIdAndMovesInOneStep()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        // A category with an id above the ones the table will hand out next.
        Database::exec(book.db(), "insert into Client_group (id, Class_name, Parent_id, ico_no, CorpType) "
                                  "values (1000, 'Z', 1, 0, 1)");
        ScriptedPrompter prompter;
        prompter.answer(QMessageBox::Yes);
        prompter.answerText("A1");
        TForm_Client_List list;
        list.InitForm();
        list.cxDBTreeList2->focusId(t.A);
        list.SpeedButton3Click();
        const int a1 = Database::scalar(book.db(), "select id from Client_group where Class_name='A1'").toInt();
        QVERIFY(a1 != 1000);
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client where GroupClass=?", {a1}).toInt(), 4);
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client where GroupClass=1000").toInt(), 0);
        // The new category is focused and shows the moved members.
        QCOMPARE(list.cxDBTreeList2->focusedId(), a1);
        QCOMPARE(list.cxGrid1DBTableView1->rowCountShown(), 4);

        // A failed move leaves no new category behind: the insert and the
        // move are one transaction.
        Database::exec(book.db(), "update Client set GroupClass=? where GroupClass=?", {t.E, a1});
        // The member update is made to fail: on SQLite a trigger aborts any update of Client; on
        // PostgreSQL a check refuses GroupClass 9999 and the next category id defaults to 9999, so
        // moving members into the new category breaks the check.
        Database::exec(book.db(), book.isPostgres() ? "alter table Client add constraint no_move check (GroupClass <> 9999)"
                                                    : "create trigger no_move before update on Client "
                                                      "begin select raise(abort, 'move refused'); end");
        if (book.isPostgres())
            Database::exec(book.db(), "alter table Client_group alter column id set default 9999");
        list.InitForm();
        list.cxDBTreeList2->focusId(t.E);
        prompter.answer(QMessageBox::Yes);
        prompter.answerText("E1");
        // The handler throws DbError; afterwards no E1 exists and E still holds four members, so
        // the insert was undone with the move.
        QVERIFY_THROWS_EXCEPTION(DbError, list.SpeedButton3Click());
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client_group where Class_name='E1'").toInt(), 0);
        QCOMPARE(Database::scalar(book.db(), "select count(*) from Client where GroupClass=?", {t.E}).toInt(), 4);
    }

    void droppingMembersMovesExactlyThose()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        ScriptedPrompter prompter;
        TForm_Client_List list;
        list.InitForm();
        DataGrid* grid = list.cxGrid1DBTableView1;
        list.cxDBTreeList2->focusId(t.A);
        // A's four members are shown with the highest code first.
        QCOMPARE(gridValues(*grid, "Corp_code"), QStringList({"00005", "00004", "00002", "00001"}));

        // Three of A's four members, dragged onto the empty leaf E.
        QList<int> rows;
        // Every member but 00004 is selected, by model row.
        for (int r = 0; r < grid->rowCountShown(); ++r)
            if (grid->sourceValue(grid->sourceRow(r), "Corp_code").toString() != "00004")
                rows << grid->sourceRow(r);
        grid->selectSourceRows(rows);
        list.cxGrid1DBTableView1StartDrag(grid->selectedSourceRows());
        // Members may go only into a category without sub-categories, so passing over B is refused
        // with its own status text, while E is accepted.
        list.cxDBTreeList2->focusId(t.B);  // passing over a category with sub-categories
        QVERIFY(!list.cxDBTreeList2DragOver(t.B, false));
        QCOMPARE(list.statusText(), QString("提示：只能把客户拖放到没有子类的客户类别中！"));
        list.cxDBTreeList2->focusId(t.E);
        QVERIFY(list.cxDBTreeList2DragOver(t.E, false));
        QCOMPARE(list.statusText(), QString("提示：可以拖放"));
        list.cxDBTreeList2DragDrop(t.E, false);
        list.cxGrid1DBTableView1EndDrag();
        QCOMPARE(memberPlaces(book.db(), "Client_group", "Client"),
                 QStringList({"00001@E", "00002@E", "00003@B1", "00004@A", "00005@E"}));
        // The drag source is focused again and shows what is left in it.
        QCOMPARE(list.cxDBTreeList2->focusedId(), t.A);
        QCOMPARE(gridValues(*grid, "Corp_code"), QStringList({"00004"}));
        QCOMPARE(list.statusText(), QString("您的位置：基础资料 >>> 往来单位管理"));

        // A drop that still reaches a category with sub-categories changes nothing.
        grid->selectSourceRows({0});
        list.cxGrid1DBTableView1StartDrag(grid->selectedSourceRows());
        list.cxDBTreeList2->focusId(t.B);
        list.cxDBTreeList2DragDrop(t.B, false);
        list.cxGrid1DBTableView1EndDrag();
        QCOMPARE(prompter.texts(), QStringList({"因为这个类别还有下一层类别，所以不能归类到这个客户类别下"}));
        QCOMPARE(memberPlaces(book.db(), "Client_group", "Client"),
                 QStringList({"00001@E", "00002@E", "00003@B1", "00004@A", "00005@E"}));
    }

    // The supplier screen runs the same handlers on Provider_group and Provider; its question text
    // matches the customer one, while the name prompt and the input title differ.
    void supplierTreeUsesItsTablesAndTexts()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        const Tree t = makeTree(book.db(), "Provider_group", "Provider");
        ScriptedPrompter prompter;
        prompter.answer(QMessageBox::Yes);
        prompter.answerText("A1");
        TForm_Provider_List list;
        list.InitForm();
        // The root is focused at first, and it shows every supplier, from all categories.
        QCOMPARE(list.cxGrid1DBTableView1->rowCountShown(), 5);  // the root shows every supplier
        list.cxDBTreeList2->focusId(t.A);
        list.SpeedButton3Click();
        QCOMPARE(prompter.texts(), QStringList({"该客户类别已含有客户记录，增加分类时，这些商品将会归类到新的分类下，要继续吗？",
                                                "请输入类别名称："}));
        QCOMPARE(prompter.shown.last().title, QString("增加类别"));
        QCOMPARE(memberPlaces(book.db(), "Provider_group", "Provider"),
                 QStringList({"00001@A1", "00002@A1", "00003@B1", "00004@A1", "00005@A1"}));
        // The customer category table still holds only its root, so the supplier screen wrote
        // nothing there.
        QCOMPARE(treeShape(book.db(), "Client_group"), QStringList({"全部客户<-1"}));
    }
};

QTEST_MAIN(tst_CategoryTree)
#include "tst_categorytree.moc"
