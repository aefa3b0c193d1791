// batch: one bill per spreadsheet row, as the batch-print window prints them;
// preset import: the rows of a spreadsheet appended to a preset table, as the
// import window does. Both take the rule table as --rule NAME=VALUE lines.
#include "Commands.h"
#include "PrintTarget.h"

#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "batch/BatchPrint.h"
#include "batch/SheetImport.h"
#include "model/ZqTemplate.h"
#include "store/DataFolder.h"

using namespace zq;

namespace zq::cli {

namespace {

// Rules keep the order given. setRules applies them in that order, so a later --rule for the same
// name overwrites an earlier one.
struct SheetArgs {
    QStringList positional;
    QString sheet; // 1-based number or name; empty: the first
    QList<std::pair<QString, QString>> rules;
    bool matchHeadings = false;
    QString printer, output, user;
};

// When printing is false, the print options fall through to the unknown-option error. A lone "-"
// counts as positional because of the size check.
SheetArgs parseSheetArgs(const QStringList& args, bool printing)
{
    SheetArgs a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--sheet")
            a.sheet = optionValue(args, i);
        else if (arg == u"--rule") {
            const QString rule = optionValue(args, i);
            const qsizetype eq = rule.indexOf(u'=');
            // An index of -1 (no '=') and an index of 0 (empty name, as in "=x") are both refused.
            // The name is trimmed, and the value is kept exactly as given.
            if (eq <= 0)
                throw Error(QStringLiteral("--rule 应写成 名称=值：%1").arg(rule));
            a.rules.append({rule.left(eq).trimmed(), rule.mid(eq + 1)});
        } else if (printing && arg == u"--match-headings")
            a.matchHeadings = true;
        else if (printing && arg == u"--printer")
            a.printer = optionValue(args, i);
        else if (printing && arg == u"-o")
            a.output = optionValue(args, i);
        else if (printing && arg == u"--user")
            a.user = optionValue(args, i);
        else if (arg.startsWith(u'-') && arg.size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(arg));
        else
            a.positional.append(arg);
    }
    return a;
}

// The sheet --sheet names (its 1-based number or its name), else the first.
const TSheet& chooseSheet(const TWorkbook& book, const QString& which)
{
    QStringList names;
    for (const TSheet& s : book.Sheets)
        names.append(s.Name);
    return book.Sheets[SheetIndex(names, which)];
}

// The rule table of these captions, values empty.
QList<TRule> ruleTable(const QStringList& captions)
{
    QList<TRule> rules;
    for (const QString& c : captions)
        rules.append({c, QString()});
    return rules;
}

// The --rule values; a name that is not a caption is refused.
void setRules(QList<TRule>& rules, const QList<std::pair<QString, QString>>& given, const QString& what)
{
    for (const auto& [name, value] : given) {
        // Names must match a caption exactly, including case.
        const auto it = std::find_if(rules.begin(), rules.end(), [&](const TRule& r) { return r.Caption == name; });
        if (it == rules.end())
            throw Error(QStringLiteral("规则中的“%1”不是%2").arg(name, what));
        it->Value = value;
    }
}

} // namespace

int runBatch(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "用法：zqbp-batch batch TEMPLATE SHEET [--sheet N] [--rule ITEM=VALUE]... "
        "[--match-headings] [--printer NAME | -o OUT.pdf] [--user NAME]");
    const SheetArgs a = parseSheetArgs(args, true);
    // Exactly two operands are required, and --printer and -o cannot both be given.
    if (a.positional.size() != 2 || (!a.printer.isEmpty() && !a.output.isEmpty()))
        throw Error(usage);
    const std::optional<LibraryTemplate> library = libraryTemplate(a.positional[0]);
    if (!library)
        throw Error(QStringLiteral("批量打印只用于数据文件夹中的模板（按编号或模板路径给出），它的每一页都留打印记录"));
    Database& db = GetDataConnection();
    const QString user = recordUser(db, a.user);

    const TWorkbook book = ReadWorkbook(a.positional[1], a.sheet); // only the sheet asked for is read
    const TSheet& sheet = chooseSheet(book, a.sheet);
    TZqTemplate t;
    loadTemplate(t, library->FileName);
    QList<TRule> rules = ruleTable(BatchItemNames(t));
    // Headings are matched before the --rule values are applied, so an explicit rule overrides a
    // matched heading.
    if (a.matchHeadings)
        MatchHeadings(rules, sheet);
    setRules(rules, a.rules, QStringLiteral("模板中可填写的项目"));

    // The batch is dated from clock().now(), the same source the windows use.
    TBatchPrint batch(dataFolder(), library->Id, user, serialToDateTime(zq::clock().now()).date());
    batch.BuildPages(db, sheet, rules);
    zqp::TZqBPPrtPara& para = batch.Para();
    zqp::TZqPrintSession session(para);
    session.Prepare();
    choosePrinter(para, a.printer, a.output);
    // Both callbacks are set before Print. Spooling hands the spooled pages to the batch, and the
    // finish callback records the printed pages in the database, with notes written to stderr.
    session.OnSpooling = [&](const QList<zqp::TZqPage>& pages) { batch.Spooling(pages); };
    session.OnPrintFinish = [&](const QList<zqp::TZqPage>& printed) {
        batch.Finished(db, printed, [](const QString& note) { err(QStringLiteral("提示：%1\n").arg(note)); });
    };
    session.Print();
    out(QStringLiteral("已打印 %1 页到 %2\n").arg(session.PrintedPages()).arg(para.PrinterName));
    return 0;
}

int runPresetImport(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "用法：zqbp-batch preset import TABLE SHEET [--sheet N] [--rule COLUMN=VALUE]...");
    const SheetArgs a = parseSheetArgs(args, false);
    if (a.positional.size() != 2)
        throw Error(usage);
    Database& db = GetDataConnection();
    const QString& table = a.positional[0];
    // The table is checked before the spreadsheet is read, so a wrong table name fails without
    // opening the file.
    if (!db.tableExists(table))
        throw Error(QStringLiteral("没有名为“%1”的表").arg(table));
    const TWorkbook book = ReadWorkbook(a.positional[1], a.sheet); // only the sheet asked for is read
    const TSheet& sheet = chooseSheet(book, a.sheet);
    QList<TRule> rules = ruleTable(ImportColumnNames(db, table));
    setRules(rules, a.rules, QStringLiteral("可导入的列"));
    // Rules left with an empty value are passed to ImportSheet as they are.
    const int added = ImportSheet(db, table, sheet, rules);
    out(QStringLiteral("已导入 %1 条记录\n").arg(added));
    return 0;
}

} // namespace zq::cli
