// The main window over a real data folder, its questions scripted: reopening
// the last session, opening bills, reset, item buttons, input rights, capital
// styles, printing and recording, closing.
#include "BillFixture.h"
#include "ScriptedQuestions.h"

#include "app/BillDrafts.h"
#include "app/BillLogic.h"
#include "app/Login.h"
#include "app/SerialCounters.h"
#include "app/ui/CapitalStyleDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PickDialogs.h"
#include "base/AtomicFile.h"
#include "base/IniFile.h"
#include "library/SampleLibrary.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryPanel.h"
#include "model/DataSources.h"
#include "model/ZqCurrency.h"
#include "preset/PresetData.h"
#include "print/ZqPrinters.h"
#include "store/Password.h"
#include "store/Settings.h"
#include "view/Messages.h"
#include "view/ZqBPInput.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

using namespace zq;
using namespace apptest;

namespace {

const QString kAdmin = QString::fromUtf16(kFirstAdminName);

// Each test gets a data folder holding three templates with the ids 甲, 乙 and 丙, plus an empty
// library file. Bills open by id even though the library lists none.
class MainWindowTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        for (const char* id : {"甲", "乙", "丙"})
            writeBill(tpl(QString::fromUtf8(id)));
        // The templates lie in the folder without being listed: an empty
        // library file, as after "no" to building one from them.
        BuildLibraryFromTemplates(folder, false);
    }
    QString tpl(const QString& id) const { return file(id + QStringLiteral(".tpl")); }
    // Builds and shows the main window for a user. The Print hook really prints through a print
    // session into a PDF in the temp folder: out1.pdf for the first print, out2.pdf for the
    // second, and so on. The window's completion callback is handed to the session, so recording
    // runs as for a real print. prints counts every call, whether or not it printed.
    std::unique_ptr<TfrmMain> window(const QString& user = kAdmin, bool admin = true)
    {
        auto w = std::make_unique<TfrmMain>(LoggedInUser{user, admin}, Branding(), &q);
        w->Print = [this](zqp::TZqBPPrtPara& para, const std::function<void(const QList<zqp::TZqPage>&)>& done) {
            ++prints;
            zqp::TZqPrintSession s(para);
            s.Prepare();
            para.PrinterName = QString::fromUtf16(zqp::kPdfTarget);
            para.OutputFile = dir.path() + QStringLiteral("/out%1.pdf").arg(prints);
            para.Orientation = 1;
            para.FeedPosition = 0;
            s.OnPrintFinish = done;
            s.Print();
            return s.Printed();
        };
        w->show();
        return w;
    }
    // The item must exist, since GetItemByName's result is used without a check.
    static QString value(TOpenedTmpl* b, const char* name)
    {
        return b->Input->Template().GetItemByName(QString::fromUtf8(name))->GetValueText();
    }
    // The template id of each open bill, in tab order.
    static QStringList tabIds(const TfrmMain& w)
    {
        QStringList ids;
        for (const auto& b : w.OpenedTmpls())
            ids.append(b->Node.FileName);
        return ids;
    }
    // Scripted answers shared by every window a test builds.
    ScriptedQuestions q;
    int prints = 0;
};

TEST_F(MainWindowTest, ReopensTheLastSessionAndWritesItBackOnClose)
{
    // Five ids, of which 已删除 and 丁 have no file here.
    Settings().setRecentTemplates({QStringLiteral("乙"), QStringLiteral("已删除"), QStringLiteral("甲"),
                                   QStringLiteral("丙"), QStringLiteral("丁")});
    auto w = window();
    // The three that exist reopen in their stored order, with the first one active.
    EXPECT_EQ(tabIds(*w), (QStringList{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("丙")}));
    EXPECT_EQ(w->Tabs()->currentIndex(), 0);
    EXPECT_EQ(str(w->Tabs()->tabText(0)), " 乙 ");
    EXPECT_TRUE(q.Told.isEmpty()); // a template deleted meanwhile is skipped without a word

    // Closing 乙 and opening it again moves it to the end, and that is the order written back on
    // close.
    w->CloseBill(0);
    w->OpenTemplateById(QStringLiteral("乙"));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(q.Told, QStringList{QStringLiteral("确实要退出本系统吗？")});
    // Only three keys remain, so the two missing ids are dropped rather than carried over.
    const IniDocument ini = IniDocument::load(Settings().fileName());
    EXPECT_EQ(ini.keys(u"RecentTmpl"),
              (QStringList{QStringLiteral("Name0"), QStringLiteral("Name1"), QStringLiteral("Name2")}));
    EXPECT_EQ(Settings().recentTemplates(),
              (QStringList{QStringLiteral("甲"), QStringLiteral("丙"), QStringLiteral("乙")}));
    // The library panel's width and the colour name are also written on close.
    EXPECT_EQ(ini.readInt(u"Interface", u"ShowTmplLstWidth", -1), w->LibraryDock()->width());
    EXPECT_EQ(str(ini.readString(u"Interface", u"BkClr")), "clBackground");
}

// Templates put into a data folder by hand have no library file yet: the
// first show offers once to list them; either answer is kept.
TEST_F(MainWindowTest, TemplatesWithoutALibraryAreOfferedOnce)
{
    for (bool take : {false, true}) { // declining copies nothing, so the second round finds the same three
        // The library file is removed before each round so the offer comes up again. One scripted
        // answer is queued per round.
        QFile::remove(file(QStringLiteral("Templates.dat")));
        q.Told.clear();
        q.YesNo = {take};
        auto w = window();
        // A single question gives the count and the names of the templates found.
        ASSERT_EQ(q.Told.size(), 1u);
        EXPECT_TRUE(q.Told[0].startsWith(QStringLiteral("数据文件夹中有 3 个模板（"))) << str(q.Told[0]);
        EXPECT_TRUE(q.Told[0].contains(QStringLiteral("甲"))) << str(q.Told[0]);
        EXPECT_EQ(w->LibraryTemplateCount(), take ? 3 : 0);
        // A second window on the same folder asks nothing more and finds the library as the answer
        // left it.
        w.reset();
        auto again = window();
        EXPECT_EQ(q.Told.size(), 1u); // asked once
        EXPECT_EQ(again->LibraryTemplateCount(), take ? 3 : 0);
    }
}

