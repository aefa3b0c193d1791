#include "records/PrintRecords.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "model/TemplateJson.h"
#include "model/ZqGrid.h"
#include "model/ZqTemplate.h"
#include "tests/TestStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

TZqItemValue value(const char* name, const char* text, int dataType, bool save = true, const char* extra = "")
{
    TZqItemValue v;
    v.Kind = itEdit;
    v.Name = s(name);
    v.Value = s(text);
    v.Extra = s(extra);
    v.DataType = dataType;
    v.SaveToPrtRec = save ? 1 : 0;
    return v;
}

// Every test on a fresh database of its own in its own data folder, on both
// stores (tests/TestStore.h).
class RecordsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        setClock(&fixed);
        ctx.TemplateId = QStringLiteral("T1");
        ctx.TemplateName = s("转账支票");
        ctx.UserName = s("张三");
        ctx.ComputerName = QStringLiteral("pc-7");
    }
    void TearDown() override
    {
        setClock(nullptr);
        StoreTest::TearDown();
    }

    qint64 count(const QString& sql, const QVariantList& values = {}) { return db->scalar(sql, values).toLongLong(); }
    QStringList pendingFiles() const
    {
        return QDir(dir.filePath(QString::fromUtf16(kPendingRecordsFolderName))).entryList(QDir::Files);
    }
    void save(const QList<zqp::TZqPage>& pages) { SavePrintRecords(dir.path(), *db, ctx, pages); }
    qint64 addCheque(const char* tmpl, const char* number, const char* state)
    {
        return db->insert(QStringLiteral("ChequeBook"), {{s("模板文件名称"), s(tmpl)},
                                                         {s("支票号码"), s(number)},
                                                         {s("状态"), s(state)},
                                                         {s("收款人"), s("旧收款人")},
                                                         {s("金额"), 1.5}});
    }

    // 2026-12-12 09:41:37.250
    FixedClock fixed{encodeDateTime({2026, 12, 12, 9, 41, 37, 250})};
    TPrintRecordContext ctx;
};

ZQ_BOTH_STORES(RecordsTest);

} // namespace

// The value column per data type and the conversions, failures giving null.
TEST(PrintRecordValue, ConvertsByDataType)
{
    struct Case {
        int dataType;
        const char* text;
        const char* column;
        QVariant want;
    } cases[] = {
        {1, "12.5", "NumberValue", 12.5},
        {1, " -3 ", "NumberValue", -3.0},
        {1, "12,5", "NumberValue", QVariant()}, // a comma is no decimal mark here
        {1, "1,234.00", "NumberValue", QVariant()},
        {1, "", "NumberValue", QVariant()},
        {2, " as typed ", "StringValue", s(" as typed ")},
        {3, "2026-12-10", "DatetimeValue", encodeDate(2026, 12, 10)},
        {3, "2026-12-10 08:30", "DatetimeValue", encodeDateTime({2026, 12, 10, 8, 30, 0, 0})},
        {3, "2026-02-30", "DatetimeValue", QVariant()},
        {3, "十二月十日", "DatetimeValue", QVariant()},
        {4, "True", "BooleanValue", true},
        {4, "fAlSe", "BooleanValue", false},
        {4, "0", "BooleanValue", false},
        {4, "-1", "BooleanValue", true},
        {4, "yes", "BooleanValue", QVariant()},
        {0, "x", "", QVariant()},
        {5, "x", "", QVariant()},
    };
    for (const Case& c : cases) {
        const TRecordValue r = PrintRecordValue(value("a", c.text, c.dataType));
        EXPECT_EQ(r.Column, QString::fromLatin1(c.column)) << c.dataType << " " << c.text;
        EXPECT_EQ(r.Value.isNull(), c.want.isNull()) << c.dataType << " " << c.text;
        if (c.want.isNull())
            continue;
        if (c.want.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(r.Value.toDouble(), c.want.toDouble()) << c.text;
        } else {
            EXPECT_EQ(r.Value, c.want) << c.text;
        }
    }
}

