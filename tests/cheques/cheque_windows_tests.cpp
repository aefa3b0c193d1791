// The accounts window and the cheque register under scripted answers.
#include "../TestStore.h"
#include "cheques/ui/ChequeWindows.h"
#include "sheets/ui/GridExportDialog.h"
#include "store/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

using namespace zq;

namespace {

// Export answers for tests. Messages go to log, every yes/no question is answered No, direct mode
// is chosen, and the save dialog returns path after setting the format index f to 4.
class NoExport : public TExportQuestions {
public:
    QString path;
    QStringList log;
    void ShowInfo(const QString& t) override { log << t; }
    void ShowError(const QString& t) override { log << t; }
    // The comma operator logs the question and then returns false.
    bool AskYesNo(const QString& t, bool) override { return log << t, false; }
    Mode AskMode() override { return Mode::Direct; }
    QString AskSaveFile(const QString&, const QStringList&, int& f) override { return f = 4, path; }
    bool Progress(int, int) override { return true; }
    void EndProgress() override {}
    bool OpenFile(const QString&) override { return true; }
};

// Scripted answers. Each question is logged with a prefix (ask:, warn:, error:, account:, edit:)
// so a test can check log.back(). Each Ask method returns the optional the test stored, which is
// empty when the test set none.
class Scripted : public TChequeQuestions {
public:
    QStringList log;
    QList<bool> yes;
    std::optional<TAccount> account;
    std::optional<TChequeSeries> series;
    std::optional<TChequeEdit> edit;
    std::optional<TChequeSearch> search;
    NoExport exporter;
    // Answers are taken from yes in order. Once yes is empty, every question gets No.
    bool AskYesNo(const QString& t) override { return log << u"ask:"_qs + t, !yes.isEmpty() && yes.takeFirst(); }
    void ShowWarning(const QString& t) override { log << u"warn:"_qs + t; }
    // Only the text before the first '\n' is kept. A message that breaks lines with "\r\n"
    // therefore keeps its trailing '\r', as the accounts test expects.
    void ShowErrorText(const QString& t) override { log << u"error:"_qs + t.section(u'\n', 0, 0); }
    // A fixed today means that printing a cheque with no date yields 2026-12-15.
    QDate Today() override { return QDate(2026, 12, 15); }
    std::optional<TAccount> AskAccount(const TAccount& a) override { return log << u"account:"_qs + a.Name, account; }
    std::optional<TChequeSeries> AskSeries() override { return series; }
    std::optional<TChequeEdit> AskEdit(const TCheque& c) override { return log << u"edit:"_qs + c.Number, edit; }
    std::optional<TChequeSearch> AskSearch() override { return search; }
    TExportQuestions* ExportQuestions() override { return &exporter; }
};

class ChequeWindows : public StoreTest {
protected:
    // The suite creates QApplication once. argc and argv are static because QApplication keeps
    // referring to them.
    static void SetUpTestSuite()
    {
        StoreTest::SetUpTestSuite();
        static int argc = 1;
        static char name[] = "cheque_windows_tests";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }
    // Every test starts with one account whose name is padded with spaces, and three cheques
    // BA0099, BA0100 and BA0101.
    void SetUp() override
    {
        StoreTest::SetUp();
        TAccount a;
        a.Name = u" 基本户 "_qs;
        accountId = AddAccount(*db, a);
        AddCheques(*db, accountId, {u"BA"_qs, u"0099"_qs, u"3"_qs, u"转账支票"_qs, u"T1"_qs});
    }
    qint64 accountId = 0;
    Scripted ask;
};

} // namespace

