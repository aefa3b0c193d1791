// A picture of the main window: the sample library in the template list and
// three bills of the last session reopened and filled in with the samples'
// values, grabbed into the PNG named on the command line.
#include "app/ui/MainWindow.h"
#include "app/ui/Questions.h"
#include "library/SampleLibrary.h"
#include "library/TemplateLibrary.h"
#include "model/TemplateJson.h"
#include "platform/Fonts.h"
#include "store/DataFolder.h"
#include "store/Settings.h"
#include "view/Messages.h"
#include "view/ZqBPInput.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Nothing may wait for an answer here: every message goes to the terminal.
class Say : public TMainQuestions {
public:
    void ShowInfo(const QString& t) override { qWarning("%s", qPrintable(t)); }
    bool AskYesNo(const QString& t) override
    {
        ShowInfo(t);
        return false;
    }
    void ShowErrorText(const QString& t) override { ShowInfo(t); }
    bool InputValue(const QString& t, QString&, bool) override
    {
        ShowInfo(t);
        return false;
    }
    std::optional<QString> PickDate(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> PickLimit(const QString&) override { return std::nullopt; }
};

const QString kSamples = QStringLiteral(ZQBP_SOURCE_DIR "/samples/");

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zq::installFontSubstitutions();
    if (argc < 2)
        qFatal("usage: zqbp_app_main_window_shot OUT.png");
    QTemporaryDir dir;
    qputenv("ZQBP_DATA", (dir.path() + QStringLiteral("/Data")).toUtf8());
    // The first run's data folder: the sample library.
    zq::prepareLibraryDataFolder();
    TZqLibrary lib(zq::dataFolder());
    lib.Load();
    auto idOf = [&](const char* path) { return lib.FindByPath(QString::fromUtf8(path))->FileName; };
    zq::Settings().setRecentTemplates(
        {idOf("发票/商业销售统一发票"), idOf("物流/快递运单"), idOf("银行票据/转账支票")});

    const zq::Branding branding = zq::Branding::load(QStringLiteral(ZQBP_SOURCE_DIR "/apps/zqbp/zqbp.oi"));
    zqv::SetMessageHook([](zqv::TZqMsgKind, const QString& t) { qWarning("%s", qPrintable(t)); });
    Say say;
    TfrmMain w(zq::LoggedInUser{QString::fromUtf16(zq::kFirstAdminName), true}, branding, &say);
    w.resize(1280, 820);
    w.show();
    // Fill each reopened bill with its sample's values.
    const char* values[] = {"invoice", "waybill", "cheque"};
    for (size_t i = 0; i < w.OpenedTmpls().size() && i < 3; ++i) {
        const QString text = QString::fromUtf8(read(kSamples + QLatin1String(values[i]) + QStringLiteral(".values")));
        try {
            w.OpenedTmpls()[i]->Input->SetNameValues(text.split(u'\n', Qt::SkipEmptyParts));
        } catch (const std::exception& e) {
            qWarning("%s: %s", values[i], e.what());
        }
    }
    w.Tabs()->setCurrentIndex(2);
    QTimer::singleShot(300, &app, [&] {
        w.grab().save(QString::fromLocal8Bit(argv[1]));
        w.CloseWithoutQuestions();
        app.quit();
    });
    return QApplication::exec();
}
