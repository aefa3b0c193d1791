// Date-time functions: today and now, parts of a date, calendar and closing
// periods with their starts and ends. A closing period ends on the closing day
// of a month at the closing hour instead of on the last calendar day.
#include "FunctionLib.h"

#include "base/Clock.h"
#include "base/DateSerial.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace zq::lib {
namespace {

// The closing calendar: the 25th of every month at 02:00.
constexpr int kClosingDay = 25;
// The closing moment is 02:00:00.000 on the 25th; closingEnd is one millisecond earlier,
// 01:59:59.999 on the same day.
constexpr int kClosingHour = 2;
// With a closing day of 16 or later a closing period is named after the month
// in which it ends; only that rule is needed while the day is fixed.
static_assert(kClosingDay >= 16 && kClosingDay <= 28, "closing periods are named after their last month");
// With an hour of 1 or more, closingEnd uses hour kClosingHour - 1 and so stays on the closing
// day; an hour of 0 would hand hour -1 to the encoder.
static_assert(kClosingHour >= 1 && kClosingHour <= 23, "the end of a closing period falls on the closing day");

// A period as two date-time serials; start is its first moment and end its last, both included, as
// the 23:59:59.999 and closingEnd values show.
struct Span {
    double start;
    double end;
};

// Month 0 is December of the year before, month 13 January of the next.
void normalise(int& y, int& m)
{
    // Loops instead of one division so any offset works: month -1 becomes November of y - 1, and
    // month 25 becomes January of y + 2.
    while (m < 1) {
        m += 12;
        --y;
    }
    while (m > 12) {
        m -= 12;
        ++y;
    }
}

// Builds a serial from parts through encodeDateTime; the time parts default to zero, so at(2024,
// 3, 1) is midnight of 1 March.
double at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return encodeDateTime({y, m, d, h, n, s, ms});
}

// Raises the date-encoding error for a month that gives no date.
void checkMonth(int y, int m) { encodeDate(y, m, 1); }

double monthStart(int y, int m) { return at(y, m, 1); }

double monthEnd(int y, int m)
{
    // Runs first so a month such as 13 raises the encoding error before QDate, which gives no
    // usable day count for an invalid date.
    checkMonth(y, m);
    return at(y, m, QDate(y, m, 1).daysInMonth(), 23, 59, 59, 999);
}

// C(y, m): the closing moment of month m.
double closing(int y, int m)
{
    // Normalising lets callers pass m - 1 or m - 2 near January: closing(2024, 0) is 25 December
    // 2023 at 02:00.
    normalise(y, m);
    return at(y, m, kClosingDay, kClosingHour);
}

// C(y, m) minus one millisecond: the last moment of closing month m.
double closingEnd(int y, int m)
{
    // closingEnd(2024, 3) is 25 March 2024 at 01:59:59.999, one millisecond before closing(2024,
    // 3), so consecutive closing periods meet with no gap and no overlap.
    normalise(y, m);
    return at(y, m, kClosingDay, kClosingHour - 1, 59, 59, 999);
}

// The second argument is ignored; the period runs from 1 January 00:00 to 31 December
// 23:59:59.999.
Span calendarYear(int y, int) { return {at(y, 1, 1), at(y, 12, 31, 23, 59, 59, 999)}; }

// Starts at the December closing of the year before: closingYear(2024) runs from 25 December 2023
// 02:00 to 25 December 2024 01:59:59.999.
Span closingYear(int y, int) { return {closing(y - 1, 12), closingEnd(y, 12)}; }

Span calendarQuarter(int y, int q)
{
    // Quarter q covers months 3q-2 to 3q; checking its first month rejects q outside 1 to 4, since
    // q = 5 gives month 13 and q = 0 gives month -2.
    checkMonth(y, 3 * q - 2);
    return {monthStart(y, 3 * q - 2), monthEnd(y, 3 * q)};
}

Span closingQuarter(int y, int q)
{
    // The check matters most here because closing() normalises: without it, q = 5 would quietly
    // become the first closing quarter of the next year.
    checkMonth(y, 3 * q - 2);
    // Starts at the closing of the month before the quarter: quarter 1 of 2024 runs from
    // closing(2024, 0), 25 December 2023 02:00, to closingEnd of March 2024.
    return {closing(y, 3 * q - 3), closingEnd(y, 3 * q)};
}

