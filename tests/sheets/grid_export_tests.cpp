// The grid export, read back by readers that share nothing with the writer:
// Python's csv and html modules, openpyxl for the workbook, unrtf for rich text.
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "sheets/GridExport.h"
#include "sheets/ui/GridExportDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

QString python(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void setRow(QStandardItemModel& m, int r, const QList<QVariant>& values)
{
    for (int c = 0; c < values.size(); ++c) {
        auto* item = new QStandardItem;
        item->setData(values[c], Qt::EditRole);
        m.setItem(r, c, item);
    }
}

// Text that must stay text, numbers, a date, "|" headings and an empty cell.
std::unique_ptr<QStandardItemModel> sample()
{
    auto m = std::make_unique<QStandardItemModel>(2, 5);
    m->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("金额|小写"), QStringLiteral("金额|大写"),
                                  QStringLiteral("张数"), QStringLiteral("日期")});
    setRow(*m, 0, {u"00123"_qs, 1234.5, u"壹仟贰佰叁拾肆元伍角"_qs, 7, QDate(2026, 12, 1)});
    setRow(*m, 1, {u"A,\"B\""_qs, -0.25, QVariant(), qint64(9007199254740993LL), QVariant()});
    return m;
}

TExportOptions sampleOptions()
{
    TExportOptions o;
    o.Title = QStringLiteral("支票簿(基本户)");
    o.Footer = {QStringLiteral("合计"), QStringLiteral("1234.25")};
    return o;
}

QStringList filesIn(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

} // namespace

