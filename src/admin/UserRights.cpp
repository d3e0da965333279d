/*
 * Reads and writes users, groups and group rights with SQL on a connection the caller passes in,
 * and turns flat rows into trees. loadAccounts and loadRights return rows, while buildUserTree and
 * buildForest only arrange indexes into lists they are given, so callers must keep each row list
 * next to the tree built from it. save and remove each run inside one Database::Transaction and
 * refuse by throwing AppError before commit() is reached. Names are matched through LOWER in SQL
 * and through foldName in C++.
 */
#include "UserRights.h"

#include "AppError.h"
#include "Database.h"
#include "PasswordHash.h"
#include "Public_unit.h"
#include "TextRules.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace UserRights {

namespace {

// A bound name compared as LOWER(column) does.
const QString kNameParam = QStringLiteral("LOWER(CAST(? AS VARCHAR(50)))");

// The two values refused as names; save rejects them with the same message as a name already in
// use.
bool isMarker(const QString& name)
{
    return name == QLatin1String("0") || name == QLatin1String("-1");
}

} // namespace

// Only A to Z are shifted by 32 to a to z, and every other character, non-ASCII letters included,
// is kept; for example "Ab管" becomes "ab管".
QString foldName(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

bool sameName(const QString& a, const QString& b) { return foldName(a) == foldName(b); }

QList<Account> loadAccounts(const QSqlDatabase& db)
{
    QSqlQuery q = Database::exec(db, QStringLiteral("select id, User_name, telephone, email, User_Group, Remark, type"
                                                    " from Sys_user order by type, id"));
    QList<Account> out;
    while (q.next()) {
        Account a;
        a.id = q.value(0).toLongLong();
        a.name = q.value(1).toString();
        a.telephone = q.value(2).toString();
        a.email = q.value(3).toString();
        a.group = q.value(4).toString();
        a.remark = q.value(5).toString();
        a.type = q.value(6).toInt();
        out.append(a);
    }
    return out;
}

QList<UserNode> buildUserTree(const QList<Account>& accounts)
{
    QList<UserNode> groups;
    QHash<QString, int> groupByName;  // folded name -> index into groups
    // Groups are indexed in account order. A later group whose folded name equals an earlier one
    // replaces it in groupByName, so users join the later group and the earlier one is left with
    // none.
    for (int i = 0; i < accounts.size(); ++i)
        if (accounts[i].isGroup()) {
            groupByName.insert(foldName(accounts[i].name), int(groups.size()));
            groups.append(UserNode{i, {}});
        }
    QList<UserNode> orphans;
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts[i].isGroup())
            continue;
        // The user's group is matched by folded name, so a user filed under "sales" joins a group
        // named "Sales".
        const auto it = groupByName.constFind(foldName(accounts[i].group));
        if (it != groupByName.constEnd())
            groups[*it].users.append(i);
        else
            orphans.append(UserNode{i, {}});
    }
    // Groups come first, then users with no matching group, each part in account order.
    return groups + orphans;
}

Forest buildForest(const QStringList& keys, const QStringList& parents, const QString& rootValue)
{
    const int n = int(keys.size());
    QHash<QString, int> byKey;
    // The hash is filled from the last row back, so for a duplicated key the first row's index is
    // the one left.
    for (int i = n - 1; i >= 0; --i)
        byKey.insert(keys[i], i);  // the first row of a key wins
    QList<int> parentOf(n, -1);
    for (int i = 0; i < n; ++i) {
        // A row with no parents entry gets an empty parent, and surrounding spaces are trimmed
        // before the root test.
        const QString p = i < parents.size() ? parents[i].trimmed() : QString();
        if (p == rootValue)
            continue;
        const int found = byKey.value(p, -1);
        // A row that names itself, or names a parent no key matches (found is -1), keeps -1 and
        // stays at the top level.
        if (found != i)
            parentOf[i] = found;
    }
    // Break cycles: a row whose chain of parents comes back to it stands at the top.
    for (int i = 0; i < n; ++i) {
        int p = parentOf[i];
        // parentOf changes as rows are cut, so later walks see earlier cuts. For example, if rows
        // 0 and 1 name each other, the walk from 0 reaches 1 and then 0, so 0 becomes a root. The
        // walk from 1 then reaches 0 and stops at -1, so 1 stays under 0. The steps > n test ends
        // a walk that circles without coming back to i.
        for (int steps = 0; p >= 0; ++steps) {
            if (p == i || steps > n) {
                parentOf[i] = -1;
                break;
            }
            p = parentOf[p];
        }
    }
    Forest f;
    f.children.resize(n);
    // Children keep row order within each parent.
    for (int i = 0; i < n; ++i) {
        if (parentOf[i] < 0)
            f.roots.append(i);
        else
            f.children[parentOf[i]].append(i);
    }
    return f;
}

