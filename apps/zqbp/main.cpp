// The desktop program: one running copy per data folder, the database, the
// login, then the main window. `zqbp FILE.tpl` opens a template file in a tab.
// `zqbp --check-start` starts as a clerk would and ends once the main window
// is up: what an install is checked with, also without a display
// (QT_QPA_PLATFORM=offscreen).
#include "app/Branding.h"
#include "app/Login.h"
#include "app/Startup.h"
#include "app/ui/Application.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "base/AtomicFile.h"
#include "bills/ui/SubTableDialog.h"
#include "designer/ui/DesignerWindow.h"
#include "library/TemplateLibrary.h"
#include "library/ui/LibraryQuestions.h"
#include "model/DataSources.h"
#include "model/NameValues.h"
#include "platform/Fonts.h"
#include "platform/SingleInstance.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "view/ZqWnd.h"
#include "zqbp_version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void printLine(std::FILE* to, const QString& text)
{
    std::fputs((text + u'\n').toUtf8().constData(), to);
    std::fflush(to);
}

// --check-start: a question the program would ask in a window (a message box,
// the login) means the start did not reach the main window by itself. The
// question's text goes to standard error instead and the check fails, so an
// install is never reported sound while a window waits for an answer.
[[noreturn]] void failCheck(const QString& why)
{
    printLine(stderr, QStringLiteral("zqbp: 启动未到达主窗口：") + why);
    std::_Exit(1);
}

QString modalText(QWidget* modal)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        return box->text().simplified();
    return modal->windowTitle();
}

} // namespace

