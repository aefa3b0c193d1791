// zqbp-batch library ...: the template library of the data folder, headless,
// through the same operations the library panel uses.
#include "Commands.h"

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "library/TemplateLibrary.h"
#include "store/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using zq::Error;

namespace zq::cli {

namespace {

// An unlisted kind yields the empty string, which fromJson later rejects as an invalid Kind.
const char16_t* kindName(TZqNodeKind k)
{
    switch (k) {
    case nkRoot: return u"root";
    case nkGroup: return u"group";
    case nkTemplate: return u"template";
    }
    return u"";
}

// Writes every field, the reserved ones included, and always a Children array (empty for a
// template), so dump output has the shape fromJson reads back in build.
QJsonObject toJson(const TZqNode& n)
{
    QJsonObject o;
    o[QStringLiteral("Name")] = n.Name;
    o[QStringLiteral("Kind")] = QString::fromUtf16(kindName(n.Kind));
    o[QStringLiteral("FileName")] = n.FileName;
    o[QStringLiteral("IsChequeTemplate")] = n.IsChequeTemplate;
    o[QStringLiteral("IsMyTemplate")] = n.IsMyTemplate;
    o[QStringLiteral("Alias")] = n.Alias;
    o[QStringLiteral("Reserved1")] = n.Reserved1;
    o[QStringLiteral("Reserved2")] = n.Reserved2;
    QJsonArray children;
    for (const auto& c : n.Children)
        children.append(toJson(*c));
    o[QStringLiteral("Children")] = children;
    return o;
}

// A missing key reads as 0. A present value must be a whole JSON number within 32 bits: 7 gives 7,
// while 7.5, "7" and 2147483648 throw.
std::int32_t int32Field(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return 0;
    const double d = v.toDouble(0.5);
    if (!v.isDouble() || d != static_cast<double>(static_cast<std::int64_t>(d)) || d < INT32_MIN || d > INT32_MAX)
        throw Error(QStringLiteral("%1 应为 32 位整数").arg(QLatin1String(key)));
    return static_cast<std::int32_t>(d);
}

// depth is 0 at the root and grows by one per level, and anything past kMaxLibraryDepth is
// refused. Only a parentless node may be "root", and only a node with a parent may be "group" or
// "template". So a top-level group, or a root nested inside a group, throws.
std::unique_ptr<TZqNode> fromJson(const QJsonObject& o, TZqNode* parent, int depth)
{
    if (depth > kMaxLibraryDepth)
        throw Error(QStringLiteral("分组嵌套超过 %1 层").arg(kMaxLibraryDepth));
    const QString kind = o.value(QStringLiteral("Kind")).toString();
    TZqNodeKind k;
    if (kind == u"root" && !parent)
        k = nkRoot;
    else if (kind == u"group" && parent)
        k = nkGroup;
    else if (kind == u"template" && parent)
        k = nkTemplate;
    else
        throw Error(QStringLiteral("节点的 Kind “%1”无效").arg(kind));
    auto n = std::make_unique<TZqNode>(parent, k, o.value(QStringLiteral("Name")).toString());
    n->FileName = o.value(QStringLiteral("FileName")).toString();
    // Only a template's FileName goes through CheckTemplateId; the FileName of a root or group is
    // kept unchecked.
    if (k == nkTemplate)
        CheckTemplateId(n->FileName);
    n->IsChequeTemplate = o.value(QStringLiteral("IsChequeTemplate")).toBool();
    n->IsMyTemplate = o.value(QStringLiteral("IsMyTemplate")).toBool();
    n->Alias = o.value(QStringLiteral("Alias")).toString();
    n->Reserved1 = int32Field(o, "Reserved1");
    n->Reserved2 = int32Field(o, "Reserved2");
    const QJsonArray children = o.value(QStringLiteral("Children")).toArray();
    // A template is a leaf, so a non-empty Children array on one is refused before any child is
    // built.
    if (k == nkTemplate && !children.isEmpty())
        throw Error(QStringLiteral("模板“%1”不能含有子节点").arg(n->Name));
    // Children are built in array order. Each gets this node as its parent and one more level of
    // depth. A non-object entry stops the whole build.
    for (const QJsonValue& c : children) {
        if (!c.isObject())
            throw Error(QStringLiteral("Children 中应为节点对象"));
        n->Children.push_back(fromJson(c.toObject(), n.get(), depth + 1));
    }
    return n;
}

// The options common to all library verbs, filled by parse from the words after the verb.
struct Args {
    QStringList positional;
    QString output, name;
    bool cheque = false;
};

// Options may come anywhere among the words. A lone "-" counts as a positional word, and any other
// word starting with '-' that is not listed here throws.
Args parse(const QStringList& args)
{
    Args a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& s = args[i];
        // -o and --name take their value through optionValue, which is given the loop index by
        // reference.
        auto next = [&] { return optionValue(args, i); };
        if (s == u"-o")
            a.output = next();
        else if (s == u"--name")
            a.name = next();
        else if (s == u"--cheque")
            a.cheque = true;
        else if (s.startsWith(u'-') && s.size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(s));
        else
            a.positional.append(s);
    }
    return a;
}

const char* kLibraryUsage =
    "usage: zqbp-batch library dump [Templates.dat] | build JSON -o Templates.dat\n"
    "       | add GROUP_PATH FILE.tpl --name NAME [--cheque] | group add|rename PATH NAME | group remove PATH\n"
    "       | move PATH TARGET_GROUP_PATH | remove PATH|ID | export PATH|ID -o FILE.tpl | find WORDS... | tidy";

// Requires exactly n positional words, else throws the usage text.
void expect(const Args& a, qsizetype n)
{
    if (a.positional.size() != n)
        throw Error(QString::fromLatin1(kLibraryUsage));
}

// The library of the data folder; the folder must exist.
void openLibrary(TZqLibrary& lib)
{
    // The folder is checked before Load so that a missing folder is named as such.
    if (!QFileInfo(lib.DataFolder()).isDir())
        throw Error(QStringLiteral("数据文件夹“%1”不存在").arg(QDir::toNativeSeparators(lib.DataFolder())));
    lib.Load();
}

// A node by template id or by its path of names.
const TZqNode* node(const TZqLibrary& lib, const QString& arg)
{
    // A null lookup becomes an error naming the argument, so callers always get a node.
    const TZqNode* n = lib.FindByIdOrPath(arg);
    if (!n)
        throw Error(QStringLiteral("模板库中没有“%1”").arg(arg));
    return n;
}

} // namespace

