// clip and paste: the designer's clipboard block of named items, and pasting
// a block into a template (fresh names, foreign data checked first).
#include "Commands.h"

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "model/ClipBlock.h"
#include "model/TemplateEdit.h"
#include "model/ZqTemplate.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

using namespace zq;

namespace zq::cli {

namespace {

// Parsed arguments of clip and paste; at stays empty unless --at is given.
struct ClipOptions {
    QStringList positional;
    QString output;
    std::optional<QPoint> at;
};

// With allowAt false, --at falls through to the unknown-option error, so only paste accepts it.
ClipOptions parseClip(const QStringList& args, bool allowAt)
{
    ClipOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&] { return optionValue(args, i); };
        if (a == u"-o") {
            o.output = next();
        } else if (allowAt && a == u"--at") {
            // Each number is limited to 9 digits, so toInt cannot overflow an int. Spaces around
            // the numbers and the comma are allowed; for example, " 10, -5" gives (10, -5).
            static const QRegularExpression xy(QStringLiteral("^\\s*(-?\\d{1,9})\\s*,\\s*(-?\\d{1,9})\\s*$"));
            const QRegularExpressionMatch m = xy.match(next());
            if (!m.hasMatch())
                throw Error(QStringLiteral("--at 应为 X,Y 两个整数"));
            o.at = QPoint(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (a.startsWith(u'-') && a.size() > 1) {
            throw Error(QStringLiteral("未知的选项：%1").arg(a));
        } else {
            o.positional.append(a);
        }
    }
    return o;
}

} // namespace

int runClip(const QStringList& args)
{
    const ClipOptions o = parseClip(args, false);
    // Needs the template, at least one item name and -o.
    if (o.positional.size() < 2 || o.output.isEmpty())
        throw Error(QStringLiteral("用法：zqbp-batch clip TEMPLATE.tpl NAME... -o BLOCK"));
    TZqTemplate t;
    loadTemplate(t, o.positional[0]);
    std::vector<const TZqItem*> items;
    for (const QString& name : o.positional.mid(1)) {
        const TZqItem* it = t.GetItemByName(name);
        if (!it)
            throw Error(QStringLiteral("模板中没有名为 %1 的条目").arg(name));
        // Naming the same item twice is rejected, so the block never holds an item twice.
        if (std::find(items.begin(), items.end(), it) != items.end())
            throw Error(QStringLiteral("条目 %1 重复").arg(name));
        items.push_back(it);
    }
    // The block is written atomically to the -o path.
    writeFileAtomic(o.output, WriteClipBlock(items));
    return 0;
}

int runPaste(const QStringList& args)
{
    const ClipOptions o = parseClip(args, true);
    if (o.positional.size() != 2 || o.output.isEmpty())
        throw Error(QStringLiteral("用法：zqbp-batch paste TEMPLATE.tpl BLOCK [--at X,Y] -o OUT.tpl"));
    TZqTemplate t;
    loadTemplate(t, o.positional[0]);
    // at is passed through unchanged, and PasteClipBlock decides the placement when it is empty.
    const std::vector<TZqItem*> added = PasteClipBlock(t, readWholeFile(o.positional[1]), o.at);
    // Only the -o path is written; the input template is written only if -o names the same file.
    t.SaveToFile(o.output);
    QString names;
    // Prints the names the pasted items received, one per line.
    for (const TZqItem* it : added)
        names += it->Name() + u'\n';
    out(names);
    return 0;
}

} // namespace zq::cli
