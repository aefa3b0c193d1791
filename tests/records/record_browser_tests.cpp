// The print record browser's logic on both stores: the column model, the
// search conditions, the worksheet, void, delete and reading a record back.
#include "records/PrintRecords.h"
#include "records/RecordSearch.h"
#include "records/RecordSheet.h"

#include "base/Clock.h"
#include "base/DateSerial.h"
#include "base/Error.h"
#include "model/TemplateJson.h"
#include "model/ZqTemplate.h"
#include "tests/TestStore.h"

#include <gtest/gtest.h>

using namespace zq;

namespace {

// Turns a UTF-8 literal into a QString for the Chinese names and values below.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// A bill: a text, a digits-only edit, a date, a check box, and a grid whose
// body cells go to the sub-table "明细表" and whose tail cell stays in the main table.
const char* kBill = R"({"Items":[
 {"Kind":"itEdit","Name":"备注","TabOrder":5},
 {"Kind":"itEdit","Name":"收款人","TabOrder":1},
 {"Kind":"itEdit","Name":"金额","OnlyDigit":1,"TabOrder":2},
 {"Kind":"itDate","Name":"日期","TabOrder":3},
 {"Kind":"itCheck","Name":"加急","TabOrder":4},
 {"Kind":"itEdit","Name":"不存","TabOrder":6,"SaveToPrtRec":0},
 {"Kind":"itLabel","Name":"标题","Caption":"发票"},
 {"Kind":"itGrid","Name":"明细","TabOrder":7,"ColWidths":[80,60],"HeadRowCount":1,"TailRowCount":1,"Rows":[
   {"Height":20,"Cells":[{"Text":"品名","FixedText":1,"SaveToPrtRec":0},{"Text":"数量","FixedText":1,"SaveToPrtRec":0}]},
   {"Height":20,"Cells":[{"SubTblName":"明细表","SubTblFldName":"品名"},
                         {"SubTblName":"明细表","SubTblFldName":"数量","OnlyDigit":1}]},
   {"Height":20,"Cells":[{"SubTblName":"明细表","SubTblFldName":"品名"},
                         {"SubTblName":"明细表","SubTblFldName":"数量","OnlyDigit":1}]},
   {"Height":20,"Cells":[{"Text":"合计","FixedText":1,"SaveToPrtRec":0},{"OnlyDigit":1}]}]}
]})";

// Loads a template from an inline JSON literal.
void loadJson(TZqTemplate& t, const char* json) { TemplateFromJson(QByteArray(json), t); }

// Lists the main table's column names in model order, the fixed record columns included.
QStringList mainNames(const TZqRecordModel& m)
{
    QStringList names;
    for (const TZqCol& c : m.Main.Cols)
        names.append(c.Name);
    return names;
}

// Runs on each store through ZQ_BOTH_STORES. SetUp returns early when the store is skipped.
// Otherwise it installs the fixed clock before anything is printed, so each print's time is the
// one the test chooses.
class BrowserTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        setClock(&fixed);
        loadJson(bill, kBill);
        // The column model is built once from kBill and shared by the sheet and read-back tests.
        model = BuildRecordModel(bill);
    }
    void TearDown() override
    {
        // The clock pointer is dropped before the store goes down, since `fixed` is a member of
        // this fixture.
        setClock(nullptr);
        StoreTest::TearDown();
    }
    // Prints one bill of these values at that time as the main window records it.
    qint64 print(const QDateTime& when, const QStringList& values, const char* user = "张三",
                 const QString& templateId = QStringLiteral("T1"))
    {
        // The clock is set to `when` so the record's print time is exactly that moment. The new
        // record's id is read back as the highest PrtInfo ID.
        fixed.set(dateTimeToSerial(when));
        bill.SetNameValues(values);
        TPrintRecordContext ctx;
        ctx.TemplateId = templateId;
        ctx.UserName = s(user);
        ctx.ComputerName = QStringLiteral("pc");
        SavePrintRecords(dir.path(), *db, ctx, {bill.GetItemValues()});
        return db->scalar(QStringLiteral("SELECT max(ID) FROM PrtInfo")).toLongLong();
    }
    // Takes a "yyyy-MM-dd hh:mm" time, e.g. "2026-11-30 23:59", so a record can be placed at a
    // given minute.
    qint64 at(const char* day, const QStringList& values = {}, const char* user = "张三")
    {
        return print(QDateTime::fromString(s(day), QStringLiteral("yyyy-MM-dd hh:mm")), values, user);
    }
    // Searches only template T1, with today fixed at 2026-12-15, so records of T2 never appear.
    QList<qint64> search(const TRecordQuery& q) { return SearchRecords(*db, QStringLiteral("T1"), q, today); }
    qint64 count(const char* sql) { return db->scalar(QString::fromUtf8(sql)).toLongLong(); }

    // Starts at serial 0 and is moved by each print.
    FixedClock fixed{0};
    QDate today{2026, 12, 15};
    TZqTemplate bill;
    TZqRecordModel model;
};

