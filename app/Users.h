#pragma once
// The users of table User and the options of the user manager, for the user
// manager and password windows and for "zqbp-batch users". Passwords are
// stored as salted hashes of the trimmed text; a new user's is the empty one.
#include "store/Database.h"
#include "store/Settings.h"

#include <QList>
#include <QString>
#include <optional>

namespace zq {

struct TUserRow {
    qint64 Id = 0;
    QString Name; // trimmed
    bool IsAdmin = false;
};

// Every user, in the database's order.
QList<TUserRow> ListUsers(Database& db);
// The first user whose trimmed name is exactly this one.
std::optional<TUserRow> FindUser(Database& db, const QString& name);

// Each throws zq::Error with the message the user manager shows. A name is
// stored trimmed, must not be empty ("用户姓名不能为空！") and must not be
// another user's ("已有名为“…”的用户！").
qint64 AddUser(Database& db, const QString& name, bool admin = false);
void RenameUser(Database& db, const TUserRow& user, const QString& name); // "请不要修改系统管理员！"
void DeleteUser(Database& db, const TUserRow& user);                      // "请不要删除系统管理员！"
void SetUserPassword(Database& db, qint64 id, const QString& password);

// The questions the user windows ask, so tests can script them.
class TUserQuestions {
public:
    virtual ~TUserQuestions() = default;
    // Prompt and initial text; nothing on Cancel.
    virtual std::optional<QString> InputValue(const QString& prompt, const QString& text) = 0;
    virtual bool AskYesNo(const QString& question) = 0;
    virtual void ShowInfo(const QString& text) = 0;
};

// The user manager's buttons. Each asks what it needs and reports the result;
// a refused action is reported, not thrown. They return whether the table changed.
bool AddUserClick(Database& db, TUserQuestions& q);
bool RenameUserClick(Database& db, TUserQuestions& q, const TUserRow& user);
bool DeleteUserClick(Database& db, TUserQuestions& q, const TUserRow& user);
bool SetPasswordClick(Database& db, TUserQuestions& q, const TUserRow& user);

// The five check boxes of the user manager.
struct TUserOptions {
    bool BrowseOnlyAdmin = true;   // "仅系统管理员能查询打印记录"
    bool DesignOnlyAdmin = true;   // "仅系统管理员能够设计模板"
    bool EditPreOnlyAdmin = true;  // "仅系统管理员能编辑预置数据"
    bool DefaultAdminLogin = true; // "默认为系统管理员登录(不显示登录对话框)"
    bool ExitCtrl = false;         // "退出时需要输入密码"
    bool operator==(const TUserOptions&) const = default;
};
TUserOptions LoadUserOptions(const Settings& settings);
void SaveUserOptions(const Settings& settings, const TUserOptions& options);

// The password window's "确定" for the logged-in user. Shows its messages and
// returns true when the new password is stored (the window then closes).
bool ChangeOwnPassword(Database& db, TUserQuestions& q, const QString& userName, const QString& oldPassword,
                       const QString& newPassword, const QString& repeated);

} // namespace zq
