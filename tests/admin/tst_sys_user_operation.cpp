/*
 * Checks the users, groups and rights rules of UserRights on a seeded test book, and drives the
 * TSys_User_Operation_Frm screen with mouse clicks and key presses. Each test runs once per
 * database engine row. It builds a fresh Book, which seeds groups, users and rights rows and logs
 * in as 总控账户 of 管理员组, before it creates the form, because the form reads the book when it is
 * shown. A ScriptedPrompter in each test collects the message boxes so the test can compare their
 * texts and script their answers. mayRun swaps the logged-in user for a moment to ask
 * CheckActionRight, and clickNode and clickExpander turn tree items into viewport click points.
 */
#include "ActionList.h"
#include "AppError.h"
#include "Database.h"
#include "GuiSupport.h"
#include "Login.h"
#include "PasswordHash.h"
#include "Public_unit.h"
#include "ScriptedPrompter.h"
#include "Sys_User_Operation.h"
#include "TestBook.h"
#include "UserRights.h"
#include "zqDialog_RunTimeInfo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <functional>

// Users, groups and rights: the rules on a real book, and the screen driven
// by clicks and keys.
//
// Fixture (besides the seeded 管理员组 and 总控账户):
//   groups 销售组 (holds action20 twice), Sales, 空组 (holds action20)
//   users  张三 in 销售组, bob in "SALES" (= Sales), 王五 in 不存在组 (no such group)
class tst_SysUserOperation : public QObject {
    Q_OBJECT

    struct Book : TestBook {
        // Ids of main_frm's commands action20, action21 and action24, looked up in the constructor
        // before the rights rows are inserted, because those rows need action20's id.
        int action20 = 0, action21 = 0, action24 = 0;
        explicit Book(const QString& engine) : TestBook(engine)
        {
            const QSqlDatabase d = db();
            // Inserts one Sys_user row. In this fixture, type 0 rows are groups whose User_Group
            // is "0", and type 1 rows are users whose User_Group names their group.
            auto add = [&](const char* name, const char* group, int type) {
                Database::exec(d, "insert into Sys_user (User_name, User_Group, type, Remark) values (?,?,?,'')",
                               {QString::fromUtf8(name), QString::fromUtf8(group), type});
            };
            add("销售组", "0", 0);
            add("Sales", "0", 0);
            add("空组", "0", 0);
            add("张三", "销售组", 1);
            // bob's group is written "SALES" while the group row is "Sales", so every group lookup
            // in these tests must ignore letter case.
            add("bob", "SALES", 1);
            // 王五 names a group with no row, so the user tree has to place him at the top.
            add("王五", "不存在组", 1);
            action20 = idOf("action20");
            action21 = idOf("action21");
            action24 = idOf("action24");
            // 销售组 gets action20 twice on purpose: loadRights, held and the screen must each show
            // that duplicate as one command.
            for (const char* g : {"销售组", "销售组", "空组"})
                Database::exec(d, "insert into Sys_user_Operation (User_name, Action_id) values (?,?)",
                               {QString::fromUtf8(g), action20});
            // Logs in as the super user of the administrators' group, so the form opens on 管理员组
            // and saving rights is allowed unless a test logs in as someone else.
            CurrUser->SetValues(QString::fromUtf16(u"总控账户"), QString::fromUtf16(u"管理员组"));
        }
        int idOf(const char* action) const
        {
            return Database::scalar(db(), "select id from Sys_Operation_Table where Action_Name=? and Form_Name='main_frm'",
                                    {QString::fromLatin1(action)})
                .toInt();
        }
        // The commands that `group` holds, sorted, once each.
        QList<int> held(const QString& group) const
        {
            // distinct and the ordering make the result comparable with sorted expected lists,
            // whatever duplicate rows the table holds.
            QSqlQuery q = Database::exec(db(), "select distinct Action_id from Sys_user_Operation"
                                               " where User_name=? order by Action_id",
                                         {group});
            QList<int> out;
            while (q.next())
                out << q.value(0).toInt();
            return out;
        }
        int count(const QString& sql, const QVariantList& values = {}) const
        {
            // Also used to read a single id (for example `select id ... where User_name='Sales'`),
            // returned as an int.
            return Database::scalar(db(), sql, values).toInt();
        }
        QString field(const QString& user, const char* column) const
        {
            // The column name is formatted into the SQL text while the user name is bound; callers
            // pass only literal column names.
            return Database::scalar(db(), QString("select %1 from Sys_user where User_name=?").arg(column), {user})
                .toString();
        }
    };

