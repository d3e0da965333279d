/*
 * A Qt Test suite that drives the main window Tmain_frm through its launchers, bar buttons, menus,
 * caption pictures, size grip and user rights. makeWindow is the shared setup: every test calls it
 * first to build a fresh TestBook, install its skin, log in the admin account and construct the
 * window, and cleanup destroys both afterwards. Tests create ScriptedOpener and ScriptedPrompter
 * objects on the stack and then assert on what they collected. play turns a compact text script
 * into hover moves, bar clicks and login refreshes, and tags() renders the bar button states as a
 * comma list for string comparison.
 */
#include "ActionList.h"
#include "AppError.h"
#include "Database.h"
#include "GuiSupport.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "SkinWidgets.h"
#include "TestBook.h"
#include "frm_main.h"
#include "public_Style.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {
// Account name logged in by makeWindow; rendersAsFinished expects the user label to show it only
// after RefreshLoginState.
const QString kAdmin = QStringLiteral("总控账户");
}

class tst_MainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBook> m_book;
    // Declared after m_book, so even without cleanup the window is destroyed before the book it
    // was built over.
    std::unique_ptr<Tmain_frm> m_win;

    Tmain_frm* makeWindow()
    {
        // Window first, then book, the same order as cleanup, so the old window never outlives the
        // book it was built over.
        m_win.reset();
        m_book.reset();
        m_book = std::make_unique<TestBook>();
        GuiSupport::installSkin(m_book->folder());
        // The user is set before the window exists, yet the username label stays on its logged-out
        // text until RefreshLoginState is called.
        CurrUser->SetValues(kAdmin, QStringLiteral("管理员组"));
        m_win = std::make_unique<Tmain_frm>();
        // Repoints the global main_frm at the new instance on every call, since the previous
        // window was destroyed above.
        main_frm = m_win.get();
        return m_win.get();
    }

    // Collects barTag for buttons 1..kBarButtonCount; for example, after BarClick(6) alone the
    // result is "1,1,1,1,1,3", where 1 is normal, 2 hot and 3 active.
    QString tags() const
    {
        QStringList t;
        for (int n = 1; n <= Tmain_frm::kBarButtonCount; ++n)
            t << QString::number(m_win->barTag(n));
        return t.join(',');
    }

    // Runs "n:x,y;..." hover moves ("R" = RefreshLoginState, "C n" = click).
    void play(const QString& script)
    {
        // Steps are separated by ';' and empty pieces are skipped, so a trailing ';' is harmless.
        // "R" refreshes the login, "C2" calls BarClick(2), and "3:50,20" splits on ':' or ',' into
        // button 3 and point (50,20), then moves over that button with no mouse button held.
        for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
            if (step == "R") {
                m_win->RefreshLoginState();
            } else if (step.startsWith("C")) {
                m_win->BarClick(step.mid(1).toInt());
            } else {
                const QStringList p = step.split(QRegularExpression("[:,]"));
                GuiSupport::moveMouse(m_win->barButton(p[0].toInt()), QPoint(p[1].toInt(), p[2].toInt()), Qt::NoButton);
            }
        }
    }

