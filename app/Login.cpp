/*
 * Runs the login: either a silent administrator login or a window driven by TLoginLogic.
 * TLoginLogic reads the user names once, counts wrong passwords for its own lifetime and keeps the
 * logged-in user. The free functions answer right and password checks straight from the User table
 * and the settings at each call. Each takes the first row of a name by id, since names may repeat.
 */
#include "Login.h"

#include "base/Error.h"
#include "store/Password.h"

namespace zq {

std::optional<TLoginUser> Login(Database& db, const Settings& settings,
                                const std::function<std::optional<TLoginUser>()>& showWindow)
{
    if (settings.get(settings::DefaultAdminLogin)) {
        // Admin must be exactly "Y", and ordering by id makes the administrator with the lowest id
        // the one logged in.
        Rows r = db.query(QStringLiteral("SELECT Name FROM [User] WHERE Admin = ? ORDER BY id LIMIT 1"),
                          {QStringLiteral("Y")});
        if (r.next())
            return TLoginUser{r.text(u"Name").trimmed(), true};
    }
    return showWindow();
}

TLoginLogic::TLoginLogic(Database& db, const Settings& settings) : m_db(db), m_settings(settings)
{
    Rows r = m_db.query(QStringLiteral("SELECT Name FROM [User] ORDER BY id"));
    while (r.next())
        m_names.append(r.text(u"Name").trimmed());
}

int TLoginLogic::InitialIndex() const
{
    if (m_names.isEmpty())
        return -1;
    // A remembered name that is no longer listed gives indexOf -1, which is clamped to 0, the
    // first user.
    return std::max<qsizetype>(0, m_names.indexOf(m_settings.get(settings::LastUser)));
}

TLoginLogic::Outcome TLoginLogic::Confirm(const QString& name, const QString& password)
{
    // The first row of exactly that name (names are not unique).
    Rows r = m_db.query(QStringLiteral("SELECT id, Name, Password, Admin FROM [User] ORDER BY id"));
    std::optional<qint64> id;
    QString stored, admin;
    while (r.next()) {
        if (r.text(u"Name").trimmed() == name) {
            id = r.integer(u"id");
            stored = r.text(u"Password");
            admin = r.text(u"Admin");
            break;
        }
    }
    // Checked after the loop, so an empty selection is NoUser even when some row's name trims to
    // empty.
    if (!id || name.isEmpty())
        return Outcome::NoUser;
    if (!verifyPassword(password, stored)) {
        ++m_failures;
        // With kMaxFailures 4, the first four wrong passwords give WrongPassword and the fifth
        // gives LockedOut. A later success does not reset the count within this object.
        return m_failures > kMaxFailures ? Outcome::LockedOut : Outcome::WrongPassword;
    }
    // Neither the hash upgrade nor remembering the name may keep a user with
    // the right password out (a read-only database or settings file): each is
    // tried again at the next login.
    try {
        if (isPlainPassword(stored))
            m_db.update(QStringLiteral("User"), {{QStringLiteral("Password"), hashPassword(password)}},
                        Condition(QStringLiteral("id = ?"), {*id}));
    } catch (const Error&) {
    }
    try {
        m_settings.set(settings::LastUser, name);
    } catch (const Error&) {
    }
    // The admin flag comes from the row found above and needs exactly "Y".
    m_user = TLoginUser{name, admin == u"Y"};
    return Outcome::LoggedIn;
}

QString TLoginLogic::Message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoUser: return QStringLiteral("请选择用户！");
    case Outcome::WrongPassword: return QStringLiteral("密码错误，初始用户密码为空，直接点确定即可！");
    case Outcome::LockedOut: return QStringLiteral("密码错误次数过多，您无法进入本系统，有疑问请联系软件供应商！");
    case Outcome::LoggedIn: break;
    }
    return QString();
}

bool IsAdminUser(Database& db, const QString& userName)
{
    Rows r = db.query(QStringLiteral("SELECT Admin FROM [User] WHERE Name = ? ORDER BY id LIMIT 1"), {userName});
    return r.next() && r.text(u"Admin") == u"Y";
}

bool HasRight(bool isAdmin, const Settings& settings, const TextSetting& right)
{
    // Only the exact text kOnlyAdmin withholds a right, so an empty or unknown settings value
    // grants it.
    return isAdmin || settings.get(right) != QStringView(kOnlyAdmin);
}

bool HasDesignRight(const QString& userName)
{
    return HasRight(IsAdminUser(GetDataConnection(), userName), Settings(), settings::DeignTmpl);
}

bool HasBrowseRight(const QString& userName)
{
    return HasRight(IsAdminUser(GetDataConnection(), userName), Settings(), settings::BrowsePrtRec);
}

bool CheckExitPassword(Database& db, const QString& userName, const QString& password)
{
    // A password with blanks around it is refused before any lookup, even when the stored one has
    // the same blanks.
    if (password != password.trimmed())
        return false;
    Rows r = db.query(QStringLiteral("SELECT Password FROM [User] WHERE Name = ? ORDER BY id LIMIT 1"), {userName});
    return r.next() && verifyPassword(password, r.text(u"Password"));
}

QString NoRightMessage() { return QStringLiteral("按目前的系统权限设定，您无法执行这些操作！"); }

} // namespace zq
