/*
 * Sends a table model to standard output as CSV when no path is given, otherwise exports it to
 * that file in the format its path selects.
 */
#include "Commands.h"
#include "sheets/GridExport.h"

#include <cstdio>

namespace zq::cli {

void writeTable(const QAbstractItemModel& model, const QString& outPath)
{
    if (outPath.isEmpty()) {
        const QByteArray csv = TableCsv(model);
        std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
        return;
    }
    ExportTable(model, outPath, ExportFormatOfFile(outPath));
}

} // namespace zq::cli
