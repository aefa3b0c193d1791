/*
 * Related-bill rules are kept as "target=source" lines in each source template's ".rlt" file in
 * the data folder, and this code reads, edits and writes them. ReadRelatedBills and
 * WriteRelatedBills convert the lines to and from bytes, and LoadRelatedBills and SaveRelatedBills
 * tie those bytes to the file. RuleItemNames and TargetRuleRows give the item names that a rule
 * may name. SyncRelatedBills drops bills whose target template is gone and renames the rest, then
 * rewrites the file. RelatedBillsForMenu, RelatedBillMenuTexts and MakeRelatedBill build the menu
 * and the generated name=value lines from the same list.
 */
#include "bills/RelatedBills.h"

#include "base/AtomicFile.h"
#include "base/ByteStream.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "library/TemplateLibrary.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"

#include <QDir>
#include <QFileInfo>

namespace zq {

namespace {

// Finds the first line whose text before its first '=' equals name, ignoring ASCII letter case,
// and returns -1 when no line matches. Lines without '=' are skipped.
qsizetype ruleIndex(const QStringList& rules, const QString& name)
{
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const qsizetype eq = rules[i].indexOf(u'=');
        if (eq >= 0 && sameTextAscii(QStringView(rules[i]).first(eq), name))
            return i;
    }
    return -1;
}

// The kinds a rule names by the item's name: those holding a text value.
bool isRuleItemKind(int kind)
{
    switch (kind) {
    case itEdit:
    case itCombobox:
    case itDate:
    case itCurrency:
    case itBarcod:
    case itPassword:
    case itUpperCurrency:
    case itPostalCode:
    case itSNEdit: return true;
    default: return false;
    }
}

} // namespace

// Takes its lookup from NameValueLookup, the same function RelatedBillLines uses on a bill's
// values, so rules and bill lines match names in the same way.
std::optional<QString> RuleValue(const QStringList& rules, const QString& name) { return NameValueLookup(rules, name); }

void SetRuleValue(QStringList& rules, const QString& name, const QString& value)
{
    // Example: with rules ["Amt=1"], a call with "AMT" and an empty value removes the line, "AMT"
    // with "2" replaces it with "AMT=2", and "Tax" with "3" appends "Tax=3".
    const qsizetype i = ruleIndex(rules, name);
    if (value.isEmpty()) {
        if (i >= 0)
            rules.removeAt(i);
    } else if (i >= 0) {
        rules[i] = name + u'=' + value;
    } else {
        rules.append(name + u'=' + value);
    }
}

void StoreRuleRow(QStringList& rules, const QString& name, const QString& value)
{
    // This differs from SetRuleValue only when the name has no line and the value is empty:
    // SetRuleValue would change nothing, while this appends "name=" so the row keeps a line.
    if (ruleIndex(rules, name) < 0)
        rules.append(name + u'=' + value);
    else
        SetRuleValue(rules, name, value);
}

std::vector<TRelatedBill> ReadRelatedBills(QByteArrayView data, const QString& fileName)
{
    std::vector<TRelatedBill> bills;
    try {
        ByteReader r(data);
        const int n = r.count(4 + 4 + 4);
        for (int i = 0; i < n; ++i) {
            TRelatedBill b;
            b.Name = r.str();
            b.TemplateId = r.str();
            // An empty target id is accepted. A non-empty one must pass IsDataFolderName; at most
            // 80 of its characters go into the message.
            if (!b.TemplateId.isEmpty() && !IsDataFolderName(b.TemplateId))
                throw Error(QStringLiteral("模板标识“%1”无效").arg(b.TemplateId.left(80)));
            const int lines = r.count(4);
            for (int k = 0; k < lines; ++k)
                b.Rules.append(r.str());
            bills.push_back(std::move(b));
        }
        // Bytes left after the last bill count as damage, just as a truncated count or string
        // does.
        if (!r.atEnd())
            throw Error(QStringLiteral("最后一个关联票据之后还有 %1 字节").arg(r.remaining()));
    } catch (const Error& e) {
        // Every read error is rethrown with the file name in front of the inner message.
        throw Error(QStringLiteral("关联票据文件“%1”已损坏，无法读取：%2").arg(fileName, e.message()));
    }
    return bills;
}

QByteArray WriteRelatedBills(const std::vector<TRelatedBill>& bills)
{
    // Pointers to the kept bills are gathered first because the count is written before the bills;
    // counting the unfiltered vector would make the count disagree with the records. For example,
    // [{A, id1}, {"", ""}] writes the count 1.
    std::vector<const TRelatedBill*> kept;
    for (const TRelatedBill& b : bills)
        if (!b.Name.isEmpty() || !b.TemplateId.isEmpty())
            kept.push_back(&b);
    ByteWriter w;
    w.i32(static_cast<std::int32_t>(kept.size()));
    for (const TRelatedBill* b : kept) {
        w.str(b->Name);
        w.str(b->TemplateId);
        w.i32(static_cast<std::int32_t>(b->Rules.size()));
        for (const QString& line : b->Rules)
            w.str(line);
    }
    // The GBK check runs after everything is written and throws before any bytes are returned, so
    // a save never writes a partly lossy file.
    if (w.lossy())
        throw Error(QStringLiteral("关联票据无法保存：其中有GBK无法保存的字符"));
    return w.take();
}

QString RelatedBillFile(const QString& dataFolder, const QString& templateId)
{
    if (!IsDataFolderName(templateId))
        throw Error(QStringLiteral("“%1”不是有效的模板标识").arg(templateId.left(80)));
    // The id must already pass IsDataFolderName, so the returned path is the data folder, '/', the
    // id and ".rlt".
    return dataFolder + u'/' + templateId + QStringLiteral(".rlt");
}