ZQ_BOTH_STORES(BrowserTest);

} // namespace

// Columns follow the input order: the browser's exchange sort, with items of
// equal order in reverse template order.
TEST(RecordModel, ColumnsFollowTheExchangeSortOfTheInputOrder)
{
    struct Case {
        const char* json;
        const char* want; // names joined by ","
    } cases[] = {
        {R"({"Items":[{"Kind":"itEdit","Name":"c","TabOrder":3},{"Kind":"itEdit","Name":"a","TabOrder":1},
                      {"Kind":"itEdit","Name":"b","TabOrder":2}]})",
         "a,b,c"},
        {R"({"Items":[{"Kind":"itEdit","Name":"x","TabOrder":5},{"Kind":"itEdit","Name":"y","TabOrder":5},
                      {"Kind":"itEdit","Name":"z","TabOrder":5}]})",
         "z,y,x"},
        {R"({"Items":[{"Kind":"itEdit","Name":"p","TabOrder":2},{"Kind":"itEdit","Name":"q","TabOrder":1},
                      {"Kind":"itEdit","Name":"r","TabOrder":2},{"Kind":"itEdit","Name":"s","TabOrder":0}]})",
         "s,q,r,p"},
    };
    // Order 0 and 1 come first; "p" and "r" share order 2 and come out in reverse template order
    // as "r,p". All three items of order 5 reverse fully into "z,y,x".
    for (const Case& c : cases) {
        TZqTemplate t;
        loadJson(t, c.json);
        const QStringList names = mainNames(BuildRecordModel(t));
        // The first kFixedRecordColumns names are the fixed ones, whatever the template holds.
        EXPECT_EQ(names.mid(0, kFixedRecordColumns),
                  QStringList({QStringLiteral("id"), s("打印时间"), s("用户名"), s("作废")}));
        EXPECT_EQ(names.mid(kFixedRecordColumns).join(u','), QString::fromLatin1(c.want)) << c.json;
    }
}

