#pragma once
// The record browser's worksheet: the found records of one template as rows
// under the main table's column names; with sub-tables each record is
// followed by its sub-tables (header and rows from the second column) and
// every later record gets the main header again. Sub-table rows without any
// value (the unused detail lines of a bill) are left out.
//
// Records are read a page at a time (canFetchMore/fetchMore), so a search
// that finds a hundred thousand records shows its first page at once and
// the window never waits for the rest; an export reads them all first.
#include "records/RecordSearch.h"

#include <QAbstractTableModel>
#include <QHash>
#include <functional>

namespace zq {

class TRecordSheet : public QAbstractTableModel {
public:
    enum class TRowKind { MainHeader, Values, SubHeader, SubValues };
    enum class TMark { None, Voided, Deleted };

    // Reads from db while the sheet lives (the database must outlive it).
    TRecordSheet(Database& db, TZqRecordModel model, QList<qint64> ids, bool includeSubTables, int pageSize = 200,
                 QObject* parent = nullptr);
    // The records a search found, their pages read with the search's own
    // conditions (LoadRecords).
    TRecordSheet(Database& db, TZqRecordModel model, TFoundRecords found, bool includeSubTables, int pageSize = 200,
                 QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display: the texts. Edit: numbers of number columns as numbers (for the
    // export), the rest as text. Background: header shading; the id cell of a
    // voided record highlighted, of a deleted one grey. Font: headers bold,
    // deleted records struck out.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;
    // Reads every remaining page; progress(done, total) records, false cancels.
    bool fetchAll(const std::function<bool(int, int)>& progress = {});

    int foundRecords() const { return static_cast<int>(m_found.Ids.size()); }
    int loadedRecords() const { return m_next; }
    TRowKind rowKind(int row) const { return m_rows[row].Kind; }
    // The record id of a record's value row; 0 for header and sub-table rows.
    qint64 idAt(int row) const;
    TMark markOf(qint64 id) const { return m_marks.value(id, TMark::None); }
    // After the record was voided (or its voiding taken back) or deleted in the database.
    void markVoided(qint64 id, bool voided = true);
    // Whether the record shows as voided.
    bool isVoided(qint64 id) const;
    void markDeleted(qint64 id);

private:
    struct TRow {
        TRowKind Kind;
        qint64 Id = 0;
        int FirstCol = 0;
        QVariantList Cells; // QString, or double for number columns
    };
    void appendRecord(const TZQNote& n, bool first, std::vector<TRow>& out);
    void changedRowsOf(qint64 id);

    Database& m_db;
    TZqRecordModel m_model;
    TFoundRecords m_found; // with ids alone: no search, ByID false
    bool m_subTables;
    int m_pageSize;
    int m_next = 0; // records read so far
    int m_columns = 0;
    std::vector<TRow> m_rows;
    QHash<qint64, TMark> m_marks;
    QHash<qint64, int> m_valueRow; // id -> its value row
};

} // namespace zq
