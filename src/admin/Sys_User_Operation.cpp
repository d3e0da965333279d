/*
 * Runs a user-rights screen: groups and their users on the left, and on the right a user card, or
 * a group card with a rights tree whose items toggle between held and not held. Accounts are read
 * into m_stored by id. Tree items carry the id, type and group in data roles, and accountOf maps
 * an item back to its account; id 0 marks an unsaved item. Moving to another node, adding a node
 * or closing first runs leaveNode, which drops a new unnamed node, writes a changed one, and keeps
 * the current node if the write fails.
 */
#include "EditLimits.h"
#include "Sys_User_Operation.h"

#include "ActionList.h"
#include "AppError.h"
#include "Guard.h"
#include "Prompter.h"
#include "Public_data_model.h"
#include "ScreenOpener.h"
#include "public_Style.h"
#include "zqDialog_RunTimeInfo.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

TSys_User_Operation_Frm* Sys_User_Operation_Frm = nullptr;

namespace {

// Registers a factory under the class name for the screen opener.
const ScreenOpener::Registration registration(QStringLiteral("TSys_User_Operation_Frm"),
                                              [] { return new TSys_User_Operation_Frm(); });
// Publishes actionInfos to the action catalogue under the form name, together with the two further
// names given here.
const ActionCatalog::Entry catalog({QStringLiteral("Sys_User_Operation_Frm"), &TSys_User_Operation_Frm::actionInfos,
                                    QStringLiteral("main_frm"), QStringLiteral("Action_ManuItemPowerManger")});

// Asked only before deleting a saved account; unsaved nodes are removed without asking.
const QString kConfirmDeleteText = QStringLiteral("该操作不能恢复，确定要删除吗？");
// Asked by done() when the node could not be written; Yes closes the dialog and loses the unsaved
// changes.
const QString kDiscardText = QStringLiteral("保存失败，是否放弃修改并关闭？");

// Hides the wait box when the scope ends, also on an error.
struct RunInfo {
    explicit RunInfo(const QString& text) { ShowRunInfo(text); }
    ~RunInfo() { HideRunInfo(); }
};

// Paints onto a transparent 16x16 pixmap with antialiasing, so the tree icons need no image files.
QIcon drawIcon(const std::function<void(QPainter&)>& paint)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pm);
}

// Draws a head 5*scale wide, centred over a rounded body 10*scale wide and 5*scale high. For
// example, scale 1.1 at (2.5, 2) puts the head at x 5.25 to 10.75 and the body at x 2.5 to 13.5,
// both centred on x 8.
void drawPerson(QPainter& p, qreal x, qreal y, qreal scale, const QColor& c)
{
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(x + 2.5 * scale, y, 5 * scale, 5 * scale));
    QPainterPath body;
    body.addRoundedRect(QRectF(x, y + 5.5 * scale, 10 * scale, 5 * scale), 2.5 * scale, 2.5 * scale);
    p.drawPath(body);
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // The cap applies to typed and pasted text, and setText truncates to it as well.
    e->setMaxLength(maxLength);
    // Single-line inputs take no control characters.
    e->setValidator(new NoControlCharsValidator(e));
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Neither auto-default nor default, so Enter in an edit box never presses one of these
    // buttons.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumSize(72, 24);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------

TRightsTreeList::TRightsTreeList(QWidget* parent) : QTreeWidget(parent)
{
    // Any expand or collapse during a click sets the mark, so the release that ends the click does
    // not also toggle the right.
    Guard::connect(this, &QTreeWidget::itemExpanded, this, [this] { m_expandMark = true; });
    Guard::connect(this, &QTreeWidget::itemCollapsed, this, [this] { m_expandMark = true; });
}

void TRightsTreeList::mousePressEvent(QMouseEvent* e)
{
    m_expandMark = false;
    // The item under the press is kept so the release can check that it ends on the same item.
    m_pressed = itemAt(e->position().toPoint());
    QTreeWidget::mousePressEvent(e);
}

void TRightsTreeList::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_expandMark = false;
    // A double click is handled like a press, so its release is judged by the same rules.
    m_pressed = itemAt(e->position().toPoint());
    QTreeWidget::mouseDoubleClickEvent(e);
}

void TRightsTreeList::mouseReleaseEvent(QMouseEvent* e)
{
    // The pressed item is taken and cleared before the base handler runs, so a release without a
    // press in this widget never emits.
    QTreeWidgetItem* pressed = m_pressed;
    m_pressed = nullptr;
    QTreeWidget::mouseReleaseEvent(e);
    // The mark is read after the base release, so an expand or collapse caused by the press or by
    // this release both count.
    const bool expanded = m_expandMark;
    m_expandMark = false;
    // Only a plain left click counts: no expand or collapse, and a press that landed on an item.
    if (expanded || e->button() != Qt::LeftButton || !pressed)
        return;
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    // The release must end on the pressed item, and that item must have become current, before one
    // toggle is signalled.
    if (item == pressed && item == currentItem())
        emit nodeClicked(item);
}

