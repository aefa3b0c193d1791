#include "base/AtomicFile.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/Settings.h"
#include "tests/TestStore.h"
#include "tests/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <iostream>

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Every test on a fresh database of its own, on both stores (tests/TestStore.h).
class DbTest : public StoreTest {
protected:
    qint64 addHeader(const QString& tmpl, const QString& user, const QString& time)
    {
        return db->insert(QStringLiteral("PrtInfo"), {{QStringLiteral("TmpName"), tmpl},
                                                      {QStringLiteral("PrtTime"), time},
                                                      {QStringLiteral("UserName"), user},
                                                      {QStringLiteral("HostName"), QStringLiteral("pc1")},
                                                      {QStringLiteral("Trash"), false}});
    }
    qint64 count(const QString& sql, const QVariantList& values = {}) { return db->scalar(sql, values).toLongLong(); }
};

ZQ_BOTH_STORES(DbTest);

} // namespace

TEST_P(DbTest, NewDatabaseHasTheWholeSchemaAndTheAdministrator)
{
    EXPECT_EQ(db->checkSchema(), QStringList());
    Rows r = db->query(QStringLiteral("select Name from [User] where Admin = 'Y'"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(u"Name"), QString::fromUtf16(kFirstAdminName));
    Rows u = db->query(QStringLiteral("select * from [user] where [name] = ?"), {QString::fromUtf16(kFirstAdminName)});
    ASSERT_TRUE(u.next());
    EXPECT_TRUE(verifyPassword(QStringLiteral("  "), u.text(u"Password")));
    EXPECT_TRUE(u.has(u"Opt10"));
    const QStringList viewColumns = [&] {
        QStringList n;
        for (const Column& c : db->columns(QStringLiteral("PrtInfo_v")))
            n.append(c.name);
        return n;
    }();
    EXPECT_TRUE(viewColumns.contains(QStringLiteral("PrtInfo.id"), Qt::CaseInsensitive));
    EXPECT_TRUE(viewColumns.contains(QStringLiteral("PrtInfo.UserName"), Qt::CaseInsensitive));
}

TEST_P(DbTest, CheckReportsMissingColumnsNarrowPasswordAndMissingView)
{
    db->exec(QStringLiteral("ALTER TABLE [User] DROP COLUMN Opt3"));
    db->exec(QStringLiteral("ALTER TABLE ChequeBook DROP COLUMN [金额]"));
    db->exec(QStringLiteral("DROP VIEW PrtInfo_v"));
    // A password column as narrow as plain-text passwords were.
    db->exec(QStringLiteral("ALTER TABLE [User] RENAME COLUMN Password TO OldPassword"));
    db->exec(QStringLiteral("ALTER TABLE [User] ADD COLUMN Password VARCHAR(50)"));
    const QStringList problems = db->checkSchema();
    EXPECT_TRUE(problems.contains(s("表“User”缺少字段“Opt3”"))) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems.contains(s("表“ChequeBook”缺少字段“金额”")));
    EXPECT_TRUE(problems.contains(s("缺少查询“PrtInfo_v”")));
    const QStringList narrow = problems.filter(s("字段“Password”类型为“"));
    ASSERT_EQ(narrow.size(), 1);
    EXPECT_TRUE(narrow[0].contains(s("(50)”"))) << narrow[0].toStdString();
    EXPECT_EQ(problems.size(), 4);
}

