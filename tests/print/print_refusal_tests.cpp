// The print run never reports success for wrong paper: what the bill shows is
// what the page gets, for every item kind; items that would fall off the
// paper, scheme codes out of range and unwritable targets are refused with
// their reason, and nothing of the target file is left behind.
#include "PrintFixture.h"

#include "base/Error.h"
#include "model/TemplatePaint.h"
#include "model/ZqBarcode.h"
#include "model/ZqComboBox.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqPicture.h"
#include "model/ZqSNEdit.h"
#include "model/ZqSmallInputs.h"
#include "platform/RecordingCanvas.h"
#include "print/PrintRun.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"
#include "tests/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <functional>

using namespace zq;
using namespace zqp;

namespace {

// Every test gets a fresh temporary folder holding the ini, template, scheme and output paths.
// `finished` counts OnPrintFinish calls, so a refused run can be shown never to have reported
// completion.
struct Run : ::testing::Test {
    QTemporaryDir dir;
    TZqBPPrtPara para;
    int finished = 0;
    void SetUp() override
    {
        // Clears any printer source a test installed, so a fake printer such as LetterPrinter
        // cannot leak into the next test.
        SetZqPrinterSource(nullptr);
        para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
        para.TemplateFileName = dir.filePath(QStringLiteral("t.tpl"));
        para.FormatFileName = dir.filePath(QStringLiteral("t.sch"));
        para.OutputFile = dir.filePath(QStringLiteral("out.pdf"));
        // Default scheme: orientation code 1, feed code 0, A4 on the PDF target. Tests that need
        // other codes call scheme() again, and each call overwrites the scheme in the same ini
        // file.
        scheme(1, 0, QStringLiteral("A4"));
    }
    void scheme(int orientation, int feed, const QString& paper)
    {
        PrintScheme s;
        s.PrinterName = QString::fromUtf16(kPdfTarget);
        s.AutoPaper = false;
        s.PaperName = paper;
        s.Orientation = orientation;
        s.FeedPosition = feed;
        Settings(para.IniFileName).setPrintScheme(s);
    }
    // The template saved as the bill's file, and one page of values typed as
    // name=value lines into the data-entry copy of it.
    TZqPage fill(TZqTemplate& t, const QStringList& lines, TZqTemplate& entry)
    {
        // The run reads the template from TemplateFileName, so it is saved first. The entry copy
        // is reloaded from that same file, which makes the returned values belong to the template
        // the run will load.
        t.SaveToFile(para.TemplateFileName);
        entry.LoadFromFile(para.TemplateFileName);
        entry.SetNameValues(lines);
        entry.EvaluateAll();
        return entry.GetItemValues();
    }
    std::unique_ptr<TZqPrintSession> session(const QList<TZqPage>& pages)
    {
        // Pages travel to the session through para. Set the pages before constructing the session.
        para.Pages = pages;
        // Tests assign para.OutputFile after the session exists and expect Print to write there.
        // Saving the path and putting it back after Prepare keeps the fixture's path whatever
        // Prepare left in para.
        const QString out = para.OutputFile;
        auto run = std::make_unique<TZqPrintSession>(para);
        // Captures the fixture, which outlives every run it creates.
        run->OnPrintFinish = [this](const QList<TZqPage>&) { ++finished; };
        run->Prepare();
        para.OutputFile = out;
        return run;
    }
    QStringList leftovers() const
    {
        // Looks for "*.part-*" files in the output file's folder. Any match means a half-written
        // target was left behind.
        return QDir(QFileInfo(para.OutputFile).absolutePath()).entryList({QStringLiteral("*.part-*")}, QDir::Files);
    }
};

// The texts drawn, sorted: cut dates and amounts draw the same texts part by part.
QStringList drawnTexts(const RecordingCanvas& c)
{
    // Blank texts are dropped and the rest sorted, so two canvases match when they draw the same
    // texts in any order. For example, a cut amount may draw its digits in a different order on
    // each canvas.
    QStringList t;
    for (const auto& op : c.ops(RecordingCanvas::Kind::Text))
        if (!op.text.trimmed().isEmpty())
            t.append(op.text);
    std::sort(t.begin(), t.end());
    return t;
}
// Everything else drawn, as text, in order (the page's white fill left out).
QStringList drawnShapes(const RecordingCanvas& c, const QRect& page)
{
    // Each op that is not text becomes one line, "<kind> x,y,w,h", followed by its points as
    // "x:y". The list keeps drawing order, so the comparison also checks the order of the shapes.
    QStringList s;
    for (const auto& op : c.ops()) {
        // Only a fill covering exactly the given page rectangle is skipped. A fill of any other
        // size is still compared.
        if (op.kind == RecordingCanvas::Kind::Text || (op.kind == RecordingCanvas::Kind::Fill && op.rect == page))
            continue;
        QString line = QString::number(int(op.kind)) + u' ' + QString::number(op.rect.x()) + u','
                       + QString::number(op.rect.y()) + u',' + QString::number(op.rect.width()) + u','
                       + QString::number(op.rect.height());
        for (QPoint p : op.points)
            line += QStringLiteral(" %1:%2").arg(p.x()).arg(p.y());
        s.append(line);
    }
    return s;
}

// The first character lies outside the Basic Multilingual Plane, so QString stores it as two
// UTF-16 units. Printing must not split or replace it.
const QString kOutsideGbk = QStringLiteral("𠮷野家餐饮有限公司");

} // namespace

