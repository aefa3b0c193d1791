// The records window of saved bills, the related-bill editor and the
// sub-table dialog, driven offscreen with scripted answers.
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "bills/ui/BillSaveAs.h"
#include "bills/ui/RelatedBillEditor.h"
#include "bills/ui/SubTableDialog.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryDialogs.h"
#include "library/ui/LibraryQuestions.h"
#include "model/ZqGrid.h"
#include "view/DesignDoc.h"
#include "view/ZqBPInput.h"
#include "view/ZqWnd.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <deque>
#include <functional>

using namespace zq;

namespace {

// Converts UTF-8 literals to QString.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Answers the dialogs' questions from a script. Every message is logged in the order shown, with
// the prefix info:, error: or ask:, so a test can compare the whole log.
class Script : public TLibraryQuestions {
public:
    QStringList log;
    // Yes/no answers are taken from the front. Once the queue is empty, every question is answered
    // no.
    std::deque<bool> yes;
    // Runs each dialog passed to Exec; when it is unset, every dialog is rejected without being
    // run.
    std::function<int(QDialog&)> onExec;
    // Counts dialogs run, so a test can prove none was opened.
    int execs = 0;

    void ShowInfo(const QString& t) override { log << u8("info:") + t; }
    void ShowError(const QString& t) override { log << u8("error:") + t; }
    bool AskYesNo(const QString& t) override
    {
        log << u8("ask:") + t;
        if (yes.empty())
            return false;
        const bool v = yes.front();
        yes.pop_front();
        return v;
    }
    // Text input is always declined, and file choices come back empty.
    bool InputText(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    int Exec(QDialog& d) override
    {
        ++execs;
        return onExec ? onExec(d) : QDialog::Rejected;
    }
};

TZqItem* add(TZqTemplate& t, int kind, const char* name)
{
    // AddItem takes ownership and returns the stored item.
    auto item = CreateItem(kind, true);
    item->SetNameRaw(u8(name));
    return t.AddItem(std::move(item));
}

QByteArray fileBytes(const QString& path)
{
    // A missing file reads as empty bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A bill in a data-entry control and a bill file with two versions of it.
class BillWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("bill.sth"));
    // The data-entry control the bill is loaded into and saved from.
    TZqBPInput input;
    Script ask;
    // The first version is stamped 2026-03-01 09:00:00.
    FixedClock now{encodeDateTime({2026, 3, 1, 9, 0, 0, 0})};

