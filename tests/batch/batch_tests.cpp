// The rule table's meanings and the row range, batch printing to the PDF
// target with its records and counters, and the import into a preset table.
#include "base/AtomicFile.h"
#include "batch/BatchPrint.h"
#include "batch/SheetImport.h"
#include "library/TemplateLibrary.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"
#include "tests/TestStore.h"
#include "tests/sheets/SheetGrid.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>

using namespace zq;
using namespace sheettest;

// Which rows a run takes: the markers in the first column, any case, blanks around.
TEST(BatchRules, RowRange)
{
    struct Case {
        const char* name;
        Literals sheet;
        int first, last;
    } cases[] = {
        {"markers at rows 3 and 8 print rows 4 to 7",
         {{"h"}, {"1"}, {"{BEGIN}"}, {"a"}, {"b"}, {"c"}, {"d"}, {"{END}"}, {"x"}},
         3,
         6},
        {"any case, blanks around", {{"h"}, {" {begin} "}, {"a"}, {"\t{End}"}}, 2, 2},
        {"no markers: every used row, the heading row too", {{"h", "x"}, {"a"}, {"", "b"}}, 0, 2},
        {"END before BEGIN: no rows", {{"{END}"}, {"a"}, {"{BEGIN}"}}, 3, -1},
        {"a later marker overrides", {{"{BEGIN}"}, {"a"}, {"{BEGIN}"}, {"b"}, {"{END}"}, {"c"}, {"{END}"}}, 3, 5},
        {"an empty sheet", {}, 0, -1},
        {"a marker must be the whole cell", {{"{BEGIN} x"}, {"a"}}, 0, 1},
    };
    for (const Case& c : cases) {
        const TRowRange r = SheetRowRange(sheetOf(c.sheet));
        EXPECT_EQ(r.First, c.first) << c.name;
        EXPECT_EQ(r.Last, c.last) << c.name;
    }
    EXPECT_EQ(SheetRowRange(sheetOf(cases[0].sheet)).Count(), 4);
    EXPECT_EQ(SheetRowRange(sheetOf(cases[3].sheet)).Count(), 0);
}

// What a rule value gives a bill (and the import), on a sheet of two used columns.
TEST(BatchRules, RuleMeanings)
{
    const TSheet sheet = sheetOf({{"收款人", "金额"}, {"张三", "12.5"}});
    struct Case {
        const char* value;
        std::optional<QString> printed;
        std::optional<int> imported;
    } cases[] = {
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"01|收款人", s("张三"), 0},
        {" 02|anything ", s("12.5"), 1},
        {"2|", s("12.5"), 1},
        {"03|金额", s("03|金额"), std::nullopt},
        {"00|收款人", s("00|收款人"), std::nullopt},
        {"现金", s("现金"), std::nullopt},
        {"abc|def", s("abc|def"), std::nullopt},
        {"-1|x", s("-1|x"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatchRuleValue(s(c.value), sheet, 1), c.printed) << c.value;
        EXPECT_EQ(RuleColumn(s(c.value), sheet.UsedColumns()), c.imported) << c.value;
    }
    // The page: rule order, only name and value, nothing for an empty rule.
    const zqp::TZqPage page = BatchPage(
        sheet, {{s("金额"), s("02|金额")}, {s("备注"), QString()}, {s("付款方式"), s("现金")}}, 1);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].Name, s("金额"));
    EXPECT_EQ(page[0].Value, s("12.5"));
    EXPECT_EQ(page[1].Value, s("现金"));
    EXPECT_EQ(page[1].SaveToPrtRec, 0);
    EXPECT_EQ(page[1].DataType, 0);
}

// The progress line: the page under way, and the time left at the pace so far.
TEST(BatchProgress, PageCountAndTimeLeft)
{
    const auto text = [](int done, int total, qint64 ms) { return BatchProgressText(done, total, ms).toStdString(); };
    EXPECT_EQ(text(0, 40, 0), "正在打印第 1 张，共 40 张");
    EXPECT_EQ(text(1, 40, 1500), "正在打印第 2 张，共 40 张，约剩 59 秒");         // 39 × 1.5 s = 58.5 s
    EXPECT_EQ(text(10, 40, 25000), "正在打印第 11 张，共 40 张，约剩 1 分 15 秒"); // 30 × 2.5 s
    EXPECT_EQ(text(40, 40, 90000), "正在打印第 40 张，共 40 张");
}

