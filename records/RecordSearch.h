#pragma once
// The print record browser's logic, without windows: the column model of a
// template (which values its records hold, in input order, grid cells in
// sub-tables), the search conditions as bound SQL, loading records into copies
// of the model, and voiding, deleting and reading back records.
//
// Item conditions test whether some content row of the record matches (one
// subquery per condition), so conditions on two different items can both hold.
#include "store/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TZqItem;
class TZqTemplate;

namespace zq {

// One column of a record table.
struct TZqCol {
    QString Name;          // the item name (main table) or the sub-table's column name
    int DataType = 2;      // 1 number, 2 text, 3 date-time, 4 boolean, 5 binary
    QStringList RowNos;    // per row: "1" in the main table, the sub-table row number
    QStringList PartNames; // per row: the PartName the value is stored under
    QStringList Values;    // per row: the value text (empty in the model)
    bool Searchable = true;
};

// A table of columns: the main table (empty name) or a sub-table.
struct TZqTable {
    QString Name;
    int IsSubTable = 0;
    std::vector<TZqCol> Cols;
    int RowCount() const { return Cols.empty() ? 0 : static_cast<int>(Cols.front().RowNos.size()); }
    TZqCol* FindCol(const QString& name);
};

// The tables a template's records are shown in.
struct TZqRecordModel {
    TZqTable Main;
    std::vector<TZqTable> SubTables;
};

// One loaded print record. Its tables are the model's: a record holds only
// its values, one per value of the model's columns, in the model's order (the
// main table's columns, then each sub-table's columns with their rows), so a
// page of records does not copy the model's names and lists for every record.
struct TZQNote {
    qint64 ID = 0;
    bool Trash = false;
    QStringList Values;
};

// The part names of the fixed main-table columns ("id", "打印时间", "用户名",
// "作废"): they are not items and are not offered in the conditions.
inline constexpr int kFixedRecordColumns = 4;

// The listed items with their input order, sorted by the browser's exchange
// sort: ascending, items of equal order in reverse template order.
struct TTabOrd {
    TZqItem* Item = nullptr;
    int Order = 0;
};
using TTabOrdAr = std::vector<TTabOrd>;
void SortTabOrders(TTabOrdAr& items);

TZqRecordModel BuildRecordModel(const TZqTemplate& tpl);

// A column a condition can name: Table empty for the main table.
struct TRecordField {
    QString Table, Column;
    bool isSet() const { return !Column.isEmpty(); }
    // The name the lists show: the column, or "sub-table:column".
    QString Caption() const { return Table.isEmpty() ? Column : Table + u':' + Column; }
};
// The searchable columns of a data type (1 number, 2 text, 3 date), main
// table first, then the sub-tables' columns.
QList<TRecordField> SearchFields(const TZqRecordModel& model, int dataType);
// The field of that caption and data type; nullopt when there is none.
std::optional<TRecordField> FindSearchField(const TZqRecordModel& model, int dataType, const QString& caption);

enum class TPrintPeriod { All, ThisYear, ThisMonth, Today, Days };
enum class TTextOp { None, Equal, Contains, NotContains };

struct TTextCondition {
    TRecordField Field;
    TTextOp Op = TTextOp::None;
    QString Value; // "包含"/"不包含" take it as a LIKE pattern as typed: "%" and "_" are the wildcards
};
struct TNumberCondition {
    TRecordField Field;
    std::optional<double> Min, Max; // a missing bound does not limit
};
struct TDateCondition {
    TRecordField Field;
    std::optional<QDate> From, To; // "到" includes that whole day
};

struct TRecordQuery {
    TPrintPeriod Period = TPrintPeriod::All;
    std::optional<QDate> From, To; // Days: both days included; a missing end does not limit
    bool ExcludeTrash = false;
    bool SpecifiedUser = false;
    QString User;
    QList<TNumberCondition> Numbers;
    QList<TTextCondition> Texts;
    QList<TDateCondition> Dates;
    bool NewestFirst = false;
    bool SortByUser = false;
};

// The query panel's two number boxes: both must be numbers (as a user types
// them), else zq::Error "最小值或最大值输入错误！".
std::pair<double, double> ParseNumberBounds(const QString& min, const QString& max);

// The conditions on PrtInfo's columns, bound. Throws zq::Error with the
// message the user sees for a condition that cannot be built.
Condition BuildRecordCondition(const TRecordQuery& query, const QDate& today);

// What a search found: the ids of the template's records that meet the
// query, in display order, with the template and the bound conditions that
// found them.
struct TFoundRecords {
    QString TemplateId;
    Condition Where;
    QList<qint64> Ids;
    bool ByID = false; // Ids run in id order (not sorted by user first)
};
TFoundRecords FindRecords(Database& db, const QString& templateId, const TRecordQuery& query, const QDate& today);
// The ids alone.
QList<qint64> SearchRecords(Database& db, const QString& templateId, const TRecordQuery& query, const QDate& today);

// The records of these ids in the given order, with their values in the
// model's order; ids no longer in the database are left out.
//
// With the search the ids come from, a run of its ids in id order (up or
// down) is read by its id range under the search's own conditions: two bound ids instead of
// one per record, which costs the engines more than reading the rows. Should
// the records in that range have changed since the search, the ids are read
// one by one after all, so the result is the same either way.
std::vector<TZQNote> LoadRecords(Database& db, const TZqRecordModel& model, const QList<qint64>& ids,
                                 const TFoundRecords* search = nullptr);

// The trimmed distinct user names of the template's records, sorted.
QStringList RecordUsers(Database& db, const QString& templateId);

// Marks a record voided (`voided` false: takes the voiding back; the record
// and its values stay as printed either way); zq::Error
// "当前票据记录可能已经被删除！" when it is gone.
void VoidRecord(Database& db, qint64 id, bool voided = true);
// Removes the records with their content rows in one transaction: all or none.
void DeleteRecords(Database& db, const QList<qint64>& ids);

// The record's item values as "name=value" lines, for printing it again:
// main-table columns, then sub-table columns, each row under its part name.
// The fixed columns (id, print time, user) are not items and are left out.
// Texts read back as a bill takes them: "True"/"False", "yyyy-mm-dd" or
// "yyyy-mm-dd hh:nn:ss", numbers in their shortest plain form.
// Throws zq::Error "该票据记录可能已被删除" when the record is gone.
QStringList RecordValueLines(Database& db, const TZqRecordModel& model, qint64 id);

} // namespace zq
