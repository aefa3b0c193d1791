// Bank accounts and the cheque register over both stores: series, voids,
// searches, the account delete with its cheques, and the row a print fills.
#include "../TestStore.h"
#include "base/DateSerial.h"
#include "cheques/Accounts.h"
#include "cheques/ChequeBook.h"
#include "records/PrintRecords.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>

using namespace zq;

namespace {

// Builds a series from the typed prefix, first number and count, with 转账支票 and T1 as its template
// fields. Rows added from it read back T1 as TemplateId.
TChequeSeries series(const QString& prefix, const QString& first, const QString& count)
{
    return {prefix, first, count, u"转账支票"_qs, u"T1"_qs};
}

// Gives the cheque numbers in list order, so a test can compare which rows a call returned.
QStringList numbersOf(const QList<TCheque>& list)
{
    QStringList out;
    for (const TCheque& c : list)
        out.append(c.Number);
    return out;
}

} // namespace

// Numbers keep the width of the typed first number: with prefix BA, 0099 gives 0099, 0100 and
// 0101. Without leading zeros, 9 simply grows to 10. Spaces around the prefix and the first number
// are dropped. The last case ends exactly on the qint64 maximum 9223372036854775807.
TEST(ChequeSeries, NumbersArePaddedToTheTypedWidth)
{
    struct Case {
        TChequeSeries s;
        QStringList numbers;
    } cases[] = {
        {series(u"BA"_qs, u"0099"_qs, u"3"_qs), {u"BA0099"_qs, u"BA0100"_qs, u"BA0101"_qs}},
        {series({}, u"5"_qs, u"12"_qs),
         {u"5"_qs, u"6"_qs, u"7"_qs, u"8"_qs, u"9"_qs, u"10"_qs, u"11"_qs, u"12"_qs, u"13"_qs, u"14"_qs, u"15"_qs,
          u"16"_qs}},
        {series(u" X "_qs, u" 007 "_qs, u"2"_qs), {u"X007"_qs, u"X008"_qs}},
        {series({}, u"9223372036854775806"_qs, u"2"_qs), {u"9223372036854775806"_qs, u"9223372036854775807"_qs}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeriesNumbers(c.s), c.numbers) << c.s.First.toStdString();
}

// Each refusal throws TInputProblem whose Field tells which input it concerns. A sign, a letter or
// full-width digits fail the digit test. 9223372036854775808 is past qint64. A first number of
// 9223372036854775807 with a count of 2 would pass the maximum on its second number. The count
// must be a whole number from 1 to 100000, and an empty template field comes last.
TEST(ChequeSeries, RefusalsNameTheField)
{
    struct Case {
        TChequeSeries s;
        const char* message;
        int field;
    } cases[] = {
        {series({}, u" "_qs, u"1"_qs), "请输入起始号码！", TChequeSeries::FirstField},
        {series({}, u"-5"_qs, u"1"_qs), "起始号码只能输入数字字符！", TChequeSeries::FirstField},
        {series({}, u"+5"_qs, u"1"_qs), "起始号码只能输入数字字符！", TChequeSeries::FirstField},
        {series({}, u"12a"_qs, u"1"_qs), "起始号码只能输入数字字符！", TChequeSeries::FirstField},
        {series({}, u"１２"_qs, u"1"_qs), "起始号码只能输入数字字符！", TChequeSeries::FirstField},
        {series({}, u"9223372036854775808"_qs, u"1"_qs), "起始号码过大！", TChequeSeries::FirstField},
        {series({}, u"99999999999999999999"_qs, u"1"_qs), "起始号码过大！", TChequeSeries::FirstField},
        {series({}, u"9223372036854775807"_qs, u"2"_qs), "起始号码过大！", TChequeSeries::FirstField},
        {series({}, u"1"_qs, u""_qs), "请输入张数！", TChequeSeries::CountField},
        {series({}, u"1"_qs, u"2.5"_qs), "张数只能输入整数！", TChequeSeries::CountField},
        {series({}, u"1"_qs, u"-3"_qs), "张数只能输入整数！", TChequeSeries::CountField},
        {series({}, u"1"_qs, u"0"_qs), "张数只能在 1 到 100000 之间！", TChequeSeries::CountField},
        {series({}, u"1"_qs, u"100001"_qs), "张数只能在 1 到 100000 之间！", TChequeSeries::CountField},
        {{u""_qs, u"1"_qs, u"1"_qs, {}, {}}, "请选择模板！", TChequeSeries::TemplateField},
    };
    // ADD_FAILURE is reached only when SeriesNumbers accepted input it should have refused.
    for (const Case& c : cases) {
        try {
            SeriesNumbers(c.s);
            ADD_FAILURE() << c.message;
        } catch (const TInputProblem& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.s.First.toStdString();
            EXPECT_EQ(e.Field, c.field) << c.message;
        }
    }
}

// Codes 00, 01 and 02 read 未用, 领用 and 核销, and both 10 and 11 read 作废; an empty code reads 未用.
// Voiding turns 00, 01, 02 and the empty code into 10 and keeps 10 and 11 as they are. Choice 3
// gives the same result as voiding, while choices 0 and 2 give 00 and 02 whatever the old code.
TEST(ChequeStatus, WordsAndVoidCodes)
{
    const std::tuple<QString, QString, QString> cases[] = {
        // code, word, voided code
        {u"00"_qs, u"未用"_qs, u"10"_qs}, {u"01"_qs, u"领用"_qs, u"10"_qs}, {u"02"_qs, u"核销"_qs, u"10"_qs},
        {u"10"_qs, u"作废"_qs, u"10"_qs}, {u"11"_qs, u"作废"_qs, u"11"_qs}, {u""_qs, u"未用"_qs, u"10"_qs},
    };
    for (const auto& [code, word, voided] : cases) {
        EXPECT_EQ(StatusWord(code), word) << code.toStdString();
        EXPECT_EQ(VoidedStatus(code), voided) << code.toStdString();
        EXPECT_EQ(StatusOfChoice(3, code), voided);
    }
    EXPECT_EQ(StatusOfChoice(0, u"10"_qs), u"00");
    EXPECT_EQ(StatusOfChoice(2, u"00"_qs), u"02");
}

// ChequeCondition turns the search into SQL text with ? placeholders and a value list bound in the
// same order. Several conditions are joined by "\nand\n". The December date serves as today for
// the date choices.
TEST(ChequeSearch, ConditionsAreBoundWithTheirRanges)
{
    const QDate december(2026, 12, 15);
    // Wraps encodeDate's serial in a QVariant, so the expected bounds compare directly with the
    // bound values.
    auto serial = [](int y, int m, int d) { return QVariant(encodeDate(y, m, d)); };
    struct Case {
        const char* name;
        std::function<void(TChequeSearch&)> set;
        QString text;
        QVariantList values;
    } cases[] = {
        {"payee contains",
         [](TChequeSearch& s) {
             // The triple is on, operator index and text. Operator 2 trims the text and wraps it
             // in % for a like match; index 0 is equality and 3 is not like.
             s.Texts[TChequeSearch::Payee] = {true, 2, u" 银行 "_qs};
         },
         u"[收款人] like ?"_qs,
         {u"%银行%"_qs}},
        {"number equal, purpose not contains, quote kept as data",
         [](TChequeSearch& s) {
             // The quote stays inside the bound value and never reaches the SQL text.
             s.Texts[TChequeSearch::Number] = {true, 0, u"BA'0099"_qs};
             s.Texts[TChequeSearch::Purpose] = {true, 3, u"货款"_qs};
         },
         u"[支票号码] = ?\nand\n[用途] not like ?"_qs,
         {u"BA'0099"_qs, u"%货款%"_qs}},
        {"remark adds nothing",
         [](TChequeSearch& s) {
             // A remark condition that is switched on still yields no SQL and no values.
             s.Texts[TChequeSearch::Remark] = {true, 0, u"x"_qs};
         },
         {},
         {}},
        {"amounts",
         [](TChequeSearch& s) { s.AmountOn = true, s.MinAmount = u"10"_qs, s.MaxAmount = u"1000.5"_qs; },
         u"[金额] >= ?\nand\n[金额] <= ?"_qs,
         {10.0, 1000.5}},
        {"voided",
         [](TChequeSearch& s) { s.StatusOn = true, s.Status = 3; },
         u"substr([状态], 1, 1) = ?"_qs,
         {u"1"_qs}},
        {"issued", [](TChequeSearch& s) { s.StatusOn = true, s.Status = 1; }, u"[状态] = ?"_qs, {u"01"_qs}},
        {"this month in December",
         [](TChequeSearch& s) { s.DateOn = true, s.Date = TChequeSearch::ThisMonth; },
         u"[出票日期] >= ?\nand\n[出票日期] < ?"_qs,
         {serial(2026, 12, 1), serial(2027, 1, 1)}},
        {"this year",
         [](TChequeSearch& s) { s.DateOn = true, s.Date = TChequeSearch::ThisYear; },
         u"[出票日期] >= ?\nand\n[出票日期] < ?"_qs,
         {serial(2026, 1, 1), serial(2027, 1, 1)}},
        {"today at the year's end",
         [](TChequeSearch& s) { s.DateOn = true, s.Date = TChequeSearch::Today; },
         u"[出票日期] >= ?\nand\n[出票日期] < ?"_qs,
         {serial(2026, 12, 15), serial(2026, 12, 16)}},
        {"period",
         [](TChequeSearch& s) {
             // Date ranges are half open: Period 2026-02-27 to 2026-02-28 binds 02-27 and the day
             // after To, which is 03-01. Today on 12-15 binds 12-15 and 12-16.
             s.DateOn = true, s.Date = TChequeSearch::Period, s.From = QDate(2026, 2, 27), s.To = QDate(2026, 2, 28);
         },
         u"[出票日期] >= ?\nand\n[出票日期] < ?"_qs,
         {serial(2026, 2, 27), serial(2026, 3, 1)}},
        {"all dates", [](TChequeSearch& s) { s.DateOn = true, s.Date = TChequeSearch::All; }, {}, {}},
    };
    // Each case starts from a default TChequeSearch, so only what its lambda sets takes part.
    for (const Case& c : cases) {
        TChequeSearch s;
        c.set(s);
        const Condition w = ChequeCondition(s, december);
        EXPECT_EQ(w.text(), c.text) << c.name;
        EXPECT_EQ(w.values(), c.values) << c.name;
    }
    // December's month ends at the next January even on the 31st.
    TChequeSearch m;
    m.DateOn = true, m.Date = TChequeSearch::ThisMonth;
    // The upper bound is the last bound value, 2027-01-01, which is reached from the last day of
    // the year as well.
    EXPECT_EQ(ChequeCondition(m, QDate(2026, 12, 31)).values().back(), serial(2027, 1, 1));
}

// Each incomplete switch throws TInputProblem with the field to focus. These cases show that a
// default search has no operator, status or date choice made. An amount range needs a min or a
// max, a max with non-numeric text is refused as illegal characters, and an empty range is
// reported on the min field.
TEST(ChequeSearch, WarningsNameTheField)
{
    struct Case {
        std::function<void(TChequeSearch&)> set;
        const char* message;
        int field;
    } cases[] = {
        {[](TChequeSearch& s) { s.Texts[TChequeSearch::Payee].On = true; }, "请为收款单位列选择条件！",
         TChequeSearch::Payee},
        {[](TChequeSearch& s) { s.Texts[TChequeSearch::Approver].On = true; }, "请为审批人列选择条件！",
         TChequeSearch::Approver},
        {[](TChequeSearch& s) { s.AmountOn = true; }, "请输入金额范围！\r\n可以仅输入最小值或最大值，也可以同时输入！",
         TChequeSearch::MinAmountField},
        {[](TChequeSearch& s) { s.AmountOn = true, s.MaxAmount = u"1; drop table x"_qs; }, "包含非法字符！",
         TChequeSearch::MaxAmountField},
        {[](TChequeSearch& s) { s.StatusOn = true; }, "请选择支票状态！", TChequeSearch::StatusField},
        {[](TChequeSearch& s) { s.DateOn = true; }, "请为出票日期列选择条件！", TChequeSearch::DateField},
    };
    for (const Case& c : cases) {
        TChequeSearch s;
        c.set(s);
        try {
            ChequeCondition(s, QDate(2026, 1, 1));
            ADD_FAILURE() << c.message;
        } catch (const TInputProblem& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.Field, c.field) << c.message;
        }
    }
}

