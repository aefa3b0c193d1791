// records list | void | unvoid | delete | values: the print record browser, headless.
// "list" writes the browser's worksheet (one line per record, without
// sub-tables) of one template; voided records are left out unless --trash.
#include "Commands.h"

#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/NumberText.h"
#include "library/TemplateLibrary.h"
#include "model/ZqTemplate.h"
#include "records/RecordSearch.h"
#include "records/RecordSheet.h"
#include "store/DataFolder.h"

#include <QFileInfo>

namespace zq::cli {
namespace {

// Shown for an unknown verb, a wrong word count or an unknown list option.
const QString kUsage = QStringLiteral(
    "用法：zqbp-batch records list --template ID|PATH [--from DATE] [--to DATE] [--user NAME] "
    "[--where NAME OP VALUE]... [--trash] [-o FILE] | void ID... | unvoid ID... | delete ID... | values ID");

// The template's id and its column model; the library names it by id or path.
struct RecordTemplate {
    QString Id;
    TZqRecordModel Model;
};

// A library path or id of a template node gives that template's FileName as the id. Any other text
// is taken as an id itself. It must then be a data-folder name whose template file exists, so a
// group path ends in the error.
RecordTemplate recordTemplate(const QString& idOrPath)
{
    TZqLibrary lib(dataFolder());
    lib.Load();
    QString id = idOrPath;
    if (const TZqNode* n = lib.FindByIdOrPath(idOrPath); n && n->IsTemplate())
        id = n->FileName;
    if (!IsDataFolderName(id) || !QFileInfo(lib.TemplatePath(id)).isFile())
        throw Error(QStringLiteral("找不到模板“%1”：不是数据文件夹中模板的编号或路径").arg(idOrPath));
    TZqTemplate t;
    loadTemplate(t, lib.TemplatePath(id));
    return {id, BuildRecordModel(t)};
}

// parseDateTimeParts decides what is accepted; only the year, month and day of the result are
// used.
QDate dateArgument(const QString& option, const QString& text)
{
    const std::optional<DateTimeParts> p = parseDateTimeParts(text.trimmed());
    if (!p)
        throw Error(QStringLiteral("%1 的日期“%2”无效，应为 yyyy-mm-dd").arg(option, text));
    return QDate(p->year, p->month, p->day);
}

// Only positive 64-bit integers are accepted: "0", "-3" and "12a" all throw.
qint64 recordId(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw Error(QStringLiteral("“%1”不是打印记录的编号").arg(text));
    return id;
}

// --where NAME OP VALUE on the item's kind of condition: texts take "=",
// "包含" and "不包含" (VALUE a LIKE pattern); numbers and dates "=", ">=", "<=".
void addWhere(TRecordQuery& q, const TZqRecordModel& m, const QString& name, const QString& op, const QString& value)
{
    // The text lookup is tried first, so a name found there always gets the text operators, even
    // if it could also match a number or date field.
    if (const std::optional<TRecordField> f = FindSearchField(m, 2, name)) {
        static const QHash<QString, TTextOp> ops = {{QStringLiteral("="), TTextOp::Equal},
                                                    {QStringLiteral("包含"), TTextOp::Contains},
                                                    {QStringLiteral("不包含"), TTextOp::NotContains}};
        if (!ops.contains(op))
            throw Error(QStringLiteral("文字项目“%1”的比较方式应为 =、包含 或 不包含，而不是“%2”").arg(name, op));
        q.Texts.append({*f, ops.value(op), value});
        return;
    }
    const std::optional<TRecordField> number = FindSearchField(m, 1, name), date = FindSearchField(m, 3, name);
    if (!number && !date)
        throw Error(QStringLiteral("模板中没有可查询的项目“%1”").arg(name));
    if (op != u"=" && op != u">=" && op != u"<=")
        throw Error(QStringLiteral("项目“%1”的比较方式应为 =、>= 或 <=，而不是“%2”").arg(name, op));
    // "=" sets both bounds to the value, ">=" only the lower and "<=" only the upper. For example
    // "金额 >= 100" gives the range from 100 with no upper limit.
    const bool low = op != u"<=", high = op != u">=";
    if (number) {
        // The value must pass plainNumberInput and then parseNumber; failing either gives the
        // not-a-number error.
        const std::optional<QString> plain = plainNumberInput(value.trimmed());
        const std::optional<double> x = plain ? parseNumber(*plain) : std::nullopt;
        if (!x)
            throw Error(QStringLiteral("项目“%1”的值“%2”不是数字").arg(name, value));
        // A name found among both numbers and dates is treated as a number, since number is tested
        // first.
        q.Numbers.append({*number, low ? x : std::nullopt, high ? x : std::nullopt});
    } else {
        const QDate d = dateArgument(QStringLiteral("--where"), value);
        q.Dates.append({*date, low ? std::optional(d) : std::nullopt, high ? std::optional(d) : std::nullopt});
    }
}

// Voided records are excluded unless --trash is given. Either --from or --to switches the query to
// a day range, so both bounds need not be present.
int list(const QStringList& args)
{
    QString tmpl, out;
    TRecordQuery q;
    q.ExcludeTrash = true;
    struct Where {
        QString name, op, value;
    };
    QList<Where> wheres;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--template") {
            tmpl = optionValue(args, i);
        } else if (a == u"--from") {
            q.Period = TPrintPeriod::Days;
            q.From = dateArgument(a, optionValue(args, i));
        } else if (a == u"--to") {
            q.Period = TPrintPeriod::Days;
            q.To = dateArgument(a, optionValue(args, i));
        } else if (a == u"--user") {
            q.SpecifiedUser = true;
            q.User = optionValue(args, i);
        } else if (a == u"--where") {
            // --where needs three more words. With args {"--where","金额",">="} the check 0+3 >= 3
            // holds and throws.
            if (i + 3 >= args.size())
                throw Error(QStringLiteral("--where 需要三个参数：NAME OP VALUE"));
            wheres.append({args[i + 1], args[i + 2], args[i + 3]});
            i += 3;
        } else if (a == u"--trash") {
            q.ExcludeTrash = false;
        } else if (a == u"-o") {
            out = optionValue(args, i);
        } else {
            throw Error(kUsage);
        }
    }
    if (tmpl.isEmpty())
        throw Error(QStringLiteral("请用 --template 指定模板"));
    // Conditions are resolved only after the template is loaded, because their fields come from
    // its model. --where may therefore appear before --template.
    const RecordTemplate t = recordTemplate(tmpl);
    for (const Where& w : wheres)
        addWhere(q, t.Model, w.name, w.op, w.value);
    Database& db = GetDataConnection();
    // The query runs with today's date from the program clock. fetchAll loads every row so
    // writeTable writes the whole result.
    TRecordSheet sheet(db, t.Model, FindRecords(db, t.Id, q, serialToDate(clock().now())), false, 1000);
    sheet.fetchAll();
    writeTable(sheet, out);
    return 0;
}

} // namespace

