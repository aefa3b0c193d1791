// Date-time functions: calendar and closing periods (closing day 25, 02:00),
// starts and ends to the millisecond, parts of dates and today.
#include "ExprTestHost.h"

#include "base/Clock.h"

namespace zq::test {
namespace {

struct RangeCase {
    const char* formula;
    double start;
    double end;
};

TEST_F(ExprTest, CalendarPeriods)
{
    // Calendar ranges end at 23:59:59.999 of their last day. A fractional quarter is truncated
    // (3.9 acts as 3), 上季 of quarter 1 wraps to Q4 of the year before, and February 2008 runs to
    // the 29th. 此时间段 puts its two dates in order and does not stretch the end to the end of that
    // day.
    const RangeCase cases[] = {
        {"此年(2009)", dt(2009, 1, 1), dt(2009, 12, 31, 23, 59, 59, 999)},
        {"上年(2009)", dt(2008, 1, 1), dt(2008, 12, 31, 23, 59, 59, 999)},
        {"此季(2009, 1)", dt(2009, 1, 1), dt(2009, 3, 31, 23, 59, 59, 999)},
        {"此季(2009, 2)", dt(2009, 4, 1), dt(2009, 6, 30, 23, 59, 59, 999)},
        {"此季(2009, 3.9)", dt(2009, 7, 1), dt(2009, 9, 30, 23, 59, 59, 999)},
        {"此季(2009, 4)", dt(2009, 10, 1), dt(2009, 12, 31, 23, 59, 59, 999)},
        {"上季(2009, 1)", dt(2008, 10, 1), dt(2008, 12, 31, 23, 59, 59, 999)},
        {"上季(2009, 3)", dt(2009, 4, 1), dt(2009, 6, 30, 23, 59, 59, 999)},
        {"此月(2008, 2)", dt(2008, 2, 1), dt(2008, 2, 29, 23, 59, 59, 999)},
        {"上月(2009, 4)", dt(2009, 3, 1), dt(2009, 3, 31, 23, 59, 59, 999)},
        {"上月(2009, 1)", dt(2008, 12, 1), dt(2008, 12, 31, 23, 59, 59, 999)},
        {"此时间段('2009-06-30', '2009-06-01')", dt(2009, 6, 1), dt(2009, 6, 30)},
        {"此时间段('2009-06-01', '2009-06-30')", dt(2009, 6, 1), dt(2009, 6, 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(range(c.formula), std::make_pair(c.start, c.end)) << c.formula;
}

TEST_F(ExprTest, ClosingPeriodsEndOnThe25thAt2)
{
    // Closing month m runs from the 25th of month m-1 at 02:00 to the 25th of month m at
    // 01:59:59.999, so closing January 2009 starts on 2008-12-25. Closing quarter q spans closing
    // months 3q-2 to 3q, and closing year y starts on December 25 of y-1.
    const RangeCase cases[] = {
        {"此结算月(2009, 3)", dt(2009, 2, 25, 2), dt(2009, 3, 25, 1, 59, 59, 999)},
        {"此结算月(2009, 1)", dt(2008, 12, 25, 2), dt(2009, 1, 25, 1, 59, 59, 999)},
        {"此结算月(2009, 12)", dt(2009, 11, 25, 2), dt(2009, 12, 25, 1, 59, 59, 999)},
        {"上结算月(2009, 1)", dt(2008, 11, 25, 2), dt(2008, 12, 25, 1, 59, 59, 999)},
        {"上结算月(2009, 2)", dt(2008, 12, 25, 2), dt(2009, 1, 25, 1, 59, 59, 999)},
        {"上结算月(2009, 3)", dt(2009, 1, 25, 2), dt(2009, 2, 25, 1, 59, 59, 999)},
        {"此结算季(2009, 1)", dt(2008, 12, 25, 2), dt(2009, 3, 25, 1, 59, 59, 999)},
        {"此结算季(2009, 4)", dt(2009, 9, 25, 2), dt(2009, 12, 25, 1, 59, 59, 999)},
        {"上结算季(2009, 1)", dt(2008, 9, 25, 2), dt(2008, 12, 25, 1, 59, 59, 999)},
        {"上结算季(2009, 2)", dt(2008, 12, 25, 2), dt(2009, 3, 25, 1, 59, 59, 999)},
        {"此结算年(2009)", dt(2008, 12, 25, 2), dt(2009, 12, 25, 1, 59, 59, 999)},
        {"上结算年(2009)", dt(2007, 12, 25, 2), dt(2008, 12, 25, 1, 59, 59, 999)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(range(c.formula), std::make_pair(c.start, c.end)) << c.formula;
}

struct DateCase {
    const char* formula;
    double value;
};

TEST_F(ExprTest, StartsAndEndsToTheMillisecond)
{
    // These single dates are the same boundaries as the start and end of the matching period
    // ranges above.
    const DateCase cases[] = {
        {"月初(2009, 2)", dt(2009, 2, 1)},
        {"月末(2009, 2)", dt(2009, 2, 28, 23, 59, 59, 999)},
        {"结算月初(2009, 1)", dt(2008, 12, 25, 2)},
        {"结算月末(2009, 1)", dt(2009, 1, 25, 1, 59, 59, 999)},
        {"年初(2009)", dt(2009, 1, 1)},
        {"年末(2009)", dt(2009, 12, 31, 23, 59, 59, 999)},
        {"结算年初(2009)", dt(2008, 12, 25, 2)},
        {"结算年末(2009)", dt(2009, 12, 25, 1, 59, 59, 999)},
        {"季初(2009, 3)", dt(2009, 7, 1)},
        {"季末(2009, 3)", dt(2009, 9, 30, 23, 59, 59, 999)},
        {"结算季初(2009, 1)", dt(2008, 12, 25, 2)},
        {"结算季末(2009, 1)", dt(2009, 3, 25, 1, 59, 59, 999)},
        {"结算季初(2009, 3)", dt(2009, 6, 25, 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(date(c.formula), c.value) << c.formula;
}

TEST_F(ExprTest, ImpossibleMonthsAndQuartersFailInTheDateEncoding)
{
    // Each formula must throw an Error that is not a TecException: the bad month or year reaches
    // the date encoder and fails there. A TecException counts as a test failure, and so does no
    // error at all.
    for (const char* f :
         {"季初(2009, 5)", "结算季初(2009, 5)", "季末(2009, 0)", "结算季末(2009, 5)", "月初(2009, 13)", "此月(2009, 0)",
          "结算月末(2009, 13)", "上结算月(2009, 0)", "此年(0)", "此结算年(1)", "年初(1e300)", "月末(2009, -1e300)"}) {
        try {
            eval(f);
            ADD_FAILURE() << "no error for " << f;
        } catch (const TecException& e) {
            ADD_FAILURE() << f << ": not the date-encoding error: " << e.message().toStdString();
        } catch (const Error&) {
        }
    }
    // For 此季 the function itself rejects quarter 5 before any date is encoded.
    EXPECT_EQ(failure("此季(2009, 5)").BaseMessage(), Q("函数参数类型错误"));
}

TEST_F(ExprTest, DateParts)
{
    // 星期值 counts Monday as 1 and Sunday as 7. The 1899 case checks that a date before the serial
    // origin still gets the right weekday.
    var("D", dtDateTime, dt(2009, 6, 15, 13, 45));
    const DateCase cases[] = {
        {"年份值(d)", 2009},         {"月份值(d)", 6},
        {"日期值(d)", 15},           {"季度值('2009-07-15')", 3},
        {"季度值('2009-11-30')", 4}, {"季度值('2009-01-01')", 1},
        {"星期值('2009-06-15')", 1},                              // a Monday
        {"星期值('2009-06-21')", 7}, {"星期值('1899-12-29')", 5}, // before the day count's origin
    };
    for (const auto& c : cases)
        EXPECT_EQ(num(c.formula), c.value) << c.formula;
}

struct ClosingValueCase {
    double when;
    int year, quarter, month;
};

// The closing values of a date agree with the closing periods that contain it.
TEST_F(ExprTest, ClosingValuesAgreeWithTheClosingPeriods)
{
    // The closing year, quarter and month change at 02:00 on December 25: 01:59:59.999 still
    // belongs to closing 2009, month 12, while 02:00 is already 2010, month 1. For the same reason
    // 2010-06-30 lies in closing month 7, quarter 3.
    const ClosingValueCase cases[] = {
        {dt(2009, 12, 25, 1, 59, 59, 999), 2009, 4, 12},
        {dt(2009, 12, 25, 2), 2010, 1, 1},
        {dt(2009, 12, 25, 3), 2010, 1, 1},
        {dt(2009, 12, 25, 1), 2009, 4, 12},
        {dt(2009, 12, 31, 23, 59, 59, 999), 2010, 1, 1},
        {dt(2010, 1, 1), 2010, 1, 1},
        {dt(2010, 1, 25, 2), 2010, 1, 2},
        {dt(2010, 2, 26), 2010, 1, 3},
        {dt(2010, 3, 25, 1, 59, 59, 999), 2010, 1, 3},
        {dt(2010, 3, 25, 2), 2010, 2, 4},
        {dt(2010, 6, 24), 2010, 2, 6},
        {dt(2010, 6, 30), 2010, 3, 7},
        {dt(2010, 11, 25, 2), 2010, 4, 12},
    };
    for (const auto& c : cases) {
        // The same variable is overwritten for each case, so every formula below sees the current
        // date.
        vars[Q("D")] = {dtDateTime, c.when};
        const std::string at = formatDateTimeMs(c.when).toStdString();
        EXPECT_EQ(num("结算年份值(d)"), c.year) << at;
        EXPECT_EQ(num("结算季度值(d)"), c.quarter) << at;
        EXPECT_EQ(num("结算月份值(d)"), c.month) << at;
        // ... and the periods of those numbers contain the date.
        EXPECT_TRUE(truth("d 介于 此结算年(结算年份值(d))")) << at;
        EXPECT_TRUE(truth("d 介于 此结算季(结算年份值(d), 结算季度值(d))")) << at;
        EXPECT_TRUE(truth("d 介于 此结算月(结算年份值(d), 结算月份值(d))")) << at;
        EXPECT_FALSE(truth("d 介于 上结算月(结算年份值(d), 结算月份值(d))")) << at;
    }
}

TEST_F(ExprTest, TodayAndNowComeFromTheClock)
{
    FixedClock fixed(dt(2009, 6, 15, 13, 45, 30, 250));
    // The fixed clock is installed globally and removed at the end. The EXPECTs in between are
    // non-fatal, so the removal still runs when one of them fails.
    setClock(&fixed);
    EXPECT_EQ(date("系统日期()"), dt(2009, 6, 15));
    EXPECT_EQ(date("系统时间()"), dt(2009, 6, 15, 13, 45, 30, 250));
    EXPECT_TRUE(truth("系统时间() 介于 此结算月(2009, 6)"));
    setClock(nullptr);
}

TEST_F(ExprTest, SqlOnlyDateFunctionsCheckTheirTypes)
{
    // A SQL-only function passes the type check and reports its result type, but fails when
    // actually evaluated. Its argument types are still checked in the check-only run.
    EXPECT_EQ(calc.CheckSyntax(Q("间隔时间(\"dd\", '2009-01-01', '2009-02-01')")), dtNumber);
    EXPECT_EQ(failure("间隔时间(\"dd\", '2009-01-01', '2009-02-01')").BaseMessage(), Q("纯SQL函数, 无法求值"));
    EXPECT_EQ(failure("间隔时间(\"dd\", 1, '2009-02-01')", true).BaseMessage(), Q("函数参数类型错误"));
    EXPECT_EQ(failure("日期加减(\"dd\", '2009-01-01', '2009-02-01')", true).BaseMessage(), Q("函数参数类型错误"));
}

} // namespace
} // namespace zq::test
