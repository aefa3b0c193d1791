// Batch printing against glabels-3-batch: 1,000 CSV rows merged into the A4
// delivery note of BillBench.h (eight text edits and a Code 39 barcode), each
// row one page of a PDF file.
//
// Ours goes the way zqbp-batch batch goes: the spreadsheet read, the rule
// table matched to the headings, the pages built and checked, the print run
// to the PDF target, one print record header per page in the SQLite database
// of a data folder. glabels-3-batch merges the same CSV into a glabels
// document of the same layout (the same boxes, fonts and barcode, the text
// shrunk to fit as the edits are).
//
// BM_ZqbpBatchInProcess times that path inside this process. The two process
// benchmarks run a whole program each (this one again with --batch-child, and
// glabels-3-batch), start-up included, so their wall times and peak memory
// (wait4's ru_maxrss) compare like with like. After each, the PDF must have
// 1,000 pages and its last page the last row's values. The ratio of the two
// process figures is printed at the end.
#include "base/Error.h"
#include "batch/BatchPrint.h"
#include "bench/print/BillBench.h"
#include "model/ZqTemplate.h"
#include "print/PrintRun.h"
#include "print/ZqPrinters.h"
#include "sheets/Sheet.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <algorithm>
#include <chrono>

extern char** environ;

using namespace zq;
using namespace billbench;

namespace {

const QString kTemplateId = QStringLiteral("bill");
const QString kGlabels = QStringLiteral("glabels-3-batch");

// The first column holds only the {BEGIN} marker in the heading line: the bills
// start after it, and glabels takes it for one more (unused) field name.
QString csvHeading()
{
    QStringList names{QStringLiteral("{BEGIN}")};
    for (const Box& b : kBoxes)
        names << QString::fromUtf16(b.name);
    names << QString::fromUtf16(kBarcode.name);
    return names.join(u',');
}

// UTF-8 without a byte-order mark (glabels would take it into the first
// heading), a heading line, then one row per page. No value holds an ASCII
// comma or quote, so no cell needs quoting.
QByteArray csvRows()
{
    QString text = csvHeading() + u'\n';
    for (int i = 0; i < kPages; ++i) {
        QStringList cells{QString()};
        for (int b = 0; b < int(std::size(kBoxes)); ++b)
            cells << valueOf(b, i);
        cells << valueOf(7, i);
        text += cells.join(u',') + u'\n';
    }
    return text.toUtf8();
}

// Template pixels (96 per inch) as PostScript points.
QString pt(int pixels) { return QString::number(pixels * 0.75) + QStringLiteral("pt"); }

// The same layout as a glabels-3 document: one A4 "label" filling the sheet,
// a text object per box showing its merge field in the edit's font (宋体
// stands for AR PL UMing CN here, see platform/Fonts), shrunk to fit and
// centred vertically as the edit prints; the barcode bound to its field with
// its text under the bars and no check digit, as ours.
QByteArray glabelsDocument(const QString& csvPath)
{
    const QString identity = QStringLiteral(R"( a0="1" a1="0" a2="0" a3="1" a4="0" a5="0")");
    QString xml = QStringLiteral(R"(<?xml version="1.0"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="zqbp" part="A4-page" size="A4" description="A4 page">
    <Meta category="label"/>
    <Label-rectangle id="0" width="595.276pt" height="841.89pt" round="0pt" x_waste="0pt" y_waste="0pt">
      <Layout nx="1" ny="1" x0="0pt" y0="0pt" dx="595.276pt" dy="841.89pt"/>
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
)");
    for (const Box& b : kBoxes)
        xml += QStringLiteral(
                   R"(    <Object-text x="%1" y="%2" w="%3" h="%4" justify="Left" valign="Center" auto_shrink="True"%5>
      <Span font_family="AR PL UMing CN" font_size="%6" font_weight="Regular" font_italic="False" color="0x000000ff" line_spacing="1"><Field name="%7"/></Span>
    </Object-text>
)")
                   .arg(pt(b.x), pt(b.y), pt(b.w), pt(b.h), identity)
                   .arg(-b.fontSize)
                   .arg(QString::fromUtf16(b.name));
    xml +=
        QStringLiteral(
            R"(    <Object-barcode x="%1" y="%2" w="%3" h="%4" backend="built-in" style="Code39" text="True" checksum="False" color="0x000000ff" field="%5"%6/>
  </Objects>
  <Merge type="Text/Comma/Line1Keys" src="%7"/>
</Glabels-document>
)")
            .arg(pt(kBarcode.x), pt(kBarcode.y), pt(kBarcode.w), pt(kBarcode.h), QString::fromUtf16(kBarcode.name),
                 identity, csvPath.toHtmlEscaped());
    return xml.toUtf8();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw Error(QStringLiteral("cannot write %1").arg(path));
}

// The data folder of the run: the database, the template with the PDF target
// on A4 as its printer, the rows and the glabels document.
struct Setup {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Data"));
    QString csv = dir.filePath(QStringLiteral("rows.csv"));
    QString glabels = dir.filePath(QStringLiteral("bill.glabels"));

