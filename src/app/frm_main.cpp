/*
 * Tmain_frm is the frameless main window. Its constructor builds the action list, then a column of
 * banner, body and two footer strips, then the pages and the menus; buildPages fills the
 * PageControl1 that buildBody creates. Launchers, bar buttons, banner buttons and menu items
 * mostly go through ActionManager1 by action name. Their handlers switch the stacked page, pop up
 * a menu, or open a named screen through ScreenOpener with preset fields. On the first
 * non-spontaneous show a zero-delay timer runs FormShow, which asks for a login and ends the
 * program if it is refused. Dragging the banner or the window moves it, and dragging the grip
 * Image15 resizes it; both use the press point kept in m_mouseAt.
 */
#include "frm_main.h"
#include "Guard.h"

#include "AppError.h"
#include "BoxAnchor.h"
#include "Login.h"
#include "ProgramFolder.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "Public_unit.h"
#include "ScreenOpener.h"
#include "SkinWidgets.h"
#include "public_Style.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The destructor resets this global when it still points to the window being destroyed.
Tmain_frm* main_frm = nullptr;

namespace {

using SkinArt::BarState;

// Size limits of the window and its designed client area.
constexpr int kMinWidth = 820;
constexpr int kMaxWidth = 1032;
constexpr int kMinHeight = 600;
constexpr int kMaxHeight = 776;
// The size the window is resized to on construction; placeBannerControls also uses kDesignWidth to
// place the setting button.
constexpr int kDesignWidth = 816;
constexpr int kDesignHeight = 575;

// Top left corners of the bar buttons within the bar.
const QPoint kBarButtonAt[Tmain_frm::kBarButtonCount + 1] = {
    {}, {20, -2}, {19, 49}, {19, 103}, {19, 152}, {18, 210}, {19, 262}};

// The pages of PageControl1, in index order.
const char* const kPageNames[] = {"TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5", "TabSheet1", "TabSheet6"};

// Each pair is an action name and its caption; the same list fills ActionManager1 and the rights
// catalog entry, and handlers are attached by name in buildActions.
QList<ActionInfo> mainActions()
{
    return {
        {QStringLiteral("Action_input_bill"), QStringLiteral("填制单据")},
        {QStringLiteral("Action_query_bill"), QStringLiteral("单据查询")},
        {QStringLiteral("Action_stat_report"), QStringLiteral("统计报表")},
        {QStringLiteral("Action_base_info"), QStringLiteral("基本资料")},
        {QStringLiteral("Action_ManuSystemSetting"), QStringLiteral("系统选项菜单")},
        {QStringLiteral("Action_LoginAgain"), QStringLiteral("系统设置菜单-重新登陆")},
        {QStringLiteral("Action_ManuItemPowerManger"), QStringLiteral("系统设置菜单-用户权限管理")},
        {QStringLiteral("Action_SysCorpInfo"), QStringLiteral("系统设置菜单-使用单位资料")},
        {QStringLiteral("Action_ChangePassword"), QStringLiteral("系统设置菜单-修改密码")},
        {QStringLiteral("Action_ManuHelp"), QStringLiteral("帮助菜单")},
        {QStringLiteral("Action1"), QStringLiteral("填制订货记录表")},
        {QStringLiteral("Action2"), QStringLiteral("填制生产作业单")},
        {QStringLiteral("Action3"), QStringLiteral("填制出仓单")},
        {QStringLiteral("Action4"), QStringLiteral("填制出货单")},
        {QStringLiteral("Action5"), QStringLiteral("查询订货记录表")},
        {QStringLiteral("Action6"), QStringLiteral("查询生产作业单")},
        {QStringLiteral("Action7"), QStringLiteral("查询出仓单")},
        {QStringLiteral("Action8"), QStringLiteral("查询收据")},
        {QStringLiteral("Action9"), QStringLiteral("支出统计")},
        {QStringLiteral("Action10"), QStringLiteral("收入统计")},
        {QStringLiteral("Action11"), QStringLiteral("利润统计")},
        {QStringLiteral("Action12"), QStringLiteral("管理客户档案")},
        {QStringLiteral("Action23"), QStringLiteral("供应商管理")},
        {QStringLiteral("Action13"), QStringLiteral("管理系统参数表")},
        {QStringLiteral("Action14"), QStringLiteral("单价表默认值")},
        {QStringLiteral("Action15"), QStringLiteral("支出管理")},
        {QStringLiteral("Action16"), QStringLiteral("支出管理-运输费")},
        {QStringLiteral("Action17"), QStringLiteral("支出管理-工资")},
        {QStringLiteral("Action18"), QStringLiteral("支出管理-日杂项")},
        {QStringLiteral("Action19"), QStringLiteral("支出管理-汇款")},
        {QStringLiteral("Action20"), QStringLiteral("订货单管理")},
        {QStringLiteral("Action21"), QStringLiteral("报价单管理")},
        {QStringLiteral("Action22"), QStringLiteral("订货单")},
        {QStringLiteral("Action24"), QStringLiteral("计量单位")},
    };
}

// The main window's actions in the rights table of a new book.
const ActionCatalog::Entry kCatalogEntry({QStringLiteral("main_frm"), &mainActions, QString(), QString()});

// Sets both WindowText and ButtonText, so labels and button-like controls take the same colour.
void setFontColor(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    w->setPalette(pal);
}

} // namespace

// Gives the same list that the rights catalog entry uses.
QList<ActionInfo> Tmain_frm::actionInfos() { return mainActions(); }

