/*
 * Sub-table settings, meaning a name, a field and a row number, are read and written here for the
 * designer's selection. forEachTarget is the one place that decides which items and grid cells are
 * affected, and both setting and clearing go through it. SubTableSummary reads the settings of a
 * single selected item or of one exactly selected grid cell.
 */
#include "bills/SubTableOptions.h"

#include "model/TemplateChecks.h"
#include "model/ZqGrid.h"

#include <functional>

namespace zq {

namespace {

QStringList summaryOf(const QString& name, const QString& field, int row)
{
    // An empty name gives the single "未设置子表参数" line, even when a field or row is set.
    if (name.isEmpty())
        return {QStringLiteral("未设置子表参数")};
    return {QStringLiteral("子表名:") + name, QStringLiteral("子表列:") + field,
            QStringLiteral("子表行:") + QString::number(row)};
}

// Calls f with the three settings of every item and cell the dialog works on.
void forEachTarget(const std::vector<TZqItem*>& selection,
                   const std::function<void(QString& name, QString& field, int& row)>& f)
{
    for (TZqItem* it : selection) {
        if (it->Kind() == itGrid) {
            auto* g = static_cast<TZQGridEx*>(it);
            const QRect r = g->SelectionRect();
            // A negative x means the grid has no selected cells, so it is skipped.
            if (r.x() < 0)
                continue;
            for (int row = r.top(); row <= r.bottom(); ++row)
                for (int col = r.left(); col <= r.right(); ++col)
                    if (TZqGridCell* c = g->Cell(col, row); c && !c->Master)
                        f(c->SubTblName, c->SubTblFldName, c->SubTblRowNo);
        } else if (KindCarriesName(it->Kind())) {
            f(it->SubTblName, it->SubTblFldName, it->SubTblRowNo);
        }
    }
}

} // namespace

QStringList SubTableSummary(const std::vector<TZqItem*>& selection)
{
    if (selection.size() != 1)
        return {};
    const TZqItem* it = selection.front();
    if (it->Kind() != itGrid)
        return summaryOf(it->SubTblName, it->SubTblFldName, it->SubTblRowNo);
    const auto* g = static_cast<const TZQGridEx*>(it);
    const QRect r = g->SelectionRect();
    if (r.x() < 0)
        return {};
    const TZqGridCell* c = g->Cell(r.x(), r.y());
    if (!c)
        return {};
    // The summary is shown only when the selection is exactly the block returned by Block().
    // Example: for a block at column 3, row 4 with ColSpan 2, selecting only column 3 gives width
    // 1, which is not 2, so nothing is shown.
    c = c->Block();
    if (c->Col != r.x() || c->RowIndex() != r.y() || c->ColSpan != r.width() || c->RowSpan != r.height())
        return {};
    return summaryOf(c->SubTblName, c->SubTblFldName, c->SubTblRowNo);
}

bool SetSubTableOption(const std::vector<TZqItem*>& selection, TSubTblField field, const QString& text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return false;
    bool ok = false;
    // The trimmed text is used for every field. For the row, " 12 " stores 12 and "abc" stores -1.
    const int rowNo = value.toInt(&ok); // QString::toInt reads the C locale's digits
    bool any = false;
    forEachTarget(selection, [&](QString& name, QString& fld, int& row) {
        any = true;
        switch (field) {
        case TSubTblField::Name: name = value; break;
        case TSubTblField::Field: fld = value; break;
        case TSubTblField::Row: row = ok ? rowNo : -1; break;
        }
    });
    // The result is false when the selection holds no grid cell or item that forEachTarget
    // accepts, even for a non-empty text.
    return any;
}

void ClearSubTableOptions(const std::vector<TZqItem*>& selection)
{
    forEachTarget(selection, [](QString& name, QString& fld, int& row) {
        name.clear();
        fld.clear();
        row = -1;
    });
}

} // namespace zq