// Typed values are never thrown away without a question, and a crash (the
// window gone without closing) loses none of them.
TEST_F(MainWindowTest, TypedWorkAsksBeforeItGoesAndComesBackAfterACrash)
{
    // The drafts file belongs to one data folder and one user.
    const QString drafts = billDraftsFile(folder, kAdmin);
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    w->OpenTemplateById(QStringLiteral("乙"));
    // Untouched bills close without a word and leave no drafts.
    w->WriteDrafts();
    EXPECT_FALSE(QFileInfo::exists(drafts));
    EXPECT_TRUE(w->AskCloseBill(1));
    EXPECT_TRUE(q.Told.isEmpty());

    TOpenedTmpl* bill = w->ActiveBill();
    bill->Input->Template().GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("加急"));
    EXPECT_TRUE(TfrmMain::HoldsTypedWork(*bill));
    // Two answers of no: the first refuses to close the bill and the second refuses the reset, so
    // the typed value survives both.
    q.YesNo = {false, false};
    EXPECT_FALSE(w->AskCloseBill(0));
    w->Action(MainAction::Reset)->trigger();
    EXPECT_EQ(q.Told, (QStringList{QStringLiteral("票据“甲”中填写的内容尚未打印，关闭后将不再保留。\r\n确实要关闭吗？"),
                                   QStringLiteral("确实要清空票据“甲”中填写的内容吗？")}));
    EXPECT_EQ(str(value(w->ActiveBill(), "备注")), "加急");

    // The timer writes a moment after the last change.
    QElapsedTimer t;
    t.start();
    // Waits up to five seconds for the drafts timer, handling events in slices of 50 ms.
    while (!QFileInfo::exists(drafts) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(QFileInfo::exists(drafts));
    w.reset(); // as a kill: nothing written at the end
    q.Told.clear();
    auto after = window();
    // Only 甲 comes back, since 乙 was closed before. Its typed value and its serial number return
    // with it.
    ASSERT_EQ(tabIds(*after), QStringList{QStringLiteral("甲")});
    EXPECT_EQ(str(value(after->ActiveBill(), "备注")), "加急");
    EXPECT_EQ(str(value(after->ActiveBill(), "单号")), "1");
    EXPECT_TRUE(TfrmMain::HoldsTypedWork(*after->ActiveBill()));

    // Ending says the values are kept; the next start brings them back again.
    EXPECT_TRUE(after->close());
    // Closing asks one combined question that says the values will be kept for next time.
    EXPECT_EQ(q.Told,
              QStringList{QStringLiteral("票据“甲”中填写的内容尚未打印，下次启动时会恢复。\r\n确实要退出本系统吗？")});
    after.reset();
    auto third = window();
    EXPECT_EQ(str(value(third->ActiveBill(), "备注")), "加急");

    // Cleared: nothing left to keep, the drafts go.
    q.YesNo = {true};
    third->Action(MainAction::Reset)->trigger();
    EXPECT_EQ(str(value(third->ActiveBill(), "备注")), "");
    // With nothing left typed, writing drafts removes the file.
    third->WriteDrafts();
    EXPECT_FALSE(QFileInfo::exists(drafts));

    // A damaged drafts file is said, and the last session's list reopens.
    writeFileAtomic(drafts, "{\"Bills\": [");
    Settings().setRecentTemplates({QStringLiteral("丙")});
    q.Told.clear();
    // The third window goes without closing, so nothing rewrites the damaged file before the
    // fourth starts.
    third.reset();
    auto fourth = window();
    EXPECT_EQ(tabIds(*fourth), QStringList{QStringLiteral("丙")});
    ASSERT_EQ(q.Told.size(), 1u);
    // A single message says the drafts could not be restored, and the tabs come from the session
    // list.
    EXPECT_TRUE(q.Told[0].contains(QStringLiteral("上次填写的内容无法恢复"))) << str(q.Told[0]);
}

// A printed bill drops its draft; required items refuse the print naming
// them; a bill nobody typed into asks first.
TEST_F(MainWindowTest, RequiredItemsRefuseThePrintAndAnEmptyBillAsks)
{
    {
        TZqTemplate t;
        t.LoadFromFile(tpl(QStringLiteral("甲")));
        // Both items become required, so the first print is refused and the message names them.
        t.GetItemByName(QStringLiteral("备注"))->NotAllowEmpty = 1;
        t.GetItemByName(QStringLiteral("金额"))->NotAllowEmpty = 1;
        t.SaveToFile(tpl(QStringLiteral("甲")));
    }
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    w->Action(MainAction::Print)->trigger();
    EXPECT_EQ(prints, 0);
    EXPECT_EQ(q.Told, QStringList{QStringLiteral("以下必填项目还没有填写，不能打印：\r\n金额、备注")});
    TZqTemplate& t = w->ActiveBill()->Input->Template();
    t.GetItemByName(QStringLiteral("金额"))->SetValueText(QStringLiteral("12"));
    t.GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("加急"));
    // Typed values produce a draft before any print.
    w->WriteDrafts();
    EXPECT_TRUE(QFileInfo::exists(billDraftsFile(folder, kAdmin)));
    q.Told.clear();
    w->Action(MainAction::Print)->trigger();
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(q.Told.isEmpty());
    // A printed bill no longer holds typed work, so the next write removes its draft.
    EXPECT_FALSE(TfrmMain::HoldsTypedWork(*w->ActiveBill()));
    w->WriteDrafts();
    EXPECT_FALSE(QFileInfo::exists(billDraftsFile(folder, kAdmin)));

    w->OpenTemplateById(QStringLiteral("乙")); // marks nothing
    // The first print of the untouched 乙 is declined and the second confirmed. prints goes from 1
    // to 2, and the same question is asked twice.
    q.YesNo = {false, true};
    w->Action(MainAction::Print)->trigger();
    EXPECT_EQ(prints, 1);
    w->Action(MainAction::Print)->trigger();
    EXPECT_EQ(prints, 2);
    EXPECT_EQ(q.Told, (QStringList(2, QStringLiteral("票据“乙”还没有填写任何内容，确实要打印吗？"))));
}

