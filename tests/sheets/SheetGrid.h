#pragma once
// Sheets written as tables of UTF-8 literals, and read back as grids of text,
// for the tests of the readers and of batch printing.
#include "sheets/Sheet.h"

#include <QList>
#include <QStringList>
#include <vector>

namespace sheettest {

inline QString s(const char* utf8) { return QString::fromUtf8(utf8); }

using Grid = QList<QStringList>;
using Literals = std::vector<std::vector<const char*>>; // UTF-8 literals

inline Grid grid(const Literals& rows)
{
    Grid g;
    for (const auto& row : rows) {
        QStringList cells;
        for (const char* c : row)
            cells.append(QString::fromUtf8(c));
        g.append(cells);
    }
    return g;
}

inline Grid cells(const zq::TSheet& sheet)
{
    Grid g;
    for (int r = 0; r < sheet.UsedRows(); ++r) {
        QStringList row;
        for (int c = 0; c < sheet.UsedColumns(); ++c)
            row.append(sheet.Cell(r, c));
        g.append(row);
    }
    return g;
}

inline zq::TSheet sheetOf(const Literals& rows)
{
    const Grid g = grid(rows);
    zq::TSheet sheet;
    for (int r = 0; r < g.size(); ++r)
        for (int c = 0; c < g[r].size(); ++c)
            sheet.SetCell(r, c, g[r][c]);
    return sheet;
}

} // namespace sheettest