    // Whether a user of `group` may run main_frm's `action`.
    static bool mayRun(const QString& group, const char* action)
    {
        // Copies the logged-in user so it can be put back after the check, leaving later steps of
        // the test with the same session.
        const TUser keep = *CurrUser;
        CurrUser->SetValues(QStringLiteral("someone"), group);
        bool ok = true;
        try {
            CheckActionRight(QLatin1String(action), QStringLiteral("main_frm"));
        } catch (const AppError&) {
            ok = false;
        }
        *CurrUser = keep;
        return ok;
    }

    static void clickNode(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        QVERIFY(item);
        tree->scrollToItem(item);
        // Clicks the centre of the row in viewport coordinates. scrollToItem comes first so the
        // rect lies inside the viewport. A child of a collapsed parent has no visible rect, so
        // tests expand the parent before clicking its children.
        GuiSupport::click(tree->viewport(), tree->visualItemRect(item).center());
    }
    static void clickExpander(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        QVERIFY(item);
        tree->scrollToItem(item);
        const QRect r = tree->visualItemRect(item);
        // The expander arrow sits in the indentation to the left of the item's rect, so half an
        // indentation to the left, at the row's vertical centre, hits it rather than the row.
        GuiSupport::click(tree->viewport(), QPoint(r.left() - tree->indentation() / 2, r.center().y()));
    }

    static QString currentName(TSys_User_Operation_Frm& f)
    {
        // Empty string when the user tree has no current item.
        return f.cxDBTreeList_user->currentItem() ? f.cxDBTreeList_user->currentItem()->text(0) : QString();
    }

private slots:
    void initTestCase_data()
    {
        // Every test then runs once per engine row and reads it with QFETCH_GLOBAL.
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    void treesAreBuiltFromRows()
    {
        // Rights: 1 and 5 at the top (5's parent 9 does not exist), a cycle 6<->7 broken at 6,
        // a row that names itself (8) at the top, children in row order.
        const QStringList keys{"1", "2", "3", "4", "5", "6", "7", "8"};
        // Traced: key 1 (index 0) has the root marker -1; key 5 (index 4) names the missing 9; key
        // 6 (index 5) and key 7 point at each other, so 6 becomes a root and 7 its child; key 8
        // (index 7) names itself.
        const QStringList parents{"-1", "1", "1", "2", "9", "7", "6", "8"};
        const UserRights::Forest f = UserRights::buildForest(keys, parents, "-1");
        QCOMPARE(f.roots, QList<int>({0, 4, 5, 7}));
        QCOMPARE(f.children[0], QList<int>({1, 2}));
        QCOMPARE(f.children[1], QList<int>({3}));
        QCOMPARE(f.children[5], QList<int>({6}));
        // Key 7 gets no child back, so the 6<->7 cycle is broken once and not repeated.
        QCOMPARE(f.children[6], QList<int>());

        // Users: groups first, users under their group in any letter case, a user without
        // an existing group at the top after the groups, a user never under a user.
        QList<UserRights::Account> a(6);
        // Field order as used here: id, name, two empty fields, group, one empty field, type (0
        // group, 1 user).
        a[0] = {1, "管理员组", {}, {}, "0", {}, 0};
        a[1] = {2, "Sales", {}, {}, "0", {}, 0};
        a[2] = {3, "总控账户", {}, {}, "管理员组", {}, 1};
        a[3] = {4, "bob", {}, {}, "SALES", {}, 1};
        a[4] = {5, "王五", {}, {}, "不存在组", {}, 1};
        // x names bob, a user, so it must not be placed under him.
        a[5] = {6, "x", {}, {}, "bob", {}, 1};
        const QList<UserRights::UserNode> t = UserRights::buildUserTree(a);
        // Four top nodes in row order: the two groups, then 王五 and x, which both lack an existing
        // group. 总控账户 hangs under 管理员组 and bob under Sales despite the "SALES" spelling.
        QCOMPARE(t.size(), 4);
        QCOMPARE(t[0].account, 0);
        QCOMPARE(t[0].users, QList<int>({2}));
        QCOMPARE(t[1].account, 1);
        QCOMPARE(t[1].users, QList<int>({3}));
        QCOMPARE(t[2].account, 4);
        QCOMPARE(t[3].account, 5);
    }

    void rightsListMarksEachCommandOnce()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        // Gives the Sales group action21 under the upper-case spelling, so loading rights for
        // "sales" below must still find it.
        Database::exec(book.db(), "insert into Sys_user_Operation (User_name, Action_id) values ('SALES', ?)",
                       {book.action21});
        const int all = book.count("select count(*) from Sys_Operation_Table");
        // Pairs each group spelling with the one command it should show as held.
        for (const auto& [group, held] : {std::pair{QString("销售组"), book.action20}, {QString("sales"), book.action21}}) {
            const QList<UserRights::Right> rights = UserRights::loadRights(book.db(), group);
            QCOMPARE(rights.size(), all);  // 销售组 holds action20 twice: still one row
            QList<int> marked;
            for (const UserRights::Right& r : rights)
                if (r.held)
                    marked << r.id;
            QCOMPARE(marked, QList<int>({held}));
        }
        // Counts bob, whose stored group "SALES" differs in case from the asked "sales".
        QCOMPARE(UserRights::userCount(book.db(), "sales"), 1);
    }