TEST_F(Run, PrintShowsExactlyWhatTheBillShowsForEveryKind)
{
    // `cut` marks items the printing surface draws in parts. Their shapes are not compared, only
    // their sorted texts. mustShow and mustNotShow are substrings checked against the paper's
    // texts in drawing order.
    struct Case {
        const char* name;
        std::function<void(TZqTemplate&)> build; // one item named "X"
        QStringList values;
        bool cut = false; // the surface cuts it into parts: compare the texts only
        QStringList mustShow = {};
        QStringList mustNotShow = {};
    };
    // Builds a one-item template: item "X" at (20,30), 300 by 40, with PrintSelf set. An optional
    // callback then adjusts the item.
    auto item = [](int kind, std::function<void(TZqItem&)> more = {}) {
        return [kind, more](TZqTemplate& t) {
            TZqItem* it = addItem<TZqItem>(t, kind, QStringLiteral("X"), 20, 30, 300, 40);
            it->PrintSelf = 1;
            if (more)
                more(*it);
        };
    };
    // These are texts an empty or left-out date must not print. The three empty-date cases list
    // them as mustNotShow.
    const QStringList years{QStringLiteral("壹捌玖玖"), QStringLiteral("1899"), QStringLiteral("12"),
                            QStringLiteral("30")};
    const std::vector<Case> cases = {
        {"line", item(itLine), {}},
        {"rectangle", item(itRect), {}},
        {"label",
         item(itLabel, [](TZqItem& i) { static_cast<TZqLabel&>(i).Caption = QStringLiteral("标签"); }),
         {},
         false,
         {QStringLiteral("标签")}},
        {"edit outside GBK",
         item(itEdit),
         {QStringLiteral("X=") + kOutsideGbk},
         false,
         {kOutsideGbk},
         {QStringLiteral("?")}},
        {"combo box outside GBK", item(itCombobox), {QStringLiteral("X=") + kOutsideGbk}, false, {kOutsideGbk}},
        {"date left out, cut", item(itDate), {}, true, {}, years},
        {"date empty, cut", item(itDate), {QStringLiteral("X=")}, true, {}, years},
        {"date empty, whole",
         item(itDate, [](TZqItem& i) { static_cast<TZqDate&>(i).PrintColumn = 1; }),
         {QStringLiteral("X=")},
         false,
         {},
         years},
        {"date",
         item(itDate, [](TZqItem& i) { static_cast<TZqDate&>(i).Format = 3; }),
         {QStringLiteral("X=2026-12-10")},
         true},
        {"amount",
         item(itCurrency,
              [](TZqItem& i) {
                  auto& c = static_cast<TZqCurrency&>(i);
                  c.High = 8;
                  c.Low = 0;
              }),
         {QStringLiteral("X=1234.5")},
         true,
         {QStringLiteral("5")}},
        {"amount empty", item(itCurrency), {QStringLiteral("X=")}, true},
        {"barcode", item(itBarcod), {QStringLiteral("X=123456")}},
        {"picture", item(itPicture), {}},
        {"capital amount", item(itUpperCurrency), {QStringLiteral("X=12345.6")}},
        {"check mark", item(itCheck), {QStringLiteral("X=是")}},
        {"postal code", item(itPostalCode), {QStringLiteral("X=310000")}, false, {QStringLiteral("3")}},
        {"serial number", item(itSNEdit), {QStringLiteral("X=42")}},
        {"grid",
         [](TZqTemplate& t) {
             // The grid is 2 by 3, and values address its cells as "X_i_j". One cell is a date
             // cell left empty, so the grid covers both a text outside GBK and an empty date in
             // one item.
             auto* g = addItem<TZQGridEx>(t, itGrid, QStringLiteral("X"), 20, 30, 300, 60);
             g->PrintSelf = 1;
             g->InitGrid(2, 3);
             g->Cell(1, 1)->CellType = ctDate;
         },
         {QStringLiteral("X_0_1=") + kOutsideGbk, QStringLiteral("X_1_1=")},
         false,
         {kOutsideGbk}},
    };
    // Each case paints the filled entry copy as the bill in dmPrint mode, then replays the run's
    // surface onto a second canvas. Sorted texts must match in every case. Shapes, in order, must
    // match for uncut cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZqTemplate t, entry;
        c.build(t);
        // Each case builds fresh templates but writes to the same TemplateFileName, so the
        // previous case's file is overwritten before use.
        const TZqPage page = fill(t, c.values, entry);
        RecordingCanvas bill, paper;
        PaintTemplate(entry, bill, dmPrint);
        auto run = session({page});
        run->Surface().PrintTo(paper, 0, 0, false);
        const QStringList shown = drawnTexts(bill), printed = drawnTexts(paper);
        EXPECT_EQ(printed, shown);
        if (!c.cut)
            EXPECT_EQ(drawnShapes(paper, QRect(0, 0, t.TempWidth, t.TempHeight)),
                      drawnShapes(bill, QRect(0, 0, t.TempWidth, t.TempHeight)));
        // A substring search over the whole text keeps "?" in mustNotShow meaningful even when a
        // replaced character was drawn within a longer text.
        const QString all = paper.texts(); // in drawing order
        for (const QString& s : c.mustShow)
            EXPECT_TRUE(all.contains(s)) << all.toStdString();
        for (const QString& s : c.mustNotShow)
            EXPECT_FALSE(all.contains(s)) << all.toStdString();
    }
}

