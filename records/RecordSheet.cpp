/*
 * Shows the records a search found as a Qt table model that fills itself page by page. fetchMore
 * reads the next ids through LoadRecords with the search's conditions, and appendRecord spreads
 * each record's flat value list into rows: a values row for the main table, plus, when sub-tables
 * are shown, a repeated main header and each sub-table's header and non-empty lines shifted one
 * column right. m_valueRow maps a record id to its values row. m_marks holds the voided and
 * deleted marks that markVoided and markDeleted set; they shade the id cell and strike out deleted
 * records.
 */
#include "RecordSheet.h"

#include "base/NumberText.h"

#include <QColor>
#include <QFont>
#include <algorithm>

namespace zq {
namespace {

const QColor kHeaderShade(0xE4, 0xE8, 0xF0);
const QColor kVoidedShade(0xF8, 0xC8, 0xC0);
const QColor kDeletedShade(0xB8, 0xB8, 0xB8);
constexpr int kTrashColumn = 3; // "作废", after id, print time and user

// A number column's text becomes a double only when parseNumber accepts it, so data() can format
// and right-align it; empty or unparsable text stays a string.
QVariant cellValue(const TZqCol& c, const QString& text)
{
    if (c.DataType == 1 && !text.isEmpty())
        if (const std::optional<double> x = parseNumber(text))
            return *x;
    return text;
}

int widthOf(const TZqTable& t) { return static_cast<int>(t.Cols.size()); }

} // namespace

// Plain ids are wrapped in a TFoundRecords with no template and no conditions, with ByID false.
TRecordSheet::TRecordSheet(Database& db, TZqRecordModel model, QList<qint64> ids, bool includeSubTables, int pageSize,
                           QObject* parent)
    : TRecordSheet(db, std::move(model), TFoundRecords{{}, {}, std::move(ids), false}, includeSubTables, pageSize,
                   parent)
{
}

// The page size is at least one: a page of zero ids would never advance m_next, and fetchAll would
// loop forever.
TRecordSheet::TRecordSheet(Database& db, TZqRecordModel model, TFoundRecords found, bool includeSubTables, int pageSize,
                           QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_model(std::move(model)), m_found(std::move(found)),
      m_subTables(includeSubTables), m_pageSize(std::max(1, pageSize))
{
    // The sheet is as wide as the main table or the widest sub-table plus its one-column indent;
    // for example, 6 main columns and a 7-column sub-table give 8 columns.
    m_columns = widthOf(m_model.Main);
    if (m_subTables)
        for (const TZqTable& t : m_model.SubTables)
            m_columns = std::max(m_columns, 1 + widthOf(t));
}

int TRecordSheet::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TRecordSheet::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant TRecordSheet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TRow& r = m_rows[index.row()];
    // i is the column within the row's own cells; sub-table rows start at column 1, so their
    // column 0 is outside them.
    const int i = index.column() - r.FirstCol;
    const bool header = r.Kind == TRowKind::MainHeader || r.Kind == TRowKind::SubHeader;
    const bool inRow = i >= 0 && i < r.Cells.size();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (!inRow)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        const QVariant& v = r.Cells[i];
        // The id cell of a values row gives the record id in EditRole, whatever text it shows.
        if (role == Qt::EditRole && r.Kind == TRowKind::Values && index.column() == 0)
            return r.Id;
        if (role == Qt::DisplayRole && v.typeId() == QMetaType::Double)
            return numberToText(v.toDouble());
        return v;
    }
    case Qt::BackgroundRole:
        if (header && inRow)
            return kHeaderShade;
        // Only the id cell takes a mark's shade; the rest of the row keeps its background.
        if (r.Kind == TRowKind::Values && index.column() == 0) {
            switch (markOf(r.Id)) {
            case TMark::Voided: return kVoidedShade;
            case TMark::Deleted: return kDeletedShade;
            case TMark::None: break;
            }
        }
        return {};
    case Qt::FontRole:
        if (header && inRow) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (r.Kind == TRowKind::Values && markOf(r.Id) == TMark::Deleted) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (inRow && r.Cells[i].typeId() == QMetaType::Double)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    return {};
}

QVariant TRecordSheet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    // Only the main table's columns have captions; extra columns needed by wider sub-tables have
    // none.
    return section < widthOf(m_model.Main) ? m_model.Main.Cols[section].Name : QString();
}

bool TRecordSheet::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_next < m_found.Ids.size();
}

