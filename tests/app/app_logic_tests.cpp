// The shell's decisions without windows (serial counters: serial_counter_tests.cpp), the reset of a
// bill, input rights, the pick dialogs' values, branding, action enabling,
// the single running copy.
#include "BillFixture.h"

#include "app/BillDrafts.h"
#include "app/BillLogic.h"
#include "app/Branding.h"
#include "app/MainActions.h"
#include "app/SerialCounters.h"
#include "app/Startup.h"
#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/IniFile.h"
#include "model/ZqGrid.h"
#include "model/ZqSmallInputs.h"
#include "platform/SingleInstance.h"
#include "records/PrintRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocalSocket>

using namespace zq;
using namespace apptest;

namespace {

// A pending print that cannot be written (its file is damaged) is named to
// the user, and the program starts all the same; without a place for the
// message it stays an error.
TEST_F(DataFolderTest, DamagedPendingPrintIsReportedWithoutStoppingTheStart)
{
    // The pending-prints folder is placed inside the test's data folder, which the fixture points
    // ZQBP_DATA at.
    const QString pending = file(QString::fromUtf16(kPendingRecordsFolderName));
    ASSERT_TRUE(QDir().mkpath(pending));
    // The JSON is cut off inside the Pages array, so this pending print cannot be read back. It is
    // written atomically, so the whole file is on disk before StartSession looks.
    writeFileAtomic(pending + QStringLiteral("/20261212-094100-000-000.json"), "{\"PrintKey\": 7, \"Pages\": [");
    // The login callback always succeeds with a default user, so only the pending print decides
    // how the start goes.
    auto login = [](Database&, Settings&) { return std::optional<TLoginUser>(TLoginUser{}); };
    // Starting at -1 means the check for 0 proves that StartSession reported a count and did not
    // count the damaged file.
    int written = -1;
    QString problem;
    // With both out-parameters given, the start succeeds. The problem text must name the damaged
    // file so the user can find it.
    EXPECT_TRUE(StartSession(login, &written, &problem));
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(problem.contains(QStringLiteral("20261212-094100-000-000.json"))) << problem.toStdString();
    // Without out-parameters there is nowhere to put the message, so the same damaged file makes
    // StartSession throw zq::Error.
    EXPECT_THROW(StartSession(login), Error);
}

TEST_F(DataFolderTest, ResetSetsDatesToNowAndSerialsToTheNextNumber)
{
    // One pass with a date-only item and one with date and time. Both passes share t.ini and the
    // database, and both expect serial "1", so a reset shows the next number without using it up.
    for (bool withTime : {false, true}) {
        writeBill(file(QStringLiteral("t.tpl")), false, withTime);
        TZqTemplate t;
        t.LoadFromFile(file(QStringLiteral("t.tpl")));
        // The note is given a value so the test can see that a reset clears plain edits.
        t.GetItemByName(QStringLiteral("备注"))->SetValueText(QStringLiteral("旧的"));
        // The moment passed here has seconds (09:30:15) that the fixture clock (09:30:00) lacks.
        // The expected text therefore shows that the date comes from this argument.
        ResetBill(t, SerialCounters(GetDataConnection(), file(QStringLiteral("t.ini"))),
                  QDateTime(today, QTime(9, 30, 15)));
        EXPECT_EQ(str(t.GetItemByName(QStringLiteral("日期"))->GetValueText()),
                  withTime ? "2024-05-10 09:30:15" : "2024-05-10");
        EXPECT_EQ(str(t.GetItemByName(QStringLiteral("单号"))->GetValueText()), "1");
        EXPECT_EQ(str(t.GetItemByName(QStringLiteral("备注"))->GetValueText()), "");
    }
}

TEST(InputRights, MarkValues)
{
    // kInputRightMark selects which mark is read. The value is the text between the colon and the
    // first closing brace.
    const QStringView in = kInputRightMark;
    EXPECT_EQ(RightMarkValue(QStringLiteral("{录入权限:仅系统管理员}"), in), QStringLiteral("仅系统管理员"));
    // An input mark with nothing after the colon gives an empty but present QString, not nullopt.
    // The edit mark in front of it is skipped.
    EXPECT_EQ(RightMarkValue(QStringLiteral("前{编辑权限:所有人}后{录入权限:}"), in), QString());
    EXPECT_EQ(RightMarkValue(QStringLiteral("{录入权限:仅系统管理员"), in), std::nullopt); // never closed
    EXPECT_EQ(RightMarkValue(QStringLiteral("{编辑权限:仅系统管理员}"), in), std::nullopt);
    EXPECT_EQ(RightMarkValue(QString(), in), std::nullopt);
    // With two input marks the first one wins, and its value ends at the first closing brace.
    EXPECT_EQ(RightMarkValue(QStringLiteral("{录入权限:甲}}{录入权限:乙}"), in), QStringLiteral("甲"));
}

TEST(InputRights, WhoMayFillInAnItem)
{
    // admin: the user is an administrator; saved: the bill was saved before; hadValue: the item
    // held a value; can: the expected answer.
    struct Case {
        const char* additional;
        int kind;
        bool admin, saved, hadValue, can;
    };
    const Case cases[] = {
        {"", itEdit, false, false, false, true},
        {"{录入权限:仅系统管理员}", itEdit, false, false, false, false},
        {"{录入权限:仅系统管理员}", itEdit, true, false, false, true},
        {"{录入权限:所有用户}", itEdit, false, false, false, true},
        {"{录入权限:仅系统管理员 }", itEdit, false, false, false, true}, // exact value only
        {"{编辑权限:仅系统管理员}", itEdit, false, false, false, true},  // a fresh bill reads the input mark
        // A saved bill: items with a value are governed by the edit mark, the others by the input mark.
        {"{编辑权限:仅系统管理员}", itEdit, false, true, true, false},
        {"{编辑权限:仅系统管理员}", itEdit, false, true, false, true},
        {"{录入权限:仅系统管理员}", itEdit, false, true, false, false},
        {"{录入权限:仅系统管理员}", itEdit, false, true, true, true},
        // Grids: always in a saved bill, by the input mark in a fresh one.
        {"{录入权限:仅系统管理员}{编辑权限:仅系统管理员}", itGrid, false, true, true, true},
        {"{录入权限:仅系统管理员}", itGrid, false, false, false, false},
    };
    // Several cases share the same mark text, so the trace only narrows a failure down to the rows
    // with that text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.additional);
        // Each case builds a fresh item of its kind, so no mark carries over from an earlier case.
        std::unique_ptr<TZqItem> item = CreateItem(c.kind, true);
        item->Additional = QString::fromUtf8(c.additional);
        EXPECT_EQ(CanInputItem(*item, c.admin, c.saved, c.hadValue), c.can);
    }
}

