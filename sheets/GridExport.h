#pragma once
// Writing a table of the program (the model behind a data grid) to a file:
// text, CSV, web page, rich text or a workbook (.xlsx). Every data grid's
// "导出" and every table verb of zqbp-batch go through here.
#include <QAbstractItemModel>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace zq {

// In the order of the save dialog's filter entries.
enum class TExportFormat { Text = 1, Csv, Html, Rtf, Workbook };

struct TExportOptions {
    QString Title;      // the workbook's merged first row and sheet name; empty: none
    QStringList Footer; // footer cells under the rows, one per column; empty: none
    // Called as rows are written with (rows done, rows in all); returning
    // false cancels the export and nothing is left at the path.
    std::function<bool(int done, int total)> Progress;
    // Workbook number formats by column ("#,##0.00", "yyyy-mm-dd"); a missing
    // or empty entry leaves numbers general and dates "yyyy-mm-dd".
    QStringList NumberFormats;
};

// The heading rows of a workbook or web page. A title holding "|" is split
// into levels, one row each; a level equal to the same level of the column
// before (under the same upper levels) is merged with it across, and a
// column with fewer levels than the deepest has its last level merged down
// to the last heading row.
struct THeadingCell {
    int Row = 0, Col = 0, LastRow = 0, LastCol = 0; // the cell and the cells merged into it
    QString Text;
};
struct THeadingLayout {
    int Rows = 0;
    QList<THeadingCell> Cells; // by row, then column
};
THeadingLayout HeadingLayout(const QStringList& titles);

// A workbook's sheet name from data: the characters a workbook refuses
// ([ ] : * ? / \) dropped, apostrophes at either end dropped, cut to 31
// characters; "Sheet1" when nothing is left.
QString SheetName(const QString& text);

// The format a file name's extension names ("txt", "csv", "htm"/"html",
// "rtf", "xlsx"/"xls"); zq::Error for any other.
TExportFormat ExportFormatOfFile(const QString& path);

// Writes every row of the model. Headings come from headerData(Horizontal,
// DisplayRole) ("|" separates heading levels, merged in the workbook); cells
// from data(Qt::EditRole): integer and floating-point values are numbers,
// everything else is text and stays text ("00123" keeps its zeros). The file
// is written aside and renamed into place; zq::Error carries the message.
// Returns false when the progress callback cancelled.
bool ExportTable(const QAbstractItemModel& model, const QString& path, TExportFormat format,
                 const TExportOptions& options = {});

// The table as UTF-8 CSV with a heading row: zqbp-batch's standard output.
QByteArray TableCsv(const QAbstractItemModel& model);

// The proposed file name of an export: title + "_" + "YYMMDDHHNNSS".
QString ExportFileName(const QDateTime& now, const QString& title = QStringLiteral("导出数据"));

} // namespace zq