TEST_P(RecordsTest, OneHeaderPerPageAndOneRowPerSavedValue)
{
    const zqp::TZqPage page1{value("金额", "12.5", 1), value("备注", "不存", 2, false), value("日期", "2026-12-10", 3),
                             value("加急", "True", 4)};
    const zqp::TZqPage page2{value("金额", "12,5", 1)};
    const zqp::TZqPage page3{value("备注", "只打印", 2, false)};
    save({page1, page2, page3});

    Rows h = db->query(QStringLiteral("SELECT * FROM PrtInfo ORDER BY ID"));
    QList<qint64> ids;
    while (h.next()) {
        ids.append(h.integer(u"ID"));
        EXPECT_EQ(h.text(u"TmpName"), QStringLiteral("T1"));
        EXPECT_EQ(h.text(u"UserName"), s("张三"));
        EXPECT_EQ(h.text(u"HostName"), QStringLiteral("pc-7"));
        EXPECT_FALSE(h.boolean(u"Trash"));
        // To the minute: three pages printed together share it.
        EXPECT_DOUBLE_EQ(h.dateTime(u"PrtTime"), encodeDateTime({2026, 12, 12, 9, 41, 0, 0}));
    }
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[1] + 1);

    // In the order written (the row's place in the table: rowid, or ctid on the server).
    Rows c = db->query(QStringLiteral("SELECT * FROM PrtContent WHERE InfoID = ? ORDER BY %1")
                           .arg(onServer() ? QStringLiteral("ctid") : QStringLiteral("rowid")),
                       {ids[0]});
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.text(u"PartName"), s("金额"));
    EXPECT_EQ(c.integer(u"DataType"), 1);
    EXPECT_DOUBLE_EQ(c.number(u"NumberValue"), 12.5);
    EXPECT_TRUE(c.isNull(u"StringValue") && c.isNull(u"DatetimeValue") && c.isNull(u"BooleanValue"));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.text(u"PartName"), s("日期"));
    EXPECT_DOUBLE_EQ(c.dateTime(u"DatetimeValue"), encodeDate(2026, 12, 10));
    EXPECT_TRUE(c.isNull(u"NumberValue"));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.text(u"PartName"), s("加急"));
    EXPECT_EQ(c.integer(u"DataType"), 4);
    EXPECT_TRUE(c.boolean(u"BooleanValue"));
    EXPECT_FALSE(c.next());

    Rows c2 = db->query(QStringLiteral("SELECT * FROM PrtContent WHERE InfoID = ?"), {ids[1]});
    ASSERT_TRUE(c2.next());
    EXPECT_EQ(c2.integer(u"DataType"), 1);
    EXPECT_TRUE(c2.isNull(u"NumberValue")); // "12,5" is kept as no number rather than a wrong one
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent WHERE InfoID = ?"), {ids[2]}), 0);
    EXPECT_TRUE(pendingFiles().isEmpty());
}

// A real bill with a table: every cell is stored under its value name with
// its row index and sub-table column, as the record browser reads them back.
TEST_P(RecordsTest, GridCellsKeepTheirSubTableFields)
{
    TZqTemplate t;
    TemplateFromJson(readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/detail-invoice.json")), t);
    auto* grid = dynamic_cast<TZQGridEx*>(t.GetItemByName(s("明细")));
    ASSERT_NE(grid, nullptr);
    for (int r = 0; r < grid->RowCount(); ++r) {
        grid->Cell(0, r)->SubTblName = s("明细表");
        grid->Cell(0, r)->SubTblFldName = s("品名");
    }
    t.SetNameValues({s("明细_0_1=办公用纸"), s("明细_3_1=20")});
    save({t.GetItemValues()});

    Rows c = db->query(QStringLiteral("SELECT * FROM PrtContent WHERE PartName = ?"), {s("明细_0_1")});
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.text(u"StringValue"), s("办公用纸"));
    EXPECT_EQ(c.text(u"SubTblName"), s("明细表"));
    EXPECT_EQ(c.text(u"SubTblFldName"), s("品名"));
    EXPECT_EQ(c.integer(u"SubTblRowNo"), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent WHERE PartName LIKE ? ESCAPE '!'"), {s("明细!_%")}),
              grid->ColCount() * grid->RowCount());
}