// "必填" refuses the print while the item is empty, kind by kind; an item not
// marked, or hidden (nobody could fill it), never does. (A serial number always
// holds its number once the bill is reset.)
TEST(RequiredItems, EmptyOnesAreNamedKindByKind)
{
    struct Case {
        int kind;
        const char* value;
        bool empty;
    };
    const Case cases[] = {
        {itEdit, "", true},
        {itEdit, "  ", true},
        {itEdit, "王芳", false},
        {itCombobox, "", true},
        {itCombobox, "货款", false},
        {itDate, "", true},
        {itDate, "2024-05-10", false},
        {itCurrency, "", true},
        {itCurrency, "12.5", false},
        {itUpperCurrency, "", true},
        {itUpperCurrency, "12", false},
        {itCheck, "False", true},
        {itCheck, "True", false},
        {itPostalCode, "", true},
        {itPostalCode, "310012", false},
        {itPassword, "", true},
        {itPassword, "123456", false},
        {itBarcod, "", true},
        {itBarcod, "6901234567892", false},

        {itSNEdit, "7", false},
    };
    // Each case gets a fresh template with the required item and an unmarked, empty edit. The
    // unmarked edit must never appear in the report.
    for (const Case& c : cases) {
        TZqTemplate t;
        t.TempWidth = 600;
        t.TempHeight = 300;
        TZqItem* required = addItem<TZqItem>(t, c.kind, QStringLiteral("必填项"), 20);
        required->NotAllowEmpty = 1;
        addItem<TZqItem>(t, itEdit, QStringLiteral("可空"), 60);
        // A check item counts as empty for "False" and filled for "True". An edit holding only
        // spaces counts as empty.
        required->SetValueText(QString::fromUtf8(c.value));
        const QStringList expected = c.empty ? QStringList{QStringLiteral("必填项")} : QStringList();
        EXPECT_EQ(EmptyRequiredItems(t), expected) << ItemKindName(c.kind).toStdString() << " '" << c.value << "'";
        // Once hidden, the same item is never reported, whatever its value, since nobody could
        // fill it.
        required->Visible = 0;
        EXPECT_TRUE(EmptyRequiredItems(t).isEmpty()) << ItemKindName(c.kind).toStdString();
    }
    // A heading ending in CRLF, then the names joined by the ideographic comma. An empty list
    // gives an empty message, which callers can test for.
    EXPECT_EQ(str(EmptyRequiredMessage({QStringLiteral("收款人"), QStringLiteral("金额小写")})),
              "以下必填项目还没有填写，不能打印：\r\n收款人、金额小写");
    EXPECT_TRUE(EmptyRequiredMessage({}).isEmpty());
}

