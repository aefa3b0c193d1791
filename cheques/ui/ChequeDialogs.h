#pragma once
// The dialogs of the accounts window and the cheque register. Each checks
// its input through the logic of cheques/ on OK and stays open with a
// warning on the field concerned.
#include "cheques/Accounts.h"
#include "cheques/ChequeBook.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace zq {

// The warning box of the dialogs: caption "提示", warning icon.
void ShowWarning(QWidget* parent, const QString& text);

// A dialog whose OK may refuse with a warning; tests replace Warn.
class TChequeDialog : public QDialog {
public:
    explicit TChequeDialog(QWidget* parent) : QDialog(parent) {}
    std::function<void(const QString&)> Warn = [this](const QString& text) { ShowWarning(this, text); };
};

// "账户属性".
class TfrmAccountProp : public TChequeDialog {
public:
    explicit TfrmAccountProp(const TAccount& a, QWidget* parent = nullptr);
    TAccount Account() const;
    void accept() override;

    QLineEdit *edtName, *edtDescription, *edtBankAccount, *edtBank, *edtCompany;

private:
    TAccount m_account;
};

// "添加支票".
class TfrmAppCheque : public TChequeDialog {
public:
    TfrmAppCheque(const QString& dataFolder, QWidget* parent = nullptr);
    TChequeSeries Series() const;
    void accept() override;

    QLineEdit *edtPrefix, *edtFirst, *edtCount, *edtTemplate;
    QString TemplateId;

private:
    void SelectTemplate();
    QString m_dataFolder;
};

// "修改支票".
class TfrmEditCheque : public TChequeDialog {
public:
    explicit TfrmEditCheque(const TCheque& c, QWidget* parent = nullptr);
    TChequeEdit Edit() const;
    void accept() override;

    QLineEdit *edtDate, *edtPayee, *edtAmount, *edtPurpose, *edtPassword, *edtTaker, *edtClearer, *edtApprover,
        *edtRemark;
    QComboBox *cmbLimit, *cmbStatus;

private:
    void PickDate();
    TCheque m_cheque;
};

// "查找条件".
class TfrmFindCondition_ChequeBook : public TChequeDialog {
public:
    TfrmFindCondition_ChequeBook(const QDate& today, QWidget* parent = nullptr);
    TChequeSearch Search() const;
    Condition Where() const { return m_where; } // after OK
    void accept() override;

    QCheckBox* ckbText[TChequeSearch::TextCount];
    QComboBox* cmbText[TChequeSearch::TextCount];
    QLineEdit* edtText[TChequeSearch::TextCount];
    QCheckBox *ckbAmount, *ckbStatus, *ckbDate;
    QLineEdit *edtMinAmount, *edtMaxAmount;
    QComboBox* cmbStatus;
    QRadioButton* rbDate[5]; // "全部", "本年", "本月", "本日", "指定时间段"
    QDateEdit *dtFrom, *dtTo;

private:
    QDate m_today;
    Condition m_where;
};

} // namespace zq