void LoadRelatedBills(TRelatedBillList& list, const QString& dataFolder)
{
    list.Bills.clear();
    // A missing file leaves the list empty. RelatedBillFile and a damaged file throw, and the list
    // has been cleared by then.
    const QString path = RelatedBillFile(dataFolder, list.TemplateId);
    if (QFileInfo::exists(path))
        list.Bills = ReadRelatedBills(readWholeFile(path), path);
}

void SaveRelatedBills(const TRelatedBillList& list, const QString& dataFolder)
{
    writeFileAtomic(RelatedBillFile(dataFolder, list.TemplateId), WriteRelatedBills(list.Bills));
}

QStringList RuleItemNames(const TZqTemplate& t)
{
    QStringList names;
    // Grid cells are listed column by column, each column row by row, in the same order
    // TargetRuleRows nests them.
    for (int i = 0; i < t.ItemCount(); ++i) {
        const TZqItem* it = t.Item(i);
        if (it->Kind() == itGrid) {
            const auto* g = static_cast<const TZQGridEx*>(it);
            for (int c = 0; c < g->ColCount(); ++c)
                for (int r = 0; r < g->RowCount(); ++r)
                    names.append(CellValueName(*g, *g->Cell(c, r)));
        } else if (isRuleItemKind(it->Kind())) {
            names.append(it->Name());
        }
    }
    return names;
}

std::vector<TRuleRow> TargetRuleRows(const TZqTemplate& t)
{
    std::vector<TRuleRow> rows;
    for (int i = 0; i < t.ItemCount(); ++i) {
        const TZqItem* it = t.Item(i);
        if (it->Kind() == itGrid) {
            const auto* g = static_cast<const TZQGridEx*>(it);
            TRuleRow grid{g->Name(), {}, {}};
            for (int c = 0; c < g->ColCount(); ++c) {
                // Columns and rows are captioned from 1 while the loops count from 0: column index
                // 0 becomes "第1列".
                TRuleRow col{QStringLiteral("第%1列").arg(c + 1), {}, {}};
                for (int r = 0; r < g->RowCount(); ++r)
                    col.Children.push_back(
                        {QStringLiteral("第%1行").arg(r + 1), CellValueName(*g, *g->Cell(c, r)), {}});
                grid.Children.push_back(std::move(col));
            }
            rows.push_back(std::move(grid));
        } else if (isRuleItemKind(it->Kind())) {
            // A plain item's caption and key are both its name; only grid leaves have a key that
            // differs from the caption.
            rows.push_back({it->Name(), it->Name(), {}});
        }
    }
    return rows;
}

bool SyncRelatedBills(TRelatedBillList& list, const TZqLibrary& library)
{
    bool changed = false;
    // erase returns the next element, so the iterator moves forward only when the bill is kept.
    for (auto it = list.Bills.begin(); it != list.Bills.end();) {
        const TZqNode* node = library.FindById(it->TemplateId);
        if (!node) {
            it = list.Bills.erase(it);
            changed = true;
            continue;
        }
        if (node->Name != it->Name) {
            it->Name = node->Name;
            changed = true;
        }
        ++it;
    }
    if (changed)
        SaveRelatedBills(list, library.DataFolder());
    return changed;
}

QStringList SyncAllRelatedBills(const TZqLibrary& library)
{
    QStringList problems;
    const QDir dir(library.DataFolder());
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.rlt")}, QDir::Files, QDir::Name)) {
        TRelatedBillList list;
        // completeBaseName turns "abc.rlt" into "abc". A name that fails IsDataFolderName makes
        // RelatedBillFile throw, and that throw is collected like a read error.
        list.TemplateId = f.completeBaseName();
        try {
            LoadRelatedBills(list, library.DataFolder());
            SyncRelatedBills(list, library);
        } catch (const Error& e) {
            // Each file's error is recorded and the loop goes on, so one bad file does not stop
            // the others from being synced.
            problems.append(e.message());
        }
    }
    return problems;
}

TRelatedBillList RelatedBillsForMenu(const TZqLibrary& library, const QString& templateId)
{
    TRelatedBillList list;
    list.TemplateId = templateId;
    // Unlike SyncAllRelatedBills, load and save errors are not caught here; they reach the caller.
    LoadRelatedBills(list, library.DataFolder());
    SyncRelatedBills(list, library);
    return list;
}

QStringList RelatedBillMenuTexts(const TRelatedBillList& list)
{
    QStringList texts;
    for (const TRelatedBill& b : list.Bills)
        texts.append(QStringLiteral("生成 -> ") + b.Name);
    return texts;
}

QStringList RelatedBillLines(const TRelatedBill& bill, const QStringList& sourceLines)
{
    QStringList lines;
    // Example: the rule "金额=合计" with a source line "合计=100" yields "金额=100", and "金额=" when the
    // source has no 合计. A rule without '=' or with an empty source gives no line.
    for (const QString& rule : bill.Rules) {
        const qsizetype eq = rule.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString source = rule.mid(eq + 1);
        if (source.isEmpty())
            continue;
        lines.append(rule.left(eq) + u'=' + NameValueLookup(sourceLines, source).value_or(QString()));
    }
    return lines;
}

QStringList MakeRelatedBill(const TRelatedBill& bill, const TZqLibrary& library, const TZqTemplate& source)
{
    // Only the target's existence is checked; the lines come from the source template's current
    // values.
    if (!library.FindById(bill.TemplateId))
        throw Error(QStringLiteral("无法生成关联票据，关联票据模板或许已被删除！"));
    return RelatedBillLines(bill, source.GetNameValues());
}

} // namespace zq
