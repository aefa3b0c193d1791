// print: the real print run, headless, with the print scheme and the
// calibration of the settings file; one VALUES file per page. A library
// template (given by its id or library path) leaves its print records as the main window's
// print does; a loose .tpl file records nothing.
#include "Commands.h"

#include "PrintTarget.h"
#include "app/Users.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "library/TemplateLibrary.h"
#include "model/NameValues.h"
#include "model/ZqSNEdit.h"
#include "model/ZqTemplate.h"
#include "preset/PresetUse.h"
#include "print/PrintRun.h"
#include "print/PrintSettings.h"
#include "print/ZqPrinters.h"
#include "records/BillPages.h"
#include "store/DataFolder.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

using namespace zq;

namespace zq::cli {

std::optional<LibraryTemplate> libraryTemplate(const QString& arg)
{
    const QFileInfo f(arg);
    if (f.isFile() || arg.endsWith(QStringLiteral(".tpl"), Qt::CaseInsensitive))
        return std::nullopt;
    TZqLibrary lib(dataFolder());
    lib.Load(); // a damaged library is named, never taken for an empty one
    const TZqNode* n = lib.FindByIdOrPath(arg);
    if ((!n || !n->IsTemplate()) && IsDataFolderName(arg) && !arg.startsWith(u'.')
        && QFileInfo(lib.TemplatePath(arg)).isFile()) {
        // A template file put into the data folder by hand or by a script is
        // printed and recorded under its id, as the main window opens it.
        LibraryTemplate t;
        t.Id = t.Name = arg;
        t.FileName = lib.TemplatePath(arg);
        return t;
    }
    if (!n || !n->IsTemplate())
        throw Error(QStringLiteral("找不到模板“%1”：既不是模板文件，也不是数据文件夹“%2”中模板的编号或路径")
                        .arg(arg, QDir::toNativeSeparators(dataFolder())));
    LibraryTemplate t;
    t.Id = n->FileName;
    t.Name = n->Name;
    t.IsChequeTemplate = n->IsChequeTemplate;
    t.FileName = lib.TemplatePath(n->FileName);
    if (!QFileInfo(t.FileName).isFile())
        throw Error(QStringLiteral("模板“%1”的文件“%2”不存在").arg(n->Name, QDir::toNativeSeparators(t.FileName)));
    return t;
}

QString recordUser(Database& db, const QString& named)
{
    if (!named.isEmpty()) {
        const std::optional<TUserRow> u = FindUser(db, named.trimmed());
        if (!u)
            throw Error(QStringLiteral("没有名为“%1”的用户").arg(named));
        return u->Name;
    }
    for (const TUserRow& u : ListUsers(db))
        if (u.IsAdmin)
            return u.Name;
    throw Error(QStringLiteral("数据库中没有系统管理员，请用 --user 指定打印记录的用户"));
}

void choosePrinter(zqp::TZqBPPrtPara& para, const QString& printer, const QString& output)
{
    zqp::TZqPrinter& printers = zqp::ZqPrinter();
    if (!output.isEmpty()) {
        para.PrinterName = QString::fromUtf16(zqp::kPdfTarget);
        para.OutputFile = output;
    } else if (!printer.isEmpty()) {
        const std::optional<QString> p = printers.FindPrinter(printer);
        if (!p)
            throw Error(QStringLiteral("没有名为“%1”的打印机").arg(printer));
        para.PrinterName = *p;
    } else if (!printers.FindPrinter(para.PrinterName)) {
        para.PrinterName = printers.GetDefaultPrinterName();
        if (para.PrinterName.isEmpty())
            throw Error(QStringLiteral("没有设置打印机，也没有默认打印机：请用 --printer 或 -o 指定"));
    }
    if (para.PrinterName == QString::fromUtf16(zqp::kPdfTarget) && para.OutputFile.isEmpty())
        throw Error(QStringLiteral("打印到PDF文件时请用 -o 指定文件名"));
    // The same defaults the print window proposes, so a bill lands in one
    // place whether it is printed from the window or from a script.
    if (para.Orientation == -1 || para.FeedPosition == -1) {
        const zqp::TZqPrtSetChoice d = zqp::DefaultChoice();
        if (para.Orientation == -1)
            para.Orientation = d.Orientation;
        if (para.FeedPosition == -1)
            para.FeedPosition = d.Feed;
        err(QStringLiteral("提示：打印方案未设置打印方向或进纸位置，按%1、%2打印\n")
                .arg(para.Orientation == 2 ? QStringLiteral("侧向") : QStringLiteral("正向"),
                     para.FeedPosition == 1 ? QStringLiteral("居中") : QStringLiteral("靠左")));
    }
}

int runPrint(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "用法：zqbp-batch print TEMPLATE.tpl|ID [-v VALUES]... [--printer NAME | -o OUT.pdf] [--copies N] [--user NAME]");
    QStringList positional, valueFiles;
    QString printer, output, user;
    int copies = 1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&] { return optionValue(args, i); };
        if (a == u"-v")
            valueFiles.append(next());
        else if (a == u"--printer")
            printer = next();
        else if (a == u"-o")
            output = next();
        else if (a == u"--user")
            user = next();
        else if (a == u"--copies") {
            bool ok = false;
            copies = next().toInt(&ok);
            if (!ok || copies < 1 || copies > 100)
                throw Error(QStringLiteral("--copies 应为 1 到 100 之间的整数"));
        } else if (a.startsWith(u'-') && a.size() > 1)
            throw Error(QStringLiteral("未知的选项：%1").arg(a));
        else
            positional.append(a);
    }
    if (positional.size() != 1 || (!printer.isEmpty() && !output.isEmpty()))
        throw Error(usage);

    // A library template is recorded: the database and the user are checked
    // before any paper is printed.
    const std::optional<LibraryTemplate> library = libraryTemplate(positional[0]);
    Database* db = nullptr;
    TPrintRecordContext record;
    if (library) {
        db = &GetDataConnection();
        record.TemplateId = library->Id;
        record.TemplateName = library->Name;
        record.IsChequeTemplate = library->IsChequeTemplate;
        record.UserName = recordUser(*db, user);
    } else if (!user.isEmpty()) {
        throw Error(QStringLiteral("--user 只用于数据文件夹中的模板：打印单独的模板文件不留打印记录"));
    }

    const Settings settings;
    zqp::TZqBPPrtPara para;
    para.IniFileName = settings.fileName();
    para.TemplateFileName = library ? library->FileName : positional[0];
    const QFileInfo tf(para.TemplateFileName);
    para.FormatFileName = tf.path() + u'/' + tf.completeBaseName() + QStringLiteral(".sch");
    para.DateStyle = settings.get(settings::DateStyle);
    para.AmountStyle = settings.get(settings::AmountStyle);
    para.Copies = copies;

    // The pages: each VALUES file applied to the bill as the data-entry control would.
    TZqTemplate t;
    try {
        t.LoadFromFile(para.TemplateFileName);
    } catch (const Error& e) {
        throw Error(QStringLiteral("打开文件失败：%1：%2").arg(para.TemplateFileName, e.message()));
    }
    // Each page of a library template takes the next serial numbers, as a
    // fresh bill in the program does, unless its VALUES give them. The pages
    // are first made with the numbers the counters would give, so a refused
    // print takes none; then made again with numbers taken in the database,
    // one statement each, so clerks printing at once never share a number.
    const QString counterFile = tf.path() + u'/' + tf.completeBaseName() + QStringLiteral(".ini");
    TPageNumbering numbering(db, library ? counterFile : QString(), serialToDateTime(zq::clock().now()).date());
    std::vector<std::vector<TZqNameValueLine>> pageLines;
    for (const QString& f : valueFiles) {
        try {
            pageLines.push_back(ReadNameValueFile(f));
        } catch (const Error& e) {
            throw Error(QStringLiteral("%1：%2").arg(f, e.message()));
        }
    }
    if (valueFiles.isEmpty())
        pageLines.emplace_back();
    QList<QList<TCustomData>> presetData; // the bound values of each page
    auto pages = [&](bool take) {
        para.Pages.clear();
        presetData.clear();
        for (size_t i = 0; i < pageLines.size(); ++i) {
            const std::vector<TZqNameValueLine>& lines = pageLines[i];
            try {
                PrepareBill(t, lines);
                numbering.FinishPage(
                    t,
                    [&](const QString& name) {
                        return std::any_of(lines.begin(), lines.end(),
                                           [&](const TZqNameValueLine& l) { return sameTextAscii(l.Name, name); });
                    },
                    take);
            } catch (const Error& e) {
                if (valueFiles.isEmpty())
                    throw;
                throw Error(QStringLiteral("%1：%2").arg(valueFiles[static_cast<qsizetype>(i)], e.message()));
            }
            para.Pages.append(t.GetItemValues());
            if (library)
                presetData.append(CollectCustomData(t));
        }
    };
    pages(false);

    zqp::TZqPrintSession session(para);
    session.Prepare();
    choosePrinter(para, printer, output);
    if (db && !SerialItems(t).isEmpty()) {
        // What the run would refuse is refused before a number is taken.
        if (const QString problem = session.PrintProblem(); !problem.isEmpty())
            throw Error(problem);
        pages(true);
    }
    std::optional<TPendingPrint> pending;
    if (db)
        session.OnSpooling = [&](const QList<zqp::TZqPage>& pages) { pending.emplace(dataFolder(), record, pages); };
    session.Print();
    out(QStringLiteral("已打印 %1 页 × %2 份到 %3\n").arg(para.Pages.size()).arg(copies).arg(para.PrinterName));
    if (db) {
        RecordPrintedPages(
            dataFolder(), *db, record, para.Pages,
            [](const QString& note) { err(QStringLiteral("提示：%1\n").arg(note)); }, pending ? &*pending : nullptr);
        // The pages are out: their new bound values go into the preset data
        // when the setting says so (nobody is there to be asked).
        int added = 0;
        for (const QList<TCustomData>& data : presetData)
            added += AutoUpdatePreset(*db, data, settings, nullptr);
        if (added > 0)
            out(QStringLiteral("已在预置数据中增加 %1 条记录\n").arg(added));
    }
    return 0;
}

} // namespace zq::cli
