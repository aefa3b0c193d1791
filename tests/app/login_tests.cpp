/*
 * Tests the login rules of TLoginLogic, Login, HasRight, IsAdminUser and CheckExitPassword against
 * the database and settings of the AppTest fixture, with each test parameterized by
 * ZQ_BOTH_STORES. Users go straight into the User table through addRawUser, so a stored password
 * can be plain text with blanks or a hashPassword result, and storedPassword reads back what a
 * login left there. Each TLoginLogic keeps its own failure count, so a test builds a new one
 * wherever a fresh login window is meant. Login receives the window as a function, and
 * ScriptedWindow counts its calls to show whether the window was asked at all.
 */
#include "AppFixture.h"
#include "app/Login.h"
#include "store/Password.h"

using namespace zq;
using Outcome = TLoginLogic::Outcome;

namespace {

// The window of a test: records that it was shown and answers as scripted.
struct ScriptedWindow {
    // Counts calls of the function from fn(); the tests compare it with 0, 1 and 2 to tell whether
    // Login opened the window.
    int shown = 0;
    // Returned unchanged by every call; while empty, Login also returns no user, as the first half
    // of the second test shows.
    std::optional<TLoginUser> answer;
    std::function<std::optional<TLoginUser>()> fn()
    {
        // Captures this, so the ScriptedWindow must outlive the Login call that runs the function.
        return [this] {
            ++shown;
            return answer;
        };
    }
};

} // namespace

ZQ_BOTH_STORES(AppTest);

TEST_P(AppTest, FreshDatabaseLogsTheAdministratorInWithoutAWindow)
{
    ScriptedWindow w;
    const auto user = Login(*db, *settings, w.fn());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Name, QString::fromUtf16(kFirstAdminName));
    EXPECT_TRUE(user->IsAdmin);
    // A fresh database with automatic administrator login on returns the first administrator
    // without calling the window.
    EXPECT_EQ(w.shown, 0);
}

TEST_P(AppTest, WindowRunsWhenAutoLoginIsOffOrThereIsNoAdministrator)
{
    ScriptedWindow w;
    settings->set(settings::DefaultAdminLogin, false);
    EXPECT_FALSE(Login(*db, *settings, w.fn()));
    EXPECT_EQ(w.shown, 1);

    settings->set(settings::DefaultAdminLogin, true);
    // With every user set to Admin 'N' there is no administrator, so the window runs even with
    // auto login back on, and its answer becomes Login's result.
    db->exec(QStringLiteral("UPDATE [User] SET Admin = 'N'"));
    w.answer = TLoginUser{s("李四"), false};
    const auto user = Login(*db, *settings, w.fn());
    EXPECT_EQ(w.shown, 2);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Name, s("李四"));
}

// The login window's decisions, one row per press of "确定".
TEST_P(AppTest, LoginDecisionTable)
{
    // The password is stored unhashed, and the name carries blanks: stored " abc" matches typed
    // "abc" and "  abc\t" because both sides are trimmed.
    addRawUser(s("  李四 "), s(" abc ")); // an older database: blanks and plain text
    const qint64 wang = addRawUser(s("王五"), hashPassword(s("秘密")), QStringLiteral("y"));
    struct Case {
        const char* name;
        const char* password;
        Outcome want;
        bool admin;
    } cases[] = {
        {"系统管理员", "", Outcome::LoggedIn, true},   // the empty password of a new database
        {"系统管理员", "  ", Outcome::LoggedIn, true}, // typed blanks are trimmed
        {"李四", "abc", Outcome::LoggedIn, false},     // stored blanks are trimmed
        {"李四", "  abc\t", Outcome::LoggedIn, false},
        {"李四", "ABC", Outcome::WrongPassword, false}, // case counts
        {"王五", "秘密", Outcome::LoggedIn, false},     // "y" is no administrator: "Y" exactly
        {"王五", "", Outcome::WrongPassword, false},
        {"赵六", "", Outcome::NoUser, false},
        {"", "", Outcome::NoUser, false},
    };
    for (const Case& c : cases) {
        // A new TLoginLogic for each row keeps failures from one row from counting towards the
        // next.
        TLoginLogic logic(*db, *settings);
        EXPECT_EQ(logic.Confirm(s(c.name), s(c.password)), c.want) << c.name << "/" << c.password;
        if (c.want == Outcome::LoggedIn) {
            EXPECT_EQ(logic.User().Name, s(c.name));
            EXPECT_EQ(logic.User().IsAdmin, c.admin) << c.name;
            // Each successful Confirm writes the logged-in name to LastUser.
            EXPECT_EQ(settings->get(settings::LastUser), s(c.name));
        }
    }
    // The hashPassword text stored for 王五 starts with this prefix, which distinguishes it from a
    // plain password.
    EXPECT_EQ(storedPassword(wang).left(14), QStringLiteral("pbkdf2-sha256$"));
}