// ---------------------------------------------------------------------------

TSys_User_Operation_Frm::TSys_User_Operation_Frm(QWidget* parent) : QDialog(parent)
{
    // Points at the newest instance; the destructor clears it only if it still points at this one.
    Sys_User_Operation_Frm = this;
    setObjectName(QStringLiteral("Sys_User_Operation_Frm"));
    setWindowTitle(QStringLiteral("用户权限管理"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    m_groupIcon = drawIcon([](QPainter& p) {
        drawPerson(p, 6, 1, 0.9, QColor(0x4F, 0x81, 0xBD));
        drawPerson(p, 0, 4, 1.1, QColor(0x2E, 0x8B, 0x57));
    });
    // m_heldIcon shows a box with a green tick and m_notHeldIcon an empty box; setHeld switches an
    // item between the two.
    m_userIcon = drawIcon([](QPainter& p) { drawPerson(p, 2.5, 2, 1.1, QColor(0x4F, 0x81, 0xBD)); });
    m_heldIcon = drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(0x00, 0x90, 0x00), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4.5)}));
    });
    m_notHeldIcon = drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
    });

    ActionManager1 = new ActionList(this);
    ActionManager1->add(actionInfos());
    // Type 1 is a user and type 0 a group, matching the icons chosen in addNode and makeUserItem.
    ActionManager1->setHandler(QStringLiteral("Action_AddUser"), [this] { addNode(1); });
    ActionManager1->setHandler(QStringLiteral("Action_AddGroup"), [this] { addNode(0); });
    ActionManager1->setHandler(QStringLiteral("Action_DeleteUser"), [this] { Action_DeleteUserExecute(); });
    ActionManager1->setHandler(QStringLiteral("Action_SaveOperation"), [this] { Action_SaveOperationExecute(); });

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    cxSplitter1 = new QSplitter(Qt::Horizontal, this);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->setChildrenCollapsible(false);
    root->addWidget(cxSplitter1);

    // Left: the user tree and its buttons.
    auto* left = new QWidget(cxSplitter1);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    cxDBTreeList_user = new QTreeWidget(left);
    cxDBTreeList_user->setObjectName(QStringLiteral("cxDBTreeList_user"));
    cxDBTreeList_user->setColumnCount(1);
    cxDBTreeList_user->setHeaderHidden(true);
    cxDBTreeList_user->setSelectionMode(QAbstractItemView::SingleSelection);
    cxDBTreeList_user->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxDBTreeList_user->setAllColumnsShowFocus(true);
    cxDBTreeList_user->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBTreeList_user->setMinimumWidth(160);
    TPublic_StyleControl::apply(cxDBTreeList_user, QStringLiteral("TreeListStyleSheet_ZQ"));
    // The viewport sees a press before the tree moves its current item, which lets eventFilter
    // write the node being left first.
    cxDBTreeList_user->viewport()->installEventFilter(this);
    leftLayout->addWidget(cxDBTreeList_user, 1);
    auto* leftButtons = new QHBoxLayout();
    cxButton_AddUser = button(left, "cxButton_AddUser", QStringLiteral("增加用户"));
    cxButton_AddGroup = button(left, "cxButton_AddGroup", QStringLiteral("增加组"));
    cxButton_Delete = button(left, "cxButton_Delete", QStringLiteral("删除"));
    for (QPushButton* b : {cxButton_AddUser, cxButton_AddGroup, cxButton_Delete}) {
        b->setMinimumWidth(56);
        leftButtons->addWidget(b);
    }
    leftLayout->addLayout(leftButtons);

    // Right: two pages without tabs.
    cxPageControl1 = new QStackedWidget(cxSplitter1);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));

    auto* userPage = new QWidget(cxPageControl1);
    userPage->setObjectName(QStringLiteral("cxTabSheet1"));
    TPublic_StyleControl::apply(userPage, QStringLiteral("dxLayoutWebLookAndFeel_withBorder"));
    // The password box echoes "*".
    userPage->setStyleSheet(userPage->styleSheet() + QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    auto* userLayout = new QVBoxLayout(userPage);
    auto* account = new QGroupBox(QStringLiteral("帐号设置"), userPage);
    auto* accountForm = new QFormLayout(account);
    cxDBTextEdit_Username = lineEdit(account, "cxDBTextEdit_Username", UserRights::kNameLength);
    // Starts empty for every node. Any text typed counts as a change and is sent as the new
    // password on save.
    cxDBMaskEdit1 = lineEdit(account, "cxDBMaskEdit1", 128);
    cxDBMaskEdit1->setEchoMode(QLineEdit::Password);
    cxDBMaskEdit1->setPlaceholderText(QStringLiteral("不修改请留空"));
    accountForm->addRow(QStringLiteral("用户名"), cxDBTextEdit_Username);
    accountForm->addRow(QStringLiteral("用户密码"), cxDBMaskEdit1);
    auto* contact = new QGroupBox(QStringLiteral("联系方式"), userPage);
    auto* contactForm = new QFormLayout(contact);
    cxDBTextEdit_Telephone = lineEdit(contact, "cxDBTextEdit_Telephone", UserRights::kTelephoneLength);
    cxDBTextEdit_Email = lineEdit(contact, "cxDBTextEdit_Email", UserRights::kEmailLength);
    contactForm->addRow(QStringLiteral("联系电话"), cxDBTextEdit_Telephone);
    contactForm->addRow(QStringLiteral("电子邮件"), cxDBTextEdit_Email);
    auto* remark = new QGroupBox(QStringLiteral("备注"), userPage);
    auto* remarkLayout = new QVBoxLayout(remark);
    cxDBMemo1 = new QPlainTextEdit(remark);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->setTabChangesFocus(true);
    remarkLayout->addWidget(cxDBMemo1);
    // QPlainTextEdit has no length limit, so the remark is cut back to kRemarkLength after each
    // change. The setPlainText inside re-emits textChanged, and that second call finds the text
    // within the limit.
    Guard::connect(cxDBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = cxDBMemo1->toPlainText();
        if (t.size() > UserRights::kRemarkLength) {
            cxDBMemo1->setPlainText(t.left(UserRights::kRemarkLength));
            // setPlainText leaves the cursor at the start; this moves it back to the end for
            // further typing.
            cxDBMemo1->moveCursor(QTextCursor::End);
        }
    });
    userLayout->addWidget(account);
    userLayout->addWidget(contact);
    userLayout->addWidget(remark, 1);
    cxPageControl1->addWidget(userPage);

    auto* groupPage = new QWidget(cxPageControl1);
    groupPage->setObjectName(QStringLiteral("cxTabSheet2"));
    auto* groupLayout = new QVBoxLayout(groupPage);
    auto* groupForm = new QFormLayout();
    cxDBTextEdit_GropName = lineEdit(groupPage, "cxDBTextEdit_GropName", UserRights::kNameLength);
    // The group description shares the remark length limit.
    cxDBTextEdit1 = lineEdit(groupPage, "cxDBTextEdit1", UserRights::kRemarkLength);
    groupForm->addRow(QStringLiteral("组名："), cxDBTextEdit_GropName);
    groupForm->addRow(QStringLiteral("描述："), cxDBTextEdit1);
    groupLayout->addLayout(groupForm);
    groupLayout->addWidget(new QLabel(QStringLiteral("权限列表"), groupPage));
    cxDBTreeList1 = new TRightsTreeList(groupPage);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setColumnCount(1);
    cxDBTreeList1->setHeaderHidden(true);
    cxDBTreeList1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxDBTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBTreeList1->setExpandsOnDoubleClick(true);
    groupLayout->addWidget(cxDBTreeList1, 1);
    auto* rightsButtons = new QHBoxLayout();
    cxButton1 = button(groupPage, "cxButton1", QStringLiteral("全选"));
    cxButton2 = button(groupPage, "cxButton2", QStringLiteral("全不选"));
    cxButton4 = button(groupPage, "cxButton4", QStringLiteral("全部展开"));
    cxButton7 = button(groupPage, "cxButton7", QStringLiteral("全部折叠"));
    for (QPushButton* b : {cxButton1, cxButton2, cxButton4, cxButton7})
        rightsButtons->addWidget(b);
    rightsButtons->addStretch(1);
    groupLayout->addLayout(rightsButtons);
    cxPageControl1->addWidget(groupPage);

    cxSplitter1->setStretchFactor(0, 0);
    cxSplitter1->setStretchFactor(1, 1);
    // Only the right pane grows when the dialog is resized; the left pane keeps its width.
    cxSplitter1->setSizes({200, 520});

    Guard::connect(cxButton_AddUser, &QPushButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_AddUser")); });
    Guard::connect(cxButton_AddGroup, &QPushButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_AddGroup")); });
    Guard::connect(cxButton_Delete, &QPushButton::clicked, this,
            [this] { ActionManager1->trigger(QStringLiteral("Action_DeleteUser")); });
    // Keyboard moves arrive here; mouse presses have already passed through eventFilter.
    Guard::connect(cxDBTreeList_user, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* current) { onCurrentChanged(current); });
    Guard::connect(cxDBTreeList1, &TRightsTreeList::nodeClicked, this,
                   [this](QTreeWidgetItem* item) { toggleRight(item); });
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { markAll(true); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { markAll(false); });
    Guard::connect(cxButton4, &QPushButton::clicked, this, [this] { cxDBTreeList1->expandAll(); });
    Guard::connect(cxButton7, &QPushButton::clicked, this, [this] { cxDBTreeList1->collapseAll(); });

    resize(760, 540);
}

