// zqbp-batch accounts … and cheques …: the bank accounts and the cheque
// register, over the same logic as their windows.
#include "Commands.h"

#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "cheques/Accounts.h"
#include "cheques/ChequeBook.h"
#include "library/TemplateLibrary.h"
#include "store/DataFolder.h"
#include "store/Database.h"

#include <QDir>

namespace zq::cli {

namespace {

// Accepts only a positive 64-bit integer; "0", "-3" and "abc" all throw.
qint64 idArgument(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw Error(QStringLiteral("无效的编号：%1").arg(text));
    return id;
}

// Every argument must parse. An empty list is rejected only after the loop, since no argument
// means nothing was parsed.
QList<qint64> idArguments(const QStringList& args)
{
    QList<qint64> ids;
    for (const QString& a : args)
        ids.append(idArgument(a));
    if (ids.isEmpty())
        throw Error(QStringLiteral("请给出至少一个编号"));
    return ids;
}

// The account options of add and edit; returns false on an unknown option.
bool accountOption(const QStringList& args, qsizetype& i, TAccount& a)
{
    // Maps the option to the account field it writes through a pointer. On a match, it consumes
    // the value and advances i.
    const QString& o = args[i];
    QString* field = o == u"--name"      ? &a.Name
                     : o == u"--desc"    ? &a.Description
                     : o == u"--number"  ? &a.BankAccount
                     : o == u"--bank"    ? &a.Bank
                     : o == u"--company" ? &a.Company
                                         : nullptr;
    if (!field)
        return false;
    *field = optionValue(args, i);
    return true;
}

int accounts(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "用法：zqbp-batch accounts list [-o FILE] | add NAME [--desc T] [--number T] [--bank T] [--company T]"
        " | edit ID [--name T] [--desc T] [--number T] [--bank T] [--company T] | remove ID");
    if (args.isEmpty())
        throw Error(usage);
    const QString& verb = args[0];
    // The connection is opened before the verb is known, so even a bad verb opens it.
    Database& db = GetDataConnection();
    if (verb == u"list") {
        QString outPath;
        // Only -o pairs are allowed after list; a repeated -o keeps the last path.
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i] != u"-o")
                throw Error(usage);
            outPath = optionValue(args, i);
        }
        TAccountModel model(true);
        model.Reset(ListAccounts(db));
        writeTable(model, outPath);
        return 0;
    }
    if ((verb == u"add" || verb == u"edit") && args.size() >= 2) {
        TAccount a;
        // add starts a blank account named by the positional argument. edit loads the stored
        // account, so only the options given overwrite its fields.
        if (verb == u"add")
            a.Name = args[1];
        else
            a = GetAccount(db, idArgument(args[1]));
        for (qsizetype i = 2; i < args.size(); ++i)
            if ((verb == u"add" && args[i] == u"--name") || !accountOption(args, i, a))
                throw Error(usage);
        if (verb == u"add")
            out(QString::number(AddAccount(db, a)) + u'\n');
        else
            EditAccount(db, a);
        return 0;
    }
    if (verb == u"remove" && args.size() == 2) {
        RemoveAccount(db, idArgument(args[1]));
        return 0;
    }
    throw Error(usage);
}

// A cheque template of the library, by id or path.
const TZqNode* chequeTemplate(const TZqLibrary& lib, const QString& arg)
{
    // Gives distinct errors for a missing or non-template node and for a template that is not a
    // cheque template.
    const TZqNode* n = lib.FindByIdOrPath(arg);
    if (!n || !n->IsTemplate())
        throw Error(QStringLiteral("找不到模板“%1”").arg(arg));
    if (!n->IsChequeTemplate)
        throw Error(QStringLiteral("模板“%1”不是支票模板！").arg(n->Name));
    return n;
}

// Prefix, first number and count are kept as text in the series. SeriesNumbers turns them into the
// list of cheque numbers.
int addCheques(const QStringList& args)
{
    if (args.isEmpty())
        throw Error(QStringLiteral("请给出账户编号"));
    const qint64 account = idArgument(args[0]);
    TChequeSeries s;
    QString tpl;
    Values fields;
    bool allowDuplicates = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& o = args[i];
        if (o == u"--prefix")
            s.Prefix = optionValue(args, i);
        else if (o == u"--first")
            s.First = optionValue(args, i);
        else if (o == u"--count")
            s.Count = optionValue(args, i);
        else if (o == u"--template")
            tpl = optionValue(args, i);
        else if (o == u"--allow-duplicates")
            allowDuplicates = true;
        else if (o == u"--field") {
            const QString f = optionValue(args, i);
            const qsizetype eq = f.indexOf(u'=');
            if (eq <= 0)
                throw Error(QStringLiteral("--field 的格式是 NAME=VALUE：%1").arg(f));
            fields.append({f.left(eq), f.mid(eq + 1)});
        } else
            throw Error(QStringLiteral("未知的选项：%1").arg(o));
    }
    // --template is optional; without it the series keeps its default template name and id.
    if (!tpl.isEmpty()) {
        TZqLibrary lib(dataFolder());
        lib.Load();
        const TZqNode* n = chequeTemplate(lib, tpl);
        s.TemplateName = n->Name;
        s.TemplateId = n->FileName;
    }
    Database& db = GetDataConnection();
    // All numbers are worked out and checked before anything is written. If any is already in the
    // book and --allow-duplicates is absent, nothing is added.
    const QStringList numbers = SeriesNumbers(s);
    const QStringList taken = DuplicateNumbers(db, s.TemplateId, numbers);
    if (!taken.isEmpty() && !allowDuplicates)
        throw Error(QStringLiteral("支票号码已在支票簿中：%1（--allow-duplicates 仍然添加）").arg(taken.join(u' ')));
    // Prints the id of each cheque added, one per line.
    for (qint64 id : AddCheques(db, account, s, fields))
        out(QString::number(id) + u'\n');
    return 0;
}

