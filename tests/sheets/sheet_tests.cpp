// The spreadsheet readers and the sheet model.
#include "SheetGrid.h"
#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace zq;
using namespace sheettest;

namespace {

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

// Number formats of the cells below, by style index.
const QByteArray kFormatStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="4">)"
    R"(<numFmt numFmtId="164" formatCode="000000"/><numFmt numFmtId="165" formatCode="h:mm:ss"/>)"
    R"(<numFmt numFmtId="166" formatCode="yyyy\-mm\-dd\ hh:mm"/><numFmt numFmtId="167" formatCode="[Red]0.00"/></numFmts>)"
    R"(<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/><xf numFmtId="165"/>)"
    R"(<xf numFmtId="166"/><xf numFmtId="167"/></cellXfs></styleSheet>)";

QByteArray xlsxWithStyles(const QByteArray& sheet1, const QByteArray& styles)
{
    return zipOf({{"xl/workbook.xml", kWorkbook},
                  {"xl/_rels/workbook.xml.rels", kRels},
                  {"xl/styles.xml", styles},
                  {"xl/worksheets/sheet1.xml", sheet1},
                  {"xl/worksheets/sheet2.xml", kSheet2}});
}

// A cell reads as the sheet shows it: a zero-padded format keeps its zeros,
// days before 1900-03-01 count the 29 February that the 1900 system invents,
// whole numbers keep all their digits, a time-only cell is a time.
TEST(SheetRead, XlsxCellsReadAsTheSheetShowsThem)
{
    const struct {
        int style;
        const char* value;
        const char* shown;
    } cases[] = {
        {1, "10010", "010010"}, // postal code
        {1, "-42", "-000042"},
        {1, "1234567", "1234567"}, // wider than the zeros
        {2, "1", "1900-01-01"},
        {2, "59", "1900-02-28"},
        {2, "60", "1900-02-29"}, // the day the 1900 system counts
        {2, "61", "1900-03-01"},
        {2, "45356", "2024-03-05"},
        {0, "1234567890123456", "1234567890123456"},
        {0, "123456789012345", "123456789012345"},
        {0, "1E+20", "1E+20"},
        {0, "0.1", "0.1"},
        {3, "0.5", "12:00:00"},
        {3, "0.75001", "18:00:01"},
        {4, "45356.5", "2024-03-05 12:00:00"},
        {4, "0.25", "06:00:00"}, // no day to show
        {5, "1234.5", "1234.5"}, // decimals and colours leave the number as it is
    };
    QByteArray sheet = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    int row = 1;
    for (const auto& c : cases)
        sheet += QStringLiteral(R"(<row r="%1"><c r="A%1" s="%2"><v>%3</v></c></row>)")
                     .arg(row++)
                     .arg(c.style)
                     .arg(QLatin1String(c.value))
                     .toUtf8();
    // Booleans as the sheet shows them, and a formula with its saved result.
    sheet += R"(<row r="100"><c r="A100" t="b"><v>1</v></c><c r="B100" t="b"><v>0</v></c>)"
             R"(<c r="C100"><f>A1*2</f><v>20020</v></c><c r="D100" t="str"><f>""</f><v></v></c></row>)";
    sheet += "</sheetData></worksheet>";
    const TWorkbook book = ReadXlsx(xlsxWithStyles(sheet, kFormatStyles));
    const TSheet& read = book.Sheets[0];
    row = 0;
    for (const auto& c : cases)
        EXPECT_EQ(read.Cell(row++, 0), s(c.shown)) << "style " << c.style << " value " << c.value;
    EXPECT_EQ(read.Cell(99, 0), s("TRUE"));
    EXPECT_EQ(read.Cell(99, 1), s("FALSE"));
    EXPECT_EQ(read.Cell(99, 2), s("20020"));
    EXPECT_EQ(read.Cell(99, 3), QString());
}

// A formula saved without its result would read as an empty cell: refused,
// naming the cell.
TEST(SheetRead, AFormulaWithoutItsResultIsRefusedNamingTheCell)
{
    const QByteArray sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="1"><c r="A1"><v>5</v></c></row><row r="3"><c r="C3"><f>A1*2</f></c></row></sheetData></worksheet>)";
    try {
        ReadXlsx(xlsxOf(sheet));
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(s("单元格 C3 的公式没有保存计算结果"))) << e.message().toStdString();
    }
}