TSys_User_Operation_Frm::~TSys_User_Operation_Frm()
{
    if (Sys_User_Operation_Frm == this)
        Sys_User_Operation_Frm = nullptr;
}

QList<ActionInfo> TSys_User_Operation_Frm::actionInfos()
{
    return {{QStringLiteral("Action_AddUser"), QStringLiteral("增加用户")},
            {QStringLiteral("Action_AddGroup"), QStringLiteral("增加组")},
            {QStringLiteral("Action_DeleteUser"), QStringLiteral("删除")},
            {QStringLiteral("Action_SaveOperation"), QStringLiteral("保存权限设置")}};
}

void TSys_User_Operation_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Loads only on the first show; later shows keep the tree, the current node and any unsaved
    // card as they are.
    if (!m_initialised) {
        m_initialised = true;
        Guard::run([this] { InitUserForm(); });
    }
}

// ---------------------------------------------------------------------------
// The user tree

void TSys_User_Operation_Frm::InitUserForm()
{
    m_rightsChanged = false;
    reloadStored();
    buildUserTree();
    cxDBTreeList_user->collapseAll();
    // Shows the group page first, so it stays visible when the tree is empty and showNode gets
    // null.
    cxPageControl1->setCurrentIndex(1);
    // Starts on the node named as the admin group, or else on the first top-level node. With an
    // empty tree both are null and showNode clears the cards.
    QTreeWidgetItem* admin = userNode(UserRights::kAdminGroup);
    if (!admin)
        admin = cxDBTreeList_user->topLevelItem(0);
    setCurrentSilently(admin);
    showNode(admin);
}

