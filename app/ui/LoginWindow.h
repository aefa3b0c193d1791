#pragma once
// The login window TfrmSysLogin, a thin view over TLoginLogic. Messages go
// through the view layer's message boxes (zqv::ShowMessage), which tests take.
#include "app/Branding.h"
#include "app/Login.h"

#include <QDialog>
#include <QPixmap>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmSysLogin : public QDialog {
public:
    // caption: the branding text and "Ver2014"; logo: the branding picture, if any.
    TfrmSysLogin(zq::TLoginLogic& logic, const QString& caption, const QPixmap& logo = {}, QWidget* parent = nullptr);

    QComboBox* cmbUser() const { return m_user; }
    QLineEdit* edtPassword() const { return m_password; }
    QPushButton* btnOk() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

    void btnOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    zq::TLoginLogic& m_logic;
    QComboBox* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The start-up login: the first administrator without a window while
// DefaultAdminLogin is on, else TfrmSysLogin. Returns the logged-in user, or
// nothing when the user gave up (the program then ends). The window shows
// the branding's caption and logo.
std::optional<zq::TLoginUser> RunLogin(zq::Database& db, const zq::Settings& settings, QWidget* parent = nullptr,
                                       const zq::Branding& branding = {});