    void openingShowsTheAdministratorsRights()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        ScriptedPrompter prompter;
        TSys_User_Operation_Frm f;
        f.show();
        // The form opens on the administrators' group, showing the group page (index 1) with its
        // name read-only.
        QCOMPARE(currentName(f), QString("管理员组"));
        QCOMPARE(f.cxPageControl1->currentIndex(), 1);
        QVERIFY(f.cxDBTextEdit_GropName->isReadOnly());
        // The runtime info dialog was given the loading message during the load and is hidden once
        // the trees are filled.
        QCOMPARE(zqDialog_RuntimeInfo_Frm->message(), QString("正在读取权限列表，请稍候"));
        QVERIFY(!zqDialog_RuntimeInfo_Frm->isVisible());
        // Top level only: 4 groups, then 王五 whose group does not exist.
        QTreeWidget* t = f.cxDBTreeList_user;
        QStringList top;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            top << t->topLevelItem(i)->text(0);
            QVERIFY(!t->topLevelItem(i)->isExpanded());
        }
        // Groups come in row order: the seeded 管理员组 first, then the fixture's groups; 王五 follows
        // because his group does not exist.
        QCOMPARE(top, QStringList({"管理员组", "销售组", "Sales", "空组", "王五"}));
        QCOMPARE(f.userNode("SALES")->child(0)->text(0), QString("bob"));
        int nodes = 0, held = 0;
        // The iterator visits collapsed children too, so nodes counts every command once. held
        // must equal the administrators' distinct rights.
        for (QTreeWidgetItemIterator it(f.cxDBTreeList1); *it; ++it, ++nodes)
            held += TSys_User_Operation_Frm::isHeld(*it);
        QCOMPARE(nodes, book.count("select count(*) from Sys_Operation_Table"));
        QCOMPARE(held, book.count("select count(distinct Action_id) from Sys_user_Operation where User_name='管理员组'"));
        // action24 has child commands, which the parent-click and expander cases below rely on.
        QVERIFY(f.rightNode(book.action24)->childCount() > 0);

        // Selecting a user shows the card; the super user's name is read-only; 王五 can be selected.
        f.userNode("销售组")->setExpanded(true);
        clickNode(t, f.userNode("张三"));
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QCOMPARE(f.cxDBTextEdit_Username->text(), QString("张三"));
        // An ordinary user's name stays editable, unlike the super user's.
        QVERIFY(!f.cxDBTextEdit_Username->isReadOnly());
        QCOMPARE(f.cxDBMaskEdit1->echoMode(), QLineEdit::Password);
        clickNode(t, f.userNode("王五"));
        QCOMPARE(f.cxDBTextEdit_Username->text(), QString("王五"));
        QVERIFY(prompter.shown.isEmpty());
    }

    void rightsEditsAreSavedAndChecked()
    {
        QFETCH_GLOBAL(QString, engine);
        using Step = std::function<void(TSys_User_Operation_Frm&, Book&)>;
        // Each case gets its own Book, prompter and form in the loop below, so no edit leaks into
        // the next case.
        struct Case {
            const char* name;
            Step steps;
            // A function and not a list, because the command ids exist only once the case's Book
            // is built.
            QList<int> (*expected)(Book&);  // 销售组's rights afterwards
        };
        // Selecting 销售组 makes its rights the ones being edited.
        const auto sales = [](TSys_User_Operation_Frm& f) { clickNode(f.cxDBTreeList_user, f.userNode("销售组")); };
        // Selecting another group is what writes the pending edit of 销售组, so most cases end here
        // before their rows are checked.
        const auto leave = [](TSys_User_Operation_Frm& f) { clickNode(f.cxDBTreeList_user, f.userNode("空组")); };
        const QList<Case> cases{
            {"click grants",
             [&](auto& f, auto& b) { sales(f); clickNode(f.cxDBTreeList1, f.rightNode(b.action21)); leave(f); },
             [](Book& b) { return QList<int>{b.action20, b.action21}; }},
            {"second click revokes",
             [&](auto& f, auto& b) {
                 sales(f);
                 clickNode(f.cxDBTreeList1, f.rightNode(b.action20));
                 // A second click on a held command revokes it, and two clicks on an unheld one
                 // restore it, so only action20 remains.
                 clickNode(f.cxDBTreeList1, f.rightNode(b.action20));
                 clickNode(f.cxDBTreeList1, f.rightNode(b.action21));
                 clickNode(f.cxDBTreeList1, f.rightNode(b.action21));
                 leave(f);
             },
             [](Book& b) { return QList<int>{b.action20}; }},
            {"parent click marks only the parent",
             [&](auto& f, auto& b) {
                 sales(f);
                 // Expanded first, so the expected list proves the parent click did not also mark
                 // action24's children.
                 f.rightNode(b.action24)->setExpanded(true);
                 clickNode(f.cxDBTreeList1, f.rightNode(b.action24));
                 leave(f);
             },
             [](Book& b) { return QList<int>{b.action20, b.action24}; }},
            {"expander click does not toggle",
             [&](auto& f, auto& b) {
                 sales(f);
                 // Makes action24 the focused node, so the expander clicks below hit that node's
                 // own arrow.
                 f.cxDBTreeList1->setCurrentItem(f.rightNode(b.action24));  // the expander of the focused node
                 clickExpander(f.cxDBTreeList1, f.rightNode(b.action24));
                 QVERIFY(f.rightNode(b.action24)->isExpanded());
                 clickExpander(f.cxDBTreeList1, f.rightNode(b.action24));
                 QVERIFY(!f.rightNode(b.action24)->isExpanded());
                 // Expanding and collapsing must not count as a rights edit.
                 QVERIFY(!f.isNodeModified());
                 leave(f);
             },
             [](Book& b) { return QList<int>{b.action20}; }},
            {"A toggled, B reached by keyboard",
             [&](auto& f, auto& b) {
                 sales(f);
                 clickNode(f.cxDBTreeList1, f.rightNode(b.action21));
                 f.cxDBTreeList_user->setFocus();
                 // With 销售组 collapsed, Down moves to the next group, Sales. Leaving by keyboard
                 // must save like leaving by mouse, and must not carry the edit over to Sales.
                 QTest::keyClick(f.cxDBTreeList_user, Qt::Key_Down);
                 QCOMPARE(currentName(f), QString("Sales"));
                 QVERIFY(!f.isNodeModified());
                 QCOMPARE(b.held("Sales"), QList<int>());
             },
             [](Book& b) { return QList<int>{b.action20, b.action21}; }},
            {"全选 then close saves",
             [&](auto& f, auto&) { sales(f); f.cxButton1->click(); f.close(); QVERIFY(!f.isVisible()); },
             [](Book& b) {
                 QList<int> all;
                 QSqlQuery q = Database::exec(b.db(), "select id from Sys_Operation_Table order by id");
                 while (q.next())
                     all << q.value(0).toInt();
                 return all;
             }},
        };
        for (const Case& c : cases) {
            Book book(engine);
            ScriptedPrompter prompter;
            TSys_User_Operation_Frm f;
            f.show();
            c.steps(f, book);
            QVERIFY2(prompter.shown.isEmpty(), c.name);
            QVERIFY2(book.held("销售组") == c.expected(book), c.name);
            // Ties the stored rows to the real permission check: action21 is allowed exactly when
            // 销售组 holds it.
            QCOMPARE(mayRun("销售组", "action21"), book.held("销售组").contains(book.action21));
        }
    }

    void administratorsGroupIgnoresClicksButNotSelectNone()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        ScriptedPrompter prompter;
        const QList<int> before = book.held("管理员组");
        TSys_User_Operation_Frm f;
        f.show();
        // The administrators' group already holds action21. The click leaves the mark as it was,
        // and leaving the group writes nothing.
        clickNode(f.cxDBTreeList1, f.rightNode(book.action21));
        QVERIFY(TSys_User_Operation_Frm::isHeld(f.rightNode(book.action21)));
        clickNode(f.cxDBTreeList_user, f.userNode("销售组"));
        QCOMPARE(book.held("管理员组"), before);
        clickNode(f.cxDBTreeList_user, f.userNode("管理员组"));
        // Unlike single clicks, cxButton2 does clear the administrators' rights; the rights tree's
        // current item moves to its first node.
        f.cxButton2->click();
        QCOMPARE(f.cxDBTreeList1->currentItem(), f.cxDBTreeList1->topLevelItem(0));
        f.close();
        QCOMPARE(book.held("管理员组"), QList<int>());
        // After the close the group holds nothing, so even the administrators' group is refused
        // action21.
        QVERIFY(!mayRun("管理员组", "action21"));
    }

    void refusedSaveWritesTheCardAndStillCloses()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        // An operator of 销售组 that may open the screen but not save rights.
        Database::exec(book.db(), "insert into Sys_user_Operation (User_name, Action_id) values ('销售组', ?)",
                       {book.idOf("action_manuitempowermanger")});
        const QList<int> before = book.held("销售组");
        // Logged in as 张三, whose group may open the screen through action_manuitempowermanger but,
        // as the test expects, not save rights.
        CurrUser->SetValues("张三", "销售组");
        ScriptedPrompter prompter;
        TSys_User_Operation_Frm f;
        f.show();
        clickNode(f.cxDBTreeList_user, f.userNode("空组"));
        clickNode(f.cxDBTreeList1, f.rightNode(book.action21));
        f.cxDBTextEdit1->setText("新描述");
        f.close();
        QVERIFY(!f.isVisible());
        // The only prompt is the no-right text. The card's remark is still written while the
        // rights edit is dropped, and the form closes anyway.
        QCOMPARE(prompter.texts(), QStringList({kNoRightText}));
        QCOMPARE(book.field("空组", "Remark"), QString("新描述"));
        QCOMPARE(book.held("空组"), QList<int>({book.action20}));
        QCOMPARE(book.held("销售组"), before);
    }

    void renameMovesUsersRightsAndSession()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        const qint64 sales = book.count("select id from Sys_user where User_name='Sales'");
        const qint64 group = book.count("select id from Sys_user where User_name='销售组'");
        CurrUser->SetValues("bob", "SALES");
        UserRights::Edit e;
        // Renames the Sales group. The apostrophe in the new name must pass through the SQL
        // intact, and the doubled action21 in heldIds must be stored once.
        e.id = sales;
        e.type = 0;
        e.name = "O'Neil组";
        e.rightsChanged = true;
        e.heldIds = {book.action21, book.action21};
        UserRights::save(book.db(), e);
        QCOMPARE(book.field("bob", "User_Group"), QString("O'Neil组"));
        QCOMPARE(book.held("O'Neil组"), QList<int>({book.action21}));
        // bob is logged in as a member of SALES, so the session's group follows the rename, found
        // despite the case difference.
        QCOMPARE(CurrUser->User_Group, QString("O'Neil组"));
        QVERIFY(mayRun(CurrUser->User_Group, "action21"));

        // Every user of the group moves with it, its stored rights too.
        Database::exec(book.db(), "update Sys_user set User_Group='销售组', User_name='销售' where User_name='王五'");
        e = {};
        e.id = group;
        e.type = 0;
        e.name = "销售一组";
        // rightsChanged stays false here, so 销售组's existing rows, action20 twice, are moved to the
        // new name rather than rewritten; held shows them once.
        UserRights::save(book.db(), e);
        QCOMPARE(book.held("销售一组"), QList<int>({book.action20}));
        QCOMPARE(book.held("销售组"), QList<int>());
        QCOMPARE(book.count("select count(*) from Sys_user where User_Group='销售一组'"), 2);

        // The logged-in user renamed.
        CurrUser->SetValues("bob", "O'Neil组");
        e = {};
        e.id = book.count("select id from Sys_user where User_name='bob'");
        e.name = "Bobby";
        UserRights::save(book.db(), e);
        // Renaming the logged-in user changes the session's user name as well.
        QCOMPARE(CurrUser->user_name, QString("Bobby"));

        // Used names and the tree's markers are refused; nothing is written.
        for (const char* name : {"空组", "o'neil组", "BOBBY", "0", "-1"}) {
            e = {};
            e.type = 0;
            e.name = QString::fromUtf8(name);
            QVERIFY_THROWS_EXCEPTION(AppError, UserRights::save(book.db(), e));
        }
        // Two seeded rows plus the fixture's six: the renames added none, and every refused save
        // added none.
        QCOMPARE(book.count("select count(*) from Sys_user"), 8);
    }

    // A group's name is stored without invisible format characters, and its
    // rights rows under the same name, also when an old row still has one;
    // the card's texts lose control characters.
    void cardTextsAreCleaned()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        // U+FEFF, an invisible format character, put before the new group's name.
        const QString bom(QChar(0xFEFF));
        UserRights::Edit e;
        e.type = 0;
        e.name = bom + "采购组";
        e.rightsChanged = true;
        e.heldIds = {book.action21};
        // The first save inserts the row and returns its id. The second save reuses that id with
        // rightsChanged off and empty heldIds, and the stored rights must survive it.
        e.id = UserRights::save(book.db(), e);
        e.rightsChanged = false;
        e.heldIds = {};
        UserRights::save(book.db(), e);
        QCOMPARE(book.count("select count(*) from Sys_user where User_name=?", {QString("采购组")}), 1);
        QCOMPARE(book.held("采购组"), QList<int>({book.action21}));
        QVERIFY(mayRun("采购组", "action21"));

        // An old row whose name still has one (SQLite drops a leading BOM
        // from bound text, so a zero width space stands for it here).
        const QString old = "\u200B空组";
        // The user row and its rights rows are both given the old name, so the save below must
        // clean and move both.
        Database::exec(book.db(), "update Sys_user set User_name=? where User_name='空组'", {old});
        Database::exec(book.db(), "update Sys_user_Operation set User_name=? where User_name='空组'", {old});
        e = {};
        e.id = book.count("select id from Sys_user where User_name=?", {old});
        e.type = 0;
        e.name = old;
        UserRights::save(book.db(), e);
        QCOMPARE(book.held("空组"), QList<int>({book.action20}));
        // No rights row is left under the uncleaned name.
        QCOMPARE(book.count("select count(*) from Sys_user_Operation where User_name=?", {old}), 0);

        e = {};
        e.id = book.count("select id from Sys_user where User_name='张三'");
        // The name carries a zero width space and a trailing space; the checks below find the row
        // under the plain 张三, so both are gone.
        e.name = QString("张\u200B三 ");
        // NUL and tab are removed from the telephone, giving "123".
        e.telephone = QString("12") + QChar(0) + "3\t";
        e.email = QString("a\u200Bb@c") + QChar(0x1b);
        // The remark drops NUL and DEL but keeps its newline and tab, unlike the telephone, which
        // loses its tab.
        e.remark = QString("x") + QChar(0) + "y\nz\t" + QChar(0x7f);
        UserRights::save(book.db(), e);
        QCOMPARE(book.field("张三", "telephone"), QString("123"));
        QCOMPARE(book.field("张三", "email"), QString("ab@c"));
        QCOMPARE(book.field("张三", "Remark"), QString("xy\nz\t"));
    }

    void deletes_data()
    {
        // node is the tree item selected before cxButton_Delete, answer the scripted reply (0 for
        // none), texts the expected prompts, deleted whether the row goes, and next the item
        // current afterwards.
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("next");
        const QString ask = "该操作不能恢复，确定要删除吗？";
        QTest::newRow("super user") << "总控账户" << 0 << QStringList{"这是系统默认用户,不能删除"} << false << "总控账户";
        QTest::newRow("admin group") << "管理员组" << 0 << QStringList{"这是系统组,不能删除"} << false << "管理员组";
        QTest::newRow("group with users") << "Sales" << 0 << QStringList{"该组还有用户,不能删除"} << false << "Sales";
        // Deleting a top-level group moves the current item to the next top-level node, here 王五;
        // deleting 张三 moves it to his group.
        QTest::newRow("empty group") << "空组" << int(QMessageBox::Yes) << QStringList{ask} << true << "王五";
        QTest::newRow("user") << "张三" << int(QMessageBox::Yes) << QStringList{ask} << true << "销售组";
        QTest::newRow("answer no") << "空组" << int(QMessageBox::No) << QStringList{ask} << false << "空组";
    }

    void deletes()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, node);
        QFETCH(int, answer);
        QFETCH(QStringList, texts);
        QFETCH(bool, deleted);
        QFETCH(QString, next);
        Book book(engine);
        ScriptedPrompter prompter;
        // Rows with answer 0 script no reply; their only prompt is the refusal text.
        if (answer)
            prompter.answer(QMessageBox::StandardButton(answer));
        TSys_User_Operation_Frm f;
        f.show();
        // Expanded so users such as 张三 and 总控账户 have clickable rows.
        f.cxDBTreeList_user->expandAll();
        clickNode(f.cxDBTreeList_user, f.userNode(node));
        // Drops any prompts from opening and selecting, so only the delete's texts are compared.
        prompter.clear();
        f.cxButton_Delete->click();
        QCOMPARE(prompter.texts(), texts);
        QCOMPARE(book.count("select count(*) from Sys_user where User_name=?", {node}), deleted ? 0 : 1);
        // userNode yields null once the node is removed from the tree.
        QCOMPARE(!f.userNode(node), deleted);
        QCOMPARE(currentName(f), next);
        // A deleted group takes its rights rows with it.
        if (node == "空组")
            QCOMPARE(book.held(node).isEmpty(), deleted);
    }

    void addUsersAndGroups()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        ScriptedPrompter prompter;
        TSys_User_Operation_Frm f;
        f.show();
        QTreeWidget* t = f.cxDBTreeList_user;

        // Under a focused group; the typed password is stored as a hash.
        clickNode(t, f.userNode("销售组"));
        // cxButton_AddUser on a focused group adds an empty user node under it and shows the user
        // card.
        f.cxButton_AddUser->click();
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QCOMPARE(t->currentItem()->parent(), f.userNode("销售组"));
        QVERIFY(f.cxDBTextEdit_Username->text().isEmpty());
        f.cxDBTextEdit_Username->setText("赵六");
        f.cxDBMaskEdit1->setText("pw-6");
        // Leaving the new node writes it. The typed password is stored as an argon2id hash that
        // verifies against the typed text.
        clickNode(t, f.userNode("空组"));
        QCOMPARE(book.field("赵六", "User_Group"), QString("销售组"));
        const QString hash = book.field("赵六", "password");
        QVERIFY(hash.startsWith("$argon2id$"));
        QVERIFY(PasswordHash::verify(hash, "pw-6"));

        // Under a focused user: that user's group. The password field starts empty;
        // leaving it empty keeps the stored hash.
        clickNode(t, f.userNode("赵六"));
        QVERIFY(f.cxDBMaskEdit1->text().isEmpty());
        f.cxDBTextEdit_Telephone->setText("555");
        // cxButton_AddUser first writes the pending card (telephone 555), keeping the hash because
        // the password field was left empty, then adds a user under 赵六's group.
        f.cxButton_AddUser->click();
        QCOMPARE(book.field("赵六", "telephone"), QString("555"));
        QCOMPARE(book.field("赵六", "password"), hash);
        f.cxDBTextEdit_Username->setText("钱七");
        // cxButton_AddGroup writes 钱七, a user with no password, and starts a new group node shown
        // on the group page.
        f.cxButton_AddGroup->click();
        QCOMPARE(book.field("钱七", "User_Group"), QString("销售组"));
        QCOMPARE(book.field("钱七", "password"), QString());

        // A group whose name is used in another letter case: refused, the node and text stay.
        QCOMPARE(f.cxPageControl1->currentIndex(), 1);
        f.cxDBTextEdit_GropName->setText("sales");
        prompter.clear();
        clickNode(t, f.userNode("空组"));
        QCOMPARE(prompter.texts(), QStringList({"该名称已被其他用户或组使用"}));
        QCOMPARE(f.cxDBTextEdit_GropName->text(), QString("sales"));
        // kIdRole 0 marks a node not yet written; the refusal keeps the new group unwritten and
        // current.
        QCOMPARE(t->currentItem()->data(0, TSys_User_Operation_Frm::kIdRole).toLongLong(), 0);
        // Named anew, it is written with its rights.
        f.cxDBTextEdit_GropName->setText("O'Neil组");
        clickNode(f.cxDBTreeList1, f.rightNode(book.action21));
        // cxButton_AddUser writes the renamed group with the toggled right and adds a user node
        // under it.
        f.cxButton_AddUser->click();
        QCOMPARE(book.held("O'Neil组"), QList<int>({book.action21}));
        QCOMPARE(t->currentItem()->parent(), f.userNode("O'Neil组"));

        // A new row left without a name is dropped; 增加用户 on an unnamed new group adds nothing.
        const int rows = book.count("select count(*) from Sys_user");
        // Leaving the nameless new user drops it, so O'Neil组 keeps no child.
        f.cxButton_AddGroup->click();
        QVERIFY(!f.userNode("O'Neil组")->childCount());
        f.cxButton_AddUser->click();
        // Six top nodes, the five original ones plus O'Neil组, and an unchanged row count show that
        // neither nameless row was kept.
        QCOMPARE(t->topLevelItemCount(), 6);
        QCOMPARE(book.count("select count(*) from Sys_user"), rows);

        // Left by keyboard too.
        clickNode(t, f.userNode("空组"));
        f.cxButton_AddUser->click();
        t->setFocus();
        // Up from the nameless new user returns to 空组; the new node is dropped by keyboard as by
        // mouse.
        QTest::keyClick(t, Qt::Key_Up);
        QCOMPARE(currentName(f), QString("空组"));
        QCOMPARE(f.userNode("空组")->childCount(), 0);

        // An emptied name puts the stored values back.
        clickNode(t, f.userNode("空组"));
        f.cxDBTextEdit_GropName->setText("");
        f.cxDBTextEdit1->setText("改了");
        // Leaving with an empty name restores the stored name and remark rather than writing them;
        // the only prompt is still the one refusal from before.
        clickNode(t, f.userNode("Sales"));
        QVERIFY(f.userNode("空组"));
        QCOMPARE(book.field("空组", "Remark"), QString());
        QVERIFY(prompter.texts().size() == 1);

        // The typed password passes the login.
        f.close();
        TLoginFrm login;
        login.show();
        // The login must accept the password typed on the card and set the session's group from
        // the stored row.
        login.cxComboBox_Username->setEditText("赵六");
        login.cxTextEdit_Password->setText("pw-6");
        login.cxButton_Login->click();
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(CurrUser->User_Group, QString("销售组"));
    }

    void failedWriteKeepsTheRightsAndTheNode()
    {
        QFETCH_GLOBAL(QString, engine);
        Book book(engine);
        if (book.isPostgres()) {
            // The trigger refuses any insert of action21 into the rights table, with the same
            // message on both engines, so saving 销售组's edit fails partway.
            Database::exec(book.db(), "create function kv_block() returns trigger language plpgsql as $$ begin"
                                      " raise exception 'blocked by test'; end $$");
            Database::exec(book.db(), QString("create trigger kv_block before insert on sys_user_operation for each row"
                                              " when (new.action_id = %1) execute function kv_block()")
                                          .arg(book.action21));
        } else {
            Database::exec(book.db(), QString("create trigger kv_block before insert on Sys_user_Operation"
                                              " when new.Action_id = %1 begin select raise(abort, 'blocked by test'); end")
                                          .arg(book.action21));
        }
        ScriptedPrompter prompter;
        TSys_User_Operation_Frm f;
        f.show();
        clickNode(f.cxDBTreeList_user, f.userNode("销售组"));
        clickNode(f.cxDBTreeList1, f.rightNode(book.action21));
        f.cxDBTextEdit1->setText("备注");
        clickNode(f.cxDBTreeList_user, f.userNode("空组"));
        // One prompt carries the database's message. The edited node stays current and selected
        // and the mark stays, while neither the rights nor the remark reached the book.
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY(prompter.lastText().startsWith("保存失败："));
        QVERIFY(prompter.lastText().contains("blocked by test"));
        QCOMPARE(currentName(f), QString("销售组"));
        QVERIFY(f.cxDBTreeList_user->currentItem()->isSelected());
        QVERIFY(TSys_User_Operation_Frm::isHeld(f.rightNode(book.action21)));
        QCOMPARE(book.held("销售组"), QList<int>({book.action20}));
        QCOMPARE(book.field("销售组", "Remark"), QString());

        // Closing asks; No stays, Yes closes without the changes.
        prompter.clear();
        f.close();  // the error, then the question answered with its default (No)
        QVERIFY(f.isVisible());
        // Ok answers the repeated error and Yes answers the question, so this close goes through
        // without writing the edit.
        prompter.answer(QMessageBox::Ok);
        prompter.answer(QMessageBox::Yes);
        f.close();
        QVERIFY(!f.isVisible());
        // The question was asked once per close attempt.
        QCOMPARE(prompter.texts().count("保存失败，是否放弃修改并关闭？"), 2);
        QCOMPARE(book.held("销售组"), QList<int>({book.action20}));
    }

    void bothPagesRender()
    {
        QFETCH_GLOBAL(QString, engine);
        // Screenshots come from the SQLite run only.
        if (engine != "sqlite")
            QSKIP("one engine is enough for pictures");
        Book book(engine);
        ScriptedPrompter prompter;
        TSys_User_Operation_Frm f;
        f.show();
        f.rightNode(book.action24)->setExpanded(true);
        // saveShot stores a picture of the whole form, then the checks confirm what that picture
        // shows.
        QVERIFY(GuiSupport::saveShot(&f, "sys_user_operation_group"));
        // The group page as pictured: the group's name, its rights tree with
        // the expanded command and its children, and the tree's buttons.
        QCOMPARE(f.cxPageControl1->currentIndex(), 1);
        QCOMPARE(f.cxDBTextEdit_GropName->text(), QString("管理员组"));
        QTreeWidgetItem* node = f.rightNode(book.action24);
        QCOMPARE(node->text(0), Database::scalar(book.db(), "select Action_Title from Sys_Operation_Table where id=?",
                                                 {book.action24})
                                     .toString());
        QVERIFY(node->isExpanded());
        QVERIFY(node->childCount() > 0);
        QVERIFY(!f.cxDBTreeList1->visualItemRect(node->child(0)).isEmpty());
        QVERIFY(TSys_User_Operation_Frm::isHeld(node));
        QStringList buttons;
        for (QPushButton* b : {f.cxButton1, f.cxButton2, f.cxButton4, f.cxButton7}) {
            QVERIFY(b->isVisible());
            buttons << b->text();
        }
        QCOMPARE(buttons, (QStringList{"全选", "全不选", "全部展开", "全部折叠"}));

        f.cxDBTreeList_user->expandAll();
        clickNode(f.cxDBTreeList_user, f.userNode("张三"));
        f.cxDBMaskEdit1->setText("secret");
        QVERIFY(GuiSupport::saveShot(&f, "sys_user_operation_user"));
        // The user page as pictured: the card of 张三 with the new password
        // hidden behind "*", under its two group boxes.
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QCOMPARE(f.cxDBTextEdit_Username->text(), QString("张三"));
        // Six characters typed, six mask characters displayed.
        QCOMPARE(f.cxDBMaskEdit1->displayText(), QString("******"));
        QStringList boxes;
        // Only visible boxes count, so boxes hidden on the user page do not change the expected
        // list.
        for (const QGroupBox* b : f.cxPageControl1->currentWidget()->findChildren<QGroupBox*>())
            if (b->isVisible())
                boxes << b->title();
        QCOMPARE(boxes, (QStringList{"帐号设置", "联系方式", "备注"}));
        QVERIFY(prompter.shown.isEmpty());
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because this Q_OBJECT class is declared in
// a .cpp file.
QTEST_MAIN(tst_SysUserOperation)
#include "tst_sys_user_operation.moc"
