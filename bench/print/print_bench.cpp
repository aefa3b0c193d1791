// A 100-page print run of the cheque sample to the PDF target: every page
// filled, cut into its boxes, shifted and drawn at 1200 dpi, the file written
// aside and renamed. Reports pages per second. And one page holding the
// detail invoice's grid many times over, which must cost in proportion to
// the number of grids.
#include "BillBench.h"

#include "base/AtomicFile.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "print/PrintRun.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds 100 pages of values from the cheque sample before the loop, then times whole print
// sessions to the PDF target.
void BM_Print100PagesToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    TZqTemplate t;
    TemplateFromJson(zq::readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/cheque.json")), t);
    zqp::TZqBPPrtPara para;
    para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
    para.TemplateFileName = dir.filePath(QStringLiteral("cheque.tpl"));
    para.FormatFileName = dir.filePath(QStringLiteral("cheque.sch"));
    // The session finds the template at para.TemplateFileName, so it is saved there first.
    t.SaveToFile(para.TemplateFileName);
    // SkipEmptyParts drops blank lines, including the empty piece after a trailing newline.
    const QStringList values = QString::fromUtf8(
                                   zq::readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/cheque.values")))
                                   .split(u'\n', Qt::SkipEmptyParts);
    for (int i = 0; i < 100; ++i) {
        QStringList lines = values;
        // Both amount lines get a value that differs per page. For i = 2 the value is 1000 + 2 ×
        // 37 = 1074 with 2 padded to 02, giving 1074.02. All other lines keep the sample's values.
        for (QString& l : lines)
            if (l.startsWith(QStringLiteral("金额小写=")) || l.startsWith(QStringLiteral("金额大写=")))
                l = l.left(l.indexOf(u'=') + 1)
                    + QStringLiteral("%1.%2").arg(1000 + i * 37).arg(i % 100, 2, 10, QChar(u'0'));
        // Setting the values, evaluating and taking the item values for each page fixes that
        // page's result in para.Pages before any timing starts.
        t.SetNameValues(lines);
        t.EvaluateAll();
        para.Pages.append(t.GetItemValues());
    }
    // The scheme is written to the ini file before the loop, so every session reads the PDF A4
    // scheme.
    zq::Settings(para.IniFileName).setPrintScheme(billbench::pdfA4Scheme());
    for (auto _ : state) {
        zqp::TZqPrintSession run(para);
        run.Prepare();
        para.OutputFile = dir.filePath(QStringLiteral("out.pdf"));
        run.Print();
    }
    // kIsRate divides by the measured time, so 100 pages per iteration become pages per second.
    state.counters["pages_per_s"] = benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Print100PagesToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Clones the detail invoice's grid item grids times under distinct names, renames each clone's
// value lines to match, and prints all the clones on a single page.
void BM_PrintGridsToPdf(benchmark::State& state)
{
    const int grids = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    QJsonObject json = QJsonDocument::fromJson(
                           zq::readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/detail-invoice.json")))
                           .object();
    QJsonArray items;
    QJsonObject grid;
    // If several items are grids, the last one is kept. If none is, grid stays an empty object.
    for (const QJsonValue& v : json[QStringLiteral("Items")].toArray())
        if (v.toObject()[QStringLiteral("Kind")].toString() == u"itGrid")
            grid = v.toObject();
    const QStringList sample = QString::fromUtf8(
                                   zq::readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/detail-invoice.values")))
                                   .split(u'\n', Qt::SkipEmptyParts);
    QStringList lines;
    for (int i = 0; i < grids; ++i) {
        const QString name = QStringLiteral("明细%1").arg(i);
        // Reassigning Name on the same object before each append gives every appended copy its own
        // name.
        grid[QStringLiteral("Name")] = name;
        items.append(grid);
        // l.mid(2) drops the two characters 明细, so for i = 0 a line 明细_0_1=… becomes 明细0_0_1=…,
        // which addresses the first copy.
        for (const QString& l : sample)
            if (l.startsWith(QStringLiteral("明细_")))
                lines.append(name + l.mid(2));
    }
    json[QStringLiteral("Items")] = items;
    json.remove(QStringLiteral("Expressions"));
    TZqTemplate t;
    TemplateFromJson(QJsonDocument(json).toJson(), t);
    zqp::TZqBPPrtPara para;
    para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
    para.TemplateFileName = dir.filePath(QStringLiteral("grids.tpl"));
    para.FormatFileName = dir.filePath(QStringLiteral("grids.sch"));
    t.SaveToFile(para.TemplateFileName);
    t.SetNameValues(lines);
    t.EvaluateAll();
    para.Pages.append(t.GetItemValues());
    zq::PrintScheme s = billbench::pdfA4Scheme();
    // The only change from the shared scheme: FeedPosition 0 instead of 1 for this run.
    s.FeedPosition = 0;
    zq::Settings(para.IniFileName).setPrintScheme(s);
    for (auto _ : state) {
        zqp::TZqPrintSession run(para);
        run.Prepare();
        para.OutputFile = dir.filePath(QStringLiteral("out.pdf"));
        run.Print();
    }
    // grids × iterations over the measured time gives grids per second. With Arg(250), one
    // iteration counts 250.
    state.counters["grids_per_s"] = benchmark::Counter(double(grids) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintGridsToPdf)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

// The QGuiApplication is created before benchmark::Initialize so the print code runs inside a GUI
// application. The offscreen platform is forced only when the environment names none.
int main(int argc, char** argv)
{
    // Listing the tests runs this too, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