Span calendarMonth(int y, int m)
{
    checkMonth(y, m);
    return {monthStart(y, m), monthEnd(y, m)};
}

Span closingMonth(int y, int m)
{
    // closing() would normalise month 13 or 0 into a neighbouring year, so the month is checked
    // before it is used.
    checkMonth(y, m);
    // Closing month m runs from the closing of month m - 1 to just before that of m: month 3 of
    // 2024 is 25 February 02:00 to 25 March 01:59:59.999.
    return {closing(y, m - 1), closingEnd(y, m)};
}

Span lastYear(int y, int) { return calendarYear(y - 1, 0); }
Span lastClosingYear(int y, int) { return closingYear(y - 1, 0); }
// Quarter 1 steps back to quarter 4 of the year before; nothing here checks q, so q = 5 would give
// quarter 4 of y, which is why the range functions check q in Calc.
Span lastQuarter(int y, int q) { return q == 1 ? calendarQuarter(y - 1, 4) : calendarQuarter(y, q - 1); }
Span lastClosingQuarter(int y, int q) { return q == 1 ? closingQuarter(y - 1, 4) : closingQuarter(y, q - 1); }

Span lastMonth(int y, int m)
{
    // Checked first because the step back would otherwise turn month 13 into December of the same
    // year instead of failing.
    checkMonth(y, m);
    return m == 1 ? calendarMonth(y - 1, 12) : calendarMonth(y, m - 1);
}

// The closing month with both ends moved back one calendar month.
Span lastClosingMonth(int y, int m)
{
    checkMonth(y, m);
    // Both ends go through normalise: month 1 of 2024 gives closing(2024, -1), 25 November 2023
    // 02:00, to closingEnd(2024, 0), 25 December 2023 01:59:59.999.
    return {closing(y, m - 2), closingEnd(y, m - 1)};
}

// Years, months and quarters are truncated, then kept in a range where the
// period arithmetic cannot overflow (the date encoding rejects them anyway).
int periodArg(const TecValue& s) { return std::clamp(truncArg(s.NumValue), -1000000, 1000000); }

// Which part of the Span a period function returns: both ends as a date range, or a single end as
// a date-time.
enum class Take { Range, Start, End };

// Functions of a year (and a quarter or month) that yield a period or one of its ends.
class TPeriodFunction : public TecFunction {
public:
    // One class serves every period function: span computes the period from the year and the
    // second argument, take picks what is returned, and quarterCheck demands a second argument
    // from 1 to 4.
    TPeriodFunction(const char16_t* name, int args, Span (*span)(int, int), Take take, bool quarterCheck,
                    const char16_t* usage, const char16_t* description)
        : TecFunction(QString::fromUtf16(name), args, args, fcDateTime, QString::fromUtf16(usage),
                      QString::fromUtf16(description)),
          m_span(span), m_take(take), m_quarterCheck(quarterCheck)
    {
    }

    TecTypeMask ParamTypes(const TParaAr&, int) const override { return mNumber; }

    void Calc(const TecSymbol& call, const TParaAr& params, bool checkOnly, TecValue& result) const override
    {
        // Every argument must be a number; this runs before beginResult, so it applies in
        // check-only passes too.
        for (const TecValue& p : params)
            requireType(call, p, dtNumber);
        // The result type follows take: a date range for Range, a single date-time for Start and
        // End.
        if (!beginResult(call, result, m_take == Take::Range ? dtDateRange : dtDateTime, checkOnly))
            return;
        const int y = periodArg(params[0]);
        // One-argument functions pass 0 as the second value, which the year spans ignore.
        const int k = params.size() > 1 ? periodArg(params[1]) : 0;
        // Rejected here because lastQuarter and lastClosingQuarter would turn quarter 5 into a
        // valid period with no date-encoding failure.
        if (m_quarterCheck && (k < 1 || k > 4))
            typeError(call);
        const Span s = m_span(y, k);
        switch (m_take) {
        case Take::Range:
            // A range keeps its start in DateValue and its end in DateEnd.
            result.DateValue = s.start;
            result.DateEnd = s.end;
            break;
        case Take::Start: result.DateValue = s.start; break;
        case Take::End: result.DateValue = s.end; break;
        }
    }

private:
    Span (*m_span)(int, int);
    Take m_take;
    bool m_quarterCheck;
};

