/*
 * Tests of the user manager's click handlers against a database, driven by Script in place of the
 * dialogs. Script answers input boxes and yes/no questions from queues, front first, and records
 * every prompt and every info message. Each test checks the handler's result, the stored rows, and
 * the exact messages the user was shown. The user options are checked by a round trip through the
 * settings, and the own-password change by a run of presses in which the stored password changes
 * between them.
 */
#include "AppFixture.h"
#include "app/Users.h"
#include "base/Error.h"
#include "store/Password.h"

#include <deque>

using namespace zq;

namespace {

// Scripted answers; every message shown is kept.
struct Script : TUserQuestions {
    // Answers for InputValue, taken front first; a nullopt entry is handed back as no input.
    std::deque<std::optional<QString>> inputs;
    std::deque<bool> answers;
    QStringList prompts, infos;
    // Records the prompt and the offered text joined by '|', so a test can check both the question
    // and the prefilled text. An empty queue fails the test and answers nullopt instead of reading
    // past the end.
    std::optional<QString> InputValue(const QString& prompt, const QString& text) override
    {
        prompts.append(prompt + u'|' + text);
        EXPECT_FALSE(inputs.empty()) << "unexpected question " << prompt.toStdString();
        if (inputs.empty())
            return std::nullopt;
        auto v = inputs.front();
        inputs.pop_front();
        return v;
    }
    // Takes the next queued answer; the question goes into the same prompts list as the input
    // prompts.
    bool AskYesNo(const QString& question) override
    {
        prompts.append(question);
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowInfo(const QString& text) override { infos.append(text); }
};

} // namespace

TEST_P(AppTest, UserManagerAddsRenamesAndDeletesOrdinaryUsers)
{
    Script q;
    // Three inputs for three clicks: a padded name that is added trimmed, a blank one refused with
    // a message, and nullopt, which returns false without any message, so infos holds only two
    // entries.
    q.inputs = {s("  李四  "), s("   "), std::nullopt};
    EXPECT_TRUE(AddUserClick(*db, q));
    EXPECT_FALSE(AddUserClick(*db, q));
    EXPECT_FALSE(AddUserClick(*db, q));
    EXPECT_EQ(q.infos, QStringList({s("增加用户成功，初始密码为空！"), s("用户姓名不能为空！")}));
    const auto li = FindUser(*db, s("李四"));
    ASSERT_TRUE(li);
    EXPECT_FALSE(li->IsAdmin);
    // The new user's stored password verifies against the empty text, yet it is not kept as plain
    // text.
    EXPECT_TRUE(verifyPassword(QString(), storedPassword(li->Id)));
    EXPECT_FALSE(isPlainPassword(storedPassword(li->Id)));

    q.infos.clear();
    q.inputs = {s(" 李四四 ")};
    EXPECT_TRUE(RenameUserClick(*db, q, *li));
    EXPECT_EQ(q.prompts.last(), s("请输入用户姓名|李四"));
    EXPECT_EQ(ListUsers(*db).last().Name, s("李四四"));
    // A null string is refused like a blank name.
    q.inputs = {QString()};
    EXPECT_FALSE(RenameUserClick(*db, q, *FindUser(*db, s("李四四"))));
    EXPECT_EQ(q.infos, QStringList({s("姓名已修改！"), s("用户姓名不能为空！")}));

    // A name another user has is refused, whatever the blanks; keeping one's own name is not.
    q.infos.clear();
    // The administrator's name with blanks around it is refused as a duplicate; renaming 李四四 to
    // its own name succeeds.
    q.inputs = {s(" 系统管理员 "), s("李四四")};
    EXPECT_FALSE(AddUserClick(*db, q));
    EXPECT_TRUE(RenameUserClick(*db, q, *FindUser(*db, s("李四四"))));
    // The plain RenameUser throws where the click handler shows a message.
    EXPECT_THROW(RenameUser(*db, *FindUser(*db, s("李四四")), s("系统管理员")), Error);
    EXPECT_EQ(q.infos, QStringList({s("已有名为“系统管理员”的用户！"), s("姓名已修改！")}));

    // The first delete is declined at the confirmation and leaves the user; the second is
    // confirmed.
    q.answers = {false, true};
    EXPECT_FALSE(DeleteUserClick(*db, q, *FindUser(*db, s("李四四"))));
    EXPECT_TRUE(DeleteUserClick(*db, q, *FindUser(*db, s("李四四"))));
    EXPECT_EQ(q.prompts.last(), s("确实删除当前用户吗？"));
    EXPECT_EQ(ListUsers(*db).size(), 1);
}

TEST_P(AppTest, AdministratorCannotBeRenamedOrDeletedButGetsAPassword)
{
    Script q;
    const TUserRow admin = ListUsers(*db).first();
    ASSERT_TRUE(admin.IsAdmin);
    EXPECT_FALSE(RenameUserClick(*db, q, admin));
    EXPECT_FALSE(DeleteUserClick(*db, q, admin));
    EXPECT_EQ(q.infos, QStringList({s("请不要修改系统管理员！"), s("请不要删除系统管理员！")}));
    EXPECT_TRUE(q.prompts.isEmpty()); // refused before asking anything
    // The plain DeleteUser refuses the administrator too, by throwing.
    EXPECT_THROW(DeleteUser(*db, admin), Error);

    q.infos.clear();
    // The password is typed with blanks, yet it verifies as "新密码", so it is stored trimmed.
    q.inputs = {s(" 新密码 ")};
    EXPECT_TRUE(SetPasswordClick(*db, q, admin));
    EXPECT_EQ(q.infos, QStringList({s("密码已设置！")}));
    const QString stored = storedPassword(admin.Id);
    EXPECT_FALSE(stored.contains(s("新密码")));
    EXPECT_TRUE(verifyPassword(s("新密码"), stored));
}

TEST_P(AppTest, UserOptionsRoundTripThroughTheSettings)
{
    // Settings that have never been written load as default-constructed options.
    EXPECT_EQ(LoadUserOptions(*settings), TUserOptions{});
    TUserOptions o;
    o.BrowseOnlyAdmin = false;
    o.EditPreOnlyAdmin = false;
    o.DefaultAdminLogin = false;
    o.ExitCtrl = true;
    SaveUserOptions(*settings, o);
    EXPECT_EQ(LoadUserOptions(*settings), o);
    // BrowseOnlyAdmin false is stored as the kAllUsers text; DesignOnlyAdmin, left at its default,
    // as the kOnlyAdmin text.
    EXPECT_EQ(settings->get(settings::BrowsePrtRec), QString::fromUtf16(kAllUsers));
    EXPECT_EQ(settings->get(settings::DeignTmpl), QString::fromUtf16(kOnlyAdmin));
    // A right written by hand in another spelling shows unchecked: it grants the right.
    settings->set(settings::DeignTmpl, QStringLiteral("onlyadmin"));
    EXPECT_FALSE(LoadUserOptions(*settings).DesignOnlyAdmin);
}

TEST_P(AppTest, OwnPasswordChangeChecksRepetitionThenTheStoredPasswordAtEveryPress)
{
    const qint64 id = addRawUser(s("李四"), s("old"));
    Script q;
    EXPECT_FALSE(ChangeOwnPassword(*db, q, s("李四"), s("old"), s("new1"), s("new2")));
    // " new " agrees with "new" once trimmed, so this press gets past the repetition check and
    // fails on the wrong old password.
    EXPECT_FALSE(ChangeOwnPassword(*db, q, s("李四"), s("bad"), s("new"), s(" new ")));
    // Someone sets the password meanwhile: the next press checks against the new one.
    SetUserPassword(*db, id, s("reset"));
    EXPECT_FALSE(ChangeOwnPassword(*db, q, s("李四"), s("old"), s("new"), s("new")));
    // " reset " matches once trimmed, and the password stored is "new" without blanks.
    EXPECT_TRUE(ChangeOwnPassword(*db, q, s("李四"), s(" reset "), s(" new "), s("new")));
    EXPECT_EQ(q.infos, QStringList({s("新密码和重复新密码不一致，无法设置新密码！"), s("原密码错误，无法设置新密码！"),
                                    s("原密码错误，无法设置新密码！"), s("新密码已经生效，请牢记！")}));
    EXPECT_TRUE(verifyPassword(s("new"), storedPassword(id)));
    EXPECT_FALSE(isPlainPassword(storedPassword(id)));
}