int listCheques(const QStringList& args)
{
    if (args.isEmpty())
        throw Error(QStringLiteral("请给出账户编号"));
    const qint64 account = idArgument(args[0]);
    TChequeSearch s;
    QString outPath;
    // Parses the text to a date serial and converts it to a QDate; bad text throws naming it.
    auto date = [](const QString& text) {
        const std::optional<double> d = parseDateTimeText(text);
        if (!d)
            throw Error(QStringLiteral("无效的日期：%1").arg(text));
        return serialToDate(*d);
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& o = args[i];
        if (o == u"-o") {
            outPath = optionValue(args, i);
        } else if (o == u"--where") {
            // Needs three more arguments after --where. For example, with 5 arguments and i = 1, 4
            // >= 5 is false, and arguments 2, 3 and 4 are read.
            if (i + 3 >= args.size())
                throw Error(QStringLiteral("--where 需要 NAME OP VALUE"));
            const QString name = args[++i], op = args[++i], value = args[++i];
            int t = 0;
            // Linear search over the column captions; t equal to TextCount means no caption
            // matched.
            while (t < TChequeSearch::TextCount && TextCaption(t) != name)
                ++t;
            if (t == TChequeSearch::TextCount)
                throw Error(QStringLiteral("未知的查找列：%1").arg(name));
            static const QStringList symbols = {u"="_qs, u"<>"_qs, u"like"_qs, u"not like"_qs};
            // The operator is looked up first among the TextOperators words, then among the
            // symbols in lower case. A symbol's position is used as the operator index, so "="
            // gives 0 and "not like" gives 3.
            int opIndex = static_cast<int>(TextOperators().indexOf(op));
            if (opIndex < 0)
                opIndex = static_cast<int>(symbols.indexOf(op.toLower()));
            if (opIndex < 0)
                throw Error(QStringLiteral("未知的比较：%1（等于、不等于、包含、不包含）").arg(op));
            // A later --where on the same column replaces the earlier one.
            s.Texts[t] = {true, opIndex, value};
        } else if (o == u"--min" || o == u"--max") {
            // --min and --max share one switch, so either one turns the amount filter on.
            s.AmountOn = true;
            (o == u"--min" ? s.MinAmount : s.MaxAmount) = optionValue(args, i);
        } else if (o == u"--status") {
            s.StatusOn = true;
            const QString word = optionValue(args, i);
            s.Status = static_cast<int>(StatusChoices().indexOf(word));
            if (s.Status < 0)
                throw Error(QStringLiteral("未知的状态：%1（%2）").arg(word, StatusChoices().join(u"、")));
        } else if (o == u"--date") {
            s.DateOn = true;
            const QString word = optionValue(args, i);
            static const QStringList words = {u"全部"_qs, u"本年"_qs, u"本月"_qs, u"本日"_qs};
            // The word's position, 0 to 3, is the date choice; any other word throws.
            s.Date = static_cast<int>(words.indexOf(word));
            if (s.Date < 0)
                throw Error(QStringLiteral("未知的日期范围：%1（全部、本年、本月、本日）").arg(word));
        } else if (o == u"--from" || o == u"--to") {
            s.DateOn = true;
            // --from or --to switches the choice to a period, overriding an earlier --date; a
            // later --date switches it back.
            s.Date = TChequeSearch::Period;
            (o == u"--from" ? s.From : s.To) = date(optionValue(args, i));
        } else {
            throw Error(QStringLiteral("未知的选项：%1").arg(o));
        }
    }
    // A period with a missing bound is widened with fixed outer dates, so a single --from or --to
    // is enough.
    if (s.Date == TChequeSearch::Period && !s.From.isValid())
        s.From = QDate(1900, 1, 1);
    if (s.Date == TChequeSearch::Period && !s.To.isValid())
        s.To = QDate(9999, 12, 30);
    Database& db = GetDataConnection();
    // Called before listing; its result is not used.
    GetAccount(db, account);
    TChequeBookModel model(true);
    // The condition is built against today's date from the clock, which the relative choices such
    // as 本年 and 本月 need.
    model.Reset(ListCheques(db, account, ChequeCondition(s, serialToDate(clock().now()))));
    writeTable(model, outPath);
    return 0;
}

} // namespace

int runAccounts(const QStringList& args) { return accounts(args); }

int runCheques(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "用法：zqbp-batch cheques add ACCOUNT_ID --prefix P --first N --count K --template ID|PATH"
        " [--field NAME=VALUE]... [--allow-duplicates] | list ACCOUNT_ID [--where NAME OP VALUE]... [--min X]"
        " [--max Y] [--status 未用|领用|核销|作废] [--date 全部|本年|本月|本日] [--from DATE] [--to DATE] [-o FILE]"
        " | void ID... | remove ID...");
    if (args.isEmpty())
        throw Error(usage);
    const QString& verb = args[0];
    const QStringList rest = args.mid(1);
    if (verb == u"add")
        return addCheques(rest);
    if (verb == u"list")
        return listCheques(rest);
    if (verb == u"void") {
        VoidCheques(GetDataConnection(), idArguments(rest));
        return 0;
    }
    if (verb == u"remove") {
        RemoveCheques(GetDataConnection(), idArguments(rest));
        return 0;
    }
    throw Error(usage);
}

} // namespace zq::cli