    void SetUp() override
    {
        setClock(&now);
        TZqTemplate t;
        add(t, itEdit, "付款人");
        auto* g = static_cast<TZQGridEx*>(add(t, itGrid, "清单"));
        g->InitGrid(2, 2);
        // Cell(1, 1) of the grid takes digits only.
        g->Cell(1, 1)->OnlyDigit = 1;
        // The control gets the template through a stream, so t can go out of scope.
        input.LoadFromStream(t.SaveToStream());
    }
    void TearDown() override { setClock(nullptr); }
    // "?" means there is no 付款人 line at all, so it never equals a real value.
    QString payer() { return NameValueLookup(input.Template().GetNameValues(), u8("付款人")).value_or(u8("?")); }
    // Leaves two versions, 甲 and then 乙 a day later, and clears the control so that a later open
    // is what fills it.
    void saveTwo()
    {
        input.SetNameValues({u8("付款人=甲")});
        ASSERT_TRUE(SaveBillTo(input, file, ask));
        now.set(encodeDateTime({2026, 3, 2, 10, 0, 0, 0}));
        input.SetNameValues({u8("付款人=乙")});
        ASSERT_TRUE(SaveBillTo(input, file, ask));
        input.SetNameValues({});
    }
    // Runs the records window: picks `row` (or none) and presses the buttons of `press`.
    void script(std::function<void(TfrmBillSaveAs&)> press)
    {
        // The window's result is set to -1 before press runs. If press never closes the window,
        // the -1 is still there and Exec reports Rejected; otherwise Exec returns the window's own
        // result.
        ask.onExec = [press](QDialog& d) {
            auto& w = dynamic_cast<TfrmBillSaveAs&>(d);
            d.setResult(-1);
            press(w);
            return d.result() == -1 ? QDialog::Rejected : d.result();
        };
    }
};

TEST_F(BillWindow, TwoVersionsOpenTheChosenOne)
{
    saveTwo();
    QStringList shown;
    script([&](TfrmBillSaveAs& w) {
        for (int i = 0; i < w.lstTimes->count(); ++i)
            shown << w.lstTimes->item(i)->text();
        // Open with no row chosen gives an info message and keeps the window open.
        w.OpenClick(); // nothing selected yet
        w.lstTimes->setCurrentRow(1);
        w.OpenClick();
    });
    // OpenBill returns true once a version has been applied. The list shows save times in save
    // order.
    EXPECT_TRUE(OpenBill(input, file, ask));
    EXPECT_EQ(shown, (QStringList{u8("2026-03-01 09:00:00"), u8("2026-03-02 10:00:00")}));
    EXPECT_EQ(ask.log, QStringList{u8("info:请选择要打开的票据！")});
    EXPECT_EQ(payer(), u8("乙"));
}

TEST_F(BillWindow, OneVersionLoadsWithoutTheWindow)
{
    input.SetNameValues({u8("付款人=甲")});
    SaveBillTo(input, file, ask);
    input.SetNameValues({});
    // With a single version there is nothing to choose, so no window is run.
    EXPECT_TRUE(OpenBill(input, file, ask));
    EXPECT_EQ(ask.execs, 0);
    EXPECT_EQ(payer(), u8("甲"));
}

TEST_F(BillWindow, NoFileOrADamagedFileSaysSoAndSetsNothing)
{
    input.SetNameValues({u8("付款人=原")});
    // With no file, OpenBill shows an info message, returns false, and the control keeps its
    // value.
    EXPECT_FALSE(OpenBill(input, file, ask));
    EXPECT_EQ(ask.log, QStringList{u8("info:没找到曾经保存过的票据！")});
    writeFileAtomic(file, QByteArray("\x02\x00\x00\x00\x01", 5));
    // A damaged file makes both open and save report an error, three messages in all, and leaves
    // the bytes and the value as they were.
    EXPECT_FALSE(OpenBill(input, file, ask));
    EXPECT_FALSE(SaveBillTo(input, file, ask));
    EXPECT_EQ(ask.log.size(), 3);
    EXPECT_TRUE(ask.log[1].startsWith(u8("error:")) && ask.log[1].contains(u8("已损坏")));
    EXPECT_EQ(fileBytes(file), QByteArray("\x02\x00\x00\x00\x01", 5));
    EXPECT_EQ(payer(), u8("原"));
}

TEST_F(BillWindow, DeletingTouchesTheFileOnlyOnSave)
{
    saveTwo();
    const QByteArray before = fileBytes(file);
    // Deleted, then closed with Yes to the question: the file stays as it was.
    ask.yes = {false, true};
    script([&](TfrmBillSaveAs& w) {
        w.lstTimes->setCurrentRow(0);
        w.DeleteClick();
        // Deleting only changes the list: one row is left and the file stays unchanged.
        EXPECT_EQ(w.lstTimes->count(), 1);
        w.reject(); // No: stays open
        EXPECT_EQ(w.result(), -1);
        w.reject(); // Yes
    });
    // OpenBill returns false when the window closes without opening a version.
    EXPECT_FALSE(OpenBill(input, file, ask));
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(ask.log, (QStringList{u8("ask:数据已修改而且未保存，直接退出吗？"),
                                    u8("ask:数据已修改而且未保存，直接退出吗？")}));

    // Deleted and saved: one version left, the later one; closing asks nothing.
    ask.log.clear();
    script([&](TfrmBillSaveAs& w) {
        w.lstTimes->setCurrentRow(0);
        w.DeleteClick();
        // Saving writes the shortened list. After that, closing asks nothing, and the message
        // names the file.
        w.SaveClick();
        w.reject();
    });
    EXPECT_FALSE(OpenBill(input, file, ask));
    EXPECT_EQ(ask.log, QStringList{u8("info:已保存到“%1”！").arg(file)}) << "says where";
    const std::vector<TZqBillDoc> left = LoadBillFile(file);
    ASSERT_EQ(left.size(), 1u);
    // Row 0 was the first version, so the one left is the later one.
    EXPECT_EQ(BillSaveTimeText(left[0].SaveTime), u8("2026-03-02 10:00:00"));
}

TEST_F(BillWindow, ABadVersionSaysWhyAndTheOthersStillOpen)
{
    saveTwo();
    std::vector<TZqBillDoc> docs = LoadBillFile(file);
    // Values that are not Base64 make version 1 unusable, while version 2 stays good.
    docs[0].Values = QStringLiteral("!!not base64!!");
    SaveBillFile(file, docs);
    input.SetNameValues({u8("付款人=原")});
    script([&](TfrmBillSaveAs& w) {
        w.lstTimes->setCurrentRow(0);
        // Opening the bad version logs an error naming Base64, leaves the window open and leaves
        // the control unchanged.
        w.OpenClick();
        EXPECT_EQ(w.result(), -1); // still open
        EXPECT_EQ(payer(), u8("原"));
        w.lstTimes->setCurrentRow(1);
        w.OpenClick();
    });
    EXPECT_TRUE(OpenBill(input, file, ask));
    ASSERT_EQ(ask.log.size(), 1);
    EXPECT_TRUE(ask.log[0].contains(u8("Base64")));
    EXPECT_EQ(payer(), u8("乙"));
}

// ---------------------------------------------------------------- related bills

class RelatedEditor : public ::testing::Test {
protected:
    // Source with 付款人 and a 3 by 3 grid; target with 收款人, 备注 and a 1 by 2 grid, whose cells are
    // 明细_0_0 and 明细_0_1.
    QTemporaryDir dir;
    TZqLibrary lib{dir.path()};
    Script ask;
    TZqTemplate source;
    QString sourceId = NewTemplateId(), targetId = NewTemplateId();