Tmain_frm::Tmain_frm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("main_frm"));
    // SoftwareInfo may be null here; title and display name then fall back to an empty string.
    QApplication::setApplicationDisplayName(SoftwareInfo ? SoftwareInfo->FullTitle : QString());
    setWindowTitle(SoftwareInfo ? SoftwareInfo->FullTitle : QString());
    setFont(TPublic_StyleControl::songFont(13));
    // With auto-fill and a white Window colour, any area the children leave unpainted shows white.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);
    resize(kDesignWidth, kDesignHeight);

    // ActionManager1 is created here, before the builders whose handlers call it.
    buildActions();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* banner = new QWidget(this);
    banner->setFixedHeight(SkinArt::kBannerHeight);
    auto* body = new QWidget(this);
    auto* footerTop = new PictureBox(QStringLiteral("Image_FooterTop"), this);
    footerTop->setFixedHeight(SkinArt::kFooterTopHeight);
    auto* footerBottom = new PictureBox(QStringLiteral("Image_FooterBottom"), this);
    footerBottom->setFixedHeight(SkinArt::kFooterBottomHeight);
    // Banner and footers have fixed heights, so the body's stretch of 1 takes all spare height.
    column->addWidget(banner);
    column->addWidget(body, 1);
    column->addWidget(footerTop);
    column->addWidget(footerBottom);

    // buildBody must run before buildPages, which adds its pages to the PageControl1 created
    // there.
    buildBanner(banner);
    buildBody(body);
    buildFooter(footerTop, footerBottom);
    buildPages();
    buildMenus();

    // Centres on the primary screen's available area; with no screen the window keeps the position
    // Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // The wait box and small dialogs centre on the main window.
    setBoxAnchor(this);
}

Tmain_frm::~Tmain_frm()
{
    // Both globals are cleared only when they still point to this window, so another window's
    // registration is left alone.
    if (main_frm == this)
        main_frm = nullptr;
    if (boxAnchor() == this)
        setBoxAnchor(nullptr);
}

// Skin pictures are looked up as this folder plus a file name such as hot3.jpg.
QString Tmain_frm::skinFolder() { return ProgramFolder::path() + QStringLiteral("Resource/"); }

// ---------------------------------------------------------------------------
// Building

void Tmain_frm::buildActions()
{
    // The list is parented to the window, so it is deleted with it.
    ActionManager1 = new ActionList(this);
    ActionManager1->add(mainActions());
    // Registers a handler under a Latin-1 action name.
    auto handle = [this](const char* name, std::function<void()> fn) {
        ActionManager1->setHandler(QString::fromLatin1(name), std::move(fn));
    };
    // The screen class and fields are captured by value because the handler runs long after this
    // function returns.
    auto opens = [&](const char* name, const char* screen, QVariantMap fields = {}) {
        const QString cls = QString::fromLatin1(screen);
        handle(name, [this, cls, fields] { openScreen(cls, fields); });
    };
    handle("Action_input_bill", [this] { selectPage(0); });
    handle("Action_query_bill", [this] { selectPage(1); });
    handle("Action_stat_report", [this] { selectPage(2); });
    handle("Action_base_info", [this] { selectPage(3); });
    // Action15 only switches to page 4, the expense launchers.
    handle("Action15", [this] { selectPage(4); });
    // Action22 shows page 5 and at once runs Action21, which opens the quotation list, so one
    // click does both.
    handle("Action22", [this] {
        selectPage(5);
        ActionManager1->execute(QStringLiteral("Action21"));
    });
    // Both menu actions pop their menu just below the matching banner button.
    handle("Action_ManuSystemSetting", [this] { popupBelow(PopupMenu_Setting, SpeedButton_Setting); });
    handle("Action_ManuHelp", [this] { popupBelow(PopupMenu_Help, SpeedButton_help); });
    handle("Action_LoginAgain", [this] { Action_LoginAgainExecute(); });
    opens("Action_ManuItemPowerManger", "TSys_User_Operation_Frm");
    opens("Action_SysCorpInfo", "TSYS_CurrCorpInfo_Frm");
    opens("Action_ChangePassword", "TSYS_ChangePassword_Frm");
    opens("Action1", "Tfrm_GainBill_list");
    opens("Action4", "Tfrm_GainBill", {{QStringLiteral("EditMode"), 2}});
    // Actions 5 to 8 open one query panel, told apart only by QueryKind 1, 2, 3 and 5.
    opens("Action5", "TQuery_Panel_Frm", {{QStringLiteral("QueryKind"), 1}});
    opens("Action6", "TQuery_Panel_Frm", {{QStringLiteral("QueryKind"), 2}});
    opens("Action7", "TQuery_Panel_Frm", {{QStringLiteral("QueryKind"), 3}});
    opens("Action8", "TQuery_Panel_Frm", {{QStringLiteral("QueryKind"), 5}});
    opens("Action9", "TReport_Pelmora_IncomePriceDetail_Frm");
    opens("Action10", "TReport_Pelmora_payout_Frm");
    opens("Action11", "TReport_Pelmora_gain_frm");
    opens("Action12", "TForm_Client_List");
    opens("Action23", "TForm_Provider_List");
    opens("Action13", "TSys_TableFieldStatus_frm");
    opens("Action14", "TBase_CustomerPrice_Frm", {{QStringLiteral("DefaultMode"), 1}});
    // Actions 16 to 19 open the same payout screen with PayoutKind 0, 1, 2 and 4.
    opens("Action16", "Tfrm_payout", {{QStringLiteral("PayoutKind"), 0}});
    opens("Action17", "Tfrm_payout", {{QStringLiteral("PayoutKind"), 1}});
    opens("Action18", "Tfrm_payout", {{QStringLiteral("PayoutKind"), 2}});
    opens("Action19", "Tfrm_payout", {{QStringLiteral("PayoutKind"), 4}});
    opens("Action21", "TForm_Quotation_List");
    opens("Action24", "Tbase_unit_frm");
}