QString rightsListSql()
{
    // The EXISTS subquery gives one row per command however many matching Sys_user_Operation rows
    // there are, with img_no 1 when the group holds the command. The single %1 becomes kNameParam,
    // so exactly one value is bound.
    return QStringLiteral("select a.id, a.Action_Name, a.Action_Title, a.Form_Name, a.Parent_Model, a.Parent_ID,"
                          " a.isControl, case when exists (select 1 from Sys_user_Operation b"
                          " where b.Action_id=a.id and LOWER(b.User_name)=%1) then 1 else 0 end as img_no"
                          " from Sys_Operation_Table a order by a.id")
        .arg(kNameParam);
}

QList<Right> loadRights(const QSqlDatabase& db, const QString& group)
{
    QSqlQuery q = Database::exec(db, rightsListSql(), {group});
    QList<Right> out;
    while (q.next()) {
        Right r;
        r.id = q.value(0).toInt();
        r.actionName = q.value(1).toString();
        r.title = q.value(2).toString();
        r.formName = q.value(3).toString();
        r.parentModel = q.value(4).toString();
        r.parentId = q.value(5).toString();
        r.isControl = q.value(6).toInt();
        // Any img_no other than 1 counts as not held.
        r.held = q.value(7).toInt() == 1;
        out.append(r);
    }
    return out;
}

int userCount(const QSqlDatabase& db, const QString& group)
{
    return Database::scalar(db, QStringLiteral("select count(*) from Sys_user where type=1 and LOWER(User_Group)=")
                                    + kNameParam,
                            {group})
        .toInt();
}

