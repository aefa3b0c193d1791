// The inspector as a widget: its geometry, mouse and keys, the pick list, the
// grid toolbar, and that every edit lands on the document's undo stack.
#include "designer/ui/CellTypeDialog.h"
#include "designer/ui/GridToolbar.h"
#include "designer/ui/PropertySheet.h"
#include "model/ZqGrid.h"
#include "view/DesignDoc.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zqd;

namespace {

// Wraps QString::fromUtf8 for the Chinese captions, row names and messages used below.
QString u8(const char* s) { return QString::fromUtf8(s); }

TEST(InspGeometry, SplitterEditorButtonsAndPopup)
{
    // Showing a 30 px toolbar moves the splitter 15 px left, from 157 to 142, on a 300 px wide
    // list.
    EXPECT_EQ(TInspGeometry::Splitter(300, 0), 157);
    EXPECT_EQ(TInspGeometry::Splitter(300, 30), 142);
    const struct {
        int x;
        bool zone;
    } zone[] = {{95, false}, {96, true}, {100, true}, {101, true}, {102, false}};
    for (const auto& c : zone)
        EXPECT_EQ(TInspGeometry::InSplitZone(c.x, 100), c.zone) << c.x;
    const struct {
        int x;
        bool ok;
    } drag[] = {{40, false}, {43, false}, {44, true}, {270, true}, {271, false}};
    for (const auto& c : drag)
        EXPECT_EQ(TInspGeometry::SplitterAccepts(c.x, 300), c.ok) << c.x;
    EXPECT_EQ(TInspGeometry::EditorRect(2, 20, 100, 300, peTyped), QRect(102, 40, 198, 19));
    EXPECT_EQ(TInspGeometry::EditorRect(2, 20, 100, 300, peDialog), QRect(102, 40, 182, 18));
    EXPECT_EQ(TInspGeometry::EditorRect(2, 20, 100, 300, pePickList), QRect(102, 40, 182, 18));
    // The button sits in the last 16 px of the row: 300 − 16 = 284.
    EXPECT_EQ(TInspGeometry::ButtonRect(2, 20, 300), QRect(284, 40, 16, 19));
    // The popup is 300 − 100 − 1 = 199 px wide and at most eight entries high plus 2, so 12
    // entries are cut to 8 while 2 entries keep 2.
    EXPECT_EQ(TInspGeometry::PopupSize(12, 16, 300, 100), QSize(199, 8 * 16 + 2));
    EXPECT_EQ(TInspGeometry::PopupSize(2, 16, 300, 100), QSize(199, 2 * 16 + 2));
}

// Every question answered by script; errors recorded.
class Scripted : public TInspDialogs {
public:
    Scripted() : TInspDialogs(nullptr) {}
    QStringList errors, messages;
    void ShowError(const QString& text) override { errors << text; }
    void ShowMessage(const QString& text) override { messages << text; }
    std::optional<bool> AskYesNoCancel(const QString&) override { return std::nullopt; }
    bool InputText(const QString&, const QString&, QString&) override { return false; }
};

class Inspector : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates an edit at (10, 10) to (210, 40), selects it, and then clears the undo stack, so
        // step counts in each test start at zero.
        edit = doc.CreateItem(itEdit, QPoint(10, 10), QPoint(210, 40));
        insp = std::make_unique<TframeInsp>(doc, &ask);
        insp->resize(320, 700);
        insp->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(insp.get()));
        doc.SelectOnly(edit);
        doc.UndoStack().clear();
    }
    QWidget* list() { return insp->ListArea(); }
    // Returns the point at the vertical middle of the given line, at the given x.
    QPoint at(int line, int x) { return QPoint(x, line * insp->RowHeight() + insp->RowHeight() / 2); }
    void click(int line, int x) { QTest::mouseClick(list(), Qt::LeftButton, {}, at(line, x)); }
    int line(const char* group, const char* row) { return insp->LineOf(u8(group), u8(row)); }
    // Expands the position group (it starts collapsed) by its glyph.
    void expandPosition()
    {
        // Clicks the glyph at x 5 only when the group is collapsed, so calling this twice never
        // collapses it again.
        if (!insp->GroupExpanded(0))
            click(0, 5);
    }
    TZqItem* item() { return doc.Template().Item(0); }
    // Selects all text first, so the typed keys replace the editor's text rather than adding to
    // it.
    void type(const QString& text)
    {
        insp->Editor()->selectAll();
        QTest::keyClicks(insp->Editor(), text);
    }

    zqv::TZqDesignDoc doc;
    TZqItem* edit = nullptr;
    Scripted ask;
    std::unique_ptr<TframeInsp> insp;
};

} // namespace