void Tmain_frm::buildBanner(QWidget* banner)
{
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Image1 = new PictureBox(QStringLiteral("Image1"), banner);
    // Left and right blocks are 238 and 79 pixels wide; Image4's stretch takes all remaining
    // width.
    Image1->setFixedWidth(SkinArt::kBannerLeftWidth);
    Image4 = new PictureBox(QStringLiteral("Image4"), banner);
    Image5 = new PictureBox(QStringLiteral("Image5"), banner);
    Image5->setFixedWidth(SkinArt::kBannerRightWidth);
    row->addWidget(Image1);
    row->addWidget(Image4, 1);
    row->addWidget(Image5);
    // The three blocks paint their part of one banner.
    auto bannerPart = [this](PictureBox* block, bool logo) {
        block->setPainter([this, block, logo](QPainter& p, const QRect& r) {
            SkinArt::paintBanner(p, r, block->x(), width(), logo);
        });
    };
    bannerPart(Image1, true);
    bannerPart(Image4, false);
    bannerPart(Image5, false);
    // Only Image1 and Image4 drag the window; Image5 carries the caption buttons.
    for (PictureBox* drag : {Image1, Image4}) {
        Guard::connect(drag, &PictureBox::mousePressed, this, [this](QMouseEvent* e) { dragPressed(e->position().toPoint()); });
        Guard::connect(drag, &PictureBox::mouseMoved, this, &Tmain_frm::dragMoved);
    }

    // Caption images.
    struct Caption {
        PictureBox** box;
        const char* name;
        int k;
        QString hint;
        QWidget* parent;
    };
    // The help button sits on Image4 and is placed at its right edge in placeBannerControls; the
    // other three sit on Image5.
    const Caption captions[] = {
        {&Image12, "Image12", 1, QStringLiteral("打开帮助文档"), Image4},
        {&Image8, "Image8", 2, QStringLiteral("缩小或放大窗口"), Image5},
        {&Image13, "Image13", 3, QStringLiteral("最小化窗口"), Image5},
        {&Image14, "Image14", 4, QStringLiteral("退出系统"), Image5},
    };
    for (const Caption& c : captions) {
        auto* box = new PictureBox(QString::fromLatin1(c.name), c.parent);
        box->setImage(SkinArt::captionButton(c.k, false), true);
        box->setToolTip(c.hint);
        box->setCursor(Qt::PointingHandCursor);
        const int k = c.k;
        // Press loads the down picture from the skin folder and release the normal one, each
        // falling back to the drawn picture when the file can't be read; any mouse button triggers
        // the swap.
        Guard::connect(box, &PictureBox::mousePressed, this,
                [this, box, k] { loadSkin(box, SkinArt::captionButtonFile(k, true), SkinArt::captionButton(k, true)); });
        Guard::connect(box, &PictureBox::mouseReleased, this, [this, box, k] {
            loadSkin(box, SkinArt::captionButtonFile(k, false), SkinArt::captionButton(k, false));
        });
        *c.box = box;
    }
    // The three Image5 buttons sit side by side at x 2, 27 and 52, each 25 pixels wide, 4 pixels
    // from the top.
    Image8->move(2, 4);
    Image13->move(2 + SkinArt::kCaptionButtonWidth, 4);
    Image14->move(2 + 2 * SkinArt::kCaptionButtonWidth, 4);
    Guard::connect(Image12, &PictureBox::clicked, this, [this] { ActionManager1->trigger(QStringLiteral("Action_ManuHelp")); });
    // A maximised, minimised or full-screen window is restored; any other state is maximised.
    Guard::connect(Image8, &PictureBox::clicked, this, [this] {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
            showNormal();
        else
            showMaximized();
    });
    Guard::connect(Image13, &PictureBox::clicked, this, [this] { showMinimized(); });
    // Exiting goes through EndProgram, which hides the window and emits programEnding once.
    Guard::connect(Image14, &PictureBox::clicked, this, [this] { EndProgram(); });

    // Banner buttons.
    auto bannerButton = [](const char* name, const QString& text, const QImage& glyph, QWidget* parent) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(QIcon(QPixmap::fromImage(glyph)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(TPublic_StyleControl::songFont(12));
        b->setStyleSheet(QStringLiteral(
            "QToolButton { color: #F4F8FF; background: transparent; border: 1px solid transparent; padding: 2px 4px; }"
            "QToolButton:hover { border: 1px solid rgba(255,255,255,110); background: rgba(255,255,255,35);"
            " border-radius: 3px; }"
            "QToolButton:pressed { background: rgba(255,128,0,120); }"));
        // A right click also opens the button's menu, at the click point, through the connections
        // below.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        b->adjustSize();
        return b;
    };
    // The setting button lives on Image4 and the help button on Image5, so both move with their
    // block.
    SpeedButton_Setting = bannerButton("SpeedButton_Setting", QStringLiteral("系统选项"), SkinArt::settingGlyph(), Image4);
    SpeedButton_help = bannerButton("SpeedButton_help", QStringLiteral("帮助"), SkinArt::helpGlyph(), Image5);
    Guard::connect(SpeedButton_Setting, &QToolButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_ManuSystemSetting")); });
    Guard::connect(SpeedButton_help, &QToolButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_ManuHelp")); });
    Guard::connect(SpeedButton_Setting, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu_Setting->popup(SpeedButton_Setting->mapToGlobal(at)); });
    Guard::connect(SpeedButton_help, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu_Help->popup(SpeedButton_help->mapToGlobal(at)); });

    // Login state, top right.
    auto stateLabel = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, Image4);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(TPublic_StyleControl::songFont(12, true));
        setFontColor(l, QColor(0xA6, 0xCA, 0xF0));
        auto* shadow = new QGraphicsDropShadowEffect(l);
        shadow->setColor(QColor(0xFF, 0x80, 0x00));
        shadow->setOffset(1, 1);
        shadow->setBlurRadius(0);
        l->setGraphicsEffect(shadow);
        return l;
    };
    auto* userCaption = stateLabel("Label_CurrUser", QStringLiteral("当前用户:"));
    cxLabel_Username = stateLabel("cxLabel_Username", QStringLiteral("未登录"));
    auto* timeCaption = stateLabel("Label_LoginTime", QStringLiteral("登陆时间:"));
    cxLabel_LoginTime = stateLabel("cxLabel_LoginTime", QString());
    // The two caption labels are found again by object name in placeBannerControls.
    Q_UNUSED(userCaption);
    Q_UNUSED(timeCaption);
    // The filter catches Image4's Resize events, since the controls below are placed from its
    // width.
    Image4->installEventFilter(this);
}