TEST_P(DbTest, SharedConnectionNeverCreatesAMissingDatabase)
{
    db.reset();
    if (onServer()) {
        // config.ini names the server: the shared connection is the server's.
        qputenv("ZQBP_DATA", dir.path().toUtf8());
        writeServerSettings();
        const IniFile ini(dir.filePath(QStringLiteral("config.ini")));
        const QString section = s("数据库");
        EXPECT_TRUE(GetDataConnection().isServer());
        EXPECT_EQ(GetDataConnection().checkSchema(), QStringList());
        closeDataConnection();
        auto failure = [&] {
            try {
                GetDataConnection();
            } catch (const Error& e) {
                closeDataConnection();
                return e.message();
            }
            closeDataConnection();
            return QStringLiteral("no error");
        };
        // A server that is down or refuses the login: its address and the reason,
        // and never a local file in its place.
        const QString nowhere = dir.filePath(QStringLiteral("no-server-here"));
        ini.writeString(section, s("主机"), nowhere);
        QString why = failure();
        EXPECT_TRUE(why.contains(s("无法连接数据库服务器")) && why.contains(nowhere)) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("No such file"))) << why.toStdString();
        ini.writeString(section, s("主机"), server->Host);
        ini.writeString(section, s("用户"), QStringLiteral("no_such_clerk"));
        why = failure();
        EXPECT_TRUE(why.contains(QStringLiteral("no_such_clerk")) && why.contains(server->Host)) << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Data.db"))));
        ini.writeString(section, s("用户"), server->User);
        // A database without the schema: how to make one.
        ini.writeString(section, s("库名"), QStringLiteral("postgres"));
        EXPECT_TRUE(failure().contains(QStringLiteral("db init --server")));
        // A password in the settings file, or a store the program does not know, is refused.
        ini.writeString(section, s("密码"), QStringLiteral("secret"));
        EXPECT_TRUE(failure().contains(QStringLiteral("PGPASSWORD")));
        ini.eraseKey(section, s("密码"));
        ini.writeString(section, s("端口"), QStringLiteral("54x"));
        EXPECT_TRUE(failure().contains(s("“端口”“54x”无效")));
        ini.eraseKey(section, s("端口"));
        ini.writeString(section, s("类型"), QStringLiteral("MySQL"));
        EXPECT_TRUE(failure().contains(QStringLiteral("MySQL")));
        // The settings saved as UTF-8 (GBK is the settings file's encoding): refused,
        // never read as a file without a server.
        writeFileAtomic(dir.filePath(QStringLiteral("config.ini")),
                        s("[数据库]\n类型=PostgreSQL\n主机=%1\n库名=%2\n").arg(server->Host, server->Name).toUtf8());
        why = failure();
        EXPECT_TRUE(why.contains(QStringLiteral("UTF-8")) && why.contains(QStringLiteral("GBK"))) << why.toStdString();
        // A settings file that cannot be read is no reason to record into the
        // local file, even when the data folder still has one.
        ASSERT_TRUE(QFile::copy(master->filePath(QStringLiteral("Data.db")), file()));
        QFile::remove(dir.filePath(QStringLiteral("config.ini")));
        QDir().mkdir(dir.filePath(QStringLiteral("config.ini")));
        EXPECT_THROW(GetDataConnection(), Error);
        closeDataConnection();
        qunsetenv("ZQBP_DATA");
        return;
    }
    QTemporaryDir data;
    qputenv("ZQBP_DATA", data.path().toUtf8());
    EXPECT_THROW(GetDataConnection(), Error);
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("Data.db"))));
    // A file that is not a database is refused at once.
    {
        QFile junk(data.filePath(QStringLiteral("Data.db")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }
    EXPECT_THROW(GetDataConnection(), Error);
    // The real one opens, and the same connection comes back.
    ASSERT_TRUE(QFile::remove(data.filePath(QStringLiteral("Data.db"))));
    ASSERT_TRUE(QFile::copy(file(), data.filePath(QStringLiteral("Data.db"))));
    Database& a = GetDataConnection();
    EXPECT_EQ(&a, &GetDataConnection());
    closeDataConnection();
    // The first run makes a missing data folder on purpose, with its database.
    const QString fresh = data.filePath(QStringLiteral("new/Data"));
    qputenv("ZQBP_DATA", fresh.toUtf8());
    EXPECT_EQ(prepareDataFolder(), fresh);
    EXPECT_EQ(GetDataConnection().checkSchema(), QStringList());
    closeDataConnection();
    qunsetenv("ZQBP_DATA");
}

TEST_P(DbTest, HostileTextSurvivesRoundTripAndSearch)
{
    const QStringList values = {s("O'Brien"), s("100% 'x'"), s("'; drop table PrtInfo; --"), s("a\"b [c] 中文"),
                                s("%_\\")};
    const qint64 id = addHeader(s("模板'1"), s("用户"), s("2014-04-10 10:15"));
    for (const QString& v : values)
        db->insert(QStringLiteral("PrtContent"), {{QStringLiteral("InfoID"), id},
                                                  {QStringLiteral("PartName"), s("收款人")},
                                                  {QStringLiteral("DataType"), 2},
                                                  {QStringLiteral("StringValue"), v}});
    for (const QString& v : values) {
        Rows r = db->query(QStringLiteral("select distinct [PrtInfo.UserName], [PrtInfo.id], StringValue from "
                                          "[PrtInfo_v] where [TmpName] = ? and ([PartName] = ? and [StringValue] = ?)"),
                           {s("模板'1"), s("收款人"), v});
        ASSERT_TRUE(r.next()) << v.toStdString();
        EXPECT_EQ(r.text(u"StringValue"), v);
        EXPECT_EQ(r.integer(u"PrtInfo.id"), id);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from PrtContent where StringValue like ?"), {s("%drop table%")}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PrtInfo")), 1);

    // A preset table named by data: the name is quoted, never pasted.
    const QString evil = s("客户\"; drop table [User]; --");
    db->createTable(evil,
                    {{QStringLiteral("sys_id"), QStringLiteral("INTEGER"), QStringLiteral("PRIMARY KEY AUTOINCREMENT")},
                     {QStringLiteral("sys_category"), QStringLiteral("TEXT"), {}},
                     {s("名称"), QStringLiteral("VARCHAR(20)"), QStringLiteral("COLLATE NOCASE")},
                     {s("金额"), QStringLiteral("DOUBLE"), {}},
                     {s("有效"), QStringLiteral("BOOLEAN"), {}}});
    const qint64 row = db->insert(evil, {{s("名称"), s("甲'乙")}, {s("金额"), s("12.5")}, {s("有效"), s("-1")}});
    EXPECT_EQ(row, 1);
    Rows top = db->query(QStringLiteral("select * from %1 limit 1").arg(Database::quoteName(evil)));
    ASSERT_TRUE(top.next());
    EXPECT_EQ(top.text(s("名称")), s("甲'乙"));
    EXPECT_TRUE(top.boolean(s("有效")));
    const QList<Column> cols = db->columns(evil);
    ASSERT_EQ(cols.size(), 5);
    EXPECT_EQ(cols[0].type, ColumnType::Autonumber);
    EXPECT_EQ(cols[2].type, ColumnType::Text);
    EXPECT_EQ(cols[2].width, 20);
    EXPECT_EQ(cols[3].type, ColumnType::Double);
    EXPECT_EQ(cols[4].type, ColumnType::Boolean);
    EXPECT_TRUE(db->tableExists(QStringLiteral("User")));
}