TEST_F(Inspector, HeadingGlyphTogglesAndElsewhereOnlySelects)
{
    const int collapsed = insp->LineCount();
    // Remembers the line of the display group's heading, to check that it moves by the six
    // position rows when the group opens.
    const int below = line("显示", "");
    click(0, 50); // on the heading, away from the glyph
    EXPECT_FALSE(insp->GroupExpanded(0));
    EXPECT_EQ(insp->SelectedLine(), 0);
    click(0, 5);
    EXPECT_TRUE(insp->GroupExpanded(0));
    EXPECT_EQ(insp->LineCount(), collapsed + 6);
    EXPECT_EQ(line("显示", ""), below + 6);
    click(0, 5);
    EXPECT_EQ(insp->LineCount(), collapsed); // the lines below move up again
}

TEST_F(Inspector, TypingCommitsOnEnterAndOnClickingAnotherRow)
{
    expandPosition();
    const int left = line("位置(mm)", "左边距");
    click(left, insp->SplitterPos() + 20);
    EXPECT_EQ(insp->SelectedLine(), left);
    ASSERT_TRUE(insp->Editor()->isVisible());
    EXPECT_EQ(insp->Editor()->geometry(),
              TInspGeometry::EditorRect(left, insp->RowHeight(), insp->SplitterPos(), list()->width(), peTyped));
    // 10 mm is stored as 38 px and shown as 10.05, in one undo step.
    type(QStringLiteral("10"));
    QTest::keyClick(insp->Editor(), Qt::Key_Return);
    EXPECT_EQ(item()->XPos, 38);
    EXPECT_EQ(insp->ValueText(left), u8("10.05"));
    EXPECT_EQ(doc.UndoStack().count(), 1);

    const int top = line("位置(mm)", "上边距");
    click(top, insp->SplitterPos() + 20);
    type(QStringLiteral("5"));
    // Clicking another row commits the typed 5 mm top margin as 18.9 px, rounded to 19.
    click(line("位置(mm)", "宽度"), insp->SplitterPos() + 20); // commits the typed top margin
    EXPECT_EQ(item()->YPos, 19);
    EXPECT_EQ(doc.UndoStack().count(), 2);

    // Leaving the editor (the focus goes to the page) commits too.
    const int width = line("位置(mm)", "宽度");
    insp->Editor()->setFocus();
    type(QStringLiteral("20"));
    insp->Editor()->clearFocus();
    // 20 mm is 75.6 px, stored as 76, which shows as 76 / 3.78 = 20.11.
    EXPECT_EQ(item()->Width, 76);
    EXPECT_EQ(insp->ValueText(width), u8("20.11"));
    EXPECT_EQ(doc.UndoStack().count(), 3);
    // The first undo reverts the width and the second reverts the top margin, back to 10 px, which
    // shows as 10 / 3.78 = 2.65.
    doc.UndoStack().undo();

    // Undo replaces the item; the inspector shows the restored one.
    doc.UndoStack().undo();
    EXPECT_EQ(item()->YPos, 10);
    expandPosition();
    EXPECT_EQ(insp->ValueText(line("位置(mm)", "上边距")), u8("2.65"));
}

TEST_F(Inspector, RefusedValueIsReportedAndTheEditorKeepsIt)
{
    expandPosition();
    const int left = line("位置(mm)", "左边距");
    click(left, insp->SplitterPos() + 20);
    type(QStringLiteral("99999"));
    QTest::keyClick(insp->Editor(), Qt::Key_Return);
    // The refused value is reported once through the dialogs; the item and the undo stack are left
    // untouched, and the text stays selected for correction.
    ASSERT_EQ(ask.errors.size(), 1);
    EXPECT_EQ(item()->XPos, 10);
    EXPECT_EQ(insp->Editor()->selectedText(), QStringLiteral("99999"));
    EXPECT_EQ(doc.UndoStack().count(), 0);
    // Not a number: kept as typed, nothing changes, no error.
    type(QStringLiteral("abc"));
    QTest::keyClick(insp->Editor(), Qt::Key_Return);
    EXPECT_EQ(insp->ValueText(left), QStringLiteral("abc"));
    EXPECT_EQ(ask.errors.size(), 1);
}