TEST(HeadingLayout, SplitsLevelsAndMerges)
{
    struct Case {
        QStringList titles;
        int rows;
        QStringList cells; // "text@row,col-lastRow,lastCol"
    } cases[] = {
        {{u"a"_qs, u"b"_qs}, 1, {u"a@0,0-0,0"_qs, u"b@0,1-0,1"_qs}},
        {{u"金额|小写"_qs, u"金额|大写"_qs}, 2, {u"金额@0,0-0,1"_qs, u"小写@1,0-1,0"_qs, u"大写@1,1-1,1"_qs}},
        // a one-level title next to two-level ones is merged down
        {{u"序号"_qs, u"金额|小写"_qs, u"金额|大写"_qs, u"备注"_qs},
         2,
         {u"序号@0,0-1,0"_qs, u"金额@0,1-0,2"_qs, u"备注@0,3-1,3"_qs, u"小写@1,1-1,1"_qs, u"大写@1,2-1,2"_qs}},
        // equal middle levels under different upper ones stay apart
        {{u"A|x|1"_qs, u"B|x|2"_qs},
         3,
         {u"A@0,0-0,0"_qs, u"B@0,1-0,1"_qs, u"x@1,0-1,0"_qs, u"x@1,1-1,1"_qs, u"1@2,0-2,0"_qs, u"2@2,1-2,1"_qs}},
        // a last level never joins an upper level of the same text
        {{u"a|b"_qs, u"a"_qs}, 2, {u"a@0,0-0,0"_qs, u"a@0,1-1,1"_qs, u"b@1,0-1,0"_qs}},
        // three levels: the top spans all, the middle splits
        {{u"t|m|1"_qs, u"t|m|2"_qs, u"t|n"_qs},
         3,
         {u"t@0,0-0,2"_qs, u"m@1,0-1,1"_qs, u"n@1,2-2,2"_qs, u"1@2,0-2,0"_qs, u"2@2,1-2,1"_qs}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        const THeadingLayout l = HeadingLayout(c.titles);
        QStringList got;
        for (const THeadingCell& h : l.Cells)
            got.append(
                QStringLiteral("%1@%2,%3-%4,%5").arg(h.Text).arg(h.Row).arg(h.Col).arg(h.LastRow).arg(h.LastCol));
        EXPECT_EQ(l.Rows, c.rows) << c.titles.join(u' ').toStdString();
        EXPECT_EQ(got, c.cells) << c.titles.join(u' ').toStdString();
    }
}

TEST(SheetName, DropsRefusedCharactersAndCuts)
{
    const std::pair<QString, QString> cases[] = {
        {u"支票簿(工行:基本户)"_qs, u"支票簿(工行基本户)"_qs},
        {u"a[b]c*d?e/f\\g"_qs, u"abcdefg"_qs},
        {u"'quoted'"_qs, u"quoted"_qs},
        {QString(40, u'账'), QString(31, u'账')},
        {u"[]:*?"_qs, u"Sheet1"_qs},
        {QString(), u"Sheet1"_qs},
        {u"tab\there"_qs, u"tabhere"_qs},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(SheetName(in), want) << in.toStdString();
}

TEST(GridExport, WorkbookReadBackByOpenpyxl)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.xlsx"));
    auto m = sample();
    TExportOptions o = sampleOptions();
    o.NumberFormats = {QString(), QStringLiteral("#,##0.00")};
    ASSERT_TRUE(ExportTable(*m, file, TExportFormat::Workbook, o));
    const QString got = python(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(ws.title)
print(sorted(str(r) for r in ws.merged_cells.ranges))
for row in ws.iter_rows(min_row=1, max_row=ws.max_row):
    print('|'.join('' if c.value is None else type(c.value).__name__ + ':' + str(c.value) for c in row))
print(ws['B4'].number_format, ws['E4'].number_format, ws['A4'].border.left.style, ws['A1'].alignment.horizontal)
print(ws.column_dimensions['C'].width > ws.column_dimensions['D'].width)
)"),
                               {file});
    const QStringList lines = got.split(u'\n');
    ASSERT_EQ(lines.size(), 10) << got.toStdString();
    EXPECT_EQ(lines[0], u"支票簿(基本户)");
    EXPECT_EQ(lines[1], u"['A1:E1', 'A2:A3', 'B2:C2', 'D2:D3', 'E2:E3']");
    EXPECT_EQ(lines[2], u"str:支票簿(基本户)||||");
    EXPECT_EQ(lines[3], u"str:编号|str:金额||str:张数|str:日期");
    EXPECT_EQ(lines[4], u"|str:小写|str:大写||");
    EXPECT_EQ(lines[5], u"str:00123|float:1234.5|str:壹仟贰佰叁拾肆元伍角|int:7|datetime:2026-12-01 00:00:00");
    // An integer a workbook number cannot hold exactly goes in as text.
    EXPECT_EQ(lines[6], u"str:A,\"B\"|float:-0.25||str:9007199254740993|");
    EXPECT_EQ(lines[7], u"str:合计|str:1234.25|||");
    EXPECT_EQ(lines[8], u"#,##0.00 yyyy-mm-dd thin center");
    EXPECT_EQ(lines[9], u"True"); // the long text's column is wider than the number's
    EXPECT_EQ(filesIn(dir), QStringList{u"out.xlsx"_qs});
    // Readable by the others as any file the user writes, not private like the file aside.
    EXPECT_TRUE(QFileInfo(file).permissions() & QFileDevice::ReadOther);
}

TEST(GridExport, TextFormatsReadBackInGbk)
{
    QTemporaryDir dir;
    auto m = sample();
    const TExportOptions o = sampleOptions();
    const QString csv = dir.filePath(QStringLiteral("out.csv")), txt = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(ExportTable(*m, csv, TExportFormat::Csv, o));
    ASSERT_TRUE(ExportTable(*m, txt, TExportFormat::Text, o));
    const QString script = QStringLiteral(R"(
import sys, csv
for row in csv.reader(open(sys.argv[1], encoding='gbk', newline='')): print('/'.join(row))
for line in open(sys.argv[2], encoding='gbk', newline='').read().split('\r\n'): print(line.replace('\t', '/'))
)");
    const QString want = QStringLiteral(
        "编号/金额|小写/金额|大写/张数/日期\n"
        "00123/1234.5/壹仟贰佰叁拾肆元伍角/7/2026-12-01\n"
        "A,\"B\"/-0.25//9007199254740993/\n"
        "合计/1234.25\n");
    EXPECT_EQ(python(script, {csv, txt}), (want + want).trimmed());
}

