// The desktop program from outside: the real zqbp started offscreen on a
// fresh data folder, a second start handing over, the session end writing
// the open bills back; then the fill-in cycle of a library bill through the
// same start-up steps, printed to the PDF target and read back from Data.db.
#include "BillFixture.h"
#include "ScriptedQuestions.h"

#include "app/Startup.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "library/SampleLibrary.h"
#include "platform/SingleInstance.h"
#include "print/ZqPrinters.h"
#include "records/PrintRecords.h"
#include "store/Settings.h"
#include "view/ZqBPInput.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <functional>

using namespace zq;
using namespace apptest;

namespace {

class Program {
public:
    explicit Program(const QString& data, const QStringList& args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZQBP_DATA"), data);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(ZQBP_EXE));
        p.setArguments(args);
        p.start();
        p.waitForStarted(10000);
    }
    ~Program()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    QProcess p;
};

// The running copy answers on its socket once it is past the single-instance step.
bool waitForListening(const QString& data, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QLocalSocket s;
        s.connectToServer(SingleInstance::serverNameFor(data));
        if (s.waitForConnected(200)) {
            s.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

TEST(EndToEnd, SecondStartHandsOverAndTheSessionEndKeepsTheOpenBills)
{
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/Data"); // the first run makes it
    {
        Program first(data);
        ASSERT_TRUE(waitForListening(data)) << first.p.readAllStandardError().toStdString();
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(data + QStringLiteral("/Data.db")) && t.elapsed() < 10000)
            QThread::msleep(50);
        EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Data.db")));

        Program second(data);
        ASSERT_TRUE(second.p.waitForFinished(10000));
        EXPECT_EQ(second.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.p.exitCode(), 0);
        EXPECT_EQ(first.p.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first.p.processId()), SIGTERM);
        ASSERT_TRUE(first.p.waitForFinished(10000));
        EXPECT_EQ(first.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.p.exitCode(), 0);
    }
    const Settings settings(data + QStringLiteral("/config.ini"));
    EXPECT_EQ(settings.get(settings::ShowTmplLstWidth), 180);

    // A library bill and the last session naming it and a deleted one: the
    // program reopens the bill and writes exactly it back at the session end.
    writeBill(data + QStringLiteral("/甲.tpl"));
    settings.setRecentTemplates({QStringLiteral("已删除"), QStringLiteral("甲")});
    {
        Program again(data);
        ASSERT_TRUE(waitForListening(data));
        QThread::msleep(300);
        ::kill(static_cast<pid_t>(again.p.processId()), SIGTERM);
        ASSERT_TRUE(again.p.waitForFinished(10000));
        EXPECT_EQ(again.p.exitCode(), 0);
    }
    EXPECT_EQ(settings.recentTemplates(), QStringList{QStringLiteral("甲")});

    // With several copies allowed, a second start runs on its own.
    settings.set(settings::IterativeExec, true);
    {
        Program a(data), b(data);
        QThread::msleep(1500);
        EXPECT_EQ(a.p.state(), QProcess::Running);
        EXPECT_EQ(b.p.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(a.p.processId()), SIGTERM);
        ::kill(static_cast<pid_t>(b.p.processId()), SIGTERM);
        EXPECT_TRUE(a.p.waitForFinished(10000));
        EXPECT_TRUE(b.p.waitForFinished(10000));
    }
}

// `zqbp --check-start` is how an install is checked without a display: it
// passes only once the main window is up with its library, and any question a
// window would ask instead (an error, the login, a library it cannot read)
// fails it on standard error rather than waiting for an answer nobody gives.
TEST(EndToEnd, CheckStartPassesOnlyWhenTheMainWindowOpensByItself)
{
    struct Case {
        const char* what;
        std::function<void(const QString& data)> prepare; // before the start; the folder may not exist
        int status;
        const char* said; // on standard output (status 0) or standard error
    };
    const auto writeFile = [](const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto firstRun = [](const QString& data) {
        Program p(data, {QStringLiteral("--check-start")});
        ASSERT_TRUE(p.p.waitForFinished(30000));
        ASSERT_EQ(p.p.exitCode(), 0) << p.p.readAllStandardError().toStdString();
    };
    const Case cases[] = {
        {"the first run", [](const QString&) {}, 0, "模板库 6 个模板，0 张票据"},
        {"a database that is not one",
         [&](const QString& data) { writeFile(data + QStringLiteral("/Data.db"), QByteArray(4096, 'x')); }, 1,
         "无法打开数据库"},
        {"a login that needs a password",
         [&](const QString& data) {
             firstRun(data);
             Settings(data + QStringLiteral("/config.ini")).set(settings::DefaultAdminLogin, false);
         },
         1, "登录窗口"},
        {"a damaged library",
         [&](const QString& data) {
             firstRun(data);
             writeFile(data + QStringLiteral("/Templates.dat"), QByteArray("\x05\x00\x00\x00ab", 6));
         },
         1, "Templates.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString data = dir.path() + QStringLiteral("/Data");
        c.prepare(data);
        Program p(data, {QStringLiteral("--check-start")});
        ASSERT_TRUE(p.p.waitForFinished(30000)) << "still waiting: a window asks a question";
        const QString out = QString::fromUtf8(p.p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.p.readAllStandardError());
        EXPECT_EQ(p.p.exitCode(), c.status) << out.toStdString() << err.toStdString();
        EXPECT_TRUE((c.status == 0 ? out : err).contains(QString::fromUtf8(c.said)))
            << out.toStdString() << err.toStdString();
        if (c.status == 0)
            EXPECT_TRUE(out.startsWith(QStringLiteral("zqbp: 主窗口已打开"))) << out.toStdString();
        else
            EXPECT_FALSE(out.contains(QStringLiteral("主窗口已打开")));
    }

    // A running copy takes the command line: the check did not start anything itself.
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/Data");
    Program running(data);
    ASSERT_TRUE(waitForListening(data));
    Program check(data, {QStringLiteral("--check-start")});
    ASSERT_TRUE(check.p.waitForFinished(30000));
    EXPECT_EQ(check.p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(check.p.readAllStandardError()).contains(QStringLiteral("运行中的程序")));
}

// The folder scripts/run.sh makes (zqbp-batch db init --samples) as a clerk
// starts on it: the library holds the samples, the invoice computes its rows,
// total and amount in words from the typed quantities and prices, and the
// bill typed into comes back with its values after a SIGKILL.
TEST(EndToEnd, TheRunScriptsFolderComputesAndKeepsTypedWorkThroughAKill)
{
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/Data");
    QProcess init;
    init.start(QStringLiteral(ZQBP_BATCH_EXE),
               {QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--samples"), data});
    ASSERT_TRUE(init.waitForFinished(30000));
    ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();

    const QString rows = dir.path() + QStringLiteral("/rows.values");
    {
        QFile f(rows);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("购货单位=杭州西湖文具有限公司\n数量1=20\n单价1=128.5\n数量2=150\n单价2=2.8\n");
    }
    const auto draftValues = [&data]() {
        QHash<QString, QString> values;
        const QStringList files = QDir(data).entryList({QStringLiteral("OpenBills-*.json")});
        if (files.size() != 1)
            return values;
        QFile f(data + u'/' + files[0]);
        if (!f.open(QIODevice::ReadOnly))
            return values;
        const QJsonArray bills = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("Bills")).toArray();
        for (const QJsonValue& b : bills)
            for (const QJsonValue& line : b.toObject().value(QStringLiteral("Values")).toArray()) {
                const QString l = line.toString();
                values.insert(l.section(u'=', 0, 0), l.section(u'=', 1));
            }
        return values;
    };
    {
        Program first(data, {QStringLiteral("--values"), rows, QStringLiteral("发票/商业销售统一发票")});
        QElapsedTimer t;
        t.start();
        while (draftValues().isEmpty() && t.elapsed() < 20000)
            QThread::msleep(100);
        const QHash<QString, QString> v = draftValues();
        ASSERT_FALSE(v.isEmpty()) << first.p.readAllStandardError().toStdString();
        EXPECT_EQ(str(v.value(QStringLiteral("金额1"))), "2570");
        EXPECT_EQ(str(v.value(QStringLiteral("金额2"))), "420");
        EXPECT_EQ(str(v.value(QStringLiteral("合计"))), "2990");
        EXPECT_EQ(str(v.value(QStringLiteral("合计大写"))), "2990");
        ::kill(static_cast<pid_t>(first.p.processId()), SIGKILL);
        ASSERT_TRUE(first.p.waitForFinished(10000));
    }
    // The next start has the invoice again, filled; ending writes back what it holds.
    Program again(data, {QStringLiteral("--check-start")});
    ASSERT_TRUE(again.p.waitForFinished(30000));
    const QString out = QString::fromUtf8(again.p.readAllStandardOutput());
    EXPECT_EQ(again.p.exitCode(), 0) << out.toStdString() << again.p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("模板库 6 个模板，1 张票据（1 张已填写）"))) << out.toStdString();
    const QHash<QString, QString> v = draftValues();
    EXPECT_EQ(str(v.value(QStringLiteral("购货单位"))), "杭州西湖文具有限公司");
    EXPECT_EQ(str(v.value(QStringLiteral("数量2"))), "150");
    EXPECT_EQ(str(v.value(QStringLiteral("合计"))), "2990");
}

TEST_F(DataFolderTest, ABillFromTheLibraryIsFilledPrintedAndRecorded)
{
    writeBill(file(QStringLiteral("收据.tpl")));
    BuildLibraryFromTemplates(folder, true); // listed, as a library bill is
    const std::optional<LoggedInUser> user = StartSession([](Database& db, Settings& s) { return RunLogin(db, s); });
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->IsAdmin);

    ScriptedQuestions q;
    TfrmMain w(*user, Branding(), &q);
    const QString pdf = dir.path() + QStringLiteral("/bill.pdf");
    w.Print = [&](zqp::TZqBPPrtPara& para, const std::function<void(const QList<zqp::TZqPage>&)>& done) {
        zqp::TZqPrintSession s(para);
        s.Prepare();
        para.PrinterName = QString::fromUtf16(zqp::kPdfTarget);
        para.OutputFile = pdf;
        para.Orientation = 1;
        para.FeedPosition = 0;
        s.OnPrintFinish = done;
        s.Print();
        return s.Printed();
    };
    w.show();
    w.OpenFromLibrary(QStringLiteral("收据"));
    ASSERT_NE(w.ActiveBill(), nullptr);
    w.ActiveBill()->Input->SetNameValues({QStringLiteral("金额=1234.50"), QStringLiteral("备注=房租")});
    w.Action(MainAction::Print)->trigger();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_TRUE(q.Told.isEmpty()) << str(q.Told.join(u'|'));

    Rows r = GetDataConnection().query(QStringLiteral("select TmpName, UserName, HostName, Trash from PrtInfo"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(str(r.text(u"TmpName")), "收据");
    EXPECT_EQ(r.text(u"UserName"), user->Name);
    EXPECT_EQ(r.text(u"HostName"), zq::ComputerName());
    EXPECT_FALSE(r.boolean(u"Trash"));
    EXPECT_FALSE(r.next());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