TEST_F(ChequeWindows, RegisterListsAddsFindsDeletesAndPrints)
{
    QList<std::pair<QString, QList<TZqItemValue>>> opened;
    TfrmChequeBook w(
        *db, dataFolder(),
        [&](const QString& id, const QList<TZqItemValue>& v) {
            opened.append({id, v});
            return true;
        },
        &ask);
    // Until an account is chosen, adding is disabled and only closing is available. The combo
    // shows the account name trimmed.
    EXPECT_FALSE(w.biAdd->isEnabled());
    EXPECT_TRUE(w.biClose->isEnabled());
    EXPECT_EQ(w.cmbAccount->itemText(0), u"基本户");
    w.ChooseAccount(0);
    EXPECT_TRUE(w.biAdd->isEnabled());
    EXPECT_EQ(w.RowCountText(), u"共 3 行数据");

    // A series overlapping the register is asked about; No adds nothing.
    ask.series = TChequeSeries{u"BA"_qs, u"0101"_qs, u"2"_qs, u"转账支票"_qs, u"T1"_qs};
    w.AddCheques();
    EXPECT_EQ(ask.log.back(), u"ask:以下支票号码已在支票簿中：\r\nBA0101\r\n确实要添加吗？");
    EXPECT_EQ(w.Model().rowCount(), 3);
    ask.yes = {true};
    w.AddCheques();
    EXPECT_EQ(w.RowCountText(), u"共 5 行数据");

    // Edit the current row: amount and status; the footer follows.
    w.dbgCheque->setCurrentIndex(w.dbgCheque->model()->index(0, 0));
    // The edit starts from the cheque in row 0 with only amount, status and payee changed. It is
    // the only cheque with an amount, so the footer sum is 1200.50.
    TChequeEdit e = EditOf(w.Model().Cheques()[0]);
    e.Amount = u"1200.5"_qs, e.Status = 1, e.Payee = u"甲公司"_qs;
    ask.edit = e;
    w.EditCheque();
    EXPECT_EQ(w.FooterText(), u"1200.50");
    // Status 1 is shown as 领用 in column 8.
    EXPECT_EQ(w.Model().data(w.Model().index(0, 8)).toString(), u"领用");

    // Search: voided ones only.
    VoidCheques(*db, {w.Model().Cheques()[1].ID});
    TChequeSearch s;
    s.StatusOn = true, s.Status = 3;
    ask.search = s;
    w.FindCheques();
    EXPECT_EQ(w.RowCountText(), u"共 1 行数据");
    // Ticking a text condition without choosing an operator is refused with the same warning the
    // search dialog gives.
    s.Texts[TChequeSearch::Payee].On = true;
    ask.search = s;
    w.FindCheques();
    EXPECT_EQ(ask.log.back(), u"warn:请为收款单位列选择条件！");

    // Multi-selection with nothing selected warns; with two rows deletes both.
    w.ChooseAccount(0);
    w.ckbMultiSelect->setChecked(true);
    w.dbgCheque->clearSelection();
    w.DeleteCheques();
    EXPECT_EQ(ask.log.back(), u"warn:请选中需要删除的数据！");
    // Rows 3 and 4 are selected. Deleting them with Yes leaves 5 - 2 = 3 rows.
    w.dbgCheque->selectionModel()->select(w.dbgCheque->model()->index(3, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.dbgCheque->selectionModel()->select(w.dbgCheque->model()->index(4, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ask.yes = {true};
    w.DeleteCheques();
    EXPECT_EQ(ask.log.back(), u"ask:确实要删除选中的数据？");
    EXPECT_EQ(w.RowCountText(), u"共 3 行数据");

    // Export: the workbook with the account's sheet name.
    ask.exporter.path = dir.filePath(u"register"_qs);
    w.ExportCheques();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"register.xlsx"_qs))) << ask.exporter.log.join(u' ').toStdString();

    // Print: the template file must be in the data folder.
    w.ckbMultiSelect->setChecked(false);
    // Row 0 is the cheque edited above. Its amount prints as 1200.50, and because it has no date,
    // Scripted's today is used.
    w.dbgCheque->setCurrentIndex(w.dbgCheque->model()->index(0, 0));
    w.PrintCheque();
    EXPECT_EQ(ask.log.back(), u"warn:所选支票模板文件不存在！");
    EXPECT_TRUE(opened.isEmpty());
    // An empty T1.tpl, named after the cheque's template id, is enough for printing to go ahead.
    QFile(dir.filePath(u"T1.tpl"_qs)).open(QIODevice::WriteOnly);
    w.PrintCheque();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, u"T1");
    // The values are checked by position: [0] is the date, [3] is the amount and [5] is the
    // number.
    EXPECT_EQ(opened[0].second[0].Value, u"2026-12-15"); // no date: today
    EXPECT_EQ(opened[0].second[3].Value, u"1200.50");

    // Sorted by a click on 金额, the row shown first is the one printed.
    TCheque big = GetCheque(*db, w.Model().Cheques()[2].ID);
    big.Amount = 99999;
    SaveCheque(*db, big);
    // The account is reloaded so the register picks up the amount saved straight to the store.
    w.ChooseAccount(0);
    w.dbgCheque->sortByColumn(4, Qt::DescendingOrder);
    w.dbgCheque->setCurrentIndex(w.dbgCheque->model()->index(0, 0));
    w.PrintCheque();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].second[5].Value, big.Number);
    EXPECT_EQ(opened[1].second[3].Value, u"99999.00");
}

