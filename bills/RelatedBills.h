#pragma once
// Related bills: rules that fill a bill of another template from the bill
// being filled in, kept per source template in "<id>.rlt" of the data folder.
// Window-free; the editor is bills/ui/RelatedBillEditor.h.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TZqLibrary;
class TZqTemplate;

namespace zq {

struct TRelatedBill {
    QString Name;       // the target template's display name
    QString TemplateId; // the target template's id
    QStringList Rules;  // "target item=source item" lines; the source may be empty
    bool operator==(const TRelatedBill&) const = default;
};

struct TRelatedBillList {
    QString TemplateId; // the source template
    std::vector<TRelatedBill> Bills;
};

// Value semantics of the rule lines, as a string list of name=value lines
// has them: names compare without regard to (ASCII) letter case.
std::optional<QString> RuleValue(const QStringList& rules, const QString& name);
// Sets a name's value: an empty value removes the name's line.
void SetRuleValue(QStringList& rules, const QString& name, const QString& value);
// The editor's storing of one row: a name without a line gets one (also with
// an empty value); a name with a line takes the value as SetRuleValue does.
void StoreRuleRow(QStringList& rules, const QString& name, const QString& value);

// The file format: i32 count, then per related bill the name, the target id,
// i32 line count and the lines. Reading refuses a damaged or truncated file
// with zq::Error naming `fileName`.
std::vector<TRelatedBill> ReadRelatedBills(QByteArrayView data, const QString& fileName);
// Related bills without a name and target are dropped.
QByteArray WriteRelatedBills(const std::vector<TRelatedBill>& bills);
QString RelatedBillFile(const QString& dataFolder, const QString& templateId);
// LoadRelatedBills: the list emptied, then read from its file when there is one.
void LoadRelatedBills(TRelatedBillList& list, const QString& dataFolder);
// SaveRelatedBills: the file written aside and renamed into place.
void SaveRelatedBills(const TRelatedBillList& list, const QString& dataFolder);

// One row of the rule table: a group row (grid, column) has children and no
// key; a leaf row is keyed by the target item's rule name.
struct TRuleRow {
    QString Caption;
    QString Key;
    std::vector<TRuleRow> Children;
    bool operator==(const TRuleRow&) const = default;
};
// The item names a rule can use, in template order: every grid's cells
// column by column (each column row by row) by their name=value names, and
// the other input items that hold text (edits, combo boxes, dates, amounts,
// barcodes, passwords, capital amounts, postal codes, serial numbers).
QStringList RuleItemNames(const TZqTemplate& t);
// The rule table of a target template: per grid a row captioned with its
// name, under it "第n列" per column and under that "第n行" per row keyed by
// the cell's name; a row per other rule item, captioned and keyed by its name.
std::vector<TRuleRow> TargetRuleRows(const TZqTemplate& t);

// Keeps a list in step with the library: a related bill whose target is no
// longer a template of the library is dropped, one whose target was renamed
// takes the new name. The file is rewritten when anything changed; true then.
bool SyncRelatedBills(TRelatedBillList& list, const TZqLibrary& library);
// The same for every ".rlt" file of the library's data folder (after a rename
// or a delete in the library). Returns the messages of the files that could
// not be read or written; those are left as they are.
QStringList SyncAllRelatedBills(const TZqLibrary& library);
// Building the related-bills menu of the active bill: the list of its
// template loaded and kept in step with the library (above).
TRelatedBillList RelatedBillsForMenu(const TZqLibrary& library, const QString& templateId);
// The menu entries: "生成 -> " + name per related bill, in list order.
QStringList RelatedBillMenuTexts(const TRelatedBillList& list);

// The name=value lines the target bill receives: for each rule with a source,
// the target name and the source's value among `sourceLines` (the source
// bill's GetNameValues; ASCII letters without case; empty when absent).
QStringList RelatedBillLines(const TRelatedBill& bill, const QStringList& sourceLines);
// Generating a related bill: the target must still be a template of the
// library ("无法生成关联票据，关联票据模板或许已被删除！" otherwise, as zq::Error).
QStringList MakeRelatedBill(const TRelatedBill& bill, const TZqLibrary& library, const TZqTemplate& source);

} // namespace zq
