#pragma once
// The user manager TfrmUserManage and the password window TfrmEditPw, thin
// views over app/Users.h. Their questions go through TUserQuestions, which
// tests script; TDialogUserQuestions asks them with the standard dialogs.
#include "app/Users.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

class TDialogUserQuestions : public zq::TUserQuestions {
public:
    explicit TDialogUserQuestions(QWidget* parent) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    std::optional<QString> InputValue(const QString& prompt, const QString& text) override;
    bool AskYesNo(const QString& question) override;
    void ShowInfo(const QString& text) override;

private:
    QWidget* m_parent;
};

class TfrmUserManage : public QDialog {
public:
    TfrmUserManage(zq::Database& db, const zq::Settings& settings, zq::TUserQuestions& questions,
                   QWidget* parent = nullptr);

    QTableWidget* dbgUsers() const { return m_grid; }
    QCheckBox* ckbOption(int i) const { return m_options[i]; } // in the order of TUserOptions
    QPushButton* btnAdd() const { return m_add; }
    QPushButton* btnRename() const { return m_rename; }
    QPushButton* btnDelete() const { return m_delete; }
    QPushButton* btnPassword() const { return m_password; }

    // Closing writes the five options to the settings.
    void done(int r) override;

private:
    void refresh(qint64 currentId);
    std::optional<zq::TUserRow> currentUser() const;
    // Runs one button's action; a database error is shown and the window stays.
    template <class F>
    void run(F&& action);

    zq::Database& m_db;
    const zq::Settings& m_settings;
    zq::TUserQuestions& m_q;
    QList<zq::TUserRow> m_users;
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_options[5] = {};
    QPushButton *m_add = nullptr, *m_rename = nullptr, *m_delete = nullptr, *m_password = nullptr;
};

class TfrmEditPw : public QDialog {
public:
    TfrmEditPw(zq::Database& db, zq::TUserQuestions& questions, const QString& userName, QWidget* parent = nullptr);

    QLineEdit* edtOld() const { return m_old; }
    QLineEdit* edtNew() const { return m_new; }
    QLineEdit* edtRepeat() const { return m_repeat; }
    void btnOkClick();

private:
    zq::Database& m_db;
    zq::TUserQuestions& m_q;
    QString m_userName;
    QLineEdit *m_old = nullptr, *m_new = nullptr, *m_repeat = nullptr;
};

// The menu commands "用户管理" and "修改密码" for the logged-in user. The user
// manager opens only for a user whose row is an administrator's; others are
// told "您不是系统管理员，无法执行这些操作！".
void RunUserManage(zq::Database& db, const zq::Settings& settings, const QString& userName, QWidget* parent = nullptr);
void RunEditPassword(zq::Database& db, const QString& userName, QWidget* parent = nullptr);
