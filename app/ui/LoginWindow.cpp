/*
 * Lets the user pick a name from TLoginLogic's list and type a password; OK passes both to the
 * logic and acts on its outcome. RunLogin hands zq::Login a callback that makes and runs this
 * window, and returns the logic's user only when the window was accepted.
 */
#include "LoginWindow.h"

#include "base/Error.h"
#include "view/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using zq::TLoginLogic;

// The logo row appears only for a non-null picture; OK runs btnOkClick and Cancel rejects.
TfrmSysLogin::TfrmSysLogin(TLoginLogic& logic, const QString& caption, const QPixmap& logo, QWidget* parent)
    : QDialog(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("frmSysLogin"));
    setWindowTitle(caption);
    auto* outer = new QVBoxLayout(this);
    if (!logo.isNull()) {
        auto* picture = new QLabel(this);
        picture->setPixmap(logo);
        picture->setAlignment(Qt::AlignCenter);
        outer->addWidget(picture);
    }
    auto* grid = new QGridLayout;
    m_user = new QComboBox(this); // a list to choose from: no free typing
    m_user->setEditable(false);
    m_user->addItems(m_logic.Names());
    m_user->setCurrentIndex(m_logic.InitialIndex());
    m_user->setMinimumWidth(200);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    grid->addWidget(new QLabel(QStringLiteral("用户名称:"), this), 0, 0);
    grid->addWidget(m_user, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("用户密码:"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    outer->addLayout(grid);
    auto* hint = new QLabel(QStringLiteral("提示：初始用户密码为空，直接点确定即可。"), this);
    outer->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSysLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centred, but never lower than 228 pixels from the top of the screen.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = frameGeometry().size();
        // This runs after the base show, when the frame size is known. On a 1040-pixel-high area,
        // a 300-pixel window would be centred at 370 but stops at 228.
        move(area.left() + (area.width() - size.width()) / 2,
             area.top() + std::min((area.height() - size.height()) / 2, 228));
    }
    // The name is already chosen, so typing starts in the password field.
    m_password->setFocus();
}

// A wrong password refocuses the field. Both it and an unknown user show the logic's message and
// leave the window open. A lockout shows the message and rejects, so RunLogin gets nothing.
void TfrmSysLogin::btnOkClick()
{
    TLoginLogic::Outcome outcome;
    try {
        outcome = m_logic.Confirm(m_user->currentText(), m_password->text());
    } catch (const zq::Error& e) {
        // A database error leaves the window open.
        zqv::ShowMessage(this, zqv::TZqMsgKind::Error, zqv::LeadAndReason(QStringLiteral("出现错误！"), e.message()));
        return;
    }
    switch (outcome) {
    case TLoginLogic::Outcome::LoggedIn: accept(); return;
    case TLoginLogic::Outcome::NoUser: break;
    case TLoginLogic::Outcome::WrongPassword: m_password->setFocus(); break;
    case TLoginLogic::Outcome::LockedOut:
        zqv::ShowMessage(this, zqv::TZqMsgKind::Info, TLoginLogic::Message(outcome));
        reject();
        return;
    }
    zqv::ShowMessage(this, zqv::TZqMsgKind::Info, TLoginLogic::Message(outcome));
}

std::optional<zq::TLoginUser> RunLogin(zq::Database& db, const zq::Settings& settings, QWidget* parent,
                                       const zq::Branding& branding)
{
    return zq::Login(db, settings, [&]() -> std::optional<zq::TLoginUser> {
        TLoginLogic logic(db, settings);
        TfrmSysLogin w(logic, branding.caption(), QPixmap::fromImage(branding.Logo), parent);
        // Any close other than acceptance, including Cancel and lockout, means no user.
        if (w.exec() != QDialog::Accepted)
            return std::nullopt;
        return logic.User();
    });
}
