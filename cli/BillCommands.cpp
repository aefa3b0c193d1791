// bill and related: saved bills (.sth) and related bills (.rlt) without the windows.
#include "Commands.h"

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "bills/RelatedBills.h"
#include "bills/SavedBills.h"
#include "library/TemplateLibrary.h"
#include "model/NameValues.h"
#include "model/ZqTemplate.h"
#include "store/DataFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <algorithm>

namespace zq::cli {

namespace {

// The options shared by the bill and related verbs. Every -v is kept so that fillBill can reject
// more than one, while --to, --name and -o keep only the last value given.
struct Options {
    QStringList positional;
    QStringList valueFiles;
    QString to, name, output;
};

// Walks the arguments left to right; an option that takes a value consumes the next argument
// through optionValue, which moves i past it. A lone "-" is not taken as an option and lands in
// positional. For example, "t.tpl -v a.txt --to b.sth" gives positional [t.tpl], valueFiles
// [a.txt] and to "b.sth".
Options parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"-v")
            o.valueFiles.append(optionValue(args, i));
        else if (a == u"--to")
            o.to = optionValue(args, i);
        else if (a == u"--name")
            o.name = optionValue(args, i);
        else if (a == u"-o")
            o.output = optionValue(args, i);
        else if (a.startsWith(u'-') && a.size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(a));
        else
            o.positional.append(a);
    }
    return o;
}

// The bill of a template filled from at most one VALUES file.
void fillBill(TZqTemplate& t, const QString& templateArg, const QStringList& valueFiles)
{
    // Checked before the template is loaded, so a bad command line fails without reading any file.
    if (valueFiles.size() > 1)
        throw Error(QStringLiteral("只能用一个 -v 给出取值文件"));
    loadTemplate(t, templateArg);
    // With no -v, the bill is prepared from an empty list of name-value lines.
    PrepareBill(t, valueFiles.isEmpty() ? std::vector<TZqNameValueLine>() : ReadNameValueFile(valueFiles[0]));
}

// One JSON object per decoded value, keyed by the TZqItemValue member names.
QJsonObject valueJson(const TZqItemValue& v)
{
    return {{QStringLiteral("Kind"), v.Kind},
            {QStringLiteral("Name"), v.Name},
            {QStringLiteral("Value"), v.Value},
            {QStringLiteral("Extra"), v.Extra},
            {QStringLiteral("SubTblName"), v.SubTblName},
            {QStringLiteral("SubTblFldName"), v.SubTblFldName},
            {QStringLiteral("SubTblRowNo"), v.SubTblRowNo},
            {QStringLiteral("SaveToPrtRec"), v.SaveToPrtRec},
            {QStringLiteral("DataType"), v.DataType}};
}

// The version argument counts from 1, so "1" selects docs[0]. Text that is not a number, 0, or a
// number past the count throws with the count in the message. For example, with 3 versions "4"
// throws.
const TZqBillDoc& versionOf(const std::vector<TZqBillDoc>& docs, const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > static_cast<int>(docs.size()))
        throw Error(QStringLiteral("票据文件中没有第 %1 个版本（共 %2 个）").arg(text).arg(docs.size()));
    return docs[static_cast<size_t>(n - 1)];
}

// Rejects both a null lookup and a node that is not a template. The reference points into lib, so
// lib must outlive its use.
const TZqNode& libraryTemplate(const TZqLibrary& lib, const QString& idOrPath)
{
    const TZqNode* n = lib.FindByIdOrPath(idOrPath);
    if (!n || !n->IsTemplate())
        throw Error(QStringLiteral("模板列表中没有模板“%1”").arg(idOrPath));
    return *n;
}

} // namespace