// A sheet opened anew keeps what was typed as constants; columns of the old sheet go.
TEST(BatchRules, AnotherSheetKeepsTheConstants)
{
    const QList<TRule> before = {{QStringLiteral("开票人"), QStringLiteral("王芳")},
                                 {QStringLiteral("金额"), QStringLiteral("03|金额")},
                                 {QStringLiteral("备注"), QStringLiteral("12|月底结清")},
                                 {QStringLiteral("付款方式"), QStringLiteral("转账")}};
    QList<TRule> after = {{QStringLiteral("付款方式"), {}},
                          {QStringLiteral("金额"), {}},
                          {QStringLiteral("开票人"), {}},
                          {QStringLiteral("备注"), {}}};
    KeepConstantRules(before, after);
    QStringList values;
    for (const TRule& r : after)
        values << r.Caption + u'=' + r.Value;
    EXPECT_EQ(values, (QStringList{QStringLiteral("付款方式=转账"), QStringLiteral("金额="),
                                   QStringLiteral("开票人=王芳"), QStringLiteral("备注=")}));
}

TEST(BatchRules, PickListAndMatchingHeadings)
{
    TSheet sheet = sheetOf({{"收款人", "", " 金额 "}});
    sheet.SetCell(0, 99, s("附言"));
    const QStringList picks = SheetPickList(sheet);
    ASSERT_EQ(picks.size(), 100);
    EXPECT_EQ(picks[0], s("01|收款人"));
    EXPECT_EQ(picks[1], s("02|"));
    EXPECT_EQ(picks[9], s("10|"));
    EXPECT_EQ(picks[99], s("100|附言"));

    QList<TRule> rules = {{s("金额"), QString()}, {s("用途"), s("货款")}, {s("收款人"), s("现金")}};
    EXPECT_EQ(MatchHeadings(rules, sheet), 2);
    EXPECT_EQ(rules[0].Value, s("03| 金额 "));
    EXPECT_EQ(rules[1].Value, s("货款")); // no such heading: kept
    EXPECT_EQ(rules[2].Value, s("01|收款人"));
}

namespace {

// A data folder with the invoice sample as a library template and the PDF
// target as its printer; the database is the store's.
class BatchRun : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        TZqTemplate t;
        ASSERT_FALSE(TemplateFromJson(readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json")), t));
        t.SaveToFile(dir.filePath(QStringLiteral("inv.tpl")));
        const Settings settings(dir.filePath(QStringLiteral("config.ini")));
        PrintScheme p;
        p.PrinterName = QString::fromUtf16(zqp::kPdfTarget);
        p.AutoPaper = true;
        p.Orientation = 1;
        p.FeedPosition = 0;
        settings.setPrintScheme(p);
    }
    // A sheet of `rows` bills under a heading row.
    static TSheet bills(int rows)
    {
        // The heading row is not a bill: the bills start after the marker.
        TSheet sheet = sheetOf({{"购货单位", "合计", "开票日期"}, {"{BEGIN}"}});
        for (int r = 1; r <= rows; ++r) {
            sheet.SetCell(r + 1, 0, s("客户%1").arg(r));
            sheet.SetCell(r + 1, 1, QString::number(r * 10));
            sheet.SetCell(r + 1, 2, QStringLiteral("2026-12-%1").arg(r % 28 + 1, 2, 10, QLatin1Char('0')));
        }
        return sheet;
    }
    static QList<TRule> rules()
    {
        return {{s("购货单位"), s("01|购货单位")},
                {s("合计"), s("02|合计")},
                {s("开票日期"), s("03|开票日期")},
                {s("付款方式"), s("现金")}};
    }
    QString pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }
    int pdfPages() const
    {
        return static_cast<int>(
            QString::fromLatin1(readWholeFile(pdf())).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }
    qint64 count(const char* sql) { return db->scalar(QString::fromUtf8(sql)).toLongLong(); }
    // The invoice number counter after the run.
    // The invoice number's counter as "Value=N"; empty when none was taken.
    QString counter() const
    {
        const QVariant v = db->scalar(QStringLiteral("SELECT max(Value) FROM SerialCounter WHERE TmpName = 'inv'"));
        return v.isNull() ? QString() : QStringLiteral("Value=%1").arg(v.toLongLong());
    }
    // Prints the pages; `stopAfter` > 0 cancels after that many pages.
    int print(TBatchPrint& batch, int stopAfter = 0, int runs = 1)
    {
        zqp::TZqPrintSession session(batch.Para());
        session.Prepare();
        batch.Para().OutputFile = pdf();
        if (stopAfter > 0)
            session.OnPagePrinted = [&](int done, int) { return done < stopAfter; };
        session.OnPrintFinish = [&](const QList<zqp::TZqPage>& printed) { batch.Finished(*db, printed); };
        for (int i = 0; i < runs; ++i)
            session.Print();
        return session.PrintedPages();
    }
};

} // namespace