TEST_F(Inspector, PickListChoosesAndTheClosingClickDoesNotReopen)
{
    const int print = line("杂项", "打印");
    click(print, insp->SplitterPos() + 20);
    ASSERT_TRUE(insp->DropButton()->isVisible());
    // A pick-list row shows a read-only editor with a drop button. The popup opens on the current
    // value and holds just the two choices.
    EXPECT_TRUE(insp->Editor()->isReadOnly());
    QTest::mouseClick(insp->DropButton(), Qt::LeftButton);
    QListWidget* popup = insp->Popup();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->currentItem()->text(), u8("是"));
    // Clicking the second entry closes the popup, stores 0, shows "否", and pushes one step.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualItemRect(popup->item(1)).center());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(item()->PrintSelf, 0);
    EXPECT_EQ(insp->ValueText(print), u8("否"));
    EXPECT_EQ(doc.UndoStack().count(), 1);

    // The list closes by losing activation; the click that did so lands on the button at once.
    QTest::qWait(120);
    QTest::mouseClick(insp->DropButton(), Qt::LeftButton);
    ASSERT_TRUE(popup->isVisible());
    popup->hide();
    QTest::mouseClick(insp->DropButton(), Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    QTest::qWait(120);
    QTest::mouseClick(insp->DropButton(), Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
}

TEST_F(Inspector, LongListsShowEightEntriesWithAScrollBar)
{
    click(line("数字处理方式", "货币符号"), insp->SplitterPos() + 20);
    QTest::mouseClick(insp->DropButton(), Qt::LeftButton);
    QListWidget* popup = insp->Popup();
    ASSERT_TRUE(popup->isVisible());
    // The currency symbol list has 19 entries; the popup shows eight of them, spans the value
    // column minus one pixel, and always shows a scroll bar.
    EXPECT_EQ(popup->count(), 19);
    EXPECT_EQ(popup->height(), 8 * popup->sizeHintForRow(0) + 2);
    EXPECT_EQ(popup->width(), list()->width() - insp->SplitterPos() - 1);
    EXPECT_EQ(popup->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    popup->hide();
}

TEST_F(Inspector, SplitterDragsWithinItsLimits)
{
    const int start = insp->SplitterPos();
    const QPoint grip = at(1, start);
    QTest::mousePress(list(), Qt::LeftButton, {}, grip);
    // The move event is built by hand so that it carries the held left button during the drag.
    QMouseEvent move40(QEvent::MouseMove, QPointF(40, grip.y()), list()->mapToGlobal(QPointF(40, grip.y())),
                       Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(list(), &move40);
    // Moving to x 40 is below the accepted range, so the splitter stays put; moving to 44 is
    // accepted.
    EXPECT_EQ(insp->SplitterPos(), start);
    QMouseEvent move44(QEvent::MouseMove, QPointF(44, grip.y()), list()->mapToGlobal(QPointF(44, grip.y())),
                       Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(list(), &move44);
    EXPECT_EQ(insp->SplitterPos(), 44);
    QTest::mouseRelease(list(), Qt::LeftButton, {}, QPoint(44, grip.y()));
}

TEST_F(Inspector, GridShowsTheToolbarWithItsEditMode)
{
    EXPECT_FALSE(insp->GridBar()->isVisible());
    auto* grid = static_cast<TZQGridEx*>(doc.CreateItem(itGrid, QPoint(10, 100), QPoint(300, 200)));
    // The grid is set to edit mode 2 before being selected, so the toolbar must open with that
    // mode checked.
    grid->CellEditMode = 2;
    doc.SelectOnly(grid);
    ASSERT_TRUE(insp->GridBar()->isVisible());
    // While the toolbar is shown, the splitter is recomputed from the inspector width and the
    // toolbar's width.
    EXPECT_EQ(insp->SplitterPos(), TInspGeometry::Splitter(insp->width(), insp->GridBar()->sizeHint().width()));
    TGridToolbar* bar = insp->GridBar();
    EXPECT_TRUE(bar->ModeAction(2)->isChecked());
    // Of range actions 1 to 4, only the one matching the current edit mode is visible.
    for (int m = 1; m < 5; ++m)
        EXPECT_EQ(bar->RangeAction(m)->isVisible(), m == 2) << m;
    // Triggering mode 3 writes CellEditMode and switches which range action is visible.
    bar->ModeAction(3)->trigger();
    EXPECT_EQ(grid->CellEditMode, 3);
    EXPECT_TRUE(bar->RangeAction(3)->isVisible());
    EXPECT_FALSE(bar->RangeAction(2)->isVisible());
    // A command without a range shows its message and changes nothing.
    bar->Action(TGridCmd::Unmerge)->trigger();
    EXPECT_EQ(ask.messages, QStringList{u8("请先选择单元格区域！")});
    // Several items: only the rows they share, and no toolbar.
    doc.AddToSelection(doc.Template().Item(0));
    EXPECT_FALSE(insp->GridBar()->isVisible());
    EXPECT_EQ(insp->LineOf(u8("杂项"), u8("名称")), -1);
    EXPECT_GE(insp->LineOf(u8("杂项"), u8("打印")), 0);
}

TEST(CellTypeDialog, OpensOnTheCellAndChecksBeforeClosing)
{
    TCellTypeForm date;
    date.type = ctDate;
    date.dateType = 1;
    date.dateFormat = 8;
    // The dialog opened on a date cell selects the cell's type, date type, and date format in its
    // combo boxes.
    TfrmCellType onDate(date);
    EXPECT_EQ(onDate.cmbType->currentText(), u8("日期框"));
    EXPECT_EQ(onDate.cmbDateType->currentText(), u8("____年__月"));
    EXPECT_EQ(onDate.cmbDateFormat->currentText(), u8("贰零零肆-零贰-壹拾"));

    TfrmCellType dlg(TCellTypeForm{});
    QStringList problems;
    dlg.ShowProblem = [&](const QString& text) { problems << text; };
    // In a default form, the decimal box is disabled and no capital style is chosen until "only
    // digits" is checked.
    EXPECT_FALSE(dlg.cmbDecimal->isEnabled());
    EXPECT_EQ(dlg.cmbStyle->currentIndex(), -1);
    dlg.ckbOnlyDigit->click();
    EXPECT_TRUE(dlg.cmbDecimal->isEnabled());
    EXPECT_TRUE(dlg.ckbHideZero->isEnabled());
    dlg.cmbDecimal->setEditText(QStringLiteral("abc"));
    // Accepting with "abc" reports the missing decimals. Accepting with 2 then reports the missing
    // capital style, and the dialog stays open.
    dlg.accept();
    dlg.cmbDecimal->setEditText(QStringLiteral("2"));
    dlg.accept();
    EXPECT_EQ(problems, (QStringList{u8("请输入小数位"), u8("请选择大写方式")}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.cmbStyle->setCurrentText(u8("人民币(圆)"));
    // Once a style is chosen the dialog accepts, and that style's index maps to capital code 8.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(CapitalStyleCode(dlg.Form().styleIndex), 8);
}

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform unless the environment already names one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The widget tests need a QApplication, not just a QGuiApplication.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Up and Down walk the rows from the editor (committing what was typed) and
// from the list, into the row's editor; the groups the user opened stay open
// when an undo step shows the items again.
TEST_F(Inspector, KeysWalkTheRowsAndUndoKeepsOpenedGroups)
{
    expandPosition();
    const int left = line("位置(mm)", "左边距");
    click(left, insp->SplitterPos() + 20);
    type(QStringLiteral("10"));
    // Down commits the typed 10 mm as 38 px, moves to the next row, and keeps the keys in that
    // row's editor.
    QTest::keyClick(insp->Editor(), Qt::Key_Down);
    EXPECT_EQ(item()->XPos, 38);
    EXPECT_EQ(insp->SelectedLine(), left + 1);
    EXPECT_TRUE(insp->Editor()->hasFocus());
    QTest::keyClick(insp->Editor(), Qt::Key_Up);
    QTest::keyClick(insp->Editor(), Qt::Key_Up);
    EXPECT_EQ(insp->SelectedLine(), left - 1);
    // Forty Downs are more than enough, and the selection stops at the last line instead of
    // wrapping.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(insp->SelectedLine(), insp->LineCount() - 1);
    click(0, 50); // a heading: the list has the keys, Down goes into the editor of the next row
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(insp->SelectedLine(), 1);
    EXPECT_TRUE(insp->Editor()->hasFocus());

    ASSERT_TRUE(insp->GroupExpanded(0));
    // After an undo and a new selection, the position group the user opened is still expanded, and
    // the item shows its restored position.
    doc.UndoStack().undo();
    doc.SelectOnly(item());
    EXPECT_TRUE(insp->GroupExpanded(0));
    EXPECT_EQ(item()->XPos, 10);
}