int main(int argc, char** argv)
{
    // The version needs no display: answered before the application connects to one.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::puts("zqbp " ZQBP_VERSION);
            return 0;
        }

    TZqApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zqbp"));
    QApplication::setApplicationVersion(QStringLiteral(ZQBP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("zqbp"));
    zq::installFontSubstitutions();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("填写并打印票据、支票等预印表单。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE.tpl"),
                                 QStringLiteral("在标签页中打开的模板文件，或模板列表中的模板（编号或“分组/名称”）"),
                                 QStringLiteral("[FILE.tpl...]"));
    const QCommandLineOption design(QStringLiteral("design"),
                                    QStringLiteral("在模板设计窗口中编辑模板文件，确认后写回"),
                                    QStringLiteral("FILE.tpl"));
    parser.addOption(design);
    const QCommandLineOption checkStart(
        QStringLiteral("check-start"),
        QStringLiteral("启动到主窗口并载入模板库后报告并退出（状态 0）；需要回答的窗口视为失败（状态 1）"));
    parser.addOption(checkStart);
    const QCommandLineOption values(QStringList{QStringLiteral("values")},
                                    QStringLiteral("命令行上的票据打开时填入此文件中的内容（每行“名称=值”）"),
                                    QStringLiteral("VALUES"));
    parser.addOption(values);
    parser.process(app);
    const bool checking = parser.isSet(checkStart);
    // An error that ends the start: in a window, or on standard error while checking.
    const auto startError = [checking](const QString& text) {
        if (checking)
            failCheck(text);
        QMessageBox::critical(nullptr, QStringLiteral("提示"), QStringLiteral("出现错误！\r\n") + text);
        return 1;
    };
    if (parser.isSet(design)) {
        // A template file designed on its own, outside any library.
        const QString file = parser.value(design);
        try {
            QByteArray bytes = QFileInfo::exists(file) ? zq::readWholeFile(file) : QByteArray();
            const TZqDataSources none;
            TLibraryWidgetQuestions ask;
            const auto storage = [&ask](TZqWnd& surface) { return RunSubTableOptions(surface, ask, surface.window()); };
            if (TZqBPDesign(nullptr, bytes, none, nullptr, storage))
                zq::writeFileAtomic(file, bytes);
        } catch (const std::exception& e) {
            return startError(QString::fromUtf8(e.what()));
        }
        return 0;
    }

    const zq::Branding branding = zq::Branding::load(zq::brandingFile());
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zqbp"), QIcon(QStringLiteral(":/zqbp.svg"))));
    QApplication::setApplicationDisplayName(QStringLiteral("系统登录"));

    // A later start hands its files to the running copy; they open there.
    QStringList handOver{QApplication::applicationFilePath()};
    for (const QString& f : parser.positionalArguments())
        handOver.append(QFileInfo(TemplateFileOfArgument(f, zq::dataFolder())).absoluteFilePath());

    // The session may end at any moment: before the main window exists there
    // is nothing to keep; after, it closes in order and writes its settings.
    TfrmMain* window = nullptr;
    zq::onTerminationRequest([&window] {
        if (window)
            window->EndSession();
        else
            std::exit(0);
    });

    zq::SingleInstance instance(zq::dataFolder());
    std::optional<zq::LoggedInUser> user;
    int pending = 0;
    QString pendingProblem;
    try {
        if (zq::HandOverToRunningCopy(instance, zq::Settings(), handOver)) {
            if (checking)
                failCheck(QStringLiteral("本数据文件夹已有运行中的程序，命令行已交给它。"));
            return 0;
        }
        user = zq::StartSession(
            [checking, &branding](zq::Database& db, zq::Settings& s) -> std::optional<zq::LoggedInUser> {
                if (checking) // the administrator without a window, as DefaultAdminLogin has it, or nothing
                    return zq::Login(db, s, []() -> std::optional<zq::TLoginUser> {
                        failCheck(QStringLiteral("需要在登录窗口中输入用户和密码。"));
                    });
                return RunLogin(db, s, nullptr, branding);
            },
            &pending, &pendingProblem);
    } catch (const std::exception& e) {
        return startError(QString::fromUtf8(e.what()));
    }
    if (!user)
        return 0;

    int rc = 0;
    {
        TfrmMain w(*user, branding);
        QApplication::setApplicationDisplayName(w.windowTitle());
        instance.OnActivate = [&w](const QStringList& args) { w.Activate(args); };
        window = &w;
        if (checking) {
            // Runs once the first show (theme, library, reopened bills) is
            // done, or inside the loop of a dialog that show opened.
            QTimer::singleShot(0, &w, [&w] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    failCheck(modalText(modal));
                if (!w.isVisible() || !w.FirstShowDone())
                    failCheck(QStringLiteral("主窗口没有显示。"));
                qsizetype filled = 0;
                for (const auto& b : w.OpenedTmpls())
                    filled += TfrmMain::HoldsTypedWork(*b) ? 1 : 0;
                printLine(stdout,
                          QStringLiteral("zqbp: 主窗口已打开：%1，用户 %2，模板库 %3 个模板，%4 张票据（%5 张已填写）")
                              .arg(w.windowTitle(), w.UserName())
                              .arg(w.LibraryTemplateCount())
                              .arg(w.OpenedTmpls().size())
                              .arg(filled));
                w.CloseWithoutQuestions();
            });
        }
        w.show();
        if (pending > 0)
            w.statusBar()->showMessage(QStringLiteral("上次未能保存的 %1 页打印记录已经保存。").arg(pending), 10000);
        if (!pendingProblem.isEmpty()) {
            if (checking)
                printLine(stderr, pendingProblem);
            else
                QMessageBox::warning(&w, QStringLiteral("提示"), pendingProblem);
        }
        // The bills named on the command line, filled from --values when given.
        std::vector<TZqNameValueLine> lines;
        if (parser.isSet(values)) {
            try {
                lines = ReadNameValueFile(parser.value(values));
            } catch (const std::exception& e) {
                return startError(QString::fromUtf8(e.what()));
            }
        }
        for (const QString& f : handOver.mid(1)) {
            const size_t before = w.OpenedTmpls().size();
            w.OpenTemplateFile(f);
            TOpenedTmpl* bill = w.ActiveBill();
            if (lines.empty() || !bill || w.OpenedTmpls().size() == before)
                continue;
            try {
                w.FillBill(*bill, lines);
            } catch (const std::exception& e) {
                return startError(QString::fromUtf8(e.what()));
            }
        }
        rc = QApplication::exec();
        window = nullptr;
    }
    zq::closeDataConnection();
    return rc;
}