// The open bills written at a moment's notice and read back; a damaged file
// is an error, never taken for "no bills".
TEST(BillDrafts, RoundTripAndDamage)
{
    // One draft has an id and no file, the other a file path with a space and no id. A line value
    // may itself contain '=' after the first one.
    const QList<BillDraft> bills = {
        {QStringLiteral("3F2A"),
         {},
         QStringLiteral("销售发票"),
         {QStringLiteral("数量1=20"), QStringLiteral("备注=a=b")}},
        {{}, QStringLiteral("/home/clerk/单据 一.tpl"), QStringLiteral("单据 一"), {}},
    };
    // Writing then reading must give back an equal list, order included.
    EXPECT_EQ(readBillDrafts(writeBillDrafts(bills)), bills);
    // An empty list also round-trips, so "no bills" has a valid form of its own, distinct from
    // damage.
    EXPECT_TRUE(readBillDrafts(writeBillDrafts({})).isEmpty());
    // Rejected inputs: empty bytes, truncated JSON, a top-level array, an entry with only a name,
    // and an entry with both an id and a file.
    for (const char* damaged : {"", "{\"Bills\": [", "[]", "{\"Bills\": [{\"Name\": \"x\"}]}",
                                "{\"Bills\": [{\"Id\": \"a\", \"File\": \"/b.tpl\"}]}"})
        EXPECT_THROW(readBillDrafts(QByteArray(damaged)), Error) << damaged;
    // One file per user, whatever the name holds.
    EXPECT_NE(billDraftsFile(QStringLiteral("/d"), QStringLiteral("admin")),
              billDraftsFile(QStringLiteral("/d"), QStringLiteral("王芳")));
    // A user name with path separators still gives a file directly in the given folder, under the
    // fixed prefix.
    EXPECT_TRUE(
        billDraftsFile(QStringLiteral("/d"), QStringLiteral("../x/y")).startsWith(QStringLiteral("/d/OpenBills-")));
}

TEST(DatePick, StartAndResult)
{
    // now supplies the day and the time wherever the start text lacks or garbles them.
    const QDateTime now(QDate(2024, 5, 10), QTime(8, 7, 6));
    struct Start {
        const char* value;
        bool withTime;
        QDate day;
        const char* time;
    };
    // Each row gives the text, whether the item holds a time, and the expected day and time. A bad
    // date part falls back to today but keeps a readable time, as with "13:00".
    const Start starts[] = {
        {"2023-1-2", false, {2023, 1, 2}, "08:07:06"},
        {"不是日期", false, {2024, 5, 10}, "08:07:06"},
        {"2023-01-02 13:14:15", true, {2023, 1, 2}, "13:14:15"},
        {"2023-01-02", true, {2023, 1, 2}, "08:07:06"},
        {"坏 13:00", true, {2024, 5, 10}, "13:00"},
        {"", true, {2024, 5, 10}, "08:07:06"},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.value);
        const DatePickStart st = DatePickStartOf(QString::fromUtf8(s.value), s.withTime, now);
        EXPECT_EQ(st.Day, s.day);
        EXPECT_EQ(str(st.Time), s.time);
    }
    const QDate d(2024, 3, 4);
    // Without time, the time text is ignored. With time, the hour is zero-padded and missing
    // seconds become 00. An hour of 25 or a null text gives nullopt.
    EXPECT_EQ(DatePickResult(d, false, QStringLiteral("无所谓")), QStringLiteral("2024-03-04"));
    EXPECT_EQ(DatePickResult(d, true, QStringLiteral("9:05:01")), QStringLiteral("2024-03-04 09:05:01"));
    EXPECT_EQ(DatePickResult(d, true, QStringLiteral("9:05")), QStringLiteral("2024-03-04 09:05:00"));
    EXPECT_EQ(DatePickResult(d, true, QStringLiteral("25:00:00")), std::nullopt);
    EXPECT_EQ(DatePickResult(d, true, QString()), std::nullopt);
}

