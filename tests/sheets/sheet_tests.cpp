// The spreadsheet readers, the sheet model, the rule table's meanings and the
// row range, batch printing to the PDF target with its records and counters,
// and the import into a preset table.
#include "../TestStore.h"
#include "base/AtomicFile.h"
#include "base/Gbk.h"
#include "batch/BatchPrint.h"
#include "batch/SheetImport.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "print/ZqPrinters.h"
#include "store/Settings.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <zip.h>

using namespace zq;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

using Grid = QList<QStringList>;
using Literals = std::vector<std::vector<const char*>>; // UTF-8 literals

Grid grid(const Literals& rows)
{
    Grid g;
    for (const auto& row : rows) {
        QStringList cells;
        for (const char* c : row)
            cells.append(QString::fromUtf8(c));
        g.append(cells);
    }
    return g;
}

Grid cells(const TSheet& sheet)
{
    Grid g;
    for (int r = 0; r < sheet.UsedRows(); ++r) {
        QStringList row;
        for (int c = 0; c < sheet.UsedColumns(); ++c)
            row.append(sheet.Cell(r, c));
        g.append(row);
    }
    return g;
}

TSheet sheetOf(const Literals& rows)
{
    const Grid g = grid(rows);
    TSheet sheet;
    for (int r = 0; r < g.size(); ++r)
        for (int c = 0; c < g[r].size(); ++c)
            sheet.SetCell(r, c, g[r][c]);
    return sheet;
}

// The sheet of tests/sheets/data/sheet.xls.
const Grid kExpected = grid({
    {"收款人", "金额", "日期", "备注"},
    {"张三", "1234.5", "2024-03-05", "现金"},
    {"李四", "0.1", "2023-12-31", ""},
    {"王五", "100", "2024-02-29", "含“引号”, 逗号"},
});

// An .xlsx package from its parts, as a spreadsheet program writes one.
QByteArray zipOf(const QList<std::pair<const char*, QByteArray>>& parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    QList<QByteArray> keep = {}; // libzip reads the buffers at close
    for (const auto& [name, data] : parts) {
        keep.append(data);
        zip_source_t* src = zip_source_buffer(z, keep.last().constData(), keep.last().size(), 0);
        zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8);
    }
    EXPECT_EQ(zip_close(z), 0);
    return readWholeFile(path);
}

const QByteArray kRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="x" Target="/xl/worksheets/sheet2.xml"/></Relationships>)";
const QByteArray kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="收款单" sheetId="1" r:id="rId1"/><sheet name="第二页" sheetId="2" r:id="rId2"/></sheets></workbook>)";
// Style 1 a built-in date format, style 2 a custom one, style 3 a number with a colour in brackets.
const QByteArray kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="165" formatCode="[Red]0.00"/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
const QByteArray kStrings =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>收款人</t></si><si><t>金额</t></si><si><r><t>日</t></r><r><t>期</t></r><rPh><t>ri qi</t></rPh></si><si><t>备注</t></si><si><t>张三</t></si><si><t>现金</t></si></sst>)";
const QByteArray kSheet1 =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)"
    R"(<row r="2"><c r="A2" t="s"><v>4</v></c><c r="B2" s="3"><v>1234.5</v></c><c r="C2" s="1"><v>45356</v></c><c r="D2" t="s"><v>5</v></c></row>)"
    R"(<row r="3"><c r="A3" t="inlineStr"><is><t>李四</t></is></c><c r="B3"><v>0.10000000000000001</v></c><c r="C3" s="2"><v>45291</v></c></row>)"
    R"(<row r="4"><c t="inlineStr"><is><t>王五</t></is></c><c><v>1E2</v></c><c s="1"><v>45351</v></c><c t="str"><v>含“引号”, 逗号</v></c></row>)"
    R"(</sheetData></worksheet>)";
const QByteArray kSheet2 =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>{begin}</t></is></c></row></sheetData></worksheet>)";

QByteArray xlsxOf(const QByteArray& sheet1, const QByteArray& strings = kStrings)
{
    return zipOf({{"xl/workbook.xml", kWorkbook},
                  {"xl/_rels/workbook.xml.rels", kRels},
                  {"xl/styles.xml", kStyles},
                  {"xl/sharedStrings.xml", strings},
                  {"xl/worksheets/sheet1.xml", sheet1},
                  {"xl/worksheets/sheet2.xml", kSheet2}});
}

