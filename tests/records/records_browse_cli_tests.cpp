// zqbp-batch records list | void | delete | values, driven as scripts drive
// them: real processes on a data folder of their own, the records left by
// zqbp-batch print.
#include "store/Database.h"
#include "tests/TestBatch.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

using Result = zqtest::BatchResult;

class RecordsBrowseCli : public ::testing::Test {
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
        ASSERT_EQ(batch({QStringLiteral("library"), QStringLiteral("group"), QStringLiteral("add"), QString(),
                         QStringLiteral("发票")})
                      .status,
                  0);
        const Result added = batch({QStringLiteral("library"), QStringLiteral("add"), QStringLiteral("发票"), loose,
                                    QStringLiteral("--name"), QStringLiteral("销售发票")});
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        id = added.out.trimmed();
        for (const char* buyer : {"杭州西湖文具有限公司", "上海浦江贸易有限公司", "杭州湾 \"引号\", 逗号公司"}) {
            QByteArray values = readSample();
            values.replace("杭州西湖文具有限公司", buyer);
            ASSERT_EQ(print(values).status, 0);
        }
    }
    static QByteArray readSample()
    {
        QFile f(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.values"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    Result print(const QByteArray& values)
    {
        const QString file = dir.filePath(QStringLiteral("page.values"));
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(values);
        f.close();
        return batch({QStringLiteral("print"), id, QStringLiteral("-v"), file, QStringLiteral("-o"),
                      dir.filePath(QStringLiteral("out.pdf"))});
    }
    Result batch(const QStringList& args) { return zqtest::runBatch(args, data); }
    QStringList list(const QStringList& more = {})
    {
        const Result r = batch(
            QStringList{QStringLiteral("records"), QStringLiteral("list"), QStringLiteral("--template"), id} + more);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        for (QString& l : lines)
            l = l.trimmed();
        return lines;
    }
    qint64 count(const QString& sql)
    {
        Database db(data + QStringLiteral("/Data.db"));
        return db.scalar(sql).toLongLong();
    }
    QTemporaryDir dir;
    QString data, id;
};

} // namespace