// Twenty rows: twenty pages on paper, twenty records with the template id,
// each holding what a single print of its bill records, twenty invoice
// numbers used.
TEST_P(BatchRun, EveryRowIsABillWithItsOwnRecordHeader)
{
    TBatchPrint batch(dir.path(), QStringLiteral("inv"), s("系统管理员"), QDate(2026, 12, 12));
    const TSheet sheet = bills(20);
    batch.BuildPages(*db, sheet, rules());
    ASSERT_EQ(batch.Para().Pages.size(), 20);
    EXPECT_EQ(print(batch), 20);
    EXPECT_EQ(pdfPages(), 20);
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo WHERE TmpName = 'inv'"), 20);
    EXPECT_TRUE(counter().contains(QStringLiteral("Value=20"))) << counter().toStdString();
    // Each page carries its row's values and its own number, and records
    // them as a single print of the bill does.
    const zqp::TZqPage& last = batch.Para().Pages.last();
    const auto saved = std::count_if(last.begin(), last.end(), [](const TZqItemValue& v) { return v.SaveToPrtRec; });
    ASSERT_GT(saved, 2);
    EXPECT_EQ(count("SELECT count(*) FROM PrtContent"), 20 * saved);
    EXPECT_EQ(count("SELECT count(*) FROM PrtContent c JOIN PrtInfo i ON i.ID = c.InfoID WHERE i.ID = "
                    "(SELECT max(ID) FROM PrtInfo) AND ((c.PartName = '购货单位' AND c.StringValue = '客户20') "
                    "OR (c.PartName = '发票号码' AND c.StringValue = '20'))"),
              2);
    auto value = [&](const QString& name) {
        for (const TZqItemValue& v : last)
            if (v.Name == name)
                return v.Value;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(value(s("购货单位")), s("客户20"));
    EXPECT_EQ(value(s("付款方式")), s("现金"));
    EXPECT_EQ(value(s("发票号码")), QStringLiteral("20"));
    EXPECT_EQ(value(s("备注")), QString()); // no rule: the blank bill's value, not the row before's
}

// Printing twice in the print window records twice: 5 rows, 10 headers.
TEST_P(BatchRun, EachFinishedRunRecordsItsPages)
{
    TBatchPrint batch(dir.path(), QStringLiteral("inv"), s("系统管理员"), QDate(2026, 12, 12));
    batch.BuildPages(*db, bills(5), rules());
    print(batch, 0, 2);
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 10);
    EXPECT_EQ(count("SELECT count(DISTINCT InfoID) FROM PrtContent"), 10);
}