const char kCsv[] =
    "\xEF\xBB\xBF收款人,金额,日期,备注\r\n张三,1234.5,2024-03-05,现金\r\n李四,0.1,2023-12-31,\r\n"
    "王五,100,2024-02-29,\"含“引号”, 逗号\"\r\n";

} // namespace

// One sheet saved by three programs: the same text cells, numbers in their
// shortest form and dates as "yyyy-mm-dd" whatever the file's date format.
TEST(SheetRead, TheThreeReadersGiveTheSameCells)
{
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("a.xlsx")), csv = dir.filePath(QStringLiteral("a.csv")),
                  gbk = dir.filePath(QStringLiteral("gbk.csv"));
    writeFileAtomic(xlsx, xlsxOf(kSheet1));
    writeFileAtomic(csv, QByteArray(kCsv));
    writeFileAtomic(gbk, toGbk(QString::fromUtf8(kCsv + 3)));
    for (const QString& path : {QStringLiteral(ZQBP_SOURCE_DIR "/tests/sheets/data/sheet.xls"), xlsx, csv, gbk}) {
        const TWorkbook book = ReadWorkbook(path);
        ASSERT_FALSE(book.Sheets.isEmpty()) << path.toStdString();
        EXPECT_EQ(cells(book.Sheets[0]), kExpected) << path.toStdString();
        if (!path.endsWith(QStringLiteral(".csv"))) {
            ASSERT_EQ(book.Sheets.size(), 2);
            EXPECT_EQ(book.Sheets[0].Name, s("收款单"));
            EXPECT_EQ(book.Sheets[1].Name, s("第二页"));
            EXPECT_EQ(book.Sheets[1].Cell(0, 0), QStringLiteral("{begin}"));
        }
    }
}

// A file that is not what its name says, damaged or too large is refused with
// a message naming it, never read as something else and never a crash.
TEST(SheetRead, HostileFilesAreRefusedWithAMessage)
{
    const QByteArray xls = readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/tests/sheets/data/sheet.xls"));
    QByteArray sheetMissing = xlsxOf(kSheet1);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"page.xls", "<html><body><table><tr><td>1</td></tr></table></body></html>", "不是有效的 .xls 工作簿"},
        {"cut.xls", xls.left(1536), "不是有效的 .xls 工作簿"},
        // Damaged so that the reader library reads past its buffers (found by fuzzing): refused however
        // far the library gets before it trips.
        {"overread.xls", readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/tests/sheets/data/overread.xls")),
         "不是有效的 .xls 工作簿"},
        {"heap-overflow.xls", readWholeFile(QStringLiteral(ZQBP_SOURCE_DIR "/tests/sheets/data/heap-overflow.xls")),
         "工作簿"},
        {"empty.xls", QByteArray(), "不是有效的 .xls 工作簿"},
        {"cut.xlsx", xlsxOf(kSheet1).left(300), "不是有效的 .xlsx 工作簿"},
        {"text.xlsx", "PK not really", "不是有效的 .xlsx 工作簿"},
        {"nosheet.xlsx", zipOf({{"xl/workbook.xml", kWorkbook}}), "xl/_rels/workbook.xml.rels"},
        {"missing.xlsx",
         zipOf({{"xl/workbook.xml", kWorkbook},
                {"xl/_rels/workbook.xml.rels", kRels},
                {"xl/sharedStrings.xml", kStrings}}),
         "xl/worksheets/sheet1.xml"},
        {"huge.xlsx",
         xlsxOf(
             R"(<worksheet><sheetData><row r="1048576"><c r="XFD1048576"><v>1</v></c></row></sheetData></worksheet>)"),
         "表格太大"},
        {"beyond.xlsx", xlsxOf(R"(<worksheet><sheetData><row><c r="XFE1"><v>1</v></c></row></sheetData></worksheet>)"),
         "单元格位置“XFE1”无效"},
        {"badrow.xlsx", xlsxOf(R"(<worksheet><sheetData><row r="-3"><c><v>1</v></c></row></sheetData></worksheet>)"),
         "行号“-3”无效"},
        {"string.xlsx",
         xlsxOf(R"(<worksheet><sheetData><row><c r="B2" t="s"><v>99</v></c></row></sheetData></worksheet>)"),
         "单元格 B2 引用的文本不存在"},
        {"broken.xlsx", xlsxOf("<worksheet><sheetData><row><c><v>1</v></row>"), "已损坏"},
        {"wide.csv", QByteArray("x,").repeated(kSheetMaxColumns + 1), "表格太大"},
        {"book.ods", "PK", "只能打开 .xls、.xlsx 和 .csv 文件"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        writeFileAtomic(path, c.bytes);
        try {
            ReadWorkbook(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(s(c.message))) << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << c.name;
        }
    }
    EXPECT_THROW(ReadWorkbook(dir.filePath(QStringLiteral("none.xls"))), Error);
}