TEST_F(Run, ItemsOffThePaperAndBadSchemeCodesAreRefusedBeforeSpooling)
{
    struct Case {
        const char* name;
        // The fixture is passed in so a case can rewrite the scheme or calibration in the shared
        // ini file.
        std::function<void(TZqTemplate&, Run&)> setup;
        QStringList expect; // every one in the message
    };
    const std::vector<Case> cases = {
        {"a 2000 pixel tall template on A3",
         [](TZqTemplate& t, Run& r) {
             r.scheme(1, 0, QStringLiteral("A3"));
             // The item at y 1900 lies beyond A3's height in pixels, so the message must name it
             // and the paper. The item at y 10 fits.
             t.TempHeight = 2000;
             addItem<TZqEdit>(t, itEdit, QStringLiteral("上面"), 10, 10, 100, 20)->Value = QStringLiteral("1");
             addItem<TZqEdit>(t, itEdit, QStringLiteral("底部备注"), 10, 1900, 100, 20)->Value = QStringLiteral("2");
         },
         {QStringLiteral("底部备注"), QStringLiteral("A3")}},
        {"a grid whose total is on row 2001",
         [](TZqTemplate& t, Run&) {
             auto* g = addItem<TZQGridEx>(t, itGrid, QStringLiteral("明细"), 10, 10, 200, 100);
             g->PrintSelf = 1;
             g->InitGrid(2, 2001);
             g->Height = 100; // the box shows five rows; the rest, the total among them, still has to reach paper
         },
         {QStringLiteral("明细")}},
        {"a calibration margin of 200 mm",
         [](TZqTemplate& t, Run& r) {
             Calibration c;
             // A portrait left margin of 200 pushes the item at x 10 off the paper. The other
             // margins stay at 40. The message must name the item and mention calibration.
             c.PortraitLeftMargin = 200;
             c.PortraitTopMargin = 40;
             c.LandscapeLeftMargin = c.LandscapeTopMargin = 40;
             Settings(r.para.IniFileName).setCalibration(QString::fromUtf16(kPdfTarget), c);
             addItem<TZqEdit>(t, itEdit, QStringLiteral("收款人"), 10, 10, 100, 20);
         },
         {QStringLiteral("收款人"), QStringLiteral("校准")}},
        {"a direction code of 7",
         [](TZqTemplate& t, Run& r) {
             r.scheme(7, 0, QStringLiteral("A4"));
             addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 10, 10, 100, 20);
         },
         {QStringLiteral("打印方向"), QStringLiteral("7")}},
        {"a feed code of 99",
         [](TZqTemplate& t, Run& r) {
             r.scheme(1, 99, QStringLiteral("A4"));
             addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 10, 10, 100, 20);
         },
         {QStringLiteral("进纸位置"), QStringLiteral("99")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calibration and scheme are reset at the top of each case, because the previous case's
        // setup wrote into the same ini file. Without the reset, a case could be refused for an
        // earlier case's reason.
        Settings(para.IniFileName).setCalibration(QString::fromUtf16(kPdfTarget), Calibration{});
        scheme(1, 0, QStringLiteral("A4"));
        TZqTemplate t, entry;
        c.setup(t, *this);
        // Two pages are printed, so a refusal must come before any page is produced, not after the
        // first one.
        auto run = session({fill(t, {}, entry), fill(t, {}, entry)});
        const QString problem = run->PrintProblem();
        for (const QString& s : c.expect)
            EXPECT_TRUE(problem.contains(s)) << problem.toStdString();
        // Print must throw, and it must carry exactly the message PrintProblem gave. ADD_FAILURE
        // marks a run that returned normally.
        try {
            run->Print();
            ADD_FAILURE() << "printed";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), problem);
        }
        // After a refusal, there is no printed flag, no finish callback, no target file and no
        // part file.
        EXPECT_FALSE(run->Printed());
        EXPECT_EQ(finished, 0);
        EXPECT_FALSE(QFile::exists(para.OutputFile));
        EXPECT_TRUE(leftovers().isEmpty());
    }
    // The settings dialog comes first for codes it can put right.
    scheme(7, 0, QStringLiteral("A4"));
    TZqTemplate t, entry;
    addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 10, 10, 100, 20);
    EXPECT_TRUE(session({fill(t, {}, entry)})->NeedsSettings());
}

