// The data-entry decisions without a window: input sequence, geometry, hit
// tests, check groups and what closing an editor writes.
#include "base/Error.h"
#include "model/ZqComboBox.h"
#include "model/ZqCurrency.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqSmallInputs.h"
#include "view/InputLogic.h"

#include <gtest/gtest.h>

using namespace zqv;

namespace {

// Turns a UTF-8 literal into a QString, so that Chinese names and group texts here compare equal
// to what the model returns.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Makes an item of the given kind with CreateItem, sets its name, position and size in logical
// page units, and hands it to the template. The template keeps ownership. The returned pointer is
// only cast, so T must match the kind.
template <class T>
T* add(TZqTemplate& t, int kind, const char* name, QRect r)
{
    auto item = CreateItem(kind, true);
    item->SetNameRaw(u8(name));
    item->XPos = r.x();
    item->YPos = r.y();
    item->Width = r.width();
    item->Height = r.height();
    return static_cast<T*>(t.AddItem(std::move(item)));
}

// Every edit is a 100 x 20 box at x 10, so callers pick only the top edge. Rows 30 apart never
// overlap. The click tests place rows 10 apart so that they do overlap.
TZqEdit* addEdit(TZqTemplate& t, const char* name, int tab, int y)
{
    auto* e = add<TZqEdit>(t, itEdit, name, QRect(10, y, 100, 20));
    e->TabOrder = tab;
    return e;
}

// Keeps the list's order, so a whole tab sequence compares as one list or one joined string.
QStringList names(const std::vector<TZqItem*>& list)
{
    QStringList out;
    for (TZqItem* it : list)
        out << it->Name();
    return out;
}

} // namespace

// Each case gives the tab numbers of items added as A, B, C. The expectation is the order
// BuildTabList returns. For {2, 0, 1}, sorting gives B(0), C(1), A(2). Equal numbers come out in
// reverse of template order: {0, 0} gives B,A and {1, 1, 1} gives C,B,A. The strings therefore fix
// the sort's own swaps, not a stable order.
TEST(TabList, ExchangeSortOrdersEqualNumbersByItsOwnSwaps)
{
    struct Case {
        std::vector<int> orders; // tab numbers of items A, B, C, ... in template order
        const char* expected;
    };
    const Case cases[] = {
        {{2, 0, 1}, "B,C,A"},
        {{0, 1, 2}, "A,B,C"},
        // Equal numbers are swapped as the sort passes them.
        {{0, 0}, "B,A"},
        {{1, 1, 1}, "C,B,A"},
        {{0, 0, 1}, "B,A,C"},
        {{1, 0, 0}, "C,B,A"},
    };
    for (const Case& c : cases) {
        TZqTemplate t;
        for (size_t i = 0; i < c.orders.size(); ++i) {
            const std::string n(1, char('A' + i));
            // Items stand 30 units apart so none overlap; position plays no part in the order.
            addEdit(t, n.c_str(), c.orders[i], 30 * int(i));
        }
        // An empty callback refuses nothing, so every input item is a candidate.
        EXPECT_EQ(names(BuildTabList(t, {})).join(u','), QLatin1String(c.expected));
    }
}

// The read-only edit B, the rectangle and the label are never in the sequence. The callback
// refuses D, which leaves K (tab 2) and C (tab 3) after A (tab 0).
TEST(TabList, LeavesOutReadOnlyDrawingAndRefusedItems)
{
    TZqTemplate t;
    addEdit(t, "A", 0, 0);
    addEdit(t, "B", 1, 30)->ReadOnly = 1;
    add<TZQRect>(t, itRect, "R", QRect(0, 0, 50, 50));
    add<TZqItem>(t, itLabel, "L", QRect(0, 0, 50, 50));
    auto* chk = add<TZqCheck>(t, itCheck, "K", QRect(0, 60, 20, 20));
    chk->TabOrder = 2;
    add<TZqComboBox>(t, itCombobox, "C", QRect(0, 90, 80, 20))->TabOrder = 3;
    addEdit(t, "D", 4, 120);
    // The callback returns true to allow an item. Its two ints are ignored here; the grid test
    // below uses the first one as a column.
    auto refuseD = [](TZqItem* it, int, int) { return it->Name() != u"D"; };
    EXPECT_EQ(names(BuildTabList(t, refuseD)), (QStringList{u8("A"), u8("K"), u8("C")}));
}

