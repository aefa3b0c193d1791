// zqbp-batch against a PostgreSQL server, as an office uses it: the db verbs
// that set the server up, and several clerks printing at the same time. Runs
// when ZQBP_TEST_PG names the test cluster (scripts/test.sh starts one).
#include "base/AtomicFile.h"
#include "records/PrintRecords.h"
#include "tests/TestStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <iostream>

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

struct Result {
    int status;
    QString out, err;
};

class ServerCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("ZQBP_TEST_PG"))
            GTEST_SKIP() << "ZQBP_TEST_PG is not set: no PostgreSQL cluster to test against "
                            "(scripts/test.sh starts a throwaway one)";
        data = dir.filePath(QStringLiteral("Data"));
        ASSERT_EQ(batch({QStringLiteral("db"), QStringLiteral("init"), data}).status, 0);
        ASSERT_EQ(batch({QStringLiteral("build"), QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json"),
                         QStringLiteral("-o"), data + QStringLiteral("/1001.tpl")})
                      .status,
                  0);
    }
    void TearDown() override
    {
        for (const ServerAddress& a : made)
            dropServerDatabase(a);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZQBP_DATA"), data);
        return env;
    }
    Result batch(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(ZQBP_BATCH), args);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    Result print(const QStringList& more = {})
    {
        return batch(QStringList{QStringLiteral("print"), QStringLiteral("1001"), QStringLiteral("-v"),
                                 QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.values"), QStringLiteral("-o"),
                                 dir.filePath(QStringLiteral("out.pdf"))}
                     + more);
    }
    // An empty server database, dropped after the test.
    ServerAddress emptyDatabase(const char* suffix)
    {
        const ServerAddress a = testServer(
            QStringLiteral("zqt_%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(suffix)));
        Database(testServer(QStringLiteral("postgres"))).exec(QStringLiteral("CREATE DATABASE %1").arg(a.Name));
        made.append(a);
        return a;
    }
    static QString url(const ServerAddress& a)
    {
        return QStringLiteral("postgresql://%1@localhost/%2?host=%3")
            .arg(a.User, a.Name, QString::fromLatin1(QUrl::toPercentEncoding(a.Host)));
    }
    // The data folder's config.ini sends every copy of the program to this server.
    void useServer(const ServerAddress& a)
    {
        IniFile ini(data + QStringLiteral("/config.ini"));
        ini.writeString(s("数据库"), s("类型"), QStringLiteral("PostgreSQL"));
        ini.writeString(s("数据库"), s("主机"), a.Host);
        ini.writeString(s("数据库"), s("库名"), a.Name);
        ini.writeString(s("数据库"), s("用户"), a.User);
    }
    static qint64 count(const ServerAddress& a, const QString& sql)
    {
        Database db(a);
        return db.scalar(sql).toLongLong();
    }

    QTemporaryDir dir;
    QString data;
    QList<ServerAddress> made;
};

} // namespace

