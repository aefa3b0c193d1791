// An invoice with a 500-row (and a 5,000-row) detail grid: amount = quantity x
// price on every row, a column total in the tail row and the total in capitals.
// The whole evaluation, and the formula work one typed quantity costs.
#include "model/ZqEdit.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"

#include <benchmark/benchmark.h>

namespace {

struct Invoice {
    TZqTemplate t;
    TZQGridEx* grid = nullptr;
    TZqEdit* capital = nullptr;
    int bodyRows;

    explicit Invoice(int rows = 500) : bodyRows(rows)
    {
        auto g = std::make_unique<TZQGridEx>();
        g->InitDefaults();
        g->SetNameRaw(QStringLiteral("明细"));
        g->InitGrid(4, 1 + bodyRows);
        g->SetTailRowCount(1);
        for (auto& row : g->Rows)
            for (auto& c : row->Cells)
                c->OnlyDigit = 1;
        grid = static_cast<TZQGridEx*>(t.AddItem(std::move(g)));
        auto e = std::make_unique<TZqEdit>();
        e->InitDefaults();
        e->SetNameRaw(QStringLiteral("合计大写"));
        e->OnlyDigit = 1;
        capital = static_cast<TZqEdit*>(t.AddItem(std::move(e)));
        t.AddFormula(QStringLiteral("[明细,D2]"), QStringLiteral("[明细,B2]*[明细,C2]"));
        t.AddFormula(QStringLiteral("[明细,D%1]").arg(bodyRows + 2), QStringLiteral("合计([明细,$D])"));
        t.AddFormula(QStringLiteral("合计大写"), QStringLiteral("[明细,D%1]").arg(bodyRows + 2));
        grid->ResetBodyRows(); // the row formula copied to every body row, as data entry does
        for (int r = 1; r <= bodyRows; ++r) {
            grid->Cell(1, r)->Text = QString::number(r % 17 + 1);
            grid->Cell(2, r)->Text = QString::number(r % 5 + 0.25);
        }
        t.EvaluateAll();
    }
};

void evaluateAll(benchmark::State& state, int rows)
{
    Invoice inv(rows);
    for (auto _ : state) {
        inv.t.EvaluateAll();
        benchmark::DoNotOptimize(inv.capital->Value);
    }
    state.counters["formulas"] = inv.t.ExpressionCount();
}
void BM_EvaluateAll(benchmark::State& state) { evaluateAll(state, 500); }
void BM_EvaluateAll5000(benchmark::State& state) { evaluateAll(state, 5000); }
BENCHMARK(BM_EvaluateAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateAll5000)->Unit(benchmark::kMillisecond);

// One keystroke: a quantity in the middle of the grid changes; its row amount,
// the total and the capital follow.
void propagateOneQuantity(benchmark::State& state, int rows)
{
    Invoice inv(rows);
    TZqGridCell* qty = inv.grid->Cell(1, rows / 2);
    int n = 0;
    for (auto _ : state) {
        inv.grid->SetCellText(qty, QString::number(++n % 90 + 10));
        benchmark::DoNotOptimize(inv.capital->Value);
    }
}
void BM_PropagateOneQuantity(benchmark::State& state) { propagateOneQuantity(state, 500); }
void BM_PropagateOneQuantity5000(benchmark::State& state) { propagateOneQuantity(state, 5000); }
BENCHMARK(BM_PropagateOneQuantity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PropagateOneQuantity5000)->Unit(benchmark::kMicrosecond);

} // namespace
