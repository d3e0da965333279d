#pragma once
#include "ActionList.h"
#include "SkinArt.h"

#include <QPoint>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class Launcher;
class PictureBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

// The main window: a borderless window drawn from pictures, with a banner,
// a bar of image buttons that select the launcher pages, the launchers, the
// settings and help menus, and the login state. Closing it ends the program.
class Tmain_frm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarButtonCount = SkinArt::kBarButtonCount;

    explicit Tmain_frm(QWidget* parent = nullptr);
    ~Tmain_frm() override;

    // The main window's actions, in list order (names and captions).
    static QList<ActionInfo> actionInfos();

    // Shows the login state, selects the page of bar button 1, reconnects the
    // databases and sets the version label.
    void RefreshLoginState();
    // First show: the login when nobody is logged in; anything but OK ends
    // the program.
    void FormShow();
    // Re-login (Action_LoginAgain).
    void Action_LoginAgainExecute();

    // Bar buttons, numbered 1 to 6.
    void BarMouseMove(int n, const QPoint& pos);
    void BarClick(int n);
    int barTag(int n) const;
    PictureBox* barButton(int n) const;
    // The action that bar button n runs.
    static QString barAction(int n);
    // Hot zone of a bar button, in its own coordinates.
    static bool inHotZone(const QPoint& pos);

    // Ends the program at once, without a question: hides the window and
    // emits programEnding (the program's entry leaves its event loop on it).
    void EndProgram();
    bool programEnded() const { return m_ended; }

    ActionList* ActionManager1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QMenu* PopupMenu_Setting = nullptr;
    QMenu* PopupMenu_Help = nullptr;
    QToolButton* SpeedButton_Setting = nullptr;
    QToolButton* SpeedButton_help = nullptr;
    QLabel* cxLabel_Username = nullptr;
    QLabel* cxLabel_LoginTime = nullptr;
    QLabel* Label_version = nullptr;
    PictureBox* Image1 = nullptr;   // banner, left block
    PictureBox* Image4 = nullptr;   // banner, middle block
    PictureBox* Image5 = nullptr;   // banner, right block
    PictureBox* Image3 = nullptr;   // page area background
    PictureBox* Image12 = nullptr;  // caption images: help,
    PictureBox* Image8 = nullptr;   // maximise or restore,
    PictureBox* Image13 = nullptr;  // minimise,
    PictureBox* Image14 = nullptr;  // exit
    PictureBox* Image15 = nullptr;  // resize grip

    // Launchers by the name of their picture ("cxImage4", "cxImage_baseGoods").
    Launcher* launcher(const QString& pictureName) const;
    QList<Launcher*> launchers() const { return m_launchers; }
    // The folder of the skin pictures (program folder + "Resource/").
    static QString skinFolder();

signals:
    void programEnding();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildBanner(QWidget* banner);
    void buildBody(QWidget* body);
    void buildFooter(QWidget* footerTop, QWidget* footerBottom);
    void buildPages();
    void buildMenus();
    void placeBannerControls();
    Launcher* addLauncher(QWidget* page, int row, int column, const QString& pictureName, const QString& caption,
                          const QString& glyph, const QColor& color, bool hoverBorder, const QString& actionName);

    void setBarState(int n, SkinArt::BarState state);
    // The bar button n becomes the active one; every other one is normal.
    void activateBar(int n);
    void loadSkin(PictureBox* box, const QString& file, const QImage& fallback);
    void openScreen(const QString& className, const QVariantMap& fields = {});
    void openScreenGuarded(const QString& className);
    void selectPage(int index);
    void popupBelow(QMenu* menu, QToolButton* button);

    void dragPressed(const QPoint& pos);
    void dragMoved(QMouseEvent* e);
    void gripMoved(QMouseEvent* e);

    PictureBox* m_bar = nullptr;
    PictureBox* m_barButtons[kBarButtonCount + 1] = {};
    int m_barTags[kBarButtonCount + 1] = {};
    QList<Launcher*> m_launchers;
    QPoint m_mouseAt;
    bool m_ended = false;
    bool m_showHandled = false;
};

extern Tmain_frm* main_frm;