// dump and build work on explicit files and return before openLibrary, so they run even when the
// data folder does not exist. Every other verb loads the library first.
int runLibrary(const QStringList& args)
{
    if (args.isEmpty())
        throw Error(QString::fromLatin1(kLibraryUsage));
    const QString verb = args[0];
    Args a = parse(args.mid(1));
    TZqLibrary lib(dataFolder());

    if (verb == u"dump") {
        if (a.positional.size() > 1)
            throw Error(QString::fromLatin1(kLibraryUsage));
        // With no file given, dump reads the data folder's own library file.
        const QString file = a.positional.isEmpty() ? lib.LibraryPath() : a.positional[0];
        const auto root = ReadLibrary(readWholeFile(file), file);
        out(QString::fromUtf8(QJsonDocument(toJson(*root)).toJson(QJsonDocument::Indented)));
        return 0;
    }
    if (verb == u"build") {
        expect(a, 1);
        if (a.output.isEmpty())
            throw Error(QStringLiteral("缺少 -o Templates.dat"));
        QJsonParseError pe;
        // A parse failure yields a null document, which is not an object, so the parser's message
        // is shown. Valid JSON whose top level is not an object is refused the same way.
        const QJsonDocument doc = QJsonDocument::fromJson(readWholeFile(a.positional[0]), &pe);
        if (!doc.isObject())
            throw Error(QStringLiteral("“%1”不是有效的 JSON：%2").arg(a.positional[0], pe.errorString()));
        // The whole tree is built and checked before writeFileAtomic is called, so a bad node
        // throws and leaves the -o file untouched.
        writeFileAtomic(a.output, WriteLibrary(*fromJson(doc.object(), nullptr, 0)));
        return 0;
    }

    openLibrary(lib);
    if (verb == u"add") {
        expect(a, 2);
        if (a.name.isEmpty())
            throw Error(QStringLiteral("缺少 --name NAME"));
        // The first word is the target group's id or path and the second is the .tpl file to
        // import. The new template's FileName is printed as its id.
        const TZqNode* t = lib.ImportTemplate(node(lib, a.positional[0]), a.name, a.positional[1], a.cheque);
        out(t->FileName + u'\n');
    } else if (verb == u"group") {
        // group takes a sub-operation and then its words. add and rename need three words, remove
        // needs two.
        if (a.positional.size() < 2)
            throw Error(QString::fromLatin1(kLibraryUsage));
        const QString op = a.positional[0];
        if (op == u"add" && a.positional.size() == 3)
            lib.AddGroup(node(lib, a.positional[1]), a.positional[2]);
        else if (op == u"rename" && a.positional.size() == 3) {
            const TZqNode* g = node(lib, a.positional[1]);
            // Rename goes through this branch only for groups; a template node is refused with the
            // message the panel shows.
            if (g->IsTemplate())
                throw Error(QStringLiteral("请在[模板列表]中选择[模板分组]后再进行本操作！"));
            lib.Rename(g, a.positional[2]);
        } else if (op == u"remove" && a.positional.size() == 2)
            lib.RemoveGroup(node(lib, a.positional[1]));
        else
            throw Error(QString::fromLatin1(kLibraryUsage));
    } else if (verb == u"move") {
        expect(a, 2);
        // The first word names the node to move and the second the group that receives it.
        lib.Move(node(lib, a.positional[0]), node(lib, a.positional[1]));
    } else if (verb == u"remove") {
        expect(a, 1);
        lib.RemoveTemplate(node(lib, a.positional[0]));
    } else if (verb == u"export") {
        expect(a, 1);
        if (a.output.isEmpty())
            throw Error(QStringLiteral("缺少 -o FILE.tpl"));
        lib.ExportTemplate(node(lib, a.positional[0]), a.output);
    } else if (verb == u"find") {
        if (a.positional.isEmpty())
            throw Error(QStringLiteral("请输入查找条件!"));
        // All words are joined with single spaces into one query, so "find a b" searches for "a
        // b".
        for (const TZqFoundTemplate& f : FindTemplates(*lib.Root(), a.positional.join(u' ')))
            out(f.Text + u'\n');
    } else if (verb == u"tidy") {
        expect(a, 0);
        // The redundant files are listed before deletion and printed after it.
        const QStringList files = lib.RedundantFiles();
        lib.DeleteFiles(files);
        for (const QString& f : files)
            out(QDir::toNativeSeparators(f) + u'\n');
    } else {
        throw Error(QString::fromLatin1(kLibraryUsage));
    }
    return 0;
}

} // namespace zq::cli
