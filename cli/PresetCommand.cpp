// pinyin TEXT; preset tables | list TABLE [--find TEXT] [-o FILE] | import ...:
// the preset data of the data folder's database, read through the same
// logic as the preset-data window.
#include "Commands.h"

#include "base/Error.h"
#include "preset/Pinyin.h"
#include "preset/PresetData.h"
#include "store/Database.h"

#include <QStandardItemModel>

namespace zq::cli {

int runPinyin(const QStringList& args)
{
    if (args.size() != 1)
        throw Error(QStringLiteral("用法：zqbp-batch pinyin TEXT"));
    THzSpell spell;
    spell.SetHzText(args[0]);
    out(spell.PyHead() + u'\t' + spell.HzSpell() + u'\n');
    return 0;
}

int runPreset(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "用法：zqbp-batch preset tables [-o FILE] | list TABLE [--find TEXT] [-o FILE] | import TABLE SHEET ...");
    if (args.isEmpty())
        throw Error(usage);
    const QString& verb = args[0];
    if (verb == u"import")
        return runPresetImport(args.mid(1));
    QStringList positional;
    QString find, output;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--find" && verb == u"list")
            find = optionValue(args, i);
        else if (a == u"-o")
            output = optionValue(args, i);
        else if (a.startsWith(u'-') && a.size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(a));
        else
            positional.append(a);
    }
    Database& db = GetDataConnection();
    if (verb == u"tables" && positional.isEmpty()) {
        QStandardItemModel model;
        model.setHorizontalHeaderLabels({QStringLiteral("TblName")});
        for (const QString& name : PresetTableNames(db))
            model.appendRow(new QStandardItem(name));
        writeTable(model, output);
        return 0;
    }
    if (verb == u"list" && positional.size() == 1) {
        // Only the tables CustomTbl lists are preset data: no other table is read.
        if (!IsPresetTable(db, positional[0]))
            throw Error(QStringLiteral("“%1”不是预置数据表").arg(positional[0]));
        TPresetTable table(db, positional[0]);
        TPresetFilter filter;
        filter.setSourceModel(&table);
        filter.SetFindText(find);
        writeTable(filter, output);
        return 0;
    }
    throw Error(usage);
}

} // namespace zq::cli