void Tmain_frm::placeBannerControls()
{
    // Every position here follows Image4's current width; eventFilter calls this on each of its
    // resizes.
    const int w = Image4->width();
    Image12->move(w - SkinArt::kCaptionButtonWidth, 4);
    // With the design sizes, 816 - 238 - 79 - 420 = 79, so the setting button's left edge sits 79
    // pixels before Image4's right edge, at y 94.
    SpeedButton_Setting->move(w - (kDesignWidth - SkinArt::kBannerLeftWidth - SkinArt::kBannerRightWidth - 420),
                              94);
    SpeedButton_help->move(6, 94);
    // Captions and values, right-aligned in two rows.
    constexpr int kValueWidth = 140;
    // Value labels are 140 wide and end 8 pixels before the right edge; for w = 503, valueX = 355
    // and each caption ends 4 pixels left of that.
    const int valueX = w - kValueWidth - 8;
    auto* userCaption = Image4->findChild<QLabel*>(QStringLiteral("Label_CurrUser"));
    auto* timeCaption = Image4->findChild<QLabel*>(QStringLiteral("Label_LoginTime"));
    for (auto [caption, value, y] : {std::tuple{userCaption, cxLabel_Username, 40}, std::tuple{timeCaption, cxLabel_LoginTime, 60}}) {
        // The caption is sized to its text first, so its width can right-align it against the
        // value.
        caption->adjustSize();
        caption->move(valueX - caption->width() - 4, y);
        value->setFixedWidth(kValueWidth);
        value->move(valueX, y);
    }
}

void Tmain_frm::buildBody(QWidget* body)
{
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_bar = new PictureBox(QStringLiteral("Image_Bar"), body);
    // The bar is 201 and the strip 30 pixels wide; Image3 takes the remaining width.
    m_bar->setFixedWidth(SkinArt::kBarWidth);
    m_bar->setPainter([](QPainter& p, const QRect& r) { SkinArt::paintBar(p, r); });
    Image3 = new PictureBox(QStringLiteral("Image3"), body);
    Image3->setPainter([](QPainter& p, const QRect& r) { SkinArt::paintPageArea(p, r); });
    auto* strip = new PictureBox(QStringLiteral("Image_RightStrip"), body);
    strip->setFixedWidth(SkinArt::kRightStripWidth);
    strip->setPainter([](QPainter& p, const QRect& r) { SkinArt::paintRightStrip(p, r); });
    row->addWidget(m_bar);
    row->addWidget(Image3, 1);
    row->addWidget(strip);
    // A click on the margin round the pages closes the window.
    Guard::connect(Image3, &PictureBox::clicked, this, [this] { close(); });

    // Buttons use indices 1 to 6; index 0 of m_barButtons and m_barTags is left unused, matching
    // kBarButtonAt and barAction.
    for (int n = 1; n <= kBarButtonCount; ++n) {
        auto* b = new PictureBox(QStringLiteral("cxImage_BarButton") + QString::number(n), m_bar);
        b->setImage(SkinArt::barButton(n, BarState::Normal), true);
        b->move(kBarButtonAt[n]);
        b->setCursor(Qt::PointingHandCursor);
        // Tracking lets mouseMoved fire without a held button, which drives the hover states in
        // BarMouseMove.
        b->setMouseTracking(true);
        // The Tag property mirrors m_barTags; 1 is Normal, 2 Hot and 3 Active.
        b->setProperty("Tag", 1);
        Guard::connect(b, &PictureBox::mouseMoved, this, [this, n](QMouseEvent* e) { BarMouseMove(n, e->position().toPoint()); });
        Guard::connect(b, &PictureBox::clicked, this, [this, n] { BarClick(n); });
        m_barButtons[n] = b;
        m_barTags[n] = 1;
    }

    // The 6-pixel inset below is the strip of Image3 left visible round the pages.
    PageControl1 = new QStackedWidget(Image3);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setStyleSheet(QStringLiteral("QStackedWidget#PageControl1 { background: white; border: 1px solid #8DB2E3; }"));
    auto* inset = new QVBoxLayout(Image3);
    inset->setContentsMargins(6, 6, 6, 6);
    inset->addWidget(PageControl1);
    // Presses on the pages (blank parts, launcher rows) stay there: only
    // Image3's own margin closes the window.
    PageControl1->setAttribute(Qt::WA_NoMousePropagation);
}