TEST(Branding, ReadsTheTextsAndTheLogoAndSurvivesDamage)
{
    // Nine texts, with empty slots in between, so the round trip must keep every slot in place.
    Branding b;
    b.Texts = {QStringLiteral("票据打印"),
               QStringLiteral("https://example.org"),
               {},
               QStringLiteral("a@example.org"),
               QStringLiteral("400-000"),
               QStringLiteral("某公司"),
               QStringLiteral("监制者"),
               {},
               {}};
    // Only the logo's size is compared after reading back.
    b.Logo = QImage(16, 8, QImage::Format_RGB32);
    b.Logo.fill(Qt::red);
    const QByteArray bytes = b.toBytes();
    const Branding r = Branding::fromBytes(bytes);
    EXPECT_EQ(r.Texts, b.Texts);
    EXPECT_EQ(r.Logo.size(), QSize(16, 8));
    // The texts are scrambled in the file.
    EXPECT_EQ(bytes.indexOf(QByteArrayLiteral("example.org")), -1);

    // Bad inputs: empty bytes, the first nine bytes only, the real bytes with their first four
    // replaced, and a short hand-made record. Each must give the default branding rather than
    // throw.
    for (const QByteArray& bad : {QByteArray(), bytes.left(9), QByteArray("\xff\xff\xff\x7f", 4) + bytes.mid(4),
                                  QByteArray("\x02\x00\x00\x00\x01\x01", 6)}) {
        const Branding d = Branding::fromBytes(bad);
        // A failed read still has all nine text slots, so text() looked up by index stays in
        // range.
        EXPECT_EQ(d.Texts.size(), 9);
        EXPECT_TRUE(d.text(Branding::ProductTitle).isEmpty());
        EXPECT_TRUE(d.Logo.isNull());
    }
}

TEST(Branding, TheShippedFileNamesTheProduct)
{
    // ZQBP_SOURCE_DIR is a compile-time define, so the test reads the branding file shipped with
    // the program from the source tree.
    const Branding b = Branding::load(QStringLiteral(ZQBP_SOURCE_DIR "/apps/zqbp/zqbp.oi"));
    EXPECT_EQ(str(b.text(Branding::ProductTitle)), "票据打印");
    EXPECT_FALSE(b.text(Branding::Copyright).isEmpty());
}

