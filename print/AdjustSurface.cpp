/*
 * Keeps its own copy of a bill template for on-screen adjustment and printing. Loading cuts dates
 * without printed captions and amounts not printed whole into one appended edit item per part, and
 * hides and unprints the cut original. The selection in m_sel holds raw pointers into the current
 * template's items, so it is emptied before a template is replaced. Every selection change, move,
 * resize or font change goes through Repaint, which forwards an enlarged rectangle to
 * OnInvalidate. PrintTo draws the printable items at an offset, and Unprintable, OutsidePaper and
 * InMargins report what a print would get wrong.
 */
#include "AdjustSurface.h"

#include "base/Rounding.h"
#include "model/ZqBasicItems.h"
#include "model/ZqComboBox.h"
#include "model/ZqCurrency.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqSNEdit.h"
#include "model/ZqSmallInputs.h"
#include "platform/RecordingCanvas.h"

#include <algorithm>
#include <limits>

using namespace zq;

namespace zqp {

namespace {

// Sums and differences of stored geometry stay in the int range whatever a
// file holds.
int clampInt(qint64 v)
{
    // Results outside the int range saturate at its limits instead of wrapping.
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Grows the rectangle by d on every side, so a width of w becomes w + 2d.
QRect inflated(const QRect& r, int d) { return r.adjusted(-d, -d, d, d); }

// For a rectangle at x 10 with width 5, x 10 to 14 hit and x 15 misses.
bool contains(const QRect& r, QPoint p)
{
    // Right and bottom edges excluded.
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}

} // namespace

// The reference points into the item's own font fields, so writing through it changes the item.
// Serial-number edits are left out unless includeSerial is set, and items with no font fields give
// false.
bool ItemFontRef(TZqItem& item, TZqFontRef& ref, bool includeSerial)
{
    const TZqFontFields f = item.FontFields();
    if (!f || (item.Kind() == itSNEdit && !includeSerial))
        return false;
    ref = TZqFontRef{f.name, f.size, f.bold, f.italic};
    return true;
}

// The Type picks a row of suffixes, and Type values above 3 use the first row. The loop stops at
// the first missing suffix, so type 2 yields only a year part. Each part starts at the running
// left and is its column width less LabelWidth, never below 0. For XPos 100, widths 60, 40, 40 and
// a gap of 20, the parts are x 100 w 40, x 160 w 20 and x 200 w 20.
std::vector<TZqPart> DateParts(const TZqDate& d)
{
    static const char16_t* const suffixes[4][3] = {{u"_Year", u"_Month", u"_Day"},
                                                   {u"_Year", u"_Month", nullptr},
                                                   {u"_Year", nullptr, nullptr},
                                                   {u"_Month", u"_Day", nullptr}};
    const int type = d.Type <= 3 ? d.Type : 0;
    const int widths[3] = {d.ColWidth1, d.ColWidth2, d.ColWidth3};
    const int gap = d.LabelWidth;
    std::vector<TZqPart> parts;
    qint64 left = d.XPos;
    for (int n = 1; n <= 3 && suffixes[type][n - 1]; ++n) {
        const qint64 w = std::max<qint64>(0, qint64(widths[n - 1]) - gap);
        parts.push_back({d.Name() + QString::fromUtf16(suffixes[type][n - 1]),
                         QRect(clampInt(left), d.YPos, clampInt(w), d.Height), d.PartText(n)});
        left += widths[n - 1];
    }
    return parts;
}

std::vector<TZqPart> AmountBoxes(const TZqCurrency& c)
{
    // Without boxes there is nothing to cut, and returning here avoids dividing by zero below.
    const int n = c.BoxCount();
    std::vector<TZqPart> parts;
    if (n < 1)
        return parts;
    // b[i]: box i counted from the lowest place (the rightmost box).
    std::vector<qint64> b(static_cast<size_t>(n), c.Width / n);
    // The remainder of the even split goes one pixel each to the lowest places: Width 100 over 3
    // boxes gives 34, 33, 33 from the right.
    for (int i = 0; i < c.Width % n; ++i)
        b[static_cast<size_t>(i)] += 1;
    for (int i = 0; i < n; ++i)
        b[static_cast<size_t>(i)] += c.TinyAdjOf(c.Low + i);
    const QStringList texts = c.BoxTexts(); // rightmost first; all empty when the figures do not fit
    // With the currency column shown, the boxes take only the lower half of the item's height.
    const int top = c.ShowCurrencyColumn ? clampInt(qint64(c.YPos) + c.Height / 2) : c.YPos;
    const int height = c.ShowCurrencyColumn ? c.Height / 2 : c.Height;
    qint64 x = c.XPos;
    // Boxes are laid out from the highest place at XPos rightwards, each inset by one pixel on
    // both sides, and named _1 for the rightmost.
    for (int i = n - 1; i >= 0; --i) {
        const qint64 w = b[static_cast<size_t>(i)];
        parts.push_back({c.Name() + u'_' + QString::number(i + 1),
                         QRect(clampInt(x + 1), top, clampInt(std::max<qint64>(0, w - 2)), height),
                         i < texts.size() ? texts[i] : QString()});
        x += w;
    }
    return parts;
}

// The template points back at this document through Owner, and the destructor clears that pointer
// before the template goes.
TZqAdjustDoc::TZqAdjustDoc() : m_tpl(std::make_unique<TZqTemplate>()) { m_tpl->Owner = this; }

TZqAdjustDoc::~TZqAdjustDoc() { m_tpl->Owner = nullptr; }

void TZqAdjustDoc::LoadFromStream(QByteArrayView data)
{
    // The stream goes into a fresh template, so a load that throws leaves the current template and
    // selection untouched.
    auto fresh = std::make_unique<TZqTemplate>();
    fresh->LoadFromStream(data);
    Load(std::move(fresh));
}

void TZqAdjustDoc::Load(std::unique_ptr<TZqTemplate> bill)
{
    // The selection must be emptied first because its pointers belong to the template that is
    // released below.
    m_sel.clear();
    m_tpl->Owner = nullptr;
    m_tpl = std::move(bill);
    m_tpl->Owner = this;
    // The bill must not be null, since it is dereferenced above.
    Prepare();
}

void TZqAdjustDoc::Prepare()
{
    // Each part becomes an edit item with the source's font, HorzAlign 2 and SaveToPrtRec 0. The
    // source is then hidden and unprinted so that it does not draw over its parts.
    auto addParts = [this](TZqItem& from, const std::vector<TZqPart>& parts, const QString& face, double size) {
        for (const TZqPart& p : parts) {
            auto e = CreateItem(itEdit, true);
            auto* edit = static_cast<TZqEdit*>(e.get());
            edit->SetNameRaw(p.Name);
            edit->XPos = p.Bounds.x();
            edit->YPos = p.Bounds.y();
            edit->Width = p.Bounds.width();
            edit->Height = p.Bounds.height();
            edit->Value = p.Text;
            edit->SaveToPrtRec = 0;
            edit->HorzAlign = 2;
            edit->FontName = face;
            edit->FontSize = size;
            m_tpl->AddItem(std::move(e));
        }
        from.Visible = 0;
        from.PrintSelf = 0;
    };
    // Because the count is taken up front, appended parts are never themselves cut.
    const int count = m_tpl->ItemCount(); // parts appended below are not visited
    for (int i = 0; i < count; ++i) {
        TZqItem* it = m_tpl->Item(i);
        // Visible is set before any cutting, so a cut item's Visible 0 from addParts is the value
        // that stays.
        it->Visible = it->PrintSelf;
        it->Selected = 0;
        if (it->Kind() == itDate) {
            auto* d = static_cast<TZqDate*>(it);
            if (!d->PrintColumn)
                addParts(*d, DateParts(*d), d->FontName, d->FontSize);
        } else if (it->Kind() == itCurrency) {
            auto* c = static_cast<TZqCurrency*>(it);
            // An amount whose places cannot be boxed (High below Low) stays whole.
            if (!c->FullPrint && c->BoxCount() > 0)
                addParts(*c, AmountBoxes(*c), c->FontName, c->FontSize);
        }
    }
}

void TZqAdjustDoc::ApplyFormat(const TZqTemplate& format)
{
    // Every template item with the same kind and exact name is updated, including duplicates.
    // Format items with no match are ignored.
    for (int i = 0; i < format.ItemCount(); ++i) {
        TZqItem* f = format.Item(i);
        TZqFontRef from;
        const bool hasFont = ItemFontRef(*f, from, true);
        for (int k = 0; k < m_tpl->ItemCount(); ++k) {
            TZqItem* it = m_tpl->Item(k);
            if (it->Kind() != f->Kind() || it->Name() != f->Name())
                continue;
            it->XPos = f->XPos;
            it->YPos = f->YPos;
            it->Width = f->Width;
            it->Height = f->Height;
            TZqFontRef to;
            // The font is copied only when both items carry font fields, serial edits included.
            if (hasFont && ItemFontRef(*it, to, true)) {
                *to.face = *from.face;
                *to.size = *from.size;
                *to.bold = *from.bold;
                *to.italic = *from.italic;
            }
        }
    }
    // Positions may have changed anywhere, so the whole page is repainted.
    InvalidateItemRect(QRect(0, 0, m_tpl->TempWidth, m_tpl->TempHeight), false);
}

void TZqAdjustDoc::Select(TZqItem* item, bool on)
{
    if (!item)
        return;
    // Asking for the state an item already has changes nothing, which keeps m_sel free of
    // duplicates and spares a repaint.
    const auto it = std::find(m_sel.begin(), m_sel.end(), item);
    if (on && it == m_sel.end())
        m_sel.push_back(item);
    else if (!on && it != m_sel.end())
        m_sel.erase(it);
    else
        return;
    item->SetSelected(on);
    Repaint(item);
}

void TZqAdjustDoc::DeselectAll()
{
    // Each call removes the last entry, so the loop ends once the selection is empty.
    while (!m_sel.empty())
        Select(m_sel.back(), false);
}

void TZqAdjustDoc::SelectAll()
{
    DeselectAll();
    // Only items that print are selected, which leaves out cut originals since their PrintSelf is
    // 0.
    for (int i = 0; i < m_tpl->ItemCount(); ++i)
        if (m_tpl->Item(i)->PrintSelf)
            Select(m_tpl->Item(i), true);
}

TZqItem* TZqAdjustDoc::ItemAt(QPoint pt) const
{
    // The first visible item in template order wins where items overlap.
    for (int i = 0; i < m_tpl->ItemCount(); ++i) {
        TZqItem* it = m_tpl->Item(i);
        if (it->Visible && contains(QRect(it->XPos, it->YPos, it->Width, it->Height), pt))
            return it;
    }
    return nullptr;
}

bool TZqAdjustDoc::Click(QPoint pt, bool ctrl)
{
    TZqItem* it = ItemAt(pt);
    if (it) {
        // A plain click on an unselected item replaces the selection and Ctrl adds it. Ctrl on a
        // selected item removes it, and a plain click on a selected item keeps the whole
        // selection.
        if (!it->Selected) {
            if (!ctrl)
                DeselectAll();
            Select(it, true);
        } else if (ctrl) {
            Select(it, false);
        }
        return false;
    }
    // Ctrl on empty space keeps the selection and starts no band.
    if (ctrl)
        return false;
    DeselectAll();
    return true;
}

void TZqAdjustDoc::SelectInBand(QRect band)
{
    // Normalizing lets a band dragged up or left work the same. The centre test below is inclusive
    // on all four edges.
    band = band.normalized();
    DeselectAll();
    for (int i = 0; i < m_tpl->ItemCount(); ++i) {
        TZqItem* it = m_tpl->Item(i);
        if (!it->Visible)
            continue;
        // Centres use integer halving, so an item at x 10 with width 5 has its centre at 12.
        const QPoint c(clampInt(it->XPos + qint64(it->Width) / 2), clampInt(it->YPos + qint64(it->Height) / 2));
        if (c.x() >= band.left() && c.x() <= band.right() && c.y() >= band.top() && c.y() <= band.bottom())
            Select(it, true);
    }
}

void TZqAdjustDoc::MoveSelected(TZqArrow direction, double mm)
{
    // The distance converts at 96 pixels per 25.4 mm: 1 mm gives 3.78, which rounds to 4 pixels,
    // and 0.1 mm rounds to 0 and moves nothing.
    const int d = roundToInt(mm * 96.0 / 25.4);
    for (TZqItem* it : m_sel) {
        // A repaint before and after the change redraws both the old and the new position.
        Repaint(it);
        switch (direction) {
        case TZqArrow::Left: it->XPos = clampInt(qint64(it->XPos) - d); break;
        case TZqArrow::Right: it->XPos = clampInt(qint64(it->XPos) + d); break;
        case TZqArrow::Up: it->YPos = clampInt(qint64(it->YPos) - d); break;
        case TZqArrow::Down: it->YPos = clampInt(qint64(it->YPos) + d); break;
        }
        Repaint(it);
    }
}

void TZqAdjustDoc::ArrowKey(TZqArrow direction, bool shift, bool ctrl)
{
    // One pixel per key, or eight with Ctrl.
    const int s = ctrl ? 8 : 1;
    for (TZqItem* it : m_sel) {
        Repaint(it);
        if (!shift) {
            switch (direction) {
            case TZqArrow::Left: it->XPos = clampInt(qint64(it->XPos) - s); break;
            case TZqArrow::Right: it->XPos = clampInt(qint64(it->XPos) + s); break;
            case TZqArrow::Up: it->YPos = clampInt(qint64(it->YPos) - s); break;
            case TZqArrow::Down: it->YPos = clampInt(qint64(it->YPos) + s); break;
            }
        } else {
            switch (direction) {
            case TZqArrow::Left:
                // Widths and heights must stay above 4, and a step that would break this is
                // refused rather than clamped. With Width 10 and Ctrl, 10 − 8 = 2 fails, so the
                // width stays 10.
                if (qint64(it->Width) - s > 4)
                    it->Width -= s;
                break;
            case TZqArrow::Right:
                // Growing is allowed only while the far edge stays inside the template's width or
                // height.
                if (qint64(it->XPos) + it->Width + s < m_tpl->TempWidth)
                    it->Width += s;
                break;
            case TZqArrow::Up:
                if (qint64(it->Height) - s > 4)
                    it->Height -= s;
                break;
            case TZqArrow::Down:
                if (qint64(it->YPos) + it->Height + s < m_tpl->TempHeight)
                    it->Height += s;
                break;
            }
        }
        Repaint(it);
    }
}

void TZqAdjustDoc::SetSelectedPrintSelf(bool on)
{
    for (TZqItem* it : m_sel) {
        it->PrintSelf = on ? 1 : 0;
        Repaint(it);
    }
}

bool TZqAdjustDoc::SelectedFont(QString& face, int& points, bool& bold, bool& italic) const
{
    // The first text-bearing item in selection order is used, not in template order. Serial edits
    // are skipped.
    for (TZqItem* it : m_sel) {
        TZqFontRef f;
        if (ItemFontRef(*it, f, false)) {
            face = *f.face;
            // The size is reported as a positive rounded point value whatever its sign.
            points = roundToInt(std::abs(*f.size));
            bold = *f.bold;
            italic = *f.italic;
            return true;
        }
    }
    return false;
}

void TZqAdjustDoc::SetSelectedFont(const QString& face, int points, bool bold, bool italic)
{
    for (TZqItem* it : m_sel) {
        TZqFontRef f;
        if (!ItemFontRef(*it, f, false))
            continue;
        *f.face = face;
        // The size keeps its sign: negative sizes select the character height.
        *f.size = *f.size < 0 ? -points : points;
        *f.bold = bold;
        *f.italic = italic;
        Repaint(it);
    }
}

void TZqAdjustDoc::PrintTo(Canvas& dc, int dx, int dy, bool withBackground) const
{
    const QRect page(0, 0, m_tpl->TempWidth, m_tpl->TempHeight);
    // The background picture is placed at the offset, while the white fill covers the unshifted
    // page.
    if (withBackground && m_tpl->HasBkPic())
        dc.drawImage(QRect(dx, dy, m_tpl->TempWidth, m_tpl->TempHeight), m_tpl->BkPic());
    else
        dc.fillSolid(page, kWhite);
    for (int i = 0; i < m_tpl->ItemCount(); ++i) {
        TZqItem* it = m_tpl->Item(i);
        // Only PrintSelf decides what prints, and Visible plays no part here.
        if (it->PrintSelf)
            it->Draw(dc, dmPrint, page, dy, dx);
    }
}

QStringList TZqAdjustDoc::Unprintable() const
{
    QStringList names;
    for (int i = 0; i < m_tpl->ItemCount(); ++i) {
        const TZqItem* it = m_tpl->Item(i);
        if (it->Kind() != itCurrency && it->Kind() != itUpperCurrency)
            continue;
        // Both amount kinds are read through the same boxed-amount type. An empty value is never
        // reported.
        const auto* a = static_cast<const TZqBoxedAmount*>(it);
        // A cut amount prints through its boxes, which come from the same figures.
        if (!a->Value.isEmpty() && !a->ValueFits())
            names.append(a->Name());
    }
    return names;
}

void TZqAdjustDoc::Extent(const TZqItem* it, qint64& left, qint64& top, qint64& right, qint64& bottom)
{
    // The stored corners (a line's end points), never the hit-test margin around a line.
    const qint64 x2 = qint64(it->XPos) + it->Width, y2 = qint64(it->YPos) + it->Height;
    // Taking the min and max keeps the extent right for a negative width or height, such as a line
    // drawn up or to the left.
    left = std::min<qint64>(it->XPos, x2);
    right = std::max<qint64>(it->XPos, x2);
    top = std::min<qint64>(it->YPos, y2);
    bottom = std::max<qint64>(it->YPos, y2);
    if (it->Kind() == itGrid) {
        // Rows and columns beyond the grid's box are still content that must reach the paper.
        const auto* g = static_cast<const TZQGridEx*>(it);
        qint64 cols = 0, rows = 0;
        for (int w : g->ColWidths)
            cols += w;
        for (int h : g->RowHeights)
            rows += h;
        // Grid content counts from the item's left and top edges: columns 100, 100 and 120 reach
        // left + 320 even when Width is smaller.
        right = std::max(right, left + cols);
        bottom = std::max(bottom, top + rows);
    }
}

QStringList TZqAdjustDoc::OutsidePaper(QSize paper, int dx, int dy) const
{
    QStringList names;
    for (int i = 0; i < m_tpl->ItemCount(); ++i) {
        const TZqItem* it = m_tpl->Item(i);
        // Items that are off or marked NoPrint cannot land outside the paper.
        if (!it->PrintSelf || it->NoPrint)
            continue;
        qint64 left, top, right, bottom;
        Extent(it, left, top, right, bottom);
        // The comparisons are strict, so a right edge exactly at the paper width still fits.
        if (left + dx < 0 || top + dy < 0 || right + dx > paper.width() || bottom + dy > paper.height())
            names.append(it->Name());
    }
    return names;
}

std::vector<std::pair<QString, int>> TZqAdjustDoc::InMargins(QSize paper, const QMarginsF& margins, int dx,
                                                             int dy) const
{
    std::vector<std::pair<QString, int>> hits;
    for (int i = 0; i < m_tpl->ItemCount(); ++i) {
        TZqItem* it = m_tpl->Item(i);
        if (!it->PrintSelf || it->NoPrint)
            continue;
        // An item that draws nothing (an empty value) leaves the margins blank.
        RecordingCanvas ink;
        // Drawing into a recording canvas with a huge clip shows whether the item draws anything
        // at all, wherever it sits.
        it->Draw(ink, dmPrint, QRect(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29), 0, 0);
        if (ink.ops().empty())
            continue;
        qint64 left, top, right, bottom;
        Extent(it, left, top, right, bottom);
        int edges = 0;
        if (left + dx < margins.left())
            edges |= EdgeLeft;
        if (top + dy < margins.top())
            edges |= EdgeTop;
        if (right + dx > paper.width() - margins.right())
            edges |= EdgeRight;
        if (bottom + dy > paper.height() - margins.bottom())
            edges |= EdgeBottom;
        // Edges combine as bits: an item crossing the left and bottom margins reports 1 | 8 = 9.
        if (edges)
            hits.emplace_back(it->Name(), edges);
    }
    return hits;
}

// The erase flag is ignored, and requests are dropped when no window has set OnInvalidate.
void TZqAdjustDoc::InvalidateItemRect(const QRect& logical, bool)
{
    if (OnInvalidate)
        OnInvalidate(logical);
}

void TZqAdjustDoc::Repaint(const TZqItem* item)
{
    if (OnInvalidate)
        OnInvalidate(inflated(QRect(item->XPos, item->YPos, item->Width, item->Height), 5));
}

} // namespace zqp
