// The design surface without a window: the drag state machine, handles and
// their minimum gap, keys, alignment, deleting, the clipboard block, the
// input order list and the undo stack.
#include "base/Error.h"
#include "model/ClipBlock.h"
#include "model/TemplateEdit.h"
#include "model/TemplateJson.h"
#include "model/ZqBasicItems.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "view/DesignDoc.h"
#include "view/DesignMouse.h"
#include "view/InputLogic.h"
#include "view/InputOrder.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace zqv;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

TZqItem* add(TZqTemplate& t, int kind, const char* name, QRect r)
{
    auto item = CreateItem(kind, true);
    item->SetNameRaw(u8(name));
    item->SetBounds(r.topLeft(), r.width(), r.height());
    return t.AddItem(std::move(item));
}

QRect geom(const TZqItem* it) { return QRect(it->XPos, it->YPos, it->Width, it->Height); }

QStringList names(const std::vector<TZqItem*>& list)
{
    QStringList out;
    for (const TZqItem* it : list)
        out << it->Name();
    return out;
}

QStringList names(const std::vector<TInputOrder>& lines)
{
    QStringList out;
    for (const TInputOrder& l : lines)
        out << l.Name;
    return out;
}

// A document with its mouse and a count of its signals.
struct Surface {
    TZqDesignDoc doc;
    TZqDesignMouse mouse{doc};
    int modified = 0, selection = 0;
    Surface()
    {
        doc.Modified.Connect([this] { ++modified; });
        doc.SelectionChanged.Connect([this] { ++selection; });
    }
    TZqTemplate& t() { return doc.Template(); }
    void drag(QPoint from, QPoint to, bool shift = false)
    {
        mouse.Press(from, shift);
        mouse.MoveTo((from + to) / 2);
        mouse.Release(to, false);
    }
};

} // namespace

