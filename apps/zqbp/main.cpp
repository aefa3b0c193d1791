// The desktop program: one running copy per data folder, the database, the
// login, then the main window. `zqbp FILE.tpl` opens a template file in a tab.
#include "app/Branding.h"
#include "app/Startup.h"
#include "app/ui/Application.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "base/AtomicFile.h"
#include "designer/ui/DesignerWindow.h"
#include "model/DataSources.h"
#include "platform/Fonts.h"
#include "platform/SingleInstance.h"
#include "store/DataFolder.h"
#include "store/Database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

int main(int argc, char** argv)
{
    TZqApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zqbp"));
    QApplication::setApplicationVersion(QStringLiteral(ZQBP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("zqbp"));
    zq::installFontSubstitutions();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("填写并打印票据、支票等预印表单。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE.tpl"), QStringLiteral("在标签页中打开的模板文件"),
                                 QStringLiteral("[FILE.tpl...]"));
    const QCommandLineOption design(QStringLiteral("design"),
                                    QStringLiteral("在模板设计窗口中编辑模板文件，确认后写回"),
                                    QStringLiteral("FILE.tpl"));
    parser.addOption(design);
    parser.process(app);
    if (parser.isSet(design)) {
        // A template file designed on its own, outside any library.
        const QString file = parser.value(design);
        try {
            QByteArray bytes = QFileInfo::exists(file) ? zq::readWholeFile(file) : QByteArray();
            const TZqDataSources none;
            if (TZqBPDesign(nullptr, bytes, none))
                zq::writeFileAtomic(file, bytes);
        } catch (const std::exception& e) {
            QMessageBox::critical(nullptr, QStringLiteral("提示"),
                                  QStringLiteral("出现错误！\r\n") + QString::fromUtf8(e.what()));
            return 1;
        }
        return 0;
    }

    const zq::Branding branding = zq::Branding::load(zq::brandingFile());
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zqbp"), QIcon(QStringLiteral(":/zqbp.svg"))));
    QApplication::setApplicationDisplayName(QStringLiteral("系统登录"));

    // A later start hands its files to the running copy; they open there.
    QStringList handOver{QApplication::applicationFilePath()};
    for (const QString& f : parser.positionalArguments())
        handOver.append(QFileInfo(f).absoluteFilePath());

    // The session may end at any moment: before the main window exists there
    // is nothing to keep; after, it closes in order and writes its settings.
    TfrmMain* window = nullptr;
    zq::onTerminationRequest([&window] {
        if (window)
            window->CloseWithoutQuestions();
        else
            std::exit(0);
    });

    zq::SingleInstance instance(zq::dataFolder());
    std::optional<zq::LoggedInUser> user;
    int pending = 0;
    QString pendingProblem;
    try {
        if (zq::HandOverToRunningCopy(instance, zq::Settings(), handOver))
            return 0;
        user = zq::StartSession([](zq::Database& db, zq::Settings& s) { return RunLogin(db, s); }, &pending,
                                &pendingProblem);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("提示"),
                              QStringLiteral("出现错误！\r\n") + QString::fromUtf8(e.what()));
        return 1;
    }
    if (!user)
        return 0;

    int rc = 0;
    {
        TfrmMain w(*user, branding);
        QApplication::setApplicationDisplayName(w.windowTitle());
        instance.OnActivate = [&w](const QStringList& args) { w.Activate(args); };
        window = &w;
        w.show();
        if (pending > 0)
            w.statusBar()->showMessage(QStringLiteral("上次未能保存的 %1 页打印记录已经保存。").arg(pending), 10000);
        if (!pendingProblem.isEmpty())
            QMessageBox::warning(&w, QStringLiteral("提示"), pendingProblem);
        for (const QString& f : handOver.mid(1))
            w.OpenTemplateFile(f);
        rc = QApplication::exec();
        window = nullptr;
    }
    zq::closeDataConnection();
    return rc;
}
