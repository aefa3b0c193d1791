#pragma once
// The database tests run against both stores: the SQLite file of a data folder
// and, when ZQBP_TEST_PG names the socket directory of a PostgreSQL cluster
// (scripts/test.sh starts a throwaway one), a fresh server database per test.
// Without it the server runs are skipped, saying why.
//
// Every test gets its own database with the schema and the administrator row,
// copied from one made per suite (SQLite) or per cluster (a template database
// on the server): the administrator's password hash is slow on purpose.
#include "base/Error.h"
#include "base/IniFile.h"
#include "store/Database.h"
#include "store/DbServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

enum class TestStore { SQLite, PostgreSQL };

inline void PrintTo(TestStore store, std::ostream* os)
{
    *os << (store == TestStore::SQLite ? "SQLite" : "PostgreSQL");
}

inline std::string testStoreName(const ::testing::TestParamInfo<TestStore>& info)
{
    return info.param == TestStore::SQLite ? "SQLite" : "PostgreSQL";
}

// Instantiates a parameterised fixture for both stores.
#define ZQ_BOTH_STORES(Fixture)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Stores, Fixture, ::testing::Values(TestStore::SQLite, TestStore::PostgreSQL), \
                             testStoreName)

// A database of the test cluster (as its superuser, over the Unix socket).
inline zq::ServerAddress testServer(const QString& name)
{
    zq::ServerAddress a;
    a.Host = qEnvironmentVariable("ZQBP_TEST_PG");
    a.User = qEnvironmentVariable("ZQBP_TEST_PG_USER", QStringLiteral("postgres"));
    a.Name = name;
    return a;
}

// Makes a fresh server database with the schema and returns its address.
inline zq::ServerAddress newServerDatabase()
{
    static int counter = 0;
    const QString master = QStringLiteral("zqbp_test_master");
    zq::Database maintenance(testServer(QStringLiteral("postgres")));
    if (maintenance.scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {master}).toInt()
        == 0) {
        // Made under a name of its own and renamed: test processes running at
        // once never see a half-made master.
        const QString building = QStringLiteral("zqbp_master_%1").arg(QCoreApplication::applicationPid());
        maintenance.exec(QStringLiteral("CREATE DATABASE %1").arg(building));
        zq::Database::createOnServer(testServer(building));
        try {
            maintenance.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, master));
        } catch (const zq::Error&) {
            maintenance.exec(QStringLiteral("DROP DATABASE %1").arg(building));
        }
    }
    const QString name = QStringLiteral("zqt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    maintenance.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, master));
    return testServer(name);
}

inline void dropServerDatabase(const zq::ServerAddress& a)
{
    zq::Database maintenance(testServer(QStringLiteral("postgres")));
    maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(a.Name));
}

class StoreTest : public ::testing::TestWithParam<TestStore> {
protected:
    static void SetUpTestSuite()
    {
        master = new QTemporaryDir;
        zq::Database::create(master->filePath(QStringLiteral("Data.db")));
    }
    static void TearDownTestSuite()
    {
        delete master;
        master = nullptr;
    }
    void SetUp() override
    {
        if (store() == TestStore::PostgreSQL) {
            if (qEnvironmentVariableIsEmpty("ZQBP_TEST_PG"))
                GTEST_SKIP() << "ZQBP_TEST_PG is not set: no PostgreSQL cluster to test against "
                                "(scripts/test.sh starts a throwaway one)";
            server = newServerDatabase();
            db = std::make_unique<zq::Database>(*server);
        } else {
            ASSERT_TRUE(QFile::copy(master->filePath(QStringLiteral("Data.db")), file()));
            db = std::make_unique<zq::Database>(file());
        }
    }
    void TearDown() override
    {
        db.reset();
        if (server)
            dropServerDatabase(*server);
    }
    // The store of a test of ZQ_BOTH_STORES; a plain TEST_F on a fixture
    // derived from this one runs on SQLite.
    TestStore store() const
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return info && info->value_param() ? GetParam() : TestStore::SQLite;
    }
    bool onServer() const { return store() == TestStore::PostgreSQL; }
    QString file() const { return dir.filePath(QStringLiteral("Data.db")); }
    // The data folder of the test (pending prints, settings); on the server
    // its config.ini names the test database.
    QString dataFolder() const { return dir.path(); }
    void writeServerSettings() const
    {
        zq::IniDocument ini;
        ini.writeString(QStringLiteral("数据库"), QStringLiteral("类型"), QStringLiteral("PostgreSQL"));
        ini.writeString(QStringLiteral("数据库"), QStringLiteral("主机"), server->Host);
        ini.writeString(QStringLiteral("数据库"), QStringLiteral("库名"), server->Name);
        ini.writeString(QStringLiteral("数据库"), QStringLiteral("用户"), server->User);
        ini.save(dir.filePath(QStringLiteral("config.ini")));
    }

    // Faults, in each store's own words.
    // Every later write is refused (a database opened read-only).
    void setReadOnly(bool on)
    {
        if (onServer())
            db->exec(on ? QStringLiteral("SET default_transaction_read_only = on")
                        : QStringLiteral("SET default_transaction_read_only = off"));
        else
            db->exec(on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
    }
    // Writes of `event` ("INSERT", "UPDATE") on `table` fail while `condition` holds.
    void failWrites(const QString& table, const QString& event, const QString& condition = QStringLiteral("1 = 1"))
    {
        if (onServer()) {
            db->exec(QStringLiteral("CREATE FUNCTION zq_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                    "IF %1 THEN RAISE EXCEPTION 'locked'; END IF; RETURN NULL; END $$")
                         .arg(condition));
            db->exec(QStringLiteral("CREATE TRIGGER zq_fail AFTER %1 ON %2 FOR EACH ROW EXECUTE FUNCTION zq_fail()")
                         .arg(event, table));
        } else {
            db->exec(
                QStringLiteral("CREATE TRIGGER zq_fail AFTER %1 ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, 'locked'); END")
                    .arg(event, table, condition));
        }
        failingTable = table;
    }
    void stopFailing()
    {
        if (onServer())
            db->exec(QStringLiteral("DROP TRIGGER zq_fail ON %1").arg(failingTable));
        else
            db->exec(QStringLiteral("DROP TRIGGER zq_fail"));
    }

    static inline QTemporaryDir* master = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<zq::Database> db;
    std::optional<zq::ServerAddress> server;
    QString failingTable;
};