TEST_P(RecordsTest, ChequeRegisterRowOfEveryPrintedPageBecomesIssued)
{
    ctx.IsChequeTemplate = true;
    const qint64 a1 = addCheque("T1", "A001", "00");
    const qint64 a2 = addCheque("T1", "A002", "02");
    const qint64 other = addCheque("T2", "A002", "00"); // same number, another template's book
    const zqp::TZqPage p1{value("支票号码", "A001", 2), value("收款人", "甲公司", 2),
                          value("金额小写", "100.00", 1, true, "5000")};
    const zqp::TZqPage p2{value("支票号码", "A002", 2), value("出票日期", "2026-12-11", 3),
                          value("收款人", "乙公司", 2), value("金额小写", "2345.675", 1, true, "10000"),
                          value("用途", "货款", 2),     value("密码", "8350 2216", 2)};
    save({p1, p2});

    Rows r = db->query(QStringLiteral("SELECT * FROM ChequeBook WHERE ID = ?"), {a2});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(u"状态"), QStringLiteral("01"));
    EXPECT_EQ(r.text(u"收款人"), s("乙公司"));
    EXPECT_DOUBLE_EQ(r.number(u"金额"), 2345.68);
    EXPECT_EQ(r.text(u"限额"), QStringLiteral("10000"));
    EXPECT_DOUBLE_EQ(r.dateTime(u"出票日期"), encodeDate(2026, 12, 11));
    EXPECT_EQ(r.text(u"用途"), s("货款"));
    EXPECT_EQ(r.text(u"支票密码"), s("8350 2216"));
    // Every page is a cheque on paper: the first page's cheque is issued too.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE ID = ? AND 状态 = '01' AND 收款人 = ? "
                                   "AND 金额 = 100"),
                    {a1, s("甲公司")}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE ID = ? AND 状态 = '00' AND 收款人 = ?"),
                    {other, s("旧收款人")}),
              1);

    // Printed again: the second bill's values replace the first's; an empty date clears it.
    save({zqp::TZqPage{value("支票号码", "A002", 2), value("收款人", "丙公司", 2), value("金额小写", "1", 1)}});
    Rows again = db->query(QStringLiteral("SELECT * FROM ChequeBook WHERE ID = ?"), {a2});
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.text(u"收款人"), s("丙公司"));
    EXPECT_TRUE(again.isNull(u"出票日期"));
    EXPECT_TRUE(again.isNull(u"用途"));
}

TEST_P(RecordsTest, UnknownChequeNumberChangesNothing)
{
    ctx.IsChequeTemplate = true;
    addCheque("T1", "A001", "00");
    save({zqp::TZqPage{value("支票号码", "Z999", 2), value("金额小写", "not a number", 1)}});
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE 状态 = '00' AND 收款人 = ?"), {s("旧收款人")}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 1);
}

// A cheque whose date or amount the register cannot take: the print records
// stay (the paper is out), the register row is untouched, the item is named.
TEST_P(RecordsTest, BadChequeValueIsReportedByItemNameAndNotStored)
{
    ctx.IsChequeTemplate = true;
    const qint64 a1 = addCheque("T1", "A001", "00");
    struct Case {
        const char* item;
        const char* text;
    } cases[] = {{"金额小写", "12,345.00"}, {"出票日期", "2026-13-40"}, {"收款人", "x"}};
    for (const Case& c : cases) {
        zqp::TZqPage page{value("支票号码", "A001", 2), value(c.item, c.text, 2)};
        if (QByteArray(c.item) == "收款人")
            page.last().Value = QString(60, u'长'); // wider than the column
        try {
            save({page});
            ADD_FAILURE() << "no error for " << c.item;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(s(c.item))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(s("支票登记簿未更新"))) << e.message().toStdString();
        }
        EXPECT_EQ(
            count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE ID = ? AND 状态 = '00' AND 金额 = 1.5"), {a1}),
            1);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 3);
    EXPECT_TRUE(pendingFiles().isEmpty());
    // The same check guards the register when it is updated on its own.
    EXPECT_THROW(UpdateChequeBook(*db, QStringLiteral("T1"),
                                  {zqp::TZqPage{value("支票号码", "A001", 2), value("金额小写", "abc", 1)}}),
                 Error);
}

