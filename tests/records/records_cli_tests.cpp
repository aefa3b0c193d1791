// zqbp-batch users and the print records of zqbp-batch print, driven as
// scripts drive them: real processes on a data folder of their own.
#include "base/AtomicFile.h"
#include "records/PrintRecords.h"
#include "store/Database.h"
#include "store/Password.h"
#include "tests/TestBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

using Result = zqtest::BatchResult;

class RecordsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = dir.filePath(QStringLiteral("Data"));
        ASSERT_EQ(batch({QStringLiteral("db"), QStringLiteral("init"), data}).status, 0);
        const QString loose = dir.filePath(QStringLiteral("invoice.tpl"));
        ASSERT_EQ(batch({QStringLiteral("build"), QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json"),
                         QStringLiteral("-o"), loose})
                      .status,
                  0);
        // The bill joins the library as the program's import does; its id is new.
        ASSERT_EQ(batch({QStringLiteral("library"), QStringLiteral("group"), QStringLiteral("add"), QString(),
                         QStringLiteral("发票")})
                      .status,
                  0);
        const Result added = batch({QStringLiteral("library"), QStringLiteral("add"), QStringLiteral("发票"), loose,
                                    QStringLiteral("--name"), QStringLiteral("销售发票")});
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        id = added.out.trimmed();
        ASSERT_FALSE(id.isEmpty());
    }
    Result batch(const QStringList& args, const QByteArray& input = {}) { return zqtest::runBatch(args, data, input); }
    Result print(const QString& tmpl, const QStringList& more = {})
    {
        return batch(QStringList{QStringLiteral("print"), tmpl, QStringLiteral("-v"),
                                 QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.values"), QStringLiteral("-o"), pdf()}
                     + more);
    }
    QString id; // the bill's template id in the library
    QString pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }
    qint64 count(const QString& sql)
    {
        Database db(data + QStringLiteral("/Data.db"));
        return db.scalar(sql).toLongLong();
    }
    QTemporaryDir dir;
    QString data;
};

} // namespace

TEST_F(RecordsCli, UsersAreListedAddedGivenPasswordsAndRemoved)
{
    Result r = batch({QStringLiteral("users"), QStringLiteral("add"), s(" 出纳,李四 ")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(batch({QStringLiteral("users"), QStringLiteral("add"), s("王五"), QStringLiteral("--admin")}).status, 0);
    EXPECT_EQ(batch({QStringLiteral("users"), QStringLiteral("list")}).out,
              s("Name,Admin\n系统管理员,Y\n\"出纳,李四\",N\n王五,Y\n"));

    // The password comes from standard input and is stored as a hash of the trimmed text.
    EXPECT_EQ(batch({QStringLiteral("users"), QStringLiteral("passwd"), s("王五")}, " s3cret \n").status, 0);
    {
        Database db(data + QStringLiteral("/Data.db"));
        const QString stored =
            db.scalar(QStringLiteral("SELECT Password FROM [User] WHERE Name = ?"), {s("王五")}).toString();
        EXPECT_TRUE(verifyPassword(QStringLiteral("s3cret"), stored));
        EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    }

    struct Refused {
        QStringList args;
        const char* message;
    } refused[] = {
        {{QStringLiteral("users"), QStringLiteral("remove"), s("系统管理员")}, "请不要删除系统管理员！"},
        {{QStringLiteral("users"), QStringLiteral("remove"), s("赵六")}, "没有名为“赵六”的用户"},
        {{QStringLiteral("users"), QStringLiteral("passwd"), s("赵六")}, "没有名为“赵六”的用户"},
        {{QStringLiteral("users"), QStringLiteral("add"), QStringLiteral("  ")}, "用户姓名不能为空！"},
        {{QStringLiteral("users"), QStringLiteral("add"), QString(51, u'名')}, "超过 50 个字符"},
        {{QStringLiteral("users"), QStringLiteral("add"), s("王五")}, "已有名为“王五”的用户！"},
        {{QStringLiteral("users"), QStringLiteral("add"), s("x"), QStringLiteral("--root")}, "用法"},
        {{QStringLiteral("users")}, "用法"},
    };
    for (const Refused& c : refused) {
        const Result f = batch(c.args);
        EXPECT_EQ(f.status, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(f.err.contains(s(c.message))) << f.err.toStdString();
    }
    EXPECT_EQ(batch({QStringLiteral("users"), QStringLiteral("remove"), s("出纳,李四")}).status, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM [User]")), 2);
}

// A library template by id leaves one record per page under the user given
// (else the first administrator); a loose file leaves none.
TEST_F(RecordsCli, PrintingALibraryTemplateRecordsItsPages)
{
    Result r = print(id);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf()));
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM PrtInfo WHERE TmpName = '%1' AND UserName = '系统管理员'").arg(id)),
        1);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM PrtContent WHERE PartName = '购货单位' AND StringValue LIKE '杭州%'")),
              1);

    ASSERT_EQ(batch({QStringLiteral("users"), QStringLiteral("add"), s("李四")}).status, 0);
    ASSERT_EQ(print(id, {QStringLiteral("--user"), s("李四")}).status, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo WHERE UserName = '李四'")), 1);

    ASSERT_EQ(print(data + u'/' + id + QStringLiteral(".tpl")).status, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 2);

    // Refused before any paper: an unknown user, an unknown id, --user with a loose file.
    QFile::remove(pdf());
    for (const QStringList& args :
         {QStringList{id, QStringLiteral("--user"), s("赵六")}, QStringList{QStringLiteral("9999")},
          QStringList{QStringLiteral("../Data/") + id},
          QStringList{data + u'/' + id + QStringLiteral(".tpl"), QStringLiteral("--user"), s("李四")}}) {
        const Result f = print(args[0], args.mid(1));
        EXPECT_EQ(f.status, 1) << args.join(u' ').toStdString();
        EXPECT_FALSE(f.err.isEmpty());
        EXPECT_FALSE(QFile::exists(pdf())) << args.join(u' ').toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 2);
}

// The database refuses the records after the paper is out: the run says so
// and keeps the pages; the next print writes them first.
TEST_F(RecordsCli, RefusedRecordsArePendingAndWrittenByTheNextPrint)
{
    {
        Database db(data + QStringLiteral("/Data.db"));
        db.exec(
            QStringLiteral("CREATE TRIGGER readonly BEFORE INSERT ON PrtInfo BEGIN SELECT RAISE(ABORT, "
                           "'attempt to write a readonly database'); END"));
    }
    Result r = print(id);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(s("已打印 1 页")));
    EXPECT_TRUE(r.err.contains(s("启动时自动补写"))) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf()));
    EXPECT_EQ(QDir(data + u'/' + QString::fromUtf16(kPendingRecordsFolderName)).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 0);

    {
        Database db(data + QStringLiteral("/Data.db"));
        db.exec(QStringLiteral("DROP TRIGGER readonly"));
    }
    r = print(id);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 2);
    EXPECT_TRUE(QDir(data + u'/' + QString::fromUtf16(kPendingRecordsFolderName)).entryList(QDir::Files).isEmpty());
}

