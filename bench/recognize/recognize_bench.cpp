// Seconds per page of form recognition, for each way the form set is
// scanned: clean at 300 dpi, skewed at 200 dpi on a larger bed, and a noisy,
// blurred, unevenly lit 300 dpi JPEG. A page is decoding the file, finding and
// straightening the paper, finding the places, reading the labels and building
// the template. The language packs are loaded once, as the program does.
#include "FormPainter.h"
#include "Scorer.h"
#include "model/ZqTemplate.h"
#include "recognize/FormTemplate.h"
#include "recognize/Ocr.h"
#include "recognize/Recognizer.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <map>

using namespace zq::testforms;

namespace {

zq::rec::TextReader& reader()
{
    static zq::rec::TextReader r;
    return r;
}

const std::vector<QByteArray>& scans(ScanKind kind)
{
    static std::map<ScanKind, std::vector<QByteArray>> cache;
    auto& v = cache[kind];
    if (v.empty())
        for (const QString& name : FormNames())
            v.push_back(SimulateScan(LoadDescription(name), kind));
    return v;
}

void recognizePages(benchmark::State& state, ScanKind kind)
{
    const auto& files = scans(kind);
    reader();
    size_t pages = 0;
    for (auto _ : state) {
        for (const QByteArray& file : files) {
            const zq::rec::Recognition r = zq::rec::Recognize(zq::rec::DecodeScan(file, QStringLiteral("scan")), {},
                                                              &reader());
            TZqTemplate t;
            benchmark::DoNotOptimize(zq::rec::BuildTemplate(r, t));
            ++pages;
        }
    }
    state.counters["s_per_page"] = benchmark::Counter(double(pages),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RecognizeClean(benchmark::State& s) { recognizePages(s, ScanKind::Clean); }
void BM_RecognizeSkewed(benchmark::State& s) { recognizePages(s, ScanKind::Skewed); }
void BM_RecognizeNoisy(benchmark::State& s) { recognizePages(s, ScanKind::Noisy); }

// Loading the Chinese language pack, once per program.
void BM_LoadLanguagePacks(benchmark::State& s)
{
    for (auto _ : s) {
        zq::rec::TextReader r;
        benchmark::DoNotOptimize(r.Ready());
    }
}

} // namespace

BENCHMARK(BM_RecognizeClean)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_RecognizeSkewed)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_RecognizeNoisy)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_LoadLanguagePacks)->Unit(benchmark::kMillisecond)->Iterations(3);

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
