// check: the designer's check before "确认" (names, formulas, relative
// references running both ways) and, with --cheque, the cheque-template check.
#include "Commands.h"

#include "base/Error.h"
#include "designer/TemplateCheck.h"
#include "model/TemplateChecks.h"
#include "model/ZqTemplate.h"

using namespace zq;

namespace zq::cli {

namespace {
// CRLF is replaced first so that the pair becomes one space rather than two.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}
} // namespace

int runCheck(const QStringList& args)
{
    QStringList positional;
    bool cheque = false;
    for (const QString& a : args) {
        if (a == u"--cheque")
            cheque = true;
        else if (a.startsWith(u'-') && a.size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(a));
        else
            positional.append(a);
    }
    if (positional.size() != 1)
        throw Error(QStringLiteral("用法：zqbp-batch check TEMPLATE.tpl [--cheque]"));
    TZqTemplate t;
    loadTemplate(t, positional[0]);
    const TTemplateCheck c = CheckTemplate(t);
    QStringList lines;
    for (const TTemplateProblem& p : c.problems) {
        QString line = oneLine(p.message);
        // Item indexes are 0-based and shown 1-based. When there are two or more items, only the
        // first two are named.
        if (p.items.size() == 1)
            line += QStringLiteral("：第 %1 项").arg(p.items[0] + 1);
        else if (!p.items.empty())
            line += QStringLiteral("：“%1”与“%2”").arg(t.Item(p.items[0])->Name(), t.Item(p.items[1])->Name());
        lines.append(line);
    }
    // All mixed-direction formulas are reported together on a single line.
    if (!c.mixedFormulas.isEmpty())
        lines.append(QStringLiteral("当前模板上定义的公式里涉及到相对单元格的引用，而且有的前向引用，有的后向引用：")
                     + c.mixedFormulas.join(QStringLiteral("；")));
    QString message;
    // The cheque check runs only with --cheque; its message is added only when the check fails.
    if (cheque && !CheckChequeTemplate(t, message))
        lines.append(message);
    for (const QString& l : lines)
        out(l + u'\n');
    // Status 1 exactly when any line was printed, so a silent run means the template passed.
    return lines.isEmpty() ? 0 : 1;
}

} // namespace zq::cli