// Each page of a library template starts with the next serial number, as a
// fresh bill in the program does; the counter moves only when the pages are out.
TEST_F(RecordsCli, PrintingALibraryTemplateTakesTheNextSerialNumbers)
{
    const QString values = dir.filePath(QStringLiteral("noserial.values"));
    {
        QStringList lines = QString::fromUtf8(readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.values")))
                                .split(u'\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("发票号码=")); });
        writeFileAtomic(values, lines.join(u'\n').toUtf8());
    }
    auto counter = [&] {
        return count(
            QStringLiteral("SELECT coalesce(max([Value]), 0) FROM SerialCounter WHERE TmpName = '%1'").arg(id));
    };
    // Refused before any paper: no number is used.
    Result r = batch({QStringLiteral("print"), id, QStringLiteral("-v"), values, QStringLiteral("-o"), pdf(),
                      QStringLiteral("--user"), s("赵六")});
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(counter(), 0);

    r = batch({QStringLiteral("print"), id, QStringLiteral("-v"), values, QStringLiteral("-v"), values,
               QStringLiteral("-o"), pdf()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = batch({QStringLiteral("print"), id, QStringLiteral("-v"), values, QStringLiteral("-o"), pdf()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Three pages, three different numbers in print order; the counter stands at the last.
    Database db(data + QStringLiteral("/Data.db"));
    Rows rows = db.query(
        QStringLiteral("SELECT StringValue FROM PrtContent WHERE PartName = '发票号码' ORDER BY InfoID"));
    QStringList numbers;
    while (rows.next())
        numbers.append(rows.text(u"StringValue"));
    ASSERT_EQ(numbers.size(), 3);
    EXPECT_LT(numbers[0].toLongLong(), numbers[1].toLongLong());
    EXPECT_LT(numbers[1].toLongLong(), numbers[2].toLongLong());
    EXPECT_EQ(counter(), numbers[2].toLongLong());
}

// A data folder whose database is damaged: no command writes into it (the
// print is refused before any paper), each saying what to do; the check
// reports the damage and the schema's problems both, and leaves no files of
// its own behind.
TEST_F(RecordsCli, NothingIsWrittenIntoADamagedDatabase)
{
    ASSERT_EQ(print(id).status, 0);
    QFile::remove(pdf());
    const QString file = data + QStringLiteral("/Data.db");
    qint64 page = 0, pageSize = 0;
    {
        Database db(file);
        db.exec(QStringLiteral("DROP VIEW PrtInfo_v"));
        page = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'PrtContent'")).toLongLong();
        pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    ASSERT_GT(page, 1);
    QByteArray bytes = readWholeFile(file);
    bytes.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, '\x7f'));
    writeFileAtomic(file, bytes);

    for (const QStringList& args :
         {QStringList{QStringLiteral("accounts"), QStringLiteral("add"), s("基本户")},
          QStringList{QStringLiteral("print"), id, QStringLiteral("-v"),
                      QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.values"), QStringLiteral("-o"), pdf()}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Result r = batch(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(s("已损坏")) && r.err.contains(s("备份"))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_EQ(readWholeFile(file), bytes);

    const Result check = batch({QStringLiteral("db"), QStringLiteral("check"), data});
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(check.err.contains(s("损坏"))) << check.err.toStdString();
    EXPECT_TRUE(check.err.contains(s("缺少查询“PrtInfo_v”"))) << check.err.toStdString();
    for (const char* left : {"-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(file + QLatin1String(left))) << left;
}
