/*
 * Turns a spreadsheet and a rule table into checked bill pages and their print records.
 * SheetRowRange picks the rows. SheetPickList and RuleColumn translate between column numbers and
 * "NN|heading" values, and BatchRuleValue and BatchPage resolve each rule for one row. TBatchPrint
 * loads the template's name and cheque flag, then BuildPages fills every page and creates the
 * numbering. Spooling and Finished do nothing until that numbering exists.
 */
#include "BatchPrint.h"

#include "base/Error.h"
#include "library/TemplateLibrary.h"
#include "model/NameValues.h"
#include "model/ZqTemplate.h"
#include "store/DataFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace zq {

TRowRange SheetRowRange(const TSheet& sheet)
{
    // By default every used row is taken; with no used rows Last is -1, so Count() is 0.
    TRowRange range{0, sheet.UsedRows() - 1};
    const int used = sheet.UsedRows();
    for (int r = 0; r < used; ++r) {
        // For example, {BEGIN} in row 2 and {END} in row 9 give First 3 and Last 8.
        const QString mark = sheet.Cell(r, 0).trimmed().toUpper();
        if (mark == u"{BEGIN}")
            range.First = r + 1;
        else if (mark == u"{END}")
            range.Last = r - 1;
    }
    return range;
}

QStringList SheetPickList(const TSheet& sheet)
{
    QStringList list;
    const int used = sheet.UsedColumns();
    for (int c = 0; c < used; ++c)
        list.append(QStringLiteral("%1|%2").arg(c + 1, 2, 10, QLatin1Char('0')).arg(sheet.Cell(0, c)));
    return list;
}

std::optional<int> RuleColumn(const QString& value, int usedColumns)
{
    const QString v = value.trimmed();
    const qsizetype bar = v.indexOf(u'|');
    if (bar < 0)
        return std::nullopt;
    bool ok = false;
    const int n = v.left(bar).toInt(&ok); // decimal; 0 when it is not a number
    // 0, negatives and numbers beyond the used width give nullopt, so BatchRuleValue then treats
    // the value as a constant; "05|x" on a 4-column sheet is a constant.
    if (!ok || n < 1 || n > usedColumns)
        return std::nullopt;
    // The 1-based number becomes 0-based: "03|金额" gives 2.
    return n - 1;
}

std::optional<QString> BatchRuleValue(const QString& value, const TSheet& sheet, int row)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    // A named column yields the cell's text even when it is empty; anything else, such as "abc|",
    // passes through as a constant.
    if (const std::optional<int> c = RuleColumn(v, sheet.UsedColumns()))
        return sheet.Cell(row, *c);
    return v;
}

QStringList BatchItemNames(const TZqTemplate& t)
{
    QStringList names;
    for (int i = 0; i < t.ItemCount(); ++i) {
        const int kind = t.Item(i)->Kind();
        // Kinds are compared as ranges of their enumeration, so their order there decides which
        // items are listed.
        if ((kind >= itEdit && kind <= itBarcod) || (kind >= itPassword && kind <= itSNEdit))
            names.append(t.Item(i)->Name());
    }
    return names;
}

int MatchHeadings(QList<TRule>& rules, const TSheet& sheet)
{
    const QStringList picks = SheetPickList(sheet);
    int set = 0;
    for (TRule& rule : rules)
        for (int c = 0; c < picks.size(); ++c)
            if (const QString heading = sheet.Cell(0, c).trimmed(); !heading.isEmpty() && heading == rule.Caption) {
                rule.Value = picks[c];
                ++set;
                break;
            }
    return set;
}

zqp::TZqPage BatchPage(const TSheet& sheet, const QList<TRule>& rules, int row)
{
    zqp::TZqPage page;
    for (const TRule& rule : rules)
        if (const std::optional<QString> v = BatchRuleValue(rule.Value, sheet, row)) {
            TZqItemValue value;
            value.Name = rule.Caption;
            value.Value = *v;
            page.append(value);
        }
    return page;
}

void KeepConstantRules(const QList<TRule>& before, QList<TRule>& after)
{
    // Any digits before the bar count, even a number outside the old sheet's columns.
    static const QRegularExpression column(QStringLiteral("^\\d+\\|"));
    for (const TRule& old : before) {
        // Empty values and column choices are skipped; a constant fills only a rule of the same
        // caption that is still empty.
        if (old.Value.isEmpty() || column.match(old.Value).hasMatch())
            continue;
        for (TRule& rule : after)
            if (rule.Caption == old.Caption && rule.Value.isEmpty())
                rule.Value = old.Value;
    }
}

