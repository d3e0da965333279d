#pragma once
#include "UserRights.h"

#include <QDialog>
#include <QHash>
#include <QTreeWidget>

class ActionList;
struct ActionInfo;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;

// The rights tree: a click on a node (press and release on it, without
// expanding or collapsing anything) asks for that node's mark to toggle.
class TRightsTreeList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TRightsTreeList(QWidget* parent = nullptr);

signals:
    void nodeClicked(QTreeWidgetItem* item);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QTreeWidgetItem* m_pressed = nullptr;
    bool m_expandMark = false;
};

// "用户权限管理": users and groups in one tree; a user's card, or a group's
// name, description and rights. The current node's changes are written when
// the user leaves it and on close.
class TSys_User_Operation_Frm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole;        // Sys_user.id, 0 for a row never written
    static constexpr int kTypeRole = Qt::UserRole + 1;  // 0 group, 1 user
    static constexpr int kGroupRole = Qt::UserRole + 2; // a new user's group
    static constexpr int kHeldRole = Qt::UserRole + 1;  // rights tree: the mark

    explicit TSys_User_Operation_Frm(QWidget* parent = nullptr);
    ~TSys_User_Operation_Frm() override;

    static QList<ActionInfo> actionInfos();

    ActionList* ActionManager1 = nullptr;
    QTreeWidget* cxDBTreeList_user = nullptr;
    QPushButton* cxButton_AddUser = nullptr;
    QPushButton* cxButton_AddGroup = nullptr;
    QPushButton* cxButton_Delete = nullptr;
    QSplitter* cxSplitter1 = nullptr;
    QStackedWidget* cxPageControl1 = nullptr;
    // Page 0: the user card.
    QLineEdit* cxDBTextEdit_Username = nullptr;
    QLineEdit* cxDBMaskEdit1 = nullptr;  // new password
    QLineEdit* cxDBTextEdit_Telephone = nullptr;
    QLineEdit* cxDBTextEdit_Email = nullptr;
    QPlainTextEdit* cxDBMemo1 = nullptr;
    // Page 1: the group.
    QLineEdit* cxDBTextEdit_GropName = nullptr;
    QLineEdit* cxDBTextEdit1 = nullptr;
    TRightsTreeList* cxDBTreeList1 = nullptr;
    QPushButton* cxButton1 = nullptr;  // 全选
    QPushButton* cxButton2 = nullptr;  // 全不选
    QPushButton* cxButton4 = nullptr;  // 全部展开
    QPushButton* cxButton7 = nullptr;  // 全部折叠

    void InitUserForm();

    // The user-tree node of a name (any letter case), or nullptr.
    QTreeWidgetItem* userNode(const QString& name) const;
    // The rights-tree node of a command id, or nullptr.
    QTreeWidgetItem* rightNode(int actionId) const;
    static bool isHeld(const QTreeWidgetItem* rightNode);
    // Whether the current node has changes not yet written.
    bool isNodeModified() const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UserRights::Account accountOf(const QTreeWidgetItem* item) const;
    bool isAdminGroupNode() const;
    void reloadStored();
    void buildUserTree();
    QTreeWidgetItem* makeUserItem(const UserRights::Account& a);
    void showNode(QTreeWidgetItem* item);
    void loadRights(const UserRights::Account& group);
    void restoreCard();
    bool leaveNode();
    void dropNode(QTreeWidgetItem* item);
    void setCurrentSilently(QTreeWidgetItem* item);
    QTreeWidgetItem* neighbourOf(QTreeWidgetItem* item) const;
    void onCurrentChanged(QTreeWidgetItem* current);
    void addNode(int type);
    void Action_DeleteUserExecute();
    void Action_SaveOperationExecute();
    void toggleRight(QTreeWidgetItem* item);
    void markAll(bool held);
    void setHeld(QTreeWidgetItem* item, bool held);

    QHash<qint64, UserRights::Account> m_stored;
    QTreeWidgetItem* m_node = nullptr;  // the node the editors show
    qint64 m_rightsGroupId = -1;        // the group whose list the rights tree shows
    bool m_rightsChanged = false;
    bool m_switching = false;
    bool m_closing = false;
    bool m_initialised = false;
    QIcon m_groupIcon, m_userIcon, m_heldIcon, m_notHeldIcon;
};

extern TSys_User_Operation_Frm* Sys_User_Operation_Frm;
