// zqbp-batch accounts and cheques, and the whole road of a cheque: added to
// the register, printed from the library by its number, the row issued.
#include "base/AtomicFile.h"
#include "store/Database.h"
#include "tests/TestBatch.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zq;

namespace {

using Result = zqtest::BatchResult;

// Each test gets a fresh temporary data folder holding an initialised database and a library group
// with the sample cheque template imported under --cheque. `id` keeps the library id that import
// printed, so tests can name the template by id as well as by group/name path.
class ChequesCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data folder lies inside `dir`, so the whole store goes away when the QTemporaryDir
        // is destroyed with the fixture.
        data = dir.filePath(u"Data"_qs);
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against a
        // half-built store.
        ASSERT_EQ(batch({u"db"_qs, u"init"_qs, data}).status, 0);
        const QString loose = dir.filePath(u"cheque.tpl"_qs);
        // The sample JSON is built into a loose .tpl file outside the library; the `library add`
        // below imports it from there.
        ASSERT_EQ(batch({u"build"_qs, QStringLiteral(ZQBP_SOURCE_DIR "/samples/cheque.json"), u"-o"_qs, loose}).status,
                  0);
        // The group has to exist before `library add` can name it as the destination.
        ASSERT_EQ(batch({u"library"_qs, u"group"_qs, u"add"_qs, QString(), u"银行票据"_qs}).status, 0);
        // --cheque runs the import's cheque-template check: the sample passes it.
        const Result added = batch(
            {u"library"_qs, u"add"_qs, u"银行票据"_qs, loose, u"--name"_qs, u"转账支票"_qs, u"--cheque"_qs});
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        // The add prints the new library id on standard output; trimming drops the trailing
        // newline so the id can be passed back as an argument.
        id = added.out.trimmed();
    }
    // Every run is pointed at the fixture's data folder, so all commands in one test share one
    // database.
    Result batch(const QStringList& args) { return zqtest::runBatch(args, data); }
    // Lists account 1's cheques as CSV text, with any filter options appended after the account.
    // EXPECT is used because ASSERT cannot return from a function that returns a value.
    QString list(const QStringList& more = {})
    {
        const Result r = batch(QStringList{u"cheques"_qs, u"list"_qs, u"1"_qs} + more);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return r.out;
    }
    // Members are initialised in declaration order, so `dir` exists before SetUp derives `data`
    // from it.
    QTemporaryDir dir;
    QString data, id;
};

} // namespace

TEST_F(ChequesCli, PrintingTheSampleFromTheLibraryIssuesTheRegisterRow)
{
    // A fresh database hands out 1 as the first account id, which the cheque commands below rely
    // on.
    ASSERT_EQ(batch({u"accounts"_qs, u"add"_qs, u"基本户"_qs, u"--bank"_qs, u"示例商业银行"_qs}).out, u"1\n");
    // --first 10203343 with --count 3 gives 10203343, 10203344 and 10203345, and their row ids are
    // printed one per line. The template is named by its group/name path, and the --field value is
    // set on every row of the series.
    Result r = batch({u"cheques"_qs, u"add"_qs, u"1"_qs, u"--first"_qs, u"10203343"_qs, u"--count"_qs, u"3"_qs,
                      u"--template"_qs, u"银行票据/转账支票"_qs, u"--field"_qs, u"领用人"_qs + u"=张三"_qs});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"1\n2\n3\n");
    // All three rows start as 未用, with only the 领用人 column filled from the --field.
    EXPECT_EQ(list(),
              u"ID,模板名称,支票号码,出票日期,收款人,金额,用途,限额,支票密码,状态,领用人,核销人,审批人,备注\n"
              "1,转账支票,10203343,,,,,,,未用,张三,,,\n"
              "2,转账支票,10203344,,,,,,,未用,张三,,,\n"
              "3,转账支票,10203345,,,,,,,未用,张三,,,\n"_qs);

    // The sample's values carry 支票号码=10203344.
    r = batch({u"print"_qs, id, u"-v"_qs, QStringLiteral(ZQBP_SOURCE_DIR "/samples/cheque.values"), u"-o"_qs,
               dir.filePath(u"out.pdf"_qs)});
    // The print finds row 2 through the number carried in the values and fills it. The filtered
    // list shows it alone with status 领用 and the printed date, payee, amount, purpose and
    // password.
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(list({u"--status"_qs, u"领用"_qs}),
              u"ID,模板名称,支票号码,出票日期,收款人,金额,用途,限额,支票密码,状态,领用人,核销人,审批人,备注\n"
              "2,转账支票,10203344,2026-12-10,上海浦江贸易有限公司,12345.6,货款,,835022164471,领用,张三,,,\n"_qs);

    // Void keeps the issued code's mark; remove and the search over the rest.
    ASSERT_EQ(batch({u"cheques"_qs, u"void"_qs, u"2"_qs, u"3"_qs}).status, 0);
    // Row 2 was voided together with row 3 just before; voiding it a second time must leave the
    // code the first void set.
    ASSERT_EQ(batch({u"cheques"_qs, u"void"_qs, u"2"_qs}).status, 0);
    {
        // The database is opened directly to read the raw status code behind the 作废 word. The
        // braces close it before the next command runs.
        Database db(data + u"/Data.db"_qs);
        EXPECT_EQ(db.scalar(u"select [状态] from ChequeBook where ID = 2"_qs).toString(), u"10");
    }
    // Rows 2 and 3 are both voided, but only row 2 has a payee containing 浦江. Two lines means the
    // header plus one row.
    EXPECT_EQ(list({u"--status"_qs, u"作废"_qs, u"--where"_qs, u"收款单位"_qs, u"包含"_qs, u"浦江"_qs}).count(u'\n'),
              2);
    // Removing row 1 leaves rows 2 and 3, so the header plus two rows gives three lines.
    ASSERT_EQ(batch({u"cheques"_qs, u"remove"_qs, u"1"_qs}).status, 0);
    EXPECT_EQ(list().count(u'\n'), 3);

    // The workbook of the list.
    const QString xlsx = dir.filePath(u"list.xlsx"_qs);
    // With -o and an .xlsx path, the list is written as a workbook instead of CSV on standard
    // output.
    ASSERT_EQ(batch({u"cheques"_qs, u"list"_qs, u"1"_qs, u"-o"_qs, xlsx}).status, 0);
    EXPECT_TRUE(QFile::exists(xlsx));

    // The account goes with its cheques.
    ASSERT_EQ(batch({u"accounts"_qs, u"remove"_qs, u"1"_qs}).status, 0);
    // Only the header remains after the account is removed.
    EXPECT_EQ(batch({u"accounts"_qs, u"list"_qs}).out, u"ID,账户名称,账户描述,银行账号,开户行,公司名称\n");
    Database db(data + u"/Data.db"_qs);
    // A count of zero shows that removing the account took all its cheques with it.
    EXPECT_EQ(db.scalar(u"select count(*) from ChequeBook"_qs).toInt(), 0);
}