TEST(GridExport, NonGbkTextGoesOutAsUtf8WithBom)
{
    QTemporaryDir dir;
    QStandardItemModel m(1, 1);
    m.setHorizontalHeaderLabels({QStringLiteral("名称")});
    setRow(m, 0, {u"😀 €"_qs});
    const QString csv = dir.filePath(QStringLiteral("u.csv"));
    ASSERT_TRUE(ExportTable(m, csv, TExportFormat::Csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + u"名称\r\n😀 €\r\n"_qs.toUtf8());
}

// Text a spreadsheet program would take for a formula goes out as text;
// numbers, whatever their sign, stay numbers.
TEST(GridExport, TextFormatsNeverCarryALiveFormula)
{
    QTemporaryDir dir;
    QStandardItemModel m(1, 7);
    m.setHorizontalHeaderLabels({u"=1+1"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs, u"g"_qs});
    setRow(m, 0,
           {u"=HYPERLINK(\"http://x\",\"点击\")"_qs, u"@cmd|' /C calc'!A0"_qs, u"+86 10 1234"_qs, u"-1+2"_qs,
            u"-12.5"_qs, -3, u"a=b"_qs});
    const QString csv = dir.filePath(QStringLiteral("f.csv")), txt = dir.filePath(QStringLiteral("f.txt"));
    ASSERT_TRUE(ExportTable(m, csv, TExportFormat::Csv));
    ASSERT_TRUE(ExportTable(m, txt, TExportFormat::Text));
    EXPECT_EQ(
        fromGbk(readWholeFile(csv)),
        u"'=1+1,b,c,d,e,f,g\r\n\"'=HYPERLINK(\"\"http://x\"\",\"\"点击\"\")\",'@cmd|' /C calc'!A0,'+86 10 1234,'-1+2,-12.5,-3,a=b\r\n"_qs);
    EXPECT_EQ(
        fromGbk(readWholeFile(txt)),
        u"'=1+1\tb\tc\td\te\tf\tg\r\n'=HYPERLINK(\"http://x\",\"点击\")\t'@cmd|' /C calc'!A0\t'+86 10 1234\t'-1+2\t-12.5\t-3\ta=b\r\n"_qs);
}

TEST(GridExport, WebPageReadBackByHtmlParser)
{
    QTemporaryDir dir;
    auto m = sample();
    m->setData(m->index(1, 2), QStringLiteral("<b>&amp;"), Qt::EditRole);
    const QString htm = dir.filePath(QStringLiteral("out.htm"));
    ASSERT_TRUE(ExportTable(*m, htm, TExportFormat::Html, sampleOptions()));
    const QString got = python(QStringLiteral(R"(
import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(s):
        super().__init__(); s.out = []; s.cell = None
    def handle_starttag(s, tag, attrs):
        a = dict(attrs)
        if tag == 'meta': s.out.append('meta:' + a.get('charset', ''))
        if tag in ('th', 'td'): s.cell = tag + (':' + a['colspan'] if 'colspan' in a else '') + (';' + a['rowspan'] if 'rowspan' in a else '') + '='
    def handle_data(s, d):
        if s.cell is not None: s.cell += d
    def handle_endtag(s, tag):
        if tag in ('th', 'td'): s.out.append(s.cell); s.cell = None
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); print('\n'.join(p.out))
)"),
                               {htm});
    EXPECT_EQ(got, QStringLiteral("meta:utf-8\nth;2=编号\nth:2=金额\nth;2=张数\nth;2=日期\nth=小写\nth=大写\n"
                                  "td=00123\ntd=1234.5\ntd=壹仟贰佰叁拾肆元伍角\ntd=7\ntd=2026-12-01\n"
                                  "td=A,\"B\"\ntd=-0.25\ntd=<b>&amp;\ntd=9007199254740993\ntd=\ntd=合计\ntd=1234.25"));
}