    Setup()
    {
        // ZQBP_BENCH_KEEP=1 keeps the folder with both PDFs, to look at them.
        if (qEnvironmentVariableIsSet("ZQBP_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            fprintf(stderr, "keeping %s\n", qPrintable(dir.path()));
        }
        Database::createDataFolder(folder);
        TZqTemplate t;
        makeBill(t);
        t.SaveToFile(QDir(folder).filePath(kTemplateId + QStringLiteral(".tpl")));
        Settings(QDir(folder).filePath(QString::fromUtf16(kSettingsFileName))).setPrintScheme(billbench::pdfA4Scheme());
        writeFile(csv, csvRows());
        writeFile(glabels, glabelsDocument(csv));
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// One batch run, as zqbp-batch batch TEMPLATE SHEET --match-headings -o OUT
// makes it. Returns the pages printed.
int batchPrint(const QString& folder, const QString& csv, const QString& pdf)
{
    Database db(QDir(folder).filePath(QString::fromUtf16(kDatabaseFileName)));
    const TWorkbook book = ReadWorkbook(csv);
    TZqTemplate t;
    t.LoadFromFile(QDir(folder).filePath(kTemplateId + QStringLiteral(".tpl")));
    QList<TRule> rules;
    for (const QString& name : BatchItemNames(t))
        rules.append({name, QString()});
    MatchHeadings(rules, book.Sheets.first());
    TBatchPrint batch(folder, kTemplateId, QStringLiteral("系统管理员"), QDate(2026, 12, 12));
    batch.BuildPages(db, book.Sheets.first(), rules);
    zqp::TZqPrintSession session(batch.Para());
    session.Prepare();
    batch.Para().OutputFile = pdf;
    session.OnPrintFinish = [&](const QList<zqp::TZqPage>& printed) { batch.Finished(db, printed); };
    session.Print();
    return session.PrintedPages();
}

// The PDF has a page per row and its last page shows the last row's company
// and order number; an empty string when it does, else what is wrong.
QString checkPdf(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(-1);
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    static const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    const int pages = pagesLine.match(infoText).captured(1).toInt();
    if (pages != kPages)
        return QStringLiteral("%1 has %2 pages, not %3").arg(pdf).arg(pages).arg(kPages);
    QProcess text;
    const QString last = QString::number(kPages);
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), last, QStringLiteral("-l"), last, pdf, QStringLiteral("-")});
    text.waitForFinished(-1);
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& want : {valueOf(0, kPages - 1), valueOf(6, kPages - 1), valueOf(7, kPages - 1)})
        if (!page.contains(want))
            return QStringLiteral("the last page of %1 lacks %2").arg(pdf, want);
    return {};
}

// A program run to its end: wall time and the peak resident memory of its process.
struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user and system: what the run costs whatever else the machine does
    double peakMb = 0;
    int status = -1;
};

