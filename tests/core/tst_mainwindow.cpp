/*
 * Opens the main window on a fresh TestBook with the skin installed and, by default, a user logged
 * in, checks its size and labels, and saves a screenshot of every page and of a larger layout.
 * makeWindow builds the book first and the window last and points the global main_frm at the
 * window; cleanup tears them down in the reverse order.
 */
#include "ActionList.h"
#include "GuiSupport.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScriptedOpener.h"
#include "ScriptedPrompter.h"
#include "SkinWidgets.h"
#include "TestBook.h"
#include "frm_main.h"
#include "public_Style.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

class tst_MainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBook> m_book;
    std::unique_ptr<Tmain_frm> m_win;

    void makeWindow(bool logIn = true)
    {
        // The window is dropped before its book, the reverse of the order they are created in.
        m_win.reset();
        m_book.reset();
        m_book = std::make_unique<TestBook>();
        GuiSupport::installSkin(m_book->folder());
        if (logIn)
            CurrUser->SetValues(QStringLiteral("总控账户"), QStringLiteral("管理员组"));
        m_win = std::make_unique<Tmain_frm>();
        main_frm = m_win.get();
    }

private slots:
    void initTestCase()
    {
        TPublic_StyleControl::installApplicationStyle(*qApp);
    }
    void cleanup()
    {
        m_win.reset();
        m_book.reset();
    }

    void rendersAsFinished()
    {
        makeWindow();
        m_win->RefreshLoginState();
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        QCOMPARE(m_win->size(), QSize(820, 600));
        QCOMPARE(m_win->cxLabel_Username->text(), QStringLiteral("总控账户"));
        QCOMPARE(m_win->Label_version->text(), QStringLiteral("软件版本:Kelvora单机版3.0"));
        // Each page is made current before its shot, so every tab is drawn once.
        for (int i = 0; i < m_win->PageControl1->count(); ++i) {
            m_win->PageControl1->setCurrentIndex(i);
            QVERIFY(GuiSupport::saveShot(m_win.get(), QStringLiteral("main_page%1").arg(i)));
        }
        m_win->resize(1032, 776);
        // After resizing, page 3 is shown for the shot of the larger layout.
        m_win->PageControl1->setCurrentIndex(3);
        QVERIFY(GuiSupport::saveShot(m_win.get(), QStringLiteral("main_large")));
    }
};

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
