#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Users, groups and the rights of each group (tables Sys_user,
// Sys_Operation_Table, Sys_user_Operation), without widgets. Group names are
// matched without regard to letter case, as the rights check does.
namespace UserRights {

inline const QString kAdminGroup = QStringLiteral("管理员组");
inline const QString kSuperUser = QStringLiteral("总控账户");

inline const QString kNameUsedText = QStringLiteral("该名称已被其他用户或组使用");
inline const QString kSuperUserText = QStringLiteral("这是系统默认用户,不能删除");
inline const QString kAdminGroupText = QStringLiteral("这是系统组,不能删除");
inline const QString kGroupHasUsersText = QStringLiteral("该组还有用户,不能删除");

// Column lengths of Sys_user.
inline constexpr int kNameLength = 50;
inline constexpr int kTelephoneLength = 50;
inline constexpr int kEmailLength = 100;
inline constexpr int kRemarkLength = 255;

// Letter case folded as the engines' LOWER does on names (ASCII letters).
QString foldName(const QString& name);
bool sameName(const QString& a, const QString& b);

// One Sys_user row (the password hash is never read).
struct Account {
    qint64 id = 0;
    QString name;
    QString telephone;
    QString email;
    QString group;   // User_Group: "0" for a group
    QString remark;
    int type = 1;    // 0 group, 1 user
    bool isGroup() const { return type == 0; }
};

QList<Account> loadAccounts(const QSqlDatabase& db);

// The user tree: groups at the top level, each with its users; users whose
// group does not exist also stand at the top level (after the groups).
struct UserNode {
    int account = -1;        // index into the accounts
    QList<int> users;        // indexes of the group's users
};
QList<UserNode> buildUserTree(const QList<Account>& accounts);

// A tree of rows nested by a parent key. A row whose parent key is
// `rootValue`, names no row, or would close a cycle stands at the top level.
struct Forest {
    QList<int> roots;
    QList<QList<int>> children;  // per row
};
Forest buildForest(const QStringList& keys, const QStringList& parents, const QString& rootValue);

// One command of Sys_Operation_Table and whether the group holds it.
struct Right {
    int id = 0;
    QString actionName;
    QString title;
    QString formName;
    QString parentModel;
    QString parentId;
    int isControl = 1;
    bool held = false;
};

// Every command, in id order, each once, marked when `group` holds it.
QList<Right> loadRights(const QSqlDatabase& db, const QString& group);
// The statement of loadRights (one text for both engines; binds the group).
QString rightsListSql();

// The number of users (type 1) filed under `group`.
int userCount(const QSqlDatabase& db, const QString& group);

// The changes of one node to write.
struct Edit {
    qint64 id = 0;            // 0: a new row
    int type = 1;
    QString group;            // a new user's group
    QString name;
    QString telephone;
    QString email;
    QString remark;
    QString newPassword;      // empty: the stored password stays
    bool rightsChanged = false;
    QList<int> heldIds;       // the group's commands when rightsChanged
};

// Writes the node in one transaction: the row (a new one is inserted), a
// rename's cascade for a group (its users and its rights move to the new
// name), then the group's rights, one row per held command. Refuses a used
// name (any letter case) and the tree's markers "0" and "-1". Returns the
// row's id. The session's current user follows a rename.
qint64 save(const QSqlDatabase& db, const Edit& edit);

// Refuses (AppError with the message) what may not be deleted.
void checkDeletable(const QSqlDatabase& db, const Account& account);
// Deletes a user, or a group with its rights rows, in one transaction.
void remove(const QSqlDatabase& db, qint64 id);

} // namespace UserRights