TEST(MainActions, EnablingTable)
{
    using A = MainAction;
    struct Case {
        const char* what;
        MainWindowState s;
        A action;
        ActionState want;
    };
    // Each state keeps MainWindowState's defaults except the fields set below. The `none` rows
    // show those defaults: no bill, not busy, panels shown, toggles off, 100% zoom.
    MainWindowState none, bill, busy, hidden, toggles;
    bill.HasBill = true;
    busy.HasBill = true;
    busy.Busy = true;
    hidden.LibraryVisible = hidden.MainToolbarVisible = hidden.StatusBarVisible = false;
    toggles.IterativeOpenTmpl = toggles.IterativeExec = toggles.AutoUpdatePreset = true;
    hidden.TmplToolbarVisible = false;
    MainWindowState zoomed, branded;
    zoomed.ZoomPercent = 60;
    branded.HasHomePage = branded.HasEmail = true;
    // Each want is {enabled, checked}. Print and Reset stay enabled without a bill so that they
    // can tell the user what to do.
    const Case cases[] = {
        {"print without a bill tells the user what to do", none, A::Print, {true, false}},
        {"reset without a bill likewise", none, A::Reset, {true, false}},
        {"nothing to close", none, A::CloseBill, {false, false}},
        {"a bill to close", bill, A::CloseBill, {true, false}},
        {"no second print while one runs", busy, A::Print, {false, false}},
        {"no reset while printing", busy, A::Reset, {false, false}},
        {"no close while printing", busy, A::CloseBill, {false, false}},
        {"no exit while printing", busy, A::Exit, {false, false}},
        {"library shown", none, A::ShowLibrary, {true, true}},
        {"library hidden", hidden, A::ShowLibrary, {true, false}},
        {"toolbar hidden", hidden, A::MainToolbar, {true, false}},
        {"status bar hidden", hidden, A::StatusBar, {true, false}},
        {"status bar shown", none, A::StatusBar, {true, true}},
        {"open twice off", none, A::IterativeOpenTmpl, {true, false}},
        {"open twice on", toggles, A::IterativeOpenTmpl, {true, true}},
        {"several copies on", toggles, A::IterativeExec, {true, true}},
        {"users", none, A::Users, {true, false}},
        {"actual size checked at start", none, A::Zoom100, {true, true}},
        {"the active tab's scale checked", zoomed, A::Zoom60, {true, true}},
        {"other scales not", zoomed, A::Zoom100, {true, false}},
        {"no web site without the branding text", none, A::HomePage, {false, false}},
        {"a web site with it", branded, A::HomePage, {true, false}},
        {"no mail without the branding text", none, A::ContactUs, {false, false}},
        {"no batch print while printing", busy, A::BatchPrint, {false, false}},
        {"preset toggle", toggles, A::AutoUpdatePreset, {true, true}},
        {"template toolbar hidden", hidden, A::TmplToolbar, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is a table indexed by the action's integer value.
        EXPECT_EQ(ComputeMainActions(c.s)[static_cast<int>(c.action)], c.want);
    }
}

TEST(SingleInstance, ALaterStartHandsOverItsCommandLine)
{
    QTemporaryDir dir;
    // The first instance on a folder finds no listener, so handOverOrListen returns false and
    // starts listening.
    SingleInstance first(dir.path());
    QStringList received;
    // OnActivate is set before listening, so no handed-over command line can arrive unseen.
    first.OnActivate = [&](const QStringList& args) { received = args; };
    ASSERT_FALSE(first.handOverOrListen({QStringLiteral("zqbp")}));

    SingleInstance second(dir.path());
    const QStringList args{QStringLiteral("zqbp"), QStringLiteral("/tmp/账单 1.tpl")};
    // A second instance on the same folder finds the listener, sends its arguments and returns
    // true, meaning the caller should stop.
    EXPECT_TRUE(second.handOverOrListen(args));
    QElapsedTimer t;
    t.start();
    // The hand-over arrives through the event loop, so events are pumped until it comes or 5
    // seconds pass.
    while (received.isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The arguments arrive intact, including a non-ASCII path with a space.
    EXPECT_EQ(received, args);

    // Another data folder is another program.
    QTemporaryDir other;
    // The listener's name depends on the data folder, so another folder finds no listener and
    // starts its own.
    SingleInstance third(other.path());
    EXPECT_FALSE(third.handOverOrListen({QStringLiteral("zqbp")}));
}

TEST(SingleInstance, StrayBytesOnTheSocketAreIgnored)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    int calls = 0;
    first.OnActivate = [&](const QStringList&) { ++calls; };
    ASSERT_FALSE(first.handOverOrListen({}));
    QLocalSocket s;
    // The test connects straight to the listener's socket, without going through handOverOrListen.
    s.connectToServer(first.serverName());
    ASSERT_TRUE(s.waitForConnected(3000));
    // Sixty-four bytes that do not form a hand-over message.
    s.write(QByteArray(64, '\xff'));
    s.waitForBytesWritten(3000);
    s.disconnectFromServer();
    QElapsedTimer t;
    t.start();
    // Events are pumped for 300 ms, giving the listener time to read and drop the bytes before the
    // call count is checked.
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 0);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the GUI application start without a display. A platform the
    // caller chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is created before any test runs, so the tests that pump events and
    // use local sockets have an application instance.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
