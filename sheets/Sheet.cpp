/*
 * Keeps a grid of strings as rows of QStringList that may be shorter than the column count, and
 * exposes it as an editable table model. A missing cell reads as empty. TSheet keeps m_columns
 * apart from the row lengths, and every size change goes through CheckSheetSize, which throws
 * zq::Error past the row, column or cell limits. TSheetModel shows one spare row and one spare
 * column beyond the sheet; typing into them grows the sheet, with the model's insert notifications
 * around SetCell. SetSheet stores a raw pointer, so the sheet must outlive its use by the model.
 */
#include "Sheet.h"

#include "base/Error.h"

#include <algorithm>

namespace zq {

int TSheet::UsedRows() const
{
    // Scans from the bottom, so trailing rows of empty strings do not count: rows [], ["a"], [""]
    // give 2.
    for (int r = RowCount() - 1; r >= 0; --r)
        if (std::any_of(m_rows[r].begin(), m_rows[r].end(), [](const QString& s) { return !s.isEmpty(); }))
            return r + 1;
    return 0;
}

int TSheet::UsedColumns() const
{
    int used = 0;
    // Each row is scanned from its end only down to the best column found so far, so a row shorter
    // than that costs nothing.
    for (const QStringList& row : m_rows)
        for (int c = static_cast<int>(row.size()) - 1; c >= used; --c)
            if (!row[c].isEmpty()) {
                used = c + 1;
                break;
            }
    return used;
}

QString TSheet::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0)
        return {};
    // value() returns an empty string for a column past the row's stored length.
    return m_rows[row].value(column);
}

void CheckSheetSize(qint64 rows, qint64 columns)
{
    // The arguments are qint64 so callers can pass a count plus an increment without int overflow
    // before the check.
    if (rows < 0 || columns < 0 || rows > kSheetMaxRows || columns > kSheetMaxColumns
        || rows * columns > kSheetMaxCells)
        throw Error(QStringLiteral("表格太大：%1 行 × %2 列，最多只能有 %3 行、%4 列、%5 个单元格")
                        .arg(rows)
                        .arg(columns)
                        .arg(kSheetMaxRows)
                        .arg(kSheetMaxColumns)
                        .arg(kSheetMaxCells));
}

void TSheet::Resize(int rows, int columns)
{
    CheckSheetSize(rows, columns);
    // New rows start as empty lists. Rows are cut only when the column count shrinks, since short
    // rows already read as empty.
    m_rows.resize(rows);
    if (columns < m_columns)
        for (QStringList& row : m_rows)
            if (row.size() > columns)
                row.resize(columns);
    m_columns = columns;
}

void TSheet::SetCell(int row, int column, const QString& text)
{
    // Writing an empty string outside the grid does nothing, so clearing a cell never grows the
    // sheet.
    if (row >= RowCount() || column >= m_columns) {
        if (text.isEmpty())
            return;
        Resize(std::max(RowCount(), row + 1), std::max(m_columns, column + 1));
    }
    if (row < 0 || column < 0)
        return;
    QStringList& cells = m_rows[row];
    // A short row is extended only for non-empty text, so each row stays as short as its last
    // value.
    if (cells.size() <= column) {
        if (text.isEmpty())
            return;
        cells.resize(column + 1);
    }
    cells[column] = text;
}

void TSheet::InsertRows(int row, int count)
{
    if (count <= 0)
        return;
    CheckSheetSize(qint64(RowCount()) + count, m_columns);
    // A position past the end is clamped to appending; the inserted rows are empty lists and hold
    // no cells.
    m_rows.insert(std::clamp(row, 0, RowCount()), count, QStringList());
}

void TSheet::RemoveRows(int row, int count)
{
    row = std::clamp(row, 0, RowCount());
    count = std::clamp(count, 0, RowCount() - row);
    m_rows.remove(row, count);
}

void TSheet::InsertColumns(int column, int count)
{
    if (count <= 0)
        return;
    column = std::clamp(column, 0, m_columns);
    CheckSheetSize(RowCount(), qint64(m_columns) + count);
    m_columns += count;
    // Rows that end before the insertion point need no change, because their missing cells already
    // read as empty.
    for (QStringList& cells : m_rows)
        if (cells.size() > column)
            cells.insert(column, count, QString());
}