TEST_F(MainWindowTest, TheWindowComesBackTheSizeItWasLeft)
{
    auto w = window();
    // Resized, closed and rebuilt, the window comes back at the saved size.
    w->resize(900, 640);
    EXPECT_TRUE(w->close());
    w.reset();
    EXPECT_EQ(window()->size(), QSize(900, 640));
}

TEST_F(MainWindowTest, TheLibraryPanelRemembersWhetherItIsShown)
{
    auto w = window();
    EXPECT_TRUE(w->Action(MainAction::ShowLibrary)->isChecked());
    // Closing the dock writes the setting and unchecks the action. Triggering the action shows the
    // dock and writes the setting back.
    w->LibraryDock()->close();
    EXPECT_FALSE(Settings().get(settings::ShowTmplLst));
    EXPECT_FALSE(w->Action(MainAction::ShowLibrary)->isChecked());
    w->Action(MainAction::ShowLibrary)->trigger();
    EXPECT_TRUE(Settings().get(settings::ShowTmplLst));
    EXPECT_TRUE(w->LibraryDock()->isVisible());
    w.reset();
    // Set before the next window is built, so that window starts with the panel hidden.
    Settings().set(settings::ShowTmplLst, false);
    EXPECT_FALSE(window()->LibraryDock()->isVisible());
}

TEST_F(MainWindowTest, OpeningATemplateTwiceFollowsTheSetting)
{
    auto w = window();
    w->OpenFromLibrary(QStringLiteral("甲"));
    w->OpenFromLibrary(QStringLiteral("乙"));
    // Without repeated opening, opening 甲 again switches to its tab: there are two tabs and the
    // first is current.
    w->OpenFromLibrary(QStringLiteral("甲"));
    EXPECT_EQ(w->OpenedTmpls().size(), 2u);
    EXPECT_EQ(w->Tabs()->currentIndex(), 0);

    // With repeated opening on, the same template gets a new tab at the end, which becomes
    // current.
    Settings().set(settings::IterativeOpenTmpl, true);
    w->OpenFromLibrary(QStringLiteral("甲"));
    EXPECT_EQ(tabIds(*w), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("甲")}));
    EXPECT_EQ(w->Tabs()->currentIndex(), 2);

    // An id without a file fails with a message and opens no tab.
    EXPECT_FALSE(w->OpenTemplateById(QStringLiteral("没有")));
    EXPECT_EQ(q.Told, QStringList{QStringLiteral("打开模板失败，可能是模板文件已被删除！")});
}

TEST_F(MainWindowTest, ADamagedTemplateOpensNoTab)
{
    // The file's content is no template, so opening fails, no tab is added, and the message starts
    // with the failure prefix.
    writeFileAtomic(tpl(QStringLiteral("坏")), QByteArray("not a template"));
    auto w = window();
    EXPECT_FALSE(w->OpenTemplateById(QStringLiteral("坏")));
    EXPECT_TRUE(w->OpenedTmpls().empty());
    EXPECT_EQ(w->Tabs()->count(), 0);
    ASSERT_EQ(q.Told.size(), 1);
    EXPECT_TRUE(q.Told[0].startsWith(QStringLiteral("打开模板失败: "))) << str(q.Told[0]);
}

TEST_F(MainWindowTest, CommandsWithoutABillSayHowToOpenOne)
{
    auto w = window();
    // With no bill open, Reset and Print each tell the user to open a template first. That makes
    // two messages in all, and nothing prints.
    w->Action(MainAction::Reset)->trigger();
    w->Action(MainAction::Print)->trigger();
    ASSERT_EQ(q.Told.size(), 2);
    EXPECT_TRUE(q.Told[0].startsWith(QStringLiteral("请在模板列表里打开您需要的票据模板再进行本操作！")));
    EXPECT_EQ(prints, 0);
    // CloseBill stays disabled until a bill is open.
    EXPECT_FALSE(w->Action(MainAction::CloseBill)->isEnabled());
    w->OpenTemplateById(QStringLiteral("甲"));
    EXPECT_TRUE(w->Action(MainAction::CloseBill)->isEnabled());
}

TEST_F(MainWindowTest, ResetFillsDatesAndSerialNumbers)
{
    // The serial item's stored last value is 41, so opening the bill fills in 42.
    IniFile(file(QStringLiteral("甲.ini")))
        .writeString(QStringLiteral("单号"), QStringLiteral("Value"), QStringLiteral("41"));
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    TOpenedTmpl* b = w->ActiveBill();
    EXPECT_EQ(str(value(b, "单号")), "42");
    EXPECT_EQ(str(value(b, "日期")), "2024-05-10");
    // Reset clears typed values and the mark saying the bill came from a saved bill.
    b->Input->Template().GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("写过"));
    b->FromSavedBill = true;
    w->Action(MainAction::Reset)->trigger();
    EXPECT_EQ(str(value(b, "备注")), "");
    EXPECT_FALSE(b->FromSavedBill);
}

TEST_F(MainWindowTest, ItemButtonsAndInputRights)
{
    // An ordinary user, whose input rights are checked below.
    auto w = window(QStringLiteral("张三"), false);
    w->OpenTemplateById(QStringLiteral("甲"));
    TZqBPInput* input = w->ActiveBill()->Input;
    TZqTemplate& t = input->Template();

    // Two scripted date answers: a date, then an empty answer for the cancelled case.
    q.Dates = {QStringLiteral("2023-02-01"), QString()};
    QString text = QStringLiteral("2024-05-10");
    // A date item's button opens the picker, and the answer replaces text; when cancelled, text
    // stays as it was.
    input->OnItemButtonClick(t.GetItemByName(QStringLiteral("日期")), -1, -1, text);
    EXPECT_EQ(str(text), "2023-02-01");
    input->OnItemButtonClick(t.GetItemByName(QStringLiteral("日期")), -1, -1, text); // cancelled
    EXPECT_EQ(str(text), "2023-02-01");
    // Both scripted dates are used by the two date clicks, and the edit's button takes none.
    input->OnItemButtonClick(t.GetItemByName(QStringLiteral("备注")), -1, -1, text); // no dialog for an edit
    EXPECT_EQ(q.Dates.size(), 0u);

    // OnItemCanInput starts from ok set to true and clears it when the item may not be typed into.
    auto can = [&](const char* name) {
        bool ok = true;
        input->OnItemCanInput(ok, input, t.GetItemByName(QString::fromUtf8(name)), -1, -1);
        return ok;
    };
    // This user may not type an amount but may type the remark.
    EXPECT_FALSE(can("金额"));
    EXPECT_TRUE(can("备注"));
    // In a saved bill the amount had no value: still the input mark.
    w->ActiveBill()->FromSavedBill = true;
    EXPECT_FALSE(can("金额"));
}