TEST_P(AppTest, FifthWrongPasswordLocksOutAndTheCounterBelongsToTheWindow)
{
    addRawUser(s("李四"), hashPassword(s("abc")));
    TLoginLogic logic(*db, *settings);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(logic.Confirm(s("李四"), s("x")), Outcome::WrongPassword) << i;
    // Four wrong answers give WrongPassword; the fifth on the same logic gives LockedOut, and
    // Failures() then reads 5.
    EXPECT_EQ(logic.Confirm(s("李四"), s("x")), Outcome::LockedOut);
    EXPECT_EQ(logic.Failures(), 5);
    EXPECT_FALSE(TLoginLogic::Message(Outcome::LockedOut).isEmpty());

    // A new window counts afresh; a good password after four failures still logs in.
    TLoginLogic again(*db, *settings);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(again.Confirm(s("李四"), s("x")), Outcome::WrongPassword);
    // The count lives in the TLoginLogic, not in the database: a new one starts at zero, and the
    // right password after four failures still logs in.
    EXPECT_EQ(again.Confirm(s("李四"), s("abc")), Outcome::LoggedIn);
}

TEST_P(AppTest, PlainTextPasswordIsReplacedByItsHashAtTheFirstGoodLogin)
{
    const qint64 id = addRawUser(s("李四"), s(" abc "));
    TLoginLogic logic(*db, *settings);
    EXPECT_EQ(logic.Confirm(s("李四"), s("wrong")), Outcome::WrongPassword);
    // After the failure the stored text still holds its blanks.
    EXPECT_EQ(storedPassword(id), s(" abc ")); // a failure changes nothing
    EXPECT_EQ(logic.Confirm(s("李四"), s("abc")), Outcome::LoggedIn);
    const QString stored = storedPassword(id);
    EXPECT_FALSE(isPlainPassword(stored));
    EXPECT_FALSE(stored.contains(u"abc"));
    TLoginLogic next(*db, *settings);
    // After the upgrade to a hash, typed blanks are still trimmed: " abc" logs in and "ab" does
    // not.
    EXPECT_EQ(next.Confirm(s("李四"), s(" abc")), Outcome::LoggedIn);
    EXPECT_EQ(next.Confirm(s("李四"), s("ab")), Outcome::WrongPassword);
}

TEST_P(AppTest, ReadOnlyDatabaseStillLetsTheRightPasswordIn)
{
    const qint64 id = addRawUser(s("李四"), s("abc"));
    // The login succeeds although the hash cannot be written; the plain text stays until a login
    // on a writable database replaces it.
    setReadOnly(true);
    TLoginLogic logic(*db, *settings);
    EXPECT_EQ(logic.Confirm(s("李四"), s("abc")), Outcome::LoggedIn);
    setReadOnly(false);
    EXPECT_EQ(storedPassword(id), s("abc")); // upgraded at a later login
    EXPECT_EQ(TLoginLogic(*db, *settings).Confirm(s("李四"), s("abc")), Outcome::LoggedIn);
    EXPECT_FALSE(isPlainPassword(storedPassword(id)));
}

