#pragma once
// The spreadsheet that batch printing and the import read their rows from:
// one in-memory sheet of text cells per worksheet, whatever the file was
// (.xls, .xlsx or .csv), edited in the spreadsheet view before it is used.
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace zq {

// Limits a workbook must keep: a file that claims more is refused rather than
// filling the memory (a damaged or hostile dimension).
inline constexpr int kSheetMaxRows = 1048576;
inline constexpr int kSheetMaxColumns = 16384;
inline constexpr qint64 kSheetMaxCells = 4000000;
// zq::Error with the message for a grid beyond the limits.
void CheckSheetSize(qint64 rows, qint64 columns);

class TSheet {
public:
    QString Name;

    // The grid the view shows: at least the used part.
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int ColumnCount() const { return m_columns; }
    // Rows and columns up to the last one holding a non-empty cell.
    int UsedRows() const;
    int UsedColumns() const;

    // Empty outside the grid.
    QString Cell(int row, int column) const;
    // Grows the grid when the cell lies beyond it (within the limits).
    void SetCell(int row, int column, const QString& text);
    void Resize(int rows, int columns);

    // Whole rows or columns; positions are clamped to the grid.
    void InsertRows(int row, int count);
    void RemoveRows(int row, int count);
    void InsertColumns(int column, int count);
    void RemoveColumns(int column, int count);

private:
    QList<QStringList> m_rows; // each row at most m_columns cells; missing ones are empty
    int m_columns = 0;
};

struct TWorkbook {
    QList<TSheet> Sheets;
    QString Encoding; // a text file's (.csv): how its bytes were read; empty otherwise
};

// Reads a workbook by its extension: ".xls" (BIFF, through freexl), ".xlsx"
// (Office Open XML), ".csv" (encoding decided on the whole file, see
// decodeTextFileNamed; a quote opens a quoted field only at the field's
// start, as spreadsheet programs read it). Numbers are their shortest text
// (whole numbers with all their digits; a zero-padded format's zeros kept),
// dates "yyyy-mm-dd" (with " hh:nn:ss" when they hold a time of day), times
// of day alone "hh:nn:ss". A formula saved without its result is refused
// naming the cell. A file
// that is not such a workbook, is protected by a password, is damaged, has
// quoting that cannot be read or exceeds the limits throws zq::Error with a
// message for the user; nothing is half-read.
// With `onlySheet` (a 1-based number or a name, as SheetIndex takes it) the
// workbook still names all its sheets but only that one's cells are read.
TWorkbook ReadWorkbook(const QString& path, const QString& onlySheet = {});
// The readers on their own (the fuzz targets and tests reach them so).
TWorkbook ReadXls(const QString& path, const QString& onlySheet = {});
TWorkbook ReadXlsx(QByteArrayView bytes, const QString& onlySheet = {});
TWorkbook ReadCsv(QByteArrayView bytes);

// The sheet `which` names among `names`: empty for the first, a 1-based
// number, or a name. zq::Error saying which sheets there are otherwise.
int SheetIndex(const QStringList& names, const QString& which);
// A number cell's text: whole numbers up to 2^53 with all their digits, others
// in their shortest form.
QString SheetNumberText(double x);

// The sheet as the spreadsheet view edits it: the used part and one spare
// row and column to type into, column letters and row numbers as headings.
class TSheetModel : public QAbstractTableModel {
public:
    explicit TSheetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void SetSheet(TSheet* sheet); // not owned; nullptr shows nothing
    TSheet* Sheet() const { return m_sheet; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = {}) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = {}) override;

private:
    TSheet* m_sheet = nullptr;
};

// "A", "B", ..., "Z", "AA", ... for a 0-based column.
QString SheetColumnName(int column);

} // namespace zq