// EditOf gives the dialog's text form of a stored cheque: an empty limit shows as (无), and code 01
// becomes choice 1. EditedCheque checks and converts back. It throws on a date that does not
// exist, such as February 30, and on an amount with stray characters, and it trims the date,
// amount and payee. Choice 3 on an issued cheque stores 10. Clearing the date and amount and
// choosing (无) gives an invalid date, no amount and an empty limit.
TEST(ChequeEdit, TheDialogsChecksAndStoredForms)
{
    TCheque old;
    old.Status = u"01"_qs;
    TChequeEdit e = EditOf(old);
    EXPECT_EQ(e.Limit, u"(无)");
    EXPECT_EQ(e.Status, 1);
    e.Date = u"2026-2-30"_qs;
    EXPECT_THROW(EditedCheque(old, e), TInputProblem);
    e.Date = u" 2026-12-09 "_qs;
    e.Amount = u"12,3x"_qs;
    EXPECT_THROW(EditedCheque(old, e), TInputProblem);
    e.Amount = u" 1234.5 "_qs;
    e.Payee = u" 甲公司 "_qs;
    e.Limit = u"万"_qs;
    e.Status = 3;
    const TCheque c = EditedCheque(old, e);
    EXPECT_EQ(c.Date, QDate(2026, 12, 9));
    EXPECT_EQ(c.Amount, 1234.5);
    EXPECT_EQ(c.Payee, u"甲公司");
    EXPECT_EQ(c.Limit, u"万");
    EXPECT_EQ(c.Status, u"10");
    e.Date.clear(), e.Amount.clear(), e.Limit = u"(无)"_qs;
    const TCheque cleared = EditedCheque(c, e);
    EXPECT_FALSE(cleared.Date.isValid());
    EXPECT_FALSE(cleared.Amount.has_value());
    EXPECT_TRUE(cleared.Limit.isEmpty());
    EXPECT_EQ(cleared.Status, u"10"); // voided again keeps its code
}

