/*
 * Keeps the rows of table User and the user manager's settings. AddUser and RenameUser pass the
 * name through checkedName, which looks for clashes with FindUser over ListUsers; each failure is
 * thrown as zq::Error. The *Click functions ask through TUserQuestions, call those functions and
 * show the caught message instead of throwing. Administrator rows are refused twice for rename and
 * delete: by the Click function before any question, and again by the function it calls.
 */
#include "Users.h"

#include "base/Error.h"
#include "store/Password.h"

namespace zq {
namespace {

// Table name for db.insert and db.update; the hand-written SQL below spells it [User].
const QString kUser = QStringLiteral("User");

// Matches one row by id, for db.update.
Condition byId(qint64 id) { return Condition(QStringLiteral("id = ?"), {id}); }

} // namespace

// A second user of the same name could never log in (the first row of a name
// is the one used) and the records of both would carry one name: refused.
static QString checkedName(Database& db, const QString& name, qint64 self)
{
    // `self` is the id allowed to hold the name already; AddUser passes 0, so any existing user
    // with the name is refused. Example: renaming user 5 to " Ann " trims to "Ann"; if FindUser
    // returns id 5, the rename goes through.
    const QString n = name.trimmed();
    if (n.isEmpty())
        throw Error(QStringLiteral("用户姓名不能为空！"));
    if (const auto other = FindUser(db, n); other && other->Id != self)
        throw Error(QStringLiteral("已有名为“%1”的用户！").arg(n));
    return n;
}

QList<TUserRow> ListUsers(Database& db)
{
    QList<TUserRow> users;
    // ORDER BY id makes FindUser's "first" user the one with the lowest id. Only Admin text
    // exactly "Y" counts as an administrator.
    Rows r = db.query(QStringLiteral("SELECT id, Name, Admin FROM [User] ORDER BY id"));
    while (r.next())
        users.append({r.integer(u"id"), r.text(u"Name").trimmed(), r.text(u"Admin") == u"Y"});
    return users;
}

std::optional<TUserRow> FindUser(Database& db, const QString& name)
{
    // Reads the whole table and compares exactly, case included; the name is not trimmed here, so
    // callers pass a trimmed one.
    for (const TUserRow& u : ListUsers(db))
        if (u.Name == name)
            return u;
    return std::nullopt;
}

qint64 AddUser(Database& db, const QString& name, bool admin)
{
    // A new user's password is the hash of the empty string, so the first login takes an empty
    // password.
    return db.insert(kUser, {{QStringLiteral("Name"), checkedName(db, name, 0)},
                             {QStringLiteral("Password"), hashPassword(QString())},
                             {QStringLiteral("Admin"), admin ? QStringLiteral("Y") : QStringLiteral("N")}});
}

void RenameUser(Database& db, const TUserRow& user, const QString& name)
{
    // Goes by the IsAdmin of the row passed in, not by what is stored now.
    if (user.IsAdmin)
        throw Error(QStringLiteral("请不要修改系统管理员！"));
    db.update(kUser, {{QStringLiteral("Name"), checkedName(db, name, user.Id)}}, byId(user.Id));
}

void DeleteUser(Database& db, const TUserRow& user)
{
    if (user.IsAdmin)
        throw Error(QStringLiteral("请不要删除系统管理员！"));
    db.exec(QStringLiteral("DELETE FROM [User] WHERE id = ?"), {user.Id});
}

void SetUserPassword(Database& db, qint64 id, const QString& password)
{
    db.update(kUser, {{QStringLiteral("Password"), hashPassword(password)}}, byId(id));
}

bool AddUserClick(Database& db, TUserQuestions& q)
{
    const std::optional<QString> name = q.InputValue(QStringLiteral("请输入用户姓名"), QString());
    if (!name)
        return false;
    // Only zq::Error becomes a message with false returned; any other exception goes on to the
    // caller.
    try {
        AddUser(db, *name);
    } catch (const Error& e) {
        q.ShowInfo(e.message());
        return false;
    }
    q.ShowInfo(QStringLiteral("增加用户成功，初始密码为空！"));
    return true;
}

bool RenameUserClick(Database& db, TUserQuestions& q, const TUserRow& user)
{
    // Refused before the name prompt, so nobody types a name that would be rejected.
    if (user.IsAdmin) {
        q.ShowInfo(QStringLiteral("请不要修改系统管理员！"));
        return false;
    }
    const std::optional<QString> name = q.InputValue(QStringLiteral("请输入用户姓名"), user.Name);
    if (!name)
        return false;
    try {
        RenameUser(db, user, *name);
    } catch (const Error& e) {
        q.ShowInfo(e.message());
        return false;
    }
    q.ShowInfo(QStringLiteral("姓名已修改！"));
    return true;
}

bool DeleteUserClick(Database& db, TUserQuestions& q, const TUserRow& user)
{
    if (user.IsAdmin) {
        q.ShowInfo(QStringLiteral("请不要删除系统管理员！"));
        return false;
    }
    if (!q.AskYesNo(QStringLiteral("确实删除当前用户吗？")))
        return false;
    DeleteUser(db, user);
    return true;
}

bool SetPasswordClick(Database& db, TUserQuestions& q, const TUserRow& user)
{
    // Any text is accepted, including an empty one.
    const std::optional<QString> password = q.InputValue(QStringLiteral("请输入新密码"), QString());
    if (!password)
        return false;
    SetUserPassword(db, user.Id, *password);
    q.ShowInfo(QStringLiteral("密码已设置！"));
    return true;
}

TUserOptions LoadUserOptions(const Settings& settings)
{
    // Any stored value other than kOnlyAdmin reads as a right for all users.
    const QStringView onlyAdmin(kOnlyAdmin);
    TUserOptions o;
    o.BrowseOnlyAdmin = settings.get(settings::BrowsePrtRec) == onlyAdmin;
    o.DesignOnlyAdmin = settings.get(settings::DeignTmpl) == onlyAdmin;
    o.EditPreOnlyAdmin = settings.get(settings::EditPreData) == onlyAdmin;
    o.DefaultAdminLogin = settings.get(settings::DefaultAdminLogin);
    o.ExitCtrl = settings.get(settings::ExitCtrl);
    return o;
}

void SaveUserOptions(const Settings& settings, const TUserOptions& o)
{
    // Turns each flag back into the text that LoadUserOptions compares against.
    auto right = [](bool onlyAdmin) { return QString::fromUtf16(onlyAdmin ? kOnlyAdmin : kAllUsers); };
    settings.set(settings::BrowsePrtRec, right(o.BrowseOnlyAdmin));
    settings.set(settings::DeignTmpl, right(o.DesignOnlyAdmin));
    settings.set(settings::EditPreData, right(o.EditPreOnlyAdmin));
    settings.set(settings::DefaultAdminLogin, o.DefaultAdminLogin);
    settings.set(settings::ExitCtrl, o.ExitCtrl);
}

bool ChangeOwnPassword(Database& db, TUserQuestions& q, const QString& userName, const QString& oldPassword,
                       const QString& newPassword, const QString& repeated)
{
    // Compared trimmed, like the stored hashes.
    if (newPassword.trimmed() != repeated.trimmed()) {
        q.ShowInfo(QStringLiteral("新密码和重复新密码不一致，无法设置新密码！"));
        return false;
    }
    // Read afresh at every press: a second try checks against what is stored now.
    Rows r = db.query(QStringLiteral("SELECT id, Password FROM [User] WHERE Name = ? ORDER BY id LIMIT 1"), {userName});
    // A missing user and a wrong old password get the same message. Lowest id first, as in
    // FindUser.
    if (!r.next() || !verifyPassword(oldPassword, r.text(u"Password"))) {
        q.ShowInfo(QStringLiteral("原密码错误，无法设置新密码！"));
        return false;
    }
    // Writes to the id just read, so with duplicate names it is the lowest id that changes.
    SetUserPassword(db, r.integer(u"id"), newPassword);
    q.ShowInfo(QStringLiteral("新密码已经生效，请牢记！"));
    return true;
}

} // namespace zq
