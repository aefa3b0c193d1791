// The print record browser's window, driven as a user would, with scripted
// answers to its questions.
#include "records/PrintRecords.h"
#include "records/ui/PrtRecWindow.h"

#include "base/Clock.h"
#include "base/DateSerial.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "tests/TestStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace zq;

namespace {

// Turns a UTF-8 literal into a QString.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Stands in for the window's dialogs. Every text shown or asked goes into `said` in order, and
// AskYesNo answers with `yes`, so a test can refuse once and then accept.
class ScriptedQuestions : public TRecordQuestions {
public:
    void ShowInfo(const QString& text) override { said.append(text); }
    bool AskYesNo(const QString& text) override
    {
        said.append(text);
        return yes;
    }
    void ShowErrorText(const QString& text) override { said.append(text); }
    QStringList said;
    bool yes = true;
};

const char* kBill = R"({"Items":[
 {"Kind":"itEdit","Name":"收款人","TabOrder":1},
 {"Kind":"itEdit","Name":"金额","OnlyDigit":1,"TabOrder":2},
 {"Kind":"itDate","Name":"日期","TabOrder":3}]})";

class BrowserWindow : public StoreTest {
protected:
    void SetUp() override
    {
        // One QApplication is made on the first SetUp and kept for the whole run, since widgets
        // need one and each later test reuses it.
        static int argc = 1;
        static char name[] = "zqbp_tests_record_window";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        StoreTest::SetUp();
        setClock(&fixed);
        TemplateFromJson(QByteArray(kBill), bill);
        // Five records at 2026-12-12 09:30 with amounts 0, 100, … 400 and the date left empty.
        for (int i = 0; i < 5; ++i)
            ids.append(print({QStringLiteral("收款人=客户%1").arg(i), QStringLiteral("金额=%1").arg(100 * i)}));
        // The reprint callback keeps the template id and value lines it is handed. The scripted
        // questions receive every message the window shows.
        window = std::make_unique<TfrmPrtRecEx>(
            nullptr, *db, bill, QStringLiteral("T1"), s("转账支票"),
            [this](const QString& id, const QStringList& lines) {
                reprintedId = id;
                reprinted = lines;
            },
            &questions);
    }
    void TearDown() override
    {
        // The window goes first, while the store and clock it uses still exist.
        window.reset();
        setClock(nullptr);
        StoreTest::TearDown();
    }
    qint64 print(const QStringList& values)
    {
        bill.SetNameValues(values);
        TPrintRecordContext ctx;
        ctx.TemplateId = QStringLiteral("T1");
        ctx.UserName = s("张三");
        ctx.ComputerName = QStringLiteral("pc");
        SavePrintRecords(dir.path(), *db, ctx, {bill.GetItemValues()});
        return db->scalar(QStringLiteral("SELECT max(ID) FROM PrtInfo")).toLongLong();
    }
    // Clears the selection, then selects whole rows through their first column.
    void selectRows(const QList<int>& rows)
    {
        QItemSelectionModel* sel = window->grdSheet->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(window->grdSheet->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    qint64 count(const char* sql) { return db->scalar(QString::fromUtf8(sql)).toLongLong(); }

    FixedClock fixed{encodeDateTime({2026, 12, 12, 9, 30, 0, 0})};
    TZqTemplate bill;
    QList<qint64> ids;
    ScriptedQuestions questions;
    std::unique_ptr<TfrmPrtRecEx> window;
    QString reprintedId;
    QStringList reprinted;
};

} // namespace

// Choosing a field enables its condition, the empty entry clears it again;
// a condition that cannot be built keeps the panel with its message.
TEST_F(BrowserWindow, ConditionsAreEnabledByTheirFieldAndRefusedWhenIncomplete)
{
    auto& t = window->Texts[0];
    // The operator stays disabled until a field is chosen; index 1 of each field list is its first
    // item.
    EXPECT_FALSE(t.cmbOp->isEnabled());
    EXPECT_EQ(t.cmbField->itemText(1), s("收款人"));
    EXPECT_EQ(window->Numbers[0].cmbField->itemText(1), s("金额"));
    EXPECT_EQ(window->Dates[0].cmbField->itemText(1), s("日期"));
    t.cmbField->setCurrentIndex(1);
    EXPECT_TRUE(t.cmbOp->isEnabled());
    t.edtValue->setText(s("客户1"));

    // Each refused apply adds exactly one message and leaves the panel showing. Setting the number
    // field back to the empty entry clears its minimum.
    window->btnApplyClick(); // operator left unchosen
    t.cmbOp->setCurrentIndex(1);
    window->Numbers[0].cmbField->setCurrentIndex(1);
    window->Numbers[0].edtMin->setText(QStringLiteral("50"));
    window->btnApplyClick(); // no maximum
    window->Numbers[0].cmbField->setCurrentIndex(0);
    EXPECT_TRUE(window->Numbers[0].edtMin->text().isEmpty());
    t.edtValue->setText(s("没有此人"));
    window->btnApplyClick();
    window->rbUser->setChecked(true);
    // Only 张三 has printed, so the user list has one entry; index -1 leaves none chosen.
    EXPECT_EQ(window->cmbUser->count(), 1);
    window->cmbUser->setCurrentIndex(-1);
    window->btnApplyClick();
    EXPECT_EQ(questions.said,
              QStringList({s("请为文字类条件1“收款人”选择比较方式（=、包含或不包含）！"), s("最小值或最大值输入错误！"),
                           s("没有找到符合条件的记录！"), s("未指定打印用户！")}));
    EXPECT_FALSE(window->ShowingSheet());

    questions.said.clear();
    // With no worksheet yet, void and query each answer with a message instead of acting.
    window->biVoidClick();
    window->biQueryClick();
    EXPECT_EQ(questions.said,
              QStringList({s("请首先设置查询条件！"), s("请设置查询条件后点击【应用查询条件按钮】。")}));
}

// Void, delete of three selected rows, and reprint, from the worksheet.
TEST_F(BrowserWindow, VoidDeleteAndReprintFromTheWorksheet)
{
    // No conditions: all five records, oldest first, so row 1 is ids[1].
    window->btnApplyClick();
    ASSERT_TRUE(window->ShowingSheet());
    TRecordSheet* sheet = window->Sheet();
    ASSERT_EQ(sheet->rowCount(), 5);

    selectRows({1});
    questions.yes = false; // 作废 asks first
    window->biVoidClick();
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo WHERE Trash = 1"), 0);
    questions.yes = true;
    window->biVoidClick();
    EXPECT_EQ(sheet->markOf(ids[1]), TRecordSheet::TMark::Voided);
    EXPECT_TRUE(sheet->data(sheet->index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(sheet->data(sheet->index(1, 3)).toString(), s("作废"));
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo WHERE Trash = 1"), 1);
    // Voiding an already voided record, or un-voiding one that is not voided, only reports this
    // and asks nothing.
    window->biVoidClick(); // once is enough
    // "取消作废" takes it back, and the record is as it was printed.
    window->biVoidClick(false);
    EXPECT_EQ(sheet->data(sheet->index(1, 3)).toString(), QString());
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo WHERE Trash = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 5);
    window->biVoidClick(false);
    window->biVoidClick();
    const QString voidQuestion = s("确实要作废当前票据记录（id %1）吗？\r\n作废后可以用“取消作废”恢复。").arg(ids[1]);
    EXPECT_EQ(questions.said, QStringList({voidQuestion, voidQuestion, s("当前票据记录已经作废。"),
                                           s("确实要取消作废当前票据记录（id %1）吗？").arg(ids[1]),
                                           s("当前票据记录没有作废。"), voidQuestion}));
    EXPECT_EQ(sheet->markOf(ids[1]), TRecordSheet::TMark::Voided);
    questions.said.clear();

    // The first refusal deletes nothing. After deletion the rows stay in the sheet with the
    // Deleted mark, and no content row is left without its record.
    selectRows({0, 2, 4});
    questions.yes = false;
    window->biDeleteClick();
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 5);
    questions.yes = true;
    window->biDeleteClick();
    EXPECT_EQ(questions.said, QStringList({s("确实删除当前票据记录？"), s("确实删除当前票据记录？")}));
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM PrtContent WHERE InfoID NOT IN (SELECT ID FROM PrtInfo)"), 0);
    for (int r : {0, 2, 4})
        EXPECT_EQ(sheet->markOf(sheet->idAt(r)), TRecordSheet::TMark::Deleted);

    selectRows({3});
    // The callback gets the template id and the record's value lines, the empty date included, and
    // the dialog closes as accepted.
    window->biReprintClick();
    EXPECT_EQ(reprintedId, QStringLiteral("T1"));
    EXPECT_EQ(reprinted, QStringList({s("收款人=客户3"), s("金额=300"), s("日期=")}));
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

// Newest first with the user list, then back to the conditions.
TEST_F(BrowserWindow, NewestFirstAndBackToTheConditions)
{
    window->ckbNewestFirst->setChecked(true);
    window->rbUser->setChecked(true);
    // The first user entry, 张三, printed all five, so newest first puts ids[4] on top.
    window->cmbUser->setCurrentIndex(0);
    window->btnApplyClick();
    ASSERT_TRUE(window->ShowingSheet());
    EXPECT_EQ(window->Sheet()->idAt(0), ids[4]);
    // Going back to the conditions drops the sheet without asking anything.
    window->biQueryClick();
    EXPECT_FALSE(window->ShowingSheet());
    EXPECT_EQ(window->Sheet(), nullptr);
    EXPECT_TRUE(questions.said.isEmpty());
}
