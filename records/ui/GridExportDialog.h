#pragma once
// "导出" of a data grid: the choice of format and file, the export with its
// progress, and the offer to open the file.
#include "records/GridExport.h"

class QWidget;

namespace zq {

// Shows every question and error itself; nothing escapes.
void ExportGrid(QWidget* parent, const QAbstractItemModel& model, const TExportOptions& options = {});

} // namespace zq
