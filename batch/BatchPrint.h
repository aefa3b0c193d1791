#pragma once
// Batch printing and the spreadsheet import share the rule table: one row per
// target (a template item, a table column) whose value names a column of the
// sheet ("03|金额"), holds a constant or is empty. Batch printing makes one bill
// per sheet row between the {BEGIN} and {END} markers; the window and
// zqbp-batch batch both run it through TBatchPrint.
#include "records/BillPages.h"
#include "sheets/Sheet.h"

#include <memory>
#include <optional>

class TZqTemplate;

namespace zq {

struct TRule {
    QString Caption; // the item's (or table column's) name
    QString Value;   // as typed or picked
};

// The rows a run takes: from First to Last (0-based, both included); none when First > Last.
struct TRowRange {
    int First = 0;
    int Last = -1;
    int Count() const { return std::max(0, Last - First + 1); }
};
// Every used row, unless the first cell of a row reads {BEGIN} (the run starts
// after it) or {END} (the run stops before it), in any letter case with blanks
// around; a later marker overrides an earlier one.
TRowRange SheetRowRange(const TSheet& sheet);

// The pick list of every rule row: "NN|heading" per used column, the 1-based
// number padded to two digits, the heading the column's first cell.
QStringList SheetPickList(const TSheet& sheet);

// The 0-based column a rule value names: the number before its first "|",
// when that is a column number from 1 to the used columns; nullopt otherwise.
std::optional<int> RuleColumn(const QString& value, int usedColumns);

// What a rule gives a bill of `row`: nothing when the value is empty, the
// cell's text when it names a column, else the value itself as a constant.
std::optional<QString> BatchRuleValue(const QString& value, const TSheet& sheet, int row);

// The items a batch rule table lists, in item order: the kinds that take a
// value (edit, combo box, date, amount box, barcode, password, capital amount,
// check, postal code, serial number).
QStringList BatchItemNames(const TZqTemplate& t);

// Another sheet opened: the constants typed for items stay (a value that does
// not start "NN|", the form a column takes), matched by caption; column
// choices of the old sheet go, as its columns may mean something else now.
void KeepConstantRules(const QList<TRule>& before, QList<TRule>& after);

// "按标题匹配": every rule whose caption is the heading of a used column (the
// first cell, trimmed) takes that column's pick-list entry; the others keep
// their value. Returns how many rules it set.
int MatchHeadings(QList<TRule>& rules, const TSheet& sheet);

// The values of one row: a value record for every rule with a value, in rule
// order, only its name and value set. (TBatchPrint prints the whole bill these
// values fill, with its print-record content.)
zqp::TZqPage BatchPage(const TSheet& sheet, const QList<TRule>& rules, int row);

// The progress line of a batch run: the page, the count and, once a page
// has gone, the time left at the pace so far ("约 1 分 05 秒").
QString BatchProgressText(int done, int total, qint64 elapsedMs);

// A batch run over a template of the data folder: the pages of the sheet's
// rows, each numbered as a fresh bill is (see TPageNumbering), then, once
// printed, one print record per page stamped with the user and this computer,
// holding the values a single print of the bill records; a cheque template's
// pages update the register, each page its own cheque.
class TBatchPrint {
public:
    // templateId: the template's id in the data folder ("<id>.tpl", "<id>.sch", "<id>.ini").
    TBatchPrint(const QString& dataFolder, const QString& templateId, const QString& userName, const QDate& today);

    // The pages of the rows of the range with the rules. A value an item
    // cannot take or print is refused naming the sheet row (1-based) before
    // any paper; the message "未发现需要打印的数据！" when there is no row.
    // The serial numbers are taken from db's counters.
    void BuildPages(Database& db, const TSheet& sheet, const QList<TRule>& rules);

    // The print request: settings file, template and format files, the pages,
    // capital styles 0 (the bill's own).
    zqp::TZqBPPrtPara& Para() { return m_para; }

    // OnSpooling: the run's record kept before its pages spool (TPendingPrint).
    void Spooling(const QList<zqp::TZqPage>& pages);
    // OnPrintFinish: the counters of the pages printed and their records.
    // Raised twice (printed twice in the print window) records twice.
    void Finished(Database& db, const QList<zqp::TZqPage>& printed,
                  const std::function<void(const QString&)>& note = {});

private:
    QString m_dataFolder;
    TPrintRecordContext m_ctx;
    zqp::TZqBPPrtPara m_para;
    QDate m_today;
    std::optional<TPageNumbering> m_numbering;
    std::unique_ptr<TPendingPrint> m_pending;
};

} // namespace zq