void Tmain_frm::buildFooter(QWidget* footerTop, QWidget* footerBottom)
{
    // The casts depend on the constructor passing the PictureBoxes it created.
    static_cast<PictureBox*>(footerTop)->setPainter([](QPainter& p, const QRect& r) { SkinArt::paintFooterTop(p, r); });
    auto* bottom = static_cast<PictureBox*>(footerBottom);
    bottom->setPainter([](QPainter& p, const QRect& r) { SkinArt::paintFooterBottom(p, r); });
    // The text is filled in by RefreshLoginState after each login.
    Label_version = new QLabel(bottom);
    Label_version->setObjectName(QStringLiteral("Label_version"));
    Label_version->setFont(TPublic_StyleControl::songFont(13));
    setFontColor(Label_version, QColor(0xC0, 0xC0, 0xC0));
    Label_version->move(16, 48);
    Label_version->setFixedWidth(400);

    // The grip is a direct child of the window, not a layout item; resizeEvent keeps it at the
    // bottom right corner above the footer.
    Image15 = new PictureBox(QStringLiteral("Image15"), this);
    Image15->setImage(SkinArt::resizeGrip(), true);
    Image15->setCursor(Qt::SizeFDiagCursor);
    // The grip shares m_mouseAt with window dragging.
    Guard::connect(Image15, &PictureBox::mousePressed, this, [this](QMouseEvent* e) { dragPressed(e->position().toPoint()); });
    Guard::connect(Image15, &PictureBox::mouseMoved, this, &Tmain_frm::gripMoved);
}

void Tmain_frm::buildPages()
{
    // Pages are added in kPageNames order, so index i is kPageNames[i]; addLauncher and the
    // stretch loop rely on each page's grid layout.
    for (const char* name : kPageNames) {
        auto* page = new QWidget();
        page->setObjectName(QString::fromLatin1(name));
        page->setAutoFillBackground(true);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, Qt::white);
        page->setPalette(pal);
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(30, 22, 20, 16);
        grid->setHorizontalSpacing(46);
        grid->setVerticalSpacing(14);
        PageControl1->addWidget(page);
    }
    auto page = [this](int i) { return PageControl1->widget(i); };
    const QColor green(0x2E, 0x9D, 0x5B), teal(0x1F, 0x8A, 0x9A), blue(0x2F, 0x6F, 0xD0);
    // 0: order forms
    addLauncher(page(0), 0, 0, QStringLiteral("cxImage4"), QStringLiteral("收款收据"), QStringLiteral("收"), green, true,
                QStringLiteral("Action4"));
    addLauncher(page(0), 1, 0, QStringLiteral("cxImage1"), QStringLiteral("收据记录表"), QStringLiteral("录"), teal, true,
                QStringLiteral("Action1"));
    // 1: queries
    addLauncher(page(1), 0, 0, QStringLiteral("cxImage17"), QStringLiteral("查询订货单"), QStringLiteral("查"), blue, true,
                QStringLiteral("Action8"));
    // This launcher is hidden but stays in m_launchers, so launcher() still finds it by name.
    addLauncher(page(1), 1, 0, QStringLiteral("cxImage5"), QStringLiteral("查询订货单"), QStringLiteral("查"), blue, true,
                QStringLiteral("Action5"))
        ->hide();
    // 2: statistics
    addLauncher(page(2), 0, 0, QStringLiteral("cxImage6"), QStringLiteral("收入统计"), QStringLiteral("入"),
                QColor(0x3A, 0x9A, 0x3A), true, QStringLiteral("Action9"));
    addLauncher(page(2), 1, 0, QStringLiteral("cxImage9"), QStringLiteral("支出统计"), QStringLiteral("支"),
                QColor(0xD9, 0x55, 0x2B), true, QStringLiteral("Action10"));
    addLauncher(page(2), 2, 0, QStringLiteral("cxImage7"), QStringLiteral("利润统计"), QStringLiteral("利"),
                QColor(0x7A, 0x4F, 0xC8), true, QStringLiteral("Action11"));
    // 3: master data
    addLauncher(page(3), 0, 0, QStringLiteral("cxImage11"), QStringLiteral("客户档案管理"), QStringLiteral("客"), blue, true,
                QStringLiteral("Action12"));
    addLauncher(page(3), 1, 0, QStringLiteral("cxImage13"), QStringLiteral("供应商管理"), QStringLiteral("供"),
                QColor(0xC4, 0x7A, 0x12), false, QStringLiteral("Action23"));
    // An empty action name makes addLauncher open its screen directly.
    addLauncher(page(3), 2, 0, QStringLiteral("cxImage_baseGoods"), QStringLiteral("基础商品"), QStringLiteral("商"),
                QColor(0xD0, 0x45, 0x3C), false, QString());
    addLauncher(page(3), 3, 0, QStringLiteral("cxImage14"), QStringLiteral("计量单位"), QStringLiteral("量"),
                QColor(0x3A, 0x8F, 0xA8), true, QStringLiteral("Action24"));
    addLauncher(page(3), 0, 1, QStringLiteral("cxImage10"), QStringLiteral("管理系统参数表"), QStringLiteral("参"),
                QColor(0x5C, 0x6B, 0x80), true, QStringLiteral("Action13"));
    addLauncher(page(3), 1, 1, QStringLiteral("cxImage15"), QStringLiteral("单价表默认值"), QStringLiteral("价"),
                QColor(0xB8, 0x86, 0x2B), true, QStringLiteral("Action14"));
    // 4: expenses
    addLauncher(page(4), 0, 0, QStringLiteral("cxImage12"), QStringLiteral("汇款"), QStringLiteral("汇"),
                QColor(0x2E, 0x7D, 0x9A), false, QStringLiteral("Action19"));
    addLauncher(page(4), 1, 0, QStringLiteral("cxImage3"), QStringLiteral("工资"), QStringLiteral("薪"),
                QColor(0x8B, 0x5C, 0xC8), true, QStringLiteral("Action17"));
    addLauncher(page(4), 2, 0, QStringLiteral("cxImage2"), QStringLiteral("运输费"), QStringLiteral("运"),
                QColor(0xD9, 0x77, 0x2B), true, QStringLiteral("Action16"));
    addLauncher(page(4), 3, 0, QStringLiteral("cxImage8"), QStringLiteral("日杂项"), QStringLiteral("杂"),
                QColor(0x6B, 0x8E, 0x23), true, QStringLiteral("Action18"));
    // 5: quotations
    addLauncher(page(5), 0, 0, QStringLiteral("cxImage18"), QStringLiteral("订货单管理"), QStringLiteral("订"),
                QColor(0xE0, 0x70, 0x20), false, QStringLiteral("Action21"));

    // Stretch on the first unused row and column pushes launchers to the top left; page 3 uses
    // rows 0 to 3 and columns 0 to 1, so row 4 and column 2 take the spare space.
    for (int i = 0; i < PageControl1->count(); ++i) {
        auto* grid = static_cast<QGridLayout*>(PageControl1->widget(i)->layout());
        grid->setRowStretch(grid->rowCount(), 1);
        grid->setColumnStretch(grid->columnCount(), 1);
    }
    // Page 5 is shown at start; RefreshLoginState selects it again after each login.
    PageControl1->setCurrentIndex(5);
}