// The database refuses the write halfway: nothing of the run stays in it, the
// pages are kept aside with the time they were printed, and the next start
// writes them once.
TEST_P(RecordsTest, FailedWriteRollsBackKeepsThePagesAndTheNextStartWritesThem)
{
    ctx.IsChequeTemplate = true;
    const qint64 a1 = addCheque("T1", "A001", "00");
    // The third content row fails: two headers and rows are already written by then.
    failWrites(QStringLiteral("PrtContent"), QStringLiteral("INSERT"),
               QStringLiteral("(SELECT count(*) FROM PrtContent) > 2"));
    const QList<zqp::TZqPage> pages{{value("支票号码", "A001", 2), value("金额小写", "88", 1)},
                                    {value("备注", "第二页", 2)}};
    try {
        save(pages);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(s("启动时自动补写"))) << e.message().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE ID = ? AND 状态 = '00'"), {a1}), 1);
    ASSERT_EQ(pendingFiles().size(), 1);

    // Still refusing: the pages stay pending.
    EXPECT_THROW(FlushPendingRecords(dir.path(), *db), Error);
    EXPECT_EQ(pendingFiles().size(), 1);

    stopFailing();
    fixed.set(encodeDate(2026, 12, 13));
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 2);
    EXPECT_TRUE(pendingFiles().isEmpty());
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM PrtInfo WHERE PrtTime = ? AND UserName = ? AND HostName = 'pc-7'"),
              {encodeDateTime({2026, 12, 12, 9, 41, 0, 0}), s("张三")}),
        2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE ID = ? AND 状态 = '01' AND 金额 = 88"), {a1}),
              1);
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 2);
}

// A read-only database during a print, and the register write failing after
// the records: either way nothing is half stored. The next print writes the
// pages kept before its own.
TEST_P(RecordsTest, ReadOnlyDatabaseAndFailingRegisterKeepThePagesPending)
{
    setReadOnly(true);
    EXPECT_THROW(save({zqp::TZqPage{value("金额", "1", 1)}}), Error);
    setReadOnly(false);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 0);

    ctx.IsChequeTemplate = true;
    addCheque("T1", "A001", "00");
    failWrites(QStringLiteral("ChequeBook"), QStringLiteral("UPDATE"));
    EXPECT_THROW(save({zqp::TZqPage{value("支票号码", "A001", 2)}}), Error);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent WHERE PartName = '支票号码'")), 0);
    EXPECT_EQ(pendingFiles().size(), 1);
    stopFailing();
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE 状态 = '01'")), 1);
}

// A damaged pending file is reported and kept for the user; the good ones are still written.
TEST_P(RecordsTest, DamagedPendingFileIsKeptAndReported)
{
    setReadOnly(true);
    EXPECT_THROW(save({zqp::TZqPage{value("金额", "1", 1)}}), Error);
    setReadOnly(false);
    const QString folder = dir.filePath(QString::fromUtf16(kPendingRecordsFolderName));
    writeFileAtomic(folder + QStringLiteral("/00000000-bad.json"), "{\"TemplateId\": 3, \"Pages\": [");
    writeFileAtomic(folder + QStringLiteral("/00000001-bad.json"), "{\"TemplateId\": \"T1\"}");
    try {
        FlushPendingRecords(dir.path(), *db);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("00000000-bad.json")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("00000001-bad.json")));
        EXPECT_TRUE(e.message().contains(s("已补写 1 页")));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 1);
    EXPECT_EQ(pendingFiles().size(), 2);
}

// The connection to the server is cut after the paper came out (a server
// restart, a network drop): the pages wait in the pending folder and go in
// once the server answers again, over a new connection.
TEST_P(RecordsTest, LostServerConnectionKeepsThePagesUntilItReturns)
{
    if (!onServer())
        GTEST_SKIP() << "a connection to a server only";
    {
        Database admin(testServer(QStringLiteral("postgres")));
        admin.scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = ?"),
                     {server->Name});
    }
    try {
        save({zqp::TZqPage{value("金额", "1", 1)}, zqp::TZqPage{value("金额", "2", 1)}});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(s("启动时自动补写"))) << e.message().toStdString();
    }
    EXPECT_EQ(pendingFiles().size(), 1);
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 2);
    EXPECT_TRUE(pendingFiles().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent")), 2);
}