TEST_F(RecordsBrowseCli, ListsSearchesVoidsAndDeletes)
{
    const QStringList all = list();
    ASSERT_EQ(all.size(), 4);
    EXPECT_TRUE(all[0].startsWith(s("id,打印时间,用户名,作废,发票号码,开票日期,购货单位"))) << all[0].toStdString();
    EXPECT_TRUE(all[1].startsWith(s("1,"))) << all[1].toStdString();
    EXPECT_TRUE(all[3].contains(s("\"杭州湾 \"\"引号\"\", 逗号公司\""))) << all[3].toStdString();

    // Conditions: a LIKE pattern, the print day, the user; no match is an empty table.
    EXPECT_EQ(list({QStringLiteral("--where"), s("购货单位"), s("包含"), s("杭州%")}).size(), 3);
    EXPECT_EQ(list({QStringLiteral("--where"), s("购货单位"), s("="), s("上海浦江贸易有限公司")}).size(), 2);
    EXPECT_EQ(list({QStringLiteral("--from"), QStringLiteral("2000-01-01"), QStringLiteral("--to"),
                    QStringLiteral("2000-01-31")})
                  .size(),
              1);
    EXPECT_EQ(list({QStringLiteral("--user"), s("系统管理员")}).size(), 4);

    ASSERT_EQ(batch({QStringLiteral("records"), QStringLiteral("void"), QStringLiteral("2")}).status, 0);
    EXPECT_EQ(list().size(), 3);
    const QStringList withTrash = list({QStringLiteral("--trash")});
    ASSERT_EQ(withTrash.size(), 4);
    EXPECT_TRUE(withTrash[2].contains(s(",作废,"))) << withTrash[2].toStdString();

    // A wrong id voids none of the others.
    const Result bad = batch(
        {QStringLiteral("records"), QStringLiteral("void"), QStringLiteral("3"), QStringLiteral("99")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains(s("当前票据记录可能已经被删除"))) << bad.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo WHERE Trash = 1")), 1);

    ASSERT_EQ(
        batch({QStringLiteral("records"), QStringLiteral("delete"), QStringLiteral("1"), QStringLiteral("3")}).status,
        0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent WHERE InfoID <> 2")), 0);
}

// "records values" gives VALUES lines that print the same bill again as a new record.
TEST_F(RecordsBrowseCli, ValuesOfARecordPrintTheSameBillAgain)
{
    const Result v = batch({QStringLiteral("records"), QStringLiteral("values"), QStringLiteral("3")});
    ASSERT_EQ(v.status, 0) << v.err.toStdString();
    EXPECT_TRUE(v.out.contains(s("购货单位=杭州湾 \"引号\", 逗号公司\n"))) << v.out.toStdString();
    EXPECT_TRUE(v.out.contains(s("开票日期=2026-12-11\n"))) << v.out.toStdString();
    EXPECT_TRUE(v.out.contains(s("单价1=128.5\n"))) << v.out.toStdString();
    EXPECT_FALSE(v.out.contains(QStringLiteral("PrtTime")));
    ASSERT_EQ(print(v.out.toUtf8()).status, 0);
    const Result again = batch({QStringLiteral("records"), QStringLiteral("values"), QStringLiteral("4")});
    // All but the serial number, which the new print takes afresh.
    auto withoutSerial = [](const QString& out) {
        QStringList lines = out.split(u'\n');
        lines.removeIf([](const QString& l) { return l.startsWith(QString::fromUtf8("发票号码=")); });
        return lines;
    };
    EXPECT_EQ(withoutSerial(again.out), withoutSerial(v.out));

    // A value with a line break cannot be a VALUES line: refused, nothing written.
    {
        Database db(data + QStringLiteral("/Data.db"));
        db.exec(QStringLiteral("UPDATE PrtContent SET StringValue = ? WHERE InfoID = 4 AND PartName = ?"),
                {s("第一行\n开票人=冒名"), s("备注")});
    }
    const Result broken = batch({QStringLiteral("records"), QStringLiteral("values"), QStringLiteral("4")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_TRUE(broken.out.isEmpty());
    EXPECT_TRUE(broken.err.contains(s("备注"))) << broken.err.toStdString();
}

TEST_F(RecordsBrowseCli, BadArgumentsAreRefusedWithAMessage)
{
    const QStringList cases[] = {
        {QStringLiteral("list")},
        {QStringLiteral("list"), QStringLiteral("--template"), QStringLiteral("没有这个模板")},
        {QStringLiteral("list"), QStringLiteral("--template"), QStringLiteral("../Data/x")},
        {QStringLiteral("list"), QStringLiteral("--template"), id, QStringLiteral("--from"),
         QStringLiteral("2026-13-45")},
        {QStringLiteral("list"), QStringLiteral("--template"), id, QStringLiteral("--where"), s("没有"), s("="),
         QStringLiteral("x")},
        {QStringLiteral("list"), QStringLiteral("--template"), id, QStringLiteral("--where"), s("购货单位"), s(">="),
         QStringLiteral("x")},
        {QStringLiteral("list"), QStringLiteral("--template"), id, QStringLiteral("--where"), s("合计"), s("="),
         QStringLiteral("12abc")},
        {QStringLiteral("list"), QStringLiteral("--template"), id, QStringLiteral("--where"), s("购货单位")},
        {QStringLiteral("void"), QStringLiteral("abc")},
        {QStringLiteral("void"), QStringLiteral("-1")},
        {QStringLiteral("delete")},
        {QStringLiteral("values"), QStringLiteral("42")},
        {QStringLiteral("frobnicate")},
    };
    for (const QStringList& c : cases) {
        const Result r = batch(QStringList{QStringLiteral("records")} + c);
        EXPECT_EQ(r.status, 1) << c.join(u' ').toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << c.join(u' ').toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 3);
}