    void SetUp() override
    {
        lib.Load();
        add(source, itEdit, "付款人");
        static_cast<TZQGridEx*>(add(source, itGrid, "清单"))->InitGrid(3, 3);
        source.SaveToFile(lib.TemplatePath(sourceId));
        lib.AddTemplate(lib.Root(), u8("付款单"), sourceId, false);
        TZqTemplate target;
        add(target, itEdit, "收款人");
        add(target, itEdit, "备注");
        static_cast<TZQGridEx*>(add(target, itGrid, "明细"))->InitGrid(1, 2);
        target.SaveToFile(lib.TemplatePath(targetId));
        lib.AddTemplate(lib.Root(), u8("收据"), targetId, false);
    }
    TRelatedBillList saved()
    {
        // Reads the related file back from disk, showing what the editor wrote.
        TRelatedBillList l{sourceId, {}};
        LoadRelatedBills(l, dir.path());
        return l;
    }
};

TEST_F(RelatedEditor, AddMapAndCloseWritesTheRules)
{
    ask.onExec = [&](QDialog& d) {
        auto& chooser = dynamic_cast<TfrmSelChequeTemp&>(d);
        // OK stays disabled until a template row is current.
        EXPECT_FALSE(chooser.OKEnabled());
        chooser.tvTmpl->setCurrentItem(chooser.tvTmpl->findItems(u8("收据"), Qt::MatchRecursive).value(0));
        EXPECT_TRUE(chooser.OKEnabled()); // any template, not only cheques
        // The chosen name and id are set directly on the chooser; the saved bill below carries
        // them.
        chooser.TemplateName = u8("收据");
        chooser.TemplateId = targetId;
        return int(QDialog::Accepted);
    };
    TfrmRelatedBill w(dir.path(), sourceId, source, ask);
    // Source names follow template order: the item first, then the grid's cells starting at
    // 清单_0_0.
    EXPECT_EQ(w.SourceNames().value(0), u8("付款人"));
    EXPECT_EQ(w.SourceNames().value(1), u8("清单_0_0"));
    w.AddClick();
    ASSERT_EQ(w.lstBills->count(), 1);
    w.lstBills->setCurrentRow(0);
    ASSERT_NE(w.RowOfKey(u8("收款人")), nullptr);
    // The grid's rows: its name, then "第1列", then "第n行".
    QTreeWidgetItem* cell = w.RowOfKey(u8("明细_0_1"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(0), u8("第2行"));
    EXPECT_EQ(cell->parent()->text(0), u8("第1列"));
    EXPECT_EQ(cell->parent()->parent()->text(0), u8("明细"));
    // Column 1 of a row holds the source name for that target.
    w.RowOfKey(u8("收款人"))->setText(1, u8("付款人"));
    // The row being edited offers the source names; its box's text counts at "关闭".
    w.tvRules->setCurrentItem(w.RowOfKey(u8("明细_0_0")), 1);
    w.tvRules->editItem(w.RowOfKey(u8("明细_0_0")), 1);
    // The editor placed in the edited cell is a combo box. Its first entry comes before the source
    // names, so each name sits one index later than in SourceNames.
    auto* box = qobject_cast<QComboBox*>(w.tvRules->indexWidget(w.tvRules->currentIndex()));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 1 + w.SourceNames().size());
    EXPECT_EQ(box->findText(u8("清单_1_2")), 1 + w.SourceNames().indexOf(u8("清单_1_2")));
    box->setCurrentText(u8("清单_1_2"));
    // Close saves the box's current text even though the edit was never committed.
    w.CloseClick();
    ASSERT_EQ(saved().Bills.size(), 1u);
    const TRelatedBill b = saved().Bills[0];
    EXPECT_EQ(b.Name, u8("收据"));
    EXPECT_EQ(b.TemplateId, targetId);
    EXPECT_EQ(RuleValue(b.Rules, u8("收款人")), u8("付款人"));
    EXPECT_EQ(RuleValue(b.Rules, u8("明细_0_0")), u8("清单_1_2"));
    EXPECT_EQ(RuleValue(b.Rules, u8("备注")), QString()); // a new empty row still gets its line

    // Reopened: the rows show the rules; clearing one removes its line.
    TfrmRelatedBill again(dir.path(), sourceId, source, ask);
    again.lstBills->setCurrentRow(0);
    EXPECT_EQ(again.RowOfKey(u8("收款人"))->text(1), u8("付款人"));
    // Clearing a row that had a rule removes its line, while the other rule stays.
    again.RowOfKey(u8("收款人"))->setText(1, QString());
    again.CloseClick();
    EXPECT_EQ(RuleValue(saved().Bills[0].Rules, u8("收款人")), std::nullopt);
    EXPECT_EQ(RuleValue(saved().Bills[0].Rules, u8("明细_0_0")), u8("清单_1_2"));
}

TEST_F(RelatedEditor, ALostTargetIsRemovedWhenSelected)
{
    // 丢失 names an id that no template in the library has.
    SaveRelatedBills({sourceId, {{u8("丢失"), QStringLiteral("__GONE__"), {u8("a=b")}}, {u8("收据"), targetId, {}}}},
                     dir.path());
    TfrmRelatedBill w(dir.path(), sourceId, source, ask);
    // Selecting it shows an info message, removes it from the list and shows no rows.
    w.lstBills->setCurrentRow(0);
    EXPECT_EQ(ask.log, QStringList{u8("info:所关联模板文件已经丢失，当前关联将被删除！")});
    EXPECT_EQ(w.lstBills->count(), 1);
    EXPECT_EQ(w.tvRules->topLevelItemCount(), 0);
    // Row 0 is now 收据, and its target rows appear.
    w.lstBills->setCurrentRow(0);
    EXPECT_NE(w.RowOfKey(u8("收款人")), nullptr);
    w.DeleteClick();
    EXPECT_EQ(w.lstBills->count(), 0);
    // Close with the only bill deleted writes a file with no related bills.
    w.CloseClick();
    EXPECT_TRUE(saved().Bills.empty());
}

TEST_F(RelatedEditor, ADamagedFileIsShownAndNeverOverwritten)
{
    const QString path = RelatedBillFile(dir.path(), sourceId);
    // Contents that are not a valid related file.
    writeFileAtomic(path, "\x01\x00\x00\x00\x09");
    TfrmRelatedBill w(dir.path(), sourceId, source, ask);
    ASSERT_EQ(ask.log.size(), 1);
    EXPECT_TRUE(ask.log[0].startsWith(u8("error:")) && ask.log[0].contains(u8("已损坏")));
    // With the file damaged, the editor does not even open the chooser, and Close leaves the bytes
    // alone.
    w.AddClick();
    EXPECT_EQ(ask.execs, 0);
    w.CloseClick();
    EXPECT_EQ(fileBytes(path), QByteArray("\x01\x00\x00\x00\x09"));
}

TEST_F(RelatedEditor, ClosingOtherwiseWritesNothing)
{
    TfrmRelatedBill w(dir.path(), sourceId, source, ask);
    ask.onExec = [&](QDialog& d) {
        auto& chooser = dynamic_cast<TfrmSelChequeTemp&>(d);
        chooser.TemplateName = u8("收据");
        chooser.TemplateId = targetId;
        return int(QDialog::Accepted);
    };
    w.AddClick();
    // Closing by reject instead of Close writes no file, even after a bill was added.
    w.reject();
    EXPECT_FALSE(QFile::exists(RelatedBillFile(dir.path(), sourceId)));
}

TEST_F(RelatedEditor, GeneratingHandsTheLinesToTheMainWindow)
{
    const TRelatedBill bill{u8("收据"), targetId, {u8("收款人=付款人"), u8("明细_0_0=清单_1_2")}};
    source.SetNameValues({u8("付款人=甲公司"), u8("清单_1_2=螺丝")});
    QStringList opened;
    // Collects what the main window is handed: the target id, then the lines.
    auto open = [&](const QString& id, const QStringList& lines) { opened << id << lines; };
    EXPECT_TRUE(GenerateRelatedBill(bill, lib, source, ask, open));
    EXPECT_EQ(opened, (QStringList{targetId, u8("收款人=甲公司"), u8("明细_0_0=螺丝")}));
    lib.RemoveTemplate(lib.FindById(targetId));
    opened.clear();
    // With the target deleted, nothing is opened and the reason is shown as info.
    EXPECT_FALSE(GenerateRelatedBill(bill, lib, source, ask, open));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(ask.log, QStringList{u8("info:无法生成关联票据，关联票据模板或许已被删除！")});
}

// ---------------------------------------------------------------- sub-table options

TEST(SubTableDialog, SetsTheChosenFieldAsOneUndoStep)
{
    Script ask;
    TZqWnd wnd;
    TZqTemplate t;
    // 付款人 starts with a sub-table name and row 0, which the summary shows.
    add(t, itEdit, "付款人")->SubTblName = u8("明细");
    add(t, itEdit, "收款人");
    wnd.LoadFromStream(t.SaveToStream());
    TZqItem* payer = wnd.Template().GetItemByName(u8("付款人"));
    wnd.SelectOnly(payer);
    {
        // The dialog ends at the closing brace, before its effect on the template is checked and
        // undone.
        TfrmSetSaveToSubTblOpt d(wnd, ask);
        EXPECT_EQ(d.mmoInfo->toPlainText(), u8("子表名:明细\n子表列:\n子表行:0"));
        EXPECT_EQ(d.cmbTblName->findText(u8("明细")), 0);
        // OK with no field chosen shows an info message and keeps the dialog open, with result 0.
        d.OkClick();
        EXPECT_EQ(ask.log, QStringList{u8("info:请选择设置的参数！")});
        EXPECT_EQ(d.result(), 0);
        d.rbRowNo->setChecked(true);
        // Row text that is no integer is stored as -1, as with SetSubTableOption.
        d.edtRowNo->setText(u8("x"));
        d.OkClick();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    payer = wnd.Template().GetItemByName(u8("付款人"));
    EXPECT_EQ(payer->SubTblRowNo, -1);
    EXPECT_EQ(payer->SubTblName, u8("明细"));
    // One undo brings the row back to 0, so the dialog's change is a single undo step.
    wnd.Document().UndoStack().undo();
    EXPECT_EQ(wnd.Template().GetItemByName(u8("付款人"))->SubTblRowNo, 0);

    wnd.SelectOnly(wnd.Template().GetItemByName(u8("付款人")));
    TfrmSetSaveToSubTblOpt clear(wnd, ask);
    // Clearing empties the name and sets the row to -1.
    clear.ClearClick();
    EXPECT_TRUE(wnd.Template().GetItemByName(u8("付款人"))->SubTblName.isEmpty());
    EXPECT_EQ(wnd.Template().GetItemByName(u8("付款人"))->SubTblRowNo, -1);
}

} // namespace

int main(int argc, char** argv)
{
    // Listing the tests happens without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication comes first, since the tests build widgets, and it takes its own arguments out
    // of argv before gtest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