// A batch run of a cheque template: every page is a cheque of its own, and
// each register row printed becomes issued with its page's values, as a
// single print of the cheque makes it.
TEST_P(BatchRun, BatchPrintedChequesUpdateTheRegister)
{
    TZqTemplate t;
    ASSERT_FALSE(TemplateFromJson(readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/samples/cheque.json")), t));
    t.SaveToFile(dir.filePath(QStringLiteral("__000000000000000000000000000000C0__.tpl")));
    TZqLibrary library(dir.path());
    library.Load();
    library.AddTemplate(library.Root(), s("转账支票"), QStringLiteral("__000000000000000000000000000000C0__"), true);
    for (const char* number : {"A001", "A002", "A003"})
        db->insert(QStringLiteral("ChequeBook"),
                   {{s("模板文件名称"), QStringLiteral("__000000000000000000000000000000C0__")},
                    {s("支票号码"), s(number)},
                    {s("状态"), s("00")}});
    TSheet sheet = sheetOf({{"支票号码", "收款人", "金额小写"}, {"{BEGIN}"}});
    for (int r = 1; r <= 2; ++r) {
        sheet.SetCell(r + 1, 0, QStringLiteral("A00%1").arg(r));
        sheet.SetCell(r + 1, 1, s("收款人%1").arg(r));
        sheet.SetCell(r + 1, 2, QString::number(r * 100));
    }
    TBatchPrint batch(dir.path(), QStringLiteral("__000000000000000000000000000000C0__"), s("系统管理员"),
                      QDate(2026, 12, 12));
    batch.BuildPages(*db, sheet,
                     {{s("支票号码"), s("01|支票号码")},
                      {s("收款人"), s("02|收款人")},
                      {s("金额小写"), s("03|金额小写")},
                      {s("出票日期"), QStringLiteral("2026-12-12")}});
    EXPECT_EQ(print(batch), 2);
    Rows r = db->query(s("SELECT 支票号码, 状态, 收款人, 金额 FROM ChequeBook ORDER BY 支票号码"));
    QStringList rows;
    while (r.next())
        rows.append(QStringLiteral("%1 %2 %3 %4").arg(r.text(0), r.text(1), r.text(2), r.text(3)));
    EXPECT_EQ(rows.join(u';'), s("A001 01 收款人1 100;A002 01 收款人2 200;A003 00  "));
    EXPECT_EQ(count("SELECT count(*) FROM PrtContent WHERE PartName = '支票号码'"), 2);
}

// Cancelled after 7 of 20 pages: the 7 on paper are finished and recorded
// once, nothing of the other 13; their numbers were taken before the run, so
// they stay used (a gap, never a number printed twice).
TEST_P(BatchRun, ACancelledRunRecordsOnlyThePagesOnPaper)
{
    TBatchPrint batch(dir.path(), QStringLiteral("inv"), s("系统管理员"), QDate(2026, 12, 12));
    batch.BuildPages(*db, bills(20), rules());
    EXPECT_EQ(print(batch, 7), 7);
    EXPECT_EQ(pdfPages(), 7);
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 7);
    EXPECT_EQ(counter(), QStringLiteral("Value=20"));
}

// A value an item cannot take stops the run before any paper, naming the row;
// no sheet rows at all is the window's own message.
TEST_P(BatchRun, ABadCellIsRefusedBeforeAnyPaper)
{
    TBatchPrint batch(dir.path(), QStringLiteral("inv"), s("系统管理员"), QDate(2026, 12, 12));
    TSheet sheet = bills(5);
    sheet.SetCell(4, 2, s("下周一"));
    try {
        batch.BuildPages(*db, sheet, rules());
        ADD_FAILURE() << "built";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(s("第 5 行："))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(s("下周一"))) << e.message().toStdString();
    }
    EXPECT_TRUE(batch.Para().Pages.isEmpty());
    EXPECT_TRUE(counter().isEmpty());

    const TSheet none = sheetOf({{"{END}"}, {"a"}});
    try {
        batch.BuildPages(*db, none, rules());
        ADD_FAILURE() << "built";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), s("未发现需要打印的数据！"));
    }
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 0);
}

ZQ_BOTH_STORES(BatchRun);

namespace {

class Import : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        db->createTable(s("客户"), {{QStringLiteral("sys_id"), QStringLiteral("INTEGER"),
                                     QStringLiteral("PRIMARY KEY AUTOINCREMENT")},
                                    {s("名称"), QStringLiteral("VARCHAR(20)"), QStringLiteral("COLLATE NOCASE")},
                                    {s("数量"), QStringLiteral("INTEGER"), QString()},
                                    {s("单价"), QStringLiteral("DOUBLE"), QString()},
                                    {s("建档日期"), QStringLiteral("DATETIME"), QString()},
                                    {QStringLiteral("SYS_CATEGORY"), QStringLiteral("VARCHAR(20)"), QString()}});
        db->exec(QStringLiteral("INSERT INTO CustomTbl (TblName) VALUES (?)"), {s("客户")});
    }
    QList<TRule> rules() const
    {
        return {{s("名称"), s("01|名称")}, {s("数量"), s("02|数量")}, {s("单价"), s("03|单价")}};
    }
    qint64 rows() { return db->scalar(s("SELECT count(*) FROM [客户]")).toLongLong(); }
};

} // namespace