// Each refused command must exit with 1 and name the problem on standard error. Afterwards the
// three-row register must be exactly as it was.
TEST_F(ChequesCli, HostileInputIsRefusedAndChangesNothing)
{
    ASSERT_EQ(batch({u"accounts"_qs, u"add"_qs, u"基本户"_qs}).status, 0);
    // This creates BA0099, BA0100 and BA0101 under account 1, with the template named by its
    // library id; the duplicate case below collides with them.
    ASSERT_EQ(batch({u"cheques"_qs, u"add"_qs, u"1"_qs, u"--prefix"_qs, u"BA"_qs, u"--first"_qs, u"0099"_qs,
                     u"--count"_qs, u"3"_qs, u"--template"_qs, id})
                  .status,
              0);
    const QString loose = dir.filePath(u"invoice.tpl"_qs);
    ASSERT_EQ(batch({u"build"_qs, QStringLiteral(ZQBP_SOURCE_DIR "/samples/invoice.json"), u"-o"_qs, loose}).status, 0);
    // Imported without --cheque, the invoice template serves as a template that is not a cheque
    // template.
    const QString invoice =
        batch({u"library"_qs, u"add"_qs, u"银行票据"_qs, loose, u"--name"_qs, u"发票"_qs}).out.trimmed();
    // This is the common prefix of the add cases; each case appends its own first number and
    // fields. With --count 2, the duplicate case asks for BA0100 and BA0101, which both already
    // exist and are both listed.
    const QStringList add{u"cheques"_qs, u"add"_qs, u"1"_qs, u"--template"_qs, id, u"--count"_qs, u"2"_qs};
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {add + QStringList{u"--first"_qs, u"-5"_qs}, "起始号码只能输入数字字符！"},
        {add + QStringList{u"--first"_qs, u"99999999999999999999"_qs}, "起始号码过大！"},
        {add + QStringList{u"--first"_qs, u"0100"_qs, u"--prefix"_qs, u"BA"_qs}, "支票号码已在支票簿中：BA0100 BA0101"},
        {add + QStringList{u"--first"_qs, u"1"_qs, u"--field"_qs, u"金额=abc"_qs}, "金额"},
        {add + QStringList{u"--first"_qs, u"1"_qs, u"--field"_qs, u"状态=01"_qs}, "不能在添加时设置"},
        {add + QStringList{u"--first"_qs, u"1"_qs, u"--field"_qs, u"收款人="_qs + QString(51, u'x')}, "收款人"},
        {{u"cheques"_qs, u"add"_qs, u"7"_qs, u"--template"_qs, id, u"--first"_qs, u"1"_qs, u"--count"_qs, u"1"_qs},
         "账户 7 不存在！"},
        {{u"cheques"_qs, u"add"_qs, u"1"_qs, u"--template"_qs, invoice, u"--first"_qs, u"1"_qs, u"--count"_qs, u"1"_qs},
         "不是支票模板"},
        {{u"cheques"_qs, u"void"_qs, u"1"_qs, u"99"_qs}, "支票 99 不存在！"},
        {{u"cheques"_qs, u"remove"_qs, u"x"_qs}, "无效的编号"},
        {{u"cheques"_qs, u"list"_qs, u"1"_qs, u"--where"_qs, u"状态"_qs, u"等于"_qs, u"x"_qs}, "未知的查找列"},
        {{u"cheques"_qs, u"list"_qs, u"1"_qs, u"--min"_qs, u"1e"_qs}, "包含非法字符！"},
        {{u"cheques"_qs, u"list"_qs, u"1"_qs, u"-o"_qs, dir.filePath(u"x.doc"_qs)}, "不支持的导出文件类型"},
        {{u"accounts"_qs, u"add"_qs, u"  "_qs}, "请输入账户名称！"},
        {{u"accounts"_qs, u"edit"_qs, u"5"_qs, u"--bank"_qs, u"x"_qs}, "账户 5 不存在！"},
    };
    // On failure, the joined arguments identify the case, and the standard error text is shown.
    for (const Case& c : cases) {
        const Result r = batch(c.args);
        EXPECT_EQ(r.status, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // Four lines are the header plus the three original rows, all still 未用, so no refused add
    // slipped a row in.
    EXPECT_EQ(list().count(u'\n'), 4);
    EXPECT_EQ(list({u"--status"_qs, u"未用"_qs}).count(u'\n'), 4);
    // The export refused for its .doc extension left no file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"x.doc"_qs)));
}
