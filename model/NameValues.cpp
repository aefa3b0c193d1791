/*
 * Parses name=value text into numbered lines and applies them strictly to a template. Lines split
 * at the first '=', so a value may contain '=', and names are kept untrimmed. ApplyNameValueLines
 * first checks every name against the template and rejects duplicates, then feeds values through
 * SetNameValuesBy. It remembers the current line, so a value an item refuses is reported with that
 * line's number. PrepareBill resets grid body rows before applying lines and evaluates all
 * formulas afterwards.
 */
#include "NameValues.h"

#include "ZqGrid.h"
#include "ZqTemplate.h"
#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Gbk.h"

#include <QHash>
#include <QSet>

using namespace zq;

std::vector<TZqNameValueLine> ParseNameValues(QByteArrayView bytes)
{
    const QString text = decodeTextFile(bytes);
    std::vector<TZqNameValueLine> out;
    int no = 0;
    // Every split piece is counted, blank ones too, so LineNo matches the file; a '\r' before '\n'
    // is dropped, so CRLF files parse alike.
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++no;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            throw Error(QStringLiteral("第 %1 行缺少“=”：%2").arg(no).arg(line.left(80)));
        out.push_back({no, line.left(eq).toString(), line.mid(eq + 1).toString()});
    }
    return out;
}

std::vector<TZqNameValueLine> ReadNameValueFile(const QString& path) { return ParseNameValues(readWholeFile(path)); }

void ApplyNameValueLines(TZqTemplate& t, const std::vector<TZqNameValueLine>& lines)
{
    QSet<QString> known;
    for (const QString& nv : t.GetNameValues())
        known.insert(asciiLower(QStringView(nv).left(nv.indexOf(u'='))));
    QHash<QString, const TZqNameValueLine*> byName;
    for (const TZqNameValueLine& l : lines) {
        const QString key = asciiLower(l.Name);
        if (!known.contains(key))
            throw Error(QStringLiteral("第 %1 行：模板中没有名为“%2”的项目").arg(l.LineNo).arg(l.Name));
        // The map holds pointers into `lines`, so that vector must stay unchanged while this runs;
        // "Total" and "TOTAL" count as the same name.
        if (const TZqNameValueLine* first = byName.value(key))
            throw Error(QStringLiteral("第 %1 行：“%2”已在第 %3 行给出").arg(l.LineNo).arg(l.Name).arg(first->LineNo));
        byName.insert(key, &l);
    }
    // The line whose value is being set, for the message when the item refuses it.
    const TZqNameValueLine* current = nullptr;
    try {
        t.SetNameValuesBy([&](const QString& name) -> std::optional<QString> {
            current = byName.value(asciiLower(name));
            if (!current)
                return std::nullopt;
            return current->Value;
        });
    } catch (const Error& e) {
        // When no line is current, the error is rethrown unchanged rather than naming a line.
        if (!current)
            throw;
        throw Error(QStringLiteral("第 %1 行（%2）：%3").arg(current->LineNo).arg(current->Name, e.message()));
    }
}

void PrepareBill(TZqTemplate& t, const std::vector<TZqNameValueLine>& lines)
{
    // The static_cast relies on every item of kind itGrid being a TZQGridEx.
    for (int i = 0; i < t.ItemCount(); ++i)
        if (t.Item(i)->Kind() == itGrid)
            static_cast<TZQGridEx*>(t.Item(i))->ResetBodyRows();
    ApplyNameValueLines(t, lines);
    t.EvaluateAll();
}

QString NonGbkValueProblem(const TZqTemplate& t)
{
    for (const TZqItemValue& v : t.GetItemValues()) {
        bool lossy = false;
        // The GBK bytes are thrown away; only the lossy flag is used.
        toGbk(v.Value, &lossy);
        if (lossy)
            return QStringLiteral("“%1”中有GBK无法保存的字符：%2").arg(v.Name, v.Value);
    }
    return {};
}
