// Print speed against its floor: 1,000 A4 pages of a bill with eight text
// edits (wrapped and shrunk to fit, the edit's default) and a Code 39 barcode,
// printed through the real print run to the PDF target; and the same page
// content drawn by a plain QPdfWriter program (one drawText per value, the
// bars as fillRects), which is as fast as Qt's PDF engine goes. Both report
// pages per second and the peak resident memory of their run; the goal is the
// print run within twice the floor's time.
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

namespace {

constexpr int kPages = 1000;

struct Box {
    const char16_t* name;
    int x, y, w, h;
    int fontSize; // points, negative as the edit stores it
};
// An A4 delivery note: 794 x 1123 template pixels.
constexpr Box kBoxes[] = {
    {u"收货单位", 120, 100, 300, 40, -12}, {u"地址", 120, 150, 400, 40, -10}, {u"电话", 120, 200, 200, 24, -10},
    {u"货物", 120, 240, 500, 60, -10},     {u"金额", 520, 100, 200, 30, -14}, {u"日期", 520, 200, 160, 24, -10},
    {u"备注", 120, 320, 560, 60, -10},     {u"单号", 520, 150, 200, 24, -10},
};

QString valueOf(int box, int page)
{
    switch (box) {
    case 0: return QStringLiteral("第%1电子科技有限公司").arg(page % 37 + 1);
    case 1: return QStringLiteral("碧波路%1号%2室").arg(page % 900 + 100).arg(page % 50 + 200);
    case 2: return QStringLiteral("021-5888%1").arg(1000 + page % 9000);
    case 3: return QStringLiteral("复印纸%1箱，中性笔%2支").arg(page % 20 + 1).arg(page % 100 + 10);
    case 4: return QStringLiteral("¥%1.%2").arg(1000 + page * 37 % 90000).arg(page % 100, 2, 10, QChar(u'0'));
    case 5:
        return QStringLiteral("2026-%1-%2")
            .arg(page % 12 + 1, 2, 10, QChar(u'0'))
            .arg(page % 28 + 1, 2, 10, QChar(u'0'));
    case 6: return QStringLiteral("收货后三日内核对，第%1批").arg(page + 1);
    default: return QStringLiteral("SO%1").arg(page % 1000000, 6, 10, QChar(u'0'));
    }
}

void makeBill(TZqTemplate& t)
{
    t.TempWidth = 794;
    t.TempHeight = 1123;
    for (const Box& b : kBoxes) {
        auto it = CreateItem(itEdit, true);
        it->SetNameRaw(QString::fromUtf16(b.name));
        it->XPos = b.x;
        it->YPos = b.y;
        it->Width = b.w;
        it->Height = b.h;
        static_cast<TZqEdit*>(t.AddItem(std::move(it)))->FontSize = b.fontSize;
    }
    auto bc = CreateItem(itBarcod, true);
    bc->SetNameRaw(QStringLiteral("条码"));
    bc->XPos = 120;
    bc->YPos = 420;
    bc->Width = 320;
    bc->Height = 80;
    auto* barcode = static_cast<TZqBarcode*>(t.AddItem(std::move(bc)));
    barcode->Typ = bcCode39;
}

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
    PrintScheme s;
    s.PrinterName = QString::fromUtf16(zqp::kPdfTarget);
    s.AutoPaper = false;
    s.PaperName = QStringLiteral("A4");
    s.Orientation = 1;
    s.FeedPosition = 1;
    Settings(para.IniFileName).setPrintScheme(s);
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
