/*
 * Entry point of zqbp-batch: answers --version, prepares the environment for an offscreen Qt GUI
 * application, then hands the arguments after the verb to the handler that the verb names. A
 * handler's return value becomes the exit status. An Error or std::exception that a handler throws
 * is printed as one line on standard error and leaves the status at 1. The shared data connection
 * is closed before the application object is destroyed.
 */
#include "Commands.h"

#include "base/Error.h"
#include "store/Database.h"
#include "zqbp_version.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>

namespace {

// Printed to standard error, with status 1, when no verb is given or the verb is not in the table
// below.
const char* kUsage =
    "usage: zqbp-batch --version\n"
    "       zqbp-batch build TEMPLATE.json -o OUT.tpl\n"
    "       zqbp-batch dump TEMPLATE.tpl\n"
    "       zqbp-batch render TEMPLATE.tpl [-v VALUES] [--screen] [--dpi N] -o OUT.png|OUT.jpg|OUT.pdf\n"
    "       zqbp-batch eval TEMPLATE.tpl [-v VALUES] [--display]\n"
    "       zqbp-batch calc FORMULA [--var NAME=VALUE]...\n"
    "       zqbp-batch db init [--samples] [DATA_FOLDER] | db check [DATA_FOLDER]\n"
    "       zqbp-batch db init|check --server postgresql://USER@HOST:PORT/NAME\n"
    "       zqbp-batch db copy DATA_FOLDER --server postgresql://USER@HOST:PORT/NAME\n"
    "       zqbp-batch print TEMPLATE.tpl|ID [-v VALUES]... [--printer NAME | -o OUT.pdf] [--copies N] [--user NAME]\n"
    "       zqbp-batch users list | add NAME [--admin] | passwd NAME | remove NAME\n"
    "       zqbp-batch library dump [Templates.dat] | build JSON -o Templates.dat | add GROUP_PATH FILE.tpl --name NAME\n"
    "                  [--cheque] | group add|rename PATH NAME | group remove PATH | move PATH TARGET_GROUP_PATH\n"
    "                  | remove PATH|ID | export PATH|ID -o FILE.tpl | find WORDS... | tidy\n"
    "       zqbp-batch order TEMPLATE.tpl [--auto] [-o OUT.tpl]\n"
    "       zqbp-batch clip TEMPLATE.tpl NAME... -o BLOCK\n"
    "       zqbp-batch paste TEMPLATE.tpl BLOCK [--at X,Y] -o OUT.tpl\n"
    "       zqbp-batch bill save TEMPLATE [-v VALUES] --to FILE.sth [--name NAME] | dump FILE.sth | values FILE.sth N\n"
    "       zqbp-batch related list TEMPLATE_ID [-o FILE] | make SOURCE_ID TARGET_ID [-v VALUES]\n"
    "       zqbp-batch check TEMPLATE.tpl [--cheque]\n"
    "       zqbp-batch accounts list [-o FILE] | add NAME [--desc T] [--number T] [--bank T] [--company T]\n"
    "                  | edit ID [--name T] [--desc T] [--number T] [--bank T] [--company T] | remove ID\n"
    "       zqbp-batch cheques add ACCOUNT_ID --prefix P --first N --count K --template ID|PATH [--field NAME=VALUE]...\n"
    "                  [--allow-duplicates] | list ACCOUNT_ID [--where NAME OP VALUE]... [--min X] [--max Y]\n"
    "                  [--status WORD] [--date 全部|本年|本月|本日] [--from DATE] [--to DATE] [-o FILE]\n"
    "                  | void ID... | remove ID...\n"
    "       zqbp-batch props TEMPLATE.tpl ITEM [--set CAPTION=TEXT]... [-o OUT.tpl]\n"
    "       zqbp-batch records list --template ID|PATH [--from DATE] [--to DATE] [--user NAME]\n"
    "                  [--where NAME OP VALUE]... [--trash] [-o FILE] | void ID... | unvoid ID... | delete ID... | values ID\n"
    "       zqbp-batch pinyin TEXT\n"
    "       zqbp-batch preset tables [-o FILE] | list TABLE [--find TEXT] [-o FILE]\n"
    "       zqbp-batch batch TEMPLATE SHEET [--sheet N] [--rule ITEM=VALUE]... [--match-headings] [--printer NAME | -o OUT.pdf] [--user NAME]\n"
    "       zqbp-batch scan IMAGE [--dpi N] [--paper WxH] [--explain] [-o OUT.tpl]\n"
    "       zqbp-batch scan --device NAME [--dpi N] [--paper WxH] [--explain] [-o OUT.tpl] | scan --list-devices\n";

} // namespace

