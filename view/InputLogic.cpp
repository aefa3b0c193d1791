/*
 * Decides, without a widget, how data entry moves through a template. It settles which items enter
 * the Tab sequence and in what order, and how the page is centred, scrolled and mapped between
 * device and template pixels. It also settles what a click hits, which editor opens and how the
 * editor's text is written back. TZqInputSession ties these together: Reset and BuildTabList set
 * the sequence, NextPlace and ClickAt move TabIndex and return a Target, Open records the target
 * with its editor kind and opening text, and Commit or Drop closes it. CanInput, when set, is
 * asked while the sequence is built and whenever a place or a click is chosen.
 */
#include "InputLogic.h"

#include "base/Rounding.h"
#include "model/ZqBarcode.h"
#include "model/ZqComboBox.h"
#include "model/ZqCurrency.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqSNEdit.h"
#include "model/ZqSmallInputs.h"

#include <algorithm>
#include <cmath>

namespace zqv {

bool IsSequenceKind(const TZqItem& item) { return item.HasInputOrder(); }

int TabOrderOf(const TZqItem& item) { return item.InputOrder(); }

bool IsReadOnly(const TZqItem& item) { return item.InputReadOnly(); }

bool SetByFormula(const TZqTemplate& t, const TZqItem& item, int col, int row)
{
    // The editable mark overrides every formula. Otherwise the expressions are scanned for a
    // target naming this item, compared without case.
    if (item.Additional.contains(QStringView(kFormulaTargetEditableMark)))
        return false;
    for (int i = 0; i < t.ExpressionCount(); ++i) {
        const TZqWndExpSym& target = t.Expression(i)->Target;
        if (!target.IsItem || target.CtrlName.compare(item.Name(), Qt::CaseInsensitive) != 0)
            continue;
        // A negative Col1 targets the whole item, so each of its cells counts as set too.
        if (target.Col1 < 0) // the whole item
            return true;
        if (col < 0) // a cell's formula leaves the grid as a whole enterable
            continue;
        // A negative Col2 or Row2 stands for a single column or row, and the corners are compared
        // in either order. Example: Col1 3, Col2 1, Row1 2 and Row2 -1 cover columns 1 to 3 of row
        // 2.
        const int c2 = target.Col2 < 0 ? target.Col1 : target.Col2;
        const int r2 = target.Row2 < 0 ? target.Row1 : target.Row2;
        if (col >= qMin(target.Col1, c2) && col <= qMax(target.Col1, c2) && row >= qMin(target.Row1, r2)
            && row <= qMax(target.Row1, r2))
            return true;
    }
    return false;
}

void ExchangeSortByTabOrder(std::vector<std::pair<int, TZqItem*>>& e)
{
    // Swapping on >= exchanges equal numbers too, so items sharing a number need not keep template
    // order. Example: two items both numbered 1 come out reversed. A stable sort would change the
    // Tab order.
    for (size_t i = 0; i < e.size(); ++i)
        for (size_t j = i + 1; j < e.size(); ++j)
            if (e[i].first >= e[j].first)
                std::swap(e[i], e[j]);
}

std::vector<TZqItem*> BuildTabList(const TZqTemplate& t, const CanInputFn& canInput)
{
    std::vector<std::pair<int, TZqItem*>> entries;
    for (int i = 0; i < t.ItemCount(); ++i) {
        TZqItem* it = t.Item(i);
        if (!IsSequenceKind(*it) || IsReadOnly(*it))
            continue;
        // The host is asked about the item as a whole, with cell -1, -1.
        if (canInput && !canInput(it, -1, -1))
            continue;
        entries.emplace_back(TabOrderOf(*it), it);
    }
    ExchangeSortByTabOrder(entries);
    std::vector<TZqItem*> out;
    out.reserve(entries.size());
    for (const auto& e : entries)
        out.push_back(e.second);
    return out;
}

// ---- geometry ----

int TZqPageGeometry::DeviceSize(int size, double zoom) { return zq::roundToInt(size * zoom + 0.5); }

void TZqPageGeometry::Layout(QSize client)
{
    const QSize p = DevicePage();
    // When the client is smaller than the page, the axis scrolls: max is page - client - 1 and the
    // scroll position is clamped into it. Otherwise nothing scrolls and the page is centred by
    // half the spare space. Example: client 800 and page 1000 give max 199; client 1200 and page
    // 1000 give margin 100.
    auto axis = [](TZqAxis& a, int c, int pg) {
        if (c < pg) {
            a.enabled = true;
            a.max = pg - c - 1;
            a.page = c;
            a.scroll = std::clamp(a.scroll, 0, a.max);
            a.margin = 0;
        } else {
            a.enabled = false;
            a.max = 0;
            a.page = c;
            a.scroll = 0;
            a.margin = zq::idiv(c - pg, 2);
        }
    };
    axis(X, client.width(), p.width());
    axis(Y, client.height(), p.height());
}

bool TZqPageGeometry::ScrollTo(TZqAxis& a, int pos)
{
    // A disabled axis stays at 0.
    pos = a.enabled ? std::clamp(pos, 0, a.max) : 0;
    if (pos == a.scroll)
        return false;
    a.scroll = pos;
    return true;
}

zq::Mapping TZqPageGeometry::Mapping() const
{
    zq::Mapping m;
    m.windowOrg = {0, 0};
    m.windowExt = {1000, 1000};
    // The zoom travels as a viewport extent over a window extent of 1000, so only three decimals
    // of it count. The origin adds the centring margin and subtracts the scroll.
    const int v = zq::roundToInt(Zoom * 1000);
    m.viewportExt = {v, v};
    m.viewportOrg = {X.margin - X.scroll, Y.margin - Y.scroll};
    return m;
}

QPoint TZqPageGeometry::ToLogical(QPoint d) const
{
    const zq::Mapping m = Mapping();
    // A zero or negative zoom has no usable scale, so the point (0, 0) is returned.
    const double s = m.viewportExt.width() / 1000.0;
    if (s <= 0)
        return {};
    // Device pixel d covers logical [x, x + 1/s): take the logical pixel it falls in.
    auto axis = [s](int dv, int org) { return static_cast<int>(std::floor((dv - org) / s)); };
    return {axis(d.x(), m.viewportOrg.x()), axis(d.y(), m.viewportOrg.y())};
}

QRect TZqPageGeometry::ToDevice(const QRect& r) const
{
    const zq::Mapping m = Mapping();
    const double s = m.viewportExt.width() / 1000.0;
    // Both corners are mapped and the size is taken as their difference, so adjacent rectangles
    // share an edge after rounding.
    auto map = [s](int v, int org) { return zq::roundToInt(v * s) + org; };
    const int l = map(r.left(), m.viewportOrg.x()), t = map(r.top(), m.viewportOrg.y());
    const int rr = map(r.left() + r.width(), m.viewportOrg.x()), b = map(r.top() + r.height(), m.viewportOrg.y());
    return QRect(l, t, rr - l, b - t);
}

// ---- hit tests ----

TZqItem* ItemAt(const TZqTemplate& t, QPoint p)
{
    // Searched from the last item, so the one drawn on top wins.
    for (int i = t.ItemCount() - 1; i >= 0; --i)
        if (t.Item(i)->PtInShape(p))
            return t.Item(i);
    return nullptr;
}

bool InLimitCorner(const TZqCurrency& c, QPoint p)
{
    if (!c.ShowLimitation)
        return false;
    const QRect b = c.GetBounds();
    const int right = b.left() + b.width(), bottom = b.top() + b.height();
    // Right and bottom are exclusive: the corner is the 7 pixels just inside them.
    return p.x() >= right - 7 && p.x() < right && p.y() >= bottom - 7 && p.y() < bottom;
}

void SetCheckInGroup(TZqTemplate& t, TZqCheck& check, bool checked)
{
    check.SetChecked(checked);
    // Unchecking leaves the other items alone.
    if (!checked)
        return;
    // Groups are compared after trimming. An empty group is a group too, so check items without a
    // group uncheck each other.
    const QString group = check.CheckGroup.trimmed();
    for (int i = 0; i < t.ItemCount(); ++i) {
        TZqItem* it = t.Item(i);
        if (it != &check && it->Kind() == itCheck) {
            auto& other = static_cast<TZqCheck&>(*it);
            if (other.CheckGroup.trimmed() == group)
                other.SetChecked(false);
        }
    }
}

// ---- grids ----

TZqGridCell* NextEnterableCell(const TZQGridEx& g, int col, int row, const CanInputFn& canInput)
{
    const int cols = g.ColCount();
    // Cells are walked by the linear index row * cols + col, starting one past (col, row), or at 0
    // when col is negative. Example: with 4 columns, starting from (3, 0) begins at index 4, cell
    // (0, 1). Cells that have a Master are skipped.
    int start = col < 0 ? 0 : row * cols + col + 1;
    for (int i = std::max(0, start); i < g.RowCount() * cols; ++i) {
        const int r = i / cols, c = i % cols;
        TZqGridCell* cell = g.Cell(c, r);
        if (!cell || cell->Master || cell->ReadOnly)
            continue;
        // The host callback takes a non-const item, hence the cast.
        if (canInput && !canInput(const_cast<TZQGridEx*>(&g), c, r))
            continue;
        return cell;
    }
    return nullptr;
}

bool ApplyRowCommand(TZqTemplate& t, TZQGridEx& g, int row, TZqRowCommand cmd)
{
    // Only rows of kind 1 take commands. Any other row, or one out of range, changes nothing.
    if (row < 0 || row >= g.RowCount() || g.RowKind(row) != 1)
        return false;
    switch (cmd) {
    case TZqRowCommand::InsertBefore: g.InsertRowCopy(row, row); break;
    case TZqRowCommand::InsertAfter: g.InsertRowCopy(row, row + 1); break;
    case TZqRowCommand::InsertThreeBefore:
        for (int i = 0; i < 3; ++i)
            g.InsertRowCopy(row + i, row); // the source moves down with each insert
        break;
    case TZqRowCommand::InsertThreeAfter:
        // Each copy goes straight after the source, so the source index stays fixed and the three
        // copies stack below it.
        for (int i = 0; i < 3; ++i)
            g.InsertRowCopy(row, row + 1);
        break;
    case TZqRowCommand::Delete:
        // Refusing here returns before the template is refitted or evaluated.
        if (g.BodyRowCount() <= 1)
            return false;
        g.DeleteRows(row, 1);
        break;
    }
    // Runs after every successful command, refitting the template's grid rows and evaluating every
    // formula again.
    t.FitGridRows();
    t.EvaluateAll();
    return true;
}

QString RowCommandText(TZqRowCommand cmd)
{
    switch (cmd) {
    case TZqRowCommand::InsertBefore: return QStringLiteral("前插一行");
    case TZqRowCommand::InsertAfter: return QStringLiteral("后插一行");
    case TZqRowCommand::InsertThreeBefore: return QStringLiteral("前插三行");
    case TZqRowCommand::InsertThreeAfter: return QStringLiteral("后插三行");
    case TZqRowCommand::Delete: return QStringLiteral("删除当前行");
    }
    return {};
}

QRect CellEditorArea(const TZQGridEx& g, const TZqGridCell& cell)
{
    QRect r = g.CellRect(&cell);
    // The editor also covers the pixel line just left of and above the cell, except on the first
    // column or row.
    if (cell.Col > 0)
        r.setLeft(r.left() - 1);
    if (cell.RowIndex() > 0)
        r.setTop(r.top() - 1);
    return r;
}

// ---- editors ----

TZqEditorKind EditorKindOf(const TZqGridCell& cell)
{
    switch (cell.CellType) {
    case ctChoice: return TZqEditorKind::Pick;
    case ctDate: return TZqEditorKind::PickOnly;
    case ctCheck: return TZqEditorKind::Check;
    default: return TZqEditorKind::Text;
    }
}

TZqEditorKind EditorKindOf(const TZqItem& item)
{
    switch (item.Kind()) {
    case itCombobox: return TZqEditorKind::Pick;
    case itDate: return TZqEditorKind::PickOnly;
    case itCheck: return TZqEditorKind::Check;
    default: return TZqEditorKind::Text;
    }
}

QString EditorTextOf(const TZqItem& item)
{
    // A date offers its text form: the pick handler and the setter both read it.
    return item.GetValueText();
}

int EditorPointSize(const TZqItem& item, double zoom)
{
    const bool small = item.Kind() == itCombobox || item.Kind() == itDate;
    // Example: zoom 2 gives 20 points for an edit box and 18 for a combo box or date.
    return zq::roundToInt(zoom * (small ? 9 : 10));
}

QRect EditorRect(bool check, const QRect& r)
{
    const int minW = check ? 20 : 50;
    // Only the size grows; the top-left stays on the item.
    return QRect(r.left(), r.top(), std::max(r.width(), minW), std::max(r.height(), 20));
}

QRect EditorRect(const TZqItem& item, const QRect& r) { return EditorRect(item.Kind() == itCheck, r); }

// ---- targets ----

TZqGridCell* TZqInputSession::Target::Cell() const
{
    // Only a grid with both indices set has a cell; anything else gives nullptr.
    if (!item || item->Kind() != itGrid || col < 0 || row < 0)
        return nullptr;
    return static_cast<const TZQGridEx*>(item)->Cell(col, row);
}

QRect TZqInputSession::Target::Area() const
{
    if (const TZqGridCell* c = Cell())
        return CellEditorArea(*static_cast<const TZQGridEx*>(item), *c);
    // Without a cell the item's bounds are used; without an item the result is an empty rectangle.
    return item ? item->GetBounds() : QRect();
}

TZqInputSession::Target TZqInputSession::CellTarget(TZqGridCell* cell)
{
    Target t;
    if (cell) {
        // A null cell leaves an empty target.
        t.item = cell->Grid();
        t.col = cell->Col;
        t.row = cell->RowIndex();
    }
    return t;
}

// ---- session ----

void TZqInputSession::Reset(TZqTemplate* t)
{
    m_t = t;
    // The open editor and the sequence are dropped, since they point into the old template.
    m_edit = {};
    m_tabList.clear();
    TabIndex = 0;
}

void TZqInputSession::BuildTabList()
{
    m_tabList = m_t ? zqv::BuildTabList(*m_t, CanInput) : std::vector<TZqItem*>{};
    TabIndex = 0;
}

TZqInputSession::Target TZqInputSession::NextPlace(const Target& from)
{
    if (m_tabList.empty())
        return {};
    const int n = static_cast<int>(m_tabList.size());
    // Inside a grid the next enterable cell comes first; the sequence moves on only when none is
    // left.
    if (from.Cell()) {
        const auto& g = static_cast<const TZQGridEx&>(*from.item);
        if (TZqGridCell* next = NextEnterableCell(g, from.col, from.row, CanInput))
            return CellTarget(next);
    }
    int place;
    // With a target, the position advances by one and wraps to 0 past the end. Without one, the
    // current position is reused, or 0 when out of range. Example: 3 items, TabIndex 2 and a
    // target give place 0.
    if (from) {
        place = TabIndex + 1;
        if (place < 0 || place >= n)
            place = 0;
    } else {
        place = TabIndex < 0 || TabIndex >= n ? 0 : TabIndex;
    }
    TabIndex = place;
    TZqItem* it = m_tabList[place];
    // A grid with no enterable cell gives an empty target, since CellTarget then gets nullptr.
    if (it->Kind() == itGrid)
        return CellTarget(NextEnterableCell(static_cast<const TZQGridEx&>(*it), -1, -1, CanInput));
    if (!Allowed(it))
        return {};
    return Target{it};
}

TZqInputSession::Click TZqInputSession::ClickAt(QPoint p)
{
    Click c;
    if (!m_t)
        return c;
    TZqItem* it = ItemAt(*m_t, p);
    if (!it)
        return c;
    // An item missing from the sequence sets TabIndex to -1, which NextPlace treats as out of
    // range and restarts at 0.
    auto indexOf = [this](TZqItem* x) {
        const auto pos = std::find(m_tabList.begin(), m_tabList.end(), x);
        return pos == m_tabList.end() ? -1 : static_cast<int>(pos - m_tabList.begin());
    };
    switch (it->Kind()) {
    case itCurrency:
        // Only the limit corner is a separate click; elsewhere an amount box is handled like the
        // edit-like kinds below.
        if (InLimitCorner(static_cast<const TZqCurrency&>(*it), p)) {
            c.kind = Click::LimitFlag;
            c.target.item = it;
            return c;
        }
        [[fallthrough]];
    case itEdit:
    case itSNEdit:
    case itCombobox:
    case itDate:
    case itBarcod:
    case itPassword:
    case itUpperCurrency:
    case itPostalCode:
        if (IsReadOnly(*it) || !Allowed(it))
            return c;
        break;
    case itCheck: {
        if (!Allowed(it))
            return c;
        TabIndex = indexOf(it);
        auto& check = static_cast<TZqCheck&>(*it);
        // The click toggles the check, and its group, at once and still opens its editor.
        SetCheckInGroup(*m_t, check, !check.Checked);
        c.kind = Click::OpenEditor;
        c.target.item = it;
        return c;
    }
    case itGrid: {
        auto& g = static_cast<TZQGridEx&>(*it);
        TZqGridCell* cell = g.CellAt(p);
        // Both the cell's read-only flag and the host's answer for that cell are checked.
        if (!cell || cell->ReadOnly || !Allowed(it, cell->Col, cell->RowIndex()))
            return c;
        TabIndex = indexOf(it);
        if (cell->CellType == ctCheck)
            g.SetCellText(cell, CheckText(!CellTruth(g.CellText(cell))));
        c.kind = Click::OpenEditor;
        c.target = CellTarget(cell);
        return c;
    }
    default: return c;
    }
    TabIndex = indexOf(it);
    c.kind = Click::OpenEditor;
    c.target.item = it;
    return c;
}

void TZqInputSession::Open(const Target& target)
{
    // The opening text is kept so Commit can tell whether a pick-only editor changed.
    m_edit = target;
    if (const TZqGridCell* cell = target.Cell()) {
        m_editKind = EditorKindOf(*cell);
        m_openedText = static_cast<const TZQGridEx*>(target.item)->CellText(cell);
    } else {
        m_editKind = EditorKindOf(*target.item);
        m_openedText = EditorTextOf(*target.item);
    }
}

void TZqInputSession::Commit(const QString& text)
{
    if (!m_edit)
        return;
    TZqItem* it = m_edit.item;
    // A date's editor only changes through its pick button; writing back the
    // text it opened with would re-read a shown form the setter need not accept.
    if (m_editKind == TZqEditorKind::PickOnly && text == m_openedText) {
        m_edit = {};
        return;
    }
    // The target picks the setter: the cell text, the check state with its group, or the item's
    // value text.
    if (TZqGridCell* cell = m_edit.Cell())
        static_cast<TZQGridEx*>(it)->SetCellText(cell, text);
    else if (it->Kind() == itCheck)
        SetCheckInGroup(*m_t, static_cast<TZqCheck&>(*it), TZqCheck::IsCheckedText(text));
    else
        it->SetValueText(text); // may throw: the editor is still open then
    m_edit = {};
}

} // namespace zqv