TEST(ChequePrint, ValuesAndMissingTemplate)
{
    TCheque c;
    c.TemplateId = u" T1 "_qs;
    c.Number = u"BA0099"_qs;
    c.Payee = u"甲"_qs;
    c.Amount = 1234.5;
    c.Limit = u"万"_qs;
    c.Password = u"8350"_qs;
    // With no date on the cheque, the given day is used. The amount is written with two decimals
    // under both amount names, and the limit travels as the Extra of 金额小写. Purpose stays empty.
    const QList<TZqItemValue> v = ChequePrintValues(c, QDate(2026, 12, 9));
    QStringList got;
    for (const TZqItemValue& x : v)
        got.append(x.Name + u'=' + x.Value + (x.Extra.isEmpty() ? QString() : u'|' + x.Extra));
    EXPECT_EQ(got, (QStringList{u"出票日期=2026-12-09"_qs, u"收款人=甲"_qs, u"金额大写=1234.50"_qs,
                                u"金额小写=1234.50|万"_qs, u"用途="_qs, u"支票号码=BA0099"_qs, u"密码=8350"_qs}));
    c.Date = QDate(2026, 1, 2);
    // A cheque's own date wins over the given day and is written zero-padded.
    EXPECT_EQ(ChequePrintValues(c, QDate(2026, 12, 9)).front().Value, u"2026-01-02");
    // "自动填写开户行账号": the account's bank and its number, a 20-digit one whole.
    TAccount account;
    account.Bank = u" 中国建设银行北京中关村支行 "_qs;
    account.BankAccount = u"11001020304050607080"_qs;
    // Passing an account appends two values, the trimmed bank name and the whole account number,
    // making nine in all.
    const QList<TZqItemValue> withBank = ChequePrintValues(c, QDate(2026, 12, 9), &account);
    ASSERT_EQ(withBank.size(), 9);
    EXPECT_EQ(withBank[7].Name + u'=' + withBank[7].Value, u"付款行名称=中国建设银行北京中关村支行");
    EXPECT_EQ(withBank[8].Name + u'=' + withBank[8].Value, u"出票人账号=11001020304050607080");

    QTemporaryDir dir;
    QString opened;
    // Records the id it is asked to open and reports success only when given the seven values of a
    // call without an account.
    const TOpenTemplate open = [&](const QString& id, const QList<TZqItemValue>& values) {
        opened = id;
        return values.size() == 7;
    };
    // The folder has no T1.tpl yet, so PrintCheque throws rather than calling open.
    EXPECT_THROW(PrintCheque(c, dir.path(), QDate(2026, 12, 9), open), Error);
    QDir(dir.path()).mkpath(u"sub"_qs);
    QFile(dir.filePath(u"sub/x.tpl"_qs)).open(QIODevice::WriteOnly);
    c.TemplateId = u"sub/x"_qs;
    // An id containing a folder is refused even though sub/x.tpl exists.
    EXPECT_THROW(PrintCheque(c, dir.path(), QDate(2026, 12, 9), open), Error);
    // Opening for writing creates an empty file, which is enough for the template to be found.
    QFile(dir.filePath(u"T1.tpl"_qs)).open(QIODevice::WriteOnly);
    c.TemplateId = u"T1 "_qs;
    // The trailing space in the id is trimmed: open receives T1 and the seven values.
    EXPECT_TRUE(PrintCheque(c, dir.path(), QDate(2026, 12, 9), open));
    EXPECT_EQ(opened, u"T1");
}

