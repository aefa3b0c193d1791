/*
 * Imports spreadsheet rows into a preset table as records. Both entry points first require the
 * table to be preset data that exists. ImportColumnNames lists the columns an import may set.
 * ImportSheet maps each rule that names a sheet column onto a table column, then inserts one
 * record per non-empty row of the marked range, stopping at the first refused row.
 */
#include "SheetImport.h"

#include "base/Error.h"
#include "preset/PresetData.h"

namespace zq {

namespace {

// Only preset data is imported: never the users, the print records or any
// other table of the system itself.
void requireImportTable(Database& db, const QString& table)
{
    if (!IsPresetTable(db, table) || !db.tableExists(table.trimmed()))
        throw Error(QStringLiteral("“%1”不是预置数据表，不能导入").arg(table));
}

} // namespace

QStringList ImportColumnNames(Database& db, const QString& table)
{
    requireImportTable(db, table);
    QStringList names;
    for (const Column& c : db.columns(table)) {
        switch (c.type) {
        case ColumnType::Autonumber:
        case ColumnType::Integer:
        case ColumnType::Double:
        case ColumnType::Decimal:
        case ColumnType::Boolean:
        case ColumnType::Text: break;
        // Date-time and every other column type are left out.
        default: continue;
        }
        const QString lower = c.name.toLower();
        // System columns are hidden in any letter case, so "SYS_ID" is hidden too.
        if (lower != u"sys_id" && lower != u"sys_category")
            names.append(c.name);
    }
    return names;
}

int ImportSheet(Database& db, const QString& table, const TSheet& sheet, const QList<TRule>& rules)
{
    requireImportTable(db, table); // before any row
    const QList<Column> columns = db.columns(table);
    const int used = sheet.UsedColumns();
    struct Target {
        const Column* column;
        int sheetColumn;
    };
    QList<Target> targets;
    for (const TRule& rule : rules) {
        const std::optional<int> c = RuleColumn(rule.Value, used);
        // Empty values and constants are skipped: an import takes only sheet columns.
        if (!c)
            continue;
        const auto col = std::find_if(columns.begin(), columns.end(), [&](const Column& k) {
            // Captions match table columns in any letter case; an unknown caption stops the import
            // before any row is written.
            return k.name.compare(rule.Caption, Qt::CaseInsensitive) == 0;
        });
        if (col == columns.end())
            throw Error(QStringLiteral("表“%1”中没有名为“%2”的列").arg(table, rule.Caption));
        // Points into `columns`, which stays unchanged for the whole import.
        targets.append({&*col, *c});
    }
    const TRowRange range = SheetRowRange(sheet);
    int added = 0;
    for (int r = range.First; r <= range.Last; ++r) {
        bool empty = true;
        // A row whose used cells are all blank is skipped and not counted.
        for (int c = 0; c < used && empty; ++c)
            empty = sheet.Cell(r, c).trimmed().isEmpty();
        if (empty)
            continue;
        Values values;
        for (const Target& t : targets) {
            const QString text = sheet.Cell(r, t.sheetColumn);
            try {
                // The conversion only tests the cell; the raw text goes into the values. A refusal
                // names the row, the column and the cell's first 100 characters.
                toColumnValue(*t.column, text);
            } catch (const Error& e) {
                throw Error(QStringLiteral("第 %1 行“%2”列的“%3”无法导入：%4（此前的 %5 条记录已导入）")
                                .arg(r + 1)
                                .arg(t.column->name, text.left(100), e.message())
                                .arg(added));
            }
            values.append({t.column->name, text});
        }
        try {
            // Each row is inserted on its own, so earlier rows stay when this one fails; `added`
            // tells how many.
            db.insert(table, values);
        } catch (const Error& e) {
            throw Error(QStringLiteral("第 %1 行无法导入：%2（此前的 %3 条记录已导入）")
                            .arg(r + 1)
                            .arg(e.message())
                            .arg(added));
        }
        ++added;
    }
    return added;
}

} // namespace zq
