/*
 * Builds a template from a recognition result. It clears the template, sizes it from the page in
 * millimetres and sets a lightened copy of the scan as the background. It then adds one item per
 * field, scaled from scan pixels to 96-per-inch template pixels, with kind-specific settings, a
 * unique name and a tab order. A second pass ties each capital-amount item to the vertically
 * nearest figures field through a formula. The returned names are in field order, so name i
 * belongs to field i; the second pass and ExplainText both rely on that pairing.
 */
#include "FormTemplate.h"

#include "Recognizer.h"
#include "ScanInput.h"
#include "base/Rounding.h"
#include "model/TemplateChecks.h"
#include "model/ZqCurrency.h"
#include "model/ZqDate.h"
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqSmallInputs.h"
#include "model/ZqTemplate.h"

#include <QImage>
#include <opencv2/imgproc.hpp>
#include <algorithm>
#include <numeric>

namespace zq::rec {

namespace {

// The background is kept at this resolution at most: enough to read the
// form at the designer's zoom, small enough for the template file.
constexpr double kBackgroundDpi = 150;
// How much of the scan's ink the background keeps, so typed values stand out.
constexpr double kBackgroundStrength = 0.55;

// Scans above 150 dpi are shrunk with area averaging, so at 300 dpi the factor is 0.5. Each value
// v then becomes 0.55·v + 114.75, which turns black ink 0 into about 115 and leaves white 255
// unchanged.
QImage lightened(const cv::Mat& page, double dpi)
{
    cv::Mat small = page;
    if (dpi > kBackgroundDpi) {
        const double f = kBackgroundDpi / dpi;
        cv::resize(page, small, {}, f, f, cv::INTER_AREA);
    }
    cv::Mat light;
    small.convertTo(light, -1, kBackgroundStrength, 255 * (1 - kBackgroundStrength));
    return ImageFromMat(light);
}

// Date columns share the box: the year column gets the first, the others
// what is left, each at least a little wide.
void setDateColumns(TZqDate& d, const Field& f, double k)
{
    d.Type = quint8(f.dateType);
    // dateType 0 gives three columns and 2 gives one; every other value gives two. Columns beyond
    // that count keep width 0.
    const int parts = f.dateType == 0 ? 3 : f.dateType == 2 ? 1 : 2;
    int widths[3] = {};
    int used = 0;
    for (int i = 0; i < parts; ++i) {
        widths[i] = std::max(8, roundToInt(f.dateCols[size_t(i)] * k));
        used += widths[i];
    }
    // The last column reaches the box's right edge.
    const int total = roundToInt(f.box.width * k);
    // Only a shortfall is filled. At k = 0.32, columns of 100, 50 and 50 scan pixels become
    // 32+16+16 = 64 in an 80-wide box, and the last column grows to 32. When the columns already
    // exceed the box, nothing shrinks.
    if (parts > 0 && used < total)
        widths[parts - 1] += total - used;
    d.ColWidth1 = widths[0];
    d.ColWidth2 = widths[1];
    d.ColWidth3 = widths[2];
}

} // namespace

QStringList BuildTemplate(const Recognition& r, TZqTemplate& t)
{
    t.Clear();
    t.ClearBkPic();
    t.TempWidth = std::max(1, mmToPixels(r.widthMm));
    t.TempHeight = std::max(1, mmToPixels(r.heightMm));
    CheckPageSize(t.TempWidth, t.TempHeight);
    t.BkColor = 0xFFFFFF;
    t.SetBkPic(lightened(r.page, r.dpi));
    // At 300 dpi, k is 0.32.
    const double k = 96.0 / r.dpi; // page pixels to template pixels
    QStringList names;
    int order = 0;
    for (const Field& f : r.fields) {
        const int kind = ItemKindOf(f.kind);
        std::unique_ptr<TZqItem> item = CreateItem(kind, true);
        item->XPos = roundToInt(f.box.x * k);
        item->YPos = roundToInt(f.box.y * k);
        item->Width = std::max(1, roundToInt(f.box.width * k));
        item->Height = std::max(1, roundToInt(f.box.height * k));
        item->PrintSelf = 1;
        if (auto* rect = dynamic_cast<TZQRect*>(item.get()))
            rect->Transparent = 1;
        switch (f.kind) {
        case FieldKind::Edit: {
            auto* e = static_cast<TZqEdit*>(item.get());
            // A box shorter than 12 mm, converted to scan pixels, gets a single-line edit.
            e->SingleLine = f.box.height < 12 * r.dpi / 25.4 ? 1 : 0;
            e->VertAlign = f.baseline ? 2 : 1;
            const QString n = NameFromLabel(f.label);
            if (n.contains(QStringLiteral("小写")) || n.contains(QStringLiteral("金额")))
                e->OnlyDigit = 1;
            break;
        }
        case FieldKind::Amount: {
            auto* c = static_cast<TZqCurrency*>(item.get());
            // High is low+cells-1 clamped to 3..11: low 0 with 10 cells gives 9, while low 0 with
            // 1 cell is raised to 3.
            c->Low = quint8(std::clamp(f.low, 0, 6));
            c->High = quint8(std::clamp(f.low + std::max(f.cells, 1) - 1, 3, 11));
            c->ShowCurrencyColumn = 0; // the place heads are printed on the form
            break;
        }
        case FieldKind::Capital: {
            auto* c = static_cast<TZqUpperCurrency*>(item.get());
            // Numeral and unit boxes about a character wide each.
            const int places = std::clamp(item->Width / 28, 4, 12);
            c->Low = 0;
            c->High = quint8(std::min(places - 1, 8));
            break;
        }
        case FieldKind::Date: {
            auto* d = static_cast<TZqDate*>(item.get());
            setDateColumns(*d, f, k);
            d->Format = NameFromLabel(f.label).contains(QStringLiteral("出票")) ? 0 : 11;
            break;
        }
        case FieldKind::Password: static_cast<TZqPassword*>(item.get())->Type = 1; break;
        case FieldKind::Postal: {
            auto* p = static_cast<TZqPostalCode*>(item.get());
            p->CellCount = std::max(f.cells, 1);
            p->SpaceWidth = roundToInt(f.gap * k);
            break;
        }
        case FieldKind::Check: static_cast<TZqCheck*>(item.get())->Checked = 0; break;
        case FieldKind::Grid: {
            auto* g = static_cast<TZQGridEx*>(item.get());
            // n edges bound n-1 columns or rows.
            const int cols = int(f.colEdges.size()) - 1, rows = int(f.rowEdges.size()) - 1;
            g->InitGrid(cols, rows);
            // Each width is the difference of two rounded edges, so unless the minimum of 4
            // applies, the widths sum exactly to the rounded span.
            for (int c = 0; c < cols; ++c)
                g->ColWidths[size_t(c)] = std::max(4, roundToInt(f.colEdges[size_t(c) + 1] * k)
                                                          - roundToInt(f.colEdges[size_t(c)] * k));
            for (int rr = 0; rr < rows; ++rr)
                g->RowHeights[size_t(rr)] = std::max(4, roundToInt(f.rowEdges[size_t(rr) + 1] * k)
                                                            - roundToInt(f.rowEdges[size_t(rr)] * k));
            for (int rr = 0; rr < rows; ++rr)
                for (int c = 0; c < cols; ++c) {
                    TZqGridCell* cell = g->Cell(c, rr);
                    // The form prints its own rules and heads: the grid prints values only.
                    cell->LeftL = cell->TopL = cell->RightL = cell->BottomL = 0;
                    // A missing or empty head falls back to "列" plus the column's one-based
                    // number.
                    const QString head = c < f.heads.size() && !f.heads[c].isEmpty()
                                             ? f.heads[c]
                                             : QStringLiteral("列%1").arg(c + 1);
                    // Row 0 gets no alias, and each later row gets the head plus its row number.
                    if (rr > 0)
                        cell->Alias = head + QString::number(rr);
                }
            // The grid's size is recomputed from the rounded columns and rows, replacing the size
            // scaled from the box.
            g->Width = std::accumulate(g->ColWidths.begin(), g->ColWidths.end(), 0);
            g->Height = std::accumulate(g->RowHeights.begin(), g->RowHeights.end(), 0);
            g->TopL = g->LeftL = g->BottomL = g->RightL = 0;
            break;
        }
        }
        // Only items that expose an input-order field take a number, so the count skips the other
        // items.
        if (int* tab = item->InputOrderField())
            *tab = order++;
        QString name = f.name;
        // An empty name, or one already used by an earlier item, is replaced with a generated one.
        if (name.isEmpty() || t.GetItemByName(name))
            name = NewItemName(t, kind);
        item->SetNameRaw(name);
        names << name;
        t.AddItem(std::move(item));
    }
    // Capital amounts follow their figures: the nearest figures item.
    for (const Field& f : r.fields) {
        if (f.kind != FieldKind::Capital)
            continue;
        const Field* best = nullptr;
        for (const Field& g : r.fields) {
            const QString n = NameFromLabel(g.label);
            const bool figures = g.kind == FieldKind::Amount
                                 || (g.kind == FieldKind::Edit
                                     && (n.contains(QStringLiteral("小写")) || n.contains(QStringLiteral("金额"))));
            // The distance is measured vertically only, and the strict less-than keeps the first
            // field on a tie.
            if (figures && (!best || std::abs(g.box.y - f.box.y) < std::abs(best->box.y - f.box.y)))
                best = &g;
        }
        if (!best)
            continue;
        // Pointer arithmetic gives each field's index, which matches its entry in names.
        const QString target = names[int(&f - r.fields.data())], source = names[int(best - r.fields.data())];
        // When AddFormula throws, the pair is simply left unlinked and the loop goes on.
        try {
            t.AddFormula(target, source);
        } catch (const std::exception&) {
            // A name the calculator cannot read: the user ties them by hand.
        }
    }
    return names;
}

QString ExplainText(const Recognition& r, const TZqTemplate& t)
{
    QString out;
    for (const QString& s : r.steps)
        out += s + u'\n';
    out += QStringLiteral("字段：%1 个\n").arg(r.fields.size());
    // Field i is described with item i, and the loop stops at whichever list is shorter.
    for (size_t i = 0; i < r.fields.size() && int(i) < t.ItemCount(); ++i) {
        const Field& f = r.fields[i];
        const TZqItem* item = t.Item(int(i));
        const double mm = 25.4 / r.dpi;
        out += QStringLiteral("%1\t%2\t%3,%4,%5,%6\t%7%8\n")
                   .arg(ItemKindName(item->Kind()), item->Name())
                   .arg(f.box.x * mm, 0, 'f', 1)
                   .arg(f.box.y * mm, 0, 'f', 1)
                   .arg(f.box.width * mm, 0, 'f', 1)
                   .arg(f.box.height * mm, 0, 'f', 1)
                   .arg(f.why)
                   .arg(f.label.isEmpty() ? QString() : QStringLiteral("；标签“%1”").arg(f.label));
    }
    return out;
}

} // namespace zq::rec