// Each use defines a class whose default constructor fixes every argument of TPeriodFunction, so
// the class itself can be handed to r.Register.
#define ZQ_PERIOD(Class, name, args, span, take, quarterCheck, usage, desc)                   \
    class Class : public TPeriodFunction {                                                    \
    public:                                                                                   \
        Class() : TPeriodFunction(name, args, span, Take::take, quarterCheck, usage, desc) {} \
    };

ZQ_PERIOD(TThisYearFunction, u"此年", 1, calendarYear, Range, false, u"此年(年度)",
          u"返回指定年度的起始日期和终止日期组成的时间段。")
ZQ_PERIOD(TThisClosingYearFunction, u"此结算年", 1, closingYear, Range, false, u"此结算年(年度)",
          u"此函数返回一个时间段，起始为指定年份上年度12月份的结账日之后的第一天，区间终止日为指定年份12月份的结账日。")
ZQ_PERIOD(TLastYearFunction, u"上年", 1, lastYear, Range, false, u"上年(年度)",
          u"返回指定年度上一年的起始日期和终止日期组成的时间段。")
ZQ_PERIOD(
    TLastClosingYearFunction, u"上结算年", 1, lastClosingYear, Range, false, u"上结算年(年度)",
    u"此函数返回一个时间段，起始为指定年份上二年度12月份的结账日之后的第一天，区间终止日为指定年上一年份12月份的结账日。")
ZQ_PERIOD(TThisQuarterFunction, u"此季", 2, calendarQuarter, Range, true, u"此季(年度,季度)",
          u"返回指定年份、季度的起始日期和终止日期组成的时间段。")
ZQ_PERIOD(
    TThisClosingQuarterFunction, u"此结算季", 2, closingQuarter, Range, true, u"此结算季(年度,季度)",
    u"此函数返回一个时间区间。该区间的起点是指定年、季的上季末最后一个月的结账日后的第一天；该区间的终点是指定年、季的最后一个月的结账日。")
ZQ_PERIOD(TLastQuarterFunction, u"上季", 2, lastQuarter, Range, true, u"上季(年度,季度)",
          u"返回指定年份、季度上一季的起始日期和终止日期组成的时间段。")
ZQ_PERIOD(TLastClosingQuarterFunction, u"上结算季", 2, lastClosingQuarter, Range, true, u"上结算季(年度,季度)",
          u"返回指定年份、季度上一结算季的起始日期和终止日期组成的时间段。")
ZQ_PERIOD(TThisMonthFunction, u"此月", 2, calendarMonth, Range, false, u"此月(年度,月份)",
          u"返回指定年份、月份的时间段。")
ZQ_PERIOD(TThisClosingMonthFunction, u"此结算月", 2, closingMonth, Range, false, u"此结算月(年度,月份)",
          u"返回指定年份、结算月份的时间段。")
ZQ_PERIOD(TLastMonthFunction, u"上月", 2, lastMonth, Range, false, u"上月(年度,月份)",
          u"返回指定年份、月份上个月的时间段。")
ZQ_PERIOD(TLastClosingMonthFunction, u"上结算月", 2, lastClosingMonth, Range, false, u"上结算月(年度,月份)",
          u"返回指定年份、结算月份上个结算月的时间段。")
ZQ_PERIOD(TMonthStartFunction, u"月初", 2, calendarMonth, Start, false, u"月初(年度,月份)",
          u"返回所给年度月份的开始时间。")
ZQ_PERIOD(TClosingMonthStartFunction, u"结算月初", 2, closingMonth, Start, false, u"结算月初(年度,月份)",
          u"返回所给年度结算月份的开始时间。")
ZQ_PERIOD(TMonthEndFunction, u"月末", 2, calendarMonth, End, false, u"月末(年度,月份)", u"返回所给年度月份的结束时间。")
ZQ_PERIOD(TClosingMonthEndFunction, u"结算月末", 2, closingMonth, End, false, u"结算月末(年度,月份)",
          u"返回所给年度结算月份的结束时间。")