void TSys_User_Operation_Frm::reloadStored()
{
    m_stored.clear();
    // Rebuilt from scratch; an id read twice keeps the account read last.
    for (const UserRights::Account& a : UserRights::loadAccounts(TDataModule1::ADOConnection_Main()))
        m_stored.insert(a.id, a);
}

QTreeWidgetItem* TSys_User_Operation_Frm::makeUserItem(const UserRights::Account& a)
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, a.name);
    item->setData(0, kIdRole, a.id);
    item->setData(0, kTypeRole, a.type);
    item->setData(0, kGroupRole, a.group);
    item->setIcon(0, a.isGroup() ? m_groupIcon : m_userIcon);
    return item;
}

void TSys_User_Operation_Frm::buildUserTree()
{
    // Clearing and refilling the tree changes the current item. m_switching keeps that change out
    // of onCurrentChanged, and the old value is restored so nested calls keep working.
    const bool was = m_switching;
    m_switching = true;
    cxDBTreeList_user->clear();
    // clear() deletes every item, so m_node would otherwise point at a deleted item.
    m_node = nullptr;
    QList<UserRights::Account> accounts;
    for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it)
        accounts.append(it.value());
    // Groups (type 0) come before users, each sorted by id. For example, group 3, user 2 and group
    // 1 become group 1, group 3, user 2. The indices returned by buildUserTree refer to this
    // order.
    std::sort(accounts.begin(), accounts.end(), [](const auto& a, const auto& b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    for (const UserRights::UserNode& n : UserRights::buildUserTree(accounts)) {
        // Each node names one top-level account by index, plus the indices of the users placed
        // under it.
        QTreeWidgetItem* top = makeUserItem(accounts[n.account]);
        for (int u : n.users)
            top->addChild(makeUserItem(accounts[u]));
        cxDBTreeList_user->addTopLevelItem(top);
    }
    m_switching = was;
}

QTreeWidgetItem* TSys_User_Operation_Frm::userNode(const QString& name) const
{
    for (QTreeWidgetItemIterator it(cxDBTreeList_user); *it; ++it)
        if (UserRights::sameName((*it)->text(0), name))
            return *it;
    return nullptr;
}

UserRights::Account TSys_User_Operation_Frm::accountOf(const QTreeWidgetItem* item) const
{
    UserRights::Account a;
    if (!item)
        return a;
    const qint64 id = item->data(0, kIdRole).toLongLong();
    // A saved item gives its full stored account. An item with id 0, or whose id is no longer
    // stored, gives a blank account carrying only the type and group, and a group's group is "0".
    // A null item gives a default account.
    if (id != 0 && m_stored.contains(id))
        return m_stored.value(id);
    a.id = 0;
    a.type = item->data(0, kTypeRole).toInt();
    a.group = a.isGroup() ? QStringLiteral("0") : item->data(0, kGroupRole).toString();
    return a;
}

bool TSys_User_Operation_Frm::isAdminGroupNode() const
{
    const UserRights::Account a = accountOf(m_node);
    // Requires a saved node, so a new group typed with the admin name is not treated as the admin
    // group.
    return a.id != 0 && a.isGroup() && a.name == UserRights::kAdminGroup;
}

void TSys_User_Operation_Frm::setCurrentSilently(QTreeWidgetItem* item)
{
    const bool was = m_switching;
    m_switching = true;
    cxDBTreeList_user->setCurrentItem(item);
    m_switching = was;
}

void TSys_User_Operation_Frm::showNode(QTreeWidgetItem* item)
{
    m_node = item;
    m_rightsChanged = false;
    // Cleared on every node switch, so a password typed but not saved never carries over to the
    // next user.
    cxDBMaskEdit1->clear();
    if (!item) {
        for (QLineEdit* e : {cxDBTextEdit_Username, cxDBTextEdit_Telephone, cxDBTextEdit_Email, cxDBTextEdit_GropName,
                             cxDBTextEdit1})
            e->clear();
        cxDBMemo1->clear();
        cxDBTreeList1->clear();
        // -1 means no rights list is loaded. Otherwise the value is the id of the group the list
        // was loaded for, and 0 means a new group.
        m_rightsGroupId = -1;
        return;
    }
    const UserRights::Account a = accountOf(item);
    if (a.isGroup()) {
        cxDBTextEdit_GropName->setText(a.name);
        cxDBTextEdit1->setText(a.remark);
        // The saved admin group and the saved super user keep their names read-only; a new node's
        // name is always editable.
        cxDBTextEdit_GropName->setReadOnly(a.id != 0 && a.name == UserRights::kAdminGroup);
        cxPageControl1->setCurrentIndex(1);
        loadRights(a);
    } else {
        cxDBTextEdit_Username->setText(a.name);
        cxDBTextEdit_Telephone->setText(a.telephone);
        cxDBTextEdit_Email->setText(a.email);
        cxDBMemo1->setPlainText(a.remark);
        cxDBTextEdit_Username->setReadOnly(a.id != 0 && a.name == UserRights::kSuperUser);
        cxPageControl1->setCurrentIndex(0);
    }
}

// Puts the stored values back into the visible card. It neither reloads the rights tree nor clears
// m_rightsChanged.
void TSys_User_Operation_Frm::restoreCard()
{
    const UserRights::Account a = accountOf(m_node);
    if (a.isGroup()) {
        cxDBTextEdit_GropName->setText(a.name);
        cxDBTextEdit1->setText(a.remark);
    } else {
        cxDBTextEdit_Username->setText(a.name);
        cxDBTextEdit_Telephone->setText(a.telephone);
        cxDBTextEdit_Email->setText(a.email);
        cxDBMemo1->setPlainText(a.remark);
        cxDBMaskEdit1->clear();
    }
}

bool TSys_User_Operation_Frm::isNodeModified() const
{
    if (!m_node)
        return false;
    const UserRights::Account a = accountOf(m_node);
    // An unsaved node always counts as modified, so leaving it always tries to write it.
    if (a.id == 0)
        return true;
    if (a.isGroup())
        return m_rightsChanged || cxDBTextEdit_GropName->text() != a.name || cxDBTextEdit1->text() != a.remark;
    // Any password text counts as a change, even when every other field matches the stored
    // account.
    return !cxDBMaskEdit1->text().isEmpty() || cxDBTextEdit_Username->text() != a.name
        || cxDBTextEdit_Telephone->text() != a.telephone || cxDBTextEdit_Email->text() != a.email
        || cxDBMemo1->toPlainText() != a.remark;
}

QTreeWidgetItem* TSys_User_Operation_Frm::neighbourOf(QTreeWidgetItem* item) const
{
    QTreeWidgetItem* parent = item->parent();
    const int count = parent ? parent->childCount() : cxDBTreeList_user->topLevelItemCount();
    const int index = parent ? parent->indexOfChild(item) : cxDBTreeList_user->indexOfTopLevelItem(item);
    auto at = [&](int i) { return parent ? parent->child(i) : cxDBTreeList_user->topLevelItem(i); };
    // Prefers the next sibling, then the previous one, then the parent. A lone top-level node
    // yields null, e.g. deleting the only user of a group moves to the group.
    if (index + 1 < count)
        return at(index + 1);
    if (index > 0)
        return at(index - 1);
    if (parent)
        return parent;
    return nullptr;
}

void TSys_User_Operation_Frm::dropNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item == m_node)
        m_node = nullptr;
    const bool was = m_switching;
    m_switching = true;
    // Deleting the item removes it from the tree and can move the current item. m_switching keeps
    // that move from starting a leave and save.
    delete item;
    m_switching = was;
}