int main(int argc, char** argv)
{
    // --version is answered from argv alone, before any Qt object exists, and only when it is the
    // sole argument.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("zqbp-batch " ZQBP_VERSION);
        return 0;
    }
    // Rendering needs fonts, hence a GUI application; it never opens a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime directory, one is made under the temporary folder, named by user id, e.g.
    // zqbp-runtime-1000 for uid 1000. It is restricted to its owner before it is exported.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The per-user name keeps the users of one machine from sharing a directory. The
        // permissions are set even when the directory already existed.
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/zqbp-runtime-" + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(dir));
        QFile::setPermissions(QString::fromLocal8Bit(dir),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QGuiApplication app(argc, argv);
    // mid(1) drops the program name. The verb is then taken off the front, and the rest goes to
    // its handler.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const QString verb = args.takeFirst();
    using Run = std::function<int(const QStringList&)>;
    // Verbs match exactly and case-sensitively; each handler receives only the arguments after the
    // verb.
    const std::map<QString, Run> verbs = {
        // clang-format off
        {QStringLiteral("build"), zq::cli::runBuild},
        {QStringLiteral("dump"), zq::cli::runDump},
        {QStringLiteral("render"), zq::cli::runRender},
        {QStringLiteral("db"), zq::cli::runDb},
        {QStringLiteral("eval"), zq::cli::runEval},
        {QStringLiteral("calc"), zq::cli::runCalc},
        {QStringLiteral("print"), zq::cli::runPrint},
        {QStringLiteral("users"), zq::cli::runUsers},
        {QStringLiteral("library"), zq::cli::runLibrary},
        {QStringLiteral("order"), zq::cli::runOrder},
        {QStringLiteral("clip"), zq::cli::runClip},
        {QStringLiteral("paste"), zq::cli::runPaste},
        {QStringLiteral("bill"), zq::cli::runBill},
        {QStringLiteral("related"), zq::cli::runRelated},
        {QStringLiteral("check"), zq::cli::runCheck},
        {QStringLiteral("accounts"), zq::cli::runAccounts},
        {QStringLiteral("cheques"), zq::cli::runCheques},
        {QStringLiteral("props"), zq::cli::runProps},
        {QStringLiteral("records"), zq::cli::runRecords},
        {QStringLiteral("pinyin"), zq::cli::runPinyin},
        {QStringLiteral("preset"), zq::cli::runPreset},
        {QStringLiteral("batch"), zq::cli::runBatch},
        {QStringLiteral("scan"), zq::cli::runScan},
        // clang-format on
    };
    const auto it = verbs.find(verb);
    if (it == verbs.end()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // Stays 1 when the handler throws, so every reported error exits with status 1.
    int status = 1;
    try {
        status = it->second(args);
    } catch (const zq::Error& e) {
        // simplified collapses newlines and runs of spaces, so each error is one line on standard
        // error.
        zq::cli::err(e.message().simplified() + u'\n');
    } catch (const std::exception& e) {
        zq::cli::err(QString::fromLocal8Bit(e.what()).simplified() + u'\n');
    }
    // The shared connection goes before the application: Qt's SQL drivers die with it.
    zq::closeDataConnection();
    return status;
}