TEST(Session, EnterWalksTheSequenceAndWraps)
{
    TZqTemplate t;
    TZqEdit* a = addEdit(t, "A", 0, 0);
    TZqEdit* b = addEdit(t, "B", 1, 30);
    TZqEdit* c = addEdit(t, "C", 2, 60);
    // Each session here calls Reset to attach the template and then BuildTabList, both before
    // NextPlace or ClickAt.
    TZqInputSession s;
    s.Reset(&t);
    s.BuildTabList();
    // No editor open: the current place (0).
    auto p = s.NextPlace({});
    // With no editor open, an empty Target yields the current place, which starts at A, rather
    // than the place after it.
    EXPECT_EQ(p.item, a);
    s.Open(p);
    // EditTarget is the place now open, so Enter from A moves to B.
    p = s.NextPlace(s.EditTarget());
    EXPECT_EQ(p.item, b);
    p = s.NextPlace(p);
    EXPECT_EQ(p.item, c);
    p = s.NextPlace(p);
    EXPECT_EQ(p.item, a) << "Enter on the last item wraps to the first";
}

// Both edits have tab number 5. As in the table above, the sort puts the later one first, giving
// the list Second, First. Clicking First makes it current. NextPlace from First then runs past the
// end of the list and wraps to Second.
TEST(Session, SameTabNumberEnterFromTheFirstReachesTheSecond)
{
    TZqTemplate t;
    TZqEdit* first = addEdit(t, "First", 5, 0);
    TZqEdit* second = addEdit(t, "Second", 5, 30);
    TZqInputSession s;
    s.Reset(&t);
    s.BuildTabList();
    // The sort puts Second before First; Enter from First wraps to Second.
    ASSERT_EQ(s.TabList().front(), second);
    // (20, 5) lies in First's box (y 0..19) and not in Second's (y 30..49).
    ASSERT_EQ(s.ClickAt({20, 5}).target.item, first);
    EXPECT_EQ(s.NextPlace(TZqInputSession::Target{first}).item, second);
}

TEST(Session, RefusedItemsOpenNothingAndAreSkipped)
{
    TZqTemplate t;
    TZqEdit* a = addEdit(t, "A", 0, 0);
    addEdit(t, "B", 1, 30);
    TZqEdit* c = addEdit(t, "C", 2, 60);
    TZqInputSession s;
    // CanInput is set before the list is built, so B is not in it.
    s.CanInput = [](TZqItem* it, int, int) { return it->Name() != u"B"; };
    s.Reset(&t);
    s.BuildTabList();
    // (20, 35) lies only in B's box, and a refused item opens nothing.
    EXPECT_EQ(s.ClickAt({20, 35}).kind, TZqInputSession::Click::Nothing);
    EXPECT_EQ(s.ClickAt({20, 5}).target.item, a);
    // B is refused, so NextPlace from A goes straight to C.
    EXPECT_EQ(s.NextPlace(TZqInputSession::Target{a}).item, c);
}

TEST(Session, ClickOpensTheTopmostInputItemUnlessReadOnly)
{
    TZqTemplate t;
    TZqEdit* low = addEdit(t, "Low", 0, 0);
    TZqEdit* top = addEdit(t, "Top", 1, 10);
    TZqInputSession s;
    s.Reset(&t);
    s.BuildTabList();
    // Low covers y 0..19 and Top covers y 10..29. Both contain (20, 15); the later item, Top, is
    // the one taken.
    auto c = s.ClickAt({20, 15});
    EXPECT_EQ(c.kind, TZqInputSession::Click::OpenEditor);
    EXPECT_EQ(c.target.item, top);
    // TabIndex becomes Top's position in the sequence.
    EXPECT_EQ(s.TabIndex, 1);
    top->ReadOnly = 1;
    // The topmost shape is handled alone: a read-only item on top opens nothing.
    EXPECT_EQ(s.ClickAt({20, 15}).kind, TZqInputSession::Click::Nothing);
    // (20, 5) lies only in Low.
    EXPECT_EQ(s.ClickAt({20, 5}).target.item, low);
    EXPECT_EQ(s.ClickAt({500, 500}).kind, TZqInputSession::Click::Nothing);
    // Right and bottom edges are outside.
    EXPECT_EQ(s.ClickAt({110, 5}).kind, TZqInputSession::Click::Nothing);
}