// Copies of the program sharing one data folder flush it at once: a pending
// print another copy has taken aside is left to it (never written twice),
// until it is so old that the other copy must have died while writing it.
TEST_P(RecordsTest, PendingPrintTakenAsideByAnotherCopyIsLeftToItUntilStale)
{
    setReadOnly(true);
    EXPECT_THROW(save({zqp::TZqPage{value("金额", "1", 1)}}), Error);
    setReadOnly(false);
    ASSERT_EQ(pendingFiles().size(), 1);
    const QString file = dir.filePath(QString::fromUtf16(kPendingRecordsFolderName)) + u'/' + pendingFiles()[0];
    const QString aside = file + QStringLiteral(".writing");
    ASSERT_TRUE(QFile::rename(file, aside));
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 0);
    EXPECT_TRUE(QFile::exists(aside));
    {
        QFile f(aside);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-kPendingClaimSeconds - 60),
                                  QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 1);
    EXPECT_TRUE(pendingFiles().isEmpty());
}

// The run's record is kept, synced, before its pages spool. While its process
// lives no flush takes it; the records stored, it goes; a run that put nothing
// on paper leaves nothing; a database that refuses keeps the printed pages;
// and a process that dies after the paper is out (before the database has
// them) leaves them for the next start.
TEST_P(RecordsTest, RunRecordKeptBeforeSpoolingSurvivesACrashAfterThePaper)
{
    const QList<zqp::TZqPage> pages{{value("金额", "1", 1)}, {value("金额", "2", 1)}};
    const qint64 none = 0;
    struct Case {
        const char* what;
        std::function<void(TPendingPrint&)> after; // what happens once the pages spooled
        qint64 recordsAtOnce, recordsAfterFlush;
    };
    const std::vector<Case> cases = {
        {"stored", [&](TPendingPrint& p) { SavePrintRecords(dir.path(), *db, ctx, pages, &p); }, 2, 2},
        {"nothing on paper", [](TPendingPrint&) {}, none, none},
        {"one page on paper, the database refusing",
         [&](TPendingPrint& p) {
             setReadOnly(true);
             EXPECT_THROW(SavePrintRecords(dir.path(), *db, ctx, pages.first(1), &p), Error);
             setReadOnly(false);
         },
         none, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec(QStringLiteral("DELETE FROM PrtInfo"));
        {
            TPendingPrint pending(dir.path(), ctx, pages);
            EXPECT_EQ(pendingFiles().size(), 2) << pendingFiles().join(u' ').toStdString(); // the record, its lock
            EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 0);                             // its process still lives
            c.after(pending);
        }
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), c.recordsAtOnce);
        FlushPendingRecords(dir.path(), *db);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), c.recordsAfterFlush);
        EXPECT_TRUE(pendingFiles().isEmpty()) << pendingFiles().join(u' ').toStdString();
    }

    // A process that keeps the record, sends the pages and dies.
    db->exec(QStringLiteral("DELETE FROM PrtInfo"));
    const pid_t child = fork();
    if (child == 0) {
        try {
            TPendingPrint pending(dir.path(), ctx, pages);
            _exit(0); // no destructor runs: as a crash
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(pendingFiles().size(), 2);
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo WHERE UserName = ?"), {s("张三")}), 2);
    EXPECT_TRUE(pendingFiles().isEmpty()) << pendingFiles().join(u' ').toStdString();
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 0);
}

// A pending folder that cannot be written refuses the run before any paper.
TEST_P(RecordsTest, RunRecordThatCannotBeKeptRefusesThePrint)
{
    writeFileAtomic(dir.filePath(QString::fromUtf16(kPendingRecordsFolderName)), "a file, not a folder");
    try {
        TPendingPrint pending(dir.path(), ctx, {zqp::TZqPage{value("金额", "1", 1)}});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(s("未打印"))) << e.message().toStdString();
    }
}