qint64 save(const QSqlDatabase& db, const Edit& edit)
{
    // Hashing takes a while: done before the write lock is taken.
    const QString hash = edit.newPassword.isEmpty() ? QString() : PasswordHash::hash(edit.newPassword);
    // Every statement below runs under tx, and a throw leaves before commit().
    Database::Transaction tx(db);
    // The group row and its rights rows are written under the one clean name.
    QString name = TextRules::cleanKey(edit.name);
    const QString telephone = TextRules::storedText(edit.telephone, false);
    const QString email = TextRules::storedText(edit.email, false);
    const QString remark = TextRules::storedText(edit.remark, true);
    QString oldName;
    // For an existing row the stored type replaces edit.type, so an edit cannot turn a user into a
    // group or back.
    int type = edit.type;
    if (edit.id != 0) {
        QSqlQuery q = Database::exec(db, QStringLiteral("select User_name, type from Sys_user where id=?"), {edit.id});
        if (!q.next())
            throw AppError(QStringLiteral("该用户或组已不存在。"));
        oldName = q.value(0).toString();
        type = q.value(1).toInt();
        // The built-in entries keep their names.
        if (oldName == kAdminGroup || oldName == kSuperUser)
            name = oldName;
    }
    if (name.isEmpty())
        throw AppError(QStringLiteral("请输入名称。"));
    // The duplicate check compares folded names and skips the row being edited by its id.
    if (isMarker(name)
        || Database::scalar(db, QStringLiteral("select count(*) from Sys_user where LOWER(User_name)=") + kNameParam
                                    + QStringLiteral(" and id<>?"),
                            {name, edit.id})
                   .toInt()
               > 0)
        throw AppError(kNameUsedText);

    // Groups always store "0" in User_Group. The update branch never writes User_Group, so
    // edit.group takes effect only when a user is inserted.
    const QString group = type == 0 ? QStringLiteral("0") : edit.group;
    qint64 id = edit.id;
    if (id == 0) {
        // Without a new password, the password column is bound as a null string value instead of
        // an empty text.
        QSqlQuery q = Database::exec(db,
                                     QStringLiteral("insert into Sys_user (User_name, password, telephone, email,"
                                                    " User_Group, Remark, type) values (?,?,?,?,?,?,?) returning id"),
                                     {name, hash.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(hash),
                                      telephone, email, group, remark, type});
        if (!q.next())
            throw DbError(QStringLiteral("新记录没有返回编号。"));
        id = q.value(0).toLongLong();
    } else {
        Database::exec(db,
                       QStringLiteral("update Sys_user set User_name=?, telephone=?, email=?, Remark=? where id=?"),
                       {name, telephone, email, remark, id});
        if (!hash.isEmpty())
            Database::exec(db, QStringLiteral("update Sys_user set password=? where id=?"), {hash, id});
        // The rename test compares exactly, so a change of letter case alone also runs the
        // cascade. It moves users and rights rows matched by the folded old name to the new name.
        if (type == 0 && name != oldName) {
            Database::exec(db, QStringLiteral("update Sys_user set User_Group=? where type=1 and LOWER(User_Group)=")
                                   + kNameParam,
                           {name, oldName});
            Database::exec(db, QStringLiteral("update Sys_user_Operation set User_name=? where LOWER(User_name)=")
                                   + kNameParam,
                           {name, oldName});
        }
    }
    // This runs after the rename cascade, so the delete under the new name also clears rows just
    // moved. A command id repeated in heldIds is written once.
    if (type == 0 && edit.rightsChanged) {
        Database::exec(db, QStringLiteral("delete from Sys_user_Operation where LOWER(User_name)=") + kNameParam,
                       {name});
        QSet<int> written;
        for (int actionId : edit.heldIds) {
            if (written.contains(actionId))
                continue;
            written.insert(actionId);
            Database::exec(db, QStringLiteral("insert into Sys_user_Operation (User_name, Action_id) values (?,?)"),
                           {name, actionId});
        }
    }
    tx.commit();

    // This runs only after commit: the session's user or group name follows a rename of that same
    // row.
    if (CurrUser && edit.id != 0 && name != oldName) {
        if (type == 1 && sameName(CurrUser->user_name, oldName))
            CurrUser->user_name = name;
        if (type == 0 && sameName(CurrUser->User_Group, oldName))
            CurrUser->User_Group = name;
    }
    return id;
}

void checkDeletable(const QSqlDatabase& db, const Account& account)
{
    // Built-in names are compared exactly, not folded.
    if (account.name == kSuperUser)
        throw AppError(kSuperUserText);
    if (account.name == kAdminGroup)
        throw AppError(kAdminGroupText);
    // A group can be deleted only while no user is filed under its folded name.
    if (account.isGroup() && userCount(db, account.name) > 0)
        throw AppError(kGroupHasUsersText);
}

void remove(const QSqlDatabase& db, qint64 id)
{
    Database::Transaction tx(db);
    // The row is read inside the transaction, so the checks use the stored name and type, not the
    // caller's copy.
    QSqlQuery q = Database::exec(db, QStringLiteral("select id, User_name, type from Sys_user where id=?"), {id});
    if (!q.next())
        return;  // already gone
    Account a;
    a.id = id;
    a.name = q.value(1).toString();
    a.type = q.value(2).toInt();
    checkDeletable(db, a);
    // Only a group's rights rows are deleted, and they go before the group's own row.
    if (a.isGroup())
        Database::exec(db, QStringLiteral("delete from Sys_user_Operation where LOWER(User_name)=") + kNameParam,
                       {a.name});
    Database::exec(db, QStringLiteral("delete from Sys_user where id=?"), {id});
    tx.commit();
}

} // namespace UserRights
