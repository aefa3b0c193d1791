#pragma once
// The spreadsheet import into a preset table: one record per non-empty row
// between the {BEGIN} and {END} markers, each table column set from the sheet
// column its rule names. Each record is written on its own, so a cell the
// column cannot take stops the import at that row with the rows before it kept.
#include "BatchPrint.h"
#include "store/Database.h"

namespace zq {

// Both refuse (zq::Error) a table that CustomTbl does not list as preset data.
// The columns an import can set, in table order: integer, number, boolean and
// text columns, without the system's own (sys_id, sys_category); date-time
// and other columns are left to their default.
QStringList ImportColumnNames(Database& db, const QString& table);

// Imports the rows; returns how many records were added. zq::Error naming the
// sheet row (1-based), the column and the cell text (with the database's
// message) when a record is refused; the records before it stay.
int ImportSheet(Database& db, const QString& table, const TSheet& sheet, const QList<TRule>& rules);

} // namespace zq