TEST_F(MainWindowTest, CapitalStylesAndBillColourFromTheSettings)
{
    TZqTemplate t;
    t.LoadFromFile(tpl(QStringLiteral("甲")));
    // The template's date format and the stored date style together decide the format the opened
    // bill shows, which is checked below.
    static_cast<TZqDate*>(t.GetItemByName(QStringLiteral("日期")))->Format = 1;
    t.SaveToFile(tpl(QStringLiteral("甲")));
    Settings().set(settings::DateStyle, 1);
    // Written straight into the ini file as text, the way the settings file stores colours; the
    // window reads it into the input's colour.
    IniFile(Settings().fileName())
        .writeString(QStringLiteral("Interface"), QStringLiteral("BkClr"), QStringLiteral("$00C0FFFF"));
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    TZqBPInput* input = w->ActiveBill()->Input;
    EXPECT_EQ(static_cast<TZqDate*>(input->Template().GetItemByName(QStringLiteral("日期")))->Format, 12);
    EXPECT_EQ(input->Color, 0xC0FFFFu);
}

TEST_F(MainWindowTest, PrintingRecordsThePagesAndAdvancesTheCounter)
{
    // Repeated opening lets 甲 be open in two tabs, and both start from serial number 1.
    Settings().set(settings::IterativeOpenTmpl, true);
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    w->OpenTemplateById(QStringLiteral("甲"));
    TOpenedTmpl* second = w->OpenedTmpls()[1].get();
    TOpenedTmpl* first = w->OpenedTmpls()[0].get();
    EXPECT_EQ(str(value(first, "单号")), "1");
    EXPECT_EQ(str(value(second, "单号")), "1");
    for (TOpenedTmpl* b : {first, second}) // filled in, so no bill prints empty
        b->Input->Template().GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("已付"));

    w->Tabs()->setCurrentIndex(0);
    w->Action(MainAction::Print)->trigger();
    w->Action(MainAction::Print)->trigger(); // the same bill again: a reprint keeps its number
    w->Tabs()->setCurrentIndex(1);
    // The second tab still holds 1, which the first tab has already printed. The user is told, and
    // the bill takes 2.
    w->Action(MainAction::Print)->trigger();
    EXPECT_EQ(prints, 3);
    EXPECT_EQ(str(value(first, "单号")), "1");
    EXPECT_EQ(str(value(second, "单号")), "2");
    EXPECT_EQ(q.Told, QStringList{QStringLiteral("流水号已被另一张票据打印，本票据改用下一个号码。")});
    // The counter in the database now stands at the last number printed, 2.
    EXPECT_EQ(GetDataConnection()
                  .scalar(QStringLiteral("SELECT [Value] FROM SerialCounter WHERE TmpName = ? AND ItemName = ?"),
                          {QStringLiteral("甲"), QStringLiteral("单号")})
                  .toLongLong(),
              2);
    // The third print went to out3.pdf, because the Print hook names its files by the print count.
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/out3.pdf")).size() > 0);

    // Three records, one per print including the reprint, each naming the template and the user.
    Rows r = GetDataConnection().query(QStringLiteral("select TmpName, UserName from PrtInfo order by ID"));
    int rows = 0;
    while (r.next()) {
        ++rows;
        EXPECT_EQ(str(r.text(u"TmpName")), "甲");
        EXPECT_EQ(r.text(u"UserName"), kAdmin);
    }
    EXPECT_EQ(rows, 3);
}

// A run cancelled before its first page reports no pages: nothing is
// recorded, and the next print takes the number the bill already holds.
TEST_F(MainWindowTest, APrintCancelledBeforeItsFirstPageChangesNothing)
{
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    w->ActiveBill()->Input->Template().GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("已付"));
    // The real hook is kept so it can be restored below.
    auto real = w->Print;
    // The completion is called with no pages, while the call itself reports success.
    w->Print = [](zqp::TZqBPPrtPara&, const std::function<void(const QList<zqp::TZqPage>&)>& done) {
        done({});
        return true;
    };
    w->Action(MainAction::Print)->trigger();
    Database& db = GetDataConnection();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM PrtInfo")).toInt(), 0);
    EXPECT_FALSE(w->ActiveBill()->Printed);
    EXPECT_TRUE(q.Told.isEmpty());

    // With the real hook back, the print writes one record and uses the number 1 the bill already
    // holds, and the counter reaches 1.
    w->Print = real;
    w->Action(MainAction::Print)->trigger();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM PrtInfo")).toInt(), 1);
    EXPECT_EQ(str(value(w->ActiveBill(), "单号")), "1");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT [Value] FROM SerialCounter WHERE TmpName = ?"), {QStringLiteral("甲")})
                  .toLongLong(),
              1);
}

TEST_F(MainWindowTest, ClosingAsksAndChecksTheExitPassword)
{
    // ExitCtrl makes closing ask for the user's password, set here to the hash of 秘密.
    Settings().set(settings::ExitCtrl, true);
    GetDataConnection().exec(QStringLiteral("update [User] set Password = ? where Name = ?"),
                             {hashPassword(QStringLiteral("秘密")), kAdmin});
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    EXPECT_TRUE(w->ExitNeedsPassword);

    // Four closes in turn: exit declined, password cancelled, wrong password, right password. Only
    // the last one closes the window.
    q.YesNo = {false};
    EXPECT_FALSE(w->close());
    q.Input = {QString()}; // cancelled
    EXPECT_FALSE(w->close());
    q.Input = {QStringLiteral("猜的")};
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    // A refused close writes no session list.
    EXPECT_TRUE(Settings().recentTemplates().isEmpty());
    q.Input = {QStringLiteral("秘密")};
    EXPECT_TRUE(w->close());
    // The password prompt appeared three times, once for each close that got past the exit
    // question.
    EXPECT_EQ(q.Told.count(QStringLiteral("请输入退出密码！")), 3);
    EXPECT_EQ(Settings().recentTemplates(), QStringList{QStringLiteral("甲")});
}