// A page value that its item can hold but not print (one kept from an older
// bill) stops the run before the first page, naming the item.
TEST_F(Run, AValueAnItemCannotPrintIsRefusedBeforeSpooling)
{
    scheme(1, 0, QStringLiteral("A4"));
    TZqTemplate t, entry;
    addItem<TZqPassword>(t, itPassword, QStringLiteral("支付密码"), 10, 10, 200, 40);
    TZqPage page = fill(t, {}, entry);
    // The value is put straight into the page after filling, bypassing the entry copy, so the item
    // holds a value that data entry did not produce.
    for (TZqItemValue& v : page)
        if (v.Name == QStringLiteral("支付密码"))
            v.Value = QStringLiteral("8350221644719876");
    // The session is built inside the try, so a refusal thrown by Prepare passes just as one
    // thrown by Print does. Either way the message must name the item.
    try {
        auto run = session({page});
        const QString problem = run->PrintProblem();
        EXPECT_TRUE(problem.contains(QStringLiteral("支付密码"))) << problem.toStdString();
        run->Print();
        ADD_FAILURE() << "printed";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("支付密码"))) << e.message().toStdString();
    }
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(QFile::exists(para.OutputFile));
}

namespace {
// Fake printer source: one printer, "Dots", offering only Letter. The form's sizes are 215900 by
// 279400, and the test's name reads them as micrometres. Custom sizes are off unless `custom` is
// set.
class LetterPrinter : public TZqPrinterSource {
public:
    QStringList PrinterNames() override { return {QStringLiteral("Dots")}; }
    QString DefaultPrinterName() override { return {}; }
    QList<TZqForm> Forms(const QString&) override
    {
        return {TZqForm{QStringLiteral("Letter"), 215900, 279400, {}, {}, {}}};
    }
    QStringList PaperNames(const QString&) override { return {QStringLiteral("Letter")}; }
    QList<int> PaperCodes(const QString&) override { return {1}; }
    int OrientationAngle(const QString&) override { return 90; }
    bool custom = false;
    bool CustomSizes(const QString&) override { return custom; }
};
} // namespace