// Writes the node being left. False when the write failed (the node and its
// changes stay); the error has been shown.
bool TSys_User_Operation_Frm::leaveNode()
{
    if (!m_node)
        return true;
    const UserRights::Account a = accountOf(m_node);
    QLineEdit* nameEdit = a.isGroup() ? cxDBTextEdit_GropName : cxDBTextEdit_Username;
    // With a blank name, a new node is removed without writing. A saved node gets its stored card
    // back, so afterwards only a group's rights changes can remain to be written.
    if (nameEdit->text().trimmed().isEmpty()) {
        if (a.id == 0) {
            dropNode(m_node);
            return true;
        }
        restoreCard();
    }
    if (!isNodeModified())
        return true;
    QAction* save = ActionManager1->action(QStringLiteral("Action_SaveOperation"));
    try {
        // The save action's right is checked before anything is written.
        CheckActionRight(save);
    } catch (const AppError& e) {
        // Any error other than the no-right one aborts the leave, and the node keeps its changes.
        if (e.message() != kNoRightText) {
            Guard::report(std::current_exception());
            return false;
        }
        // Refused: the card is still written, the rights changes are dropped.
        ActionList::showError(e.message());
        m_rightsChanged = false;
        return Guard::run([this] { Action_SaveOperationExecute(); });
    }
    // When the right is held, the write runs through the action list; the leave succeeds only if
    // it completes.
    return Guard::run([this, save] { ActionManager1->execute(save); });
}