TEST_F(MainWindowTest, TheSessionEndClosesWithoutQuestions)
{
    auto w = window();
    w->OpenTemplateById(QStringLiteral("丙"));
    // CloseWithoutQuestions hides the window without asking and still writes the session list.
    w->CloseWithoutQuestions();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(q.Told.isEmpty());
    EXPECT_EQ(Settings().recentTemplates(), QStringList{QStringLiteral("丙")});
}

// Logout or shutdown while a dialog waits for an answer: the dialog is
// cancelled, the typed values and the settings are written, the window closes.
TEST_F(MainWindowTest, TheSessionEndsFromAWaitingDialog)
{
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    w->ActiveBill()->Input->Template().GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("加急"));
    // Queued to run once the dialog's event loop starts, so EndSession happens while a modal
    // dialog is waiting.
    QTimer::singleShot(0, w.get(), [&w] { w->EndSession(); });
    QDialog waiting(w.get());
    EXPECT_EQ(waiting.exec(), QDialog::Rejected);
    QElapsedTimer t;
    t.start();
    // The window closes from the event loop, so the test polls for up to five seconds.
    while (w->isVisible() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(q.Told.isEmpty());
    EXPECT_EQ(Settings().recentTemplates(), QStringList{QStringLiteral("甲")});
    // value(0) gives an empty entry if the file holds no bill, so a missing draft fails the check
    // instead of crashing.
    EXPECT_TRUE(readBillDrafts(readWholeFile(billDraftsFile(folder, kAdmin)))
                    .value(0)
                    .Values.contains(QStringLiteral("备注=加急")));
}

TEST_F(MainWindowTest, ALooseFileOpensInATabAndImportIsOffered)
{
    const QString loose = dir.path() + QStringLiteral("/外来.tpl");
    writeBill(loose);
    auto w = window();
    // No to importing, so the file opens as a loose bill.
    q.YesNo = {false};
    // Activate takes a command line, with the program name first and the file second.
    w->Activate({QStringLiteral("zqbp"), loose});
    ASSERT_EQ(w->OpenedTmpls().size(), 1u);
    EXPECT_TRUE(w->OpenedTmpls()[0]->Loose);
    w->Action(MainAction::Print)->trigger();
    // A loose bill prints, but no print record is written for it.
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(GetDataConnection().scalar(QStringLiteral("select count(*) from PrtInfo")).toInt(), 0);
    {
        // The folder of tpl("x") is the data folder, and its library still lists nothing.
        TZqLibrary untouched(QFileInfo(tpl(QStringLiteral("x"))).path());
        untouched.Load();
        EXPECT_TRUE(untouched.Root()->Children.empty());
    }

    // Imported, the bill becomes a library template under a new id, named after its file.
    q.YesNo = {true};
    w->Activate({QStringLiteral("zqbp"), loose});
    ASSERT_EQ(w->OpenedTmpls().size(), 2u);
    const TOpenedTmpl& imported = *w->OpenedTmpls()[1];
    EXPECT_FALSE(imported.Loose);
    EXPECT_EQ(imported.Node.Name, QStringLiteral("外来"));
    EXPECT_TRUE(QFileInfo::exists(tpl(imported.Node.FileName)));
    TZqLibrary library(QFileInfo(tpl(imported.Node.FileName)).path());
    library.Load();
    ASSERT_NE(library.FindById(imported.Node.FileName), nullptr);
    EXPECT_EQ(library.FindById(imported.Node.FileName)->Name, QStringLiteral("外来"));
    w->Action(MainAction::Print)->trigger();
    EXPECT_EQ(GetDataConnection().scalar(QStringLiteral("select count(*) from PrtInfo")).toInt(), 1);

    // A path with no file behind it gives the open-failure message.
    w->Activate({QStringLiteral("zqbp"), dir.path() + QStringLiteral("/没有.tpl")});
    EXPECT_TRUE(q.Told.last().startsWith(QStringLiteral("打开模板失败: ")));
}

// "大写格式": stored styles 0 and 1 select their own button; any other stored
// value (an older file, a hand edit) selects the third.
TEST(CapitalStyleDialog, StoredStylesSelectTheirButtons)
{
    const struct {
        int date, amount, shownDate, shownAmount;
    } cases[] = {{0, 1, 0, 1}, {1, 0, 1, 0}, {2, 2, 2, 2}, {5, -1, 2, 2}, {-3, 99, 2, 2}};
    for (const auto& c : cases) {
        const TfrmUppCaseFmt d(c.date, c.amount);
        EXPECT_EQ(d.DateStyle(), c.shownDate) << c.date;
        EXPECT_EQ(d.AmountStyle(), c.shownAmount) << c.amount;
    }
}