// Saved items only, labels never; grid cells by sub-table, a cell without
// one in the main table under its value name; data types per kind.
TEST(RecordModel, GridCellsFormSubTablesAndTypesFollowTheItems)
{
    TZqTemplate t;
    loadJson(t, kBill);
    const TZqRecordModel m = BuildRecordModel(t);
    // 不存 (SaveToPrtRec 0) and the label 标题 are absent. The tail cell 明细_1_3 (column 1, row 3) has
    // no sub-table, so it sits in the main table after the items of lower tab order.
    EXPECT_EQ(mainNames(m).mid(kFixedRecordColumns),
              QStringList({s("收款人"), s("金额"), s("日期"), s("加急"), s("备注"), s("明细_1_3")}));
    QList<int> types;
    for (const TZqCol& c : m.Main.Cols)
        types.append(c.DataType);
    // The four fixed columns come first. Digits-only edits share type 1 with id, the date takes
    // type 3 like the print time, the check box type 4 like the void flag, and plain edits type 2
    // like the user name.
    EXPECT_EQ(types, QList<int>({1, 3, 2, 4, 2, 1, 3, 4, 2, 1}));
    ASSERT_EQ(m.SubTables.size(), 1u);
    const TZqTable& sub = m.SubTables[0];
    EXPECT_EQ(sub.Name, s("明细表"));
    EXPECT_EQ(sub.IsSubTable, 1);
    ASSERT_EQ(sub.Cols.size(), 2u);
    EXPECT_EQ(sub.Cols[0].Name, s("品名"));
    // A sub-table column keeps the value names of the cells feeding it: column 0 of body rows 1
    // and 2. RowNos keeps the row numbers.
    EXPECT_EQ(sub.Cols[0].PartNames, QStringList({s("明细_0_1"), s("明细_0_2")}));
    EXPECT_EQ(sub.Cols[1].RowNos, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    // The OnlyDigit cells make 数量 a type-1 column.
    EXPECT_EQ(sub.Cols[1].DataType, 1);
    EXPECT_EQ(sub.RowCount(), 2);

    QStringList numbers;
    // SearchFields with type 1 gives the number fields of the main table first, then those of the
    // sub-tables, captioned "table:column".
    for (const TRecordField& f : SearchFields(m, 1))
        numbers.append(f.Caption());
    EXPECT_EQ(numbers, QStringList({s("金额"), s("明细_1_3"), s("明细表:数量")}));
}

TEST(RecordCondition, InputThatCannotBeAConditionIsRefusedWithItsMessage)
{
    TRecordQuery noOperator;
    // A text condition with a field but no operator.
    noOperator.Texts.append({{QString(), s("收款人")}, TTextOp::None, s("银行")});
    TRecordQuery noUser;
    noUser.SpecifiedUser = true;
    // A user name of spaces alone counts as no user.
    noUser.User = QStringLiteral("  ");
    struct Case {
        TRecordQuery q;
        const char* message;
    } cases[] = {
        {noOperator, "请为文字类条件1“收款人”选择比较方式（=、包含或不包含）！"},
        {noUser, "未指定打印用户！"},
    };
    for (const Case& c : cases) {
        try {
            BuildRecordCondition(c.q, QDate(2026, 12, 15));
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), s(c.message));
        }
    }

    struct Bounds {
        const char *min, *max;
        bool ok;
    } bounds[] = {{"1", "2", true},           {"１，２００.５", "3e", false},
                  {"1,200.50", "2000", true}, {"1", "", false},
                  {"", "5", false},           {"abc", "5", false},
                  {"0x10", "5", false}};
    for (const Bounds& b : bounds) {
        if (b.ok) {
            EXPECT_NO_THROW(ParseNumberBounds(s(b.min), s(b.max))) << b.min;
            continue;
        }
        try {
            ParseNumberBounds(s(b.min), s(b.max));
            ADD_FAILURE() << b.min << " " << b.max;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), s("最小值或最大值输入错误！"));
        }
    }
    EXPECT_DOUBLE_EQ(ParseNumberBounds(s("1,200.50"), s("9")).first, 1200.5);
}

// The periods on an injected today: "本月" in December ends at the next
// year's first day, "到" takes the whole day.
TEST_P(BrowserTest, PeriodsCoverWholeDaysAndDecemberEndsAtNewYear)
{
    // Records one minute either side of month and year ends, with today at 2026-12-15. lastYear is
    // printed last, so it has the highest id.
    const qint64 nov30 = at("2026-11-30 23:59");
    const qint64 dec1 = at("2026-12-01 00:00");
    const qint64 dec15 = at("2026-12-15 23:59");
    const qint64 dec31 = at("2026-12-31 23:59");
    const qint64 jan1 = at("2027-01-01 00:00");
    const qint64 lastYear = at("2025-06-01 12:00");

    struct Case {
        TPrintPeriod period;
        std::optional<QDate> from, to;
        QList<qint64> want;
    } cases[] = {
        {TPrintPeriod::All, {}, {}, {nov30, dec1, dec15, dec31, jan1, lastYear}},
        {TPrintPeriod::ThisMonth, {}, {}, {dec1, dec15, dec31}},
        {TPrintPeriod::ThisYear, {}, {}, {nov30, dec1, dec15, dec31}},
        {TPrintPeriod::Today, {}, {}, {dec15}},
        {TPrintPeriod::Days, QDate(2026, 11, 30), QDate(2026, 12, 1), {nov30, dec1}},
        {TPrintPeriod::Days, QDate(2026, 12, 31), QDate(2026, 12, 31), {dec31}},
        {TPrintPeriod::Days, {}, QDate(2026, 11, 30), {nov30, lastYear}},
        {TPrintPeriod::Days, QDate(2026, 12, 16), {}, {dec31, jan1}},
        {TPrintPeriod::Days, QDate(2026, 12, 2), QDate(2026, 12, 1), {}},
    };
    // Results come in id order, which is why lastYear ends the All list. ThisYear leaves out jan1
    // and lastYear. A To day takes in 23:59 of that day, a missing bound leaves that side open,
    // and From after To finds nothing.
    for (const Case& c : cases) {
        TRecordQuery q;
        q.Period = c.period;
        q.From = c.from;
        q.To = c.to;
        EXPECT_EQ(search(q), c.want) << static_cast<int>(c.period) << " "
                                     << c.from.value_or(QDate()).toString().toStdString();
    }
    TRecordQuery newest;
    newest.NewestFirst = true;
    newest.Period = TPrintPeriod::ThisMonth;
    // NewestFirst reverses the order.
    EXPECT_EQ(search(newest), QList<qint64>({dec31, dec15, dec1}));
}