TEST_P(DbTest, ValuesAreConvertedByTheColumnsDeclaredType)
{
    struct Case {
        const char* column;
        QVariant in;
        QVariant stored; // invalid: the write must fail
    };
    const Case cases[] = {
        {"金额", s("12.345"), 12.34}, // two decimals, half to even
        {"金额", s(" 1000 "), 1000.0},
        {"金额", s(""), QVariant()}, // empty text clears to null
        {"金额", s("12,5"), {}},
        {"金额", s("1e17"), {}}, // beyond 18 digits
        {"出票日期", s("2014-04-10"), encodeDate(2014, 4, 10)},
        {"出票日期", s("2014/4/1 8:05"), encodeDate(2014, 4, 1) + encodeTime(8, 5, 0, 0)},
        {"出票日期", QDate(2020, 2, 29), encodeDate(2020, 2, 29)},
        {"出票日期", s("2014-02-30"), {}},
        {"出票日期", s("tomorrow"), {}},
        {"账户ID", s("2.5"), 2},
        {"账户ID", s("9999999999"), {}},
        {"账户ID", s("abc"), {}},
        {"限额", s("十万元"), s("十万元")},
        {"限额", s("12345678901"), {}}, // wider than Text(10)
        {"备注", 1.5, s("1.5")},
    };
    for (const Case& c : cases) {
        const QString col = s(c.column);
        SCOPED_TRACE(c.column);
        SCOPED_TRACE(c.in.toString().toStdString());
        if (!c.stored.isValid() && !c.in.toString().isEmpty()) {
            EXPECT_THROW(db->insert(QStringLiteral("ChequeBook"), {{col, c.in}}), Error);
            continue;
        }
        const qint64 id = db->insert(QStringLiteral("ChequeBook"), {{col, c.in}});
        Rows r = db->query(QStringLiteral("select * from ChequeBook where ID = ?"), {id});
        ASSERT_TRUE(r.next());
        if (c.stored.isNull()) {
            EXPECT_TRUE(r.isNull(col));
        } else if (c.stored.typeId() == QMetaType::QString) {
            EXPECT_EQ(r.text(col), c.stored.toString());
        } else {
            EXPECT_DOUBLE_EQ(r.number(col), c.stored.toDouble());
        }
    }
    // Check boxes give "-1"/"0"; print records write "True"/"False".
    const struct {
        const char* in;
        bool ok;
        bool value;
    } booleans[] = {
        {"-1", true, true}, {"0", true, false}, {"True", true, true}, {"false", true, false}, {"yes", false, false},
    };
    int infoId = 100;
    for (auto b : booleans) {
        const Values v = {{QStringLiteral("InfoID"), ++infoId}, {QStringLiteral("BooleanValue"), s(b.in)}};
        if (!b.ok) {
            EXPECT_THROW(db->insert(QStringLiteral("PrtContent"), v), Error) << b.in;
            continue;
        }
        db->insert(QStringLiteral("PrtContent"), v);
        EXPECT_EQ(db->scalar(QStringLiteral("select BooleanValue from PrtContent where InfoID = ?"), {infoId}).toInt(),
                  b.value ? 1 : 0)
            << b.in;
    }
    EXPECT_THROW(db->insert(QStringLiteral("ChequeBook"), {{QStringLiteral("NoSuchColumn"), 1}}), Error);
    EXPECT_THROW(db->insert(QStringLiteral("NoSuchTable"), {{QStringLiteral("x"), 1}}), Error);
}

