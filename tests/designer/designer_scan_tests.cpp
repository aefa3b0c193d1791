// "从扫描件创建" in the designer: the page replaced by the recognised template
// in one undo step, its proposals selected over the straightened scan; asked
// first over a page with items; a scan that cannot be read changes nothing.
#include "FormPainter.h"
#include "ScriptedDesignerQuestions.h"
#include "base/Error.h"
#include "designer/ui/DesignerWindow.h"
#include "model/ZqTemplate.h"
#include "view/DesignDoc.h"
#include "view/ZqWnd.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq::testforms;

namespace {

class DesignerFromScan : public ::testing::Test {
protected:
    // Creates one QApplication for the whole suite. argc and argv are static because QApplication
    // keeps references to them for as long as it lives, and the static app outlives every test in
    // the suite.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "designer_scan_tests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }

    // Writes a clean simulated scan of the named form's description as a PNG in this test's
    // temporary directory and returns its path. Calling it again with another form gives a second
    // file, so one test can feed the designer two different scans.
    QString scanFile(const QString& form)
    {
        const QString path = m_dir.filePath(form + QStringLiteral(".png"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(SimulateScan(LoadDescription(form), ScanKind::Clean));
        return path;
    }

    // Removed with its files when the fixture is destroyed, so each test starts with no scan files
    // of its own.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DesignerFromScan, ProposalsAreSelectedOverTheStraightenedScan)
{
    TScriptedDesignerQuestions q;
    TfrmTempDesign w(nullptr, nullptr, &q);
    TScanSourceFields source;
    source.File = scanFile(QStringLiteral("receipt"));
    w.FromScanWith(source);
    const TZqTemplate& t = w.Surface().Template();
    EXPECT_TRUE(q.shown.isEmpty()) << q.shown.join(u'\n').toStdString(); // an empty page is not asked about
    // The receipt's description yields seven proposals, and every one of them is left selected
    // after the page is replaced.
    EXPECT_EQ(t.ItemCount(), 7);
    EXPECT_TRUE(t.HasBkPic());
    EXPECT_EQ(w.Document().SelectedCount(), t.ItemCount());
    EXPECT_NE(t.GetItemByName(QStringLiteral("今收到")), nullptr);
    // One step back brings the empty page back.
    w.Document().UndoStack().undo();
    EXPECT_EQ(w.Surface().Template().ItemCount(), 0);
}

TEST_F(DesignerFromScan, APageWithItemsIsAskedAboutFirst)
{
    TScriptedDesignerQuestions q;
    TfrmTempDesign w(nullptr, nullptr, &q);
    TScanSourceFields source;
    source.File = scanFile(QStringLiteral("delivery-note"));
    w.FromScanWith(source);
    const int items = w.Surface().Template().ItemCount();
    ASSERT_GT(items, 0);
    // The single scripted answer declines the replace question asked before the second scan, so
    // the page must keep the delivery note's items.
    q.yesNo = {false};
    source.File = scanFile(QStringLiteral("receipt"));
    w.FromScanWith(source);
    // Exactly one question was asked, because the first scan went onto an empty page.
    ASSERT_EQ(q.shown.size(), 1);
    EXPECT_TRUE(q.shown[0].contains(QStringLiteral("替换当前页面"))) << q.shown[0].toStdString();
    EXPECT_EQ(w.Surface().Template().ItemCount(), items);
    EXPECT_NE(w.Surface().Template().GetItemByName(QStringLiteral("收货人")), nullptr);
}

TEST_F(DesignerFromScan, AnUnreadableScanChangesNothing)
{
    TScriptedDesignerQuestions q;
    TfrmTempDesign w(nullptr, nullptr, &q);
    TScanSourceFields source;
    // The file is never written, so reading it fails, and the throw must leave the page, its
    // background and the undo stack as they were.
    source.File = m_dir.filePath(QStringLiteral("missing.png"));
    EXPECT_THROW(w.FromScanWith(source), zq::Error);
    EXPECT_EQ(w.Surface().Template().ItemCount(), 0);
    EXPECT_FALSE(w.Surface().Template().HasBkPic());
    EXPECT_FALSE(w.Document().UndoStack().canUndo());
}

TEST(ScanSource, TheDialogsFieldsAreCheckedBeforeAnythingIsRead)
{
    // Each case gives the dialog's fields and the expected problem text. For accepted cases it
    // also gives the resolution and paper width written into the options, and the scanner
    // resolution.
    struct Case {
        const char* what;
        TScanSourceFields f;
        const char* problem; // nullptr: accepted
        double dpi, paperW;
        int scanDpi;
    };
    // Builds the fields of a file source, with false as the scanner flag. A resolution or paper
    // size left empty stays unset.
    auto file = [](QString dpi, QString w = {}, QString h = {}) {
        return TScanSourceFields{false, QStringLiteral("a.png"), {}, dpi, w, h};
    };
    // Builds a scanner source with a device and a resolution, and with no file or paper size.
    auto scanner = [](QString device, QString dpi) { return TScanSourceFields{true, {}, device, dpi, {}, {}}; };
    // A file whose resolution is 按文件记录 keeps dpi 0. A scanner given no resolution gets 300, while
    // 600 falls outside its 200 to 300 range. A width without a height is refused, and so is a 5
    // mm side.
    const Case cases[] = {
        {"file, its own resolution", file(QStringLiteral("按文件记录")), nullptr, 0, 0, 0},
        {"file at 600 dpi", file(QStringLiteral("600")), nullptr, 600, 0, 0},
        {"file with paper size", file({}, QStringLiteral("210"), QStringLiteral("99")), nullptr, 0, 210, 0},
        {"no file", TScanSourceFields{}, "请选择扫描件文件", 0, 0, 0},
        {"resolution not a number", file(QStringLiteral("高")), "分辨率应在 50 到 1200", 0, 0, 0},
        {"resolution too low", file(QStringLiteral("20")), "分辨率应在 50 到 1200", 0, 0, 0},
        {"width without height", file({}, QStringLiteral("210")), "纸张尺寸", 0, 0, 0},
        {"paper of 5 mm", file({}, QStringLiteral("5"), QStringLiteral("99")), "纸张尺寸", 0, 0, 0},
        {"scanner at 300", scanner(QStringLiteral("test:0"), QStringLiteral("300")), nullptr, 0, 0, 300},
        {"scanner, no resolution", scanner(QStringLiteral("test:0"), QStringLiteral("按文件记录")), nullptr, 0, 0, 300},
        {"scanner at 600", scanner(QStringLiteral("test:0"), QStringLiteral("600")), "分辨率应在 200 到 300", 0, 0, 0},
        {"no scanner chosen", scanner(QString(), QStringLiteral("300")), "请选择扫描仪", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh options and scanDpi are made for each case, so an accepted case shows only what
        // CheckScanSource wrote. A refused case is checked only by its text appearing in the
        // message.
        zq::rec::Options o;
        int scanDpi = 0;
        const auto problem = CheckScanSource(c.f, o, scanDpi);
        if (!c.problem) {
            EXPECT_FALSE(problem) << problem->toStdString();
            EXPECT_EQ(o.dpi, c.dpi);
            EXPECT_EQ(o.paperWidthMm, c.paperW);
            EXPECT_EQ(scanDpi, c.scanDpi);
        } else {
            ASSERT_TRUE(problem);
            EXPECT_TRUE(problem->contains(QString::fromUtf8(c.problem))) << problem->toStdString();
        }
    }
}
