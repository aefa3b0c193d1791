// The dialogs' OK: a refusal warns, focuses the field and keeps the dialog
// open; the search dialog's check boxes enable and clear their controls.
#include "cheques/ui/ChequeDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

using namespace zq;

namespace {

// Constructing an App makes sure one QApplication exists before any widget is built. Only the
// first test creates it; later tests reuse the one qApp already points to.
struct App {
    App()
    {
        // These are static because QApplication keeps referring to argc and argv for as long as it
        // lives, and locals would be gone once the constructor returns.
        static int argc = 1;
        static char name[] = "cheque_dialogs_tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }
};

// Swaps the dialog's Warn hook for one that records the message instead of showing it, then
// presses OK through accept(). Each call therefore returns exactly the warnings that this one OK
// raised.
template <class D>
QStringList warningsOf(D& d)
{
    // The list is shared with the lambda because the dialog keeps the hook after this function
    // returns.
    auto log = std::make_shared<QStringList>();
    d.Warn = [log](const QString& t) { log->append(t); };
    d.accept();
    return *log;
}

} // namespace

TEST(ChequeDialogs, RefusalsKeepTheDialogOpenOnTheField)
{
    App app;
    TfrmAppCheque add(QString{});
    add.show();
    // The minus sign is not a digit, so OK is refused, the result stays Rejected and the focus
    // goes back to edtFirst.
    add.edtFirst->setText(u"-1"_qs);
    add.edtCount->setText(u"3"_qs);
    EXPECT_EQ(warningsOf(add), QStringList{u"起始号码只能输入数字字符！"_qs});
    EXPECT_EQ(add.result(), QDialog::Rejected);
    EXPECT_EQ(add.focusWidget(), add.edtFirst);
    // Leading zeros are kept: "0099" passes, and Series().First returns it as the same text, not
    // as the number 99.
    add.edtFirst->setText(u"0099"_qs);
    EXPECT_EQ(warningsOf(add), QStringList{u"请选择模板！"_qs});
    EXPECT_EQ(add.focusWidget(), add.edtTemplate);
    add.edtTemplate->setText(u"转账支票"_qs);
    add.TemplateId = u"T1"_qs;
    EXPECT_TRUE(warningsOf(add).isEmpty());
    EXPECT_EQ(add.result(), QDialog::Accepted);
    EXPECT_EQ(add.Series().First, u"0099");

    TCheque c;
    c.Number = u"BA0099"_qs;
    // The status code "10" is shown as 作废, and an empty limit is shown as (无).
    c.Status = u"10"_qs;
    TfrmEditCheque edit(c);
    EXPECT_EQ(edit.cmbStatus->currentText(), u"作废");
    EXPECT_EQ(edit.cmbLimit->currentText(), u"(无)");
    // Month 13 is refused. After the date is corrected, the amount "1,2,3" is refused and the
    // focus lands on edtAmount.
    edit.edtDate->setText(u"2026-13-01"_qs);
    EXPECT_EQ(warningsOf(edit), QStringList{u"出票日期输入错误！"_qs});
    edit.edtDate->setText(u"2026-12-01"_qs);
    edit.edtAmount->setText(u"1,2,3"_qs);
    EXPECT_EQ(warningsOf(edit), QStringList{u"金额输入错误！"_qs});
    EXPECT_EQ(edit.focusWidget(), edit.edtAmount);

    TfrmAccountProp account({});
    // A name made only of spaces counts as empty. A name with text in it is stored with its
    // leading space untouched.
    account.edtName->setText(u"  "_qs);
    EXPECT_EQ(warningsOf(account), QStringList{u"请输入账户名称！"_qs});
    account.edtName->setText(u" 基本户"_qs);
    EXPECT_TRUE(warningsOf(account).isEmpty());
    EXPECT_EQ(account.Account().Name, u" 基本户"); // stored as typed
}

TEST(ChequeDialogs, SearchCheckBoxesEnableAndClearTheirControls)
{
    App app;
    TfrmFindCondition_ChequeBook d(QDate(2026, 12, 15));
    // Payee is used as the index into the per-column arrays cmbText, ckbText and edtText.
    const int payee = TChequeSearch::Payee;
    // The combo stays disabled until its check box is ticked.
    EXPECT_FALSE(d.cmbText[payee]->isEnabled());
    d.ckbText[payee]->setChecked(true);
    EXPECT_TRUE(d.edtText[payee]->isEnabled());
    EXPECT_EQ(warningsOf(d), QStringList{u"请为收款单位列选择条件！"_qs});
    d.cmbText[payee]->setCurrentIndex(2);
    d.edtText[payee]->setText(u"银行"_qs);
    // Ticking ckbDate alone leaves dtFrom disabled, and OK warns until one of the date radio
    // buttons is picked.
    d.ckbDate->setChecked(true);
    EXPECT_FALSE(d.dtFrom->isEnabled());
    EXPECT_EQ(warningsOf(d), QStringList{u"请为出票日期列选择条件！"_qs});
    d.rbDate[TChequeSearch::ThisMonth]->setChecked(true);
    EXPECT_TRUE(warningsOf(d).isEmpty());
    // The payee condition at combo index 2 becomes "like ?". ThisMonth becomes two bounds, ">="
    // and "<". Each condition sits on its own line, joined by "and" lines.
    EXPECT_EQ(d.Where().text(), u"[收款人] like ?\nand\n[出票日期] >= ?\nand\n[出票日期] < ?");
    // Unchecking clears what was typed.
    d.ckbText[payee]->setChecked(false);
    EXPECT_TRUE(d.edtText[payee]->text().isEmpty());
    EXPECT_EQ(d.cmbText[payee]->currentIndex(), -1);
}