TEST_P(Import, OnlyColumnsThatTakeTextAreOffered)
{
    EXPECT_EQ(ImportColumnNames(*db, s("客户")), (QStringList{s("名称"), s("数量"), s("单价")}));
}

// Empty rows are skipped, constants and columns beyond the sheet set nothing,
// the date column keeps its default.
TEST_P(Import, RowsBecomeRecords)
{
    const TSheet sheet = sheetOf(
        {{"名称", "数量", "单价"}, {"{BEGIN}"}, {"笔", "10", "2.5"}, {"", "  "}, {"纸", "", "1"}});
    QList<TRule> r = rules();
    r[2].Value = s("05|单价"); // beyond the used columns: not set
    EXPECT_EQ(ImportSheet(*db, s("客户"), sheet, r), 2);
    EXPECT_EQ(rows(), 2);
    Rows q = db->query(s("SELECT [名称], [数量], [单价], [建档日期] FROM [客户] ORDER BY sys_id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(s("名称")), s("笔"));
    EXPECT_EQ(q.integer(s("数量")), 10);
    EXPECT_TRUE(q.isNull(s("单价")));
    EXPECT_TRUE(q.isNull(s("建档日期")));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull(s("数量")));
}

// A letter in a number column stops the import at that row with the
// database's reason; the records before it stay, nothing after it is written.
TEST_P(Import, ABadCellStopsTheImportKeepingTheRowsBefore)
{
    const TSheet sheet = sheetOf({{"名称", "数量", "单价"},
                                  {"{begin}"},
                                  {"笔", "10", "2.5"},
                                  {"纸", "20", "1"},
                                  {"墨", "十二", "3"},
                                  {"胶", "5", "1"}});
    try {
        ImportSheet(*db, s("客户"), sheet, rules());
        ADD_FAILURE() << "imported";
    } catch (const Error& e) {
        for (const char* part : {"第 5 行", "数量", "十二", "此前的 2 条记录已导入"})
            EXPECT_TRUE(e.message().contains(s(part))) << e.message().toStdString();
    }
    EXPECT_EQ(rows(), 2);
    // A name longer than its column is the database's refusal too.
    TSheet wide = sheetOf({{"{BEGIN}"}, {"", "1", "1"}});
    wide.SetCell(1, 0, QString(21, u'长'));
    EXPECT_THROW(ImportSheet(*db, s("客户"), wide, rules()), Error);
    EXPECT_EQ(rows(), 2);
    // A rule naming a column the table lacks is refused before any row.
    EXPECT_THROW(ImportSheet(*db, s("客户"), sheet, {{s("地址"), s("01|名称")}}), Error);
    EXPECT_EQ(rows(), 2);
}

// Only tables CustomTbl lists as preset data take an import: never the users
// (an administrator with a password of one's choosing), the print records or a
// table the list does not name, even when a forged list names a system table.
TEST_P(Import, OnlyPresetTablesTakeAnImport)
{
    db->createTable(s("其他"), {{s("名称"), QStringLiteral("VARCHAR(20)"), QString()}});
    db->exec(QStringLiteral("INSERT INTO CustomTbl (TblName) VALUES ('User'), (' prtinfo ')"));
    const TSheet sheet = sheetOf({{"{BEGIN}"}, {"admin2", "1"}});
    for (const char* table : {"User", "PrtInfo", "CustomTbl", "其他", "没有"}) {
        const qint64 before = db->tableExists(s(table))
                                  ? db->scalar(QStringLiteral("SELECT count(*) FROM [%1]").arg(s(table))).toLongLong()
                                  : -1;
        try {
            ImportSheet(*db, s(table), sheet, {{QStringLiteral("UserName"), s("01|x")}});
            ADD_FAILURE() << table << " took an import";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(s("不是预置数据表"))) << table << ": " << e.message().toStdString();
        }
        EXPECT_THROW(ImportColumnNames(*db, s(table)), Error) << table;
        if (before >= 0) {
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM [%1]").arg(s(table))).toLongLong(), before);
        }
    }
    EXPECT_EQ(ImportSheet(*db, s("客户"), sheet, rules()), 1);
}

ZQ_BOTH_STORES(Import);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the print run draws with fonts
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
