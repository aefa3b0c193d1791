// Cold start of zqbp on a data folder with a library of 1,000 templates and
// five bills of the last session to reopen (goal: main window shown within
// 300 ms). Two parts, because a process cannot be timed to a window from
// outside without a hook in the program:
//   BM_ProcessToListening  the real zqbp from exec until it answers on its
//                          single-instance socket (loading, Qt start-up,
//                          settings, the single-instance step);
//   BM_SessionToWindow     the rest in process: database, login, the main
//                          window made, shown, the library listed and the
//                          five bills opened and reset, the first paint done.
#include "app/Startup.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Questions.h"
#include "base/AtomicFile.h"
#include "model/TemplateJson.h"
#include "platform/Fonts.h"
#include "platform/SingleInstance.h"
#include "store/DataFolder.h"
#include "store/Settings.h"

#include <QApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

QApplication& app()
{
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_startup";
        static char* argv[] = {name, nullptr};
        auto* p = new QApplication(argc, argv);
        zq::installFontSubstitutions();
        return p;
    }();
    return *a;
}

// The data folder: 1,000 copies of the invoice sample and five of them reopened.
const QString& dataFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString f = dir.path() + QStringLiteral("/Data");
        qputenv("ZQBP_DATA", f.toUtf8());
        zq::prepareDataFolder();
        QFile json(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json"));
        json.open(QIODevice::ReadOnly);
        TZqTemplate t;
        TemplateFromJson(json.readAll(), t);
        const QByteArray bytes = t.SaveToStream();
        QStringList recent;
        for (int i = 0; i < 1000; ++i) {
            const QString id = QStringLiteral("票据%1").arg(i, 4, 10, QLatin1Char('0'));
            zq::writeFileAtomic(f + u'/' + id + QStringLiteral(".tpl"), bytes);
            if (i % 200 == 0)
                recent.append(id);
        }
        zq::Settings().setRecentTemplates(recent);
        zq::closeDataConnection();
        return f;
    }();
    return folder;
}

class Silent : public TMainQuestions {
public:
    void ShowInfo(const QString& t) override { qFatal("unexpected message: %s", qPrintable(t)); }
    bool AskYesNo(const QString&) override { return true; }
    void ShowErrorText(const QString& t) override { ShowInfo(t); }
    bool InputValue(const QString&, QString&, bool) override { return false; }
    std::optional<QString> PickDate(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> PickLimit(const QString&) override { return std::nullopt; }
};

void BM_SessionToWindow(benchmark::State& state)
{
    app();
    dataFolder();
    Silent q;
    for (auto _ : state) {
        const auto user = zq::StartSession([](zq::Database& db, zq::Settings& s) { return RunLogin(db, s); });
        TfrmMain w(*user, zq::Branding(), &q);
        w.resize(1280, 820);
        w.show();
        w.grab(); // the first paint of the window and the active bill
        if (w.Tabs()->count() != 5)
            state.SkipWithError("the five bills were not reopened");
        state.PauseTiming();
        w.CloseWithoutQuestions();
        zq::closeDataConnection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SessionToWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ProcessToListening(benchmark::State& state)
{
    app();
    const QString data = dataFolder();
    const QString server = zq::SingleInstance::serverNameFor(data);
    for (auto _ : state) {
        QProcess p;
        p.setProgram(QStringLiteral(ZQBP_EXE));
        p.start();
        bool up = false;
        while (!up && p.state() != QProcess::NotRunning) {
            QLocalSocket s;
            s.connectToServer(server);
            up = s.waitForConnected(5);
            if (!up)
                QThread::usleep(500);
        }
        state.PauseTiming();
        if (!up)
            state.SkipWithError("zqbp did not start");
        p.terminate();
        p.waitForFinished(10000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProcessToListening)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
