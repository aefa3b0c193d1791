/*
 * Four dialogs of the cheque register: account properties, a new series of cheques, one cheque's
 * edit, and the search condition. Each constructor builds its widgets from the values it is given,
 * and a getter (Account, Series, Edit, Search) reads them back into the struct the register
 * functions take. Each accept override runs the same check those functions run. On a refusal it
 * warns with the message, focuses the widget the TInputProblem's field names, and stays open; only
 * a passing input reaches QDialog::accept. The search dialog also keeps the condition it built in
 * m_where.
 */
#include "ChequeDialogs.h"

#include "library/ui/LibraryDialogs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zq {

namespace {

// Both buttons are wired to the virtual accept and reject, so the overrides below run and can keep
// the dialog open.
QDialogButtonBox* okCancel(QDialog* d)
{
    auto* box = new QDialogButtonBox(d);
    box->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// Every line edit is capped at 50 characters unless the caller passes another width, such as 19
// for a first number, 6 for a count, 10 for a "yyyy-MM-dd" date or 20 for an amount.
QLineEdit* edit(QWidget* parent, const QString& text = {}, int maxLength = 50)
{
    auto* e = new QLineEdit(text, parent);
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

void ShowWarning(QWidget* parent, const QString& text) { QMessageBox::warning(parent, QStringLiteral("提示"), text); }

TfrmAccountProp::TfrmAccountProp(const TAccount& a, QWidget* parent) : TChequeDialog(parent), m_account(a)
{
    setWindowTitle(QStringLiteral("账户属性"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账户名称:"), edtName = edit(this, a.Name));
    form->addRow(QStringLiteral("账户描述:"), edtDescription = edit(this, a.Description));
    form->addRow(QStringLiteral("银行账号:"), edtBankAccount = edit(this, a.BankAccount));
    form->addRow(QStringLiteral("开 户 行:"), edtBank = edit(this, a.Bank));
    form->addRow(QStringLiteral("公司名称:"), edtCompany = edit(this, a.Company));
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(okCancel(this));
}

// The dialog starts from a copy of the account it was opened on, so fields it does not show keep
// their values and only the five edited texts are replaced.
TAccount TfrmAccountProp::Account() const
{
    TAccount a = m_account;
    a.Name = edtName->text();
    a.Description = edtDescription->text();
    a.BankAccount = edtBankAccount->text();
    a.Bank = edtBank->text();
    a.Company = edtCompany->text();
    return a;
}

void TfrmAccountProp::accept()
{
    // The whole account is checked at once, and focus returns to the name whichever field the
    // problem concerns.
    const QString problem = CheckAccount(Account());
    if (!problem.isEmpty()) {
        Warn(problem);
        edtName->setFocus();
        return;
    }
    QDialog::accept();
}

TfrmAppCheque::TfrmAppCheque(const QString& dataFolder, QWidget* parent)
    : TChequeDialog(parent), m_dataFolder(dataFolder)
{
    setWindowTitle(QStringLiteral("添加支票"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("编号前缀:"), edtPrefix = edit(this));
    form->addRow(QStringLiteral("起始号码:"), edtFirst = edit(this, {}, 19));
    form->addRow(QStringLiteral("张    数:"), edtCount = edit(this, {}, 6));
    auto* row = new QHBoxLayout;
    row->addWidget(edtTemplate = edit(this));
    // The template is read-only, so its name changes only through SelectTemplate, which sets
    // TemplateId at the same time and keeps the two in step.
    edtTemplate->setReadOnly(true);
    auto* select = new QPushButton(QStringLiteral("选择(&S)"), this);
    connect(select, &QPushButton::clicked, this, [this] { SelectTemplate(); });
    row->addWidget(select);
    form->addRow(QStringLiteral("模    板:"), row);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(okCancel(this));
}

void TfrmAppCheque::SelectTemplate()
{
    // Cancelling the chooser keeps the template chosen before.
    TfrmSelChequeTemp chooser(m_dataFolder, this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    edtTemplate->setText(chooser.TemplateName);
    TemplateId = chooser.TemplateId;
}

TChequeSeries TfrmAppCheque::Series() const
{
    return {edtPrefix->text(), edtFirst->text(), edtCount->text(), edtTemplate->text(), TemplateId};
}

void TfrmAppCheque::accept()
{
    try {
        // The numbers are discarded here; the call is made only for its TInputProblem refusals.
        SeriesNumbers(Series());
    } catch (const TInputProblem& e) {
        Warn(e.message());
        // The order follows TChequeSeries::Field: a problem with CountField (2) focuses edtCount,
        // and one with TemplateField (3) focuses the template box.
        QLineEdit* fields[] = {edtPrefix, edtFirst, edtCount, edtTemplate};
        fields[e.Field]->setFocus();
        return;
    }
    QDialog::accept();
}

TfrmEditCheque::TfrmEditCheque(const TCheque& c, QWidget* parent) : TChequeDialog(parent), m_cheque(c)
{
    setWindowTitle(QStringLiteral("修改支票"));
    const TChequeEdit e = EditOf(c);
    auto* v = new QVBoxLayout(this);
    auto* number = new QLabel(QStringLiteral("支票号码：") + c.Number, this);
    number->setFrameShape(QFrame::Panel);
    number->setFrameShadow(QFrame::Sunken);
    v->addWidget(number);
    auto* form = new QFormLayout;
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(edtDate = edit(this, e.Date, 10));
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setFixedWidth(28);
    connect(pick, &QPushButton::clicked, this, [this] { PickDate(); });
    dateRow->addWidget(pick);
    form->addRow(QStringLiteral("出票日期:"), dateRow);
    form->addRow(QStringLiteral("收款单位:"), edtPayee = edit(this, e.Payee));
    form->addRow(QStringLiteral("金    额:"), edtAmount = edit(this, e.Amount, 20));
    cmbLimit = new QComboBox(this);
    // "(无)" is prepended at index 0. When the limit text matches no item, setCurrentText changes
    // nothing and the box stays on "(无)", which stores none.
    cmbLimit->addItems(QStringList{QStringLiteral("(无)")} + LimitChoices());
    cmbLimit->setCurrentText(e.Limit);
    form->addRow(QStringLiteral("限    额:"), cmbLimit);
    form->addRow(QStringLiteral("用    途:"), edtPurpose = edit(this, e.Purpose));
    form->addRow(QStringLiteral("支票密码:"), edtPassword = edit(this, e.Password));
    cmbStatus = new QComboBox(this);
    cmbStatus->addItems(StatusChoices());
    // The index comes from EditOf and matches the order of StatusChoices.
    cmbStatus->setCurrentIndex(e.Status);
    form->addRow(QStringLiteral("状    态:"), cmbStatus);
    form->addRow(QStringLiteral("领 用 人:"), edtTaker = edit(this, e.Taker));
    form->addRow(QStringLiteral("核 销 人:"), edtClearer = edit(this, e.Clearer));
    form->addRow(QStringLiteral("审 批 人:"), edtApprover = edit(this, e.Approver));
    form->addRow(QStringLiteral("备    注:"), edtRemark = edit(this, e.Remark));
    v->addLayout(form);
    v->addWidget(okCancel(this));
}

void TfrmEditCheque::PickDate()
{
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("选择日期"));
    auto* cal = new QCalendarWidget(&d);
    // When the typed text is not a valid yyyy-MM-dd date, the calendar keeps its default selection
    // instead.
    const QDate current = QDate::fromString(edtDate->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (current.isValid())
        cal->setSelectedDate(current);
    auto* v = new QVBoxLayout(&d);
    v->addWidget(cal);
    v->addWidget(okCancel(&d));
    // Activating a day, by double-click or Enter, accepts the picker just as OK does.
    connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
    if (d.exec() == QDialog::Accepted)
        edtDate->setText(cal->selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
}

TChequeEdit TfrmEditCheque::Edit() const
{
    TChequeEdit e;
    e.Date = edtDate->text();
    e.Payee = edtPayee->text();
    e.Amount = edtAmount->text();
    e.Limit = cmbLimit->currentText();
    e.Purpose = edtPurpose->text();
    e.Password = edtPassword->text();
    e.Status = cmbStatus->currentIndex();
    e.Taker = edtTaker->text();
    e.Clearer = edtClearer->text();
    e.Approver = edtApprover->text();
    e.Remark = edtRemark->text();
    return e;
}

void TfrmEditCheque::accept()
{
    try {
        // Only the refusals of EditedCheque are used here. The caller reads Edit() after the
        // dialog is accepted.
        EditedCheque(m_cheque, Edit());
    } catch (const TInputProblem& e) {
        Warn(e.message());
        (e.Field == TChequeEdit::DateField ? edtDate : edtAmount)->setFocus();
        return;
    }
    QDialog::accept();
}

TfrmFindCondition_ChequeBook::TfrmFindCondition_ChequeBook(const QDate& today, QWidget* parent)
    : TChequeDialog(parent), m_today(today)
{
    setWindowTitle(QStringLiteral("查找条件"));
    auto* grid = new QGridLayout;
    int row = 0;
    // One row per text criterion, in TChequeSearch::Text order. The index t also places each
    // criterion in Search and picks the focused combo in accept.
    for (int t = 0; t < TChequeSearch::TextCount; ++t, ++row) {
        ckbText[t] = new QCheckBox(TextCaption(t), this);
        cmbText[t] = new QComboBox(this);
        cmbText[t]->addItems(TextOperators());
        // With index -1 no operator is shown, matching TTextCriterion::Op -1 for none chosen.
        cmbText[t]->setCurrentIndex(-1);
        edtText[t] = edit(this);
        grid->addWidget(ckbText[t], row, 0);
        grid->addWidget(cmbText[t], row, 1);
        grid->addWidget(edtText[t], row, 2, 1, 3);
        // Unchecking a criterion clears its operator and value, so checking it again starts empty.
        auto enable = [this, t](bool on) {
            cmbText[t]->setEnabled(on);
            edtText[t]->setEnabled(on);
            if (!on) {
                cmbText[t]->setCurrentIndex(-1);
                edtText[t]->clear();
            }
        };
        // toggled fires only on a change, so the initial disabled state is applied by calling the
        // lambda directly.
        enable(false);
        connect(ckbText[t], &QCheckBox::toggled, this, enable);
    }
    ckbAmount = new QCheckBox(QStringLiteral("金额"), this);
    edtMinAmount = edit(this, {}, 20);
    edtMaxAmount = edit(this, {}, 20);
    grid->addWidget(ckbAmount, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("从"), this), row, 1, Qt::AlignRight);
    grid->addWidget(edtMinAmount, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("到"), this), row, 3);
    grid->addWidget(edtMaxAmount, row++, 4);
    ckbStatus = new QCheckBox(QStringLiteral("状态"), this);
    cmbStatus = new QComboBox(this);
    cmbStatus->addItems(StatusChoices());
    cmbStatus->setCurrentIndex(-1);
    grid->addWidget(ckbStatus, row, 0);
    grid->addWidget(cmbStatus, row++, 1);
    ckbDate = new QCheckBox(QStringLiteral("出票日期"), this);
    grid->addWidget(ckbDate, row, 0);
    auto* dates = new QHBoxLayout;
    // The order matches DateRange from All (0) to Period (4); the index of the checked button
    // becomes TChequeSearch::Date.
    const char16_t* words[] = {u"全部", u"本年", u"本月", u"本日", u"指定时间段"};
    for (int i = 0; i < 5; ++i) {
        rbDate[i] = new QRadioButton(QString::fromUtf16(words[i]), this);
        dates->addWidget(rbDate[i]);
    }
    grid->addLayout(dates, row++, 1, 1, 4);
    // Both dates start at the dialog's today.
    dtFrom = new QDateEdit(today, this);
    dtTo = new QDateEdit(today, this);
    for (QDateEdit* d : {dtFrom, dtTo}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    grid->addWidget(new QLabel(QStringLiteral("从"), this), row, 1, Qt::AlignRight);
    grid->addWidget(dtFrom, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("到"), this), row, 3);
    grid->addWidget(dtTo, row++, 4);

    auto enableAmount = [this](bool on) {
        edtMinAmount->setEnabled(on);
        edtMaxAmount->setEnabled(on);
        if (!on)
            edtMinAmount->clear(), edtMaxAmount->clear();
    };
    auto enableStatus = [this](bool on) {
        cmbStatus->setEnabled(on);
        if (!on)
            cmbStatus->setCurrentIndex(-1);
    };
    // Unlike the other boxes, unchecking the date box keeps the chosen range and only disables it.
    // The two dates are enabled only while the box is on and 指定时间段 is checked.
    auto enableDates = [this](bool on) {
        for (QRadioButton* r : rbDate)
            r->setEnabled(on);
        const bool period = on && rbDate[4]->isChecked();
        dtFrom->setEnabled(period);
        dtTo->setEnabled(period);
    };
    enableAmount(false), enableStatus(false), enableDates(false);
    connect(ckbAmount, &QCheckBox::toggled, this, enableAmount);
    connect(ckbStatus, &QCheckBox::toggled, this, enableStatus);
    connect(ckbDate, &QCheckBox::toggled, this, enableDates);
    // rbDate[4] toggles both when it is checked and when another range is chosen, so the period
    // dates follow it either way.
    connect(rbDate[4], &QRadioButton::toggled, this, [this, enableDates] { enableDates(ckbDate->isChecked()); });

    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(okCancel(this));
}

TChequeSearch TfrmFindCondition_ChequeBook::Search() const
{
    TChequeSearch s;
    for (int t = 0; t < TChequeSearch::TextCount; ++t)
        s.Texts[t] = {ckbText[t]->isChecked(), cmbText[t]->currentIndex(), edtText[t]->text()};
    s.AmountOn = ckbAmount->isChecked();
    s.MinAmount = edtMinAmount->text();
    s.MaxAmount = edtMaxAmount->text();
    s.StatusOn = ckbStatus->isChecked();
    s.Status = cmbStatus->currentIndex();
    s.DateOn = ckbDate->isChecked();
    // When no range is checked, s.Date keeps NoRange (-1).
    for (int i = 0; i < 5; ++i)
        if (rbDate[i]->isChecked())
            s.Date = i;
    s.From = dtFrom->date();
    s.To = dtTo->date();
    return s;
}

void TfrmFindCondition_ChequeBook::accept()
{
    try {
        // m_where changes only on a condition that passes; a refusal leaves the previous condition
        // in place.
        m_where = ChequeCondition(Search(), m_today);
    } catch (const TInputProblem& e) {
        Warn(e.message());
        // Field values below TextCount focus that row's operator combo, for example Payee (1)
        // focuses cmbText[1]. The amount and status fields map to their own widgets, and DateField
        // goes to the first range button. The casts give the conditional chain one pointer type.
        QWidget* focus = e.Field < TChequeSearch::TextCount         ? static_cast<QWidget*>(cmbText[e.Field])
                         : e.Field == TChequeSearch::MinAmountField ? edtMinAmount
                         : e.Field == TChequeSearch::MaxAmountField ? edtMaxAmount
                         : e.Field == TChequeSearch::StatusField    ? static_cast<QWidget*>(cmbStatus)
                                                                    : rbDate[0];
        focus->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace zq