TEST(ResizedBox, OppositeEdgesStaySixPixelsApart)
{
    const QRect r(100, 100, 50, 40); // right 150, bottom 140
    struct Case {
        int code;
        QPoint to;
        QRect expected;
    };
    const Case cases[] = {
        {0, {120, 0}, {120, 100, 30, 40}},  {0, {400, 0}, {144, 100, 6, 40}}, // past the right edge: stops 6 before it
        {2, {20, 0}, {100, 100, 6, 40}},    {1, {0, 500}, {100, 134, 50, 6}}, {3, {0, 90}, {100, 100, 50, 6}},
        {4, {90, 95}, {90, 95, 60, 45}},    {7, {0, 0}, {100, 100, 6, 6}},    {5, {500, 0}, {144, 100, 6, 6}},
        {6, {160, 150}, {100, 134, 60, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResizedBox(r, c.code, c.to), c.expected) << "code " << c.code;
    // A box stored with a negative width is normalised first: never a negative size.
    const QRect back = ResizedBox(QRect(150, 100, -50, 40), 2, QPoint(0, 0));
    EXPECT_EQ(back, QRect(100, 100, 6, 40));
}

TEST(DesignMouse, CreationToolDrawsOneItemPerPress)
{
    Surface s;
    TZqItem* created = nullptr;
    s.mouse.Created.Connect([&](TZqItem* it) { created = it; });
    s.mouse.IsCreate = true;
    s.mouse.CreateKind = itLabel;
    s.drag({50, 60}, {52, 62});
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(geom(created), QRect(50, 60, 5, 5)); // a 2 x 2 band gives 5 x 5
    EXPECT_EQ(created->Name(), u8("标签1"));
    EXPECT_FALSE(s.mouse.IsCreate);
    EXPECT_EQ(s.doc.Selection(), std::vector<TZqItem*>{created});
    EXPECT_GE(s.modified, 1);

    // The next press picks or bands instead of drawing.
    s.drag({300, 300}, {310, 310});
    EXPECT_EQ(s.t().ItemCount(), 1);

    // A line drawn from right to left keeps its negative width; a band drawn backwards is normalised.
    s.mouse.IsCreate = true;
    s.mouse.CreateKind = itLine;
    s.drag({200, 100}, {120, 110});
    EXPECT_EQ(geom(created), QRect(200, 100, -80, 10));
    s.mouse.IsCreate = true;
    s.mouse.CreateKind = itEdit;
    s.drag({400, 300}, {300, 250});
    EXPECT_EQ(geom(created), QRect(300, 250, 100, 50));
    s.mouse.IsCreate = true;
    s.mouse.CreateKind = itGrid;
    s.drag({10, 400}, {200, 500});
    ASSERT_EQ(created->Kind(), itGrid);
    EXPECT_EQ(static_cast<TZQGridEx*>(created)->ColCount(), 5);
    EXPECT_EQ(static_cast<TZQGridEx*>(created)->RowCount(), 5);
}

TEST(DesignMouse, NewInputItemsTakeTheNextInputOrder)
{
    Surface s;
    add(s.t(), itEdit, "旧", {0, 0, 50, 20})->SetInputOrder(-1);
    auto make = [&](int kind, QPoint at) {
        s.mouse.IsCreate = true;
        s.mouse.CreateKind = kind;
        s.drag(at, at + QPoint(60, 20));
        return s.doc.SelectedItem(0);
    };
    TZqItem* a = make(itEdit, {100, 400});
    TZqItem* label = make(itLabel, {100, 300});
    TZqItem* b = make(itCombobox, {100, 200});
    TZqItem* c = make(itGrid, {100, 100});
    EXPECT_EQ(a->InputOrder(), 0);
    EXPECT_FALSE(label->HasInputOrder());
    EXPECT_EQ(b->InputOrder(), 1);
    EXPECT_EQ(c->InputOrder(), 2);
    // Tab walks them in the order they were made, though they lie bottom up.
    const auto tab = BuildTabList(s.t(), {});
    ASSERT_EQ(tab.size(), 4u);
    EXPECT_EQ(tab[0]->Name(), u8("旧"));
    EXPECT_EQ(tab[1], a);
    EXPECT_EQ(tab[2], b);
    EXPECT_EQ(tab[3], c);
}

TEST(DesignMouse, HandlesResizeAndTheBodyMoves)
{
    Surface s;
    TZqItem* r = add(s.t(), itRect, "R", {100, 100, 50, 40});
    TZqItem* line = add(s.t(), itLine, "L", {300, 100, 60, 0});
    s.doc.SelectOnly(r);
    // Left handle (code 0) dragged past the right edge.
    const QPoint left = r->HandleRect(0).center();
    s.mouse.Press(left, false);
    EXPECT_EQ(s.mouse.DragMode, dgResize);
    EXPECT_EQ(s.mouse.HandleCode, 0);
    EXPECT_EQ(s.doc.CurrentItem(), r);
    s.mouse.Release({400, 120}, false);
    EXPECT_EQ(geom(r), QRect(144, 100, 6, 40));
    EXPECT_EQ(s.doc.CurrentItem(), nullptr);

    // Moving by the body.
    s.mouse.Press({146, 110}, false);
    EXPECT_EQ(s.mouse.DragMode, dgMove);
    s.mouse.Release({156, 130}, false);
    EXPECT_EQ(geom(r), QRect(154, 120, 6, 40));

    // A line's end handle (code 11) moves the end only; its start (10) the start only.
    s.doc.SelectOnly(line);
    s.mouse.Press(line->HandleRect(11).topLeft() + QPoint(2, 2), false);
    EXPECT_EQ(s.mouse.HandleCode, 11);
    s.mouse.Release({250, 130}, false);
    EXPECT_EQ(geom(line), QRect(300, 100, -50, 30));
    s.mouse.Press(line->HandleRect(10).topLeft() + QPoint(2, 2), false);
    EXPECT_EQ(s.mouse.HandleCode, 10);
    s.mouse.Release({240, 100}, false);
    EXPECT_EQ(geom(line), QRect(240, 100, 10, 30));

    // A locked item is picked but neither resized nor moved.
    r->Locked = 1;
    s.doc.SelectOnly(r);
    s.mouse.Press(r->HandleRect(2).center(), false);
    EXPECT_NE(s.mouse.DragMode, dgResize);
    s.mouse.Release({500, 500}, false);
    EXPECT_EQ(geom(r), QRect(154, 120, 6, 40));
}

TEST(DesignMouse, HoverCursorsFollowTheHandleCodes)
{
    Surface s;
    TZqItem* r = add(s.t(), itRect, "R", {100, 100, 50, 40});
    TZqItem* other = add(s.t(), itRect, "O", {300, 100, 50, 40});
    s.doc.SelectOnly(r);
    // Handles 0 to 7: sides west-east, north-south, then the diagonals.
    const int expected[8] = {crSizeWE, crSizeNS, crSizeWE, crSizeNS, crSizeNWSE, crSizeNESW, crSizeNESW, crSizeNWSE};
    for (int code = 0; code < 8; ++code) {
        s.mouse.MoveTo(r->HandleRect(code).center());
        EXPECT_EQ(s.mouse.Cursor, expected[code]) << "handle " << code;
    }
    s.mouse.MoveTo({120, 120});
    EXPECT_EQ(s.mouse.Cursor, crMove);
    s.mouse.MoveTo({200, 300});
    EXPECT_EQ(s.mouse.Cursor, crArrow);
    r->Locked = 1;
    s.mouse.MoveTo({120, 120});
    EXPECT_EQ(s.mouse.Cursor, crArrow);
    // Several selected: the move cursor over the frame of an unlocked one only.
    s.doc.AddToSelection(other);
    s.mouse.MoveTo({320, 120});
    EXPECT_EQ(s.mouse.Cursor, crMove);
    s.mouse.MoveTo({120, 120});
    EXPECT_EQ(s.mouse.Cursor, crArrow);
    // A preview changes nothing.
    s.doc.CanEdit = false;
    s.mouse.MoveTo({320, 120});
    EXPECT_EQ(s.mouse.Cursor, crArrow);
}

TEST(DesignMouse, SelectionByClickShiftClickAndBand)
{
    Surface s;
    TZqItem* a = add(s.t(), itRect, "A", {10, 10, 40, 40});  // centre (30, 30)
    TZqItem* b = add(s.t(), itRect, "B", {100, 10, 40, 40}); // centre (120, 30)
    TZqItem* c = add(s.t(), itRect, "C", {10, 100, 40, 40});
    s.mouse.Press({20, 20}, false);
    s.mouse.Release({20, 20}, false);
    EXPECT_EQ(s.doc.Selection(), std::vector<TZqItem*>{a});
    s.mouse.Press({110, 20}, true);
    EXPECT_EQ(s.doc.Selection(), (std::vector<TZqItem*>{a, b}));
    s.mouse.Press({20, 20}, true); // shift-click on a selected item takes it out
    EXPECT_EQ(s.doc.Selection(), std::vector<TZqItem*>{b});
    EXPECT_FALSE(a->Selected);

    // A click on empty page clears and starts a band; the band takes an item
    // only when the item's centre is inside it.
    s.mouse.Press({300, 300}, false);
    EXPECT_TRUE(s.doc.Selection().empty());
    EXPECT_EQ(s.mouse.DragMode, dgBand);
    s.mouse.MoveTo({0, 0});
    EXPECT_EQ(s.mouse.Band(), QRect(0, 0, 300, 300));
    s.mouse.Release({0, 0}, false);
    EXPECT_EQ(s.doc.SelectedCount(), 3);
    s.doc.ClearSelection();
    s.drag({5, 5}, {29, 200}); // covers A and C up to x = 29: their centres (x = 30) stay outside
    EXPECT_TRUE(s.doc.Selection().empty());
    s.drag({5, 5}, {31, 200});
    EXPECT_EQ(s.doc.Selection(), (std::vector<TZqItem*>{c, a})); // searched from the last item

    // With several selected, dragging one moves all (the locked stay).
    c->Locked = 1;
    s.mouse.Press({20, 20}, false);
    EXPECT_EQ(s.mouse.DragMode, dgMove);
    s.mouse.Release({25, 30}, false);
    EXPECT_EQ(geom(a).topLeft(), QPoint(15, 20));
    EXPECT_EQ(geom(c).topLeft(), QPoint(10, 100));
}

TEST(DesignMouse, FocusLossEndsEveryDragAsARelease)
{
    Surface s;
    TZqItem* r = add(s.t(), itRect, "R", {100, 100, 50, 40});
    s.doc.SelectOnly(r);
    s.mouse.Press({110, 110}, false);
    s.mouse.MoveTo({130, 110});
    const int before = s.doc.UndoStack().count();
    s.mouse.EndDrag();
    EXPECT_FALSE(s.mouse.Dragging());
    EXPECT_EQ(geom(r).topLeft(), QPoint(120, 100));
    EXPECT_EQ(s.doc.UndoStack().count(), before + 1);

    // A grid column border: the inner drag ends with the width applied.
    auto* g = static_cast<TZQGridEx*>(add(s.t(), itGrid, "G", {300, 300, 340, 100}));
    g->InitGrid(5, 5);
    s.doc.SelectOnly(g);
    const int border = 300 + g->ColWidths[0];
    s.mouse.Press({border - 1, 305}, false);
    ASSERT_EQ(s.mouse.DragMode, dgInner);
    EXPECT_EQ(s.mouse.GridDrag, gdColumn);
    s.mouse.MoveTo({302, 305}); // a column keeps at least 3 pixels
    s.mouse.EndDrag();
    EXPECT_EQ(g->ColWidths[0], 3);
    EXPECT_FALSE(s.mouse.Dragging());

    // Deleting in the middle of a drag lets go of the current item.
    s.doc.SelectOnly(r);
    s.mouse.Press({125, 110}, false);
    ASSERT_EQ(s.mouse.CurrentItem, r);
    s.doc.DeleteSelection();
    EXPECT_EQ(s.mouse.CurrentItem, nullptr);
    EXPECT_FALSE(s.mouse.Dragging());
    EXPECT_EQ(s.doc.CurrentItem(), nullptr);
}

TEST(DesignMouse, GridCellRangeIsSelectedByDragging)
{
    Surface s;
    auto* g = static_cast<TZQGridEx*>(add(s.t(), itGrid, "G", {0, 0, 340, 100}));
    g->InitGrid(5, 5);
    s.mouse.Press({10, 10}, false); // pick: inside the cell area an inner drag starts at once
    EXPECT_EQ(s.mouse.DragMode, dgInner);
    EXPECT_EQ(s.mouse.GridDrag, gdRange);
    s.mouse.Release({g->ColStart(2) + 5, g->RowStart(0) + 5}, false);
    EXPECT_EQ(g->SelectionRect(), QRect(QPoint(0, 0), QPoint(2, 0)));
}

TEST(DesignMouse, DatePartGripsSetTheColumnWidths)
{
    Surface s;
    auto* d = static_cast<TZqDate*>(add(s.t(), itDate, "D", {100, 100, 204, 30}));
    d->LabelWidth = 20; // measured when painted: the grips are the caption boxes
    s.doc.SelectOnly(d);
    s.mouse.Press({160, 110}, false); // in the caption of part 1 (148 to 167)
    ASSERT_EQ(s.mouse.DragMode, dgInner);
    EXPECT_EQ(s.mouse.DatePart, 1);
    s.mouse.MoveTo({180, 110});
    EXPECT_EQ(d->ColWidth1, 88);
    EXPECT_EQ(s.mouse.MarkerX, 188);
    s.mouse.MoveTo({90, 110}); // left of where the part starts: the width stays
    EXPECT_EQ(d->ColWidth1, 88);
    s.mouse.Release({90, 110}, false);
    EXPECT_EQ(s.doc.UndoStack().count(), 1);
    // Outside the grips the date moves.
    s.mouse.Press({110, 110}, false);
    EXPECT_EQ(s.mouse.DragMode, dgMove);
    s.mouse.Release({110, 110}, false);
}

TEST(DesignKeys, ArrowsMoveAndShiftArrowsResize)
{
    Surface s;
    TZqItem* r = add(s.t(), itRect, "R", {100, 100, 5, 5});
    TZqItem* line = add(s.t(), itLine, "L", {0, 0, 3, 0});
    TZqItem* locked = add(s.t(), itRect, "K", {200, 200, 20, 20});
    locked->Locked = 1;
    s.doc.SelectOnly(r);
    s.doc.AddToSelection(line);
    s.doc.AddToSelection(locked);
    EXPECT_TRUE(s.doc.ArrowKey(Qt::Key_Right, true, false));
    EXPECT_EQ(geom(r).topLeft(), QPoint(108, 100));
    EXPECT_EQ(geom(locked).topLeft(), QPoint(200, 200));
    EXPECT_TRUE(s.doc.ArrowKey(Qt::Key_Up, false, false));
    EXPECT_EQ(geom(r).topLeft(), QPoint(108, 99));
    // Shift+Left: the 5-pixel box stays, the line shortens (and may run backwards).
    for (int i = 0; i < 4; ++i)
        s.doc.ArrowKey(Qt::Key_Left, false, true);
    EXPECT_EQ(r->Width, 5);
    EXPECT_EQ(line->Width, -1);
    s.doc.ArrowKey(Qt::Key_Down, false, true);
    EXPECT_EQ(r->Height, 6);
    // Repeated arrow keys are one undo step.
    EXPECT_EQ(s.doc.UndoStack().count(), 2); // the moves, the resizes
    // Moving only: locked items move too, Shift does not resize.
    s.doc.CanEdit = false;
    s.doc.CanMoveItem = true;
    s.doc.ArrowKey(Qt::Key_Left, false, true);
    EXPECT_EQ(geom(locked).topLeft(), QPoint(199, 200));
    EXPECT_EQ(r->Height, 6);
    s.doc.CanMoveItem = false;
    EXPECT_FALSE(s.doc.ArrowKey(Qt::Key_Left, false, false));
}

TEST(DesignCommands, AlignmentMirrorsBackwardLinesWithoutNegativeBoxes)
{
    struct Case {
        const char* what;
        void (TZqDesignDoc::*cmd)();
        QRect ref, item, expected;
        int refKind = itRect, kind = itRect;
    };
    const Case cases[] = {
        {"left", &TZqDesignDoc::AlignLeft, {50, 0, 10, 10}, {80, 5, 20, 20}, {50, 5, 20, 20}},
        {"left from a backward line",
         &TZqDesignDoc::AlignLeft,
         {100, 0, -40, 0},
         {80, 5, 20, 20},
         {60, 5, 20, 20},
         itLine},
        // A backward line is turned round: its left end lands on the target, the stroke keeps its place otherwise.
        {"left of a backward line",
         &TZqDesignDoc::AlignLeft,
         {50, 0, 10, 10},
         {200, 10, -30, 20},
         {50, 30, 30, -20},
         itRect,
         itLine},
        {"top of a backward line",
         &TZqDesignDoc::AlignTop,
         {0, 50, 10, 10},
         {10, 200, 20, -30},
         {30, 50, -20, 30},
         itRect,
         itLine},
        {"right", &TZqDesignDoc::AlignRight, {50, 0, 10, 10}, {0, 5, 20, 20}, {40, 5, 20, 20}},
        {"right to a backward line",
         &TZqDesignDoc::AlignRight,
         {100, 0, -40, 0},
         {0, 5, 20, 20},
         {80, 5, 20, 20},
         itLine},
        {"right of a backward line",
         &TZqDesignDoc::AlignRight,
         {50, 0, 10, 10},
         {0, 5, -20, 0},
         {60, 5, -20, 0},
         itRect,
         itLine},
        {"bottom", &TZqDesignDoc::AlignBottom, {0, 50, 10, 10}, {0, 0, 20, 20}, {0, 40, 20, 20}},
        {"same width, box of zero width", &TZqDesignDoc::SameWidth, {0, 0, 30, 10}, {0, 0, 0, 20}, {0, 0, 30, 20}},
        {"same width from a backward line",
         &TZqDesignDoc::SameWidth,
         {0, 0, -30, 0},
         {0, 0, 10, 20},
         {0, 0, 30, 20},
         itLine},
        {"same width, line keeps its direction",
         &TZqDesignDoc::SameWidth,
         {0, 0, 30, 10},
         {0, 0, -5, 0},
         {0, 0, -30, 0},
         itRect,
         itLine},
        {"same height, flat line",
         &TZqDesignDoc::SameHeight,
         {0, 0, 30, 10},
         {0, 0, 50, 0},
         {0, 0, 50, -10},
         itRect,
         itLine},
        {"same size", &TZqDesignDoc::SameSize, {0, 0, 30, 10}, {5, 5, 1, 1}, {5, 5, 30, 10}},
    };
    for (const Case& c : cases) {
        TZqDesignDoc doc;
        TZqItem* ref = add(doc.Template(), c.refKind, "ref", c.ref);
        TZqItem* it = add(doc.Template(), c.kind, "it", c.item);
        doc.SelectOnly(ref);
        doc.AddToSelection(it);
        (doc.*c.cmd)();
        EXPECT_EQ(geom(it), c.expected) << c.what;
        EXPECT_EQ(geom(ref), c.ref) << c.what;
    }
}

TEST(DesignCommands, OrderSwapsWithTheNearestTouchingItem)
{
    TZqDesignDoc doc;
    TZqItem* a = add(doc.Template(), itRect, "A", {0, 0, 10, 10});
    TZqItem* far = add(doc.Template(), itRect, "F", {500, 500, 10, 10});
    TZqItem* b = add(doc.Template(), itRect, "B", {10, 10, 10, 10}); // touches A at a corner
    TZqItem* c = add(doc.Template(), itRect, "C", {5, 5, 10, 10});
    doc.SendToBack(c);
    EXPECT_EQ(doc.Template().Item(0), c);
    EXPECT_EQ(doc.Template().Item(3), a);
    doc.BringToFront(c);
    EXPECT_EQ(doc.Template().Item(0), a);
    EXPECT_EQ(doc.Template().Item(3), c);
    doc.BringToFront(far); // touches nothing
    EXPECT_EQ(doc.Template().Item(1), far);
    doc.SendToBack(b);
    EXPECT_EQ(doc.Template().Item(0), b);
}

TEST(DesignCommands, DeletingTakesTheFormulasWritingIntoTheItems)
{
    TZqDesignDoc doc;
    TZqTemplate& t = doc.Template();
    add(t, itEdit, "单价", {0, 0, 50, 20});
    TZqItem* qty = add(t, itEdit, "数量", {0, 30, 50, 20});
    add(t, itEdit, "金额", {0, 60, 50, 20});
    t.AddFormula(u8("数量"), u8("2"));
    t.AddFormula(u8("金额"), u8("单价*数量"));
    doc.SelectOnly(qty);
    doc.DeleteSelection();
    EXPECT_EQ(t.ItemCount(), 2);
    EXPECT_EQ(t.GetItemByName(u8("数量")), nullptr);
    ASSERT_EQ(t.ExpressionCount(), 1);
    EXPECT_EQ(t.Expression(0)->TargetText(), u8("金额"));
    EXPECT_EQ(t.Expression(0)->FormulaText(), u8("单价*#REF!"));
    EXPECT_TRUE(doc.Selection().empty());
    // Undo brings the item and its formula back.
    doc.UndoStack().undo();
    EXPECT_EQ(t.ItemCount(), 3);
    EXPECT_EQ(t.ExpressionCount(), 2);
    ASSERT_EQ(doc.SelectedCount(), 1);
    EXPECT_EQ(doc.SelectedItem(0)->Name(), u8("数量"));
    EXPECT_EQ(t.Expression(1)->FormulaText(), u8("单价*数量"));
    // Redo marks the reference again, though files do not keep the mark.
    doc.UndoStack().redo();
    ASSERT_EQ(t.ExpressionCount(), 1);
    EXPECT_EQ(t.Expression(0)->FormulaText(), u8("单价*#REF!"));
}

TEST(DesignClipboard, PastingTwiceGivesTwoSetsOfFreshNames)
{
    TZqDesignDoc doc;
    TZqTemplate& t = doc.Template();
    TZqItem* e1 = add(t, itEdit, "编辑框1", {10, 20, 80, 20});
    TZqItem* l1 = add(t, itLine, "线1", {10, 50, 80, 0});
    t.AddFormula(u8("编辑框1"), u8("1+1"));
    EXPECT_THROW(doc.CopySelection(), zq::Error);
    try {
        doc.CopySelection();
    } catch (const zq::Error& e) {
        EXPECT_EQ(e.message(), u8("请选择欲复制的条目"));
    }
    doc.SelectOnly(e1);
    doc.AddToSelection(l1);
    const QByteArray block = doc.CopySelection();
    doc.ClearSelection();
    const auto first = doc.Paste(block);
    EXPECT_EQ(names(first), QStringList({u8("编辑框2"), u8("线2")}));
    const auto second = doc.Paste(block);
    EXPECT_EQ(names(second), QStringList({u8("编辑框3"), u8("线3")}));
    EXPECT_EQ(geom(second[0]), geom(e1)); // same positions
    EXPECT_EQ(doc.SelectedCount(), 4);    // the pasted items join the selection
    // The original keeps its formula: the pasted copies took fresh names without renaming references.
    ASSERT_EQ(t.ExpressionCount(), 1);
    EXPECT_EQ(t.Expression(0)->TargetText(), u8("编辑框1"));
    // Pasted input items are entered after the others.
    EXPECT_GT(second[0]->InputOrder(), first[0]->InputOrder());

    // Pasting at a point moves the set together.
    const auto at = doc.Paste(block, QPoint(300, 400));
    EXPECT_EQ(geom(at[0]).topLeft(), QPoint(300, 400));
    EXPECT_EQ(geom(at[1]).topLeft(), QPoint(300, 430));
}

TEST(DesignClipboard, DamagedBlocksAreRefusedAndNothingIsPasted)
{
    TZqDesignDoc doc;
    TZqTemplate& t = doc.Template();
    TZqItem* e1 = add(t, itEdit, "编辑框1", {10, 20, 80, 20});
    TZqItem* l1 = add(t, itLabel, "标签1", {10, 50, 80, 20});
    doc.SelectOnly(e1);
    doc.AddToSelection(l1);
    const QByteArray good = doc.CopySelection();
    const int firstLen = qFromLittleEndian<qint32>(good.constData() + 5);
    const int second = 4 + 5 + firstLen; // offset of the second item's kind code
    auto with = [&](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const QByteArray bad[] = {
        good.left(good.size() - 3),                          // the last item cut short
        with(0, QByteArray("\x03\x00\x00\x00", 4)),          // more items than the block holds
        with(0, QByteArray("\xff\xff\xff\xff", 4)),          // a negative count
        with(second, QByteArray("\x63", 1)),                 // an unknown kind code
        with(second, QByteArray("\x0e", 1)),                 // a label's bytes declared as a grid
        with(second + 1, QByteArray("\xff\xff\xff\x7f", 4)), // a length beyond the block
        with(second + 1, QByteArray("\x08\x00\x00\x00", 4)), // a length too short for the record
        with(5, QByteArray("\xfe\xff\xff\xff", 4)),          // a negative length
    };
    const QByteArray before = t.SaveToStream();
    for (const QByteArray& b : bad) {
        EXPECT_THROW(doc.Paste(b), zq::Error);
        EXPECT_EQ(t.SaveToStream(), before);
        EXPECT_EQ(t.ItemCount(), 2);
    }
    EXPECT_EQ(doc.UndoStack().count(), 0);
}

TEST(InputOrderList, LinesAreSortedStablyAndRead)
{
    TZqTemplate t;
    add(t, itEdit, "编辑框1", {0, 0, 10, 10})->SetInputOrder(2);
    add(t, itLabel, "标签1", {0, 0, 10, 10});
    add(t, itCombobox, "B", {0, 0, 10, 10})->SetInputOrder(1);
    add(t, itGrid, "G", {0, 0, 10, 10})->SetInputOrder(2);
    add(t, itCheck, "C", {0, 0, 10, 10})->SetInputOrder(-1);
    const auto lines = InputOrderLines(t);
    EXPECT_EQ(names(lines), QStringList({u8("C"), u8("B"), u8("编辑框1"), u8("G")}));
    EXPECT_EQ(lines[2].Text(), u8("编辑框1(TZqEdit)"));
    EXPECT_EQ(lines[3].Text(), u8("G(TZQGridEx)"));
    ApplyInputOrder(lines);
    EXPECT_EQ(t.GetItemByName(u8("C"))->InputOrder(), 0);
    EXPECT_EQ(t.GetItemByName(u8("G"))->InputOrder(), 3);
}

TEST(InputOrderList, UpDownAndDrop)
{
    TZqTemplate t;
    for (const char* n : {"A", "B", "C", "D"})
        add(t, itEdit, n, {0, 0, 10, 10});
    const auto fresh = InputOrderLines(t);
    auto order = [](const std::vector<TInputOrder>& l) { return names(l).join(QString()); };

    auto lines = fresh;
    int sel = 0;
    EXPECT_FALSE(MoveLineUp(lines, sel));
    sel = 3;
    EXPECT_FALSE(MoveLineDown(lines, sel));
    sel = -1;
    EXPECT_FALSE(MoveLineDown(lines, sel));
    EXPECT_EQ(order(lines), u8("ABCD"));
    sel = 1;
    EXPECT_TRUE(MoveLineUp(lines, sel));
    EXPECT_EQ(sel, 0);
    EXPECT_EQ(order(lines), u8("BACD"));
    EXPECT_TRUE(MoveLineDown(lines, sel));
    EXPECT_EQ(order(lines), u8("ABCD"));

    struct Case {
        int from, onto;
        const char* expected;
        int at;
    };
    const Case cases[] = {
        {0, 2, "BACD", 1}, {3, 1, "ADBC", 1}, {1, 1, "ABCD", 1}, {0, -1, "BCDA", 3}, {2, 0, "CABD", 0},
    };
    for (const Case& c : cases) {
        lines = fresh;
        EXPECT_EQ(DropLine(lines, c.from, c.onto), c.at);
        EXPECT_EQ(order(lines), u8(c.expected)) << c.from << " onto " << c.onto;
    }
}

TEST(InputOrderList, ArrangeByPositionExchangeSort)
{
    struct Case {
        std::vector<QPoint> places; // of items A, B, C in list order
        const char* expected;
    };
    const Case cases[] = {
        {{{100, 50}, {20, 50}, {60, 10}}, "CBA"},
        {{{10, 50}, {10, 51}}, "AB"}, // one pixel apart: two rows
        {{{10, 51}, {10, 50}}, "BA"},
        {{{40, 5}, {40, 5}, {10, 5}}, "CBA"}, // equal XPos in one row: not stable
    };
    for (const Case& c : cases) {
        TZqTemplate t;
        const char* n[] = {"A", "B", "C"};
        for (size_t i = 0; i < c.places.size(); ++i)
            add(t, itEdit, n[i], QRect(c.places[i], QSize(10, 10)));
        auto lines = InputOrderLines(t);
        ArrangeByPosition(lines);
        EXPECT_EQ(names(lines).join(QString()), u8(c.expected));
    }
}

// Every sample tabs in reading order: its input order numbers are the order
// "自动排列" gives, and the data-entry sequence follows them.
TEST(InputOrderList, EverySampleTabsInReadingOrder)
{
    const QDir dir(QStringLiteral(ZQBP_SOURCE_DIR "/samples"));
    const QStringList files = dir.entryList({QStringLiteral("*.json")});
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TZqTemplate t;
        TemplateFromJson(file.readAll(), t);
        auto lines = InputOrderLines(t);
        ArrangeByPosition(lines);
        std::vector<TZqItem*> arranged;
        for (const TInputOrder& l : lines)
            if (!l.Item->InputReadOnly())
                arranged.push_back(l.Item);
        EXPECT_EQ(names(BuildTabList(t, {})).join(u',').toStdString(), names(arranged).join(u',').toStdString())
            << f.toStdString();
    }
}

TEST(DesignUndo, DragsAreOneStepAndUndoRestoresTheSelection)
{
    Surface s;
    TZqItem* r = add(s.t(), itRect, "R", {100, 100, 50, 40});
    s.doc.SelectOnly(r);
    s.mouse.Press({110, 110}, false);
    for (int x = 111; x < 140; ++x)
        s.mouse.MoveTo({x, 110});
    s.mouse.Release({140, 120}, false);
    EXPECT_EQ(s.doc.UndoStack().count(), 1);
    s.doc.UndoStack().undo();
    ASSERT_EQ(s.doc.SelectedCount(), 1);
    EXPECT_EQ(geom(s.doc.SelectedItem(0)), QRect(100, 100, 50, 40));
    EXPECT_TRUE(s.doc.SelectedItem(0)->Selected);
    s.doc.UndoStack().redo();
    EXPECT_EQ(geom(s.doc.SelectedItem(0)), QRect(130, 110, 50, 40));
    // Nothing changed, nothing recorded.
    s.mouse.Press({135, 115}, false);
    s.mouse.Release({135, 115}, false);
    EXPECT_EQ(s.doc.UndoStack().count(), 1);
}

TEST(DesignDoc, LoadingADamagedStreamKeepsTheTemplate)
{
    TZqDesignDoc doc;
    add(doc.Template(), itLabel, "标签1", {0, 0, 10, 10});
    const QByteArray good = doc.SaveToStream();
    EXPECT_THROW(doc.LoadFromStream(good.left(good.size() / 2)), zq::Error);
    EXPECT_EQ(doc.Template().ItemCount(), 1);
    doc.LoadFromStream(TZqDesignDoc::BlankTemplate(300, 200));
    EXPECT_EQ(doc.Template().ItemCount(), 0);
    EXPECT_EQ(doc.Template().TempWidth, 300);
    EXPECT_EQ(doc.Template().BkColor, 0xFFFFFFu);
    EXPECT_FALSE(doc.Template().HasBkPic());
    // With a picture: stretched over the page.
    QImage scan(40, 20, QImage::Format_RGB32);
    scan.fill(Qt::green);
    doc.LoadFromStream(TZqDesignDoc::BlankTemplate(300, 200, &scan));
    EXPECT_EQ(doc.Template().BkPic().size(), QSize(300, 200));
    doc.SetPageSettings(400, 100, nullptr, 0x00FF00);
    EXPECT_FALSE(doc.Template().HasBkPic());
    EXPECT_EQ(doc.Template().TempHeight, 100);
    doc.UndoStack().undo();
    EXPECT_TRUE(doc.Template().HasBkPic());
}