TEST_F(Run, ThePapersEdgeCountsToTheMicrometre)
{
    // Letter is 215.9 mm wide: 816 pixels, not the 813 of whole millimetres;
    // an item may reach the edge, not pass it.
    SetZqPrinterSource(std::make_unique<LetterPrinter>());
    PrintScheme s;
    s.PrinterName = QStringLiteral("Dots");
    s.AutoPaper = false;
    s.PaperName = QStringLiteral("Letter");
    s.Orientation = 1;
    s.FeedPosition = 0;
    Settings(para.IniFileName).setPrintScheme(s);
    // With right 816, the edit's right edge (x = right − 100, width 100) and the line's start both
    // touch the paper's edge exactly, and nothing is refused. With right 817, both pass it by one
    // pixel and both are named. 816 is 8.5 inches at 96 pixels per inch.
    for (const int right : {816, 817}) {
        SCOPED_TRACE(right);
        TZqTemplate t, entry;
        addItem<TZqEdit>(t, itEdit, QStringLiteral("边上"), right - 100, 10, 100, 20);
        // A line along the top edge: its end points count, not the margin a click may miss it by.
        addItem<TZqItem>(t, itLine, QStringLiteral("顶线"), right, 0, -right, 0)->PrintSelf = 1;
        const QString problem = session({fill(t, {}, entry)})->PrintProblem();
        EXPECT_EQ(problem.contains(QStringLiteral("边上")), right > 816) << problem.toStdString();
        EXPECT_EQ(problem.contains(QStringLiteral("顶线")), right > 816) << problem.toStdString();
    }
    // Puts the default printer source back for the tests that follow.
    SetZqPrinterSource(nullptr);
}

// ---------------------------------------------------------------- the PDF target's file

namespace {

// Characters enough for a font subset larger than 64 KiB.
QString manyCharacters()
{
    QString s;
    // 3000 consecutive CJK ideographs starting at U+4E00. This is enough for the embedded font to
    // outgrow the 64k tmpfs in the full-disk case.
    for (char16_t c = 0x4E00; c < 0x4E00 + 3000; ++c)
        s += QChar(c);
    return s;
}

} // namespace