// The box covers x 100..299 and y 100..139. With ShowLimitation set, its last 7 x 7 pixels (x
// 293..299, y 133..139) report LimitFlag instead of opening the editor. One pixel left of that
// square, or above it, the click opens the editor.
TEST(Session, LimitCornerOfAnAmountBox)
{
    TZqTemplate t;
    auto* cur = add<TZqCurrency>(t, itCurrency, "金额", QRect(100, 100, 200, 40));
    cur->ShowLimitation = 1;
    TZqInputSession s;
    s.Reset(&t);
    s.BuildTabList();
    struct Case {
        QPoint p;
        TZqInputSession::Click::Kind kind;
    };
    const Case cases[] = {
        {{293, 133}, TZqInputSession::Click::LimitFlag}, // top-left of the 7 x 7 corner
        {{299, 139}, TZqInputSession::Click::LimitFlag}, // last pixel inside
        {{292, 139}, TZqInputSession::Click::OpenEditor}, {{299, 132}, TZqInputSession::Click::OpenEditor},
        {{150, 120}, TZqInputSession::Click::OpenEditor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.ClickAt(c.p).kind, c.kind) << c.p.x() << "," << c.p.y();
    // With the flag off, the same corner point opens the editor like the rest of the box.
    cur->ShowLimitation = 0;
    EXPECT_EQ(s.ClickAt({295, 135}).kind, TZqInputSession::Click::OpenEditor);
}

// A and C share a group with B once B's spaces are trimmed; Other is in another group. Clicking A
// checks it. Clicking B checks B and clears A. Clicking B again only clears it, so a group can end
// with nothing checked.
TEST(Session, CheckItemsOfAGroupActLikeRadioButtons)
{
    TZqTemplate t;
    auto* a = add<TZqCheck>(t, itCheck, "A", QRect(0, 0, 20, 20));
    auto* b = add<TZqCheck>(t, itCheck, "B", QRect(30, 0, 20, 20));
    auto* c = add<TZqCheck>(t, itCheck, "C", QRect(60, 0, 20, 20));
    auto* other = add<TZqCheck>(t, itCheck, "Other", QRect(90, 0, 20, 20));
    a->CheckGroup = u8("付款");
    b->CheckGroup = u8(" 付款 ");
    c->CheckGroup = u8("付款");
    other->CheckGroup = u8("其他");
    // All start unchecked except Other, so a change to Other would show that another group was
    // touched.
    for (TZqCheck* k : {a, b, c, other})
        k->Checked = 0;
    other->Checked = 1;
    TZqInputSession s;
    s.Reset(&t);
    s.BuildTabList();
    s.ClickAt({5, 5});
    EXPECT_TRUE(a->Checked);
    s.ClickAt({35, 5});
    EXPECT_TRUE(b->Checked);
    EXPECT_FALSE(a->Checked) << "groups compare trimmed";
    EXPECT_TRUE(other->Checked) << "another group keeps its state";
    s.ClickAt({35, 5});
    EXPECT_FALSE(b->Checked);
    EXPECT_FALSE(a->Checked);
    EXPECT_FALSE(c->Checked);
}

// The Host stub counts ItemValueChanged calls reaching it through t.Owner, so the count shows
// whether Commit wrote a value.
TEST(Session, ClosingADateEditorUnchangedWritesNothing)
{
    TZqTemplate t;
    auto* d = add<TZqDate>(t, itDate, "出票日期", QRect(0, 0, 200, 30));
    d->SetValue(u8("2026-12-10"));
    int changes = 0;
    struct Host : TZQBPCtrlBase {
        int* n;
        TZqHostKind HostKind() const override { return TZqHostKind::DataEntry; }
        void InvalidateItemRect(const QRect&, bool) override {}
        void ItemValueChanged(TZqItem*, int, int) override { ++*n; }
        void Relayout() override {}
    } host;
    host.n = &changes;
    t.Owner = &host;
    TZqInputSession s;
    s.Reset(&t);
    s.BuildTabList();
    // A date opens as PickOnly. Committing the exact text it opened with counts as unchanged, so
    // the host is not called.
    s.Open(TZqInputSession::Target{d});
    EXPECT_EQ(s.EditKind(), TZqEditorKind::PickOnly);
    s.Commit(s.OpenedText());
    EXPECT_FALSE(s.Editing());
    EXPECT_EQ(changes, 0);
    // A refused date keeps the editor open and the value as it was.
    s.Open(TZqInputSession::Target{d});
    // A text the date refuses makes Commit throw zq::Error.
    EXPECT_THROW(s.Commit(u8("十二月")), zq::Error);
    EXPECT_TRUE(s.Editing());
    EXPECT_EQ(d->TextForm(), u8("2026-12-10"));
    // A date it accepts is stored with month and day padded to two digits, and the host hears of
    // it once.
    s.Commit(u8("2027-1-2"));
    EXPECT_EQ(d->TextForm(), u8("2027-01-02"));
    EXPECT_EQ(changes, 1);
    // host was declared after t, so it is destroyed first; Owner is cleared before that.
    t.Owner = nullptr;
}

// The editor kind follows the item kind. EditorPointSize scales the item's font size by the zoom
// and rounds half to even: 12.5 gives 12. EditorRect keeps the top-left corner and raises the size
// to at least 50 x 20 for text and 20 x 20 for a check. Larger areas are returned unchanged.
TEST(Editor, KindsFontsAndMinimumSizes)
{
    TZqTemplate t;
    auto* e = addEdit(t, "E", 0, 0);
    auto* cb = add<TZqComboBox>(t, itCombobox, "C", QRect(0, 0, 10, 10));
    auto* k = add<TZqCheck>(t, itCheck, "K", QRect(0, 0, 10, 10));
    EXPECT_EQ(EditorKindOf(*e), TZqEditorKind::Text);
    EXPECT_EQ(EditorKindOf(*cb), TZqEditorKind::Pick);
    EXPECT_EQ(EditorKindOf(*k), TZqEditorKind::Check);
    EXPECT_EQ(EditorPointSize(*e, 1.25), 12);  // 12.5 to even
    EXPECT_EQ(EditorPointSize(*cb, 1.25), 11); // 11.25
    EXPECT_EQ(EditorRect(*e, QRect(5, 5, 30, 10)), QRect(5, 5, 50, 20));
    EXPECT_EQ(EditorRect(*k, QRect(5, 5, 12, 12)), QRect(5, 5, 20, 20));
    EXPECT_EQ(EditorRect(*e, QRect(5, 5, 300, 40)), QRect(5, 5, 300, 40));
}

// Each case comment gives width times zoom plus one half, which is then rounded half to even. So
// 801 gives 801.5 and then 802, while 795 x 0.8 gives 636.5 and then 636.
TEST(Geometry, PageSizeAtZooms)
{
    struct Case {
        int w;
        double zoom;
        int device;
    };
    const Case cases[] = {
        {800, 1.0, 800},   // 800.5 to even
        {801, 1.0, 802},   // 801.5 to even
        {800, 1.25, 1000}, // 1000.5
        {794, 1.25, 993},  // 993.0
        {800, 0.8, 640},   // 640.5
        {795, 0.8, 636},   // 636.5 to even
    };
    for (const Case& c : cases)
        EXPECT_EQ(TZqPageGeometry::DeviceSize(c.w, c.zoom), c.device) << c.w << " x " << c.zoom;
}

TEST(Geometry, SmallPageIsCentredLargePageScrolls)
{
    TZqPageGeometry g;
    g.PageW = 800;
    g.PageH = 300;
    // The 800 x 300 page fits the 1000 x 700 client, so no bar appears. The space left over is
    // split: (1000 - 800) / 2 = 100 and (700 - 300) / 2 = 200. That point becomes the viewport
    // origin, so device (100, 200) is logical (0, 0).
    g.Layout(QSize(1000, 700));
    EXPECT_FALSE(g.X.enabled);
    EXPECT_EQ(g.X.margin, 100);
    EXPECT_EQ(g.Y.margin, 200);
    EXPECT_EQ(g.Mapping().viewportOrg, QPoint(100, 200));
    EXPECT_EQ(g.ToLogical({100, 200}), QPoint(0, 0));

    // Zooming until the page is wider than the client enables the bar and puts the page at the left.
    g.Zoom = 1.5;
    // At zoom 1.5 the page is 1200 x 450. It is wider than the client, so the X bar is enabled
    // with margin 0 and max 1200 - 1000 - 1 = 199. A height of 450 still fits and is centred with
    // margin 125.
    g.Layout(QSize(1000, 700));
    EXPECT_TRUE(g.X.enabled);
    EXPECT_EQ(g.X.margin, 0);
    EXPECT_EQ(g.X.max, 1200 - 1000 - 1);
    EXPECT_FALSE(g.Y.enabled);
    EXPECT_EQ(g.Y.margin, (700 - 450) / 2);
    // ScrollTo clamps 5000 to the maximum, 199, which then shifts the viewport origin left by that
    // amount.
    EXPECT_TRUE(g.ScrollTo(g.X, 5000));
    EXPECT_EQ(g.X.scroll, 199);
    EXPECT_EQ(g.Mapping().viewportOrg.x(), -199);
    EXPECT_EQ(g.Mapping().viewportExt, QSize(1500, 1500));
    // Logical (100, 10) sits at device (150 - 199, 15 + margin).
    EXPECT_EQ(g.ToLogical({150 - 199, 15 + g.Y.margin}), QPoint(100, 10));
    EXPECT_EQ(g.ToDevice(QRect(100, 10, 20, 10)), QRect(150 - 199, 15 + g.Y.margin, 30, 15));

    // Shrinking the zoom again centres the page and forgets the scroll.
    g.Zoom = 0.8;
    // At 0.8 the page is 640 wide and fits again, so the scroll resets to 0 and the margin becomes
    // (1000 - 640) / 2 = 180.
    g.Layout(QSize(1000, 700));
    EXPECT_EQ(g.X.scroll, 0);
    EXPECT_EQ(g.X.margin, (1000 - 640) / 2);
}

TEST(Geometry, ScrollBarsNeedTwentyPixelsOfSlack)
{
    // A bar is avoided only when the first value exceeds the second by at least 20: 819 against
    // 800 still needs one, 820 does not.
    EXPECT_TRUE(TZqPageGeometry::NeedsBar(819, 800));
    EXPECT_FALSE(TZqPageGeometry::NeedsBar(820, 800));
}

namespace {
// A grid of three columns: one head row, two detail rows.
TZQGridEx* addGrid(TZqTemplate& t, int tab)
{
    // Three columns of 68 and three rows of 20 match InitGrid(3, 3). The grid's top is y 100, so
    // its rows span y 100..119, 120..139 and 140..159.
    auto* g = add<TZQGridEx>(t, itGrid, "表格1", QRect(0, 100, 3 * 68, 3 * 20));
    g->InitGrid(3, 3);
    g->TabOrder = tab;
    // Cell takes the column first. Row 0 becomes the read-only head row, which leaves rows 1 and 2
    // as detail rows.
    for (int c = 0; c < 3; ++c)
        g->Cell(c, 0)->ReadOnly = 1;
    return g;
}
} // namespace

TEST(Grid, EnterableCellsSkipReadOnlyCoveredAndRefusedCells)
{
    TZqTemplate t;
    TZQGridEx* g = addGrid(t, 0);
    g->Cell(2, 1)->ReadOnly = 1;
    // B3:C3 merged: the block counts at B3 only.
    g->Cell(1, 2)->ColSpan = 2;
    // LinkMerges is called after setting ColSpan so that C3 counts as covered by B3.
    g->LinkMerges();
    QList<QPoint> seen;
    // Starting from (-1, -1) gives the first enterable cell, and passing the last cell found gives
    // the next one. C2 is read-only and C3 is covered, so the walk yields A2, B2, A3, B3 as (col,
    // row) and then nullptr.
    for (TZqGridCell* c = NextEnterableCell(*g, -1, -1, {}); c; c = NextEnterableCell(*g, c->Col, c->RowIndex(), {}))
        seen << QPoint(c->Col, c->RowIndex());
    EXPECT_EQ(seen, (QList<QPoint>{{0, 1}, {1, 1}, {0, 2}, {1, 2}}));
    // Refusing column 0 makes B2 the first enterable cell.
    auto refuseA = [](TZqItem*, int col, int) { return col != 0; };
    EXPECT_EQ(NextEnterableCell(*g, -1, -1, refuseA), g->Cell(1, 1));
    EXPECT_EQ(NextEnterableCell(*g, 1, 2, {}), nullptr);

    // All cells read-only: the grid leaves the sequence.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g->Cell(c, r)->ReadOnly = 1;
    // A grid with no enterable cell is left out of the sequence, and here it is the only item.
    EXPECT_TRUE(BuildTabList(t, {}).empty());
}

TEST(Grid, EnterFromTheLastCellGoesToTheNextItem)
{
    TZqTemplate t;
    TZQGridEx* g = addGrid(t, 0);
    TZqEdit* after = addEdit(t, "After", 1, 0);
    TZqInputSession s;
    s.Reset(&t);
    s.BuildTabList();
    // The grid has tab 0 and After has tab 1. The first place is the grid's first enterable cell,
    // A2, because row 0 is the head row.
    auto p = s.NextPlace({});
    EXPECT_EQ(p, TZqInputSession::CellTarget(g->Cell(0, 1)));
    // C3 is the grid's last cell, so Enter leaves the grid for the next item.
    p = s.NextPlace(TZqInputSession::CellTarget(g->Cell(2, 2)));
    EXPECT_EQ(p.item, after);
    p = s.NextPlace(p);
    EXPECT_EQ(p, TZqInputSession::CellTarget(g->Cell(0, 1))) << "wrapping enters the grid at its first cell";
}

TEST(Grid, ClickOnACheckCellTogglesItFirst)
{
    TZqTemplate t;
    TZQGridEx* g = addGrid(t, 0);
    g->Cell(1, 1)->CellType = ctCheck;
    g->Cell(1, 1)->Text = u8("False");
    TZqInputSession s;
    s.Reset(&t);
    s.BuildTabList();
    // (73, 125) lies in column 1 (x 68..135) and row 1 (y 120..139). For a check cell, ClickAt
    // toggles the text from False to True before it returns OpenEditor.
    const auto c = s.ClickAt({68 + 5, 125});
    ASSERT_EQ(c.kind, TZqInputSession::Click::OpenEditor);
    EXPECT_EQ(c.target, TZqInputSession::CellTarget(g->Cell(1, 1)));
    EXPECT_EQ(g->Cell(1, 1)->Text, u8("True"));
    s.Open(c.target);
    EXPECT_EQ(s.EditKind(), TZqEditorKind::Check);
    // Committing CheckText(false) writes False back.
    s.Commit(CheckText(false));
    EXPECT_EQ(g->Cell(1, 1)->Text, u8("False"));
    // A click on a head cell (read-only) opens nothing.
    EXPECT_EQ(s.ClickAt({5, 105}).kind, TZqInputSession::Click::Nothing);
    // B2, at (68, 120) with size 68 x 20, gives an editor area widened by one pixel left and up:
    // (67, 119) at 69 x 21. A1 comes back as its own cell rectangle.
    EXPECT_EQ(CellEditorArea(*g, *g->Cell(1, 1)), QRect(67, 119, 69, 21));
    EXPECT_EQ(CellEditorArea(*g, *g->Cell(0, 0)), QRect(0, 100, 68, 20));
}

TEST(Grid, RowCommandsKeepTheLastDetailRow)
{
    TZqTemplate t;
    TZQGridEx* g = addGrid(t, 0);
    // Row 0 is the head row, so the command is refused.
    EXPECT_FALSE(ApplyRowCommand(t, *g, 0, TZqRowCommand::InsertAfter)) << "head rows have no panel";
    // Inserting three rows after row 1 takes the detail rows from 2 to 5 and the height to 6 rows
    // of 20.
    EXPECT_TRUE(ApplyRowCommand(t, *g, 1, TZqRowCommand::InsertThreeAfter));
    EXPECT_EQ(g->BodyRowCount(), 5);
    EXPECT_EQ(g->Height, 6 * 20);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ApplyRowCommand(t, *g, 1, TZqRowCommand::Delete));
    // Four deletes bring 5 detail rows down to 1. A fifth delete is refused, so one detail row
    // always remains.
    EXPECT_FALSE(ApplyRowCommand(t, *g, 1, TZqRowCommand::Delete));
    EXPECT_EQ(g->BodyRowCount(), 1);
}
