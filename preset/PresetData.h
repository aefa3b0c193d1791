#pragma once
// Preset data: the user's lookup tables (counterparties, banks, addresses)
// listed in CustomTbl, their columns, their rows and the quick find.
//
// Table and column names are the user's words and end up in SQL text, so a
// name is checked before any statement is built from it (CheckPresetName) and
// always goes through the store's identifier quoting; only tables listed in
// CustomTbl are ever altered or dropped. Values are always bound.
#include "store/Database.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <optional>

class TZqDataSources;

namespace zq {

// The tables of the preset data: the trimmed names of CustomTbl by id, each
// once (names compared without ASCII case, as the stores compare them).
QStringList PresetTableNames(Database& db);
// The preset tables as the designer's data sources: each table with its
// columns, upper-cased, the "SYS_" columns left out.
void BuildDesignerDataSources(Database& db, TZqDataSources& sources);
// Whether a table is one of them (ASCII case ignored, blanks trimmed).
bool IsPresetTable(Database& db, const QString& table);

// The system's own columns ("sys_id", "sys_category" and any other "sys_"
// name): hidden from the record editor, refused as new column names.
bool IsSystemColumn(QStringView name);

// Throws zq::Error with the reason when `name` cannot name a table (column
// when `column`): empty, longer than 50 characters, blanks around it,
// characters other than letters, digits, blanks inside, "_", "-" and
// parentheses, a system table's name, a "sys_" column. Returns the name.
QString CheckPresetName(const QString& name, bool column);

enum class TPresetColumnType { Text, Integer, Number, YesNo };
// "文本", "整数", "数字", "是/否".
QString PresetColumnTypeName(TPresetColumnType type);

// Table and column management. Each throws zq::Error with the reason and
// changes nothing when it cannot be done (a name in use, a table that is not
// preset data, a checked name that fails).
void CreatePresetTable(Database& db, const QString& name);
void RenamePresetTable(Database& db, const QString& from, const QString& to);
void DropPresetTable(Database& db, const QString& name);
void AddPresetColumn(Database& db, const QString& table, const QString& column, TPresetColumnType type);
void RenamePresetColumn(Database& db, const QString& table, const QString& from, const QString& to);
void DropPresetColumn(Database& db, const QString& table, const QString& column);

// A stored value as the bill and the grid show it: booleans "-1"/"0", numbers
// in their shortest locale-free form, date-times "yyyy-mm-dd" (with the time
// when there is one), texts as they are.
QString PresetValueText(const Column& column, const QVariant& value);

// The quick find: the record is accepted when the trimmed find text, upper
// cased, occurs in some text column's trimmed upper-cased value or in the
// pinyin initials of that value ("DST" and "dst" find 电视台).
bool PresetTextMatches(QStringView find, QStringView value);

// The rows of one preset table, with the editing of one record at a time. The
// model's columns are the table's columns except sys_id and sys_category;
// DisplayRole gives the text (booleans as a check state), EditRole the value.
class TPresetTable : public QAbstractTableModel {
public:
    enum class State { Browse, Edit, Insert };

    // Reads the whole table. Throws zq::Error when there is no such table or
    // it lacks the sys_id column the rows are kept apart by.
    TPresetTable(Database& db, const QString& table, QObject* parent = nullptr);

    const QString& Table() const { return m_table; }
    // The model's columns.
    const QList<Column>& Columns() const { return m_columns; }
    State EditState() const { return m_state; }
    int EditRow() const { return m_editRow; }

    // Reads the rows again (after a change by someone else).
    void Reload();

    // "增加": a new empty record at the end, being inserted.
    int BeginInsert();
    // The current record starts being edited (nothing when one already is).
    void BeginEdit(int row);
    // A field of the edited or inserted record; the store converts it on Post.
    void SetField(int column, const QVariant& value);
    QVariant Field(int row, int column) const;
    // "保存": writes the record. Throws zq::Error with the store's message and
    // keeps the record in its state; on success the table is read again and
    // the row of the written record is returned.
    int Post();
    // "取消".
    void Cancel();
    // "删除". Throws zq::Error with the store's message.
    void DeleteRow(int row);

    // Column name and trimmed value text of every column of a row, sys_
    // columns included, as the database names them.
    QList<std::pair<QString, QString>> RecordTexts(int row) const;
    qint64 RowId(int row) const;
    // The quick find's test on one row (rows with sys_id <= 0 never pass; the
    // record being edited always does, so it stays in sight).
    bool RowMatches(int row, QStringView find) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Database& m_db;
    QString m_table;
    QList<Column> m_all;     // every column of the table
    QList<Column> m_columns; // the model's columns
    QList<int> m_map;        // model column -> index in m_all
    int m_idColumn = -1;     // sys_id in m_all
    QList<QVariantList> m_rows;
    State m_state = State::Browse;
    int m_editRow = -1;
    QVariantList m_saved; // the edited row before the edit
    // Upper-cased pinyin initials of each row's cells, made when the quick
    // find first reads the row: typing a find then costs no conversions.
    mutable QList<QStringList> m_heads;
};

// The quick find over a TPresetTable.
class TPresetFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // An empty (blank) text removes the filter.
    void SetFindText(const QString& text);
    const QString& FindText() const { return m_find; }
    // Rows are numbered as shown, not as stored.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    QString m_find;
};

// Which controls of the preset-data window are enabled.
struct TPresetActions {
    bool Add = false, Delete = false, Save = false, Cancel = false, Find = false, Navigate = false, Select = false,
         Import = false, Export = false, Grid = false, Tabs = false, Manage = false;
    bool operator==(const TPresetActions&) const = default;
};
// Without the right to edit (the setting "仅系统管理员能编辑预置数据" for a user
// who is no administrator) the data can be found, chosen and exported only.
TPresetActions PresetActions(TPresetTable::State state, int rowCount, bool selectionMode, bool canEdit = true);

// Column order and widths of a table's grid, kept in data folder + table +
// ".ini" (section named after the table: Count, then ColN = name and
// WidthN = pixels).
struct TPresetColumnLayout {
    QString Name;
    int Width = 80;
    bool operator==(const TPresetColumnLayout&) const = default;
};
// The file, or nothing when the table's name cannot be a file name there.
std::optional<QString> PresetLayoutFile(const QString& dataFolder, const QString& table);
// The saved order and widths applied to `columns`: saved columns first in
// their order, the rest after them; 80 pixels by default, never above 200.
// A missing or damaged file gives the defaults.
QList<TPresetColumnLayout> LoadPresetLayout(const QString& dataFolder, const QString& table,
                                            const QStringList& columns);
void SavePresetLayout(const QString& dataFolder, const QString& table, const QList<TPresetColumnLayout>& layout);

} // namespace zq