// A pending print whose write went through but whose file stayed (the copy
// died between the commit and removing the file, or the answer to the commit
// was lost) is not written again: its key is stored with its records.
TEST_P(RecordsTest, PendingPrintStoredOnceEvenWhenItsFileComesBack)
{
    setReadOnly(true);
    EXPECT_THROW(save({zqp::TZqPage{value("金额", "1", 1)}, zqp::TZqPage{value("金额", "2", 1)}}), Error);
    setReadOnly(false);
    ASSERT_EQ(pendingFiles().size(), 1);
    const QString file = dir.filePath(QString::fromUtf16(kPendingRecordsFolderName)) + u'/' + pendingFiles()[0];
    const QByteArray kept = readWholeFile(file);
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 2);
    writeFileAtomic(file, kept);
    const QString aside = file.chopped(5) + QStringLiteral("-again.json.writing"); // and one taken aside long ago
    writeFileAtomic(aside, kept);
    {
        QFile f(aside);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-kPendingClaimSeconds - 60),
                                  QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(FlushPendingRecords(dir.path(), *db), 0);
    EXPECT_TRUE(pendingFiles().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent")), 2);
}

// Two copies of the program sharing the data folder flush it at the same
// moment, each over its own connection: every kept print is stored once.
TEST_P(RecordsTest, CopiesFlushingOneFolderAtOnceStoreEachPrintOnce)
{
    constexpr int kPrints = 30;
    setReadOnly(true);
    for (int i = 0; i < kPrints; ++i)
        EXPECT_THROW(save({zqp::TZqPage{value("金额", "1", 1)}}), Error);
    setReadOnly(false);
    ASSERT_EQ(pendingFiles().size(), kPrints);
    std::atomic<int> written = 0;
    std::vector<std::thread> copies;
    for (int c = 0; c < 3; ++c)
        copies.emplace_back([&] {
            try {
                auto own = server ? std::make_unique<Database>(*server) : std::make_unique<Database>(file());
                written += FlushPendingRecords(dir.path(), *own);
            } catch (const Error& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        });
    for (std::thread& t : copies)
        t.join();
    EXPECT_EQ(written, kPrints);
    EXPECT_TRUE(pendingFiles().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtInfo")), kPrints);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtWritten")), kPrints);
}

// Clerks printing cheques at the same moment, each over its own connection:
// every print is recorded whole, every register row carries the values of one
// print (never the payee of one and the amount of another), and the row all
// of them print ends as one clerk's print.
TEST_P(RecordsTest, ClerksPrintingChequesAtOnceLeaveWholeRecordsAndRegisterRows)
{
    if (!onServer())
        GTEST_SKIP() << "clerks at once need a server";
    constexpr int kClerks = 4, kCheques = 25;
    ctx.IsChequeTemplate = true;
    db->transaction([&] {
        addCheque("T1", "A000", "00");
        for (int i = 0; i < kClerks * kCheques; ++i)
            addCheque("T1", QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8().constData(), "00");
    });
    std::vector<std::thread> clerks;
    std::atomic<int> failures = 0;
    for (int c = 0; c < kClerks; ++c)
        clerks.emplace_back([&, c] {
            try {
                Database own(*server);
                TPrintRecordContext mine = ctx;
                mine.UserName = QStringLiteral("clerk%1").arg(c);
                for (int i = 0; i < kCheques; ++i) {
                    const QString number = QStringLiteral("B%1").arg(c * kCheques + i, 3, 10, QLatin1Char('0'));
                    const QString amount = QStringLiteral("%1.00").arg(c * 1000 + i);
                    for (const QString& n : {number, QStringLiteral("A000")}) {
                        zqp::TZqPage page{value("支票号码", "", 2), value("收款人", "", 2), value("金额小写", "", 1)};
                        page[0].Value = n;
                        page[1].Value = mine.UserName;
                        page[2].Value = amount;
                        SavePrintRecords(dir.path(), own, mine, {page});
                    }
                }
            } catch (const Error& e) {
                ADD_FAILURE() << e.message().toStdString();
                ++failures;
            }
        });
    for (std::thread& t : clerks)
        t.join();
    ASSERT_EQ(failures, 0);
    const int prints = kClerks * kCheques * 2;
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT ID) FROM PrtInfo")), prints);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM PrtContent")), prints * 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE 状态 = '01'")), kClerks * kCheques + 1);
    // Payee and amount of every row belong to one print: clerk c's amounts are c*1000 + i.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ChequeBook WHERE 收款人 <> 'clerk' || floor(金额 / 1000)")),
              0);
    EXPECT_TRUE(pendingFiles().isEmpty());
}