// Item conditions of every kind, on the main table and a sub-table, each one
// bound: a quote or a wildcard in a value is data, not SQL.
TEST_P(BrowserTest, ItemConditionsMatchValuesOfTheirOwnColumn)
{
    // bank holds detail row 1 (螺丝, qty 10), bankOf detail row 2 (螺母, qty 250). quote carries SQL
    // text in its payee, and other puts 银行 in 备注, not in 收款人, under a different user.
    const qint64 bank = at("2026-12-01 10:00", {s("收款人=银行"), s("金额=150.5"), s("日期=2014-04-10"),
                                                s("明细_0_1=螺丝"), s("明细_1_1=10")});
    const qint64 bankOf = at("2026-12-02 10:00", {s("收款人=中国银行上海分行"), s("金额=99"), s("日期=2014-04-11"),
                                                  s("明细_0_2=螺母"), s("明细_1_2=250")});
    const qint64 quote = at("2026-12-03 10:00", {s("收款人=O'Brien'; DROP TABLE PrtInfo; --"), s("金额=1000")});
    const qint64 other = at("2026-12-04 10:00", {s("收款人=张三"), s("备注=银行")}, "李四");

    const TRecordField payee{QString(), s("收款人")}, amount{QString(), s("金额")}, day{QString(), s("日期")};
    const TRecordField qty{s("明细表"), s("数量")}, goods{s("明细表"), s("品名")};
    struct Case {
        const char* what;
        TRecordQuery q;
        QList<qint64> want;
    };
    auto text = [](TRecordField f, TTextOp op, const char* v) {
        TRecordQuery q;
        q.Texts.append({f, op, s(v)});
        return q;
    };
    auto number = [](TRecordField f, std::optional<double> lo, std::optional<double> hi) {
        TRecordQuery q;
        q.Numbers.append({f, lo, hi});
        return q;
    };
    auto date = [](TRecordField f, std::optional<QDate> from, std::optional<QDate> to) {
        TRecordQuery q;
        q.Dates.append({f, from, to});
        return q;
    };
    // Two conditions on one query must both hold: bank alone has payee 银行 and an amount in
    // 100..200.
    TRecordQuery both = text(payee, TTextOp::Equal, "银行");
    both.Numbers.append({amount, 100, 200});
    TRecordQuery user;
    user.SpecifiedUser = true;
    user.User = s("李四");
    const Case cases[] = {
        {"= exact", text(payee, TTextOp::Equal, "银行"), {bank}},
        {"包含 without wildcards is equality", text(payee, TTextOp::Contains, "银行"), {bank}},
        {"包含 with wildcards", text(payee, TTextOp::Contains, "%银行%"), {bank, bankOf}},
        {"不包含", text(payee, TTextOp::NotContains, "%银行%"), {quote, other}},
        {"quote is data", text(payee, TTextOp::Equal, "O'Brien'; DROP TABLE PrtInfo; --"), {quote}},
        {"sub-table text", text(goods, TTextOp::Contains, "螺%"), {bank, bankOf}},
        {"number range", number(amount, 99, 150.5), {bank, bankOf}},
        {"number below", number(amount, std::nullopt, 100), {bankOf}},
        {"sub-table number", number(qty, 100, 1000), {bankOf}},
        {"date to includes the day", date(day, std::nullopt, QDate(2014, 4, 10)), {bank}},
        {"date from", date(day, QDate(2014, 4, 11), std::nullopt), {bankOf}},
        {"two items at once", both, {bank}},
        {"user", user, {other}},
    };
    // The number bounds include both ends (99 and 150.5 match). A record without the field, such
    // as other with no 金额, matches no range.
    for (const Case& c : cases)
        EXPECT_EQ(search(c.q), c.want) << c.what;
    // Four records still there shows the quoted DROP TABLE was only compared as text.
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 4);
    // Each user who printed for T1 appears once, in this order.
    EXPECT_EQ(RecordUsers(*db, QStringLiteral("T1")), QStringList({s("张三"), s("李四")}));
}