TEST_P(AppTest, LoginWindowListsTrimmedNamesAndPreselectsTheLastUser)
{
    addRawUser(s(" 李四 "), QString());
    addRawUser(s("王五"), QString());
    TLoginLogic first(*db, *settings);
    // Names come back trimmed, with the first administrator first; InitialIndex is the position of
    // LastUser, and it is 0 when that name is not in the list.
    EXPECT_EQ(first.Names(), QStringList({s("系统管理员"), s("李四"), s("王五")}));
    EXPECT_EQ(first.InitialIndex(), 0);
    ASSERT_EQ(first.Confirm(s("王五"), QString()), Outcome::LoggedIn);
    EXPECT_EQ(TLoginLogic(*db, *settings).InitialIndex(), 2);
    settings->set(settings::LastUser, s("已删除的人"));
    EXPECT_EQ(TLoginLogic(*db, *settings).InitialIndex(), 0);
}

// Rights: administrators have all; for others anything but "OnlyAdmin"
// exactly grants, read from the settings file at every call.
TEST_P(AppTest, RightsCompareOnlyAdminExactly)
{
    struct Case {
        const char* value; // nullptr: not in the file
        bool admin;
        bool want;
    } cases[] = {
        {nullptr, false, false},   {nullptr, true, true},      {"OnlyAdmin", false, false}, {"OnlyAdmin", true, true},
        {"AllUsers", false, true}, {"onlyadmin", false, true}, {"whatever", false, true},   {"", false, true},
    };
    for (const Case& c : cases) {
        // Removing the file for each row makes nullptr mean the key is absent; HasRight reads the
        // file again on every call.
        QFile::remove(settings->fileName());
        if (c.value) {
            settings->set(settings::DeignTmpl, s(c.value));
            settings->set(settings::BrowsePrtRec, s(c.value));
        }
        EXPECT_EQ(HasRight(c.admin, *settings, settings::DeignTmpl), c.want) << (c.value ? c.value : "(none)");
        EXPECT_EQ(HasRight(c.admin, *settings, settings::BrowsePrtRec), c.want) << (c.value ? c.value : "(none)");
    }
    // One right does not open the other.
    QFile::remove(settings->fileName());
    settings->set(settings::DeignTmpl, QString::fromUtf16(kAllUsers));
    EXPECT_TRUE(HasRight(false, *settings, settings::DeignTmpl));
    EXPECT_FALSE(HasRight(false, *settings, settings::BrowsePrtRec));
}

TEST_P(AppTest, AdministratorIsTheFirstRowOfThatNameWithAdminY)
{
    addRawUser(s("李四"), QString(), QStringLiteral("N"));
    addRawUser(s("李四"), QString(), QStringLiteral("Y"));
    addRawUser(s("王五"), QString(), QStringLiteral("y"));
    EXPECT_TRUE(IsAdminUser(*db, QString::fromUtf16(kFirstAdminName)));
    // The first row named 李四 has 'N', so the answer is false even though a later row with that
    // name has 'Y'; lowercase "y" does not count as an administrator.
    EXPECT_FALSE(IsAdminUser(*db, s("李四")));
    EXPECT_FALSE(IsAdminUser(*db, s("王五")));
    EXPECT_FALSE(IsAdminUser(*db, s("nobody")));
}

TEST_P(AppTest, ExitPasswordIsTheStoredOneTypedWithoutBlanks)
{
    addRawUser(s("李四"), hashPassword(s("abc")));
    addRawUser(s("王五"), s("plain"));
    addRawUser(s("x' OR '1'='1"), hashPassword(s("q")));
    EXPECT_TRUE(CheckExitPassword(*db, s("李四"), s("abc")));
    // Unlike at login, the typed exit password is not trimmed, so " abc" fails.
    EXPECT_FALSE(CheckExitPassword(*db, s("李四"), s(" abc")));
    EXPECT_FALSE(CheckExitPassword(*db, s("李四"), s("abd")));
    EXPECT_TRUE(CheckExitPassword(*db, s("王五"), s("plain")));
    // The first administrator of a fresh database has an empty password.
    EXPECT_TRUE(CheckExitPassword(*db, QString::fromUtf16(kFirstAdminName), QString()));
    // A name is a bound value: quotes in it reach no SQL text.
    EXPECT_TRUE(CheckExitPassword(*db, s("x' OR '1'='1"), s("q")));
    // The name is matched only as a value, so this text matches no user.
    EXPECT_FALSE(CheckExitPassword(*db, s("' OR '1'='1"), QString()));
    EXPECT_FALSE(CheckExitPassword(*db, s("nobody"), QString()));
}