void TSys_User_Operation_Frm::Action_SaveOperationExecute()
{
    // Called both from leaveNode and as the action, so an unchanged or missing node writes
    // nothing.
    if (!m_node || !isNodeModified())
        return;
    RunInfo wait(QStringLiteral("正在执行更新"));
    const UserRights::Account a = accountOf(m_node);
    UserRights::Edit e;
    e.id = a.id;
    e.type = a.type;
    e.group = a.group;
    if (a.isGroup()) {
        e.name = cxDBTextEdit_GropName->text();
        e.remark = cxDBTextEdit1->text();
        // The group card has no phone or email boxes, so the stored values are sent back
        // unchanged.
        e.telephone = a.telephone;
        e.email = a.email;
        // The list belongs to the group it was loaded for.
        e.rightsChanged = m_rightsChanged && m_rightsGroupId == a.id;
        // Only held rights are sent, as the action ids stored on the items; e.g. three items with
        // two held send two ids.
        if (e.rightsChanged)
            for (QTreeWidgetItemIterator it(cxDBTreeList1); *it; ++it)
                if (isHeld(*it))
                    e.heldIds.append((*it)->data(0, kIdRole).toInt());
    } else {
        e.name = cxDBTextEdit_Username->text();
        e.telephone = cxDBTextEdit_Telephone->text();
        e.email = cxDBTextEdit_Email->text();
        e.remark = cxDBMemo1->toPlainText();
        e.newPassword = cxDBMaskEdit1->text();
    }
    qint64 id = 0;
    try {
        id = UserRights::save(TDataModule1::ADOConnection_Main(), e);
    } catch (const DbError& err) {
        // Only a DbError gets the prefix; any other exception passes through unchanged.
        throw DbError(QStringLiteral("保存失败：") + err.message());
    }
    // Reloads all accounts so the node and card show the values as now stored. The returned id
    // turns a new node (id 0) into a saved one.
    reloadStored();
    const UserRights::Account saved = m_stored.value(id);
    m_node->setData(0, kIdRole, id);
    m_node->setData(0, kGroupRole, saved.group);
    m_node->setText(0, saved.name);
    if (a.isGroup()) {
        // Makes the new id the owner of the rights list, so a just-saved new group's list still
        // counts as loaded for it and stays editable.
        m_rightsGroupId = id;
        cxDBTextEdit_GropName->setText(saved.name);
        cxDBTextEdit1->setText(saved.remark);
    } else {
        cxDBTextEdit_Username->setText(saved.name);
    }
    cxDBMaskEdit1->clear();
    m_rightsChanged = false;
}

void TSys_User_Operation_Frm::onCurrentChanged(QTreeWidgetItem* current)
{
    // Programmatic changes and re-selection of the shown node are ignored. When the write fails,
    // the tree goes back to the node left, without showing it again.
    if (m_switching || current == m_node)
        return;
    QTreeWidgetItem* left = m_node;
    if (!leaveNode()) {
        setCurrentSilently(left);
        return;
    }
    showNode(current);
}

