// The design surface as a widget, on the offscreen platform: the creation
// tool by mouse, arrow keys, the system clipboard, the in-place editor and
// the input order dialog.
#include "base/Error.h"
#include "model/ZqBasicItems.h"
#include "model/ZqEdit.h"
#include "view/InputOrderDialog.h"
#include "view/Messages.h"
#include "view/ZqWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zqv;

namespace {

// Turns a UTF-8 literal into a QString, so the expected Chinese names and messages compare
// correctly against what the surface produces.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Creates one QApplication on first use and never deletes it, so every test in the process shares
// it. argc and argv are static because QApplication keeps references to them for its whole life.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "zqbp_tests_design_widget";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Base classes are built before members, so deriving from this makes sure the QApplication exists
// before any widget member is constructed.
struct AppFirst {
    AppFirst() { app(); }
};

// A shown, focused 500x400 surface holding a blank 600x500 template. Messages the surface would
// show are collected into messages instead, so a test can check them without a dialog.
struct Window : AppFirst {
    TZqWnd w;
    QStringList messages;
    Window()
    {
        // Hooked before the template is loaded, so messages raised while loading are caught too.
        hook();
        w.resize(500, 400);
        w.show();
        w.LoadFromStream(TZqDesignDoc::BlankTemplate(600, 500));
        w.setFocus();
    }
    // The destructor body runs before w is destroyed, so clearing the hook here stops any later
    // message from reaching a lambda whose this is gone.
    ~Window() { SetMessageHook({}); }
    // Installs the hook again. A test needs this after another Window's destructor has cleared the
    // shared hook.
    void hook()
    {
        SetMessageHook([this](TZqMsgKind, const QString& text) { messages << text; });
    }
    QWidget* vp() { return w.viewport(); }
};

} // namespace

// The creation tool spans the rectangle from the press to the release and switches itself off
// after one item. Arrow keys then move the selection.
TEST(DesignWidget, LabelDrawnWithTheToolMovesWithArrowKeys)
{
    Window s;
    TZqItem* created = nullptr;
    int modified = 0;
    s.w.OnCreated = [&](TZqItem* it) { created = it; };
    s.w.OnModified = [&] { ++modified; };
    s.w.SetCreateKind(itLabel);
    s.w.SetIsCreate(true);
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(40, 50));
    QTest::mouseMove(s.vp(), QPoint(90, 70));
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(140, 80));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Kind(), itLabel);
    // The press is at (40, 50) and the release at (140, 80). That gives width 140-40=100 and
    // height 80-50=30.
    EXPECT_EQ(QRect(created->XPos, created->YPos, created->Width, created->Height), QRect(40, 50, 100, 30));
    EXPECT_EQ(s.w.SelectedCount(), 1);
    EXPECT_FALSE(s.w.IsCreate());
    QTest::keyClick(&s.w, Qt::Key_Right);
    QTest::keyClick(&s.w, Qt::Key_Down, Qt::ControlModifier);
    // Right moves the item 1 pixel (40 to 41). Ctrl+Down moves it 8 pixels (50 to 58).
    EXPECT_EQ(QPoint(created->XPos, created->YPos), QPoint(41, 58));
    EXPECT_GE(modified, 2);
    EXPECT_TRUE(s.messages.isEmpty());
}

// A focus-out during a drag ends it, and the item stays where it had been dragged to.
TEST(DesignWidget, LosingTheFocusEndsADrag)
{
    Window s;
    auto rect = CreateItem(itRect, true);
    rect->SetBounds(QPoint(100, 100), 60, 40);
    s.w.AddItem(std::move(rect));
    TZqItem* r = s.w.Template().Item(0);
    s.w.activateWindow();
    s.w.setFocus();
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(110, 110));
    QTest::mouseMove(s.vp(), QPoint(130, 115));
    ASSERT_TRUE(s.w.Mouse().Dragging());
    // The focus-out is sent straight to the widget, with the reason a window switch would carry.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&s.w, &out);
    EXPECT_FALSE(s.w.Mouse().Dragging());
    // The press at (110, 110) and the move to (130, 115) give an offset of (20, 5). The rectangle
    // moves from (100, 100) to (120, 105).
    EXPECT_EQ(QPoint(r->XPos, r->YPos), QPoint(120, 105));
    // The release that follows elsewhere starts nothing.
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(QPoint(r->XPos, r->YPos), QPoint(120, 105));
    EXPECT_EQ(s.w.Document().UndoStack().count(), 2); // added, moved
}

