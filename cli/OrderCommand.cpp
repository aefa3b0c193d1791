// order: the input order of a template, as the input order dialog shows it,
// optionally arranged by position and written back.
#include "Commands.h"

#include "base/Error.h"
#include "model/ZqTemplate.h"
#include "view/InputOrder.h"

using namespace zq;

namespace zq::cli {

// A trailing "-o" with no value fails the first test, then matches the dash rule and is reported
// as an unknown option.
int runOrder(const QStringList& args)
{
    QStringList positional;
    QString output;
    bool arrange = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--auto")
            arrange = true;
        else if (args[i] == u"-o" && i + 1 < args.size())
            output = args[++i];
        else if (args[i].startsWith(u'-') && args[i].size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(args[i]));
        else
            positional.append(args[i]);
    }
    if (positional.size() != 1)
        throw Error(QStringLiteral("用法：zqbp-batch order TEMPLATE.tpl [--auto] [-o OUT.tpl]"));
    TZqTemplate t;
    loadTemplate(t, positional[0]);
    // --auto rearranges the lines before they are printed and before they are saved, so both show
    // the arranged order.
    std::vector<zqv::TInputOrder> lines = zqv::InputOrderLines(t);
    if (arrange)
        zqv::ArrangeByPosition(lines);
    QString text;
    for (const zqv::TInputOrder& l : lines)
        text += l.Text() + u'\n';
    // The order is written into the template only when -o is given. Without it the file is only
    // read, and the same text is printed either way.
    if (!output.isEmpty()) {
        zqv::ApplyInputOrder(lines);
        t.SaveToFile(output);
    }
    out(text);
    return 0;
}

} // namespace zq::cli
