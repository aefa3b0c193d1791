#pragma once
// The sub-table options of the designer's selected items and grid cells:
// which table, column and row of a print record's sub-table a value goes to.
// Window-free; the dialog is bills/ui/SubTableDialog.h.
#include <QString>
#include <QStringList>
#include <vector>

class TZqItem;

namespace zq {

// What "确定" sets.
enum class TSubTblField { Name, Field, Row };

// The memo of the first selected item: with exactly one item selected its
// settings ("子表名:", "子表列:", "子表行:" lines, or "未设置子表参数"); for a
// grid those of its selected cell when the selection covers exactly one
// (possibly merged) cell. Nothing otherwise.
QStringList SubTableSummary(const std::vector<TZqItem*>& selection);

// Sets the chosen field from `text` (trimmed; an empty text changes nothing)
// on every selected item of the kinds that store a value and on every cell of
// a selected grid's cell range that no merge covers. A row number that is not
// an integer is stored as -1. True when something was set.
bool SetSubTableOption(const std::vector<TZqItem*>& selection, TSubTblField field, const QString& text);
// "清除子表参数": names emptied and the row number -1 on the same items and cells.
void ClearSubTableOptions(const std::vector<TZqItem*>& selection);

} // namespace zq
