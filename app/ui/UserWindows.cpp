/*
 * Implements the user manager and password windows, plus TDialogUserQuestions, which asks
 * TUserQuestions through standard dialogs. Each button passes the database and the question object
 * to a user-logic call, and reloads the grid when that call reports a change. Errors of type Error
 * are shown as "出现错误！" with their reason, and the window stays open. The five option boxes are
 * loaded from the settings when the window is built and written back in done(). RunUserManage and
 * RunEditPassword create the question object before the window and then point it at the window.
 */
#include "UserWindows.h"

#include "app/Login.h"
#include "base/Error.h"
#include "view/Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq;

std::optional<QString> TDialogUserQuestions::InputValue(const QString& prompt, const QString& text)
{
    bool ok = false;
    // When ok is false (cancel), the result is nullopt even if the text was edited.
    const QString value = QInputDialog::getText(m_parent, QStringLiteral("提示"), prompt, QLineEdit::Normal, text, &ok);
    return ok ? std::optional(value) : std::nullopt;
}

bool TDialogUserQuestions::AskYesNo(const QString& question)
{
    return QMessageBox::question(m_parent, QStringLiteral("提示"), question, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

// Info goes through zqv::ShowMessage, while the two questions above use QMessageBox.
void TDialogUserQuestions::ShowInfo(const QString& text) { zqv::ShowMessage(m_parent, zqv::TZqMsgKind::Info, text); }

// ---------------------------------------------------------------- TfrmUserManage

TfrmUserManage::TfrmUserManage(Database& db, const Settings& settings, TUserQuestions& questions, QWidget* parent)
    : QDialog(parent), m_db(db), m_settings(settings), m_q(questions)
{
    setObjectName(QStringLiteral("frmUserManage"));
    setWindowTitle(QStringLiteral("用户管理"));
    auto* outer = new QHBoxLayout(this);
    // Row i of the grid always shows m_users[i], and currentUser relies on that. Editing is off,
    // and only one whole row can be selected.
    m_grid = new QTableWidget(0, 1, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("姓名")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outer->addWidget(m_grid, 1);

    auto* side = new QVBoxLayout;
    m_add = new QPushButton(QStringLiteral("增加用户"), this);
    m_rename = new QPushButton(QStringLiteral("修改姓名"), this);
    m_delete = new QPushButton(QStringLiteral("删除用户"), this);
    m_password = new QPushButton(QStringLiteral("设置密码"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* b : {m_add, m_rename, m_delete, m_password})
        side->addWidget(b);
    // The captions follow the field order of TUserOptions. The loading loop below and done() use
    // the same index order, so m_options[i] must keep it.
    const char16_t* captions[] = {u"仅系统管理员能查询打印记录", u"仅系统管理员能够设计模板",
                                  u"仅系统管理员能编辑预置数据", u"默认为系统管理员登录(不显示登录对话框)",
                                  u"退出时需要输入密码"};
    side->addSpacing(12);
    for (int i = 0; i < 5; ++i) {
        m_options[i] = new QCheckBox(QString::fromUtf16(captions[i]), this);
        side->addWidget(m_options[i]);
    }
    side->addStretch();
    side->addWidget(close);
    outer->addLayout(side);

    const TUserOptions o = LoadUserOptions(m_settings);
    const bool values[] = {o.BrowseOnlyAdmin, o.DesignOnlyAdmin, o.EditPreOnlyAdmin, o.DefaultAdminLogin, o.ExitCtrl};
    for (int i = 0; i < 5; ++i)
        m_options[i]->setChecked(values[i]);

    connect(m_add, &QPushButton::clicked, this, [this] {
        run([this] {
            // refresh(-1) selects the last row of the reloaded list.
            if (AddUserClick(m_db, m_q))
                refresh(-1);
        });
    });
    connect(m_rename, &QPushButton::clicked, this, [this] {
        run([this] {
            // The if-initializer makes the button do nothing without a selection. After a rename
            // the same user stays selected through its Id.
            if (const auto u = currentUser(); u && RenameUserClick(m_db, m_q, *u))
                refresh(u->Id);
        });
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        run([this] {
            // refresh(0) falls back to the first row, because the deleted user's row is gone.
            if (const auto u = currentUser(); u && DeleteUserClick(m_db, m_q, *u))
                refresh(0);
        });
    });
    connect(m_password, &QPushButton::clicked, this, [this] {
        run([this] {
            // A password change leaves the list as it is, so no refresh is needed.
            if (const auto u = currentUser())
                SetPasswordClick(m_db, m_q, *u);
        });
    });
    // Close accepts the window. Like any other way of closing, this passes through done(), which
    // saves the options.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 320);
    refresh(0);
}

template <class F>
void TfrmUserManage::run(F&& action)
{
    // Only Error is caught here; any other exception leaves the slot.
    try {
        action();
    } catch (const Error& e) {
        zqv::ShowMessage(this, zqv::TZqMsgKind::Error, zqv::LeadAndReason(QStringLiteral("出现错误！"), e.message()));
    }
}

// Reloads the grid; currentId selects that user, 0 the first, -1 the last.
void TfrmUserManage::refresh(qint64 currentId)
{
    // The list is reloaded from the database each time so the grid and m_users stay aligned.
    // Example: for Ids [3,7,9], currentId 7 selects row 1, -1 selects row 2, and an Id that
    // matches nothing selects row 0.
    m_users = ListUsers(m_db);
    m_grid->setRowCount(static_cast<int>(m_users.size()));
    int current = 0;
    for (int i = 0; i < m_users.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(m_users[i].Name));
        if (m_users[i].Id == currentId)
            current = i;
    }
    if (currentId == -1)
        current = static_cast<int>(m_users.size()) - 1;
    // With an empty list, current may be -1, so the selection is skipped.
    if (!m_users.isEmpty())
        m_grid->selectRow(current);
}

std::optional<TUserRow> TfrmUserManage::currentUser() const
{
    // currentRow() is -1 when nothing is selected. A copy of the row is returned, so it survives a
    // later refresh.
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_users.size())
        return std::nullopt;
    return m_users[row];
}

void TfrmUserManage::done(int r)
{
    TUserOptions o;
    o.BrowseOnlyAdmin = m_options[0]->isChecked();
    o.DesignOnlyAdmin = m_options[1]->isChecked();
    o.EditPreOnlyAdmin = m_options[2]->isChecked();
    o.DefaultAdminLogin = m_options[3]->isChecked();
    o.ExitCtrl = m_options[4]->isChecked();
    // A save failure is shown, but the window still closes.
    try {
        SaveUserOptions(m_settings, o);
    } catch (const Error& e) {
        zqv::ShowMessage(this, zqv::TZqMsgKind::Error, zqv::LeadAndReason(QStringLiteral("出现错误！"), e.message()));
    }
    QDialog::done(r);
}

// ---------------------------------------------------------------- TfrmEditPw

TfrmEditPw::TfrmEditPw(Database& db, TUserQuestions& questions, const QString& userName, QWidget* parent)
    : QDialog(parent), m_db(db), m_q(questions), m_userName(userName)
{
    setObjectName(QStringLiteral("frmEditPw"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Pointers to the three member fields let one loop create the edits. labels[i] matches
    // edits[i], and i is the grid row.
    QLineEdit** edits[] = {&m_old, &m_new, &m_repeat};
    const char16_t* labels[] = {u"请输入原密码:", u"请输入新密码:", u"请重复输入新密码:"};
    for (int i = 0; i < 3; ++i) {
        *edits[i] = new QLineEdit(this);
        (*edits[i])->setEchoMode(QLineEdit::Password);
        grid->addWidget(new QLabel(QString::fromUtf16(labels[i]), this), i, 0);
        grid->addWidget(*edits[i], i, 1);
    }
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // OK does not accept directly. btnOkClick accepts only when ChangeOwnPassword succeeds;
    // otherwise the window stays open for another try.
    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditPw::btnOkClick()
{
    try {
        // ChangeOwnPassword gets all three texts plus the question object, and does the checking
        // and messaging itself.
        if (ChangeOwnPassword(m_db, m_q, m_userName, m_old->text(), m_new->text(), m_repeat->text()))
            accept();
    } catch (const Error& e) {
        zqv::ShowMessage(this, zqv::TZqMsgKind::Error, zqv::LeadAndReason(QStringLiteral("出现错误！"), e.message()));
    }
}

// ---------------------------------------------------------------- the menu commands

void RunUserManage(Database& db, const Settings& settings, const QString& userName, QWidget* parent)
{
    // The question object is created over parent so the refusal can appear before any window
    // exists.
    TDialogUserQuestions q(parent);
    if (!IsAdminUser(db, userName)) {
        q.ShowInfo(QStringLiteral("您不是系统管理员，无法执行这些操作！"));
        return;
    }
    TfrmUserManage w(db, settings, q, parent);
    q.SetParent(&w); // its questions stand over the window that asks them
    w.exec();
}

void RunEditPassword(Database& db, const QString& userName, QWidget* parent)
{
    TDialogUserQuestions q(parent);
    TfrmEditPw w(db, q, userName, parent);
    // Pointing the questions at w makes the password window's messages appear over it.
    q.SetParent(&w);
    w.exec();
}