Launcher* Tmain_frm::addLauncher(QWidget* page, int row, int column, const QString& pictureName,
                                 const QString& caption, const QString& glyph, const QColor& color, bool hoverBorder,
                                 const QString& actionName)
{
    // The launcher is owned by the page and placed in its grid at the given cell.
    auto* l = new Launcher(pictureName, caption, SkinArt::launcherIcon(glyph, color), hoverBorder, page);
    static_cast<QGridLayout*>(page->layout())->addWidget(l, row, column);
    m_launchers.append(l);
    if (actionName.isEmpty()) {
        // 基础商品 opens its screen directly.
        Guard::connect(l, &Launcher::clicked, this, [this] { openScreenGuarded(QStringLiteral("Tbase_goods_frm")); });
    } else {
        // The action name is captured by value and triggered on each click.
        Guard::connect(l, &Launcher::clicked, this, [this, actionName] { ActionManager1->trigger(actionName); });
    }
    return l;
}

void Tmain_frm::buildMenus()
{
    auto icon = [](const char16_t* glyph, QColor c) {
        return QIcon(QPixmap::fromImage(SkinArt::menuIcon(QString::fromUtf16(glyph), c)));
    };
    const QColor blue(0x2F, 0x6F, 0xD0), grey(0x5C, 0x6B, 0x80), red(0xC8, 0x3A, 0x2A), green(0x2E, 0x9D, 0x5B);
    PopupMenu_Setting = new QMenu(this);
    PopupMenu_Setting->setObjectName(QStringLiteral("PopupMenu_Setting"));
    PopupMenu_Setting->setFont(TPublic_StyleControl::songFont(12));
    // An empty run leaves the menu item without a handler, as with the database entries.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, const QIcon& ic,
                       std::function<void()> run) {
        QAction* a = menu->addAction(ic, caption);
        a->setObjectName(QString::fromLatin1(name));
        if (run)
            Guard::connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };
    // Returns a handler that triggers the named action when the item is chosen.
    auto runs = [this](const char* action) {
        const QString name = QString::fromLatin1(action);
        return [this, name] { ActionManager1->trigger(name); };
    };
    item(PopupMenu_Setting, "N6", QStringLiteral("修改密码"), icon(u"密", blue), runs("Action_ChangePassword"));
    item(PopupMenu_Setting, "N1", QStringLiteral("系统设置"), icon(u"设", grey),
         [this] { openScreenGuarded(QStringLiteral("TSYS_SystemSetting_Frm")); });
    separator(PopupMenu_Setting, "N7");
    item(PopupMenu_Setting, "N2", QStringLiteral("用户权限管理"), icon(u"权", green), runs("Action_ManuItemPowerManger"));
    separator(PopupMenu_Setting, "N10");
    item(PopupMenu_Setting, "N9", QStringLiteral("使用单位资料"), icon(u"单", blue), runs("Action_SysCorpInfo"));
    separator(PopupMenu_Setting, "N8");
    auto* maintenance = new QMenu(QStringLiteral("数据库维护"), PopupMenu_Setting);
    maintenance->setObjectName(QStringLiteral("N3_Menu"));
    maintenance->setIcon(icon(u"库", grey));
    QAction* n3 = PopupMenu_Setting->addMenu(maintenance);
    n3->setObjectName(QStringLiteral("N3"));
    // Hiding the submenu's action keeps the whole database section out of the setting menu.
    n3->setVisible(false);
    item(maintenance, "N22", QStringLiteral("数据库备份向导..."), icon(u"备", grey), {});
    item(maintenance, "N23", QStringLiteral("数据库恢复向导..."), icon(u"恢", grey), {});
    item(maintenance, "N24", QStringLiteral("数据库重建向导..."), icon(u"建", grey), {});
    item(maintenance, "N25", QStringLiteral("数据库压缩向导..."), icon(u"压", grey), {});
    separator(PopupMenu_Setting, "N21");
    item(PopupMenu_Setting, "N5", QStringLiteral("重新登陆"), icon(u"登", blue), runs("Action_LoginAgain"));
    separator(PopupMenu_Setting, "N26");
    item(PopupMenu_Setting, "N20", QStringLiteral("退出系统"), icon(u"退", red), [this] { EndProgram(); });

    PopupMenu_Help = new QMenu(this);
    PopupMenu_Help->setObjectName(QStringLiteral("PopupMenu_Help"));
    PopupMenu_Help->setFont(TPublic_StyleControl::songFont(12));
    item(PopupMenu_Help, "N4", QStringLiteral("关于..."), icon(u"关", blue),
         [this] { openScreenGuarded(QStringLiteral("TAbout_Frm")); });
}