private slots:
    // Runs once before all test functions, so every window picks up the application-wide style.
    void initTestCase() { TPublic_StyleControl::installApplicationStyle(*qApp); }
    // Runs after every test function and after each data row, so no window or book carries over
    // between rows.
    void cleanup()
    {
        m_win.reset();
        m_book.reset();
    }

    void rendersAsFinished()
    {
        makeWindow();
        // The window draws its own frame; its drag, resize and caption behaviour is checked in
        // later tests.
        QCOMPARE(m_win->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        QCOMPARE(m_win->minimumSize(), QSize(820, 600));
        QCOMPARE(m_win->maximumSize(), QSize(1032, 776));
        QCOMPARE(QApplication::applicationDisplayName(), SoftwareInfo->FullTitle);
        QCOMPARE(m_win->cxLabel_Username->text(), QStringLiteral("未登录"));
        m_win->RefreshLoginState();
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        // Shown with no explicit size, the window starts at its minimum size.
        QCOMPARE(m_win->size(), QSize(820, 600));
        QCOMPARE(m_win->cxLabel_Username->text(), kAdmin);
        QCOMPARE(m_win->Label_version->text(), QStringLiteral("软件版本:Kelvora单机版3.0"));
        QVERIFY(m_win->barButton(1)->fileName().endsWith("Resource/active1.jpg"));
        // Both size extremes are checked, with a screenshot of every page at each size.
        for (QSize size : {QSize(820, 600), QSize(1032, 776)}) {
            m_win->resize(size);
            QApplication::processEvents();
            for (int i = 0; i < m_win->PageControl1->count(); ++i) {
                m_win->PageControl1->setCurrentIndex(i);
                QVERIFY(GuiSupport::saveShot(m_win.get(), QStringLiteral("main_%1_page%2").arg(size.width()).arg(i)));
                // Every visible launcher lies wholly inside its page, its caption not cut.
                QWidget* page = m_win->PageControl1->currentWidget();
                for (Launcher* l : page->findChildren<Launcher*>()) {
                    if (!l->isVisibleTo(page))
                        continue;
                    QVERIFY2(page->rect().contains(l->geometry()), qPrintable(l->caption()));
                    QLabel* c = l->captionLabel();
                    QVERIFY2(c->fontMetrics().horizontalAdvance(c->text()) <= c->width(), qPrintable(l->caption()));
                }
            }
            // Bar buttons, labels and the grip stay inside the window.
            for (int n = 1; n <= Tmain_frm::kBarButtonCount; ++n) {
                // Button rectangle in window coordinates; its bottom must stay above height minus
                // 117, so in a 600-pixel window the bottom must be below 483.
                const QRect r(m_win->barButton(n)->mapTo(m_win.get(), QPoint()), m_win->barButton(n)->size());
                QVERIFY(r.bottom() < m_win->height() - 117);
            }
            for (QLabel* l : {m_win->cxLabel_Username, m_win->cxLabel_LoginTime, m_win->Label_version})
                QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
            // The grip Image15 must sit flush in the bottom-right corner at every size.
            QCOMPARE(m_win->Image15->geometry().bottomRight(), m_win->rect().bottomRight());
        }
        // Hover looks and the settings menu.
        m_win->resize(820, 600);
        // Page 2 holds the statistics launchers, which include cxImage9.
        m_win->PageControl1->setCurrentIndex(2);
        // Puts bar button 3 in the hot state for the hover screenshot.
        play("3:50,20");
        m_win->launcher("cxImage9")->setHot(true);
        QVERIFY(GuiSupport::saveShot(m_win.get(), "main_hover"));
        // The menu is opened at the origin only so that a screenshot can be taken; it is hidden
        // again right after.
        m_win->PopupMenu_Setting->popup(QPoint(0, 0));
        QVERIFY(GuiSupport::saveShot(m_win->PopupMenu_Setting, "menu_setting"));
        m_win->PopupMenu_Setting->hide();
    }

    void launchersOpenTheirScreens_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<bool>("hoverBorder");
        // Each row is named after its picture. Fields default to empty and the hover border
        // defaults to on; for example, cxImage13 passes false and expects no border.
        auto row = [](const char* pic, const char* caption, int page, const char* screen, QVariantMap fields = {},
                      bool border = true) {
            QTest::newRow(pic) << pic << QString::fromUtf8(caption) << page << screen << fields << border;
        };
        // fields are the values the opened screen is expected to receive, here EditMode 2.
        row("cxImage4", "收款收据", 0, "Tfrm_GainBill", {{"EditMode", 2}});
        row("cxImage1", "收据记录表", 0, "Tfrm_GainBill_list");
        // cxImage17 and cxImage5 share a caption but open the query panel with different QueryKind
        // values.
        row("cxImage17", "查询订货单", 1, "TQuery_Panel_Frm", {{"QueryKind", 5}});
        row("cxImage5", "查询订货单", 1, "TQuery_Panel_Frm", {{"QueryKind", 1}});
        row("cxImage6", "收入统计", 2, "TReport_Pelmora_IncomePriceDetail_Frm");
        row("cxImage9", "支出统计", 2, "TReport_Pelmora_payout_Frm");
        row("cxImage7", "利润统计", 2, "TReport_Pelmora_gain_frm");
        row("cxImage11", "客户档案管理", 3, "TForm_Client_List");
        row("cxImage13", "供应商管理", 3, "TForm_Provider_List", {}, false);
        row("cxImage_baseGoods", "基础商品", 3, "Tbase_goods_frm", {}, false);
        row("cxImage14", "计量单位", 3, "Tbase_unit_frm");
        row("cxImage10", "管理系统参数表", 3, "TSys_TableFieldStatus_frm");
        row("cxImage15", "单价表默认值", 3, "TBase_CustomerPrice_Frm", {{"DefaultMode", 1}});
        row("cxImage12", "汇款", 4, "Tfrm_payout", {{"PayoutKind", 4}}, false);
        row("cxImage3", "工资", 4, "Tfrm_payout", {{"PayoutKind", 1}});
        row("cxImage2", "运输费", 4, "Tfrm_payout", {{"PayoutKind", 0}});
        row("cxImage8", "日杂项", 4, "Tfrm_payout", {{"PayoutKind", 2}});
        row("cxImage18", "订货单管理", 5, "TForm_Quotation_List", {}, false);
    }
    void launchersOpenTheirScreens()
    {
        QFETCH(QString, picture);
        QFETCH(QString, caption);
        QFETCH(int, page);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, fields);
        QFETCH(bool, hoverBorder);
        makeWindow();
        ScriptedOpener opener;
        Launcher* l = m_win->launcher(picture);
        QVERIFY(l);
        QCOMPARE(l->caption(), caption);
        QCOMPARE(m_win->PageControl1->indexOf(l->parentWidget()), page);
        // Of all the rows, only cxImage5 is expected to be hidden within its page.
        QCOMPARE(l->isVisibleTo(l->parentWidget()), picture != "cxImage5");
        QCOMPARE(l->hasHoverBorder(), hoverBorder);
        // The picture and the caption both open the screen.
        GuiSupport::click(l->picture(), QPoint(20, 20));
        GuiSupport::click(l->captionLabel(), QPoint(5, 5));
        // One click on the picture and one on the caption must give exactly two opens, and the
        // loop checks that both name the same screen and fields.
        QCOMPARE(opener.opened.size(), 2);
        for (const auto& o : opener.opened) {
            QCOMPARE(o.screen, screen);
            QCOMPARE(o.fields, fields);
        }
        // The pointer over it: orange caption.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(l, &enter);
        QVERIFY(l->isHot());
        QVERIFY(l->captionLabel()->styleSheet().contains("#FF8000"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(l, &leave);
        QVERIFY(!l->isHot());
    }

    void actionsWithoutControls_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("fields");
        // The two query actions have no launcher yet still open the panel, with QueryKind 2 and 3.
        // Rows with an empty screen expect execute to fail and nothing to open.
        QTest::newRow("Action6") << "Action6" << "TQuery_Panel_Frm" << QVariantMap{{"QueryKind", 2}};
        QTest::newRow("Action7") << "Action7" << "TQuery_Panel_Frm" << QVariantMap{{"QueryKind", 3}};
        QTest::newRow("Action2") << "Action2" << QString() << QVariantMap();
        QTest::newRow("Action3") << "Action3" << QString() << QVariantMap();
        QTest::newRow("Action20") << "Action20" << QString() << QVariantMap();
    }
    void actionsWithoutControls()
    {
        QFETCH(QString, action);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, fields);
        makeWindow();
        ScriptedOpener opener;
        // execute must return true exactly when a screen is expected to open.
        QCOMPARE(m_win->ActionManager1->execute(action), !screen.isEmpty());
        QCOMPARE(opener.screens(), screen.isEmpty() ? QStringList() : QStringList{screen});
        if (!screen.isEmpty())
            QCOMPARE(opener.opened[0].fields, fields);
    }

    void actionNamesAndCaptions()
    {
        makeWindow();
        const QList<ActionInfo> infos = m_win->ActionManager1->infos();
        // The count and the first and last names fix both the size and the order of the action
        // list.
        QCOMPARE(infos.size(), 34);
        QCOMPARE(m_win->ActionManager1->formName(), QStringLiteral("main_frm"));
        QCOMPARE(m_win->ActionManager1->objectName(), QStringLiteral("ActionManager1"));
        // The two statistics actions carry each other's caption.
        QCOMPARE(m_win->ActionManager1->action("Action9")->text(), QStringLiteral("支出统计"));
        QCOMPARE(m_win->ActionManager1->action("Action10")->text(), QStringLiteral("收入统计"));
        QCOMPARE(m_win->ActionManager1->action("Action21")->text(), QStringLiteral("报价单管理"));
        QCOMPARE(m_win->ActionManager1->action("Action_LoginAgain")->text(), QStringLiteral("系统设置菜单-重新登陆"));
        QCOMPARE(infos.first().name, QStringLiteral("Action_input_bill"));
        QCOMPARE(infos.last().name, QStringLiteral("Action24"));
    }

    void barButtonsSelectPages_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("screens");
        // Each button maps to a page; only button 1 also opens a screen, the quotation list.
        QTest::newRow("订货单") << 1 << 5 << QStringList{"TForm_Quotation_List"};
        QTest::newRow("支出管理") << 2 << 4 << QStringList();
        QTest::newRow("收支统计") << 3 << 2 << QStringList();
        QTest::newRow("单据查询") << 4 << 1 << QStringList();
        QTest::newRow("基础资料") << 5 << 3 << QStringList();
        QTest::newRow("收据") << 6 << 0 << QStringList();
    }
    void barButtonsSelectPages()
    {
        QFETCH(int, button);
        QFETCH(int, page);
        QFETCH(QStringList, screens);
        makeWindow();
        ScriptedOpener opener;
        // The start page always differs from the target page: button 5 targets page 3, so it
        // starts at 0, and every other button starts at 3.
        m_win->PageControl1->setCurrentIndex(button == 5 ? 0 : 3);
        GuiSupport::click(m_win->barButton(button), QPoint(50, 20));
        QCOMPARE(m_win->PageControl1->currentIndex(), page);
        QCOMPARE(opener.screens(), screens);
        // The clicked button ends active (tag 3) and shows its active<n>.jpg picture.
        QCOMPARE(m_win->barTag(button), 3);
        QVERIFY(m_win->barButton(button)->fileName().endsWith(QStringLiteral("active%1.jpg").arg(button)));
    }

    void barHover_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("tags");
        // The rows bound the hot zone: x from 10 to 140 and y up to 40 count as inside, while x 9,
        // x 141 and y 41 leave the button normal.
        QTest::newRow("inside the hot zone") << "3:50,20" << "1,1,2,1,1,1";
        QTest::newRow("corner 10,10") << "3:10,10" << "1,1,2,1,1,1";
        QTest::newRow("corner 140,40") << "3:140,40" << "1,1,2,1,1,1";
        QTest::newRow("x 141") << "3:141,20" << "1,1,1,1,1,1";
        QTest::newRow("y 41") << "3:50,41" << "1,1,1,1,1,1";
        QTest::newRow("x 9") << "3:9,20" << "1,1,1,1,1,1";
        QTest::newRow("hot then margin") << "3:50,20;3:150,50" << "1,1,1,1,1,1";
        // Hovering button 3 returns button 2 to normal, so at most one button is hot at a time.
        QTest::newRow("3 while 2 is hot") << "2:50,20;3:50,20" << "1,1,2,1,1,1";
        QTest::newRow("hot stays without a move") << "2:50,20" << "1,2,1,1,1,1";
        // "R" makes button 1 active, and hovering it then moving off leaves it active rather than
        // normal.
        QTest::newRow("active stays active") << "R;1:50,20;1:150,50" << "3,1,1,1,1,1";
        QTest::newRow("click makes active, others normal") << "R;3:50,20;C2" << "1,3,1,1,1,1";
        QTest::newRow("click on the sixth") << "C6" << "1,1,1,1,1,3";
        // After a click on button 4, a relogin makes button 1 the only active button again.
        QTest::newRow("relogin leaves only the first active") << "C4;R" << "3,1,1,1,1,1";
    }
    void barHover()
    {
        QFETCH(QString, script);
        QFETCH(QString, tags);
        makeWindow();
        ScriptedOpener opener;
        play(script);
        QCOMPARE(this->tags(), tags);
        // Indexed by tag, with slot 0 unused; tag 2 on button 3 must give a file ending in
        // "hot3.jpg".
        const char* prefix[] = {"", "normal", "hot", "active"};
        for (int n = 1; n <= Tmain_frm::kBarButtonCount; ++n) {
            const QString f = m_win->barButton(n)->fileName();
            // Untouched buttons show the window's own picture.
            if (!f.isEmpty())
                QVERIFY2(f.endsWith(QStringLiteral("%1%2.jpg").arg(prefix[m_win->barTag(n)]).arg(n)), qPrintable(f));
        }
    }

    void failingBarActionShowsItsMessage()
    {
        makeWindow();
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        // Opening the quotation list throws, so the bar action fails partway through.
        opener.onOpen("TForm_Quotation_List", [] { throw AppError(QStringLiteral("出错了")); });
        // Button 1 is hovered last, yet the expected tags show it back at normal after the
        // failure.
        play("2:50,20;1:50,20");
        m_win->BarClick(1);
        QCOMPARE(prompter.texts(), QStringList{"出错了"});
        // The bar path shows the error text with no icon.
        QCOMPARE(prompter.shown[0].icon, QMessageBox::NoIcon);
        // Page 5 was selected before the failure; no button turned active.
        QCOMPARE(m_win->PageControl1->currentIndex(), 5);
        QCOMPARE(tags(), QStringLiteral("1,1,1,1,1,1"));
    }

    void missingSkinKeepsDefaultLook()
    {
        makeWindow();
        // The skin loses active1.jpg, gets a non-JPEG hot2.jpg, and loses MenuB4_Down.jpg.
        QVERIFY(QFile::remove(m_book->folder() + "Resource/active1.jpg"));
        {
            // Not a JPEG at all.
            QFile broken(m_book->folder() + "Resource/hot2.jpg");
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write("GIF89a not a picture");
        }
        QVERIFY(QFile::remove(m_book->folder() + "Resource/MenuB4_Down.jpg"));
        // With the connection closed, RefreshLoginState is expected to reconnect rather than stop.
        DataModule1->ADOConnection_Main().close();
        m_win->RefreshLoginState();
        // The login went on: reconnected, version shown.
        QVERIFY(DataModule1->isConnected());
        QVERIFY(TDataModule1::ADOConnection_Main().isOpen());
        QCOMPARE(m_win->Label_version->text(), QStringLiteral("软件版本:Kelvora单机版3.0"));
        QCOMPARE(m_win->barTag(1), 3);
        // Button 1 is active, yet with its file gone it shows no file name and uses the built-in
        // normal art.
        QCOMPARE(m_win->barButton(1)->fileName(), QString());
        QCOMPARE(m_win->barButton(1)->image(), SkinArt::barButton(1, SkinArt::BarState::Normal));
        // The broken hot2.jpg leaves button 2 hot with no file name.
        play("2:50,20");
        QCOMPARE(m_win->barTag(2), 2);
        QCOMPARE(m_win->barButton(2)->fileName(), QString());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(m_win->Image14, &press);
        // Without MenuB4_Down.jpg, pressing Image14 shows built-in caption art for button 4 in its
        // pressed state.
        QCOMPARE(m_win->Image14->image(), SkinArt::captionButton(4, true));
    }

    void menusAndBannerButtons()
    {
        makeWindow();
        ScriptedOpener opener;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        // The settings menu opens just below the button's lower left corner.
        m_win->SpeedButton_Setting->click();
        // QTRY_VERIFY polls until the popup becomes visible.
        QTRY_VERIFY(m_win->PopupMenu_Setting->isVisible());
        QCOMPARE(m_win->PopupMenu_Setting->pos(),
                 m_win->SpeedButton_Setting->mapToGlobal(QPoint(0, m_win->SpeedButton_Setting->height())));
        m_win->PopupMenu_Setting->hide();
        QStringList captions;
        for (QAction* a : m_win->PopupMenu_Setting->actions())
            captions << (a->isSeparator() ? "-" : a->isVisible() ? a->text() : "(" + a->text() + ")");
        QCOMPARE(captions, QStringList({"修改密码", "系统设置", "-", "用户权限管理", "-", "使用单位资料", "-",
                                        "(数据库维护)", "-", "重新登陆", "-", "退出系统"}));
        m_win->SpeedButton_help->click();
        QTRY_VERIFY(m_win->PopupMenu_Help->isVisible());
        m_win->PopupMenu_Help->hide();
        // Image12 opens the same help menu as the help button.
        GuiSupport::click(m_win->Image12, QPoint(5, 5));
        QTRY_VERIFY(m_win->PopupMenu_Help->isVisible());
        // Below the button (moved left where the screen ends).
        QCOMPARE(m_win->PopupMenu_Help->y(),
                 m_win->SpeedButton_help->mapToGlobal(QPoint(0, m_win->SpeedButton_help->height())).y());
        m_win->PopupMenu_Help->hide();

        // Returns the first action in the menu with that object name, or null if none matches.
        auto item = [this](QMenu* menu, const char* name) {
            for (QAction* a : menu->actions())
                if (a->objectName() == QLatin1String(name))
                    return a;
            return static_cast<QAction*>(nullptr);
        };
        // The triggers run in the same order as the expected screen list: N6, N1, N2, N9, then N4
        // from the help menu.
        item(m_win->PopupMenu_Setting, "N6")->trigger();
        item(m_win->PopupMenu_Setting, "N1")->trigger();
        item(m_win->PopupMenu_Setting, "N2")->trigger();
        item(m_win->PopupMenu_Setting, "N9")->trigger();
        item(m_win->PopupMenu_Help, "N4")->trigger();
        QCOMPARE(opener.screens(), QStringList({"TSYS_ChangePassword_Frm", "TSYS_SystemSetting_Frm",
                                                "TSys_User_Operation_Frm", "TSYS_CurrCorpInfo_Frm", "TAbout_Frm"}));
        QVERIFY(!m_win->programEnded());
        // N20 ends the program and hides the window.
        item(m_win->PopupMenu_Setting, "N20")->trigger();
        QVERIFY(m_win->programEnded());
        QVERIFY(!m_win->isVisible());
    }

    void waysOut_data()
    {
        QTest::addColumn<QString>("control");
        // Both the exit picture and the page margin Image3 end the program.
        QTest::newRow("exit image") << "Image14";
        QTest::newRow("page margin") << "Image3";
    }
    void waysOut()
    {
        QFETCH(QString, control);
        makeWindow();
        ScriptedPrompter prompter;
        QSignalSpy ending(m_win.get(), &Tmain_frm::programEnding);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        auto* box = m_win->findChild<PictureBox*>(control);
        GuiSupport::click(box, QPoint(2, 2));
        QVERIFY(m_win->programEnded());
        // programEnding fires exactly once, and the prompter stays empty, so no confirmation is
        // asked.
        QCOMPARE(ending.count(), 1);
        QVERIFY(!m_win->isVisible());
        QCOMPARE(prompter.shown.size(), 0);
    }

    // Presses inside a page (blank parts, right of a launcher's caption) keep
    // the program running.
    void clicksInsideAPageKeepRunning()
    {
        makeWindow();
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        QSignalSpy ending(m_win.get(), &Tmain_frm::programEnding);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        // Pages 3 and 5 are clicked near the bottom-right corner, at the centre, and near each
        // launcher's right edge.
        for (int i : {3, 5}) {
            m_win->PageControl1->setCurrentIndex(i);
            QWidget* page = m_win->PageControl1->widget(i);
            GuiSupport::click(page, QPoint(page->width() - 5, page->height() - 5));
            GuiSupport::click(page, QPoint(page->width() / 2, page->height() / 2));
            for (Launcher* l : page->findChildren<Launcher*>())
                GuiSupport::click(l, QPoint(l->width() - 2, l->height() / 2));
        }
        QVERIFY(!m_win->programEnded());
        QCOMPARE(ending.count(), 0);
        QVERIFY(m_win->isVisible());
    }

    void captionImagesAndSize()
    {
        makeWindow();
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        // Pressed and released pictures.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Pressing Image8 swaps in the Down picture; the release restores Normal and maximises the
        // window.
        QApplication::sendEvent(m_win->Image8, &press);
        QVERIFY(m_win->Image8->fileName().endsWith("MenuB2_Down.jpg"));
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(m_win->Image8, &release);
        QVERIFY(m_win->Image8->fileName().endsWith("MenuB2_Normal.jpg"));
        QTRY_VERIFY(m_win->isMaximized());
        QCOMPARE(m_win->Image8->toolTip(), QStringLiteral("缩小或放大窗口"));

        // Maximised: the grip does not resize, a drag still moves.
        const QSize maxSize = m_win->size();
        QMouseEvent gripPress(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(m_win->Image15, &gripPress);
        // While maximised, a drag on the grip leaves the size unchanged.
        GuiSupport::moveMouse(m_win->Image15, QPoint(-95, -95), Qt::LeftButton);
        QCOMPARE(m_win->size(), maxSize);
        // A second click on Image8 restores the window.
        GuiSupport::click(m_win->Image8, QPoint(3, 3));
        QTRY_VERIFY(!m_win->isMaximized());

        // Resizing stays within the limits.
        m_win->resize(820, 600);
        QApplication::sendEvent(m_win->Image15, &gripPress);
        // The press was at (5,5), so moving to (55,45) is a drag of (50,40): 820x600 becomes
        // 870x640.
        GuiSupport::moveMouse(m_win->Image15, QPoint(55, 45), Qt::LeftButton);
        QCOMPARE(m_win->size(), QSize(870, 640));
        QApplication::sendEvent(m_win->Image15, &gripPress);
        // A drag of (895,895) would give 1765x1535, which is clamped to the maximum of 1032x776;
        // the next drag of (-905,-905) is clamped to the minimum of 820x600.
        GuiSupport::moveMouse(m_win->Image15, QPoint(900, 900), Qt::LeftButton);
        QCOMPARE(m_win->size(), QSize(1032, 776));
        QApplication::sendEvent(m_win->Image15, &gripPress);
        GuiSupport::moveMouse(m_win->Image15, QPoint(-900, -900), Qt::LeftButton);
        QCOMPARE(m_win->size(), QSize(820, 600));
        // Without the button held nothing changes.
        GuiSupport::moveMouse(m_win->Image15, QPoint(100, 100), Qt::NoButton);
        QCOMPARE(m_win->size(), QSize(820, 600));

        // Image13 minimises the window.
        GuiSupport::click(m_win->Image13, QPoint(3, 3));
        QTRY_VERIFY(m_win->isMinimized());
    }

    void rightsDecideWhatOpens()
    {
        makeWindow();
        // Bob is added to the group 销售组 with an empty password and type 1, and the group has no
        // grants yet.
        Database::exec(m_book->db(), "insert into Sys_user (User_name, password, User_Group, type) values (?,?,?,1)",
                       {QStringLiteral("Bob"), QString(), QStringLiteral("销售组")});
        CurrUser->SetValues(QStringLiteral("Bob"), QStringLiteral("销售组"));
        ScriptedPrompter prompter;
        ScriptedOpener opener;
        // RefreshLoginState makes the window use Bob's rights.
        m_win->RefreshLoginState();
        m_win->PageControl1->setCurrentIndex(0);

        // Bar button 1: its own action is open, the quotation list is not.
        play("1:50,20");
        m_win->BarClick(1);
        QCOMPARE(m_win->PageControl1->currentIndex(), 5);
        // The bar path switches the page even though the screen is refused, and reports the
        // refusal with no icon.
        QCOMPARE(prompter.texts(), QStringList{kNoRightText});
        QCOMPARE(prompter.shown[0].icon, QMessageBox::NoIcon);
        QCOMPARE(tags(), QStringLiteral("3,1,1,1,1,1"));
        // The launcher of the same screen: the application's error message.
        prompter.clear();
        GuiSupport::click(m_win->launcher("cxImage18")->picture(), QPoint(20, 20));
        QCOMPARE(prompter.texts(), QStringList{kNoRightText});
        // The same refusal from a launcher carries the Critical icon, unlike the bar path.
        QCOMPARE(prompter.shown[0].icon, QMessageBox::Critical);
        // A menu item bound to a controlled action.
        prompter.clear();
        // N2 opens the user rights screen, which Bob may not use, so nothing opens.
        for (QAction* a : m_win->PopupMenu_Setting->actions())
            if (a->objectName() == "N2")
                a->trigger();
        QCOMPARE(prompter.texts(), QStringList{kNoRightText});
        QCOMPARE(opener.screens(), QStringList());

        // Open to everyone: bar button 2, 基础商品, 系统设置, 关于..., 修改密码.
        prompter.clear();
        m_win->BarClick(2);
        QCOMPARE(m_win->PageControl1->currentIndex(), 4);
        QCOMPARE(tags(), QStringLiteral("1,3,1,1,1,1"));
        GuiSupport::click(m_win->launcher("cxImage_baseGoods")->picture(), QPoint(20, 20));
        // Setting items fire in menu order before the help item, which gives the expected order:
        // change password (N6), system settings (N1), then about (N4).
        for (QMenu* menu : {m_win->PopupMenu_Setting, m_win->PopupMenu_Help})
            for (QAction* a : menu->actions())
                if (a->objectName() == "N1" || a->objectName() == "N4" || a->objectName() == "N6")
                    a->trigger();
        QCOMPARE(opener.screens(),
                 QStringList({"Tbase_goods_frm", "TSYS_ChangePassword_Frm", "TSYS_SystemSetting_Frm", "TAbout_Frm"}));
        QCOMPARE(prompter.shown.size(), 0);

        // A grant takes effect at once.
        opener.clear();
        GuiSupport::click(m_win->launcher("cxImage2")->picture(), QPoint(20, 20));
        QCOMPARE(prompter.texts(), QStringList{kNoRightText});
        // The grant row stores the group name 销售组 in the User_name column, paired with the id of
        // action16 on main_frm, and no RefreshLoginState is called before the second click.
        Database::exec(m_book->db(), "insert into Sys_user_Operation (User_name, Action_id) select ?, id from "
                                     "Sys_Operation_Table where Action_Name='action16' and Form_Name='main_frm'",
                       {QStringLiteral("销售组")});
        GuiSupport::click(m_win->launcher("cxImage2")->picture(), QPoint(20, 20));
        QCOMPARE(opener.screens(), QStringList{"Tfrm_payout"});
    }

    void dragMovesTheWindow_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::newRow("left banner") << "Image1";
        QTest::newRow("middle banner") << "Image4";
        // The window itself is the third drag surface, alongside the two banners.
        QTest::newRow("window") << "main_frm";
    }
    void dragMovesTheWindow()
    {
        QFETCH(QString, surface);
        makeWindow();
        m_win->move(100, 100);
        // "main_frm" names the window itself; any other value is looked up among its children.
        QWidget* w = surface == "main_frm" ? static_cast<QWidget*>(m_win.get()) : m_win->findChild<QWidget*>(surface);
        // The press uses the right button at (100,50). The move to (130,70) with the left button
        // held shifts the window by (30,20), from (100,100) to (130,120), while the later move
        // with only the right button held leaves it in place.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 50), QPointF(100, 50), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        GuiSupport::moveMouse(w, QPoint(130, 70), Qt::LeftButton);
        QCOMPARE(m_win->pos(), QPoint(130, 120));
        GuiSupport::moveMouse(w, QPoint(150, 150), Qt::RightButton);
        QCOMPARE(m_win->pos(), QPoint(130, 120));
    }
};

// QTEST_MAIN provides main, which creates the QApplication and runs each private slot; the moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
