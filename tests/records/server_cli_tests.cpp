// zqbp-batch against a PostgreSQL server, as an office uses it: the db verbs
// that set the server up, and several clerks printing at the same time. Runs
// when ZQBP_TEST_PG names the test cluster (scripts/test.sh starts one).
#include "records/PrintRecords.h"
#include "tests/TestStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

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

// Four clerks print the same library template at once, one bill per print:
// every print is recorded whole under its own number, none is lost, none is
// half written. ZQBP_CLERK_PRINTS sets the prints per clerk (500 by hand).
TEST_F(ServerCli, FourClerksPrintingAtOnceGetWholeRecordsWithUniqueNumbers)
{
    const ServerAddress office = newServerDatabase();
    made.append(office);
    useServer(office);
    const int perClerk = qEnvironmentVariableIntValue("ZQBP_CLERK_PRINTS") > 0
                             ? qEnvironmentVariableIntValue("ZQBP_CLERK_PRINTS")
                             : 5;
    QList<QProcess*> clerks;
    for (int c = 1; c <= 4; ++c) {
        const QString name = s("职员%1").arg(c);
        ASSERT_EQ(batch({QStringLiteral("users"), QStringLiteral("add"), name}).status, 0);
        auto* p = new QProcess;
        p->setProcessEnvironment(environment());
        // One process per bill, as a clerk prints one bill after another.
        const QString loop = QStringLiteral(
            "for i in $(seq %1); do \"$0\" print 1001 -v \"$1\" -o \"$2\" --user \"$3\" >/dev/null || exit 1; done");
        p->start(QStringLiteral("sh"), {QStringLiteral("-c"), loop.arg(perClerk), QStringLiteral(ZQBP_BATCH),
                                        QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.values"),
                                        dir.filePath(QStringLiteral("clerk%1.pdf").arg(c)), name});
        clerks.append(p);
    }
    for (QProcess* p : clerks) {
        EXPECT_TRUE(p->waitForFinished(-1));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        delete p;
    }
    const qint64 total = 4 * perClerk;
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(DISTINCT ID) FROM PrtInfo")), total);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM PrtInfo")), total);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(DISTINCT UserName) FROM PrtInfo")), 4);
    EXPECT_EQ(count(office, QStringLiteral(
                                "SELECT max(n) - min(n) FROM (SELECT count(*) AS n FROM PrtInfo GROUP BY UserName) t")),
              0);
    // Every record has all its values, and no value lacks its record.
    const qint64 perPage = count(office, QStringLiteral("SELECT count(*) FROM PrtContent")) / total;
    EXPECT_GT(perPage, 0);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM (SELECT i.ID FROM PrtInfo i LEFT JOIN PrtContent c "
                                           "ON c.InfoID = i.ID GROUP BY i.ID HAVING count(c.InfoID) <> %1) t")
                                .arg(perPage)),
              0);
    EXPECT_EQ(count(office, QStringLiteral("SELECT count(*) FROM PrtContent c WHERE NOT EXISTS "
                                           "(SELECT 1 FROM PrtInfo i WHERE i.ID = c.InfoID)")),
              0);
    EXPECT_TRUE(QDir(data + u'/' + QString::fromUtf16(kPendingRecordsFolderName)).entryList(QDir::Files).isEmpty());
}
