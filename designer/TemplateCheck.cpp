/*
 * Gathers a template's name and formula problems in one pass and turns the result into the
 * designer's confirmation step. CheckTemplate walks the items first, then the formulas, and
 * records at most one formula problem per formula. RunTemplateCheck throws the first problem and
 * asks about mixed relative references only when there is none.
 */
#include "designer/TemplateCheck.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "designer/DesignerQuestions.h"
#include "expr/ExpCalc.h"
#include "model/ZqTemplate.h"

#include <QHash>

TTemplateCheck CheckTemplate(TZqTemplate& tpl)
{
    TTemplateCheck out;
    QHash<QString, int> seen;
    for (int i = 0; i < tpl.ItemCount(); ++i) {
        const QString& name = tpl.Item(i)->Name();
        // An unnamed item is never entered in `seen`, so several unnamed items are not also
        // reported as a name conflict.
        if (name.isEmpty()) {
            out.problems.push_back({QStringLiteral("Item名称未定义"), {i}});
            continue;
        }
        // "Amt" and "amt" collide; every later duplicate is paired with the first holder of the
        // name.
        const QString key = zq::asciiLower(name);
        if (const auto it = seen.constFind(key); it != seen.constEnd())
            out.problems.push_back({QStringLiteral("Item名称冲突"), {it.value(), i}});
        else
            seen.insert(key, i);
    }

    bool backward = false, forward = false;
    QStringList relative;
    for (int f = 0; f < tpl.ExpressionCount(); ++f) {
        const TZqWndExpression& e = *tpl.Expression(f);
        const QString target = e.TargetText();
        const QString text = e.FormulaText();
        bool deleted = false, isRelative = false;
        for (const TZqWndExpSym& s : e.Symbols) {
            // There is no break here, so the row-offset directions are still collected from a
            // formula that refers to a deleted item.
            if (s.RefError)
                deleted = true;
            if (s.RowOffset != 0) {
                isRelative = true;
                (s.RowOffset < 0 ? backward : forward) = true;
            }
        }
        // The relative line is recorded before the deleted-item and syntax checks, so a failing
        // formula still counts toward the mixed warning.
        if (isRelative) {
            const QString line = target + u'=' + text;
            if (!relative.contains(line))
                relative.append(line);
        }
        if (deleted) {
            out.problems.push_back(
                {QStringLiteral("为【%1】定义的公式引用了已删除的Item，公式内容【%2】").arg(target, text), {}});
            // The syntax and cycle checks are skipped, so each formula yields at most one problem.
            continue;
        }
        try {
            tpl.ExpCalc().CheckSyntax(text);
        } catch (const zq::Error& err) {
            out.problems.push_back({QStringLiteral("为【%1】定义的公式语法错误，公式内容【%2】%3")
                                        .arg(target, text, u'\n' + err.message()),
                                    {}});
            continue;
        }
        // The dialog refuses cycles, but a file may bring one: such a template would fill in wrong values.
        for (const TZqWndExpSym& s : e.Symbols)
            if (tpl.HasCycle(s, e.Target)) {
                out.problems.push_back(
                    {QStringLiteral("为【%1】定义的公式存在循环引用，公式内容【%2】").arg(target, text), {}});
                // One cycle problem per formula is enough, whichever symbol found it.
                break;
            }
    }
    // References that all point one way never warn; only the presence of both directions fills the
    // list.
    if (backward && forward)
        out.mixedFormulas = relative;
    return out;
}

QString MixedReferenceWarning(const QStringList& formulas)
{
    return QStringLiteral(
               "当前模板上定义的公式里涉及到相对单元格的引用，而且有的前向引用，有的后向引用。\n"
               "这可能会导致单元格之间的循环引用。如果问题确实存在，模板便无法使用。\n"
               "可能存在问题的公式如下：\n")
           + formulas.join(u'\n') + QStringLiteral("\n若确信没有问题，请点“是”，点“否”可返回修改公式。");
}

bool RunTemplateCheck(TZqTemplate& tpl, TDesignerQuestions& q, std::vector<int>* select)
{
    const TTemplateCheck c = CheckTemplate(tpl);
    if (!c.problems.empty()) {
        // For formula problems the index list is empty, so nothing is selected.
        if (select)
            *select = c.problems.front().items;
        throw zq::Error(c.problems.front().message);
    }
    if (c.mixedFormulas.isEmpty())
        return true;
    return q.AskYesNo(QStringLiteral("重要提示"), MixedReferenceWarning(c.mixedFormulas), true);
}