TEST(PickDialogs, DateDialogChecksTheTimeAndClears)
{
    QStringList told;
    // The dialogs' messages are collected into told. The hook is cleared at the end because it
    // captures this local list.
    zqv::SetMessageHook([&](zqv::TZqMsgKind, const QString& t) { told.append(t); });
    {
        TfrmSelectDate d(QStringLiteral("2023-04-05 10:11:12"), true, nullptr);
        EXPECT_EQ(d.Calendar()->selectedDate(), QDate(2023, 4, 5));
        EXPECT_EQ(str(d.TimeBox()->text()), "10:11:12");
        // Minute 61 is refused with a message and leaves no result.
        d.TimeBox()->setText(QStringLiteral("10:61"));
        EXPECT_FALSE(d.Accept());
        EXPECT_EQ(told, QStringList{QStringLiteral("请输入正确的时间！")});
        EXPECT_FALSE(d.Result());
        // A one-digit hour is accepted and written out in full with seconds: 8:30 on the new date
        // gives 2023-04-06 08:30:00.
        d.TimeBox()->setText(QStringLiteral("8:30"));
        d.Calendar()->setSelectedDate(QDate(2023, 4, 6));
        EXPECT_TRUE(d.Accept());
        EXPECT_EQ(d.Result(), QStringLiteral("2023-04-06 08:30:00"));
    }
    {
        // Without time, the time box is disabled, and clearing gives an empty result.
        TfrmSelectDate d(QStringLiteral("2023-04-05"), false, nullptr);
        EXPECT_FALSE(d.TimeBox()->isEnabled());
        d.ClearDate();
        EXPECT_EQ(d.Result(), QString());
    }
    {
        // Eight limits to choose from. Accepting with none chosen is refused, and row 3 gives 十万.
        TfrmSelCurrencyLimit d(QString(), nullptr);
        EXPECT_EQ(d.List()->count(), 8);
        EXPECT_FALSE(d.Accept());
        EXPECT_EQ(told.last(), QStringLiteral("请选择限额！"));
        d.List()->setCurrentRow(3);
        EXPECT_TRUE(d.Accept());
        EXPECT_EQ(d.Result(), QStringLiteral("十万"));
    }
    zqv::SetMessageHook(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless a platform is already set, so the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// ---------------------------------------------------------------- menu and toolbar commands

TEST_F(MainWindowTest, ZoomScalesEveryOpenTabAndFollowsTheActiveOne)
{
    Settings().set(settings::IterativeOpenTmpl, true);
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    w->OpenTemplateById(QStringLiteral("乙"));
    // Zoom70 applies to every open tab and checks its own entry.
    w->Action(MainAction::Zoom70)->trigger();
    for (const auto& b : w->OpenedTmpls())
        EXPECT_DOUBLE_EQ(b->Input->Zoom(), 0.7);
    EXPECT_TRUE(w->Action(MainAction::Zoom70)->isChecked());
    // A tab opened later starts at the actual size, and the radio group shows the active tab's scale.
    w->OpenTemplateById(QStringLiteral("丙"));
    EXPECT_DOUBLE_EQ(w->ActiveBill()->Input->Zoom(), 1.0);
    EXPECT_TRUE(w->Action(MainAction::Zoom100)->isChecked());
    // Switching back to the first tab checks the entry for that tab's scale again, 70%.
    w->Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(w->Action(MainAction::Zoom70)->isChecked());
}

TEST_F(MainWindowTest, CapitalStylesAreSavedAndTabsReloadKeepingTheirValues)
{
    TZqTemplate t;
    t.LoadFromFile(tpl(QStringLiteral("甲")));
    // A date item with format 1 lets the reload show the new date style.
    static_cast<TZqDate*>(t.GetItemByName(QStringLiteral("日期")))->Format = 1;
    t.SaveToFile(tpl(QStringLiteral("甲")));
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    TZqTemplate& bill = w->ActiveBill()->Input->Template();
    // A typed value that must survive the reload.
    bill.GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("保留"));

    // The scripted dialog answer: date style 1, amount style 2.
    q.CapitalAnswers = {{1, 2}};
    w->Action(MainAction::CapitalStyles)->trigger();
    EXPECT_EQ(Settings().get(settings::DateStyle), 1);
    EXPECT_EQ(Settings().get(settings::AmountStyle), 2);
    EXPECT_EQ(w->DateStyle, 1);
    // The template is fetched again through ActiveBill, since the tab reloads with the new styles.
    TZqTemplate& reloaded = w->ActiveBill()->Input->Template();
    EXPECT_EQ(str(reloaded.GetItemByName(QStringLiteral("备注"))->GetValueText()), "保留");
    EXPECT_EQ(static_cast<TZqDate*>(reloaded.GetItemByName(QStringLiteral("日期")))->Format, 12);

    // Cancelled: nothing changes.
    w->Action(MainAction::CapitalStyles)->trigger();
    // No answer is queued, so the dialog counts as cancelled and the stored style stays.
    EXPECT_EQ(Settings().get(settings::AmountStyle), 2);
}

TEST_F(MainWindowTest, CurrencySignOfEveryAmountBoxOfTheActiveBill)
{
    TZqTemplate t;
    t.LoadFromFile(tpl(QStringLiteral("甲")));
    // Two amount boxes: the first already shows ￥ and the second is left as addItem makes it, so
    // each command must reach both.
    addItem<TZqCurrency>(t, itCurrency, QStringLiteral("小写一"), 180)->CurrencySign = QStringLiteral("￥");
    addItem<TZqCurrency>(t, itCurrency, QStringLiteral("小写二"), 220);
    t.SaveToFile(tpl(QStringLiteral("甲")));
    auto w = window();
    w->Action(MainAction::CurrencyUsd)->trigger(); // no bill: nothing, not even a message
    EXPECT_TRUE(q.Told.isEmpty());
    w->OpenTemplateById(QStringLiteral("甲"));
    // Both boxes' signs joined by |, read afresh from the active bill each time.
    auto signs = [&] {
        TZqTemplate& b = w->ActiveBill()->Input->Template();
        return static_cast<TZqCurrency*>(b.GetItemByName(QStringLiteral("小写一")))->CurrencySign + u'|'
               + static_cast<TZqCurrency*>(b.GetItemByName(QStringLiteral("小写二")))->CurrencySign;
    };
    // The cases run in order, each starting from the previous one's result. The last, with no
    // input queued, is a cancelled CurrencyOther and leaves €.
    const struct {
        MainAction action;
        const char* input;
        const char* want;
    } cases[] = {
        {MainAction::CurrencyUsd, nullptr, "$|$"},   {MainAction::NoCurrencySymbol, nullptr, "|"},
        {MainAction::CurrencyRmb, nullptr, "￥|￥"}, {MainAction::CurrencyOther, " € ", "€|€"},
        {MainAction::CurrencyOther, nullptr, "€|€"}, // cancelled
    };
    for (const auto& c : cases) {
        // The text typed into the CurrencyOther question; " € " is trimmed to €.
        if (c.input)
            q.Input.push_back(QString::fromUtf8(c.input));
        w->Action(c.action)->trigger();
        EXPECT_EQ(str(signs()), c.want);
    }
}

TEST_F(MainWindowTest, BillColourThemeAndTogglesAreKept)
{
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    // One scripted colour only. The second CustomColor finds none and is cancelled, and BillColor
    // keeps the first.
    q.Colors = {0x123456};
    w->Action(MainAction::CustomColor)->trigger();
    EXPECT_EQ(w->ActiveBill()->Input->Color, 0x123456u);
    w->Action(MainAction::CustomColor)->trigger(); // cancelled
    EXPECT_EQ(w->BillColor, 0x123456u);
    w->Action(MainAction::DefaultColor)->trigger();
    // DefaultColor gives the input the screen colour of the default, as screenColorOf computes it.
    EXPECT_EQ(w->ActiveBill()->Input->Color, screenColorOf(0xFF00000C));

    const QList<QAction*> themes = w->ThemesMenu()->actions();
    ASSERT_FALSE(themes.isEmpty());
    // The first theme is Default. Fusion is chosen by its text, stored as the theme and shown
    // checked.
    EXPECT_EQ(str(themes.first()->text()), "Default");
    QAction* fusion = nullptr;
    for (QAction* a : themes)
        if (a->text() == u"Fusion")
            fusion = a;
    ASSERT_NE(fusion, nullptr);
    fusion->trigger();
    EXPECT_EQ(str(Settings().get(settings::Theme)), "Fusion");
    EXPECT_TRUE(fusion->isChecked());

    // Each toggle flips its setting, and a new window shows the stored state.
    w->Action(MainAction::AutoUpdatePreset)->trigger();
    EXPECT_TRUE(Settings().get(settings::AutoUpdCstmD));
    w->Action(MainAction::AutoSetBankName)->trigger();
    EXPECT_TRUE(Settings().get(settings::AutoSetBankName));
    w->Action(MainAction::TmplToolbar)->trigger();
    EXPECT_FALSE(Settings().get(settings::ShowTmplToolbar));
    w.reset();
    const auto again = window();
    EXPECT_TRUE(again->Action(MainAction::AutoUpdatePreset)->isChecked());
    EXPECT_FALSE(again->Action(MainAction::TmplToolbar)->isChecked());
}

TEST_F(MainWindowTest, FoldersPagesAndMailGoToTheDesktop)
{
    Branding branding;
    branding.Texts = QStringList(9, QString());
    branding.Texts[Branding::HomePage] = QStringLiteral("www.example.com");
    branding.Texts[Branding::Email] = QStringLiteral("help@example.com");
    // Built without show(); the actions work on a hidden window too.
    TfrmMain w(LoggedInUser{kAdmin, true}, branding, &q);
    w.Action(MainAction::OpenDataFolder)->trigger();
    w.Action(MainAction::HomePage)->trigger();
    w.Action(MainAction::ContactUs)->trigger();
    w.Action(MainAction::Help)->trigger();
    ASSERT_EQ(q.Opened.size(), 4);
    EXPECT_EQ(q.Opened[0], QUrl::fromLocalFile(folder));
    EXPECT_EQ(str(q.Opened[1].toString()), "http://www.example.com");
    EXPECT_EQ(str(q.Opened[2].toString()), "mailto:help@example.com");
    EXPECT_TRUE(q.Opened[3].toLocalFile().endsWith(QStringLiteral("manual/index.html")));
    EXPECT_TRUE(QFileInfo::exists(q.Opened[3].toLocalFile()));
    EXPECT_TRUE(w.Action(MainAction::HomePage)->isVisible());

    // When the desktop refuses an address, the user is told it could not be opened.
    q.DesktopOpens = false;
    w.Action(MainAction::OpenDataFolder)->trigger();
    ASSERT_FALSE(q.Told.isEmpty());
    EXPECT_TRUE(q.Told.last().startsWith(QStringLiteral("无法打开")));

    // "在线升级" explains itself and opens nothing.
    const qsizetype opened = q.Opened.size();
    // The upgrade entry talks about the software package and opens no address.
    w.Action(MainAction::Upgrade)->trigger();
    EXPECT_EQ(q.Opened.size(), opened);
    EXPECT_TRUE(q.Told.last().contains(QStringLiteral("软件包")));
    w.Action(MainAction::About)->trigger();
    // The scripted questions count About.
    EXPECT_EQ(q.AboutShown, 1);

    // Without the distributor's texts the two entries are hidden.
    TfrmMain plain(LoggedInUser{kAdmin, true}, Branding(), &q);
    EXPECT_FALSE(plain.Action(MainAction::HomePage)->isVisible());
    EXPECT_FALSE(plain.Action(MainAction::ContactUs)->isVisible());
}

TEST_F(MainWindowTest, TheActiveBillBecomesAMyTemplateOnce)
{
    TZqLibrary lib(folder);
    lib.Load();
    // A library entry 甲票 in a group, with a fresh id and a file, so the bill can become a My
    // Template.
    const TZqNode* g = lib.AddGroup(lib.Root(), QStringLiteral("组"));
    const QString id = NewTemplateId();
    writeBill(tpl(id));
    lib.AddTemplate(g, QStringLiteral("甲票"), id, false);
    auto w = window();
    w->Action(MainAction::Reset)->trigger(); // (no bill: told to open one)
    q.Told.clear();
    w->OpenTemplateById(id);
    // The alias asked for when the bill becomes a My Template.
    q.Input = {QStringLiteral("常用甲")};
    w->SetActiveAsMyTemplate();
    QStringList entries;
    for (QAction* a : w->MyTemplatesMenu()->actions())
        entries.append(a->text());
    // The alias is added as the menu's last entry.
    EXPECT_EQ(entries.last(), QStringLiteral("常用甲"));
    // A second try finds the bill already set and names its alias.
    w->SetActiveAsMyTemplate();
    EXPECT_EQ(q.Told.last(), QStringLiteral("当前票据已经设为常用票据了，别名是：常用甲"));
}

TEST_F(MainWindowTest, DesigningTheActiveBillKeepsItsValuesAndNeedsTheRight)
{
    // A preset table Bank with a Name column, offered to the designer as a data source.
    CreatePresetTable(GetDataConnection(), QStringLiteral("Bank"));
    AddPresetColumn(GetDataConnection(), QStringLiteral("Bank"), QStringLiteral("Name"), TPresetColumnType::Text);
    // Designing is limited to the administrator, so the clerk is refused with NoRightMessage.
    Settings().set(settings::DeignTmpl, QString::fromUtf16(kOnlyAdmin));
    {
        auto clerk = window(QStringLiteral("张三"), false);
        clerk->OpenTemplateById(QStringLiteral("甲"));
        clerk->Action(MainAction::Design)->trigger();
        EXPECT_EQ(q.Told.last(), NoRightMessage());
    }
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    w->ActiveBill()->Input->Template().GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("留着"));
    QStringList sources;
    // This Design hook receives the bill's template as a stream along with the data sources. It
    // records their names, adds an item and reports the design as saved.
    w->Design = [&](QByteArray& stream, const TZqDataSources& ds) {
        for (int i = 0; i < ds.Count(); ++i)
            sources.append(ds.Item(i)->Name);
        TZqTemplate t;
        t.LoadFromStream(stream);
        addItem<TZqEdit>(t, itEdit, QStringLiteral("新项"), 180);
        stream = t.SaveToStream();
        return true;
    };
    w->Action(MainAction::Design)->trigger();
    // The table's name reaches the designer in upper case.
    EXPECT_EQ(sources, QStringList{QStringLiteral("BANK")});
    TZqTemplate& bill = w->ActiveBill()->Input->Template();
    EXPECT_NE(bill.GetItemByName(QStringLiteral("新项")), nullptr);
    // The new layout reaches the open bill, the typed remark is kept, and the file on disk gets
    // the new item too.
    EXPECT_EQ(str(bill.GetItemByName(QStringLiteral("备注"))->GetValueText()), "留着");
    TZqTemplate saved;
    saved.LoadFromFile(tpl(QStringLiteral("甲")));
    EXPECT_NE(saved.GetItemByName(QStringLiteral("新项")), nullptr);

    // The library's "设计模板" designs the file and the open tab follows.
    auto* panel = dynamic_cast<TLibraryPanel*>(w->LibraryDock()->widget());
    ASSERT_NE(panel, nullptr);
    w->Design = [&](QByteArray& stream, const TZqDataSources&) {
        TZqTemplate t;
        t.LoadFromStream(stream);
        addItem<TZqEdit>(t, itEdit, QStringLiteral("再一项"), 220);
        stream = t.SaveToStream();
        return true;
    };
    // The library panel's design entry works on the file by id. The open tab of 甲 reloads with the
    // new item and keeps its values.
    panel->OnDesignTemplate(QStringLiteral("甲"));
    EXPECT_NE(w->ActiveBill()->Input->Template().GetItemByName(QStringLiteral("再一项")), nullptr);
    EXPECT_EQ(str(w->ActiveBill()->Input->Template().GetItemByName(QStringLiteral("备注"))->GetValueText()), "留着");
}

