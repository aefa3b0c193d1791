// zqbp-batch batch, driven as scripts drive it: a data folder of its own with
// the invoice sample in its library, sheets written as files.
#include "base/AtomicFile.h"
#include "store/Database.h"
#include "tests/TestBatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

// Builds a QString from a UTF-8 literal, for the Chinese arguments.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

using Result = zqtest::BatchResult;

class BatchCli : public ::testing::Test {
protected:
    // The batch tool itself prepares everything: it initialises the data folder, builds the sample
    // into a loose template, adds a group, then adds the template under 发票 as 销售发票. The id printed
    // by that last run is kept for later runs, and every step must exit with status 0.
    void SetUp() override
    {
        data = dir.filePath(QStringLiteral("Data"));
        ASSERT_EQ(batch({QStringLiteral("db"), QStringLiteral("init"), data}).status, 0);
        const QString loose = dir.filePath(QStringLiteral("invoice.tpl"));
        ASSERT_EQ(batch({QStringLiteral("build"), QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json"),
                         QStringLiteral("-o"), loose})
                      .status,
                  0);
        ASSERT_EQ(
            batch({QStringLiteral("library"), QStringLiteral("group"), QStringLiteral("add"), QString(), s("发票")})
                .status,
            0);
        const Result added = batch({QStringLiteral("library"), QStringLiteral("add"), s("发票"), loose,
                                    QStringLiteral("--name"), s("销售发票")});
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        id = added.out.trimmed();
        // Twenty bills under a heading row; the fifth column is not an item.
        QString csv = s("购货单位,备注,付款方式,内部编号\n");
        for (int r = 1; r <= 20; ++r)
            csv += s("客户%1,第%1批,转账,K%1\n").arg(r);
        writeFileAtomic(sheet(), csv.toUtf8());
    }
    Result batch(const QStringList& args) { return zqtest::runBatch(args, data); }
    QString sheet() const { return dir.filePath(QStringLiteral("bills.csv")); }
    QString pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }
    // Counts page objects by "/Type /Page" not followed by 's', so the /Pages tree node is left
    // out.
    int pdfPages() const
    {
        return static_cast<int>(
            QString::fromLatin1(readWholeFile(pdf())).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }
    qint64 count(const QString& sql)
    {
        // Opens Data.db afresh for each query, after the batch process has exited.
        Database db(data + QStringLiteral("/Data.db"));
        return db.scalar(sql).toLongLong();
    }
    QTemporaryDir dir;
    QString data, id;
};

} // namespace

// Without markers the heading row is a bill too (a heading in a date or
// number item would refuse the run); every page gets a header with the values
// a single print records, and its own invoice number.
TEST_F(BatchCli, EveryRowIsAPageWithItsRecordHeader)
{
    // With --match-headings and no markers the heading row is printed as well: 20 rows + 1 = 21
    // pages. The --rule gives 开票日期 a fixed value on every page.
    const Result r = batch({QStringLiteral("batch"), id, sheet(), QStringLiteral("--match-headings"),
                            QStringLiteral("--rule"), s("开票日期=2026-12-12"), QStringLiteral("-o"), pdf()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("已打印 21 页"))) << r.out.toStdString();
    EXPECT_EQ(pdfPages(), 21);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo WHERE TmpName = '%1' AND UserName = '%2'")
                        .arg(id, s("系统管理员"))),
              21);
    const qint64 content = count(QStringLiteral("SELECT count(*) FROM PrtContent"));
    EXPECT_GT(content, 0);
    // Every page records the same items, so the total is a multiple of 21.
    EXPECT_EQ(content % 21, 0) << "every page records the same items";
    // The counter starts empty and moves once per page, reaching 21.
    EXPECT_EQ(count(QStringLiteral("SELECT max(Value) FROM SerialCounter WHERE TmpName = '%1'").arg(id)), 21);
}

// Refused before any paper, with nothing recorded or counted.
TEST_F(BatchCli, BadInputIsRefusedBeforeAnyPaper)
{
    const QString html = dir.filePath(QStringLiteral("page.xls"));
    writeFileAtomic(html, "<html><table><tr><td>1</td></tr></table></html>");
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    writeFileAtomic(bad, s("开票日期\n{BEGIN}\n2026-12-01\n下周一\n").toUtf8());
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {{id, sheet(), QStringLiteral("--rule"), s("收款人=01|购货单位")}, "不是模板中可填写的项目"},
        {{id, sheet(), QStringLiteral("--rule"), s("Label1=x")}, "不是模板中可填写的项目"},
        {{id, sheet(), QStringLiteral("--sheet"), QStringLiteral("2")}, "没有第 2 个"},
        {{id, html}, "不是有效的 .xls 工作簿"},
        {{id, dir.filePath(QStringLiteral("none.csv"))}, "none.csv"},
        {{id, bad, QStringLiteral("--match-headings")}, "第 4 行"},
        {{dir.filePath(QStringLiteral("invoice.tpl")), sheet()}, "只用于数据文件夹中的模板"},
        {{id, sheet(), QStringLiteral("--user"), s("赵六")}, "没有名为“赵六”的用户"},
        {{id}, "用法"},
    };
    // Each run must exit with 1, name its cause on stderr and leave no PDF.
    for (const Case& c : cases) {
        const Result r = batch(QStringList{QStringLiteral("batch")} + c.args
                               + QStringList{QStringLiteral("-o"), pdf()});
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(r.err.contains(s(c.message))) << c.message << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf())) << c.message;
    }
    // None of the refused runs recorded a print or created a counter.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM SerialCounter")), 0);
}