// The clipboard is the system one, so a second surface can paste what the first copied. Names stay
// unique across pastes.
TEST(DesignWidget, CopyAndPasteThroughTheSystemClipboard)
{
    Window s;
    bool canPaste = false;
    s.w.OnCanPaste = [&](bool can) { canPaste = can; };
    s.w.SetCreateKind(itEdit);
    s.w.SetIsCreate(true);
    QTest::mousePress(s.vp(), Qt::LeftButton, {}, QPoint(20, 20));
    // With no move between press and release, the item still takes the pressed-to-released
    // rectangle.
    QTest::mouseRelease(s.vp(), Qt::LeftButton, {}, QPoint(120, 44));
    ASSERT_EQ(s.w.SelectedCount(), 1);
    EXPECT_EQ(s.w.SelectedItem(0)->Name(), u8("编辑框1"));
    QTest::keyClick(&s.w, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat(ClipFormat()));
    EXPECT_TRUE(s.w.CanPaste());
    // Lets the clipboard change notification reach the surface, which then reports through
    // OnCanPaste.
    QApplication::processEvents();
    EXPECT_TRUE(canPaste);

    // Another surface reads the same clipboard.
    {
        Window other;
        other.w.Paste();
        ASSERT_EQ(other.w.Template().ItemCount(), 1);
        EXPECT_EQ(other.w.Template().Item(0)->Name(), u8("编辑框1"));
    }
    // The inner Window's destructor cleared the shared message hook, so s installs its own again
    // before a message is expected.
    s.hook();

    QTest::keyClick(&s.w, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&s.w, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(s.w.Template().ItemCount(), 3);
    // The pasted copies get the next free names, 2 and 3, instead of repeating 编辑框1.
    EXPECT_EQ(s.w.Template().Item(1)->Name(), u8("编辑框2"));
    EXPECT_EQ(s.w.Template().Item(2)->Name(), u8("编辑框3"));

    // Cut: copied, then deleted.
    s.w.SelectOnly(s.w.Template().Item(2));
    QTest::keyClick(&s.w, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s.w.Template().ItemCount(), 2);

    // A foreign block under our format is refused with the reason; nothing is pasted.
    auto* bad = new QMimeData;
    bad->setData(ClipFormat(), QByteArray("\x02\x00\x00\x00\x03\xff\xff\x00\x00", 9));
    // QClipboard takes ownership of the mime data, which is why it is allocated with new and not
    // deleted here.
    QApplication::clipboard()->setMimeData(bad);
    QTest::keyClick(&s.w, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.w.Template().ItemCount(), 2);
    ASSERT_EQ(s.messages.size(), 1);
    EXPECT_TRUE(s.messages[0].startsWith(u8("剪贴板中的数据无效"))) << s.messages[0].toStdString();

    // Copying nothing says so.
    s.w.ClearSelection();
    QTest::keyClick(&s.w, Qt::Key_C, Qt::ControlModifier); // the key does nothing without a selection
    EXPECT_THROW(s.w.CopySelection(), zq::Error);
}

// A click inside the label at (50, 50, 120, 30) selects it, and a double-click opens the editor.
// Return commits the text, and Esc discards it.
TEST(DesignWidget, InPlaceEditorWritesTheLabelAndClosesBeforeDeleting)
{
    Window s;
    auto label = CreateItem(itLabel, true);
    label->SetNameRaw(u8("标签1"));
    label->SetBounds(QPoint(50, 50), 120, 30);
    s.w.AddItem(std::move(label));
    TZqItem* l = s.w.Template().Item(0);
    QTest::mouseClick(s.vp(), Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_EQ(s.w.SelectedCount(), 1);
    QTest::mouseDClick(s.vp(), Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_TRUE(s.w.Editing());
    s.w.EditorBox()->setPlainText(u8("收款单位"));
    QTest::keyClick(s.w.EditorBox(), Qt::Key_Return);
    EXPECT_FALSE(s.w.Editing());
    EXPECT_EQ(static_cast<TZqLabel*>(l)->Caption, u8("收款单位"));

    // Esc drops the text; deleting with the editor open closes it first.
    QTest::mouseDClick(s.vp(), Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_TRUE(s.w.Editing());
    s.w.EditorBox()->setPlainText(u8("丢弃"));
    QTest::keyClick(s.w.EditorBox(), Qt::Key_Escape);
    EXPECT_EQ(static_cast<TZqLabel*>(l)->Caption, u8("收款单位"));
    QTest::mouseDClick(s.vp(), Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_TRUE(s.w.Editing());
    // Deleting while the editor is open must close the editor before the item goes away.
    s.w.DeleteSelection();
    EXPECT_FALSE(s.w.Editing());
    EXPECT_EQ(s.w.Template().ItemCount(), 0);
}

// Three edits are named in creation order: 编辑框1 at (100, 50), 编辑框2 at (20, 50) and 编辑框3 at (60,
// 10). The dialog lists them in that order.
TEST(DesignWidget, InputOrderDialogAppliesOnOkOnly)
{
    Window s;
    for (QPoint at : {QPoint(100, 50), QPoint(20, 50), QPoint(60, 10)}) {
        auto e = CreateItem(itEdit, true);
        e->SetNameRaw(s.w.NewItemName(itEdit));
        e->SetBounds(at, 30, 20);
        s.w.AddItem(std::move(e));
    }
    QStringList shown;
    s.w.InputOrderDialog = [&](std::vector<TInputOrder>& lines) {
        TfrmInputOrder dlg(&s.w, lines);
        dlg.show();
        QApplication::processEvents();
        for (int i = 0; i < dlg.List()->count(); ++i)
            shown << dlg.List()->item(i)->text();
        // Auto arranges top to bottom, then left to right: 编辑框3 (y 10), then 编辑框2 (x 20), then
        // 编辑框1 (x 100). It leaves no line selected.
        dlg.AutoButton()->click();
        EXPECT_EQ(dlg.List()->selectedItems().size(), 0);
        // Drag the first line onto the empty space below the lines: it goes last, the marker comes and goes.
        const QRect first = dlg.List()->visualItemRect(dlg.List()->item(0));
        dlg.StartDrag(0);
        EXPECT_FALSE(dlg.Marker()->isHidden());
        // Two pixels above the bottom of the viewport lies below the last of the three rows, so
        // the drop appends the dragged line at the end.
        dlg.Drop(QPoint(first.center().x(), dlg.List()->viewport()->height() - 2));
        EXPECT_TRUE(dlg.Marker()->isHidden());
        lines = dlg.Lines();
        return true;
    };
    s.w.EditInputOrder();
    EXPECT_EQ(shown, QStringList({u8("编辑框1(TZqEdit)"), u8("编辑框2(TZqEdit)"), u8("编辑框3(TZqEdit)")}));
    // Arranged: 编辑框3 (60, 10), 编辑框2 (20, 50), 编辑框1 (100, 50); then 编辑框3 dragged last.
    const TZqTemplate& t = s.w.Template();
    EXPECT_EQ(t.GetItemByName(u8("编辑框2"))->InputOrder(), 0);
    EXPECT_EQ(t.GetItemByName(u8("编辑框1"))->InputOrder(), 1);
    EXPECT_EQ(t.GetItemByName(u8("编辑框3"))->InputOrder(), 2);

    // Returning false means cancel. The reversed lines must not be applied, so the orders from the
    // first run remain.
    s.w.InputOrderDialog = [](std::vector<TInputOrder>& lines) {
        std::reverse(lines.begin(), lines.end());
        return false; // cancelled
    };
    s.w.EditInputOrder();
    EXPECT_EQ(t.GetItemByName(u8("编辑框3"))->InputOrder(), 2);
}

TEST(DesignWidget, ChequeCheckAndNamesThroughTheSurface)
{
    Window s;
    auto edit = CreateItem(itEdit, true);
    edit->SetNameRaw(u8("编辑框1"));
    s.w.AddItem(std::move(edit));
    auto edit3 = CreateItem(itEdit, true);
    edit3->SetNameRaw(u8("编辑框3"));
    s.w.AddItem(std::move(edit3));
    // With 编辑框1 and 编辑框3 taken, the new name fills the gap with 2.
    EXPECT_EQ(s.w.NewItemName(itEdit), u8("编辑框2"));
    auto amount = CreateItem(itEdit, true);
    amount->SetNameRaw(u8("金额小写"));
    s.w.AddItem(std::move(amount));
    QString message;
    // The check fails because an item named 金额小写 is an ordinary edit and not the lowercase amount
    // kind.
    EXPECT_FALSE(s.w.CheckChequeTemplate(message));
    EXPECT_EQ(message, u8("金额小写部件必须是小写金额框"));
    // The formula target of a single input item is its name; labels preset none.
    s.w.SelectOnly(s.w.Template().Item(0));
    QString target;
    s.w.OnEditFormulas = [&](const QString& t) { target = t; };
    s.w.EditFormulas();
    EXPECT_EQ(target, u8("编辑框1"));
}
