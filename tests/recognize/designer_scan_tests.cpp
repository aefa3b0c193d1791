// "从扫描件创建" in the designer: the page replaced by the recognised template
// in one undo step, its proposals selected over the straightened scan; asked
// first over a page with items; a scan that cannot be read changes nothing.
#include "FormPainter.h"
#include "ScriptedDesignerQuestions.h"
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
    // The widget-based designer needs a QApplication. The static one is built on the first suite
    // setup and lives until the program ends.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "designer_scan_tests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }

    // Writes the clean simulated scan of the named form into this test's temporary folder and
    // returns its path, so the designer reads it from disk as it would a user's file.
    QString scanFile(const QString& form)
    {
        const QString path = m_dir.filePath(form + QStringLiteral(".png"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(SimulateScan(LoadDescription(form), ScanKind::Clean));
        return path;
    }

    // Each test gets its own fixture and so its own folder, which is removed with the fixture.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DesignerFromScan, ProposalsAreSelectedOverTheStraightenedScan)
{
    // Scripted answers to the designer's questions; shown collects the text of each question
    // asked.
    TScriptedDesignerQuestions q;
    TfrmTempDesign w(nullptr, nullptr, &q);
    TScanSourceFields source;
    source.File = scanFile(QStringLiteral("receipt"));
    w.FromScanWith(source);
    const TZqTemplate& t = w.Surface().Template();
    EXPECT_TRUE(q.shown.isEmpty()) << q.shown.join(u'\n').toStdString(); // an empty page is not asked about
    // The receipt's recognised template gives seven items, and the next checks expect the
    // background picture set and all items selected.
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
    // Scripts a no to the next yes/no question, so the replacement is declined and the delivery
    // note's items must stay.
    q.yesNo = {false};
    source.File = scanFile(QStringLiteral("receipt"));
    w.FromScanWith(source);
    // Exactly one question, the replace prompt; the first import over the empty page asked none.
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
    source.File = m_dir.filePath(QStringLiteral("missing.png"));
    // A missing file must throw before anything is touched, leaving no items, no background
    // picture and no undo step.
    EXPECT_THROW(w.FromScanWith(source), zq::Error);
    EXPECT_EQ(w.Surface().Template().ItemCount(), 0);
    EXPECT_FALSE(w.Surface().Template().HasBkPic());
    EXPECT_FALSE(w.Document().UndoStack().canUndo());
}