// ---------------------------------------------------------------------------
// Login state

void Tmain_frm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only shows started by the program count, and m_showHandled limits this to the first.
    if (!e->spontaneous() && !m_showHandled) {
        m_showHandled = true;
        // After the window has appeared, inside the event loop.
        QTimer::singleShot(0, this, Guard::wrap([this] { FormShow(); }));
    }
}

void Tmain_frm::FormShow()
{
    // A login is asked for only when CurrUser exists and has no name; without CurrUser nothing
    // happens.
    if (!CurrUser || !CurrUser->user_name.isEmpty())
        return;
    // The login dialog is created once and reused by Action_LoginAgainExecute.
    if (!LoginFrm)
        LoginFrm = new TLoginFrm();
    // Refusing the first login ends the program; a refused relogin keeps the current session.
    if (LoginFrm->exec() == QDialog::Accepted)
        RefreshLoginState();
    else
        EndProgram();
}

void Tmain_frm::RefreshLoginState()
{
    // An empty name leaves the previous login time text.
    const QString name = CurrUser ? CurrUser->user_name : QString();
    cxLabel_Username->setText(name);
    // The pattern gives an eight-digit date, a space and the time to the second.
    if (!name.isEmpty())
        cxLabel_LoginTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss")));
    // Resets to page 5 and bar button 1, whose action also shows page 5.
    selectPage(5);
    activateBar(1);
    // Databases are connected again after every accepted login.
    if (DataModule1)
        DataModule1->ConnectDatabases();
    Label_version->setText(QStringLiteral("软件版本:") + (SoftwareInfo ? SoftwareInfo->FullTitle : QString()));
}

void Tmain_frm::Action_LoginAgainExecute()
{
    if (!LoginFrm)
        LoginFrm = new TLoginFrm();
    if (LoginFrm->exec() == QDialog::Accepted)
        RefreshLoginState();
}

void Tmain_frm::EndProgram()
{
    // The window is hidden on every call; programEnding goes out only the first time, sharing
    // m_ended with closeEvent.
    hide();
    if (!m_ended) {
        m_ended = true;
        emit programEnding();
    }
}

void Tmain_frm::closeEvent(QCloseEvent* e)
{
    // Closing after EndProgram does not emit programEnding a second time; the close is always
    // accepted.
    if (!m_ended) {
        m_ended = true;
        emit programEnding();
    }
    e->accept();
}

// ---------------------------------------------------------------------------
// Bar buttons

QString Tmain_frm::barAction(int n)
{
    // Button n maps to one action: button 1 runs Action22 for page 5, button 6 runs
    // Action_input_bill for page 0.
    static const char* const actions[] = {nullptr,          "Action22",        "Action15",        "Action_stat_report",
                                          "Action_query_bill", "Action_base_info", "Action_input_bill"};
    // An index outside 1 to 6 yields an empty name.
    return n >= 1 && n <= kBarButtonCount ? QString::fromLatin1(actions[n]) : QString();
}

bool Tmain_frm::inHotZone(const QPoint& pos)
{
    // The hot zone is x 10 to 140 and y 10 to 40 in the 158 x 55 button's own coordinates.
    return pos.x() >= 10 && pos.x() <= 140 && pos.y() >= 10 && pos.y() <= 40;
}

int Tmain_frm::barTag(int n) const { return n >= 1 && n <= kBarButtonCount ? m_barTags[n] : 0; }

PictureBox* Tmain_frm::barButton(int n) const { return n >= 1 && n <= kBarButtonCount ? m_barButtons[n] : nullptr; }

void Tmain_frm::loadSkin(PictureBox* box, const QString& file, const QImage& fallback)
{
    // A missing or unreadable picture leaves the window's own look.
    if (!box->loadFile(skinFolder() + file))
        box->resetToImage(fallback);
}