// Another copy of the program saves a template this window shows: the tab
// takes the new layout (what printing will use) and keeps what was typed.
TEST_F(MainWindowTest, ATabFollowsItsTemplateSavedElsewhere)
{
    auto w = window();
    w->OpenTemplateById(QStringLiteral("甲"));
    TOpenedTmpl* b = w->ActiveBill();
    b->Input->Template().GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("留着"));
    TZqTemplate t;
    t.LoadFromFile(tpl(QStringLiteral("甲")));
    addItem<TZqEdit>(t, itEdit, QStringLiteral("新项"), 180);
    t.AddFormula(QStringLiteral("新项"), QStringLiteral("备注"));
    // Written as another program would write it, by an atomic file replace.
    writeFileAtomic(tpl(QStringLiteral("甲")), t.SaveToStream());
    // Waits up to 400 slices of 20 ms for the file watch to reload the tab.
    for (int i = 0; i < 400 && !b->Input->Template().GetItemByName(QStringLiteral("新项")); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(b->Input->Template().GetItemByName(QStringLiteral("新项")), nullptr);
    EXPECT_EQ(str(value(b, "备注")), "留着");
    // The new item's formula takes 备注, so it shows the kept value, and the serial number is
    // unchanged.
    EXPECT_EQ(str(value(b, "新项")), "留着");
    EXPECT_EQ(str(value(b, "单号")), "1");
    // Replaced by renaming, the file is still watched: a second save is followed too.
    addItem<TZqEdit>(t, itEdit, QStringLiteral("又一项"), 220);
    writeFileAtomic(tpl(QStringLiteral("甲")), t.SaveToStream());
    for (int i = 0; i < 400 && !b->Input->Template().GetItemByName(QStringLiteral("又一项")); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(b->Input->Template().GetItemByName(QStringLiteral("又一项")), nullptr);
    // Both reloads pass without a message.
    EXPECT_TRUE(q.Told.isEmpty()) << str(q.Told.join(u'|'));
}

TEST_F(MainWindowTest, RecordsNeedTheBrowseRight)
{
    // Browsing records is limited to the administrator, so the clerk's Records command is refused.
    Settings().set(settings::BrowsePrtRec, QString::fromUtf16(kOnlyAdmin));
    auto clerk = window(QStringLiteral("张三"), false);
    clerk->OpenTemplateById(QStringLiteral("甲"));
    clerk->Action(MainAction::Records)->trigger();
    EXPECT_EQ(q.Told.last(), NoRightMessage());
}

TEST(DesignerDataSources, PresetTablesUpperCasedWithoutSystemColumns)
{
    QTemporaryDir dir;
    // A fresh database file in a temp folder, with no fixture involved.
    zq::Database::create(dir.filePath(QStringLiteral("Data.db")));
    zq::Database db(dir.filePath(QStringLiteral("Data.db")));
    CreatePresetTable(db, QStringLiteral("Payee"));
    AddPresetColumn(db, QStringLiteral("Payee"), QStringLiteral("Name"), TPresetColumnType::Text);
    AddPresetColumn(db, QStringLiteral("Payee"), QStringLiteral("Account"), TPresetColumnType::Text);
    TZqDataSources sources;
    // Names and fields come out upper-cased in the order they were added, and Find matches the
    // lower-case name too.
    BuildDesignerDataSources(db, sources);
    ASSERT_EQ(sources.Count(), 1);
    EXPECT_EQ(str(sources.Item(0)->Name), "PAYEE");
    const TZqDataSource* payee = sources.Find(QStringLiteral("payee"));
    ASSERT_NE(payee, nullptr);
    QStringList fields;
    for (int i = 0; i < payee->FieldCount(); ++i)
        fields.append(payee->Field(i));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("NAME"), QStringLiteral("ACCOUNT")}));
}
