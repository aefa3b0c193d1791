/*
 * Drives the login dialog and the user manager the way a user would, over the database and
 * settings that AppTest provides, with the suite instantiated through ZQ_BOTH_STORES. Messages
 * that would pop up go through the zqv message hook into the fixture's messages list, so tests
 * assert on their text instead of waiting on a box. Every test calls app() first, so the one
 * shared QApplication exists before any widget is built. NoQuestions answers the user manager: it
 * cancels input, answers no and records information texts.
 */
#include "AppFixture.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/UserWindows.h"
#include "store/Password.h"
#include "view/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace zq;

namespace {

// QApplication keeps references to argc and argv for as long as it lives, so they sit at namespace
// scope and outlive the static instance in app().
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

class LoginWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Every message kind is appended. TearDown clears the hook before the base teardown
        // because the lambda captures this and must not outlive the fixture.
        zqv::SetMessageHook([this](zqv::TZqMsgKind, const QString& text) { messages.append(text); });
    }
    void TearDown() override
    {
        zqv::SetMessageHook({});
        AppTest::TearDown();
    }
    QApplication& app()
    {
        static QApplication a(argc, argv);
        return a;
    }
    QStringList messages;
};

ZQ_BOTH_STORES(LoginWindowTest);

struct NoQuestions : TUserQuestions {
    std::optional<QString> InputValue(const QString&, const QString&) override { return std::nullopt; }
    bool AskYesNo(const QString&) override { return false; }
    void ShowInfo(const QString& text) override { infos.append(text); }
    QStringList infos;
};

} // namespace

TEST_P(LoginWindowTest, WrongPasswordsKeepTheWindowOpenUntilTheFifth)
{
    app();
    // The stored hash is of "abc", so the typed "x" fails every try. LastUser makes the combo
    // preselect this user.
    addRawUser(s("李四"), hashPassword(s("abc")));
    settings->set(settings::LastUser, s("李四"));
    TLoginLogic logic(*db, *settings);
    TfrmSysLogin w(logic, QStringLiteral("票据打印 Ver2014"));
    EXPECT_EQ(w.cmbUser()->currentText(), s("李四"));
    EXPECT_FALSE(w.cmbUser()->isEditable());
    EXPECT_EQ(w.edtPassword()->echoMode(), QLineEdit::Password);
    w.edtPassword()->setText(QStringLiteral("x"));
    for (int i = 0; i < 4; ++i)
        w.btnOk()->click();
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(messages.size(), 4);
    EXPECT_EQ(messages.last(), s("密码错误，初始用户密码为空，直接点确定即可！"));
    // The fifth failure ends the dialog with the lockout message in place of the hint.
    w.btnOk()->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(messages.last(), s("密码错误次数过多，您无法进入本系统，有疑问请联系软件供应商！"));
}

TEST_P(LoginWindowTest, GoodPasswordClosesWithTheUser)
{
    app();
    TLoginLogic logic(*db, *settings);
    TfrmSysLogin w(logic, QStringLiteral("票据打印 Ver2014"));
    w.edtPassword()->setText(QStringLiteral("  "));
    w.btnOk()->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(logic.User().IsAdmin);
}

TEST_P(LoginWindowTest, AutomaticAdministratorLoginShowsNoWindow)
{
    app();
    // No timer answers a dialog here, so this returns only because RunLogin logs in without
    // showing one.
    const auto user = RunLogin(*db, *settings);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Name, QString::fromUtf16(kFirstAdminName));
}

TEST_P(LoginWindowTest, UserManagerWritesItsOptionsOnClose)
{
    app();
    addRawUser(s("李四"), QString());
    NoQuestions q;
    TfrmUserManage w(*db, *settings, q);
    EXPECT_EQ(w.windowTitle(), s("用户管理"));
    ASSERT_EQ(w.dbgUsers()->rowCount(), 2);
    EXPECT_EQ(w.dbgUsers()->item(1, 0)->text(), s("李四"));
    EXPECT_TRUE(w.ckbOption(0)->isChecked());
    EXPECT_FALSE(w.ckbOption(4)->isChecked());
    w.dbgUsers()->selectRow(0);
    w.btnDelete()->click();
    EXPECT_EQ(q.infos, QStringList({s("请不要删除系统管理员！")}));
    w.ckbOption(1)->setChecked(false);
    w.ckbOption(4)->setChecked(true);
    // accept() is what writes the check boxes to the settings that are read back below.
    w.accept();
    EXPECT_EQ(settings->get(settings::DeignTmpl), QString::fromUtf16(kAllUsers));
    EXPECT_EQ(settings->get(settings::BrowsePrtRec), QString::fromUtf16(kOnlyAdmin));
    EXPECT_TRUE(settings->get(settings::ExitCtrl));
}

// The login window of the program carries the distributor's caption and logo.
TEST_P(LoginWindowTest, TheLoginShowsTheBranding)
{
    app();
    settings->set(settings::DefaultAdminLogin, false);
    Branding branding;
    branding.Texts = QStringList(9, QString());
    branding.Texts[Branding::ProductTitle] = s("某某票据");
    branding.Logo = QImage(40, 20, QImage::Format_RGB32);
    branding.Logo.fill(Qt::red);
    QString caption;
    QSize logo;
    // A zero-delay timer fires once the modal loop inside RunLogin handles events. It reads the
    // modal dialog's caption and the size of a label's pixmap, then rejects the dialog so that
    // RunLogin returns no user.
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        caption = w->windowTitle();
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->pixmap().isNull())
                logo = l->pixmap().size();
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(RunLogin(*db, *settings, nullptr, branding));
    EXPECT_EQ(caption, s("某某票据 Ver2014"));
    EXPECT_EQ(logo, QSize(40, 20));
    EXPECT_EQ(Branding().caption(), s("票据打印 Ver2014"));
}