// posix_spawn and wait4 rather than QProcess: QProcess reaps the child itself,
// so the child's own resource usage (its peak memory) would be lost.
Run runProgram(const QStringList& args)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet; // glabels chatters about every object it lays out
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMb = double(usage.ru_maxrss) / 1024; // kilobytes on Linux
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The pages per second of the benchmarks and the processor seconds of a
// whole program's run, for the ratios.
double g_inProcessRate = 0, g_zqbpRate = 0, g_glabelsRate = 0, g_zqbpCpu = 0, g_glabelsCpu = 0;

// Runs the program once per iteration; pages per second over the wall time
// of all runs, the processor seconds of a run, the highest peak memory of any.
void timeRuns(benchmark::State& state, const QStringList& args, double& rate, double& cpuPerRun)
{
    double peakMb = 0;
    double seconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        const Run run = runProgram(args);
        if (run.status != 0) {
            state.SkipWithError((QStringLiteral("failed: ") + args.join(u' ')).toUtf8().constData());
            break;
        }
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
        cpuSeconds += run.cpuSeconds;
        peakMb = std::max(peakMb, run.peakMb);
    }
    rate = seconds > 0 ? double(kPages) * double(state.iterations()) / seconds : 0;
    state.counters["pages_per_s"] = rate;
    cpuPerRun = cpuSeconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_s_per_run"] = cpuPerRun;
    state.counters["peak_rss_MB"] = peakMb;
}

void BM_ZqbpBatchInProcess(benchmark::State& state)
{
    Setup& s = setup();
    const QString pdf = s.dir.filePath(QStringLiteral("inprocess.pdf"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (batchPrint(s.folder, s.csv, pdf) != kPages)
            state.SkipWithError("not every page printed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_inProcessRate = double(kPages) * double(state.iterations()) / seconds;
    state.counters["pages_per_s"] = g_inProcessRate;
    if (const QString wrong = checkPdf(pdf); !wrong.isEmpty())
        state.SkipWithError(wrong.toUtf8().constData());
}

void BM_ZqbpBatchProcess(benchmark::State& state)
{
    Setup& s = setup();
    const QString pdf = s.dir.filePath(QStringLiteral("zqbp.pdf"));
    Database db(QDir(s.folder).filePath(QString::fromUtf16(kDatabaseFileName)));
    const qint64 headersBefore = db.scalar(QStringLiteral("SELECT count(*) FROM PrtInfo")).toLongLong();
    timeRuns(state, {QCoreApplication::applicationFilePath(), QStringLiteral("--batch-child"), s.folder, s.csv, pdf},
             g_zqbpRate, g_zqbpCpu);
    const qint64 headers = db.scalar(QStringLiteral("SELECT count(*) FROM PrtInfo")).toLongLong() - headersBefore;
    if (headers != qint64(kPages) * state.iterations())
        state.SkipWithError("not one print record header per page");
    if (const QString wrong = checkPdf(pdf); !wrong.isEmpty())
        state.SkipWithError(wrong.toUtf8().constData());
}

void BM_Glabels3Batch(benchmark::State& state)
{
    Setup& s = setup();
    const QString pdf = s.dir.filePath(QStringLiteral("glabels.pdf"));
    timeRuns(state, {kGlabels, QStringLiteral("-o"), pdf, s.glabels}, g_glabelsRate, g_glabelsCpu);
    if (const QString wrong = checkPdf(pdf); !wrong.isEmpty())
        state.SkipWithError(wrong.toUtf8().constData());
}

BENCHMARK(BM_ZqbpBatchInProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZqbpBatchProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Glabels3Batch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--batch-child") {
        try {
            return batchPrint(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), QFile::decodeName(argv[4]))
                           == kPages
                       ? 0
                       : 1;
        } catch (const Error& e) {
            fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_glabelsRate > 0) {
        if (g_zqbpRate > 0)
            printf("zqbp / glabels-3-batch pages per second, whole programs: %.2f\n", g_zqbpRate / g_glabelsRate);
        if (g_zqbpCpu > 0)
            printf("glabels-3-batch / zqbp processor seconds per run: %.2f\n", g_glabelsCpu / g_zqbpCpu);
        if (g_inProcessRate > 0)
            printf("zqbp in process / glabels-3-batch pages per second: %.2f\n", g_inProcessRate / g_glabelsRate);
    }
    return 0;
}