// The worksheet of a grid bill with its sub-tables, values read back as the
// bill shows them, detail lines without values left out; a voided record is
// marked and so is its "作废" cell.
TEST_P(BrowserTest, WorksheetOfAGridBillShowsSubTablesUnderEachRecord)
{
    // Detail row 1 holds 螺丝 with quantity 3, and the tail cell also holds 3.
    const qint64 a = at("2026-12-01 10:05", {s("收款人=甲"), s("金额=1200.50"), s("日期=2026-12-01"), s("加急=True"),
                                             s("明细_0_1=螺丝"), s("明细_1_1=3"), s("明细_1_3=3")});
    const qint64 b = at("2026-12-02 11:00", {s("收款人=乙"), s("加急=False")});
    VoidRecord(*db, b);

    // With sub-tables the rows are: record, sub-table heading row, one line per detail row that
    // has values. The main heading is repeated before each record after the first. Row 2 of `a` is
    // empty and is left out.
    TRecordSheet sheet(*db, model, {a, b}, true);
    while (sheet.canFetchMore())
        sheet.fetchMore();
    QStringList rows;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < sheet.columnCount(); ++c)
            cells.append(sheet.data(sheet.index(r, c)).toString());
        // Trailing empty cells are trimmed so each expected row ends at its last value.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows.append(cells.join(u'|'));
    }
    const QStringList want = {
        QStringLiteral("%1|2026-12-01 10:05:00|张三||甲|1200.5|2026-12-01|True||3").arg(a),
        s("|品名|数量"),
        s("|螺丝|3"),
        s("id|打印时间|用户名|作废|收款人|金额|日期|加急|备注|明细_1_3"),
        QStringLiteral("%1|2026-12-02 11:00:00|张三|作废|乙|||False").arg(b),
        s("|品名|数量"),
    };
    EXPECT_EQ(rows, want);
    EXPECT_EQ(sheet.headerData(4, Qt::Horizontal).toString(), s("收款人"));
    // idAt gives 0 for heading and sub-table rows and the id on record rows.
    EXPECT_EQ(sheet.idAt(0), a);
    EXPECT_EQ(sheet.idAt(1), 0);
    EXPECT_EQ(sheet.idAt(4), b);
    EXPECT_EQ(sheet.markOf(b), TRecordSheet::TMark::Voided);
    EXPECT_TRUE(sheet.data(sheet.index(4, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(sheet.data(sheet.index(0, 0), Qt::BackgroundRole).isValid());
    // EditRole returns typed values: the id as a number, and 金额 (column 5) as a double.
    EXPECT_EQ(sheet.data(sheet.index(0, 0), Qt::EditRole).toLongLong(), a);
    EXPECT_EQ(sheet.data(sheet.index(0, 5), Qt::EditRole).typeId(), QMetaType::Double);

    // Without sub-tables it is one row per record, with 4 fixed and 6 item columns.
    TRecordSheet flat(*db, model, {a, b}, false);
    flat.fetchMore();
    EXPECT_EQ(flat.rowCount(), 2);
    EXPECT_EQ(flat.columnCount(), 10);
}

// Pages: the first fetch reads one page only; ids deleted since the search are left out.
TEST_P(BrowserTest, WorksheetFillsInPages)
{
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids.append(at("2026-12-01 10:00", {QStringLiteral("收款人=%1").arg(i)}));
    DeleteRecords(*db, {ids[3]});
    // Page size 2. Nothing is read until fetchMore.
    TRecordSheet sheet(*db, model, ids, false, 2);
    EXPECT_EQ(sheet.rowCount(), 0);
    ASSERT_TRUE(sheet.canFetchMore());
    sheet.fetchMore();
    EXPECT_EQ(sheet.rowCount(), 2);
    EXPECT_EQ(sheet.loadedRecords(), 2);
    QList<int> progress;
    // The progress callback gets the number of ids gone through, counting the deleted one. So it
    // sees 4 after the second page and 5 after the last, while only 4 rows exist. Returning true
    // keeps fetching.
    EXPECT_TRUE(sheet.fetchAll([&](int done, int) {
        progress.append(done);
        return true;
    }));
    EXPECT_EQ(progress, QList<int>({4, 5}));
    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_FALSE(sheet.canFetchMore());
}

// A search's pages are read by their id range under the search's conditions
// (up, down, or one by one when sorted by user); the sheet shows what reading
// the found ids one by one shows, also when records changed after the search:
// one deleted, one voided although the search left voided ones out, a new one
// meeting the search.
TEST_P(BrowserTest, PagesOfASearchShowWhatTheFoundIdsShow)
{
    auto rows = [](TRecordSheet& sheet) {
        sheet.fetchAll();
        QStringList out;
        for (int r = 0; r < sheet.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < sheet.columnCount(); ++c)
                cells.append(sheet.data(sheet.index(r, c)).toString());
            out.append(cells.join(u'|'));
        }
        return out;
    };
    QList<qint64> ids;
    // Records with i = 0 and 4 are dated November. Users alternate, and ids[5] is voided below.
    // Each loop also prints a T1 record that the NotContains condition rejects, plus one for T2,
    // so the found ids are not contiguous.
    for (int i = 0; i < 7; ++i) {
        ids.append(at(i % 4 ? "2026-12-02 09:00" : "2026-11-30 09:00",
                      {QStringLiteral("收款人=%1").arg(i), s("明细_0_1=螺丝"), QStringLiteral("明细_1_2=%1").arg(i)},
                      i % 2 ? "李四" : "张三"));
        at("2026-12-03 09:00", {s("收款人=别的模板")}, "张三"); // another template's record between them
        print(QDateTime(QDate(2026, 12, 3), QTime(9, 0)), {}, "张三", QStringLiteral("T2"));
    }
    VoidRecord(*db, ids[5]);

    struct Case {
        bool newestFirst, byUser;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        TRecordQuery q;
        q.Period = TPrintPeriod::ThisMonth;
        q.ExcludeTrash = true;
        q.NewestFirst = c.newestFirst;
        q.SortByUser = c.byUser;
        q.Texts.append({{QString(), s("收款人")}, TTextOp::NotContains, s("别的%")});
        TFoundRecords found = FindRecords(*db, QStringLiteral("T1"), q, today);
        ASSERT_EQ(found.Ids.size(), 4) << c.newestFirst << c.byUser; // November's and the voided left out
        TRecordSheet one(*db, model, found.Ids, true, 2);
        const QStringList want = rows(one);
        ASSERT_EQ(want.size(), 4 * 4 + 3); // record, sub-table header and two rows; main header but for the first
        // The sheet built from the search result reads its pages by id range under the search's
        // conditions. It must equal reading the found ids one by one.
        TRecordSheet paged(*db, model, found, true, 2);
        EXPECT_EQ(rows(paged), want) << c.newestFirst << c.byUser;

        // Changed since the search: the pages still show the found records.
        const qint64 kept = found.Ids[1], gone = found.Ids[2];
        // `added` meets the search but must not show. `kept` is voided although the search
        // excluded voided records, and `gone` is deleted.
        const qint64 added = at("2026-12-04 09:00", {s("收款人=新")});
        VoidRecord(*db, kept);
        DeleteRecords(*db, {gone});
        TRecordSheet afterOne(*db, model, found.Ids, true, 2);
        TRecordSheet afterPaged(*db, model, found, true, 2);
        const QStringList after = rows(afterPaged);
        EXPECT_EQ(after, rows(afterOne)) << c.newestFirst << c.byUser;
        // loadedRecords counts all four found ids, the deleted one included. Three records remain,
        // with one main heading fewer.
        EXPECT_EQ(afterPaged.loadedRecords(), 4);
        EXPECT_EQ(after.size(), 3 * 4 + 2);
        EXPECT_TRUE(after.filter(s("|新|")).isEmpty());
        EXPECT_EQ(afterPaged.markOf(kept), TRecordSheet::TMark::Voided);

        // Back as before for the next case.
        DeleteRecords(*db, {added});
        // The void is undone directly in PrtInfo. A replacement December record by 张三 stands in
        // for the deleted one, so the next case again finds four.
        db->exec(QStringLiteral("UPDATE PrtInfo SET Trash = ? WHERE ID = ?"), {false, kept});
        at("2026-12-02 09:00", {s("收款人=补"), s("明细_0_1=螺丝"), s("明细_1_2=9")}, "张三");
    }
}

// Deleting three selected rows of a sheet with sub-table rows: the header and
// sub-table rows carry no id and are skipped; the content rows go with their
// headers; a failure part way keeps every record.
TEST_P(BrowserTest, DeletingSelectedRowsRemovesRecordsWithTheirContentsOrNothing)
{
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids.append(at("2026-12-01 10:00", {QStringLiteral("收款人=%1").arg(i), s("明细_0_1=螺丝")}));
    // With sub-tables each record also has heading and detail rows, which carry id 0 and are
    // skipped when collecting the choice.
    TRecordSheet sheet(*db, model, ids, true);
    sheet.fetchAll();
    QList<qint64> chosen;
    for (int row = 0; row < sheet.rowCount(); ++row)
        if (const qint64 id = sheet.idAt(row); id && id != ids[2])
            chosen.append(id);
    ASSERT_EQ(chosen, QList<qint64>({ids[0], ids[1], ids[3]}));
    // Content rows per record, the same for all four since each holds the same fields.
    const qint64 rowsPerRecord = count("SELECT count(*) FROM PrtContent") / 4;

    // Deleting from PrtInfo is made to fail. Both counts staying whole shows the content rows went
    // back too.
    failWrites(QStringLiteral("PrtInfo"), QStringLiteral("DELETE"));
    EXPECT_THROW(DeleteRecords(*db, chosen), Error);
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM PrtContent"), 4 * rowsPerRecord);
    stopFailing();

    DeleteRecords(*db, chosen);
    EXPECT_EQ(count("SELECT count(*) FROM PrtInfo"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PrtContent"), rowsPerRecord);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM PrtContent WHERE InfoID = ?"), {ids[2]}).toLongLong(),
              rowsPerRecord);
    // Deleting ids that are already gone raises nothing.
    EXPECT_NO_THROW(DeleteRecords(*db, chosen)); // already gone: nothing to do
}