int runRecords(const QStringList& args)
{
    if (args.isEmpty())
        throw Error(kUsage);
    const QString& verb = args[0];
    const QStringList rest = args.mid(1);
    if (verb == u"list")
        return list(rest);
    // void, unvoid and delete need at least one id. All ids are parsed first, so one malformed id
    // stops the command before the database is opened.
    if ((verb == u"void" || verb == u"unvoid" || verb == u"delete") && !rest.isEmpty()) {
        QList<qint64> ids;
        for (const QString& a : rest)
            ids.append(recordId(a));
        Database& db = GetDataConnection();
        if (verb == u"delete") {
            // Delete runs without the existence check that the void path makes.
            DeleteRecords(db, ids);
            return 0;
        }
        // Every record is checked before any is voided: a wrong id voids none.
        for (qint64 id : ids)
            if (db.scalar(QStringLiteral("SELECT count(*) FROM [PrtInfo] WHERE [ID] = ?"), {id}).toLongLong() == 0)
                throw Error(QStringLiteral("打印记录 %1：当前票据记录可能已经被删除！").arg(id));
        // All voids or unvoids run inside one db.transaction call, after every id has been found.
        db.transaction([&] {
            for (qint64 id : ids)
                VoidRecord(db, id, verb == u"void");
        });
        return 0;
    }
    if (verb == u"values" && rest.size() == 1) {
        const qint64 id = recordId(rest[0]);
        Database& db = GetDataConnection();
        // A null TmpName means no record has this id.
        const QVariant tmpl = db.scalar(QStringLiteral("SELECT [TmpName] FROM [PrtInfo] WHERE [ID] = ?"), {id});
        if (tmpl.isNull())
            throw Error(QStringLiteral("该票据记录可能已被删除"));
        // The record's stored template is resolved again, so its template file must still be in
        // the data folder.
        const RecordTemplate t = recordTemplate(tmpl.toString());
        const QStringList lines = RecordValueLines(db, t.Model, id);
        // A VALUES line cannot hold a line break: such a value is refused
        // rather than cut into a line that would fill the bill wrongly.
        for (const QString& line : lines)
            if (line.contains(u'\n') || line.contains(u'\r'))
                throw Error(QStringLiteral("项目“%1”的值含有换行，无法写成 VALUES 行").arg(line.section(u'=', 0, 0)));
        // Lines are written only after all have passed the line-break check, so a refused record
        // prints nothing.
        for (const QString& line : lines)
            out(line + u'\n');
        return 0;
    }
    throw Error(kUsage);
}

} // namespace zq::cli
