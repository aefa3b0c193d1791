#pragma once
// Logging in, the rights of ordinary users and the exit password. The login
// window is a thin view over TLoginLogic; the settings are read at the moment
// of use, so a right changed in the user manager counts at once.
#include "store/Database.h"
#include "store/Settings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zq {

struct TLoginUser {
    QString Name;
    bool IsAdmin = false;
};

// The start-up login: while DefaultAdminLogin is on (the default) and there
// is an administrator, the first one is logged in without a window; otherwise
// showWindow runs the login window. Nothing when the user gave up.
std::optional<TLoginUser> Login(Database& db, const Settings& settings,
                                const std::function<std::optional<TLoginUser>()>& showWindow);

// What the login window decides. Failures are counted per window: the fifth
// wrong password in a row locks the user out (the program then ends).
class TLoginLogic {
public:
    enum class Outcome { LoggedIn, NoUser, WrongPassword, LockedOut };
    static constexpr int kMaxFailures = 4;

    TLoginLogic(Database& db, const Settings& settings);
    // The users' trimmed names, in the database's order.
    const QStringList& Names() const { return m_names; }
    // The name to preselect: the last user who logged in through the window,
    // else the first one (-1 when there is no user).
    int InitialIndex() const;
    // "确定": the chosen name and the typed password. A good password logs in,
    // remembers the name in the settings and replaces a plain-text password
    // of an older database by its hash.
    Outcome Confirm(const QString& name, const QString& password);
    // The message the window shows for an outcome (empty for LoggedIn).
    static QString Message(Outcome outcome);
    const TLoginUser& User() const { return m_user; }
    int Failures() const { return m_failures; }

private:
    Database& m_db;
    const Settings& m_settings;
    QStringList m_names;
    int m_failures = 0;
    TLoginUser m_user;
};

// Whether the first user row of that name is an administrator ("Y", exact).
bool IsAdminUser(Database& db, const QString& userName);

// The design and record-browse rights: an administrator has both; an ordinary
// user has one when its settings value is anything but "OnlyAdmin" (exact).
bool HasRight(bool isAdmin, const Settings& settings, const TextSetting& right);
// The same for the logged-in user of the shared connection and the data
// folder's settings, both read at every call.
bool HasDesignRight(const QString& userName);
bool HasBrowseRight(const QString& userName);

// The exit password: the user's stored password against the typed text,
// which must match without blanks around it.
bool CheckExitPassword(Database& db, const QString& userName, const QString& password);

// "按目前的系统权限设定，您无法执行这些操作！"
QString NoRightMessage();

} // namespace zq