bool TSys_User_Operation_Frm::eventFilter(QObject* watched, QEvent* event)
{
    // A press on another node writes the node being left first; a failed
    // write keeps the current node.
    if (watched == cxDBTreeList_user->viewport() && event->type() == QEvent::MouseButtonPress && !m_switching) {
        const auto* me = static_cast<QMouseEvent*>(event);
        QTreeWidgetItem* target = cxDBTreeList_user->itemAt(me->position().toPoint());
        if (target && m_node && target != m_node) {
            QTreeWidgetItem* left = m_node;
            // Returning true swallows the press, so the tree never moves off the node whose write
            // failed.
            if (!leaveNode())
                return true;
            if (!m_node && left) {
                // The node left was dropped and the rows moved: go straight to the target.
                setCurrentSilently(target);
                Guard::run([this, target] { showNode(target); });
                return true;
            }
        }
    }
    // Otherwise the press goes on, and the resulting current change reaches onCurrentChanged. Its
    // leaveNode normally finds nothing left to write, since the node was just written.
    return QDialog::eventFilter(watched, event);
}

void TSys_User_Operation_Frm::addNode(int type)
{
    QTreeWidgetItem* focus = m_node;
    const UserRights::Account f = accountOf(focus);
    QTreeWidgetItem* groupItem = nullptr;
    QString orphanGroup;
    // A user needs a focused node. It goes under the focused group or under the focused user's
    // parent. A top-level user without a parent passes on its group name through orphanGroup.
    if (type == 1) {
        if (!focus)
            return;
        if (f.isGroup() && f.id == 0 && cxDBTextEdit_GropName->text().trimmed().isEmpty()) {
            // An unnamed new group: dropped, and no user is added to it.
            dropNode(focus);
            // Shows whichever item the tree made current after the delete, which may be null.
            QTreeWidgetItem* next = cxDBTreeList_user->currentItem();
            setCurrentSilently(next);
            showNode(next);
            return;
        }
        groupItem = f.isGroup() ? focus : focus->parent();
        if (!groupItem)
            orphanGroup = f.group;
    }
    // The group item and group name are taken before leaving, since leaving may write or drop the
    // focused node.
    if (!leaveNode())
        return;
    auto* item = new QTreeWidgetItem();
    // id 0 marks the item as unsaved until Action_SaveOperationExecute stores the database id on
    // it.
    item->setData(0, kIdRole, qint64(0));
    item->setData(0, kTypeRole, type);
    item->setIcon(0, type == 0 ? m_groupIcon : m_userIcon);
    if (type == 1) {
        const QString group = groupItem ? accountOf(groupItem).name : orphanGroup;
        item->setData(0, kGroupRole, group);
        if (groupItem) {
            groupItem->addChild(item);
            groupItem->setExpanded(true);
        } else {
            cxDBTreeList_user->addTopLevelItem(item);
        }
    } else {
        item->setData(0, kGroupRole, QStringLiteral("0"));
        // After the last group, before the users without a group.
        int at = 0;
        // Groups lead the top level. For example, with groups at 0 and 1 and a user at 2, the new
        // group is inserted at index 2.
        while (at < cxDBTreeList_user->topLevelItemCount()
               && cxDBTreeList_user->topLevelItem(at)->data(0, kTypeRole).toInt() == 0)
            ++at;
        cxDBTreeList_user->insertTopLevelItem(at, item);
    }
    setCurrentSilently(item);
    showNode(item);
    QLineEdit* nameEdit = type == 0 ? cxDBTextEdit_GropName : cxDBTextEdit_Username;
    nameEdit->setReadOnly(false);
    // Focus moves to the name so the node can be named at once; leaving it blank drops the node on
    // the next leave.
    nameEdit->setFocus();
}