TEST(GridExport, RichTextReadBackByUnrtf)
{
    QTemporaryDir dir;
    auto m = sample();
    m->setData(m->index(1, 2), QStringLiteral("{x}"), Qt::EditRole);
    m->setData(m->index(1, 0), QStringLiteral("A}{\\par"), Qt::EditRole);
    const QString rtf = dir.filePath(QStringLiteral("out.rtf"));
    ASSERT_TRUE(ExportTable(*m, rtf, TExportFormat::Rtf, sampleOptions()));
    // unrtf's text output keeps the ASCII (other characters become "?"); its
    // HTML output gives the Unicode escapes as character references.
    const QString text = python(QStringLiteral(R"(
import sys, subprocess, html, re
run = lambda mode: subprocess.run(['unrtf', mode, sys.argv[1]], capture_output=True, check=True).stdout.decode('utf-8')
print(run('--text'))
print(html.unescape(re.sub(r'<[^>]*>', ' ', re.sub(r'<!--.*?-->', '', run('--html'), flags=re.S))))
)"),
                                {rtf});
    for (const char16_t* want : {u"???(???)", u"??|??", u"00123", u"1234.5", u"A}{", u"2026-12-01", u"支票簿",
                                 u"基本户", u"小写", u"壹仟贰佰叁拾肆元伍角", u"合计"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(want))) << QString::fromUtf16(want).toStdString();
}

TEST(GridExport, CancelAndFailureLeaveNoFile)
{
    const TExportFormat formats[] = {TExportFormat::Text, TExportFormat::Csv, TExportFormat::Html, TExportFormat::Rtf,
                                     TExportFormat::Workbook};
    QStandardItemModel m(600, 2);
    m.setHorizontalHeaderLabels({QStringLiteral("a"), QStringLiteral("b")});
    for (int r = 0; r < 600; ++r)
        setRow(m, r, {r, u"x"_qs});
    for (TExportFormat f : formats) {
        QTemporaryDir dir;
        TExportOptions o;
        int calls = 0;
        o.Progress = [&](int done, int total) {
            EXPECT_EQ(total, 600);
            return ++calls < 2; // cancelled after the first batch of rows
        };
        EXPECT_FALSE(ExportTable(m, dir.filePath(QStringLiteral("out")), f, o)) << int(f);
        EXPECT_EQ(calls, 2);
        EXPECT_TRUE(filesIn(dir).isEmpty()) << int(f) << filesIn(dir).join(u' ').toStdString();
    }
    // A cell longer than a workbook cell holds: refused, nothing left behind,
    // an older file of that name untouched.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.xlsx"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    m.setData(m.index(599, 1), QString(40000, u'x'), Qt::EditRole);
    EXPECT_THROW(ExportTable(m, file, TExportFormat::Workbook), Error);
    EXPECT_EQ(filesIn(dir), QStringList{u"old.xlsx"_qs});
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));
    // A folder that does not exist.
    EXPECT_THROW(ExportTable(m, dir.filePath(QStringLiteral("no/such.xlsx")), TExportFormat::Workbook), Error);
    EXPECT_THROW(ExportTable(m, dir.filePath(QStringLiteral("no/such.csv")), TExportFormat::Csv), Error);
}

namespace {

// Scripted answers; every question asked is logged.
class Scripted : public TExportQuestions {
public:
    QStringList log;
    Mode mode = Mode::Direct;
    QString path;
    int filter = -1;
    QList<bool> yesNo;
    int cancelAt = -1;
    void ShowInfo(const QString& t) override { log << u"info:"_qs + t; }
    void ShowError(const QString& t) override { log << u"error:"_qs + t; }
    bool AskYesNo(const QString& t, bool defaultNo) override
    {
        log << u"ask:"_qs + t + (defaultNo ? u"(否)"_qs : QString());
        return yesNo.isEmpty() ? false : yesNo.takeFirst();
    }
    Mode AskMode() override
    {
        log << u"mode"_qs;
        return mode;
    }
    QString AskSaveFile(const QString& proposed, const QStringList& filters, int& f) override
    {
        log << u"save:"_qs + proposed + u' ' + filters.value(f) + u" of "_qs + QString::number(filters.size());
        if (filter >= 0)
            f = filter;
        return path;
    }
    bool Progress(int done, int total) override { return cancelAt < 0 || done < cancelAt; }
    void EndProgress() override {}
    bool OpenFile(const QString& p) override
    {
        log << u"open:"_qs + QFileInfo(p).fileName();
        return true;
    }
};

} // namespace