ZQ_PERIOD(TYearStartFunction, u"年初", 1, calendarYear, Start, false, u"年初(年度)", u"返回所给年度的开始时间。")
ZQ_PERIOD(TClosingYearStartFunction, u"结算年初", 1, closingYear, Start, false, u"结算年初(年度)",
          u"返回所给结算年度的开始时间。")
ZQ_PERIOD(TYearEndFunction, u"年末", 1, calendarYear, End, false, u"年末(年度)", u"返回所给年度的结束时间。")
ZQ_PERIOD(TClosingYearEndFunction, u"结算年末", 1, closingYear, End, false, u"结算年末(年度)",
          u"返回所给结算年度的结束时间。")
// The start and end functions take any quarter; one outside 1-4 fails in the date encoding.
ZQ_PERIOD(TQuarterStartFunction, u"季初", 2, calendarQuarter, Start, false, u"季初(年度,季度)",
          u"返回指定年份、季度的第一天。")
ZQ_PERIOD(TClosingQuarterStartFunction, u"结算季初", 2, closingQuarter, Start, false, u"结算季初(年度,季度)",
          u"返回指定结算年份、季度的第一天。")
ZQ_PERIOD(TQuarterEndFunction, u"季末", 2, calendarQuarter, End, false, u"季末(年度,季度)",
          u"返回指定年份、季度的最后一天。")
ZQ_PERIOD(TClosingQuarterEndFunction, u"结算季末", 2, closingQuarter, End, false, u"结算季末(年度,季度)",
          u"返回指定结算年份、季度的最后一天。")

#undef ZQ_PERIOD

class TDateFunction : public TecFunction {
public:
    TDateFunction()
        : TecFunction(QStringLiteral("系统日期"), 0, 0, fcDateTime, QStringLiteral("系统日期()"),
                      QStringLiteral("返回系统日期。"))
    {
    }
    TecTypeMask ParamTypes(const TParaAr&, int) const override { return kAnyType; }
    void Calc(const TecSymbol& call, const TParaAr&, bool checkOnly, TecValue& result) const override
    {
        // std::floor drops the fraction of the serial, which TTimeFunction keeps, leaving the
        // start of the current day.
        if (beginResult(call, result, dtDateTime, checkOnly))
            result.DateValue = std::floor(clock().now());
    }
};

class TTimeFunction : public TecFunction {
public:
    TTimeFunction()
        : TecFunction(QStringLiteral("系统时间"), 0, 0, fcDateTime, QStringLiteral("系统时间()"),
                      QStringLiteral("返回系统时间。"))
    {
    }
    TecTypeMask ParamTypes(const TParaAr&, int) const override { return kAnyType; }
    void Calc(const TecSymbol& call, const TParaAr&, bool checkOnly, TecValue& result) const override
    {
        if (beginResult(call, result, dtDateTime, checkOnly))
            result.DateValue = clock().now();
    }
};

int yearOf(double d) { return decodeDateTime(d).year; }
int monthOf(double d) { return decodeDateTime(d).month; }
int dayOf(double d) { return decodeDateTime(d).day; }
// Calendar quarter from the month: (month + 2) / 3 maps months 1 to 3 to 1, 4 to 6 to 2, and 10 to
// 12 to 4.
int quarterOf(double d) { return (decodeDateTime(d).month + 2) / 3; }
int weekdayOf(double d) { return serialToDate(d).dayOfWeek(); } // Monday 1 ... Sunday 7

// Closing month, year and quarter of a date agree with the closing periods:
// a date past the closing moment of its month belongs to the next month, and
// to the next year or quarter only when that month ends one.
int closingMonthOf(double d)
{
    const DateTimeParts p = decodeDateTime(d);
    // A date after closingEnd of its own month moves on: 25 March 2024 at 02:00 gives 4, at 01:00
    // gives 3, and 26 December gives 12 % 12 + 1 = 1.
    return d > closingEnd(p.year, p.month) ? p.month % 12 + 1 : p.month;
}

int closingYearOf(double d)
{
    const DateTimeParts p = decodeDateTime(d);
    // Only December can move the year: 30 December 2024 is in closing year 2025, while 30 November
    // 2024 stays in 2024.
    return p.month == 12 && d > closingEnd(p.year, 12) ? p.year + 1 : p.year;
}

