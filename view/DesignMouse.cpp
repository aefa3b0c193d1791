/*
 * Turns left-button presses, moves and releases on the design surface into edits of the document.
 * Press chooses a DragMode, either directly or through Pick, StartMove, StartDateGrip or
 * StartInner. For moves, resizes, date grips and grid column or row drags it also opens a document
 * edit with BeginEdit and sets m_editOpen. While the drag lasts, MoveTo applies each step to the
 * document. Release or EndDrag then run Finish, which creates the item, adds the band's items to
 * the selection or applies the grid change, and closes the open edit with an undo label chosen by
 * the mode. Forget runs on the document's ItemsGoing signal, closing any open edit and dropping
 * CurrentItem.
 */
#include "view/DesignMouse.h"

#include "model/ZqDate.h"
#include "model/ZqGrid.h"

#include <algorithm>

namespace zqv {

// Works on the edges L, T, R and B, so a rectangle with a negative width or height is normalised
// first. Each dragged edge follows p but is held kMinResizeGap away from the opposite edge.
// Example: r = (10, 10, 40, 20), code 2 and p.x = 12 give R = max(12, 10 + 6) = 16, so the result
// is (10, 10, 6, 20).
QRect ResizedBox(const QRect& r, int code, QPoint p)
{
    int L = std::min(r.left(), r.left() + r.width()), R = std::max(r.left(), r.left() + r.width());
    int T = std::min(r.top(), r.top() + r.height()), B = std::max(r.top(), r.top() + r.height());
    // Corner codes 4 to 7 set one horizontal and one vertical flag. A code outside 0 to 7 sets
    // none, and the normalised box comes back unchanged.
    const bool left = code == 0 || code == 4 || code == 5;
    const bool right = code == 2 || code == 6 || code == 7;
    const bool top = code == 1 || code == 4 || code == 6;
    const bool bottom = code == 3 || code == 5 || code == 7;
    if (left)
        L = std::min(p.x(), R - kMinResizeGap);
    if (right)
        R = std::max(p.x(), L + kMinResizeGap);
    if (top)
        T = std::min(p.y(), B - kMinResizeGap);
    if (bottom)
        B = std::max(p.y(), T + kMinResizeGap);
    return QRect(L, T, R - L, B - T);
}

TZqDesignMouse::TZqDesignMouse(TZqDesignDoc& doc) : m_doc(doc)
{
    // A deletion or undo that removes items ends any drag, so CurrentItem is not left pointing at
    // a removed item. The slot id is kept so the destructor can disconnect.
    m_goingSlot = m_doc.ItemsGoing.Connect([this] { Forget(); });
}

TZqDesignMouse::~TZqDesignMouse() { m_doc.ItemsGoing.Disconnect(m_goingSlot); }

QRect TZqDesignMouse::Band() const
{
    // Orders the two drag corners so the band is right whichever way the mouse went. A click
    // without motion gives an empty rectangle.
    const QPoint a(std::min(DragStart.x(), DragEnd.x()), std::min(DragStart.y(), DragEnd.y()));
    const QPoint b(std::max(DragStart.x(), DragEnd.x()), std::max(DragStart.y(), DragEnd.y()));
    return QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
}

void TZqDesignMouse::Forget()
{
    // Only closes an edit this object opened, so BeginEdit and EndEdit stay paired.
    if (m_editOpen) {
        m_editOpen = false;
        m_doc.EndEdit(QStringLiteral("移动"));
    }
    DragMode = dgNone;
    CurrentItem = nullptr;
    m_doc.SetCurrentItem(nullptr);
}

void TZqDesignMouse::StartMove(QPoint p)
{
    // Keeps the pointer's distance from the item's top-left, so MoveTo places the item at p +
    // GrabOffset instead of jumping its corner to the pointer. Example: an item at (100, 50)
    // pressed at (110, 58) gives the offset (-10, -8).
    GrabOffset = QPoint(CurrentItem->XPos, CurrentItem->YPos) - p;
    DragMode = dgMove;
    DragStart = DragEnd = p;
    m_doc.SetCurrentItem(CurrentItem);
    m_doc.BeginEdit();
    m_editOpen = true;
}

// Looks for a part whose caption rectangle holds p, skipping zero-width captions. A hit starts an
// inner drag of that part's right edge and returns true. False leaves the mode untouched so the
// caller can fall back to a move.
bool TZqDesignMouse::StartDateGrip(QPoint p)
{
    if (CurrentItem->Kind() != itDate)
        return false;
    const auto& d = static_cast<const TZqDate&>(*CurrentItem);
    for (int k = 1; k <= d.PartCount(); ++k) {
        const QRect grip = d.CaptionRect(k);
        if (grip.width() > 0 && InRect(grip, p)) {
            const QRect part = d.PartRect(k);
            DatePart = k;
            // The x of GrabOffset is the pointer's distance from the part's right edge, and its y
            // holds the part number. Example: a part from 40 to 90 pressed at 85 gives offset 5
            // and MarkerX 90.
            GrabOffset = QPoint(part.left() + part.width() - p.x(), k);
            MarkerX = p.x() + GrabOffset.x();
            DragMode = dgInner;
            DragStart = DragEnd = p;
            m_doc.SetCurrentItem(CurrentItem);
            m_doc.BeginEdit();
            m_editOpen = true;
            return true;
        }
    }
    return false;
}

// Starts an inner grid drag, a range selection by default. With edit rights, it becomes a column
// resize when p is within 2 pixels of a cell's right edge, or a row resize near its bottom edge,
// each only if the grid allows it. The right edge is checked first, so near a corner the column
// wins. The resized column or row is the last one the cell spans.
void TZqDesignMouse::StartInner(QPoint p)
{
    auto& g = static_cast<TZQGridEx&>(*CurrentItem);
    DragMode = dgInner;
    DragStart = DragEnd = p;
    m_doc.SetCurrentItem(CurrentItem);
    GridDrag = gdRange;
    GridLeft = GridX = p.x();
    GridTop = GridY = p.y();
    if (const TZqGridCell* cell = g.CellAt(p); cell && m_doc.CanEdit) {
        const QRect r = g.CellRect(cell);
        const int right = r.left() + r.width(), bottom = r.top() + r.height();
        if (g.AllowAdjustColWidth && std::abs(p.x() - right) <= 2) {
            GridDrag = gdColumn;
            GridCol = cell->Col + std::max(cell->ColSpan, 1) - 1;
            // The column's start is the least position MoveTo lets the marker reach.
            GridMinX = g.ColStart(GridCol);
        } else if (g.AllowAdjustRowHeight && std::abs(p.y() - bottom) <= 2) {
            GridDrag = gdRow;
            GridRow = cell->RowIndex() + std::max(cell->RowSpan, 1) - 1;
            // Kept so Finish can give the new height to every row of kind 1 when the dragged row
            // is one.
            GridRowKind = g.RowKind(GridRow);
            GridMinY = g.RowStart(GridRow);
        }
    }
    // A range selection changes no layout, so only column and row resizes open an edit.
    if (GridDrag != gdRange) {
        m_doc.BeginEdit();
        m_editOpen = true;
    }
}

// Works from the topmost item under p, and empty space starts a rubber band. A grid whose cell
// area holds p starts inner editing even without edit rights. A date starts a grip drag if one is
// hit; otherwise it, like any other item, is moved when editing is allowed and the item is not
// locked.
void TZqDesignMouse::Pick(QPoint p)
{
    TZqItem* it = m_doc.ItemAt(p);
    if (!it) {
        DragMode = dgBand;
        DragStart = DragEnd = p;
        return;
    }
    m_doc.AddToSelection(it);
    int code = crArrow;
    // HitTest fills code only on a hit; otherwise the arrow stays.
    Cursor = it->HitTest(p, code) ? code : crArrow;
    CurrentItem = it;
    if (it->Kind() == itDate) {
        if (m_doc.CanEdit && StartDateGrip(p))
            return;
    } else if (it->Kind() == itGrid && static_cast<TZQGridEx&>(*it).PtInCellArea(p)) {
        StartInner(p);
        return;
    }
    if (m_doc.CanEdit && !it->Locked)
        StartMove(p);
}

void TZqDesignMouse::Press(QPoint p, bool shift)
{
    // A press during a drag is ignored, keeping the running drag and its open edit intact.
    if (Dragging())
        return;
    CurrentItem = nullptr;
    // Shift toggles whether the item under p is selected, and starts no drag. Adding an item first
    // clears, and repaints, the cell selection of every selected grid.
    if (shift) {
        TZqItem* it = m_doc.ItemAt(p);
        if (!it)
            return;
        if (m_doc.IsSelected(it)) {
            m_doc.RemoveFromSelection(it);
            Cursor = crArrow;
        } else {
            for (TZqItem* s : m_doc.Selection())
                if (s->Kind() == itGrid) {
                    static_cast<TZQGridEx&>(*s).SelectCell(nullptr);
                    m_doc.RepaintItem(s);
                }
            m_doc.AddToSelection(it);
            int code = crArrow;
            Cursor = it->HitTest(p, code) ? code : crArrow;
        }
        return;
    }
    // The creation tool works once: the flag clears here, and Finish creates the item from the
    // drawn rectangle.
    if (IsCreate) {
        IsCreate = false;
        m_doc.ClearSelection();
        DragMode = dgCreate;
        DragStart = DragEnd = p;
        return;
    }
    const auto& sel = m_doc.Selection();
    // With several items selected, a press inside any of their frames, searched from the last
    // selected, moves the whole selection. A press elsewhere clears the selection and picks
    // afresh.
    if (sel.size() >= 2) {
        for (auto i = sel.size(); i-- > 0;)
            if (sel[i]->PtInFrame(p)) {
                CurrentItem = sel[i];
                if (m_doc.CanEdit && !CurrentItem->Locked)
                    StartMove(p);
                return;
            }
        m_doc.ClearSelection();
        Pick(p);
        return;
    }
    if (sel.size() == 1) {
        TZqItem* it = sel.front();
        if (m_doc.CanEdit && !it->Locked) {
            const bool line = it->Kind() == itLine;
            // A line has only the end handles 10 and 11; a box has handles 0 to 7, the codes
            // ResizedBox reads.
            const int first = line ? 10 : 0, last = line ? 11 : 7;
            for (int code = first; code <= last; ++code)
                if (InRect(it->HandleRect(code), p)) {
                    CurrentItem = it;
                    HandleCode = code;
                    DragMode = dgResize;
                    DragStart = DragEnd = p;
                    m_doc.SetCurrentItem(it);
                    m_doc.BeginEdit();
                    m_editOpen = true;
                    return;
                }
        }
        const bool movable = m_doc.CanEdit && !it->Locked;
        // Inside the shape, inner editing may start; on the frame only a move can; outside both,
        // the selection is cleared and Pick decides.
        if (it->PtInShape(p)) {
            CurrentItem = it;
            if (it->Kind() == itDate) {
                if (m_doc.CanEdit && StartDateGrip(p))
                    return;
            } else if (it->Kind() == itGrid && static_cast<TZQGridEx&>(*it).PtInCellArea(p)) {
                StartInner(p);
                return;
            }
            if (movable)
                StartMove(p);
            return;
        }
        if (it->PtInFrame(p)) {
            CurrentItem = it;
            if (movable)
                StartMove(p);
            return;
        }
        m_doc.ClearSelection();
    }
    Pick(p);
}

int TZqDesignMouse::HoverCursor(QPoint p) const
{
    // Without edit rights nothing can be moved or resized.
    if (!m_doc.CanEdit)
        return crArrow;
    const auto& sel = m_doc.Selection();
    if (sel.size() == 1) {
        const TZqItem* it = sel.front();
        int code = crArrow;
        if (it->HitTest(p, code))
            return code;
        // A handle's hit code wins. A locked item shows only the arrow on its frame.
        return it->PtInFrame(p) && !it->Locked ? crMove : crArrow;
    }
    for (const TZqItem* it : sel)
        if (!it->Locked && it->PtInFrame(p))
            return crMove;
    return crArrow;
}

void TZqDesignMouse::MoveTo(QPoint p)
{
    if (!Dragging()) {
        Cursor = HoverCursor(p);
        return;
    }
    DragEnd = p;
    switch (DragMode) {
    case dgMove: {
        // The step from the item's present position to where the pointer puts it is applied to the
        // whole selection. A zero step skips the call.
        const QPoint delta = p + GrabOffset - QPoint(CurrentItem->XPos, CurrentItem->YPos);
        if (!delta.isNull())
            m_doc.MoveSelected(delta.x(), delta.y(), false);
        break;
    }
    case dgResize: {
        TZqItem* it = CurrentItem;
        if (it->Kind() == itLine) {
            const QPoint end(it->XPos + it->Width, it->YPos + it->Height);
            // Handle 10 moves the start point and keeps the end point; handle 11 moves the end
            // with the start fixed. Width and height are end minus start and can come out
            // negative.
            if (HandleCode == 10)
                m_doc.SetItemBounds(it, p.x(), p.y(), end.x() - p.x(), end.y() - p.y());
            else
                m_doc.SetItemBounds(it, it->XPos, it->YPos, p.x() - it->XPos, p.y() - it->YPos);
        } else {
            const QRect r = ResizedBox(QRect(it->XPos, it->YPos, it->Width, it->Height), HandleCode, p);
            m_doc.SetItemBounds(it, r.left(), r.top(), r.width(), r.height());
        }
        break;
    }
    case dgInner:
        if (CurrentItem->Kind() == itDate) {
            auto& d = static_cast<TZqDate&>(*CurrentItem);
            const QRect part = d.PartRect(DatePart);
            // The width follows only while the pointer is right of the part's left edge, and is at
            // least 1. DatePart 1 to 3 selects ColWidth1 to ColWidth3. The date is repainted
            // before and after the change so both its old and new extent are redrawn.
            if (p.x() > part.left()) {
                const int w = std::max(1, p.x() + GrabOffset.x() - part.left());
                int* widths[3] = {&d.ColWidth1, &d.ColWidth2, &d.ColWidth3};
                m_doc.RepaintItem(&d);
                *widths[DatePart - 1] = w;
                MarkerX = part.left() + w;
                m_doc.RepaintItem(&d);
            }
        } else {
            auto& g = static_cast<TZQGridEx&>(*CurrentItem);
            // A column or row marker is held at or past the start of its column or row. A range
            // corner follows the pointer only inside the cell area.
            if (GridDrag == gdColumn)
                GridX = std::max(p.x(), GridMinX);
            else if (GridDrag == gdRow)
                GridY = std::max(p.y(), GridMinY);
            else if (g.PtInCellArea(p)) {
                GridX = p.x();
                GridY = p.y();
            }
        }
        break;
    default: break;
    }
}

void TZqDesignMouse::Release(QPoint p, bool ctrl)
{
    if (!Dragging())
        return;
    // The final point goes through MoveTo first, so the last step is applied before Finish reads
    // DragEnd.
    MoveTo(p);
    Finish(DragEnd, ctrl);
}

void TZqDesignMouse::EndDrag()
{
    // Applies the drag at the last point seen, as a release without Ctrl would.
    if (Dragging())
        Finish(DragEnd, false);
}

void TZqDesignMouse::Finish(QPoint p, bool ctrl)
{
    // DragMode is cleared first, so anything called from here that asks Dragging() gets false.
    const int mode = DragMode;
    DragMode = dgNone;
    switch (mode) {
    case dgCreate:
        // Created fires only when CreateItem returns an item.
        if (TZqItem* it = m_doc.CreateItem(CreateKind, DragStart, p))
            Created(it);
        break;
    case dgBand: {
        const QRect band = Band();
        const TZqTemplate& t = m_doc.Template();
        // An item joins the selection when the centre of its bounds lies in the band. Items
        // already selected are not added again.
        for (int i = t.ItemCount() - 1; i >= 0; --i) {
            TZqItem* it = t.Item(i);
            const QRect b = it->GetBounds();
            const QPoint centre(b.left() + b.width() / 2, b.top() + b.height() / 2);
            if (InRect(band, centre) && !m_doc.IsSelected(it))
                m_doc.AddToSelection(it);
        }
        break;
    }
    case dgInner:
        if (CurrentItem && CurrentItem->Kind() == itGrid) {
            auto& g = static_cast<TZQGridEx&>(*CurrentItem);
            if (GridDrag == gdColumn && GridCol >= 0 && GridCol < g.ColCount()) {
                // The width runs from the column's start to the marker inclusive, and is at least
                // 3. Example: a column starting at 100 with the marker at 149 gets width 50.
                g.ColWidths[static_cast<size_t>(GridCol)] = std::max(3, GridX - g.ColStart(GridCol) + 1);
            } else if (GridDrag == gdRow && GridRow >= 0 && GridRow < g.RowCount()) {
                const int h = std::max(3, GridY - g.RowStart(GridRow) + 1);
                // The dragged row gets the height, and so does every row of kind 1 when the
                // dragged row is of that kind.
                for (int r = 0; r < g.RowCount(); ++r)
                    if (r == GridRow || (GridRowKind == 1 && g.RowKind(r) == 1))
                        g.RowHeights[static_cast<size_t>(r)] = h;
            } else if (GridDrag == gdRange) {
                const QPoint a = g.CellIndexAt(QPoint(GridLeft, GridTop));
                const QPoint b = g.CellIndexAt(QPoint(GridX, GridY));
                // Both corners must map to cells before SelectRange runs, but SelectionChanged is
                // raised either way.
                if (a.x() >= 0 && a.y() >= 0 && b.x() >= 0 && b.y() >= 0)
                    g.SelectRange(a.x(), a.y(), b.x(), b.y(), ctrl);
                m_doc.SelectionChanged();
            }
            // Rows are refitted and the grid is repainted after any inner grid drag, a plain range
            // selection included.
            m_doc.Template().FitGridRows();
            m_doc.RepaintItem(&g);
        }
        break;
    default: break;
    }
    // The undo label follows the mode: one for a resize, one for an inner width change, and the
    // move label for everything else.
    if (m_editOpen) {
        m_editOpen = false;
        m_doc.EndEdit(mode == dgResize  ? QStringLiteral("改变大小")
                      : mode == dgInner ? QStringLiteral("改变宽度")
                                        : QStringLiteral("移动"));
    }
    // The document's current item is cleared after every finished drag.
    m_doc.SetCurrentItem(nullptr);
}

} // namespace zqv
