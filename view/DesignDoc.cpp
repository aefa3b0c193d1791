/*
 * Keeps the template under design together with its selection list and undo history, and carries
 * out the designer's commands on them. Most commands wrap their changes in Edit. At the outermost
 * BeginEdit, Edit takes a Snapshot: the serialised template, the selection as item positions and
 * the reference-error marks. At the matching EndEdit it takes another, and when the bytes differ a
 * TZqSnapshotCommand holding both goes onto the undo stack. Undo and redo rebuild the template
 * from those bytes, so item pointers do not survive them: ItemsGoing fires first and the selection
 * is rebuilt from positions. Views learn of every change only through the document's signals.
 */
#include "view/DesignDoc.h"

#include "base/Error.h"
#include "model/ClipBlock.h"
#include "model/TemplateChecks.h"
#include "model/TemplateEdit.h"
#include "model/ZqBasicItems.h"
#include "model/ZqGrid.h"

#include <QUndoCommand>
#include <algorithm>
#include <cstdlib>

namespace zqv {

// One undo step: the template and the selection before and after.
class TZqSnapshotCommand : public QUndoCommand {
public:
    TZqSnapshotCommand(TZqDesignDoc& doc, const QString& text, int id, TZqDesignDoc::Snapshot before,
                       TZqDesignDoc::Snapshot after)
        : QUndoCommand(text), m_doc(doc), m_id(id), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    int id() const override { return m_id; }
    // Qt's stack calls this only when the new command's id equals this one's and is not -1, so the
    // default mergeId of -1 never folds. Move keys use 1 and resize keys 2, so a move never folds
    // into a resize.
    bool mergeWith(const QUndoCommand* other) override
    {
        if (other->id() != m_id)
            return false;
        // Keeps its own before state and takes the newer after state. For example, three Left
        // presses become one step that goes from before the first press to after the third.
        m_after = static_cast<const TZqSnapshotCommand*>(other)->m_after;
        return true;
    }
    void undo() override { m_doc.Restore(m_before); }
    void redo() override
    {
        // Pushing calls redo: the change is already made.
        if (m_done)
            m_doc.Restore(m_after);
        m_done = true;
    }

private:
    // A reference, not ownership: the document clears the stack in its destructor, so no command
    // outlives it.
    TZqDesignDoc& m_doc;
    int m_id;
    TZqDesignDoc::Snapshot m_before, m_after;
    // False until the first redo, which QUndoStack::push makes itself; later redos do restore.
    bool m_done = false;
};

// Registers the document as the template's owner, the host interface it implements.
TZqDesignDoc::TZqDesignDoc() { m_tpl.Owner = this; }

TZqDesignDoc::~TZqDesignDoc()
{
    // Frees the commands that refer to this document before the template is detached from it.
    m_undo.clear();
    m_tpl.Owner = nullptr;
}

// ---- selection

TZqItem* TZqDesignDoc::SelectedItem(int i) const
{
    // Out-of-range indexes, negative ones included, give nullptr rather than failing.
    return i >= 0 && i < SelectedCount() ? m_sel[static_cast<size_t>(i)] : nullptr;
}

bool TZqDesignDoc::IsSelected(const TZqItem* item) const
{
    return std::find(m_sel.begin(), m_sel.end(), item) != m_sel.end();
}

// The 5-pixel margin covers the handles: bounds (10,10,20,20) repaint (5,5,30,30).
void TZqDesignDoc::RepaintItem(const TZqItem* item)
{
    if (item)
        RepaintNeeded(item->GetBounds().adjusted(-5, -5, 5, 5));
}

void TZqDesignDoc::ClearSelection()
{
    // Each item is repainted while still marked selected, so its handles' area is cleared.
    for (TZqItem* it : m_sel) {
        it->SetSelected(false);
        RepaintItem(it);
    }
    m_sel.clear();
    SelectionChanged();
}

void TZqDesignDoc::SelectOnly(TZqItem* item)
{
    for (TZqItem* it : m_sel) {
        it->SetSelected(false);
        RepaintItem(it);
    }
    m_sel.clear();
    if (item) {
        item->SetSelected(true);
        m_sel.push_back(item);
        RepaintItem(item);
    }
    SelectionChanged();
}

void TZqDesignDoc::AddToSelection(TZqItem* item)
{
    if (!item)
        return;
    item->SetSelected(true);
    // SetSelected and the repaint run even for an item already selected, but it is never listed
    // twice.
    if (!IsSelected(item))
        m_sel.push_back(item);
    RepaintItem(item);
    SelectionChanged();
}

void TZqDesignDoc::RemoveFromSelection(TZqItem* item)
{
    const auto pos = std::find(m_sel.begin(), m_sel.end(), item);
    if (pos == m_sel.end())
        return;
    const bool wasFirst = pos == m_sel.begin();
    m_sel.erase(pos);
    item->SetSelected(false);
    RepaintItem(item);
    // The first selected item is the reference for alignment and sizing, so a new first item is
    // repainted too.
    if (wasFirst && !m_sel.empty())
        RepaintItem(m_sel.front());
    SelectionChanged();
}

TZqItem* TZqDesignDoc::ItemAt(QPoint p) const
{
    // Walks from the end because later items are drawn over earlier ones.
    for (int i = m_tpl.ItemCount() - 1; i >= 0; --i)
        if (m_tpl.Item(i)->PtInShape(p))
            return m_tpl.Item(i);
    return nullptr;
}

// ---- undo

int TZqDesignDoc::IndexOf(const TZqItem* item) const
{
    for (int i = 0; i < m_tpl.ItemCount(); ++i)
        if (m_tpl.Item(i) == item)
            return i;
    // -1 means the item is not in this template; callers use this to refuse stale or foreign
    // pointers.
    return -1;
}

TZqDesignDoc::Snapshot TZqDesignDoc::Take() const
{
    // The selection is stored as positions, because a restore builds new item objects.
    Snapshot s{m_tpl.SaveToStream(), {}, {}};
    for (const TZqItem* it : m_sel)
        s.selection.push_back(IndexOf(it));
    // RefError marks are not written by SaveToStream, so they are copied by expression and symbol
    // position.
    for (int i = 0; i < m_tpl.ExpressionCount(); ++i) {
        std::vector<char> marks;
        for (const TZqWndExpSym& sym : m_tpl.Expression(i)->Symbols)
            marks.push_back(static_cast<char>(sym.RefError));
        s.refErrors.push_back(std::move(marks));
    }
    return s;
}

void TZqDesignDoc::Restore(const Snapshot& s)
{
    // Views must drop their item pointers before LoadFromStream frees the items.
    ItemsGoing();
    m_current = nullptr;
    m_sel.clear();
    m_tpl.LoadFromStream(s.bytes); // written by this program: reads back
    // Copies only as many marks as both the snapshot and the reloaded template have; any extra on
    // either side is ignored.
    for (int i = 0; i < m_tpl.ExpressionCount() && i < int(s.refErrors.size()); ++i) {
        auto& symbols = m_tpl.Expression(i)->Symbols;
        for (size_t k = 0; k < symbols.size() && k < s.refErrors[size_t(i)].size(); ++k)
            symbols[k].RefError = static_cast<quint8>(s.refErrors[size_t(i)][k]);
    }
    // Done after the marks, once the whole template is back.
    m_tpl.FitGridRows();
    for (int i : s.selection)
        if (TZqItem* it = m_tpl.Item(i)) {
            it->SetSelected(true);
            m_sel.push_back(it);
        }
    // An empty rectangle asks for a repaint of everything.
    RepaintNeeded(QRect());
    SelectionChanged();
    Modified();
}

void TZqDesignDoc::BeginEdit()
{
    // Only the outermost call takes the snapshot, so nested edits join one undo step.
    if (m_editDepth++ == 0)
        m_before = Take();
}

void TZqDesignDoc::EndEdit(const QString& text, int mergeId)
{
    // An EndEdit with no open edit does nothing. In nested edits only the last EndEdit goes on:
    // with two Begins, the first End leaves depth 1 and returns.
    if (m_editDepth == 0 || --m_editDepth > 0)
        return;
    Snapshot after = Take();
    // Only the template bytes are compared, so a change of selection or marks alone makes no undo
    // step and raises no Modified.
    if (after.bytes == m_before.bytes)
        return;
    // Pushing calls the command's redo, which skips its first call because the change is already
    // in place.
    m_undo.push(new TZqSnapshotCommand(*this, text, mergeId, std::move(m_before), std::move(after)));
    Modified();
}

// ---- files

void TZqDesignDoc::LoadFromStream(QByteArrayView data)
{
    {
        // The scratch template is freed when the block ends; if parsing throws, the exception
        // leaves before any state or signal is touched.
        TZqTemplate check; // a damaged file leaves the template shown as it was
        check.LoadFromStream(data);
    }
    ItemsGoing();
    m_current = nullptr;
    m_sel.clear();
    m_tpl.LoadFromStream(data);
    m_tpl.FitGridRows();
    // Old steps refer to a different template, so the history is dropped; Modified is not raised
    // for a load.
    m_undo.clear();
    RepaintNeeded(QRect());
    SelectionChanged();
}

void TZqDesignDoc::LoadFromFile(const QString& name)
{
    // The file is parsed into a scratch template and re-serialised, so the document only ever
    // loads from bytes.
    TZqTemplate check;
    check.LoadFromFile(name);
    LoadFromStream(check.SaveToStream());
}

namespace {
void applyPage(TZqTemplate& t, int width, int height, const QImage* picture, quint32 color)
{
    t.TempWidth = width;
    t.TempHeight = height;
    t.BkColor = color;
    // Sizes of zero or below are scaled to 1 pixel: a 0 x 300 page gets a 1 x 300 picture.
    if (picture && !picture->isNull())
        t.SetBkPic(
            picture->scaled(std::max(width, 1), std::max(height, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        t.ClearBkPic();
}
} // namespace

QByteArray TZqDesignDoc::BlankTemplate(int width, int height, const QImage* picture)
{
    TZqTemplate t;
    // 0xFFFFFF gives the white background of a new template.
    applyPage(t, width, height, picture, 0xFFFFFF);
    return t.SaveToStream();
}

void TZqDesignDoc::SetPageSettings(int width, int height, const QImage* picture, quint32 color)
{
    Edit(QStringLiteral("页面设置"), [&] {
        applyPage(m_tpl, width, height, picture, color);
        // Grid rows are fitted again because the page size has changed.
        m_tpl.FitGridRows();
        RepaintNeeded(QRect());
    });
}

// ---- geometry

void TZqDesignDoc::SetItemBounds(TZqItem* item, int x, int y, int w, int h)
{
    RepaintItem(item);
    item->SetBounds(QPoint(x, y), w, h);
    RepaintItem(item);
}

TZqItem* TZqDesignDoc::CreateItem(int kind, QPoint start, QPoint end)
{
    // The item is built and named outside the edit; only adding it to the template is recorded.
    std::unique_ptr<TZqItem> item = ::CreateItem(kind, true);
    item->Template = &m_tpl;
    if (kind == itLine) {
        // A line keeps signed extents: start (10,10) to end (4,30) gives width -6 and height 20.
        item->SetBounds(start, end.x() - start.x(), end.y() - start.y());
    } else {
        // Other kinds take the normalised band: the same points give top-left (4,10), size 6 x 20,
        // and each side is raised to at least 5.
        const QPoint topLeft(std::min(start.x(), end.x()), std::min(start.y(), end.y()));
        item->SetBounds(topLeft, std::max(5, std::abs(end.x() - start.x())),
                        std::max(5, std::abs(end.y() - start.y())));
    }
    if (kind == itGrid)
        static_cast<TZQGridEx&>(*item).InitGrid(5, 5);
    // The name and the input order are chosen before the item is added, so they never count the
    // item itself.
    item->SetNameRaw(NewItemName(m_tpl, kind));
    if (item->HasInputOrder())
        item->SetInputOrder(NextInputOrder(m_tpl));
    TZqItem* added = nullptr;
    Edit(QStringLiteral("新建"), [&] {
        added = m_tpl.AddItem(std::move(item));
        if (kind == itGrid)
            m_tpl.FitGridRows();
        // The selection is set inside the edit, so the after snapshot records the new item as
        // selected.
        SelectOnly(added);
    });
    return added;
}

void TZqDesignDoc::MoveSelected(int dx, int dy, bool lockedToo)
{
    for (TZqItem* it : m_sel)
        if (lockedToo || !it->Locked)
            SetItemBounds(it, it->XPos + dx, it->YPos + dy, it->Width, it->Height);
}

bool TZqDesignDoc::ArrowKey(int key, bool ctrl, bool shift)
{
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    // Keys other than arrows return false before the selection is looked at.
    default: return false;
    }
    // With neither right there is nothing to do.
    if (m_sel.empty() || (!CanEdit && !CanMoveItem))
        return false;
    // With move-only rights, locked items move too and Shift is ignored; Ctrl makes the step 8
    // pixels.
    if (!CanEdit) {
        const int step = ctrl ? 8 : 1;
        Edit(
            QStringLiteral("移动"), [&] { MoveSelected(dx * step, dy * step, true); }, 1);
        return true;
    }
    // Moves use merge id 1, so a run of presses becomes one undo step.
    if (!shift) {
        const int step = ctrl ? 8 : 1;
        Edit(
            QStringLiteral("移动"), [&] { MoveSelected(dx * step, dy * step, false); }, 1);
        return true;
    }
    // Shift resizes unlocked items and keeps their position; merge id 2 folds a run of resizes.
    Edit(
        QStringLiteral("改变大小"),
        [&] {
            for (TZqItem* it : m_sel) {
                if (it->Locked)
                    continue;
                const bool line = it->Kind() == itLine;
                int w = it->Width, h = it->Height;
                // Boxes narrow down to 5 pixels, never below; lines may run on into negative sizes.
                if (dx < 0 && (line || w > 5))
                    --w;
                else if (dx > 0)
                    ++w;
                if (dy < 0 && (line || h > 5))
                    --h;
                else if (dy > 0)
                    ++h;
                SetItemBounds(it, it->XPos, it->YPos, w, h);
            }
        },
        2);
    return true;
}

// ---- deleting and the clipboard

void TZqDesignDoc::DeleteSelection()
{
    // An empty selection returns before any edit starts.
    if (m_sel.empty())
        return;
    Edit(QStringLiteral("删除"), [&] {
        // Views let go of the items before they are freed.
        ItemsGoing();
        m_current = nullptr;
        // Repainted now, because the items' bounds cannot be read after DeleteItems.
        for (TZqItem* it : m_sel)
            RepaintItem(it);
        // Moves the list out so the selection is empty before the items are freed.
        const std::vector<TZqItem*> going = std::move(m_sel);
        m_sel.clear();
        DeleteItems(m_tpl, going);
        SelectionChanged();
    });
}

QByteArray TZqDesignDoc::CopySelection() const
{
    // Items are written in selection order.
    if (m_sel.empty())
        throw zq::Error(QStringLiteral("请选择欲复制的条目"));
    return WriteClipBlock(std::vector<const TZqItem*>(m_sel.begin(), m_sel.end()));
}

std::vector<TZqItem*> TZqDesignDoc::Paste(QByteArrayView block, const std::optional<QPoint>& at)
{
    std::vector<TZqItem*> added;
    Edit(QStringLiteral("粘贴"), [&] {
        added = PasteClipBlock(m_tpl, block, at);
        // An empty result leaves the template unchanged, so EndEdit records no step.
        if (added.empty())
            return;
        m_tpl.FitGridRows();
        // Pasted items are added to the current selection, which is not cleared first.
        for (TZqItem* it : added) {
            it->SetSelected(true);
            m_sel.push_back(it);
            RepaintItem(it);
        }
        SelectionChanged();
    });
    return added;
}

// ---- alignment, sizing, order

bool TZqDesignDoc::ForOthers(const QString& text, const std::function<void(TZqItem& ref, TZqItem& it)>& f)
{
    // Fewer than two selected returns false without starting an edit.
    if (m_sel.size() < 2)
        return false;
    Edit(text, [&] {
        // The first selected item is the reference; each other item is changed to match it.
        TZqItem& ref = *m_sel.front();
        for (size_t i = 1; i < m_sel.size(); ++i)
            f(ref, *m_sel[i]);
    });
    return true;
}

namespace {

// One axis of an item: position and signed extent.
struct Axis {
    int pos, size;
};

// The low and high edges of an item on an axis: a line may run backwards.
int lowEdge(const TZqItem& it, Axis a) { return it.Kind() == itLine && a.size < 0 ? a.pos + a.size : a.pos; }
// A line at pos 50 with size -20 spans 30 to 50: lowEdge gives 30 and highEdge gives 50.
int highEdge(const TZqItem& it, Axis a) { return it.Kind() == itLine && a.size < 0 ? a.pos : a.pos + a.size; }

// Puts the low edge at target. A line running backwards is turned round so
// that it starts at its low end: the same stroke, now with a positive extent.
void alignLow(const TZqItem& it, int target, int& pos, int& size, int& otherPos, int& otherSize)
{
    // A line at (50,0) with size (-20,10) becomes (30,10) with size (20,-10): the same stroke, now
    // starting at its low end.
    if (it.Kind() == itLine && size < 0) {
        otherPos += otherSize;
        otherSize = -otherSize;
        size = -size;
    }
    pos = target;
}

void alignHigh(const TZqItem& it, int target, int& pos, int size)
{
    // Only the position moves: a box 30 wide aligned to 100 gets x 70, while a backward line's
    // start is already its high end, so it gets 100.
    pos = it.Kind() == itLine && size < 0 ? target : target - size;
}

// The size an item takes from the reference's: lines keep their own sign
// (negative when theirs is zero or below); boxes are never negative.
int sameExtent(const TZqItem& it, int own, int ref)
{
    // With ref -20, a box gets 20; a line whose own size is -5 or 0 gets -20, and one whose size
    // is 7 gets 20.
    const int mag = std::abs(ref);
    if (it.Kind() != itLine)
        return mag;
    return own <= 0 ? -mag : mag;
}

} // namespace

void TZqDesignDoc::AlignLeft()
{
    ForOthers(QStringLiteral("左对齐"), [&](TZqItem& ref, TZqItem& it) {
        const int target = lowEdge(ref, {ref.XPos, ref.Width});
        int x = it.XPos, y = it.YPos, w = it.Width, h = it.Height;
        alignLow(it, target, x, w, y, h);
        SetItemBounds(&it, x, y, w, h);
    });
}

void TZqDesignDoc::AlignTop()
{
    ForOthers(QStringLiteral("顶端对齐"), [&](TZqItem& ref, TZqItem& it) {
        const int target = lowEdge(ref, {ref.YPos, ref.Height});
        int x = it.XPos, y = it.YPos, w = it.Width, h = it.Height;
        alignLow(it, target, y, h, x, w);
        SetItemBounds(&it, x, y, w, h);
    });
}

void TZqDesignDoc::AlignRight()
{
    ForOthers(QStringLiteral("右对齐"), [&](TZqItem& ref, TZqItem& it) {
        int x = it.XPos;
        alignHigh(it, highEdge(ref, {ref.XPos, ref.Width}), x, it.Width);
        SetItemBounds(&it, x, it.YPos, it.Width, it.Height);
    });
}

void TZqDesignDoc::AlignBottom()
{
    ForOthers(QStringLiteral("底端对齐"), [&](TZqItem& ref, TZqItem& it) {
        int y = it.YPos;
        alignHigh(it, highEdge(ref, {ref.YPos, ref.Height}), y, it.Height);
        SetItemBounds(&it, it.XPos, y, it.Width, it.Height);
    });
}

void TZqDesignDoc::SameWidth()
{
    ForOthers(QStringLiteral("相同宽度"), [&](TZqItem& ref, TZqItem& it) {
        SetItemBounds(&it, it.XPos, it.YPos, sameExtent(it, it.Width, ref.Width), it.Height);
    });
}

void TZqDesignDoc::SameHeight()
{
    ForOthers(QStringLiteral("相同高度"), [&](TZqItem& ref, TZqItem& it) {
        SetItemBounds(&it, it.XPos, it.YPos, it.Width, sameExtent(it, it.Height, ref.Height));
    });
}

void TZqDesignDoc::SameSize()
{
    ForOthers(QStringLiteral("相同大小"), [&](TZqItem& ref, TZqItem& it) {
        SetItemBounds(&it, it.XPos, it.YPos, sameExtent(it, it.Width, ref.Width),
                      sameExtent(it, it.Height, ref.Height));
    });
}

namespace {
// Closed rectangles touch when they share at least a point, edges included.
bool touch(const QRect& a, const QRect& b)
{
    // 64-bit sums keep left plus width from overflowing int.
    const qint64 ar = qint64(a.left()) + a.width(), ab = qint64(a.top()) + a.height();
    const qint64 br = qint64(b.left()) + b.width(), bb = qint64(b.top()) + b.height();
    // Edges count: (0,0,10,10) and (10,0,5,5) touch because 10 <= 10.
    return a.left() <= br && b.left() <= ar && a.top() <= bb && b.top() <= ab;
}
} // namespace

void TZqDesignDoc::SendToBack(TZqItem* item)
{
    const int at = IndexOf(item);
    if (at < 0)
        return;
    // Swaps with the lowest item below that touches it. That item takes the old position; items
    // that do not touch are never passed over. Nothing is done when none touches.
    for (int i = 0; i < at; ++i)
        if (touch(m_tpl.Item(i)->GetBounds(), item->GetBounds())) {
            Edit(QStringLiteral("置于底层"), [&] { m_tpl.SwapItems(i, at); });
            RepaintItem(item);
            return;
        }
}

void TZqDesignDoc::BringToFront(TZqItem* item)
{
    const int at = IndexOf(item);
    if (at < 0)
        return;
    // Swaps with the highest item above that touches it; nothing is done when none does.
    for (int i = m_tpl.ItemCount() - 1; i > at; --i)
        if (touch(m_tpl.Item(i)->GetBounds(), item->GetBounds())) {
            Edit(QStringLiteral("置于顶层"), [&] { m_tpl.SwapItems(i, at); });
            RepaintItem(item);
            return;
        }
}

void TZqDesignDoc::SetSelectedLocked(bool locked)
{
    Edit(locked ? QStringLiteral("锁定") : QStringLiteral("解锁"), [&] {
        for (TZqItem* it : m_sel) {
            // Locked and PrintSelf are stored as 1 or 0.
            it->Locked = locked ? 1 : 0;
            RepaintItem(it);
        }
    });
}

void TZqDesignDoc::SetSelectedFont(const QString& face, double size, bool bold, bool italic)
{
    Edit(QStringLiteral("字体"), [&] {
        // Items whose FontFields test false are skipped.
        for (TZqItem* it : m_sel)
            if (const TZqFontFields f = it->FontFields()) {
                *f.name = face;
                *f.size = size;
                *f.bold = bold ? 1 : 0;
                *f.italic = italic ? 1 : 0;
                RepaintItem(it);
            }
    });
}

void TZqDesignDoc::SetSelectedPrintSelf(bool flag)
{
    Edit(QStringLiteral("打印"), [&] {
        for (TZqItem* it : m_sel) {
            it->PrintSelf = flag ? 1 : 0;
            RepaintItem(it);
        }
    });
}

void TZqDesignDoc::NameUnnamedItems()
{
    Edit(QStringLiteral("命名"), [&] {
        // Each name is chosen after the earlier ones in this loop are set, so two unnamed items of
        // one kind get different names.
        for (int i = 0; i < m_tpl.ItemCount(); ++i)
            if (m_tpl.Item(i)->Name().isEmpty())
                m_tpl.Item(i)->SetName(NewItemName(m_tpl, m_tpl.Item(i)->Kind()));
    });
}

void TZqDesignDoc::SetLabelText(TZqItem* label, const QString& text)
{
    // Only a label still in this template is edited.
    if (!label || label->Kind() != itLabel || IndexOf(label) < 0)
        return;
    Edit(QStringLiteral("编辑文字"), [&] {
        static_cast<TZqLabel&>(*label).Caption = text;
        RepaintItem(label);
    });
}

void TZqDesignDoc::SetCellText(TZqItem* grid, int col, int row, const QString& text)
{
    if (!grid || grid->Kind() != itGrid || IndexOf(grid) < 0)
        return;
    auto& g = static_cast<TZQGridEx&>(*grid);
    TZqGridCell* cell = g.Cell(col, row);
    // When Cell gives no cell for that column and row, nothing is recorded.
    if (!cell)
        return;
    Edit(QStringLiteral("编辑文字"), [&] { g.SetCellText(cell, text); });
}

} // namespace zqv