// The register opens on the account used last; with the setting on, 套打支票
// puts that account's bank and number on the cheque.
TEST_F(ChequeWindows, TheAccountUsedLastAndItsBankComeBack)
{
    TAccount second;
    second.Name = u"工资户"_qs;
    second.Bank = u"示例银行浦东支行"_qs;
    second.BankAccount = u"11001020304050607080"_qs;
    const qint64 secondId = AddAccount(*db, second);
    AddCheques(*db, secondId, {u"GZ"_qs, u"0001"_qs, u"1"_qs, u"转账支票"_qs, u"T1"_qs});
    QFile(dataFolder() + u"/T1.tpl"_qs).open(QIODevice::WriteOnly);
    QList<TZqItemValue> values;
    // The comma operator stores the values and then returns true.
    const auto open = [&](const QString&, const QList<TZqItemValue>& v) { return values = v, true; };
    {
        // This window is destroyed at the end of the block, which leaves account 1 as the last one
        // used. The next window opens on it.
        TfrmChequeBook w(*db, dataFolder(), open, &ask);
        // With no account remembered yet, the combo starts with nothing selected.
        EXPECT_EQ(w.cmbAccount->currentIndex(), -1); // nothing chosen yet
        w.ChooseAccount(1);
    }
    // The setting is turned on between the two windows, and the second window reads it when it is
    // built.
    Settings(dataFolder() + u"/config.ini"_qs).set(settings::AutoSetBankName, true);
    TfrmChequeBook w(*db, dataFolder(), open, &ask);
    EXPECT_EQ(w.cmbAccount->currentText(), u"工资户");
    EXPECT_TRUE(w.biPrint->isEnabled());
    w.dbgCheque->setCurrentIndex(w.dbgCheque->model()->index(0, 0));
    w.PrintCheque();
    QStringList got;
    for (const TZqItemValue& v : values)
        got << v.Name + u'=' + v.Value;
    EXPECT_TRUE(got.contains(u"付款行名称=示例银行浦东支行"_qs)) << got.join(u'|').toStdString();
    EXPECT_TRUE(got.contains(u"出票人账号=11001020304050607080"_qs)) << got.join(u'|').toStdString();
}

TEST_F(ChequeWindows, AccountsAddDeleteAndKeepTheirOwnWidths)
{
    const QString ini = dataFolder() + u"/config.ini"_qs;
    {
        TfrmAccount w(*db, dataFolder(), &ask);
        EXPECT_EQ(w.Model().rowCount(), 1);
        TAccount a;
        a.Name = u"一般户"_qs;
        ask.account = a;
        w.New();
        EXPECT_EQ(w.Model().rowCount(), 2);
        EXPECT_EQ(w.dbgAccount->currentIndex().row(), 1);
        // A blank name is refused, and Change reports that adding the account failed.
        ask.account->Name = u"  "_qs;
        w.Change();
        EXPECT_EQ(ask.log.back(), u"error:添加账户失败！\r");
        // Delete asks, and takes the account's cheques with it.
        w.dbgAccount->setCurrentIndex(w.Model().index(0, 0));
        // The first Delete gets No because yes is empty, so nothing is removed.
        w.Delete();
        EXPECT_EQ(w.Model().rowCount(), 2);
        ask.yes = {true};
        w.Delete();
        EXPECT_EQ(w.Model().rowCount(), 1);
        // The deleted account is the setup one, which held all three cheques. The new account has
        // none, so the count is 0.
        EXPECT_EQ(db->scalar(u"select count(*) from ChequeBook"_qs).toInt(), 0);
        // The width set here is stored when the window closes, and the second window reads it back
        // as 150.
        w.dbgAccount->setColumnWidth(0, 150);
    }
    TfrmAccount again(*db, dataFolder(), &ask);
    EXPECT_EQ(again.dbgAccount->columnWidth(0), 150);
    // The cheque register's own section still holds 80 for its first column, so the accounts
    // window keeps its widths apart from the register's.
    EXPECT_EQ(Settings(ini).columnWidths(QString::fromUtf16(kChequeColumnsSection), 1), QList<int>{80});
}
