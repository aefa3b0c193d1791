// zqbp-batch eval on the samples: values and display texts of every input kind.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The status defaults to -1 so that an unfilled Outcome can never look like success.
struct Outcome {
    int status = -1;
    QString out, err;
};

// Unlike the other CLI helpers, this one leaves standard input open and waits at most 60 seconds.
Outcome batch(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(ZQBP_BATCH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString sample(const char* name) { return QStringLiteral(ZQBP_SOURCE_DIR "/samples/") + QLatin1String(name); }

class EvalCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Builds samples/<name>.json into <name>.tpl in the temporary directory. A failed build is
    // reported but the path is still returned, so the later eval fails on the missing file.
    QString tpl(const char* name)
    {
        const QString out = dir.filePath(QLatin1String(name) + QStringLiteral(".tpl"));
        const Outcome r = batch(
            {QStringLiteral("build"), sample(name) + QStringLiteral(".json"), QStringLiteral("-o"), out});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return out;
    }
    // Writes text as UTF-8 to x.values and returns its path. Every call overwrites the same file,
    // and the open result is not checked.
    QString valuesFile(const QString& text)
    {
        const QString path = dir.filePath(QStringLiteral("x.values"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return path;
    }
};

// With --display each item prints its display text, so the date appears in capital Chinese
// numerals and the small amount 12345.60 appears as ￥1234560, its digits without the point.
TEST_F(EvalCommand, ChequeDisplayTexts)
{
    const Outcome r = batch({QStringLiteral("eval"), tpl("cheque"), QStringLiteral("-v"), sample("cheque.values"),
                             QStringLiteral("--display")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              "支票号码=10203344\n"
              "出票日期=贰零贰陆年壹拾贰月零壹拾日\n"
              "付款行名称=示例商业银行上海浦东支行\n"
              "收款人=上海浦江贸易有限公司\n"
              "出票人账号=1001 2345 0987 6543 210\n"
              "金额大写=壹万贰仟叁佰肆拾伍元陆角整\n"
              "金额小写=￥1234560\n"
              "用途=货款\n"
              "密码=835022164471\n");
}

// Without --display the stored values print, so the date is ISO and the amount keeps two decimals.
TEST_F(EvalCommand, ChequeValues)
{
    const Outcome r = batch({QStringLiteral("eval"), tpl("cheque"), QStringLiteral("-v"), sample("cheque.values")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              "支票号码=10203344\n"
              "出票日期=2026-12-10\n"
              "付款行名称=示例商业银行上海浦东支行\n"
              "收款人=上海浦江贸易有限公司\n"
              "出票人账号=1001 2345 0987 6543 210\n"
              "金额大写=12345.6\n" // the capital amount follows the figures by the cheque's formula
              "金额小写=12345.60\n"
              "用途=货款\n"
              "密码=835022164471\n");
}

// Only the first line is checked by position; its number must be six digits followed by 000042.
// The other lines may appear anywhere, and 数量3 has an empty value.
TEST_F(EvalCommand, InvoiceDisplayTexts)
{
    const Outcome r = batch({QStringLiteral("eval"), tpl("invoice"), QStringLiteral("-v"), sample("invoice.values"),
                             QStringLiteral("--display")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n');
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^发票号码=\\d{6}000042$")).match(lines.value(0)).hasMatch())
        << lines.value(0).toStdString();
    for (const char* want : {"开票日期=2026年12月11日", "邮编=310012", "金额1=2,570.00", "单价2=2.80", "数量3=",
                             "合计大写=人民币贰仟玖佰玖拾元整", "合计=￥2,990.00", "付款方式=转账", "已收款=√"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(want))) << want;
}

// Each refused values file must give status 1, exactly the expected message on standard error and
// nothing on standard output.
TEST_F(EvalCommand, RefusedValuesFailWithTheirMessage)
{
    const QString t = tpl("cheque");
    const struct {
        const char* values;
        const char* message;
    } cases[] = {
        {"金额小写=123456789012\n",
         "第 1 行（金额小写）：金额 123456789012 超出了“金额小写”的格子数（14 位，只有 11 格）\n"},
        {"金额大写=abc\n", "第 1 行（金额大写）：“金额大写”只能填写数字，“abc”不是数字\n"},
        {"出票日期=2026-02-30\n", "第 1 行（出票日期）：'2026-02-30' 不是有效的日期格式\n"},
        {"出票日期=999-01-01\n", "第 1 行（出票日期）：'999-01-01' 的年份应在1000至9999之间\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = batch(
            {QStringLiteral("eval"), t, QStringLiteral("-v"), valuesFile(QString::fromUtf8(c.values))});
        EXPECT_EQ(r.status, 1) << c.values;
        EXPECT_EQ(r.err.toStdString(), c.message);
        EXPECT_TRUE(r.out.isEmpty());
    }
    // eval given --screen and no values file must still fail with status 1.
    const Outcome bad = batch({QStringLiteral("eval"), t, QStringLiteral("--screen")});
    EXPECT_EQ(bad.status, 1);
}

// Each sample's template is dumped to a JSON file with -o and rebuilt, and the rebuilt file must
// match the first byte for byte.
TEST_F(EvalCommand, DumpAndBuildReproduceTheFile)
{
    for (const char* name : {"cheque", "invoice"}) {
        const QString t = tpl(name);
        const QString json = dir.filePath(QStringLiteral("dump.json"));
        const QString again = dir.filePath(QStringLiteral("again.tpl"));
        ASSERT_EQ(batch({QStringLiteral("dump"), t, QStringLiteral("-o"), json}).status, 0);
        ASSERT_EQ(batch({QStringLiteral("build"), json, QStringLiteral("-o"), again}).status, 0);
        QFile a(t), b(again);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()) << name;
    }
}

} // namespace

namespace {

// The detail invoice: the row formula is copied to every body row, the tail
// row totals the amounts and the capital total follows.
TEST_F(EvalCommand, DetailInvoiceRunsItsFormulas)
{
    // Grid cells print as 明细_<row>_<column>; row 0 holds the header text, as 明细_0_0=品名 shows.
    const Outcome r = batch({QStringLiteral("eval"), tpl("detail-invoice"), QStringLiteral("-v"),
                             sample("detail-invoice.values"), QStringLiteral("--display")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    for (const char* line : {"明细_5_1=2,570.00\n", "明细_5_2=2,820.00\n", "明细_5_3=260.00\n", "明细_5_4=\n",
                             "明细_5_7=5,650.00\n", "合计大写=人民币伍仟陆佰伍拾元整\n", "明细_0_0=品名\n"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line;
    // A quantity changed in the values file changes its row and the totals.
    const Outcome v = batch({QStringLiteral("eval"), tpl("detail-invoice"), QStringLiteral("-v"),
                             valuesFile(QStringLiteral("明细_3_1=2\n明细_4_1=10\n"))});
    ASSERT_EQ(v.status, 0) << v.err.toStdString();
    EXPECT_TRUE(v.out.contains(QStringLiteral("明细_5_1=20\n")));
    EXPECT_TRUE(v.out.contains(QStringLiteral("合计大写=20\n")));
}

// Hostile VALUES: every line that cannot be taken as written fails the run
// with status 1 and a message naming the line; nothing is printed.
TEST_F(EvalCommand, ValuesThatCannotBeTakenFailNamingTheLine)
{
    const QString t = tpl("cheque");
    const struct {
        const char* values;
        const char* message;
    } cases[] = {
        {"收款人=甲\n收 款人=乙\n", "第 2 行：模板中没有名为“收 款人”的项目"},
        {"收款人=甲\n\n收款人=乙\n", "第 3 行：“收款人”已在第 1 行给出"},
        {"收款人\n", "第 1 行缺少“=”：收款人"},
        {"密码=8350221644719876\n", "第 1 行（密码）：密码 8350221644719876 超出了“密码”的格子数（16 位，只有 12 格）"},
        {"密码=12ab\n", "第 1 行（密码）：“密码”只能填写数字密码：12ab"},
        {"金额小写=0x10\n", "第 1 行（金额小写）：“金额小写”只能填写金额，“0x10”不是金额"},
        {"金额小写=1e-7\n", "第 1 行（金额小写）：“金额小写”只能填写金额，“1e-7”不是金额"},
        {"金额小写=inf\n", "第 1 行（金额小写）：“金额小写”只能填写金额，“inf”不是金额"},
        {"金额小写=-12345.6\n", "第 1 行（金额小写）：“金额小写”不能填写负数金额：-12345.6"},
        {"金额大写=12x\n", "第 1 行（金额大写）：“金额大写”只能填写数字，“12x”不是数字"},
    };
    for (const auto& c : cases) {
        const Outcome r = batch(
            {QStringLiteral("eval"), t, QStringLiteral("-v"), valuesFile(QString::fromUtf8(c.values))});
        EXPECT_EQ(r.status, 1) << c.values;
        // The expected message is followed by exactly one line break.
        EXPECT_EQ(r.err.toStdString(), std::string(c.message) + "\n");
        EXPECT_TRUE(r.out.isEmpty());
    }
    // What a user writes for a number is read as the number it shows; the
    // capital amount follows the figures by the cheque's formula.
    const Outcome ok = batch(
        {QStringLiteral("eval"), t, QStringLiteral("-v"), valuesFile(QStringLiteral("金额小写=12,345.60\n"))});
    ASSERT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("金额小写=12345.60\n")));
    EXPECT_TRUE(ok.out.contains(QStringLiteral("金额大写=12345.6\n"))) << ok.out.toStdString();
    // Full-width digits are read as ASCII, so １２３ is stored as 123.
    const Outcome wide = batch(
        {QStringLiteral("eval"), tpl("invoice"), QStringLiteral("-v"), valuesFile(QStringLiteral("数量1=１２３\n"))});
    ASSERT_EQ(wide.status, 0) << wide.err.toStdString();
    EXPECT_TRUE(wide.out.contains(QStringLiteral("数量1=123\n")));
}

// VALUES files are read as CSV files are: UTF-8 with or without BOM, UTF-16 with BOM, else GBK.
TEST_F(EvalCommand, ValuesFilesInEveryEncoding)
{
    const QString t = tpl("cheque");
    const QString text = QStringLiteral("收款人=杭州西湖文具有限公司\r\n");
    // FF FE is the little-endian UTF-16 byte order mark; the code units after it are copied
    // straight from the QString's storage.
    QByteArray utf16le("\xFF\xFE");
    utf16le.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray gbk;
    {
        QStringEncoder enc("GBK");
        gbk = enc.encode(text);
    }
    // The same CRLF-terminated line is tried as UTF-8, UTF-8 with BOM, UTF-16 with BOM and GBK,
    // and each must give the same value with a plain \n.
    for (const QByteArray& bytes : {text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8(), utf16le, gbk}) {
        const QString path = dir.filePath(QStringLiteral("enc.values"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const Outcome r = batch({QStringLiteral("eval"), t, QStringLiteral("-v"), path});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("收款人=杭州西湖文具有限公司\n"))) << bytes.toHex().toStdString();
    }
}

// Barcode data its symbology cannot encode (Chinese text in Code 128) stops
// the print run before any page: no PDF, status 1, the line named.
TEST_F(EvalCommand, PrintRefusesAValueItsItemCannotPrint)
{
    const QString json = dir.filePath(QStringLiteral("code.json"));
    {
        QFile f(json);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"TempWidth": 400, "TempHeight": 200, "Items": [{"Kind": "itBarcod", "Name": "运单条码",
            "XPos": 10, "YPos": 10, "Width": 300, "Height": 60, "Typ": 6, "Data": "条码数据"}]})");
    }
    const QString tplPath = dir.filePath(QStringLiteral("code.tpl"));
    ASSERT_EQ(batch({QStringLiteral("build"), json, QStringLiteral("-o"), tplPath}).status, 0);
    const QString pdf = dir.filePath(QStringLiteral("code.pdf"));
    // The variable is inherited by the child process that batch starts, so print uses the
    // temporary Data folder. No ASSERT stands between here and qunsetenv, so it is always removed
    // again.
    qputenv("ZQBP_DATA", dir.filePath(QStringLiteral("Data")).toLocal8Bit()); // never the user's own folder
    const Outcome v = batch({QStringLiteral("print"), tplPath, QStringLiteral("-v"),
                             valuesFile(QStringLiteral("运单条码=条码数据\n")), QStringLiteral("-o"), pdf + u'2'});
    // The run must stop with status 1, name the values line and item, and leave no PDF.
    EXPECT_EQ(v.status, 1);
    EXPECT_TRUE(v.err.contains(QStringLiteral("第 1 行（运单条码）："))) << v.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf + u'2'));
    qunsetenv("ZQBP_DATA");
}

// A.B+1 together with B=A*2 makes each formula depend on the other, so build must refuse the
// template and report a circular reference.
TEST_F(EvalCommand, BuildRefusesCyclicFormulaText)
{
    const QString json = dir.filePath(QStringLiteral("cycle.json"));
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"Items":[{"Kind":"itEdit","Name":"A","OnlyDigit":1},{"Kind":"itEdit","Name":"B","OnlyDigit":1}],
               "Expressions":["A=B+1","B=A*2"]})");
    f.close();
    const Outcome r = batch(
        {QStringLiteral("build"), json, QStringLiteral("-o"), dir.filePath(QStringLiteral("c.tpl"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("公式中存在循环引用"))) << r.err.toStdString();
}

} // namespace