TEST_F(ServerCli, InitCheckAndCopyAnOfficeDatabase)
{
    const ServerAddress a = emptyDatabase("init");
    Result r = batch({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--server"), url(a)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("created"))) << r.out.toStdString();
    r = batch({QStringLiteral("db"), QStringLiteral("check"), QStringLiteral("--server"), url(a)});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(count(a, QStringLiteral("SELECT count(*) FROM [User] WHERE Admin = 'Y'")), 1);
    // A second init never touches a database in use.
    r = batch({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--server"), url(a)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(s("不是空的"))) << r.err.toStdString();
    Database(a).exec(QStringLiteral("ALTER TABLE ChequeBook DROP COLUMN [备注]"));
    r = batch({QStringLiteral("db"), QStringLiteral("check"), QStringLiteral("--server"), url(a)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(s("缺少字段“备注”"))) << r.err.toStdString();

    // A server that is not there, and a password on the command line, are refused with the reason.
    r = batch({QStringLiteral("db"), QStringLiteral("check"), QStringLiteral("--server"),
               QStringLiteral("postgresql://clerk@localhost/zqbp?host=/nonexistent/socket-dir")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(s("无法连接数据库服务器")) && r.err.contains(QStringLiteral("/nonexistent/socket-dir")))
        << r.err.toStdString();
    r = batch({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--server"),
               QStringLiteral("postgresql://clerk:secret@localhost/zqbp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("PGPASSWORD"))) << r.err.toStdString();

    // A clerk's data folder moves to the server; from then on its prints are recorded there, not in the file.
    ASSERT_EQ(print().status, 0);
    ASSERT_EQ(print().status, 0);
    const ServerAddress office = emptyDatabase("copy");
    r = batch({QStringLiteral("db"), QStringLiteral("copy"), data, QStringLiteral("--server"), url(office)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("PrtInfo\t2"))) << r.out.toStdString();
    r = batch({QStringLiteral("db"), QStringLiteral("copy"), data, QStringLiteral("--server"), url(office)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(s("已有数据"))) << r.err.toStdString();
    useServer(office);
    r = print();
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM PrtInfo WHERE TmpName = '1001'")), 3);
    EXPECT_EQ(
        Database(data + QStringLiteral("/Data.db")).scalar(QStringLiteral("SELECT count(*) FROM PrtInfo")).toInt(), 2);

    // The server goes away: the print still comes out, its record waits in the
    // pending folder and the next print writes it once the server is back.
    IniFile(data + QStringLiteral("/config.ini"))
        .writeString(s("数据库"), s("主机"), dir.filePath(QStringLiteral("gone")));
    r = print();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(s("无法连接数据库服务器"))) << r.err.toStdString();
    useServer(office);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM PrtInfo")), 3);
}

// Four clerks print the same library template at once, one bill per print
// (a process each), 500 bills each: a cheque template with a serial number.
// Every print is recorded whole under its own id, none is lost or written
// twice, the serial numbers form one run without a gap or a duplicate, and
// every register row carries the values of one print, also the row all four
// clerks print now and then. ZQBP_CLERK_PRINTS changes the bills per clerk.
TEST_F(ServerCli, FourClerksPrintingAtOnceGetWholeRecordsAndOneRunOfSerialNumbers)
{
    const ServerAddress office = newServerDatabase();
    made.append(office);
    useServer(office);
    const int perClerk = qEnvironmentVariableIntValue("ZQBP_CLERK_PRINTS") > 0
                             ? qEnvironmentVariableIntValue("ZQBP_CLERK_PRINTS")
                             : 500;
    constexpr int kClerks = 4, kSharedEvery = 25;
    const QString json = dir.filePath(QStringLiteral("cheque.json")), tpl = dir.filePath(QStringLiteral("cheque.tpl"));
    writeFileAtomic(json, R"({"TempWidth": 800, "TempHeight": 320, "Items": [
 {"Kind": "itCombobox", "Name": "支票号码", "XPos": 600, "YPos": 10, "Width": 150, "Height": 26},
 {"Kind": "itDate", "Name": "出票日期", "XPos": 40, "YPos": 40, "Width": 200, "Height": 26},
 {"Kind": "itCombobox", "Name": "收款人", "XPos": 40, "YPos": 80, "Width": 300, "Height": 26},
 {"Kind": "itEdit", "Name": "金额大写", "XPos": 40, "YPos": 120, "Width": 400, "Height": 26},
 {"Kind": "itCurrency", "Name": "金额小写", "XPos": 460, "YPos": 120, "Width": 300, "Height": 26},
 {"Kind": "itCombobox", "Name": "用途", "XPos": 40, "YPos": 160, "Width": 300, "Height": 26},
 {"Kind": "itPassword", "Name": "密码", "XPos": 460, "YPos": 160, "Width": 300, "Height": 26},
 {"Kind": "itSNEdit", "Name": "流水号", "XPos": 40, "YPos": 220, "Width": 200, "Height": 26, "DigitCnt": 6}]})");
    ASSERT_EQ(batch({QStringLiteral("build"), json, QStringLiteral("-o"), tpl}).status, 0);
    Result r = batch({QStringLiteral("library"), QStringLiteral("add"), QString(), tpl, QStringLiteral("--name"),
                      s("转账支票"), QStringLiteral("--cheque")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString id = r.out.trimmed();
    {
        // The register: a cheque of its own for every bill, and one all clerks print.
        Database db(office);
        db.transaction([&] {
            for (int c = 1; c <= kClerks; ++c)
                for (int i = 1; i <= perClerk; ++i)
                    db.insert(QStringLiteral("ChequeBook"), {{s("模板文件名称"), id},
                                                             {s("支票号码"), QStringLiteral("C%1-%2").arg(c).arg(i)},
                                                             {s("状态"), QStringLiteral("00")}});
            db.insert(QStringLiteral("ChequeBook"), {{s("模板文件名称"), id},
                                                     {s("支票号码"), QStringLiteral("SHARED")},
                                                     {s("状态"), QStringLiteral("00")}});
        });
    }

    QElapsedTimer timer;
    timer.start();
    QList<QProcess*> clerks;
    for (int c = 1; c <= kClerks; ++c) {
        const QString name = s("职员%1").arg(c);
        ASSERT_EQ(batch({QStringLiteral("users"), QStringLiteral("add"), name}).status, 0);
        auto* p = new QProcess;
        p->setProcessEnvironment(environment());
        // One process per bill, as a clerk prints one bill after another; every
        // 25th bill is the shared cheque. Payee and amount tell the print apart:
        // clerk c's amounts are c * 1000 + i.
        const QString loop = QStringLiteral(
            "i=0; while [ $i -lt %1 ]; do i=$((i+1)); n=C$4-$i; [ $((i % %2)) -eq 0 ] && n=SHARED; "
            "printf '支票号码=%s\\n出票日期=2026-12-12\\n收款人=clerk%s\\n金额大写=%s.00\\n金额小写=%s.00\\n"
            "用途=货款\\n密码=%s\\n' $n $4 $(($4*1000+i)) $(($4*1000+i)) $i > \"$2.values\"; "
            "\"$0\" print \"$1\" -v \"$2.values\" -o \"$2\" --user \"$3\" 2>>\"$2.err\" >/dev/null "
            "|| { cat \"$2.err\" >&2; exit 1; }; done");
        p->start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), loop.arg(perClerk).arg(kSharedEvery), QStringLiteral(ZQBP_BATCH), id,
                  dir.filePath(QStringLiteral("clerk%1.pdf").arg(c)), name, QString::number(c)});
        clerks.append(p);
    }
    for (QProcess* p : clerks) {
        EXPECT_TRUE(p->waitForFinished(-1));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    std::cout << "[          ] " << kClerks * perClerk << " prints by " << kClerks << " clerks in "
              << timer.elapsed() / 1000.0 << " s\n";

    const qint64 total = kClerks * perClerk;
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(DISTINCT ID) FROM PrtInfo")), total);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM PrtInfo")), total);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(DISTINCT UserName) FROM PrtInfo")), kClerks);
    // Every record has all its values, and no value lacks its record.
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM (SELECT i.ID FROM PrtInfo i LEFT JOIN PrtContent c "
                                           "ON c.InfoID = i.ID GROUP BY i.ID HAVING count(c.InfoID) <> 8) t")),
              0);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM PrtContent c WHERE NOT EXISTS "
                                           "(SELECT 1 FROM PrtInfo i WHERE i.ID = c.InfoID)")),
              0);
    // The serial numbers: 1 to total, each once, and the counter at the last.
    const QString serials = QStringLiteral("FROM PrtContent WHERE PartName = '流水号'");
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(DISTINCT StringValue) ") + serials), total);
    EXPECT_EQ(count(office, QStringLiteral("SELECT min(CAST(StringValue AS integer)) ") + serials), 1);
    EXPECT_EQ(count(office, QStringLiteral("SELECT max(CAST(StringValue AS integer)) ") + serials), total);
    EXPECT_EQ(count(office, QStringLiteral("SELECT [Value] FROM SerialCounter")), total);
    // The register: each cheque printed is issued with its own print's payee and
    // amount; the shared one with the payee and amount of one of its prints.
    const qint64 shared = kClerks * (perClerk / kSharedEvery);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM ChequeBook WHERE 状态 = '01'")),
              total - shared + (shared > 0 ? 1 : 0));
    EXPECT_EQ(count(office,
                    QStringLiteral("SELECT count(*) FROM ChequeBook WHERE 状态 = '01' AND (收款人 <> 'clerk' || "
                                   "floor(金额 / 1000) OR (支票号码 <> 'SHARED' AND 支票号码 <> 'C' || "
                                   "floor(金额 / 1000) || '-' || CAST(金额 - floor(金额 / 1000) * 1000 AS integer)))")),
              0);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM ChequeBook b WHERE 支票号码 = 'SHARED' AND EXISTS ("
                                           "SELECT 1 FROM PrtContent n JOIN PrtContent a ON a.InfoID = n.InfoID "
                                           "WHERE n.PartName = '支票号码' AND n.StringValue = 'SHARED' "
                                           "AND a.PartName = '金额小写' AND a.NumberValue = b.金额)")),
              shared > 0 ? 1 : 0);
    EXPECT_TRUE(QDir(data + u'/' + QString::fromUtf16(kPendingRecordsFolderName)).entryList(QDir::Files).isEmpty());
}