void TSys_User_Operation_Frm::Action_DeleteUserExecute()
{
    QTreeWidgetItem* item = m_node;
    if (!item)
        return;
    const UserRights::Account a = accountOf(item);
    // An unsaved node is only removed from the tree. A saved one must first pass checkDeletable
    // and a confirmation.
    if (a.id != 0) {
        const QSqlDatabase db = TDataModule1::ADOConnection_Main();
        try {
            UserRights::checkDeletable(db, a);
        } catch (const DbError&) {
            throw;
        } catch (const AppError& e) {
            ShowInfoBox(e.message());
            return;
        }
        if (Prompter::instance().message(QMessageBox::Question, QStringLiteral("系统提示"), kConfirmDeleteText,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
        try {
            UserRights::remove(db, a.id);
        } catch (const DbError& err) {
            throw DbError(QStringLiteral("删除失败：") + err.message());
        }
        // Reached only after the database delete succeeded, so the stored map and the tree change
        // together.
        m_stored.remove(a.id);
    }
    // The neighbour is taken before the delete, while the item is still in the tree.
    QTreeWidgetItem* next = neighbourOf(item);
    dropNode(item);
    if (!next)
        next = cxDBTreeList_user->topLevelItem(0);
    setCurrentSilently(next);
    showNode(next);
}

// ---------------------------------------------------------------------------
// The rights tree

bool TSys_User_Operation_Frm::isHeld(const QTreeWidgetItem* rightNode)
{
    // A null item counts as not held.
    return rightNode && rightNode->data(0, kHeldRole).toBool();
}

void TSys_User_Operation_Frm::setHeld(QTreeWidgetItem* item, bool held)
{
    item->setData(0, kHeldRole, held);
    item->setIcon(0, held ? m_heldIcon : m_notHeldIcon);
}

QTreeWidgetItem* TSys_User_Operation_Frm::rightNode(int actionId) const
{
    // Returns the first item in tree order with that action id, or null.
    for (QTreeWidgetItemIterator it(cxDBTreeList1); *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == actionId)
            return *it;
    return nullptr;
}

void TSys_User_Operation_Frm::loadRights(const UserRights::Account& group)
{
    cxDBTreeList1->clear();
    m_rightsGroupId = -1;
    m_rightsChanged = false;
    QList<UserRights::Right> rights;
    {
        // The wait box covers only the database read and is hidden when this scope ends, including
        // on an error.
        RunInfo wait(QStringLiteral("正在读取权限列表，请稍候"));
        // A new group (id 0) is loaded with an empty name.
        if (group.id != 0)
            rights = UserRights::loadRights(TDataModule1::ADOConnection_Main(), group.name);
        else
            rights = UserRights::loadRights(TDataModule1::ADOConnection_Main(), QString());
    }
    QStringList keys, parents;
    for (const UserRights::Right& r : rights) {
        keys << QString::number(r.id);
        parents << r.parentId;
    }
    // Maps the id and parent-id strings to item indices, with "-1" passed as the root parent key.
    const UserRights::Forest forest = UserRights::buildForest(keys, parents, QStringLiteral("-1"));
    QList<QTreeWidgetItem*> items;
    items.reserve(rights.size());
    for (const UserRights::Right& r : rights) {
        auto* item = new QTreeWidgetItem();
        item->setText(0, r.title);
        item->setData(0, kIdRole, r.id);
        item->setData(0, kHeldRole, r.held);
        item->setIcon(0, r.held ? m_heldIcon : m_notHeldIcon);
        items.append(item);
    }
    // Children are attached by index after every item exists, so a parent may come after its
    // children in the list.
    for (int i = 0; i < items.size(); ++i)
        for (int c : forest.children[i])
            items[i]->addChild(items[c]);
    QList<QTreeWidgetItem*> roots;
    for (int r : forest.roots)
        roots.append(items[r]);
    cxDBTreeList1->addTopLevelItems(roots);
    if (!roots.isEmpty())
        cxDBTreeList1->setCurrentItem(roots.first());
    // Set last: if the read fails, the value stays -1 and toggles stay refused.
    m_rightsGroupId = group.id;
}

void TSys_User_Operation_Frm::toggleRight(QTreeWidgetItem* item)
{
    // Refused for the saved admin group and for a list loaded for a different node.
    if (!item || !m_node || isAdminGroupNode() || m_rightsGroupId != accountOf(m_node).id)
        return;
    setHeld(item, !isHeld(item));
    m_rightsChanged = true;
}

void TSys_User_Operation_Frm::markAll(bool held)
{
    // Applies only to a group whose own list is shown.
    if (!m_node || !accountOf(m_node).isGroup() || m_rightsGroupId != accountOf(m_node).id)
        return;
    // Repaints are held off during the pass, and m_rightsChanged is set only if some item actually
    // changed.
    cxDBTreeList1->setUpdatesEnabled(false);
    for (QTreeWidgetItemIterator it(cxDBTreeList1); *it; ++it)
        if (isHeld(*it) != held) {
            setHeld(*it, held);
            m_rightsChanged = true;
        }
    cxDBTreeList1->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------

void TSys_User_Operation_Frm::done(int r)
{
    if (!m_closing) {
        // m_closing guards the check against re-entry; a nested done() while it runs goes straight
        // to QDialog::done.
        m_closing = true;
        bool close = leaveNode();
        // When the write failed, the user chooses between closing with the changes lost and
        // staying.
        if (!close)
            close = Prompter::instance().message(QMessageBox::Question, QStringLiteral("系统提示"), kDiscardText,
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                == QMessageBox::Yes;
        m_closing = false;
        if (!close)
            return;
    }
    QDialog::done(r);
}

void TSys_User_Operation_Frm::closeEvent(QCloseEvent* e)
{
    // The close event is ignored and routed through done(), so closing the window runs the same
    // leave-and-ask check, and the dialog closes only when done() goes ahead.
    e->ignore();
    done(QDialog::Rejected);
}