int runBill(const QStringList& args)
{
    // value(0) gives an empty string when there are no arguments, which falls through to the usage
    // error at the end.
    const QString sub = args.value(0);
    // The sub-command is dropped before parsing so that it is not collected as a positional
    // argument.
    const Options o = parse(args.mid(1));
    if (sub == u"save") {
        // save needs exactly one template and a --to; the number of -v files is checked in
        // fillBill.
        if (o.positional.size() != 1 || o.to.isEmpty())
            throw Error(QStringLiteral("用法：zqbp-batch bill save TEMPLATE -v VALUES --to FILE.sth [--name NAME]"));
        TZqTemplate t;
        fillBill(t, o.positional[0], o.valueFiles);
        out(QString::number(SaveBill(t, o.to, o.name)) + u'\n');
        return 0;
    }
    if (sub == u"dump") {
        if (o.positional.size() != 1)
            throw Error(QStringLiteral("用法：zqbp-batch bill dump FILE.sth"));
        QJsonArray versions;
        for (const TZqBillDoc& d : LoadBillFile(o.positional[0])) {
            // Save time and Reserved are filled before decoding, so they appear even for a version
            // whose values fail.
            QJsonObject v{{QStringLiteral("SaveTime"), BillSaveTimeText(d.SaveTime)},
                          {QStringLiteral("Reserved"), d.Reserved}};
            // A damaged version is shown with its reason; the others still dump.
            try {
                QJsonArray values;
                for (const TZqItemValue& x : DecodeBillValues(d))
                    values.append(valueJson(x));
                v.insert(QStringLiteral("Values"), values);
            } catch (const Error& e) {
                v.insert(QStringLiteral("Error"), e.message());
            }
            versions.append(v);
        }
        out(QString::fromUtf8(QJsonDocument(versions).toJson()));
        return 0;
    }
    if (sub == u"values") {
        if (o.positional.size() != 2)
            throw Error(QStringLiteral("用法：zqbp-batch bill values FILE.sth N"));
        QString text;
        // Unlike dump, a decode error here is not caught and fails the whole command through main.
        for (const TZqItemValue& v : DecodeBillValues(versionOf(LoadBillFile(o.positional[0]), o.positional[1])))
            text += v.Name + u'=' + v.Value + u'\n';
        out(text);
        return 0;
    }
    throw Error(QStringLiteral("用法：zqbp-batch bill save|dump|values ..."));
}

int runRelated(const QStringList& args)
{
    const QString sub = args.value(0);
    const Options o = parse(args.mid(1));
    // The library is built for both verbs but loaded only after each branch has checked its
    // arguments.
    TZqLibrary lib(dataFolder());
    if (sub == u"list") {
        if (o.positional.size() != 1)
            throw Error(QStringLiteral("用法：zqbp-batch related list TEMPLATE_ID [-o FILE]"));
        lib.Load();
        TRelatedBillList list;
        // The list is keyed by the template's FileName rather than the raw argument, so an id and
        // a path find the same bills.
        list.TemplateId = libraryTemplate(lib, o.positional[0]).FileName;
        LoadRelatedBills(list, lib.DataFolder());
        QStandardItemModel model(0, 4);
        model.setHorizontalHeaderLabels({QStringLiteral("关联票据"), QStringLiteral("模板"),
                                         QStringLiteral("关联票据打印项"), QStringLiteral("本票据打印项")});
        for (const TRelatedBill& b : list.Bills) {
            // Each QStandardItem is handed to the model, which takes ownership of it.
            auto row = [&](const QString& target, const QString& source) {
                model.appendRow({new QStandardItem(b.Name), new QStandardItem(b.TemplateId), new QStandardItem(target),
                                 new QStandardItem(source)});
            };
            // A related bill with no rules still gets one row, with both print-item columns empty.
            if (b.Rules.isEmpty())
                row({}, {});
            for (const QString& rule : b.Rules) {
                const qsizetype eq = rule.indexOf(u'=');
                // A rule is split at its first '='. For example, "A=B=C" gives target "A" and
                // source "B=C"; a rule without '=' becomes the target with an empty source.
                row(eq < 0 ? rule : rule.left(eq), eq < 0 ? QString() : rule.mid(eq + 1));
            }
        }
        writeTable(model, o.output);
        return 0;
    }
    if (sub == u"make") {
        if (o.positional.size() != 2)
            throw Error(QStringLiteral("用法：zqbp-batch related make SOURCE_ID TARGET_ID -v VALUES"));
        lib.Load();
        const TZqNode& source = libraryTemplate(lib, o.positional[0]);
        TRelatedBillList list;
        list.TemplateId = source.FileName;
        LoadRelatedBills(list, lib.DataFolder());
        const TZqNode* target = lib.FindByIdOrPath(o.positional[1]);
        // A target not found in the library is matched by the argument text itself against each
        // bill's TemplateId.
        const QString targetId = target ? target->FileName : o.positional[1];
        // Takes the first related bill whose TemplateId matches; later ones with the same target
        // are ignored.
        const auto bill = std::find_if(list.Bills.begin(), list.Bills.end(),
                                       [&](const TRelatedBill& b) { return b.TemplateId == targetId; });
        if (bill == list.Bills.end())
            throw Error(QStringLiteral("模板“%1”没有关联到“%2”的关联票据").arg(source.Name, o.positional[1]));
        TZqTemplate t;
        // The bill is filled from the source template's library path, not from any path given on
        // the command line.
        fillBill(t, lib.TemplatePath(source.FileName), o.valueFiles);
        QString text;
        for (const QString& line : MakeRelatedBill(*bill, lib, t))
            text += line + u'\n';
        out(text);
        return 0;
    }
    throw Error(QStringLiteral("用法：zqbp-batch related list|make ..."));
}

} // namespace zq::cli