QString BatchProgressText(int done, int total, qint64 elapsedMs)
{
    // Shows the page now printing (done+1), capped at total so the last update does not read one
    // past the count.
    QString text = QStringLiteral("正在打印第 %1 张，共 %2 张").arg(std::min(done + 1, total)).arg(total);
    if (done > 0 && done < total) {
        // The average time per page is multiplied by the pages left. For example, 3 of 10 done in
        // 9000 ms gives 9000*7/3 = 21000 ms, which is 21 s.
        const qint64 left = (elapsedMs * (total - done) / done + 999) / 1000; // whole seconds, rounded up
        text += left >= 60 ? QStringLiteral("，约剩 %1 分 %2 秒")
                                 .arg(left / 60)
                                 .arg(static_cast<qlonglong>(left % 60), 2, 10, QChar(u'0'))
                           : QStringLiteral("，约剩 %1 秒").arg(left);
    }
    return text;
}

void TBatchPrint::Spooling(const QList<zqp::TZqPage>& pages)
{
    // An earlier pending record is dropped first; without numbering from BuildPages nothing is
    // kept.
    m_pending.reset();
    if (m_numbering)
        m_pending = std::make_unique<TPendingPrint>(m_dataFolder, m_ctx, pages);
}

TBatchPrint::TBatchPrint(const QString& dataFolder, const QString& templateId, const QString& userName,
                         const QDate& today)
    : m_dataFolder(dataFolder), m_today(today)
{
    m_ctx.TemplateId = templateId;
    m_ctx.UserName = userName;
    // Recorded as a single print of the template is: a cheque updates the
    // register. A damaged library is named, never taken for one without cheques.
    TZqLibrary library(dataFolder);
    library.Load();
    // A missing id or a node that is not a template leaves the name and the cheque flag untouched.
    if (const TZqNode* n = library.FindById(templateId); n && n->IsTemplate()) {
        m_ctx.TemplateName = n->Name;
        m_ctx.IsChequeTemplate = n->IsChequeTemplate;
    }
    const QDir folder(dataFolder);
    m_para.IniFileName = folder.filePath(QString::fromUtf16(kSettingsFileName));
    m_para.TemplateFileName = folder.filePath(templateId + QStringLiteral(".tpl"));
    m_para.FormatFileName = folder.filePath(templateId + QStringLiteral(".sch"));
}

void TBatchPrint::BuildPages(Database& db, const TSheet& sheet, const QList<TRule>& rules)
{
    // The pages are cleared first, so a refused run leaves Para() with no pages from an earlier
    // call.
    m_para.Pages.clear();
    const TRowRange range = SheetRowRange(sheet);
    // The window compares this exact text to show it as information rather than as an error.
    if (range.Count() == 0)
        throw Error(QStringLiteral("未发现需要打印的数据！"));
    TZqTemplate t;
    try {
        t.LoadFromFile(m_para.TemplateFileName);
    } catch (const Error& e) {
        throw Error(QStringLiteral("打开文件失败：\n%1").arg(e.message()));
    }
    PrepareBill(t, {});
    // The prepared bill's values, which every row's page starts from.
    const QList<TZqItemValue> blank = t.GetItemValues();
    // The numbering is recreated on each call, using the template's own .ini file and the run
    // date.
    m_numbering.emplace(&db, QDir(m_dataFolder).filePath(m_ctx.TemplateId + QStringLiteral(".ini")), m_today);
    // Every row is checked with the numbers the counters would give before a
    // number is taken, so a refused run uses none (without serial-number items
    // one pass does both).
    QList<zqp::TZqPage> pages;
    const bool numbered = !SerialItems(t).isEmpty();
    for (const bool take : {false, true}) {
        if (!take && !numbered)
            continue;
        // The check pass's pages are discarded here; only the pages of the taking pass are kept.
        pages.clear();
        pages.reserve(range.Count());
        for (int r = range.First; r <= range.Last; ++r) {
            zqp::TZqPage page = BatchPage(sheet, rules, r);
            try {
                // The bill this page prints, checked now: a value an item refuses
                // stops the run naming the row, before any paper.
                t.SetItemValues(blank); // nothing of the row before stays
                t.SetItemValues(page);
                t.EvaluateAll();
                QSet<QString> given;
                for (const TZqItemValue& v : page)
                    given.insert(v.Name);
                m_numbering->FinishPage(
                    t, [&](const QString& name) { return given.contains(name); }, take);
                // The page as a single print takes it: every item's value with
                // what its print record stores (formulas and numbers included).
                page = t.GetItemValues();
            } catch (const Error& e) {
                // r is 0-based; r+1 is the row number the spreadsheet shows.
                throw Error(QStringLiteral("第 %1 行：%2").arg(r + 1).arg(e.message()));
            }
            pages.append(std::move(page));
        }
    }
    // Pages are set only after every row has passed.
    m_para.Pages = std::move(pages);
}

void TBatchPrint::Finished(Database& db, const QList<zqp::TZqPage>& printed,
                           const std::function<void(const QString&)>& note)
{
    if (!m_numbering)
        return;
    // The pending record is released afterwards, so a second call records without it.
    RecordPrintedPages(m_dataFolder, db, m_ctx, printed, note, m_pending.get());
    m_pending.reset();
}

} // namespace zq
