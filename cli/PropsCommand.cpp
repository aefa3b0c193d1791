// props: the property inspector's rows of one item as "GROUP/CAPTION=TEXT"
// lines, and edits through the same rows.
#include "Commands.h"

#include "base/Error.h"
#include "designer/PropertyRows.h"
#include "model/ZqTemplate.h"

using namespace zq;

namespace zq::cli {

namespace {

// The row a caption names: "GROUP/CAPTION", or a caption only one row of the item has.
const zqd::TPropDef* RowNamed(const std::vector<zqd::TPropGroupDef>& sheet, const QString& name)
{
    // A "GROUP/CAPTION" match returns at once. A bare caption is counted across all groups: one
    // match returns that row, several throw asking for GROUP/CAPTION, and none throws.
    const zqd::TPropDef* found = nullptr;
    int matches = 0;
    for (const zqd::TPropGroupDef& g : sheet)
        for (const zqd::TPropDef* d : g.rows)
            if (name == g.caption + u'/' + d->caption) {
                return d;
            } else if (name == d->caption) {
                found = d;
                ++matches;
            }
    if (matches == 1)
        return found;
    if (matches > 1)
        throw Error(QStringLiteral("属性“%1”不止一个，请写成 分组/属性").arg(name));
    throw Error(QStringLiteral("没有属性“%1”").arg(name));
}

} // namespace

// Edits are applied first and the full sheet is listed afterwards, so the listing shows the new
// values.
int runProps(const QStringList& args)
{
    QStringList positional;
    QStringList sets;
    QString output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--set")
            sets.append(optionValue(args, i));
        else if (args[i] == u"-o")
            output = optionValue(args, i);
        else if (args[i].startsWith(u'-') && args[i].size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(args[i]));
        else
            positional.append(args[i]);
    }
    if (positional.size() != 2)
        throw Error(QStringLiteral("用法：zqbp-batch props TEMPLATE.tpl ITEM [--set CAPTION=TEXT]... [-o OUT.tpl]"));
    TZqTemplate t;
    loadTemplate(t, positional[0]);
    TZqItem* item = t.GetItemByName(positional[1]);
    if (!item)
        throw Error(QStringLiteral("模板中没有名为“%1”的条目").arg(positional[1]));
    // The rows come from the item's kind, so every item of one kind offers the same captions.
    const std::vector<zqd::TPropGroupDef> sheet = zqd::GroupsOfKind(item->Kind());
    for (const QString& s : sets) {
        // The text splits at its first '='. A missing '=' (-1) or an empty caption (0) is refused,
        // while the value may itself hold '=': "Text=a=b" gives the row Text the value "a=b".
        const qsizetype eq = s.indexOf(u'=');
        if (eq <= 0)
            throw Error(QStringLiteral("--set 的格式应为 CAPTION=TEXT：%1").arg(s));
        const zqd::TPropDef* def = RowNamed(sheet, s.left(eq));
        // A new name already held by a different item is refused. Re-entering the item's own name
        // passes.
        if (def->pattern == zqd::TPropPattern::Name && t.GetItemByName(s.mid(eq + 1))
            && t.GetItemByName(s.mid(eq + 1)) != item)
            throw Error(QStringLiteral("名称“%1”已被其他条目使用").arg(s.mid(eq + 1)));
        // The --set options are applied in the order given, so a later one on the same row
        // overwrites an earlier one.
        zqd::ApplyText(*def, *item, s.mid(eq + 1));
    }
    QString text;
    for (const zqd::TPropGroupDef& g : sheet)
        for (const zqd::TPropDef* d : g.rows)
            text += g.caption + u'/' + d->caption + u'=' + zqd::ShownText(*d, *item) + u'\n';
    // The template is saved only with -o; otherwise the edits affect only the printed listing.
    if (!output.isEmpty())
        t.SaveToFile(output);
    out(text);
    return 0;
}

} // namespace zq::cli