TEST_F(Run, UnwritableTargetsNameTheCauseAndLeaveNothing)
{
    // Each case sends the output somewhere that cannot take it. The message must give the cause
    // and the target's name "x.pdf", never the temporary ".part-" name.
    struct Case {
        const char* name;
        const char* size; // null: no file system of its own
        bool readOnly;
        QString expect;
    };
    const std::vector<Case> cases = {
        {"a full disk", "64k", false, QStringLiteral("磁盘空间不足")},
        {"read-only media", "64k", true, QStringLiteral("文件夹只读")},
        {"a missing folder", nullptr, false, QStringLiteral("文件夹不存在")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder name depends on readOnly, so the two mounted cases use different paths.
        const QString folder = dir.filePath(QStringLiteral("target-%1").arg(c.readOnly));
        std::unique_ptr<TmpfsMount> m;
        if (c.size) {
            m = std::make_unique<TmpfsMount>(folder, c.size);
            // When a tmpfs cannot be mounted, or cannot be made read-only, the case is reported as
            // skipped and left out instead of failing.
            if (!m->ok() || (c.readOnly && !m->makeReadOnly())) {
                std::cout << "[  SKIPPED ] " << c.name << ": " << TmpfsMount::skipReason() << "\n";
                continue;
            }
        }
        TZqTemplate t, entry;
        // The edit is 700 by 1000, large enough to hold the long text without being refused as off
        // the paper.
        addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 10, 10, 700, 1000);
        auto run = session({fill(t, {QStringLiteral("e=") + manyCharacters()}, entry)});
        // The target is changed after Prepare, so the failure can only come from writing the file.
        // The missing-folder case points into a folder under dir that is never created.
        para.OutputFile = (c.size ? folder : dir.filePath(QStringLiteral("missing"))) + QStringLiteral("/x.pdf");
        try {
            run->Print();
            ADD_FAILURE() << "printed";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(c.expect)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("x.pdf"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral(".part-"))) << e.message().toStdString();
        }
        EXPECT_FALSE(run->Printed());
        // For mounted folders, the listing includes hidden entries. No temporary or partial file
        // may remain, not even a dot-file.
        if (c.size)
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

// A target that is there but no plain file (a device such as /dev/null, a
// pipe, a folder) is refused: the finished file would be renamed over it.
TEST_F(Run, TargetThatIsNoPlainFileIsRefusedAndKept)
{
    TZqTemplate t, entry;
    addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 10, 10, 100, 20);
    const QString pipe = dir.filePath(QStringLiteral("pipe.pdf")), folder = dir.filePath(QStringLiteral("folder.pdf"));
    // The pipe and the folder both exist before printing. Afterwards each must still exist and
    // still not be a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    // A new session per target, with OutputFile set after Prepare. The same template and entry are
    // refilled each round.
    for (const QString& target : {pipe, folder}) {
        auto run = session({fill(t, {QStringLiteral("e=1")}, entry)});
        para.OutputFile = target;
        try {
            run->Print();
            ADD_FAILURE() << "printed to " << target.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("不是普通文件"))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo(target).isFile());
        EXPECT_TRUE(QFileInfo::exists(target));
    }
    // The refused runs must not leave part files next to the targets either.
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Run, StalePartsOfTheSameTargetAreCleared)
{
    TZqTemplate t, entry;
    addItem<TZqEdit>(t, itEdit, QStringLiteral("e"), 10, 10, 100, 20);
    auto run = session({fill(t, {QStringLiteral("e=1")}, entry)});
    // Each touched file is created empty and closed when `f` goes out of scope.
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("out.pdf.part-0123abcd");
    touch("out.pdf.part-deadbeef");
    touch("other.pdf.part-0123abcd"); // another target's
    touch("out.pdf.part-notmine");    // not a name the run makes
    // Printing removes only part files of its own target whose suffix has the form the run
    // creates. Another target's parts, and a suffix of a different form, are kept.
    run->Print();
    EXPECT_TRUE(QFile::exists(para.OutputFile));
    QStringList left = leftovers();
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("other.pdf.part-0123abcd"), QStringLiteral("out.pdf.part-notmine")}));
}

int main(int argc, char** argv)
{
    // Listing the tests runs this too, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set before this line, because the platform plugin is chosen when
    // the application is constructed. Painting and fonts in the tests need the application to
    // exist.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
