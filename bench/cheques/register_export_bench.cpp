// Exporting 100,000 register rows as the register's "导出记录" does, to a
// workbook and to CSV. Peak memory is the process's maximum resident size:
// run one benchmark per process (--benchmark_filter) to read it per format.
#include "cheques/ChequeBook.h"
#include "sheets/GridExport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace zq;

namespace {

// Builds the 100,000 rows once and keeps the model for the whole process. The rowCount check skips
// rebuilding on later calls, so only the first benchmark pays for it, and outside its timed loop.
const TChequeBookModel& registerOf100k()
{
    static TChequeBookModel model;
    if (model.rowCount() == 0) {
        QList<TCheque> rows;
        rows.reserve(100000);
        // Statuses cycle by i%4, dates by i%365 and payees by i%97, so the cells vary. Row i=5
        // gets status "01", the sixth day of the year, payee suffix 5 and amount 5*12.34=61.7.
        const char16_t* statuses[] = {u"00", u"01", u"02", u"10"};
        for (int i = 0; i < 100000; ++i) {
            TCheque c;
            c.ID = i + 1;
            c.TemplateName = u"转账支票"_qs;
            c.TemplateId = u"T1"_qs;
            c.Number = QStringLiteral("BA%1").arg(i, 8, 10, QChar(u'0'));
            c.Date = QDate(2026, 1, 1).addDays(i % 365);
            c.Payee = QStringLiteral("上海浦江贸易有限公司%1").arg(i % 97);
            c.Amount = (i % 1000) * 12.34;
            c.Purpose = u"货款"_qs;
            c.Limit = u"万"_qs;
            c.Password = QStringLiteral("%1").arg(835022164471LL + i);
            c.Status = QString::fromUtf16(statuses[i % 4]);
            c.Taker = u"张三"_qs;
            rows.append(c);
        }
        model.Reset(rows);
    }
    return model;
}

void exportAs(benchmark::State& state, TExportFormat format, const char* ext)
{
    const TChequeBookModel& model = registerOf100k();
    QTemporaryDir dir;
    TExportOptions o;
    o.Title = u"支票簿(基本户)"_qs;
    o.NumberFormats = model.NumberFormats();
    for (auto _ : state)
        ExportTable(model, dir.filePath(QStringLiteral("out.") + QLatin1String(ext)), format, o);
    // ru_maxrss is the peak of the whole process, including the model above and any benchmark run
    // earlier. Hence one benchmark per process; the value is in kilobytes on Linux.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
    state.counters["rows"] = model.rowCount();
}

void BM_RegisterToWorkbook(benchmark::State& state) { exportAs(state, TExportFormat::Workbook, "xlsx"); }
void BM_RegisterToCsv(benchmark::State& state) { exportAs(state, TExportFormat::Csv, "csv"); }

} // namespace

BENCHMARK(BM_RegisterToWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RegisterToCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
