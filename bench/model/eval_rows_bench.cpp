// zqbp-batch eval on the detail-invoice sample grown to 4,000 body rows: the
// VALUES lines applied (every row's name, quantity and price), the row and
// total formulas run, the name=value lines read back. Linear in the rows.
#include "base/AtomicFile.h"
#include "model/NameValues.h"
#include "model/TemplateJson.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EvalDetailInvoiceRows(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    TZqTemplate sample;
    TemplateFromJson(zq::readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/detail-invoice.json")), sample);
    const QByteArray stream = [&] {
        auto* g = sample.GridByName(QStringLiteral("明细"));
        g->SetBodyRowCount(rows);
        return sample.SaveToStream();
    }();
    std::vector<TZqNameValueLine> lines;
    int no = 0;
    lines.push_back({++no, QStringLiteral("购货单位"), QStringLiteral("杭州西湖文具有限公司")});
    for (int r = 1; r <= rows; ++r) {
        lines.push_back({++no, QStringLiteral("明细_0_%1").arg(r), QStringLiteral("商品%1").arg(r)});
        lines.push_back({++no, QStringLiteral("明细_3_%1").arg(r), QString::number(r % 7 + 1)});
        lines.push_back({++no, QStringLiteral("明细_4_%1").arg(r), QStringLiteral("2.5")});
    }
    for (auto _ : state) {
        TZqTemplate t;
        t.LoadFromStream(stream);
        PrepareBill(t, lines);
        benchmark::DoNotOptimize(t.GetNameValues());
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_EvalDetailInvoiceRows)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