// The spreadsheet view's row and column commands over the sheet, and its limits.
TEST(SheetModel, RowsAndColumnsAreInsertedAndDeleted)
{
    TSheet sheet = sheetOf({{"a", "b", "c"}, {"d", "e", "f"}});
    TSheetModel model;
    model.SetSheet(&sheet);
    EXPECT_EQ(model.rowCount(), 3); // one spare row and column to type into
    EXPECT_EQ(model.columnCount(), 4);
    ASSERT_TRUE(model.insertRows(1, 2));
    ASSERT_TRUE(model.insertColumns(0, 1));
    EXPECT_EQ(cells(sheet), grid({{"", "a", "b", "c"}, {"", "", "", ""}, {"", "", "", ""}, {"", "d", "e", "f"}}));
    ASSERT_TRUE(model.removeRows(1, 2));
    ASSERT_TRUE(model.removeColumns(2, 1));
    EXPECT_EQ(cells(sheet), grid({{"", "a", "c"}, {"", "d", "f"}}));
    // Typing into the spare row makes it part of the sheet.
    ASSERT_TRUE(model.setData(model.index(2, 3), s("新"), Qt::EditRole));
    EXPECT_EQ(sheet.UsedRows(), 3);
    EXPECT_EQ(sheet.UsedColumns(), 4);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("D"));
    EXPECT_EQ(SheetColumnName(26), QStringLiteral("AA"));
    EXPECT_EQ(SheetColumnName(kSheetMaxColumns - 1), QStringLiteral("XFD"));
    // Beyond the limits nothing changes.
    EXPECT_FALSE(model.insertColumns(0, kSheetMaxColumns));
    EXPECT_FALSE(model.insertRows(0, kSheetMaxRows));
    EXPECT_EQ(sheet.ColumnCount(), 4);
    EXPECT_THROW(sheet.SetCell(0, kSheetMaxColumns, QStringLiteral("x")), Error);
}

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

// Twenty rows: twenty pages on paper, twenty headers with the template id and
// no content rows, twenty invoice numbers used.
TEST_P(BatchRun, EveryRowIsABillWithItsOwnRecordHeader)
{
    TBatchPrint batch(dir.path(), QStringLiteral("inv"), s("系统管理员"), QDate(2026, 12, 12));
    const TSheet sheet = bills(20);
    batch.BuildPages(*db, sheet, rules());
    ASSERT_EQ(batch.Para().Pages.size(), 20);
    EXPECT_EQ(print(batch), 20);
    EXPECT_EQ(pdfPages(), 20);
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo WHERE TmpName = 'inv'"), 20);
    EXPECT_EQ(count("SELECT count(*) FROM PrtContent"), 0);
    EXPECT_TRUE(counter().contains(QStringLiteral("Value=20"))) << counter().toStdString();
    // Each page carries its row's values and its own number.
    const zqp::TZqPage& last = batch.Para().Pages.last();
    auto value = [&](const QString& name) {
        for (const TZqItemValue& v : last)
            if (v.Name == name)
                return v.Value;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(value(s("购货单位")), s("客户20"));
    EXPECT_EQ(value(s("付款方式")), s("现金"));
    EXPECT_EQ(value(s("发票号码")), QStringLiteral("20"));
    EXPECT_EQ(value(s("备注")), QStringLiteral("<none>"));
}

// Printing twice in the print window records twice: 5 rows, 10 headers.
TEST_P(BatchRun, EachFinishedRunRecordsItsPages)
{
    TBatchPrint batch(dir.path(), QStringLiteral("inv"), s("系统管理员"), QDate(2026, 12, 12));
    batch.BuildPages(*db, bills(5), rules());
    print(batch, 0, 2);
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 10);
    EXPECT_EQ(count("SELECT count(*) FROM PrtContent"), 0);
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

ZQ_BOTH_STORES(Import);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the print run draws with fonts
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