TEST(ExportGrid, QuestionFlow)
{
    FixedClock now(encodeDateTime({2026, 12, 9, 8, 7, 6, 0}));
    setClock(&now);
    QTemporaryDir dir;
    auto m = sample();
    QStandardItemModel empty(0, 3);
    struct Case {
        const char* name;
        bool emptyModel;
        TExportQuestions::Mode mode;
        QString typed;
        int filter;
        QList<bool> yesNo;
        bool existing;
        QStringList log;
        QString file; // expected new file, empty: none
    } cases[] = {
        {"empty", true, TExportQuestions::Mode::Direct, {}, -1, {}, false, {u"info:没有数据无法导出。"_qs}, {}},
        {"cancel", false, TExportQuestions::Mode::Cancel, {}, -1, {}, false, {u"mode"_qs}, {}},
        {"rtf without extension",
         false,
         TExportQuestions::Mode::Direct,
         u"a"_qs,
         3,
         {true},
         false,
         {u"mode"_qs, u"save:导出数据_261209080706 Excel文件 (*.xlsx) of 5"_qs, u"ask:文件已导出，现在打开吗？"_qs,
          u"open:a.rtf"_qs},
         u"a.rtf"_qs},
        {"not opened",
         false,
         TExportQuestions::Mode::Direct,
         u"b.csv"_qs,
         1,
         {false},
         false,
         {u"mode"_qs, u"save:导出数据_261209080706 Excel文件 (*.xlsx) of 5"_qs, u"ask:文件已导出，现在打开吗？"_qs},
         u"b.csv"_qs},
        {"existing kept",
         false,
         TExportQuestions::Mode::Direct,
         u"c"_qs,
         0,
         {false},
         true,
         {u"mode"_qs, u"save:导出数据_261209080706 Excel文件 (*.xlsx) of 5"_qs,
          u"ask:已存在文件（c.txt），是否覆盖？(否)"_qs},
         {}},
        {"workbook opened at once",
         false,
         TExportQuestions::Mode::Workbook,
         u"d"_qs,
         -1,
         {},
         false,
         {u"mode"_qs, u"save:导出数据_261209080706 Excel文件 (*.xlsx) of 1"_qs, u"open:d.xlsx"_qs},
         u"d.xlsx"_qs},
        {"save cancelled",
         false,
         TExportQuestions::Mode::Direct,
         {},
         -1,
         {},
         false,
         {u"mode"_qs, u"save:导出数据_261209080706 Excel文件 (*.xlsx) of 5"_qs},
         {}},
        {"bad folder",
         false,
         TExportQuestions::Mode::Direct,
         u"no/such/e.htm"_qs,
         2,
         {},
         false,
         {u"mode"_qs, u"save:导出数据_261209080706 Excel文件 (*.xlsx) of 5"_qs, u"error:无法写入文件"_qs},
         {}},
    };
    for (const Case& c : cases) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        if (c.existing) {
            QFile f(dir.filePath(c.typed + u".txt"_qs));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        Scripted q;
        q.mode = c.mode;
        q.path = c.typed.isEmpty() ? QString() : dir.filePath(c.typed);
        q.filter = c.filter;
        q.yesNo = c.yesNo;
        ExportGrid(nullptr, c.emptyModel ? static_cast<const QAbstractItemModel&>(empty) : *m, {}, &q);
        if (!q.log.isEmpty() && q.log.back().startsWith(u"error:"))
            q.log.back() = q.log.back().left(QStringLiteral("error:无法写入文件").size());
        EXPECT_EQ(q.log, c.log) << c.name << ": " << q.log.join(u"; ").toStdString();
        QStringList want = c.existing ? QStringList{c.typed + u".txt"_qs} : QStringList{};
        if (!c.file.isEmpty())
            want.append(c.file);
        EXPECT_EQ(filesIn(dir), want) << c.name;
    }
    setClock(nullptr);
}

TEST(ExportGrid, CancelledProgressLeavesNoFile)
{
    QTemporaryDir dir;
    QStandardItemModel m(1000, 1);
    for (int r = 0; r < 1000; ++r)
        setRow(m, r, {r});
    Scripted q;
    q.path = dir.filePath(QStringLiteral("big"));
    q.cancelAt = 256;
    ExportGrid(nullptr, m, {}, &q);
    EXPECT_TRUE(filesIn(dir).isEmpty());
    EXPECT_FALSE(q.log.join(u' ').contains(u"open:"));
}