TEST_P(BrowserTest, VoidingMarksTheRecordAndAGoneRecordIsReported)
{
    const qint64 a = at("2026-12-01 10:00", {s("收款人=甲")});
    const qint64 b = at("2026-12-01 10:01", {s("收款人=乙")});
    VoidRecord(*db, a);
    TRecordQuery live;
    live.ExcludeTrash = true;
    // ExcludeTrash drops the voided record, while an empty query still finds both.
    EXPECT_EQ(search(live), QList<qint64>({b}));
    EXPECT_EQ(search({}), QList<qint64>({a, b}));
    DeleteRecords(*db, {b});
    try {
        VoidRecord(*db, b);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), s("当前票据记录可能已经被删除！"));
    }
}

// Reprint: the values a record gives back fill a new bill exactly as the
// printed one was filled, grid cells of the sub-table included.
TEST_P(BrowserTest, ReprintValuesRoundTripIntoTheBill)
{
    // The typed values include an ampersand and an empty 备注, to check both survive the round trip.
    const QStringList typed = {
        s("收款人=张三 & 李四"), s("金额=1200.5"), s("日期=2026-12-01"), s("加急=True"),     s("备注="),
        s("明细_0_1=螺丝"),      s("明细_1_1=3"),  s("明细_0_2=螺母"),   s("明细_1_2=0.25"), s("明细_1_3=3.25")};
    const qint64 id = at("2026-12-01 10:00", typed);
    bill.SetNameValues(typed);
    // The values the bill reports after filling are what the read-back lines must reproduce.
    const QStringList printed = bill.GetNameValues();

    const QStringList lines = RecordValueLines(*db, model, id);
    // The record's own print time is not given back as a value line.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("PrtTime=")));
    EXPECT_TRUE(lines.contains(s("加急=True")));
    EXPECT_TRUE(lines.contains(s("日期=2026-12-01")));
    EXPECT_TRUE(lines.contains(s("明细_1_2=0.25")));
    TZqTemplate again;
    loadJson(again, kBill);
    again.SetNameValues(lines);
    EXPECT_EQ(again.GetNameValues(), printed);

    DeleteRecords(*db, {id});
    try {
        // Reading back a deleted record raises the message below.
        RecordValueLines(*db, model, id);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), s("该票据记录可能已被删除"));
    }
}
