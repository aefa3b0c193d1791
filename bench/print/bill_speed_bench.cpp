// Print speed against its floor: 1,000 A4 pages of a bill with eight text
// edits (wrapped and shrunk to fit, the edit's default) and a Code 39 barcode,
// printed through the real print run to the PDF target; and the same page
// content drawn by a plain QPdfWriter program (one drawText per value, the
// bars as fillRects), which is as fast as Qt's PDF engine goes. Both report
// pages per second and the peak resident memory of their run; the goal is the
// print run within twice the floor's time.
#include "BillBench.h"
#include "base/Rounding.h"
#include "model/ZqBarcode.h"
#include "model/ZqEdit.h"
#include "model/ZqTemplate.h"
#include "platform/Fonts.h"
#include "platform/RecordingCanvas.h"
#include "print/PrintRun.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zq;
using namespace billbench;

namespace {

QList<zqp::TZqPage> makePages(TZqTemplate& t)
{
    QList<zqp::TZqPage> pages;
    for (int i = 0; i < kPages; ++i) {
        QStringList lines;
        for (int b = 0; b < int(std::size(kBoxes)); ++b)
            lines << QString::fromUtf16(kBoxes[b].name) + u'=' + valueOf(b, i);
        lines << QStringLiteral("条码=") + valueOf(7, i);
        t.SetNameValues(lines);
        t.EvaluateAll();
        pages.append(t.GetItemValues());
    }
    return pages;
}

// Peak resident memory since the last reset, in MB; resetting makes each
// benchmark report its own peak.
double peakRssMb(bool reset)
{
    QFile status(QStringLiteral("/proc/self/status"));
    double kb = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                kb = line.mid(6).trimmed().split(' ').value(0).toDouble();
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    return kb / 1024;
}

void report(benchmark::State& state)
{
    state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = peakRssMb(false);
}

void BM_PrintRun1000Pages(benchmark::State& state)
{
    installFontSubstitutions();
    QTemporaryDir dir;
    TZqTemplate t;
    makeBill(t);
    zqp::TZqBPPrtPara para;
    para.IniFileName = dir.filePath(QStringLiteral("config.ini"));
    para.TemplateFileName = dir.filePath(QStringLiteral("bill.tpl"));
    para.FormatFileName = dir.filePath(QStringLiteral("bill.sch"));
    para.OutputFile = dir.filePath(QStringLiteral("out.pdf"));
    t.SaveToFile(para.TemplateFileName);
    para.Pages = makePages(t);
    Settings(para.IniFileName).setPrintScheme(billbench::pdfA4Scheme());
    peakRssMb(true);
    for (auto _ : state) {
        zqp::TZqPrintSession run(para);
        run.Prepare();
        run.Print();
    }
    report(state);
}

// The floor: the same texts in the same fonts at the same places, each value
// one drawText, and the barcode's fills and text as the item places them. All
// of it is worked out before the clock starts, so only Qt's drawing is timed.
void BM_QPdfWriterFloor1000Pages(benchmark::State& state)
{
    installFontSubstitutions();
    QTemporaryDir dir;
    TZqTemplate t;
    makeBill(t);
    auto* barcode = static_cast<TZqBarcode*>(t.Item(int(std::size(kBoxes))));
    std::vector<QFont> fonts;
    for (const Box& b : kBoxes)
        fonts.push_back(toQFont(ItemFont(QStringLiteral("宋体"), b.fontSize, false, false)));
    struct Page {
        QStringList values;
        std::vector<std::pair<QRect, QColor>> fills;
        QString code;
        QPoint codeAt;
    };
    std::vector<Page> pages(kPages);
    QFont codeFont;
    for (int i = 0; i < kPages; ++i) {
        for (int b = 0; b < int(std::size(kBoxes)); ++b)
            pages[size_t(i)].values << valueOf(b, i);
        barcode->SetValue(valueOf(7, i));
        RecordingCanvas rec;
        barcode->Draw(rec, dmPrint, QRect(0, 0, 794, 1123), 0, 0);
        for (const RecordingCanvas::Op& op : rec.ops()) {
            if (op.kind == RecordingCanvas::Kind::Fill)
                pages[size_t(i)].fills.emplace_back(op.rect, toQColor(op.state.brush.color));
            else if (op.kind == RecordingCanvas::Kind::Text) {
                pages[size_t(i)].code = op.text;
                pages[size_t(i)].codeAt = op.points[0] + QPoint(0, 10);
                codeFont = toQFont(op.state.font);
            }
        }
    }
    peakRssMb(true);
    for (auto _ : state) {
        QPdfWriter w(dir.filePath(QStringLiteral("floor.pdf")));
        w.setResolution(1200);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        p.scale(1200 / 96.0, 1200 / 96.0);
        for (int i = 0; i < kPages; ++i) {
            if (i > 0)
                w.newPage();
            const Page& pg = pages[size_t(i)];
            for (int b = 0; b < int(std::size(kBoxes)); ++b) {
                p.setFont(fonts[size_t(b)]);
                p.drawText(QPointF(kBoxes[b].x, kBoxes[b].y + 12), pg.values[b]);
            }
            for (const auto& [r, c] : pg.fills)
                p.fillRect(r, c);
            p.setFont(codeFont);
            p.drawText(pg.codeAt, pg.code);
        }
    }
    report(state);
}

BENCHMARK(BM_QPdfWriterFloor1000Pages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PrintRun1000Pages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