int closingQuarterOf(double d)
{
    const DateTimeParts p = decodeDateTime(d);
    const int q = (p.month + 2) / 3;
    // Only the last month of a quarter (3q) can move it on: 26 June gives 3, 26 May stays 2, and
    // 26 December wraps to 1 through q % 4 + 1.
    return p.month == 3 * q && d > closingEnd(p.year, p.month) ? q % 4 + 1 : q;
}

// A number taken from one date-time.
class TDatePartFunction : public TecFunction {
public:
    // mask is only what ParamTypes reports; Calc still demands a date-time, and part turns its
    // serial into the returned number.
    TDatePartFunction(const char16_t* name, TecTypeMask mask, int (*part)(double), const char16_t* usage,
                      const char16_t* description)
        : TecFunction(QString::fromUtf16(name), 1, 1, fcDateTime, QString::fromUtf16(usage),
                      QString::fromUtf16(description)),
          m_mask(mask), m_part(part)
    {
    }
    TecTypeMask ParamTypes(const TParaAr&, int) const override { return m_mask; }
    void Calc(const TecSymbol& call, const TParaAr& params, bool checkOnly, TecValue& result) const override
    {
        // The mask of the calendar parts admits a string, but only a date-time has parts.
        requireType(call, params[0], dtDateTime);
        if (beginResult(call, result, dtNumber, checkOnly))
            result.NumValue = m_part(params[0].DateValue);
    }

private:
    TecTypeMask m_mask;
    int (*m_part)(double);
};

#define ZQ_DATEPART(Class, name, mask, part, usage, desc)             \
    class Class : public TDatePartFunction {                          \
    public:                                                           \
        Class() : TDatePartFunction(name, mask, part, usage, desc) {} \
    };

// The calendar parts list mString in their mask while the closing parts do not; Calc rejects a
// string in both cases.
ZQ_DATEPART(TYearFunction, u"年份值", mString | mDateTime, yearOf, u"年份值(日期)", u"返回所给日期的年份。")
ZQ_DATEPART(TMonthFunction, u"月份值", mString | mDateTime, monthOf, u"月份值(日期)", u"返回所给日期的月份。")
ZQ_DATEPART(TDayFunction, u"日期值", mString | mDateTime, dayOf, u"日期值(日期)", u"返回所给日期的日期，即几号。")
ZQ_DATEPART(TQuarterFunction, u"季度值", mString | mDateTime, quarterOf, u"季度值(日期)",
            u"返回所给日期的季度值，即第几季度。")
ZQ_DATEPART(TWeekFunction, u"星期值", mString | mDateTime, weekdayOf, u"星期值(日期)",
            u"返回所给日期的星期，即星期几。")
ZQ_DATEPART(TClosingYearFunction, u"结算年份值", mDateTime, closingYearOf, u"结算年份值(日期)",
            u"返回所给日期的结算年份。")
ZQ_DATEPART(TClosingMonthFunction, u"结算月份值", mDateTime, closingMonthOf, u"结算月份值(日期)",
            u"返回所给日期的结算月份。")
ZQ_DATEPART(TClosingQuarterFunction, u"结算季度值", mDateTime, closingQuarterOf, u"结算季度值(日期)",
            u"返回所给日期的结算季度。")

#undef ZQ_DATEPART

class TThisDatetimeScope : public TecFunction {
public:
    TThisDatetimeScope()
        : TecFunction(QStringLiteral("此时间段"), 2, 2, fcDateTime, QStringLiteral("此时间段(日期1,日期2)"),
                      QStringLiteral("返回指定日期点组成的时间段。"))
    {
    }
    TecTypeMask ParamTypes(const TParaAr&, int) const override { return mDateTime; }
    void Calc(const TecSymbol& call, const TParaAr& params, bool checkOnly, TecValue& result) const override
    {
        requireType(call, params[0], dtDateTime);
        requireType(call, params[1], dtDateTime);
        if (!beginResult(call, result, dtDateRange, checkOnly))
            return;
        // Arguments may come in either order: (1 May 2024, 1 January 2024) gives the range 1
        // January to 1 May, and equal dates give a range of a single moment.
        result.DateValue = std::min(params[0].DateValue, params[1].DateValue);
        result.DateEnd = std::max(params[0].DateValue, params[1].DateValue);
    }
};