void TRecordSheet::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // m_next advances by the ids requested, not by the records returned, so ids LoadRecords leaves
    // out as deleted do not stall paging.
    const QList<qint64> page = m_found.Ids.mid(m_next, m_pageSize);
    const std::vector<TZQNote> notes = LoadRecords(m_db, m_model, page, &m_found);
    // Only the very first record of the sheet skips the repeated main header.
    const bool firstPage = m_next == 0;
    m_next += static_cast<int>(page.size());
    const int before = rowCount();
    std::vector<TRow> added;
    for (size_t i = 0; i < notes.size(); ++i) {
        appendRecord(notes[i], firstPage && i == 0, added);
        // A mark already set here wins over the stored Trash flag, so a voiding taken back (mark
        // None) is not restored by a reload.
        if (notes[i].Trash && !m_marks.contains(notes[i].ID))
            m_marks.insert(notes[i].ID, TMark::Voided);
    }
    // Nothing is inserted when the page added no rows, because beginInsertRows would get a last
    // row before its first.
    if (added.empty())
        return;
    beginInsertRows({}, before, before + static_cast<int>(added.size()) - 1);
    for (TRow& r : added) {
        if (r.Kind == TRowKind::Values)
            m_valueRow.insert(r.Id, static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(r));
    }
    endInsertRows();
}

// progress gets the records read so far and the total found; when it returns false, loading stops
// and fetchAll returns false.
bool TRecordSheet::fetchAll(const std::function<bool(int, int)>& progress)
{
    while (canFetchMore()) {
        fetchMore();
        if (progress && !progress(m_next, foundRecords()))
            return false;
    }
    return true;
}

void TRecordSheet::appendRecord(const TZQNote& n, bool first, std::vector<TRow>& out)
{
    auto header = [&](const TZqTable& t, TRowKind kind, int firstCol) {
        TRow h{kind, 0, firstCol, {}};
        for (const TZqCol& c : t.Cols)
            h.Cells.append(c.Name);
        out.push_back(std::move(h));
    };
    // The first record stands under the sheet's own header.
    if (m_subTables && !first)
        header(m_model.Main, TRowKind::MainHeader, 0);
    // The record's values come in the model's order: each column's values in turn.
    qsizetype slot = 0;
    // Each main column uses as many value slots as it has part names; a column with none shows
    // empty and uses no slot.
    TRow v{TRowKind::Values, n.ID, 0, {}};
    v.Cells.reserve(widthOf(m_model.Main));
    for (const TZqCol& c : m_model.Main.Cols) {
        v.Cells.append(cellValue(c, c.PartNames.isEmpty() ? QString() : n.Values[slot]));
        slot += c.PartNames.size();
    }
    out.push_back(std::move(v));
    if (!m_subTables)
        return;
    // Each sub-table column's values are consecutive, so row i of column k is at starts[k] + i;
    // with columns of 3 and 2 rows starting at slot s, the second column starts at s+3 and is
    // empty in row 3.
    std::vector<qsizetype> starts; // each column's first value
    for (const TZqTable& t : m_model.SubTables) {
        header(t, TRowKind::SubHeader, 1);
        qsizetype rows = 0;
        starts.clear();
        for (const TZqCol& c : t.Cols) {
            rows = std::max(rows, c.PartNames.size());
            starts.push_back(slot);
            slot += c.PartNames.size();
        }
        for (qsizetype i = 0; i < rows; ++i) {
            TRow s{TRowKind::SubValues, 0, 1, {}};
            bool empty = true;
            for (size_t k = 0; k < t.Cols.size(); ++k) {
                const TZqCol& c = t.Cols[k];
                const QString text = i < c.PartNames.size() ? n.Values[starts[k] + i] : QString();
                s.Cells.append(cellValue(c, text));
                empty = empty && text.isEmpty();
            }
            // The unused detail lines of a bill hold nothing worth a line.
            if (!empty)
                out.push_back(std::move(s));
        }
    }
}

qint64 TRecordSheet::idAt(int row) const
{
    // Header and sub-table rows have no record, so they give 0.
    return row >= 0 && row < rowCount() && m_rows[row].Kind == TRowKind::Values ? m_rows[row].Id : 0;
}

void TRecordSheet::changedRowsOf(qint64 id)
{
    // Only a record whose values row is already loaded gets a change signal.
    const int row = m_valueRow.value(id, -1);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1));
}

void TRecordSheet::markVoided(qint64 id, bool voided)
{
    // Besides the mark, the loaded row's "作废" cell is rewritten so the text agrees with the
    // shading.
    m_marks.insert(id, voided ? TMark::Voided : TMark::None);
    const int row = m_valueRow.value(id, -1);
    if (row >= 0 && kTrashColumn < m_rows[row].Cells.size())
        m_rows[row].Cells[kTrashColumn] = voided ? QStringLiteral("作废") : QString();
    changedRowsOf(id);
}

// A record counts as voided by its mark or, without one, by the "作废" text of its loaded row.
bool TRecordSheet::isVoided(qint64 id) const
{
    if (markOf(id) == TMark::Voided)
        return true;
    const int row = m_valueRow.value(id, -1);
    return row >= 0 && kTrashColumn < m_rows[row].Cells.size()
           && m_rows[row].Cells[kTrashColumn].toString() == QStringLiteral("作废");
}

// A deleted record keeps its rows; it is shown grey and struck out.
void TRecordSheet::markDeleted(qint64 id)
{
    m_marks.insert(id, TMark::Deleted);
    changedRowsOf(id);
}

} // namespace zq