TEST_P(DbTest, FailedWriteOfSeveralRowsLeavesNothing)
{
    EXPECT_THROW(db->transaction([&] {
        const qint64 id = addHeader(QStringLiteral("t1"), QStringLiteral("u"), s("2014-04-10 10:15"));
        db->insert(
            QStringLiteral("PrtContent"),
            {{QStringLiteral("InfoID"), id}, {QStringLiteral("DataType"), 1}, {QStringLiteral("NumberValue"), 5}});
        db->insert(QStringLiteral("PrtContent"),
                   {{QStringLiteral("InfoID"), id}, {QStringLiteral("DataType"), s("x")}});
    }),
                 Error);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count(QStringLiteral("select count(*) from PrtInfo")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PrtContent")), 0);
    db->transaction([&] { addHeader(QStringLiteral("t1"), QStringLiteral("u"), s("2014-04-10 10:15")); });
    EXPECT_EQ(count(QStringLiteral("select count(*) from PrtInfo")), 1);
}

TEST_P(DbTest, DateRangesIncludingTheDecemberRollover)
{
    const struct {
        const char* time;
    } times[] = {
        {"2014-11-30 23:59"}, {"2014-12-01 00:00"}, {"2014-12-31 23:59"},
        {"2015-01-01 00:00"}, {"2014-04-10 10:15"}, {"2014-04-11 00:00"},
    };
    for (auto t : times)
        addHeader(QStringLiteral("t"), QStringLiteral("u"), s(t.time));
    auto inRange = [&](SerialRange r) {
        QStringList out;
        Rows rows = db->query(QStringLiteral("select PrtTime from PrtInfo where (PrtTime >= ?) and (PrtTime < ?) "
                                             "order by PrtTime"),
                              {r.from, r.to});
        while (rows.next())
            out.append(formatDateTimeMs(rows.dateTime(u"PrtTime")).left(16));
        return out;
    };
    EXPECT_EQ(inRange(monthRange(QDate(2014, 12, 15))), (QStringList{s("2014-12-01 00:00"), s("2014-12-31 23:59")}));
    EXPECT_EQ(inRange(yearRange(QDate(2015, 6, 1))), QStringList{s("2015-01-01 00:00")});
    EXPECT_EQ(inRange(dayRange(QDate(2014, 4, 10))), QStringList{s("2014-04-10 10:15")});
    // "to" 2014-04-10 includes that day and excludes the next.
    EXPECT_EQ(inRange(daysRange(QDate(2014, 1, 1), QDate(2014, 4, 10))), QStringList{s("2014-04-10 10:15")});
    // Bound dates compare as day counts in free statements too.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PrtInfo where PrtTime >= ? and PrtTime < ?"),
                    {QDate(2014, 12, 1), QDate(2015, 1, 1)}),
              2);
    // The minute text of a print time reads back with zero seconds.
    Rows r = db->query(QStringLiteral("select * from [PrtInfo] where [id] = ?"), {5});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(decodeDateTime(r.dateTime(u"PrtTime")), (DateTimeParts{2014, 4, 10, 10, 15, 0, 0}));
}