void TSheet::RemoveColumns(int column, int count)
{
    column = std::clamp(column, 0, m_columns);
    count = std::clamp(count, 0, m_columns - column);
    // Removes only the part of the range a row actually stores. Example: removing columns 2–4 from
    // a row of 3 cells drops just index 2.
    for (QStringList& cells : m_rows)
        if (cells.size() > column)
            cells.remove(column, std::min<qsizetype>(count, cells.size() - column));
    m_columns -= count;
}

QString SheetColumnName(int column)
{
    QString name;
    // Bijective base 26: column 0 is A, 25 is Z, 26 is AA and 27 is AB.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

void TSheetModel::SetSheet(TSheet* sheet)
{
    beginResetModel();
    m_sheet = sheet;
    endResetModel();
}

int TSheetModel::rowCount(const QModelIndex& parent) const
{
    // One spare row beyond the sheet gives a place to type a new row; columns work the same way
    // below.
    return parent.isValid() || !m_sheet ? 0 : m_sheet->RowCount() + 1;
}

int TSheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_sheet ? 0 : m_sheet->ColumnCount() + 1;
}

QVariant TSheetModel::data(const QModelIndex& index, int role) const
{
    if (!m_sheet || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Cell returns an empty string for the spare row and column.
    return m_sheet->Cell(index.row(), index.column());
}

bool TSheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_sheet || !index.isValid() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    const int r = index.row(), c = index.column();
    // Typing into the spare row or column makes it part of the grid and brings a new spare one.
    const bool newRow = r >= m_sheet->RowCount() && !text.isEmpty();
    const bool newColumn = c >= m_sheet->ColumnCount() && !text.isEmpty();
    // Inserts are announced at the current counts, the spare position, before SetCell grows the
    // sheet.
    if (newRow)
        beginInsertRows({}, rowCount(), rowCount());
    if (newColumn)
        beginInsertColumns({}, columnCount(), columnCount());
    try {
        m_sheet->SetCell(r, c, text);
    } catch (const Error&) {
        if (newColumn)
            endInsertColumns();
        if (newRow)
            endInsertRows();
        return false;
    }
    if (newColumn)
        endInsertColumns();
    if (newRow)
        endInsertRows();
    dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TSheetModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Horizontal headers are letters (A, B, …) and vertical ones are 1-based numbers.
    return orientation == Qt::Horizontal ? SheetColumnName(section) : QString::number(section + 1);
}

bool TSheetModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (!m_sheet || parent.isValid() || count <= 0 || row < 0 || row > m_sheet->RowCount())
        return false;
    try {
        // The limit is checked before beginInsertRows, so a refusal announces nothing.
        CheckSheetSize(qint64(m_sheet->RowCount()) + count, m_sheet->ColumnCount());
    } catch (const Error&) {
        return false;
    }
    beginInsertRows({}, row, row + count - 1);
    m_sheet->InsertRows(row, count);
    endInsertRows();
    return true;
}

bool TSheetModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (!m_sheet || parent.isValid() || count <= 0 || row < 0 || row >= m_sheet->RowCount())
        return false;
    // The count is cut to the rows that exist; the spare row can't be removed because row must be
    // below RowCount.
    count = std::min(count, m_sheet->RowCount() - row);
    beginRemoveRows({}, row, row + count - 1);
    m_sheet->RemoveRows(row, count);
    endRemoveRows();
    return true;
}

bool TSheetModel::insertColumns(int column, int count, const QModelIndex& parent)
{
    if (!m_sheet || parent.isValid() || count <= 0 || column < 0 || column > m_sheet->ColumnCount())
        return false;
    try {
        CheckSheetSize(m_sheet->RowCount(), qint64(m_sheet->ColumnCount()) + count);
    } catch (const Error&) {
        return false;
    }
    beginInsertColumns({}, column, column + count - 1);
    m_sheet->InsertColumns(column, count);
    endInsertColumns();
    return true;
}

bool TSheetModel::removeColumns(int column, int count, const QModelIndex& parent)
{
    if (!m_sheet || parent.isValid() || count <= 0 || column < 0 || column >= m_sheet->ColumnCount())
        return false;
    count = std::min(count, m_sheet->ColumnCount() - column);
    beginRemoveColumns({}, column, column + count - 1);
    m_sheet->RemoveColumns(column, count);
    endRemoveColumns();
    return true;
}

} // namespace zq