// Only the sheet asked for is read; a part that several sheets name is read once.
TEST(SheetRead, OnlyTheSheetAskedForIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    writeFileAtomic(path, xlsxOf(kSheet1));
    const TWorkbook second = ReadWorkbook(path, s("第二页"));
    ASSERT_EQ(second.Sheets.size(), 2);
    EXPECT_EQ(second.Sheets[0].Name, s("收款单"));
    EXPECT_EQ(second.Sheets[0].UsedRows(), 0); // named, not read
    EXPECT_EQ(second.Sheets[1].Cell(0, 0), s("{begin}"));
    EXPECT_EQ(cells(ReadWorkbook(path, s("1")).Sheets[0]), kExpected);
    const QString xls = QStringLiteral(ZQBP_SOURCE_DIR "/tests/sheets/data/sheet.xls");
    EXPECT_EQ(ReadWorkbook(xls, s("2")).Sheets[0].UsedRows(), 0);
    EXPECT_EQ(ReadWorkbook(xls, s("2")).Sheets[1].Cell(0, 0), s("{begin}"));
    for (const QString& file : {path, xls}) {
        EXPECT_THROW(ReadWorkbook(file, s("3")), Error);
        EXPECT_THROW(ReadWorkbook(file, s("没有")), Error);
    }

    // Eight sheets naming one part: the same cells in each, read once.
    QByteArray rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    QByteArray workbook =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    for (int i = 1; i <= 8; ++i) {
        rels += QStringLiteral(R"(<Relationship Id="rId%1" Type="x" Target="worksheets/sheet1.xml"/>)").arg(i).toUtf8();
        workbook += QStringLiteral(R"(<sheet name="S%1" sheetId="%1" r:id="rId%1"/>)").arg(i).toUtf8();
    }
    const TWorkbook eight = ReadXlsx(zipOf({{"xl/workbook.xml", workbook + "</sheets></workbook>"},
                                            {"xl/_rels/workbook.xml.rels", rels + "</Relationships>"},
                                            {"xl/sharedStrings.xml", kStrings},
                                            {"xl/worksheets/sheet1.xml", kSheet1}}));
    ASSERT_EQ(eight.Sheets.size(), 8);
    EXPECT_EQ(eight.Sheets[7].Name, s("S8"));
    EXPECT_EQ(eight.Sheets[7].Cell(1, 0), s("张三"));
}

// A quote opens a quoted field only at the field's start, as spreadsheet
// programs read it; quoting that cannot be read is refused naming the line.
TEST(SheetRead, CsvQuotesAsSpreadsheetProgramsReadThem)
{
    const struct {
        const char* what;
        QByteArray bytes;
        Grid expected;
        const char* error;
    } cases[] = {
        {"a quote inside a field is text", "钢管 3\" 规格,5\n螺丝,2\n垫片,1\n",
         grid({{"钢管 3\" 规格", "5"}, {"螺丝", "2"}, {"垫片", "1"}}), nullptr},
        {"doubled quotes in a quoted field", "\"a \"\"b\"\" c\",1\n", grid({{"a \"b\" c", "1"}}), nullptr},
        {"a quoted line break", "\"two\r\nlines\",x\r\nnext,y\r\n", grid({{"two\nlines", "x"}, {"next", "y"}}),
         nullptr},
        {"a quoted empty field", "\"\",b\n", grid({{"", "b"}}), nullptr},
        {"a quote that never closes", "a,1\n\"open,2\nb,3\n", {}, "第 2 行开始的引号没有结束"},
        {"text after the closing quote", "a\nb\n\"x\"y,1\n", {}, "第 3 行的引号无法识别"},
    };
    for (const auto& c : cases) {
        try {
            const TWorkbook book = ReadCsv(c.bytes);
            EXPECT_EQ(c.error, nullptr) << c.what << " was read";
            EXPECT_EQ(cells(book.Sheets[0]), c.expected) << c.what;
        } catch (const Error& e) {
            EXPECT_NE(c.error, nullptr) << c.what << ": " << e.message().toStdString();
            if (c.error) {
                EXPECT_TRUE(e.message().contains(s(c.error))) << c.what << ": " << e.message().toStdString();
            }
        }
    }
}

// The encoding is decided on all the bytes and told with the workbook.
TEST(SheetRead, CsvEncodingIsDecidedOnTheWholeFile)
{
    QByteArray longAscii;
    for (int i = 0; i < 5000; ++i)
        longAscii += "abc,123\n";
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : s("张三,1\n"))
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    const struct {
        const char* what;
        QByteArray bytes;
        const char* firstCell;
        const char* encoding;
    } cases[] = {
        // GBK bytes that are valid UTF-8 too: as UTF-8 they read "лΰ", which GBK cannot hold.
        {"GBK that is also valid UTF-8", toGbk(s("谢伟,1\n")), "谢伟", "GBK"},
        {"UTF-8", "谢伟,1\n", "谢伟", "UTF-8"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF谢伟,1\n", "谢伟", "UTF-8 (BOM)"},
        {"UTF-8 a GBK file would not hold", "José,1\n", "José", "UTF-8"},
        {"UTF-8 with an emoji", "付款😀,1\n", "付款😀", "UTF-8"},
        {"GBK only at the end", toGbk(s("张三,1\n")).prepend(longAscii), "abc", "GBK"},
        {"UTF-16 with its mark", utf16, "张三", "UTF-16"},
    };
    for (const auto& c : cases) {
        const TWorkbook book = ReadCsv(c.bytes);
        EXPECT_EQ(book.Sheets[0].Cell(0, 0), s(c.firstCell)) << c.what;
        EXPECT_EQ(book.Encoding, s(c.encoding)) << c.what;
    }
    EXPECT_EQ(ReadCsv(toGbk(s("张三,1\n")).prepend(longAscii)).Sheets[0].Cell(5000, 0), s("张三"));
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