TEST_P(DbTest, LookupsIgnoreLetterCase)
{
    db->insert(QStringLiteral("user"),
               {{QStringLiteral("NAME"), QStringLiteral("Zhang")}, {QStringLiteral("admin"), QStringLiteral("N")}});
    Rows r = db->query(QStringLiteral("select * from [user] where [name] = ?"), {QStringLiteral("ZHANG")});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(u"nAmE"), QStringLiteral("Zhang"));
    EXPECT_THROW(r.text(u"Nickname"), Error);
    addHeader(QStringLiteral("Cheque01"), QStringLiteral("Zhang"), s("2014-04-10 10:15"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from [PrtInfo_v] where [TmpName] = ? and [username] = ?"),
                    {QStringLiteral("CHEQUE01"), QStringLiteral("zhang")}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ChequeBook where [状态] = ?"), {QStringLiteral("01")}), 0);
}

// Queries are kept prepared between uses: a query run again while its rows are
// still read, or after they were left half read, starts afresh and disturbs
// no other reader; rows written since are seen. (The server's driver reads one
// result at a time per connection: a second query there ends the first one's
// reading whether kept or not, so nothing reads two results at once.)
TEST_P(DbTest, AQueryRunAgainWhileItsRowsAreReadHasItsOwnStatement)
{
    for (const char* user : {"甲", "乙", "丙"})
        addHeader(QStringLiteral("T"), s(user), s("2014-04-10 10:15"));
    const QString sql = QStringLiteral("SELECT [UserName] FROM [PrtInfo] WHERE [TmpName] = ? ORDER BY [ID]");
    QStringList outerUsers;
    if (!onServer()) {
        Rows outer = db->query(sql, {QStringLiteral("T")});
        while (outer.next()) {
            outerUsers << outer.text(0);
            Rows inner = db->query(sql, {QStringLiteral("T")});
            int n = 0;
            while (inner.next())
                ++n;
            EXPECT_EQ(n, 3);
            EXPECT_EQ(db->scalar(sql, {QStringLiteral("T")}).toString(), s("甲"));
        }
    }
    if (!onServer())
        EXPECT_EQ(outerUsers, QStringList({s("甲"), s("乙"), s("丙")}));
    {
        Rows halfRead = db->query(sql, {QStringLiteral("T")});
        ASSERT_TRUE(halfRead.next());
    }
    addHeader(QStringLiteral("T"), s("丁"), s("2014-04-11 09:00"));
    Rows again = db->query(sql, {QStringLiteral("T")});
    QStringList users;
    while (again.next())
        users << again.text(0);
    EXPECT_EQ(users, QStringList({s("甲"), s("乙"), s("丙"), s("丁")}));
}

TEST_P(DbTest, ViewListsAHeaderWithoutContentRows)
{
    const qint64 empty = addHeader(QStringLiteral("t"), QStringLiteral("b"), s("2014-04-10 10:15"));
    const qint64 full = addHeader(QStringLiteral("t"), QStringLiteral("a"), s("2014-04-10 10:16"));
    for (int i = 0; i < 3; ++i)
        db->insert(QStringLiteral("PrtContent"),
                   {{QStringLiteral("InfoID"), full}, {QStringLiteral("PartName"), QStringLiteral("p%1").arg(i)}});
    Condition c;
    c.add(QStringLiteral("([Trash] = ?)"), {false});
    Rows r = db->query(QStringLiteral("select distinct [PrtInfo.UserName], [PrtInfo.id] from [PrtInfo_v] where "
                                      "[TmpName] = ?\nand\n%1\norder by [PrtInfo.UserName] asc, [PrtInfo.id] desc")
                           .arg(c.text()),
                       QVariantList{QStringLiteral("t")} + c.values());
    QList<qint64> ids;
    while (r.next())
        ids.append(r.integer(u"PrtInfo.id"));
    EXPECT_EQ(ids, (QList<qint64>{full, empty}));
    // Voiding is seen through the view.
    db->update(QStringLiteral("PrtInfo"), {{QStringLiteral("Trash"), true}},
               Condition(QStringLiteral("[id] = ?"), {empty}));
    EXPECT_EQ(count(QStringLiteral("select count(distinct [PrtInfo.id]) from [PrtInfo_v] where [Trash] = ?"), {false}),
              1);
    EXPECT_THROW(Condition(QStringLiteral("[id] = ? and [x] = ?"), {1}), Error);
}

TEST_F(DbTest, IntegrityCheckFindsOverwrittenPagesAndAShortFile)
{
    // Enough rows for many pages, then the file closed and damaged.
    db->transaction([&] {
        for (int i = 0; i < 2000; ++i)
            db->insert(QStringLiteral("PrtContent"), {{QStringLiteral("InfoID"), i},
                                                      {QStringLiteral("PartName"), QStringLiteral("p%1").arg(i)},
                                                      {QStringLiteral("StringValue"), QString(200, u'x')}});
    });
    db.reset();
    const QByteArray sound = readWholeFile(file());
    ASSERT_GT(sound.size(), 4096 * 40);
    ASSERT_FALSE(QFile::exists(file() + QStringLiteral("-wal"))
                 && QFileInfo(file() + QStringLiteral("-wal")).size() > 0);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"sound", [](QByteArray&) {}, false},
        {"a page overwritten", [](QByteArray& b) { b.replace(4096 * 20, 4096, QByteArray(4096, '\xff')); }, true},
        {"one byte short", [](QByteArray& b) { b.chop(1); }, true},
        {"a page short", [](QByteArray& b) { b.chop(4096); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = sound;
        c.damage(bytes);
        {
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QStringList problems;
        try {
            Database check(file(), Database::Access::ReadOnly);
            problems = check.checkIntegrity();
        } catch (const Error& e) {
            problems.append(e.message()); // a header too damaged to open is reported on opening
        }
        EXPECT_EQ(!problems.isEmpty(), c.damaged) << problems.join(u'\n').toStdString();
        if (c.damaged && !problems.isEmpty())
            EXPECT_TRUE(problems[0].contains(QStringLiteral("损坏"))
                        || problems[0].contains(QStringLiteral("无法打开")))
                << problems[0].toStdString();
    }
}

// A page the engine cannot read in the middle of a table ends a query with an
// error naming the file, never with the rows before it passing for all of them.
TEST_F(DbTest, ADamagedPageIsAReadErrorNotTheEndOfTheRows)
{
    db->transaction([&] {
        for (int i = 0; i < 2000; ++i)
            db->insert(QStringLiteral("PrtContent"), {{QStringLiteral("InfoID"), i},
                                                      {QStringLiteral("PartName"), QStringLiteral("p%1").arg(i)},
                                                      {QStringLiteral("StringValue"), QString(200, u'x')}});
    });
    QList<qint64> leaves;
    for (Rows r = db->query(QStringLiteral(
             "SELECT pageno FROM dbstat WHERE name = 'PrtContent' AND pagetype = 'leaf' ORDER BY pageno"));
         r.next();)
        leaves.append(r.integer(0));
    ASSERT_GT(leaves.size(), 10);
    const qint64 pageSize = db->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    db.reset(); // the log folded into the file
    QByteArray bytes = readWholeFile(file());
    const qint64 damaged = leaves[leaves.size() / 2];
    bytes.replace((damaged - 1) * pageSize, pageSize, QByteArray(pageSize, '\xff'));
    writeFileAtomic(file(), bytes);

    Database damagedDb(file());
    // A listing, a count and an aggregate, each reading the table itself.
    for (const char* sql : {"SELECT * FROM PrtContent", "SELECT count(*) FROM PrtContent WHERE DataType IS NULL",
                            "SELECT max(SubTblName) FROM PrtContent"}) {
        SCOPED_TRACE(sql);
        try {
            int rows = 0;
            for (Rows r = damagedDb.query(QString::fromUtf8(sql)); r.next();)
                ++rows;
            ADD_FAILURE() << rows << " rows and no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file()))) << e.message().toStdString();
        }
    }
}

TEST_F(DbTest, CheckWorksOnReadOnlyMedia)
{
    TmpfsMount m(dir.filePath(QStringLiteral("media")), "4m");
    if (!m.ok())
        GTEST_SKIP() << TmpfsMount::skipReason();
    db.reset();
    const QString copy = m.path() + QStringLiteral("/Data.db");
    ASSERT_TRUE(QFile::copy(file(), copy));
    ASSERT_TRUE(m.makeReadOnly());
    Database check(copy, Database::Access::ReadOnly);
    EXPECT_EQ(check.checkIntegrity(), QStringList());
    EXPECT_EQ(check.checkSchema(), QStringList());
    EXPECT_EQ(QDir(m.path()).entryList(QDir::Files), QStringList{QStringLiteral("Data.db")});
}

// Code elsewhere in the process that opens and closes the database's files (a
// file dialog sniffing their type) must leave the connection's locks in place:
// otherwise a second process writing meanwhile deletes the write-ahead log this
// one still writes into, and this one's later writes vanish.
TEST_F(DbTest, ReadingTheFilesElsewhereInTheProcessLosesNoWrite)
{
    const QString account = QStringLiteral("Account"), name = QStringLiteral("账户名称");
    auto add = [&](const char* who) { db->insert(account, {{name, QString::fromUtf8(who)}}); };
    auto addFromOtherProcess = [&](const char* who) {
        QProcess other;
        other.start(QStringLiteral(ZQBP_DB_WRITER), {file(), QString::fromUtf8(who)});
        ASSERT_TRUE(other.waitForFinished(30000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    };
    add("program 1");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        QFile f(file() + QLatin1String(suffix));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << suffix;
        f.read(100);
    }
    // Each other process, the last to close as far as it can tell, folds the
    // log into the file and deletes it; this one must see that and write on.
    addFromOtherProcess("other 1");
    add("program 2");
    addFromOtherProcess("other 2");
    add("program 3");
    db.reset();

    Database reopened(file());
    QStringList names;
    QSet<qint64> ids;
    for (Rows r = reopened.query(QStringLiteral("SELECT ID, [账户名称] FROM Account ORDER BY ID")); r.next();) {
        names.append(r.text(1));
        ids.insert(r.integer(0));
    }
    EXPECT_EQ(names.join(u',').toStdString(), "program 1,other 1,program 2,other 2,program 3");
    EXPECT_EQ(ids.size(), 5);
    EXPECT_EQ(reopened.checkIntegrity(), QStringList());
}

TEST(DataFolder, FailedCreationNamesTheCauseAndLeavesNothing)
{
    struct Case {
        const char* name;
        const char* size;
        bool readOnly;
        QString cause;
    };
    const std::vector<Case> cases = {
        {"a full disk", "16k", false, QStringLiteral("磁盘空间不足")},
        {"read-only media", "64k", true, QStringLiteral("文件夹只读")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmpfsMount m(dir.filePath(QString::fromLatin1(c.name)), c.size);
        if (!m.ok() || (c.readOnly && !m.makeReadOnly())) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << TmpfsMount::skipReason() << "\n";
            continue;
        }
        try {
            Database::createDataFolder(m.path() + QStringLiteral("/Company/Data"));
            ADD_FAILURE() << "created";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(c.cause)) << e.message().toStdString();
        }
        EXPECT_EQ(QDir(m.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

TEST(Password, SaltedHashesVerifyTrimmedPasswords)
{
    const QString h = hashPassword(QStringLiteral(" secret "));
    EXPECT_TRUE(h.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_LE(h.size(), 255);
    EXPECT_NE(h, hashPassword(QStringLiteral("secret")));
    EXPECT_TRUE(verifyPassword(QStringLiteral("secret"), h));
    EXPECT_FALSE(verifyPassword(QStringLiteral("Secret"), h));
    EXPECT_FALSE(verifyPassword(QString(), h));
    // A row filled by hand with plain text still compares, trimmed.
    EXPECT_TRUE(verifyPassword(QStringLiteral("abc "), QStringLiteral(" abc")));
    EXPECT_TRUE(verifyPassword(QString(), QString()));
}

// A source file with a damaged page is refused before anything is copied,
// also where the damage is in a part the copy never reads (an index).
TEST_P(DbTest, CopyRefusesADamagedSourceAndCopiesNothing)
{
    if (!onServer())
        GTEST_SKIP() << "copies into a server database";
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Data.db"));
    ASSERT_TRUE(QFile::copy(master->filePath(QStringLiteral("Data.db")), source));
    qint64 page = 0, pageSize = 0;
    {
        Database from(source);
        page = from.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'ix_PrtContent_PartString'"))
                   .toLongLong();
        pageSize = from.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    ASSERT_GT(page, 1);
    QByteArray bytes = readWholeFile(source);
    bytes.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, '\x7f'));
    writeFileAtomic(source, bytes);
    const ServerAddress empty = testServer(QStringLiteral("zqt_%1_damaged").arg(QCoreApplication::applicationPid()));
    Database(testServer(QStringLiteral("postgres"))).exec(QStringLiteral("CREATE DATABASE %1").arg(empty.Name));
    {
        Database from(source);
        Database to(empty);
        try {
            copyToServer(from, to);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(s("已损坏")) && e.message().contains(QDir::toNativeSeparators(source)))
                << e.message().toStdString();
        }
        EXPECT_TRUE(to.isEmpty());
    }
    dropServerDatabase(empty);
}

// An office moves to the server: the data folder's users, accounts, cheques,
// records and preset tables go over in one transaction, autonumbers keep
// their values and continue after them, and text still compares without case.
TEST_P(DbTest, CopyMovesADataFolderIntoAServerDatabase)
{
    if (!onServer())
        GTEST_SKIP() << "copies into a server database";
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("Data.db"));
    ASSERT_TRUE(QFile::copy(master->filePath(QStringLiteral("Data.db")), source));
    Database from(source);
    from.insert(QStringLiteral("User"),
                {{QStringLiteral("Name"), s("张三")}, {QStringLiteral("Admin"), QStringLiteral("N")}});
    from.insert(QStringLiteral("Account"), {{s("账户名称"), s("基本户")}});
    from.insert(QStringLiteral("ChequeBook"), {{s("支票号码"), QStringLiteral("A001")},
                                               {s("金额"), 12.5},
                                               {s("出票日期"), QDate(2026, 12, 1)},
                                               {s("状态"), QStringLiteral("01")}});
    from.exec(QStringLiteral("DELETE FROM PrtInfo"));
    qint64 last = 0;
    for (int i = 0; i < 3; ++i)
        last = from.insert(QStringLiteral("PrtInfo"), {{QStringLiteral("TmpName"), QStringLiteral("T1")},
                                                       {QStringLiteral("PrtTime"), s("2026-12-12 09:41")},
                                                       {QStringLiteral("Trash"), i == 1}});
    from.exec(QStringLiteral("DELETE FROM PrtInfo WHERE ID = 1")); // a gap the copy keeps
    from.insert(QStringLiteral("PrtContent"), {{QStringLiteral("InfoID"), last},
                                               {QStringLiteral("PartName"), s("收款人")},
                                               {QStringLiteral("DataType"), 2},
                                               {QStringLiteral("StringValue"), s("O'Brien")}});
    // A preset table listed twice (once with blanks) and a listed one that does not exist.
    for (const char* name : {" 客户 ", "客户", "没有这张表"})
        from.insert(QStringLiteral("CustomTbl"), {{QStringLiteral("TblName"), s(name)}});
    from.createTable(
        s("客户"), {{QStringLiteral("sys_id"), QStringLiteral("INTEGER"), QStringLiteral("PRIMARY KEY AUTOINCREMENT")},
                    {QStringLiteral("sys_category"), QString(), {}},
                    {s("名称"), QStringLiteral("VARCHAR(20)"), QStringLiteral("COLLATE NOCASE")},
                    {s("有效"), QStringLiteral("BOOLEAN"), {}}});
    from.insert(s("客户"), {{s("名称"), QStringLiteral("Acme")}, {s("有效"), true}});
    // Serial counters go along, beyond 32 bits too.
    from.insert(QStringLiteral("SerialCounter"), {{QStringLiteral("TmpName"), QStringLiteral("T1")},
                                                  {QStringLiteral("ItemName"), s("单号")},
                                                  {QStringLiteral("Value"), qint64(9876543210)},
                                                  {QStringLiteral("PrtDate"), QStringLiteral("2026-12-12")}});

    // Into the database as "db init" left it: its administrator makes way for the copied users.
    QStringList copied;
    for (const CopiedTable& t : copyToServer(from, *db))
        copied.append(QStringLiteral("%1=%2").arg(t.Table).arg(t.Rows));
    EXPECT_EQ(copied, (QStringList{s("User=2"), s("Account=1"), s("ChequeBook=1"), s("PrtInfo=2"), s("PrtContent=1"),
                                   s("CustomTbl=3"), s("SerialCounter=1"), s("PrtWritten=0"), s("客户=1")}));
    EXPECT_EQ(count(QStringLiteral("select [Value] from SerialCounter where ItemName = ?"), {s("单号")}), 9876543210);
    EXPECT_EQ(db->checkSchema(), QStringList());
    EXPECT_EQ(count(QStringLiteral("select count(*) from [User]")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PrtInfo where Trash = ? and ID = 2"), {true}), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ChequeBook where [金额] = 12.5 and [出票日期] = ?"),
                    {QDate(2026, 12, 1)}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from PrtContent where StringValue = ?"), {s("o'brien")}), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from [客户] where [名称] = ? and [有效] = ?"),
                    {QStringLiteral("ACME"), true}),
              1);
    EXPECT_EQ(db->insert(QStringLiteral("PrtInfo"), {{QStringLiteral("TmpName"), QStringLiteral("T1")}}), last + 1);
    EXPECT_EQ(db->insert(s("客户"), {{s("名称"), QStringLiteral("B")}}), 2);
    // Never merged into data already there.
    try {
        copyToServer(from, *db);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(s("已有数据"))) << e.message().toStdString();
    }

    // A value the server's column cannot take stops the copy, naming it, and
    // leaves the empty target as it was.
    from.exec(QStringLiteral("INSERT INTO [客户] ([名称]) VALUES ('this name is wider than twenty')"));
    const ServerAddress empty = testServer(QStringLiteral("zqt_%1_empty").arg(QCoreApplication::applicationPid()));
    Database(testServer(QStringLiteral("postgres"))).exec(QStringLiteral("CREATE DATABASE %1").arg(empty.Name));
    {
        Database to(empty);
        try {
            copyToServer(from, to);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(s("表“客户”的第 2 行"))) << e.message().toStdString();
        }
        EXPECT_TRUE(to.isEmpty());
    }
    dropServerDatabase(empty);
}

TEST(ServerAddress, LibpqUrlsAndWhatIsRefused)
{
    struct Want {
        const char* host = "";
        int port = 0;
        const char *name = "", *user = "", *sslMode = "";
    };
    struct Case {
        const char* url;
        Want want; // no name: refused
    };
    const Case cases[] = {
        {"postgresql://clerk@db.office:5433/zqbp?sslmode=verify-full",
         {"db.office", 5433, "zqbp", "clerk", "verify-full"}},
        {"postgres://clerk@10.0.0.5/zqbp", {"10.0.0.5", 0, "zqbp", "clerk", ""}},
        {"postgresql://clerk@localhost/zqbp?host=%2Fvar%2Frun%2Fpostgresql",
         {"/var/run/postgresql", 0, "zqbp", "clerk", ""}},
        {"postgresql:///zqbp?host=/tmp/pg&port=5999", {"/tmp/pg", 5999, "zqbp", "", ""}},
        {"mysql://clerk@host/zqbp", {}},
        {"postgresql://clerk:secret@host/zqbp", {}},
        {"postgresql://clerk@host/zqbp?password=secret", {}},
        {"postgresql://clerk@host/", {}},
        {"postgresql://clerk@host:99999/zqbp", {}},
        {"postgresql://clerk@host/zqbp?options=-c%20x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        if (!*c.want.name) {
            EXPECT_THROW(parseServerUrl(QString::fromUtf8(c.url)), Error);
            continue;
        }
        const ServerAddress got = parseServerUrl(QString::fromUtf8(c.url));
        EXPECT_EQ(got.Host, s(c.want.host));
        EXPECT_EQ(got.Port, c.want.port);
        EXPECT_EQ(got.Name, s(c.want.name));
        EXPECT_EQ(got.User, s(c.want.user));
        EXPECT_EQ(got.SslMode, s(c.want.sslMode));
    }
}

// A database made before the serial counters and the print keys moved into it
// passes the check and gets the two tables (with the keys their upserts need)
// when the program connects.
TEST_P(DbTest, DatabaseWithoutTheAddedTablesGetsThem)
{
    for (const char* table : {"SerialCounter", "PrtWritten"})
        db->exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    EXPECT_EQ(db->checkSchema(), QStringList());
    db->addMissingTables();
    db->addMissingTables();
    EXPECT_TRUE(db->tableExists(QStringLiteral("SerialCounter")));
    EXPECT_EQ(db->checkSchema(), QStringList());
    const QString add = QStringLiteral(
        "INSERT INTO PrtWritten (PrintKey) VALUES ('k') ON CONFLICT (PrintKey) DO NOTHING");
    EXPECT_EQ(db->exec(add), 1);
    EXPECT_EQ(db->exec(add), 0);
}
