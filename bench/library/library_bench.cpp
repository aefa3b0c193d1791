// A large library: 10,000 templates in 500 groups (20 each, the groups in 25
// folders of 20). Reading Templates.dat, and reading it plus filling the
// panel's tree, which is when the user can start to work.
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryTree.h"

#include "base/AtomicFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Creates one QApplication on the first call and keeps it for the whole process. The offscreen
// platform is set before construction so widgets can be shown without a display. argc and argv are
// static because QApplication requires them to stay valid for its lifetime.
QApplication& app()
{
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_library";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *a;
}

// The data folder with the large library, written once.
QString folder()
{
    // Static, so the directory and Templates.dat inside it live until exit and every benchmark
    // reads the same library.
    static QTemporaryDir dir;
    // Runs once. The loops make 25 × 20 groups of 20 templates, so n runs from 0 to 9,999. Every
    // hundredth template (n = 0, 100, 200 …) is marked IsMyTemplate and given an alias.
    static const bool made = [] {
        TZqNode root(nullptr, nkRoot, QStringLiteral("模板列表"));
        int n = 0;
        for (int f = 0; f < 25; ++f) {
            TZqNode* folderNode = root.Append(
                std::make_unique<TZqNode>(&root, nkGroup, QStringLiteral("部门%1").arg(f)));
            for (int g = 0; g < 20; ++g) {
                TZqNode* group = folderNode->Append(
                    std::make_unique<TZqNode>(folderNode, nkGroup, QStringLiteral("客户分组%1").arg(g)));
                for (int t = 0; t < 20; ++t, ++n) {
                    auto tpl = std::make_unique<TZqNode>(group, nkTemplate, QStringLiteral("增值税专用发票%1").arg(n));
                    tpl->FileName = NewTemplateId();
                    tpl->IsMyTemplate = n % 100 == 0;
                    tpl->Alias = tpl->IsMyTemplate ? QStringLiteral("常用%1").arg(n) : QString();
                    group->Append(std::move(tpl));
                }
            }
        }
        zq::writeFileAtomic(dir.path() + QStringLiteral("/Templates.dat"), WriteLibrary(root));
        return true;
    }();
    (void)made;
    return dir.path();
}

void BM_LoadLibrary(benchmark::State& state)
{
    const QString dir = folder();
    for (auto _ : state) {
        // A fresh library on each iteration, so every run reads Templates.dat again instead of
        // reusing a loaded tree.
        TZqLibrary lib(dir);
        lib.Load();
        benchmark::DoNotOptimize(lib.Root());
    }
}
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);

void BM_LoadAndFillTree(benchmark::State& state)
{
    // app() must run before the QTreeWidget is constructed, because widgets need a QApplication.
    app();
    const QString dir = folder();
    QTreeWidget tree;
    tree.resize(260, 700);
    tree.show();
    for (auto _ : state) {
        TZqLibrary lib(dir);
        lib.Load();
        FillTree(&tree, lib.Root(), true);
        QApplication::processEvents(); // the first paint of the filled tree
        benchmark::DoNotOptimize(tree.topLevelItem(0));
        // Clearing is kept out of the timing, so every iteration starts from an empty tree and
        // only the load, the fill and the paint are counted.
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAndFillTree)->Unit(benchmark::kMillisecond);

void BM_FindTemplates(benchmark::State& state)
{
    // Loaded once before the loop, so only FindTemplates is timed.
    TZqLibrary lib(folder());
    lib.Load();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindTemplates(*lib.Root(), QStringLiteral("专用 zy 999")));
}
BENCHMARK(BM_FindTemplates)->Unit(benchmark::kMillisecond);

// One change: re-read check, write aside, rename.
void BM_AddGroupAndSave(benchmark::State& state)
{
    TZqLibrary lib(folder());
    lib.Load();
    const TZqNode* where = lib.FindByPath(QStringLiteral("部门0"));
    for (auto _ : state) {
        // Only AddGroup is timed. Removing the group restores the library for the next iteration,
        // and where is looked up again after the removal instead of reusing the earlier pointer.
        const TZqNode* g = lib.AddGroup(where, QStringLiteral("临时"));
        state.PauseTiming();
        lib.RemoveGroup(g);
        where = lib.FindByPath(QStringLiteral("部门0"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddGroupAndSave)->Unit(benchmark::kMillisecond);

} // namespace