// The model shows 13 columns, with status in column 8 and amount in column 4. An amount of 0
// displays as empty, while the edit role keeps the number. Foreground colour follows the status:
// none for 00, blue for 01, dark red for 02, and red plus an italic font for 10. AmountSum adds
// the amounts that are present: 0 + 100.25 + 0.5 = 100.75.
TEST(ChequeBookModel, WordsColoursAndFooter)
{
    TChequeBookModel m;
    QList<TCheque> list(4);
    const char16_t* codes[] = {u"00", u"01", u"02", u"10"};
    const double amounts[] = {0, 100.25, 0.5, 2};
    for (int i = 0; i < 4; ++i)
        list[i].Status = QString::fromUtf16(codes[i]), list[i].Amount = amounts[i];
    // Row 3 is left with no amount, so the sum has to skip an absent value.
    list[3].Amount.reset();
    m.Reset(list);
    EXPECT_EQ(m.columnCount(), 13);
    EXPECT_EQ(m.headerData(8, Qt::Horizontal).toString(), u"状态");
    EXPECT_EQ(m.data(m.index(0, 8)).toString(), u"未用");
    EXPECT_EQ(m.data(m.index(3, 8)).toString(), u"作废");
    EXPECT_EQ(m.data(m.index(0, 4)).toString(), QString()); // 0 shows nothing
    EXPECT_EQ(m.data(m.index(1, 4)).toString(), u"100.25");
    EXPECT_EQ(m.data(m.index(2, 4), Qt::EditRole), QVariant(0.5));
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(m.data(m.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(m.data(m.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(128, 0, 0));
    EXPECT_EQ(m.data(m.index(3, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_TRUE(m.data(m.index(3, 0), Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(m.AmountSum(), u"100.75");
}

// ZQ_BOTH_STORES runs each test of this fixture against both stores. account() adds an account
// with a fixed bank and returns its id, and count() reads one integer from a query.
class ChequeStore : public StoreTest {
protected:
    qint64 account(const QString& name = u"基本户"_qs)
    {
        TAccount a;
        a.Name = name;
        a.Bank = u"示例银行"_qs;
        return AddAccount(*db, a);
    }
    qint64 count(const QString& sql, const QVariantList& v = {}) { return db->scalar(sql, v).toLongLong(); }
};
ZQ_BOTH_STORES(ChequeStore);

// A name of only spaces and a 51-character company are refused. The equality with `a` shows that
// the name is stored with its surrounding spaces, and editing an id that does not exist throws.
TEST_P(ChequeStore, AccountsAreCheckedStoredAndListed)
{
    TAccount a;
    a.Name = u"   "_qs;
    EXPECT_THROW(AddAccount(*db, a), Error);
    a.Name = u" 基本户 "_qs;
    a.Company = QString(51, u'司');
    EXPECT_THROW(AddAccount(*db, a), Error);
    a.Company = u"甲公司"_qs;
    a.ID = AddAccount(*db, a);
    EXPECT_EQ(ListAccounts(*db), QList<TAccount>{a}); // stored as typed
    a.Description = u"工资"_qs;
    EditAccount(*db, a);
    EXPECT_EQ(GetAccount(*db, a.ID).Description, u"工资");
    a.ID += 100;
    EXPECT_THROW(EditAccount(*db, a), Error);
}

// AddCheques returns one id per number and writes the field values into every row of the series.
// DuplicateNumbers looks only within the given template and matches without regard to case,
// returning the spellings it was given; T2 has no rows, so it finds none.
TEST_P(ChequeStore, SeriesAreAddedInOneTransaction)
{
    const qint64 acc = account();
    const QList<qint64> ids = AddCheques(*db, acc, series(u"BA"_qs, u"0099"_qs, u"3"_qs),
                                         {{u"收款人"_qs, u"甲"_qs}, {u"金额"_qs, u"12.345"_qs}});
    ASSERT_EQ(ids.size(), 3);
    const QList<TCheque> list = ListCheques(*db, acc);
    EXPECT_EQ(numbersOf(list), (QStringList{u"BA0099"_qs, u"BA0100"_qs, u"BA0101"_qs}));
    EXPECT_EQ(list[0].Status, u"00");
    EXPECT_EQ(list[0].Payee, u"甲");
    EXPECT_EQ(list[0].TemplateId, u"T1");
    EXPECT_EQ(list[2].Amount, 12.34); // DECIMAL(18,2), half to even
    EXPECT_EQ(DuplicateNumbers(*db, u"T1"_qs, {u"BA0100"_qs, u"ba0101"_qs, u"BA0102"_qs}),
              (QStringList{u"BA0100"_qs, u"ba0101"_qs}));
    EXPECT_TRUE(DuplicateNumbers(*db, u"T2"_qs, {u"BA0100"_qs}).isEmpty());

    // A failure in the middle of a series leaves none of it.
    failWrites(u"ChequeBook"_qs, u"INSERT"_qs, u"NEW.\"支票号码\" = 'C0003'"_qs);
    EXPECT_THROW(AddCheques(*db, acc, series(u"C"_qs, u"0001"_qs, u"5"_qs)), Error);
    stopFailing();
    EXPECT_EQ(ListCheques(*db, acc).size(), 3);
    // Refused before anything: an unknown account, a column a series does not set, a bad limit or amount.
    EXPECT_THROW(AddCheques(*db, acc + 99, series(u"C"_qs, u"1"_qs, u"1"_qs)), Error);
    EXPECT_THROW(AddCheques(*db, acc, series(u"C"_qs, u"1"_qs, u"1"_qs), {{u"状态"_qs, u"01"_qs}}), Error);
    EXPECT_THROW(AddCheques(*db, acc, series(u"C"_qs, u"1"_qs, u"1"_qs), {{u"限额"_qs, u"无限"_qs}}), Error);
    EXPECT_THROW(AddCheques(*db, acc, series(u"C"_qs, u"1"_qs, u"2"_qs), {{u"金额"_qs, u"很多"_qs}}), Error);
    EXPECT_EQ(count(u"select count(*) from ChequeBook"_qs), 3);
}

TEST_P(ChequeStore, AccountDeleteTakesItsChequesOrNothing)
{
    // Only `gone` is removed below; `keep` and its two cheques show that nothing else goes with
    // it.
    const qint64 keep = account(u"一般户"_qs), gone = account();
    AddCheques(*db, keep, series(u"K"_qs, u"1"_qs, u"2"_qs));
    AddCheques(*db, gone, series(u"G"_qs, u"01"_qs, u"20"_qs));
    // The second step fails: the cheques are back after the roll-back.
    failWrites(u"Account"_qs, u"DELETE"_qs);
    EXPECT_THROW(RemoveAccount(*db, gone), Error);
    stopFailing();
    // Both the 20 cheques and the two accounts are back after the failed removal.
    EXPECT_EQ(count(u"select count(*) from ChequeBook where [账户ID] = ?"_qs, {gone}), 20);
    EXPECT_EQ(count(u"select count(*) from Account"_qs), 2);
    RemoveAccount(*db, gone);
    EXPECT_EQ(count(u"select count(*) from ChequeBook where [账户ID] = ?"_qs, {gone}), 0);
    EXPECT_EQ(count(u"select count(*) from ChequeBook"_qs), 2);
    EXPECT_EQ(ListAccounts(*db).size(), 1);
    // Removing an account that is already gone throws.
    EXPECT_THROW(RemoveAccount(*db, gone), Error);
}

// The edit dialog was opened before a print filled the row: saving a changed
// remark keeps the printed payee, amount and status.
TEST_P(ChequeStore, AnEditKeepsWhatAPrintWroteMeanwhile)
{
    // Takes the only id of a one-number series.
    const qint64 id = AddCheques(*db, account(), series(u"BA"_qs, u"0099"_qs, u"1"_qs))[0];
    const TCheque opened = GetCheque(*db, id);
    // This direct write plays the print that lands between opening the dialog and saving it.
    db->update(u"ChequeBook"_qs, {{u"收款人"_qs, u"甲公司"_qs}, {u"金额"_qs, 20.5}, {u"状态"_qs, u"01"_qs}},
               Condition(u"ID = ?"_qs, {id}));
    TChequeEdit e = EditOf(opened);
    e.Remark = u"月底核对"_qs;
    // Passing the row as it was when opened lets the save keep the payee, amount and status
    // written meanwhile, as the checks below require, while the changed remark is stored.
    SaveCheque(*db, EditedCheque(opened, e), &opened);
    const TCheque now = GetCheque(*db, id);
    EXPECT_EQ(now.Payee, u"甲公司"_qs);
    EXPECT_EQ(now.Amount, 20.5);
    EXPECT_EQ(now.Status, u"01"_qs);
    EXPECT_EQ(now.Remark, u"月底核对"_qs);
}

TEST_P(ChequeStore, VoidDeleteEditAndSearch)
{
    // Both accounts hold a BA0099, so every list and search below is for `acc` only.
    const qint64 acc = account(), other = account(u"一般户"_qs);
    const QList<qint64> ids = AddCheques(*db, acc, series(u"BA"_qs, u"0099"_qs, u"4"_qs));
    AddCheques(*db, other, series(u"BA"_qs, u"0099"_qs, u"1"_qs));
    TCheque c = GetCheque(*db, ids[0]);
    TChequeEdit e = EditOf(c);
    // ids[0] becomes issued, dated 12-01, with a bank payee and an amount of 500. ids[1] is dated
    // 11-30 with 20.5 and keeps its 00 status.
    e.Date = u"2026-12-01"_qs, e.Payee = u"中国银行上海分行"_qs, e.Amount = u"500"_qs, e.Status = 1;
    SaveCheque(*db, EditedCheque(c, e));
    c = GetCheque(*db, ids[1]);
    e = EditOf(c);
    e.Date = u"2026-11-30"_qs, e.Payee = u"甲公司"_qs, e.Amount = u"20.5"_qs;
    SaveCheque(*db, EditedCheque(c, e));

    VoidCheques(*db, {ids[0], ids[2]});
    // ids[0] was issued (01); voided twice it stays 10.
    VoidCheques(*db, {ids[0]});
    EXPECT_EQ(GetCheque(*db, ids[0]).Status, u"10");
    EXPECT_EQ(GetCheque(*db, ids[2]).Status, u"10");
    // An unknown id changes nothing.
    EXPECT_THROW(VoidCheques(*db, {ids[3], ids[3] + 1000}), Error);
    EXPECT_EQ(GetCheque(*db, ids[3]).Status, u"00");

    auto find = [&](const std::function<void(TChequeSearch&)>& set) {
        TChequeSearch s;
        set(s);
        // Today is 2026-12-15 for the date choices.
        return numbersOf(ListCheques(*db, acc, ChequeCondition(s, QDate(2026, 12, 15))));
    };
    EXPECT_EQ(find([](TChequeSearch& s) { s.StatusOn = true, s.Status = 3; }),
              (QStringList{u"BA0099"_qs, u"BA0101"_qs}));
    EXPECT_EQ(find([](TChequeSearch& s) {
                  s.Texts[TChequeSearch::Payee] = {true, 2, u"银行"_qs};
              }),
              QStringList{u"BA0099"_qs});
    // ids[1]'s 11-30 falls before December, leaving only BA0099.
    EXPECT_EQ(find([](TChequeSearch& s) { s.DateOn = true, s.Date = TChequeSearch::ThisMonth; }),
              QStringList{u"BA0099"_qs});
    // Only BA0100's 20.5 is under 100; BA0099 has 500, and BA0101 and BA0102 have no amount.
    EXPECT_EQ(find([](TChequeSearch& s) { s.AmountOn = true, s.MaxAmount = u"100"_qs; }), QStringList{u"BA0100"_qs});
    // A quote in the value is data, never SQL.
    EXPECT_TRUE(find([](TChequeSearch& s) {
                    s.Texts[TChequeSearch::Number] = {true, 0, u"x' or '1'='1"_qs};
                }).isEmpty());

    RemoveCheques(*db, {ids[1], ids[2]});
    EXPECT_EQ(numbersOf(ListCheques(*db, acc)), (QStringList{u"BA0099"_qs, u"BA0102"_qs}));
    // ids[1] was already removed, so the call throws and ids[3] is still there.
    EXPECT_THROW(RemoveCheques(*db, {ids[3], ids[1]}), Error);
    EXPECT_EQ(ListCheques(*db, acc).size(), 2);
}

// Printing a cheque template fills the register row of its number; printing
// it again overwrites the row.
TEST_P(ChequeStore, PrintingFillsTheRowAndReprintingOverwritesIt)
{
    const qint64 acc = account();
    const QList<qint64> ids = AddCheques(*db, acc, series(u"BA"_qs, u"0099"_qs, u"2"_qs));
    TCheque c = GetCheque(*db, ids[1]);
    c.Payee = u"甲公司"_qs, c.Amount = 1234.5, c.Limit = u"万"_qs, c.Password = u"8350"_qs;
    QList<TZqItemValue> page = ChequePrintValues(c, QDate(2026, 12, 9));
    // The page's 支票号码 BA0100 picks row ids[1] of template T1. The row becomes 01 and takes the
    // page's values, including the print day 12-09, since the cheque had no date. ids[0] is left
    // at 00.
    UpdateChequeBook(*db, u"T1"_qs, {page});
    TCheque printed = GetCheque(*db, ids[1]);
    EXPECT_EQ(printed.Status, u"01");
    EXPECT_EQ(printed.Payee, u"甲公司");
    EXPECT_EQ(printed.Amount, 1234.5);
    EXPECT_EQ(printed.Limit, u"万");
    EXPECT_EQ(printed.Date, QDate(2026, 12, 9));
    EXPECT_EQ(GetCheque(*db, ids[0]).Status, u"00");

    c.Payee = u"乙公司"_qs, c.Amount = 99.0, c.Date = QDate(2026, 12, 10);
    // The second print of the same number overwrites the payee, amount and date.
    UpdateChequeBook(*db, u"T1"_qs, {ChequePrintValues(c, QDate(2026, 12, 9))});
    printed = GetCheque(*db, ids[1]);
    EXPECT_EQ(printed.Payee, u"乙公司");
    EXPECT_EQ(printed.Amount, 99.0);
    EXPECT_EQ(printed.Date, QDate(2026, 12, 10));
}