// Functions that only a database query can compute; formulas may name them.
class TSqlDateFunction : public TecFunction {
public:
    // The trailing true is the same constructor flag that the statistics functions pass as
    // sqlOnly.
    TSqlDateFunction(const char16_t* name, TecTypeMask second, TecDataType resultType, const char16_t* usage,
                     const char16_t* description)
        : TecFunction(QString::fromUtf16(name), 3, 3, fcDateTime, QString::fromUtf16(usage),
                      QString::fromUtf16(description), true),
          m_second(second), m_resultType(resultType)
    {
    }
    TecTypeMask ParamTypes(const TParaAr&, int index) const override
    {
        // Argument 0 is the time-unit text, argument 1 is a number to add or a start time
        // depending on the subclass, and argument 2 is a date-time.
        return index == 0 ? mString : index == 1 ? m_second : mDateTime;
    }
    void Calc(const TecSymbol& call, const TParaAr&, bool checkOnly, TecValue& result) const override
    {
        // Only the result type is set through beginResult; no value is computed in either mode.
        beginResult(call, result, m_resultType, checkOnly);
    }

private:
    TecTypeMask m_second;
    TecDataType m_resultType;
};

// The second argument is a number and the result a date-time.
class TDateAddFunction : public TSqlDateFunction {
public:
    TDateAddFunction()
        : TSqlDateFunction(
            u"日期加减", mNumber, dtDateTime, u"日期加减(<时间单位>,<加减数>,<基准日期>)",
            u"此日期在基准日期的基础上，加上或减去某单位的时间，得到一个新的日期。第一个参数为时间单位，yy表示年，qq表示季，mm表示月，ww表示周，dd表示天，hh表示小时，mi表示分钟，ss表示秒。第二个参数为整数，正数表示增加，负数表示减少。")
    {
    }
};

// The second argument is a date-time and the result a number.
class TDateDiffFunction : public TSqlDateFunction {
public:
    TDateDiffFunction()
        : TSqlDateFunction(u"间隔时间", mDateTime, dtNumber, u"间隔时间(<时间单位>,<起始时间>,<终止时间>)",
                           u"返回两个时间之间的间隔时间单位数。")
    {
    }
};

} // namespace

// Registers each of the 37 function classes defined above exactly once.
void registerDateTimeFunctions(TecFunctions& r)
{
    r.Register<TDateFunction>();
    r.Register<TTimeFunction>();
    r.Register<TYearFunction>();
    r.Register<TMonthFunction>();
    r.Register<TDayFunction>();
    r.Register<TQuarterFunction>();
    r.Register<TWeekFunction>();
    r.Register<TThisYearFunction>();
    r.Register<TThisClosingYearFunction>();
    r.Register<TLastYearFunction>();
    r.Register<TLastClosingYearFunction>();
    r.Register<TThisQuarterFunction>();
    r.Register<TThisClosingQuarterFunction>();
    r.Register<TLastQuarterFunction>();
    r.Register<TLastClosingQuarterFunction>();
    r.Register<TThisMonthFunction>();
    r.Register<TThisClosingMonthFunction>();
    r.Register<TLastMonthFunction>();
    r.Register<TLastClosingMonthFunction>();
    r.Register<TClosingYearFunction>();
    r.Register<TClosingMonthFunction>();
    r.Register<TClosingQuarterFunction>();
    r.Register<TMonthStartFunction>();
    r.Register<TClosingMonthStartFunction>();
    r.Register<TMonthEndFunction>();
    r.Register<TClosingMonthEndFunction>();
    r.Register<TYearStartFunction>();
    r.Register<TClosingYearStartFunction>();
    r.Register<TYearEndFunction>();
    r.Register<TClosingYearEndFunction>();
    r.Register<TQuarterStartFunction>();
    r.Register<TClosingQuarterStartFunction>();
    r.Register<TQuarterEndFunction>();
    r.Register<TClosingQuarterEndFunction>();
    r.Register<TDateAddFunction>();
    r.Register<TDateDiffFunction>();
    r.Register<TThisDatetimeScope>();
}

} // namespace zq::lib