void Tmain_frm::setBarState(int n, BarState state)
{
    // There is no range check; callers pass 1 to 6.
    m_barTags[n] = int(state);
    m_barButtons[n]->setProperty("Tag", int(state));
    // The fallback is always the Normal picture, so an unreadable hot or active file shows the
    // button as normal.
    loadSkin(m_barButtons[n], SkinArt::barButtonFile(n, state), SkinArt::barButton(n, BarState::Normal));
}

void Tmain_frm::activateBar(int n)
{
    // n becomes Active, and every other button not already Normal, including a previously Active
    // or Hot one, is reset.
    setBarState(n, BarState::Active);
    for (int i = 1; i <= kBarButtonCount; ++i)
        if (i != n && m_barTags[i] != int(BarState::Normal))
            setBarState(i, BarState::Normal);
}

void Tmain_frm::BarMouseMove(int n, const QPoint& pos)
{
    // A Normal button turns Hot on its first move, and any other Hot button drops to Normal, so at
    // most one is hot.
    if (m_barTags[n] == 1) {
        setBarState(n, BarState::Hot);
        for (int i = 1; i <= kBarButtonCount; ++i)
            if (i != n && m_barTags[i] == 2)
                setBarState(i, BarState::Normal);
    }
    // Both steps can happen in one call: a move at (150, 20) over a Normal button makes it Hot,
    // then x > 140 sends it back to Normal; an Active button is never changed here.
    if (!inHotZone(pos) && m_barTags[n] == 2)
        setBarState(n, BarState::Normal);
}

void Tmain_frm::BarClick(int n)
{
    bool ran = false;
    try {
        // An exception counts as not run and is shown in a message box with the application's name
        // as title.
        ran = ActionManager1->execute(barAction(n));
    } catch (const AppError& e) {
        Prompter::instance().message(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), e.message(),
                                     QMessageBox::Ok);
    } catch (const std::exception& e) {
        Prompter::instance().message(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                                     QString::fromLocal8Bit(e.what()), QMessageBox::Ok);
    }
    // Only a run action makes the button Active; otherwise hot buttons reset and the Active one
    // stays.
    if (ran) {
        activateBar(n);
    } else {
        for (int i = 1; i <= kBarButtonCount; ++i)
            if (m_barTags[i] == 2)
                setBarState(i, BarState::Normal);
    }
}

// ---------------------------------------------------------------------------
// Pages, menus, screens

Launcher* Tmain_frm::launcher(const QString& pictureName) const
{
    // Linear search by the picture box name given to addLauncher; returns nullptr when none
    // matches.
    for (Launcher* l : m_launchers)
        if (l->picture()->objectName() == pictureName)
            return l;
    return nullptr;
}

void Tmain_frm::selectPage(int index) { PageControl1->setCurrentIndex(index); }

void Tmain_frm::popupBelow(QMenu* menu, QToolButton* button)
{
    // The menu opens at the button's bottom left corner in screen coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void Tmain_frm::openScreen(const QString& className, const QVariantMap& fields)
{
    // Errors from opening are not caught here; openScreenGuarded adds the catching.
    ScreenOpener::instance().open(className, fields);
}

void Tmain_frm::openScreenGuarded(const QString& className)
{
    // Commands without an action: their errors end here.
    try {
        openScreen(className);
    } catch (const AppError& e) {
        ActionList::showError(e.message());
    } catch (const std::exception& e) {
        ActionList::showError(QString::fromLocal8Bit(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Moving and resizing

void Tmain_frm::dragPressed(const QPoint& pos) { m_mouseAt = pos; }

void Tmain_frm::dragMoved(QMouseEvent* e)
{
    // Only a drag with the left button held moves the window.
    if (!(e->buttons() & Qt::LeftButton))
        return;
    const QPoint at = e->position().toPoint();
    // Positions are in the coordinates of the widget that got the event, which moves with the
    // window, so the offset from the press point is the pointer's movement since the last move:
    // pressed at (100, 20) and now at (110, 25) shifts the window by (10, 5).
    move(x() + at.x() - m_mouseAt.x(), y() + at.y() - m_mouseAt.y());
}

void Tmain_frm::gripMoved(QMouseEvent* e)
{
    // Drags with the left button up, or on a maximised window, change nothing.
    if (!(e->buttons() & Qt::LeftButton) || isMaximized())
        return;
    const QPoint at = e->position().toPoint();
    // The size grows by the pointer's offset from the press point; resizeEvent then moves the grip
    // to the new corner, putting the press point back under the pointer, and the size limits clamp
    // the result.
    resize(width() + at.x() - m_mouseAt.x(), height() + at.y() - m_mouseAt.y());
    // Paints at once so the window keeps up with the drag.
    repaint();
}

// Presses and moves that reach the window itself drag it like the banner.
void Tmain_frm::mousePressEvent(QMouseEvent* e) { dragPressed(e->position().toPoint()); }

void Tmain_frm::mouseMoveEvent(QMouseEvent* e) { dragMoved(e); }

void Tmain_frm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps the grip in the bottom right corner and above the footer after each resize.
    Image15->move(width() - Image15->width(), height() - Image15->height());
    Image15->raise();
}

bool Tmain_frm::eventFilter(QObject* watched, QEvent* event)
{
    // Each resize of Image4 re-places its buttons and login labels.
    if (watched == Image4 && event->type() == QEvent::Resize)
        placeBannerControls();
    return QWidget::eventFilter(watched, event);
}
