/*
 * Parses, compiles and evaluates infix expressions over numbers, strings, booleans, date-times,
 * date ranges and sets. Parse splits the text into tokens, asking the host about each variable
 * through OnCheckVariable. A recursive operator-precedence pass turns the tokens into postfix, and
 * compile turns the postfix into a TecProgram of constant, variable, operator and call
 * instructions; pure arithmetic also gets a program on doubles. run executes a program on a value
 * stack for each nesting depth, fetching variable values only when an operator or function takes
 * them, through OnGetSlotValue or OnGetVariableValue. A program returned by Compile is shared, so
 * it stays runnable after later parses.
 */
#include "ExpCalc.h"

#include "FunctionLib.h"

#include "base/DateSerial.h"
#include "base/Gbk.h"
#include "base/NumberText.h"
#include "base/Rounding.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zq {

// Characters that end an unquoted run in scanToken. Letters, digits, '.', '[' and tabs are not
// among them, so "1.5" or "a.b" stays one run, while "a+b" splits into three tokens.
bool IsTokenTerminator(char16_t c)
{
    switch (c) {
    case u' ':
    case u'"':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'/':
    case u'<':
    case u'=':
    case u'>': return true;
    default: return false;
    }
}

namespace {

// Separator for the help text, the lines of error messages and the members of a set.
const QString kCrLf = QStringLiteral("\r\n");

// Priorities indexed by TecOperator; higher binds tighter.
constexpr int kPriority[21] = {6, 6, 7, 7, 8, 6, 5, 5, 5, 5, 5, 5, 2, 1, 3, 4, 5, 5, 5, 5, 5};

// Nested parentheses and calls deeper than this are rejected instead of
// exhausting the stack of the recursive parser.
constexpr int kMaxDepth = 200;

// The longest arithmetic that runs on the fixed stack of doubles.
constexpr size_t kMaxNumericCode = 64;

// Pairs a word operator with its operator code; scanToken compares the upper-cased run against
// each text in turn.
struct Keyword {
    const char16_t* text;
    TecOperator op;
};
// Keywords are matched before function names, so a function registered under one of these words
// could never be called.
constexpr Keyword kKeywords[] = {
    {u"并且", opAnd},     {u"或者", opOr},   {u"不满足", opNot},   {u"介于", opBetween},  {u"属于", opIn},
    {u"不属于", opNotIn}, {u"形如", opLike}, {u"无值", opNoValue}, {u"有值", opHasValue},
};

// Throws a TecException built from the symbol, so the message gains the symbol's position and
// text.
[[noreturn]] void raise(const TecSymbol& at, const QString& message)
{
    throw TecException(&at, QString(), -1, message);
}

// Thrown by the variant converters when a host value cannot become the requested type; the message
// quotes the value's text.
[[noreturn]] void conversionError(const QVariant& v, const QString& typeName)
{
    throw Error(QStringLiteral("无法将“%1”转换为%2").arg(v.toString(), typeName));
}

// True only for the listed built-in integer and floating meta types; Bool, strings and dates are
// handled separately by each converter.
bool isNumericVariant(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// Turns a host value into text: an invalid variant gives an empty string and numbers go through
// numberText15. Booleans become "True" or "False", dates and date-times use dateTimeText on their
// serial, and anything else uses QVariant's own text.
QString variantToText(const QVariant& v)
{
    if (!v.isValid())
        return QString();
    if (isNumericVariant(v))
        return numberText15(v.toDouble());
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.metaType().id() == QMetaType::QDateTime)
        return dateTimeText(dateTimeToSerial(v.toDateTime()));
    if (v.metaType().id() == QMetaType::QDate)
        return dateTimeText(dateToSerial(v.toDate()));
    return v.toString();
}

// An invalid variant counts as 0 and a boolean as 1 or 0. A string must parse as a number, and any
// other type throws a conversion error.
double variantToNumber(const QVariant& v)
{
    if (!v.isValid())
        return 0;
    if (isNumericVariant(v))
        return v.toDouble();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.metaType().id() == QMetaType::QString) {
        if (const auto d = parseNumber(v.toString()))
            return *d;
    }
    conversionError(v, QStringLiteral("数值"));
}

// Date-times are serial numbers: numbers pass through unchanged and QDate or QDateTime are
// converted to serials. Strings must parse as date-time text, and an invalid variant is serial 0.
double variantToDate(const QVariant& v)
{
    if (!v.isValid())
        return 0;
    if (isNumericVariant(v))
        return v.toDouble();
    if (v.metaType().id() == QMetaType::QDateTime)
        return dateTimeToSerial(v.toDateTime());
    if (v.metaType().id() == QMetaType::QDate)
        return dateToSerial(v.toDate());
    if (v.metaType().id() == QMetaType::QString) {
        if (const auto d = parseDateTimeText(v.toString()))
            return *d;
    }
    conversionError(v, QStringLiteral("日期时间"));
}

// A string is trimmed and then accepted as "true" or "false", as compared by sameTextAscii, or as
// a number where any non-zero value is true. Any other content throws.
bool variantToBool(const QVariant& v)
{
    if (!v.isValid())
        return false;
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (isNumericVariant(v))
        return v.toDouble() != 0;
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (sameTextAscii(s, u"true"))
            return true;
        if (sameTextAscii(s, u"false"))
            return false;
        if (const auto d = parseNumber(s))
            return *d != 0;
    }
    conversionError(v, QStringLiteral("逻辑值"));
}

// "start..end" into two date-times.
bool parseRange(QStringView text, double& start, double& end)
{
    // Splits at the first ".." only, and both halves must parse as date-times or the whole range
    // fails.
    const qsizetype dots = text.indexOf(u"..");
    if (dots < 0)
        return false;
    const auto a = parseDateTimeText(text.first(dots));
    const auto b = parseDateTimeText(text.mid(dots + 2));
    if (!a || !b)
        return false;
    start = *a;
    end = *b;
    return true;
}

// Switches on the type of a alone. Callers compare operands of one type, because applyOperator
// rejects a comparison whose types differ. Returns -1, 0 or 1.
int compareValues(const TecValue& a, const TecValue& b)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (a.DataType) {
    case dtNumber: return cmp(a.NumValue, b.NumValue);
    case dtDateTime: return cmp(a.DateValue, b.DateValue);
    case dtBoolean: return cmp(int(a.BoolValue), int(b.BoolValue));
    default: {
        // Unsigned GBK bytes, case-sensitive; a proper prefix is smaller.
        const QByteArray x = toGbk(a.StrValue), y = toGbk(b.StrValue);
        return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
    }
    }
}

} // namespace

// ---------------------------------------------------------------- helpers

QString numberText15(double x)
{
    // Zero, the infinities and NaN skip the rounding and go straight to numberToText.
    if (!std::isfinite(x) || x == 0)
        return numberToText(x);
    // Round to 15 significant digits first, so 0.1 + 0.2 reads "0.3".
    char buf[64];
    // Reading the 15-digit text back gives the nearest double to it. If from_chars could not
    // parse, y keeps the unrounded x.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    double y = x;
    std::from_chars(buf, r.ptr, y);
    return numberToText(y);
}

// A serial without a time part prints only the date. Any non-zero time field, even milliseconds
// alone, appends " hh:mm:ss"; the milliseconds themselves are never shown.
QString dateTimeText(double serial)
{
    const DateTimeParts p = decodeDateTime(serial);
    QString s = formatDate(serial);
    if (p.hour || p.minute || p.second || p.msec)
        s += QStringLiteral(" %1:%2:%3")
                 .arg(p.hour, 2, 10, QLatin1Char('0'))
                 .arg(p.minute, 2, 10, QLatin1Char('0'))
                 .arg(p.second, 2, 10, QLatin1Char('0'));
    return s;
}

namespace lib {

// Truncates toward zero and clamps to the int range: 3.9 gives 3, -3.9 gives -3, 1e20 gives
// INT_MAX and NaN gives 0.
int truncArg(double x)
{
    if (std::isnan(x))
        return 0;
    const double t = std::trunc(x);
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

std::int64_t roundArg(double x) { return roundToInt64(x); }

// Turns NaN and the infinities into errors, so arithmetic results never carry them; finite values
// come back unchanged.
double checkFinite(double x)
{
    if (std::isnan(x))
        throw Error(QStringLiteral("无效的浮点运算"));
    if (std::isinf(x))
        throw Error(QStringLiteral("浮点溢出"));
    return x;
}

// Gives the text that set membership compares against. Numbers and date-times are formatted as
// variantToText formats host values; every other type uses its string field.
QString memberText(const TecValue& s)
{
    switch (s.DataType) {
    case dtNumber: return numberText15(s.NumValue);
    case dtDateTime: return dateTimeText(s.DateValue);
    default: return s.StrValue;
    }
}

} // namespace lib

// ---------------------------------------------------------------- exception

TecException::TecException(const TecSymbol* symbol, const QString& token, int pos, const QString& message)
    : Error(symbol ? message + kCrLf + QStringLiteral("出错位置: ") + QString::number(symbol->Pos) + kCrLf
                         + QStringLiteral("出错符号: ") + symbol->Text
                   : message),
      m_pos(symbol ? symbol->Pos : pos), m_token(symbol ? symbol->Text : token), m_base(message)
{
}

// ---------------------------------------------------------------- function base

TecFunction::TecFunction(const QString& name, int minArgs, int maxArgs, TecFunctionCategory category,
                         const QString& usage, const QString& description, bool sqlOnly)
    : Name(name), Help(usage + kCrLf + description), MinArgs(minArgs), MaxArgs(maxArgs), Category(category),
      SqlOnly(sqlOnly)
{
}

// When MinArgs equals MaxArgs the message names the single required count, otherwise the allowed
// range; both forms report the call's ArgCount.
void TecFunction::CheckArgCount(const TecSymbol& call) const
{
    if (MinArgs != MaxArgs) {
        if (call.ArgCount < MinArgs || call.ArgCount > MaxArgs)
            raise(call,
                  QStringLiteral("函数 %1 调用错误, 需要 %2 ~ %3 个参数, 实际提供 %4 个参数")
                      .arg(Name, QString::number(MinArgs), QString::number(MaxArgs), QString::number(call.ArgCount)));
    } else if (call.ArgCount != MinArgs) {
        raise(call, QStringLiteral("函数 %1 调用错误, 需要 %2 个参数, 实际提供 %3 个参数")
                        .arg(Name, QString::number(MinArgs), QString::number(call.ArgCount)));
    }
}

// Meant to be called at the start of Calc. The result type is set in every case so a check-only
// run learns it, and false tells the caller to skip the computation. A SQL-only function throws
// only when it is really evaluated.
bool TecFunction::beginResult(const TecSymbol& call, TecValue& result, TecDataType type, bool checkOnly) const
{
    result.DataType = type;
    if (checkOnly)
        return false;
    if (SqlOnly)
        raise(call, QStringLiteral("纯SQL函数, 无法求值"));
    return true;
}

void TecFunction::typeError(const TecSymbol& call) const { raise(call, QStringLiteral("函数参数类型错误")); }

// Raises the shared type error when the argument's type is not exactly the required one.
void TecFunction::requireType(const TecSymbol& call, const TecValue& arg, TecDataType type) const
{
    if (arg.DataType != type)
        typeError(call);
}

// Every function is kept in m_items, but only the first one added under a name can be reached
// through the name map; a later duplicate cannot replace it.
void TecFunctions::add(std::unique_ptr<TecFunction> f)
{
    f->Owner = this;
    if (!m_byName.contains(f->Name))
        m_byName.insert(f->Name, f.get());
    m_items.push_back(std::move(f));
}

// ---------------------------------------------------------------- calculator

TecExpCalc::TecExpCalc() : m_program(std::make_shared<TecProgram>()), m_functions(this)
{
    // Registration order decides which group's function wins when two share a name, since add
    // keeps the first.
    lib::registerStatisticsFunctions(m_functions);
    lib::registerDateTimeFunctions(m_functions);
    lib::registerSetFunctions(m_functions);
    lib::registerStringFunctions(m_functions);
    lib::registerConversionFunctions(m_functions);
    lib::registerMathFunctions(m_functions);
    // The "other" group has nothing of its own to register.
    lib::registerLogicFunctions(m_functions);
}

// Lets the host confirm a variable and set its type. Without an OnCheckVariable callback every
// variable is reported undefined. The type starts as the token's current one and takes whatever
// the callback leaves in it.
void TecExpCalc::askHost(TecSymbol& cur)
{
    if (!OnCheckVariable)
        throw TecException(nullptr, cur.VarName, cur.Pos,
                           QStringLiteral("%1 处符号 %2 未定义").arg(QString::number(cur.Pos), cur.VarName));
    bool exists = true;
    TecDataType type = cur.DataType;
    OnCheckVariable(cur.VarName, exists, type);
    if (!exists)
        throw TecException(nullptr, cur.VarName, cur.Pos,
                           QStringLiteral("%1 处变量名 %2 未定义").arg(QString::number(cur.Pos), cur.VarName));
    cur.DataType = type;
}

// Reads the next token at m_position into cur and advances past it; returns false at the end of
// the text. Only spaces are skipped. cur is reset first, so no field survives from the previous
// token.
bool TecExpCalc::scanToken(TecSymbol& cur)
{
    const QString& e = m_program->m_expression;
    const qsizetype n = e.size();
    cur = TecSymbol();
    while (m_position < n && e[m_position] == u' ')
        ++m_position;
    if (m_position >= n)
        return false;
    const qsizetype start = m_position;
    // Pos is 1-based and counts GBK bytes: it is the byte offset before this character plus one.
    cur.Pos = m_bytePos[static_cast<size_t>(start)] + 1;
    const char16_t c = e[start].unicode();
    // Each helper fills cur and moves m_position past the characters it consumed.
    auto oneChar = [&](TecSymbolKind kind, TecOperator op) {
        cur.Kind = kind;
        cur.Op = op;
        cur.Text = e.mid(start, 1);
        ++m_position;
        return true;
    };
    auto twoChar = [&](TecOperator op, qsizetype len) {
        cur.Kind = skOperator;
        cur.Op = op;
        cur.Text = e.mid(start, len);
        m_position += len;
        return true;
    };
    // Holds 0 at the end of the text, so a trailing '<' or '>' falls to its one-character form.
    const char16_t next = start + 1 < n ? e[start + 1].unicode() : 0;
    auto runEnd = [&] {
        qsizetype j = start;
        while (j < n && !IsTokenTerminator(e[j].unicode()))
            ++j;
        return j;
    };

    switch (c) {
    case u'+': return oneChar(skOperator, opAdd);
    case u'-': return oneChar(skOperator, opSub);
    case u'*': return oneChar(skOperator, opMul);
    case u'/': return oneChar(skOperator, opDiv);
    case u'&': return oneChar(skOperator, opConcat);
    case u'=': return oneChar(skOperator, opEq);
    // Parentheses and commas carry opAdd only to fill the field; convertLevel goes by their Kind.
    case u'(': return oneChar(skLeftParen, opAdd);
    case u')': return oneChar(skRightParen, opAdd);
    case u',': return oneChar(skComma, opAdd);
    case u'<':
        if (next == u'=')
            return twoChar(opLe, 2);
        if (next == u'>')
            return twoChar(opNe, 2);
        // twoChar with length 1 gives a plain one-character operator token.
        return twoChar(opLt, 1);
    case u'>':
        if (next == u'=')
            return twoChar(opGe, 2);
        return twoChar(opGt, 1);
    // Double-quoted strings have no escapes. The literal ends at the next '"', so a string cannot
    // contain one. StrValue leaves out the quotes, while Text keeps them.
    case u'"': {
        const qsizetype close = e.indexOf(u'"', start + 1);
        if (close < 0) {
            const QString lit = e.mid(start);
            throw TecException(
                nullptr, lit, cur.Pos,
                QStringLiteral("%1 处字符串 %2 无效, 字符串必须使用双引号").arg(QString::number(cur.Pos), lit));
        }
        cur.Kind = skOperand;
        cur.Known = true;
        cur.DataType = dtString;
        cur.Text = e.mid(start, close - start + 1);
        cur.StrValue = e.mid(start + 1, close - start - 1);
        m_position = close + 1;
        return true;
    }
    // Single quotes hold a date-time, or a date range when ".." appears. An unterminated literal
    // and an unparsable one both get the same format error.
    case u'\'': {
        const qsizetype close = e.indexOf(u'\'', start + 1);
        const QString lit = close < 0 ? e.mid(start) : e.mid(start, close - start + 1);
        auto fail = [&] {
            throw TecException(nullptr, lit, cur.Pos,
                               QStringLiteral("%1 处时间 %2 格式错误, 有效的时间格式是 '2009-06-15' 或 "
                                              "'2009-06-01..2009-06-30'")
                                   .arg(QString::number(cur.Pos), lit));
        };
        if (close < 0)
            fail();
        const QStringView inner = QStringView(e).mid(start + 1, close - start - 1);
        if (inner.contains(u"..")) {
            if (!parseRange(inner, cur.DateValue, cur.DateEnd))
                fail();
            cur.DataType = dtDateRange;
        } else {
            const auto d = parseDateTimeText(inner);
            if (!d)
                fail();
            cur.DateValue = *d;
            cur.DataType = dtDateTime;
        }
        cur.Kind = skOperand;
        cur.Known = true;
        cur.Text = lit;
        m_position = close + 1;
        return true;
    }
    // A bracketed cell address is a variable named by its whole text, brackets included and not
    // upper-cased. The host checks it at once.
    case u'[': {
        const qsizetype close = e.indexOf(u']', start + 1);
        if (close < 0) {
            const QString lit = e.mid(start);
            throw TecException(nullptr, lit, cur.Pos,
                               QStringLiteral("%1 处单元格地址 %2 无效, 单元格地址必须用中括号括起来")
                                   .arg(QString::number(cur.Pos), lit));
        }
        cur.Kind = skOperand;
        cur.Known = false;
        cur.Text = e.mid(start, close - start + 1);
        cur.VarName = cur.Text;
        m_position = close + 1;
        askHost(cur);
        return true;
    }
    default: break;
    }

    // Anything else is a run up to the next terminator. A leading digit makes a number; otherwise
    // the upper-cased run is matched against the keywords, then the functions, and is taken as a
    // variable last.
    const qsizetype end = runEnd();
    const QString run = e.mid(start, end - start);
    m_position = end;
    cur.Text = run;
    // The whole run must parse as a number, so "12abc" is an error rather than a number followed
    // by a name.
    if (c >= u'0' && c <= u'9') {
        const auto v = parseNumber(run);
        if (!v)
            throw TecException(nullptr, run, cur.Pos,
                               QStringLiteral("%1 处字符串 %2 不是有效数值").arg(QString::number(cur.Pos), run));
        cur.Kind = skOperand;
        cur.Known = true;
        cur.DataType = dtNumber;
        cur.NumValue = *v;
        return true;
    }
    // Upper-casing makes bare names case-insensitive for ASCII letters: "abc" and "ABC" name the
    // same variable.
    const QString name = asciiUpper(run);
    for (const Keyword& k : kKeywords) {
        if (name == QStringView(k.text)) {
            cur.Kind = skOperator;
            cur.Op = k.op;
            return true;
        }
    }
    // Only registered names become function tokens, so a function token made here always carries
    // its TecFunction pointer.
    if (const TecFunction* f = m_functions.Find(name)) {
        cur.Kind = skFunction;
        cur.FuncName = name;
        cur.Func = f;
        return true;
    }
    cur.Kind = skOperand;
    cur.Known = false;
    cur.VarName = name;
    askHost(cur);
    return true;
}

// Empties everything derived from a parse but keeps the expression text; m_complete turns false,
// so Run refuses the program until compile finishes again.
void TecProgram::clear()
{
    m_infixTokens.clear();
    m_postfix.clear();
    m_code.clear();
    m_consts.clear();
    m_slots.clear();
    m_numCode.clear();
    m_complete = false;
}

// Parses and compiles the expression into m_program. m_parsed turns true only after compile, so
// any exception leaves it false and EvaluateParsed refuses to run.
void TecExpCalc::Parse(const QString& expression)
{
    m_parsed = false;
    // The last program is reused unless a host holds on to it (Compile).
    if (m_program.use_count() == 1)
        m_program->clear();
    else
        m_program = std::make_shared<TecProgram>();
    TecProgram& program = *m_program;
    program.m_expression = expression;
    m_infix.clear();
    m_head = 0;
    m_postfix.clear();
    m_position = 0;

    // Positions in messages count GBK bytes.
    const qsizetype n = expression.size();
    // Holds one entry more than there are characters: m_bytePos[i] is the byte offset of character
    // i, and the last entry is the total. A surrogate pair counts once, its low half adding 0.
    m_bytePos.assign(static_cast<size_t>(n) + 1, 0);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = expression[i];
        int w = gbkWidth(ch.unicode());
        if (ch.isLowSurrogate() && i > 0 && expression[i - 1].isHighSurrogate())
            w = 0;
        m_bytePos[static_cast<size_t>(i) + 1] = m_bytePos[static_cast<size_t>(i)] + w;
    }

    // All scanning finishes before conversion, so every variable has been checked with the host
    // even when a later syntax error stops the parse.
    TecSymbol cur;
    while (scanToken(cur))
        m_infix.push_back(cur);
    program.m_infixTokens = m_infix;

    // Converts the whole token list at depth 0, returning at the end of the list or at a top-level
    // ")" that nothing matches.
    convertLevel(nullptr, 0);
    // An unmatched ")" at the outermost level: text after it would otherwise be
    // silently dropped, so it is an error; a lone trailing ")" drops nothing.
    if (!atEnd() && m_head + 1 < m_infix.size())
        raise(front(), QStringLiteral("右括号不匹配"));
    // compile takes the postfix list over by swapping, which is why Parse clears m_postfix before
    // each parse.
    compile(program);
    m_parsed = true;
}

// Returns the shared program so the host can run it later with Run. While the host holds it, the
// next Parse allocates a fresh program instead of clearing this one.
std::shared_ptr<const TecProgram> TecExpCalc::Compile(const QString& expression)
{
    Parse(expression);
    return m_program;
}

// Each postfix symbol becomes one instruction. Its Sym indexes the symbol in p.m_postfix, which
// supplies positions and text for errors at run time.
void TecExpCalc::compile(TecProgram& p)
{
    p.m_postfix.swap(m_postfix);
    p.m_code.reserve(p.m_postfix.size());
    for (size_t i = 0; i < p.m_postfix.size(); ++i) {
        const TecSymbol& t = p.m_postfix[i];
        // Starts as icBad, so a symbol kind not handled below stays icBad and run rejects it.
        TecProgram::Instr in{TecProgram::icBad, t.Op, 0, static_cast<std::int32_t>(i), nullptr};
        switch (t.Kind) {
        case skOperand:
            if (t.Known) {
                in.Kind = TecProgram::icConst;
                in.Arg = static_cast<std::int32_t>(p.m_consts.size());
                // Only the TecValue part of the token is stored; Arg indexes it in m_consts.
                p.m_consts.push_back(static_cast<const TecValue&>(t));
                break;
            }
            in.Kind = TecProgram::icVar;
            in.Arg = -1;
            // A variable reuses a slot only when both its name and its OwnerText match. "[A1] +
            // [A1]" therefore reads one slot, while the same name inside a function call whose
            // text differs gets its own slot.
            for (size_t k = 0; k < p.m_slots.size() && in.Arg < 0; ++k)
                if (p.m_slots[k].VarName == t.VarName && p.m_slots[k].OwnerText == t.OwnerText)
                    in.Arg = static_cast<std::int32_t>(k);
            if (in.Arg < 0) {
                in.Arg = static_cast<std::int32_t>(p.m_slots.size());
                p.m_slots.push_back({t.VarName, t.OwnerText, t.DataType});
            }
            break;
        case skOperator: in.Kind = TecProgram::icOperator; break;
        case skFunction:
            in.Kind = TecProgram::icCall;
            // Arg holds the argument count fixed at parse time.
            in.Arg = t.ArgCount;
            // The name is looked up again only when the token carries no function pointer.
            in.Func = t.Func ? t.Func : m_functions.Find(t.FuncName);
            break;
        default: break;
        }
        p.m_code.push_back(in);
    }
    p.m_complete = true;
    // m_complete is set before the numeric pass, which only adds to the program.
    compileNumeric(p);
}

// Builds the numeric program only when there are at most kMaxNumericCode instructions and each one
// is a number constant, a number variable or an operator up to opNeg. Otherwise m_numCode stays
// empty and run uses the general program.
void TecExpCalc::compileNumeric(TecProgram& p)
{
    // Arithmetic on numbers alone also gets a program on doubles, where an
    // operator with a constant right operand takes it in the same step.
    const bool numeric = p.m_code.size() <= kMaxNumericCode
                         && std::all_of(p.m_code.begin(), p.m_code.end(), [&p](const TecProgram::Instr& in) {
                                switch (in.Kind) {
                                case TecProgram::icConst:
                                    return p.m_consts[static_cast<size_t>(in.Arg)].DataType == dtNumber;
                                case TecProgram::icVar:
                                    return p.m_slots[static_cast<size_t>(in.Arg)].DataType == dtNumber;
                                // Operators up to opNeg are the ones kPlain maps in order, so each
                                // has a double form.
                                case TecProgram::icOperator: return in.Op <= opNeg;
                                default: return false;
                                }
                            });
    if (!numeric)
        return;
    using N = TecProgram;
    for (const TecProgram::Instr& in : p.m_code) {
        TecProgram::NumInstr ni{N::ncConst, in.Arg, in.Sym, 0};
        switch (in.Kind) {
        case TecProgram::icConst: ni.K = p.m_consts[static_cast<size_t>(in.Arg)].NumValue; break;
        case TecProgram::icVar: ni.Code = N::ncVar; break;
        default: {
            static constexpr N::NumCode kPlain[] = {N::ncAdd, N::ncSub, N::ncMul, N::ncDiv, N::ncNeg};
            static constexpr N::NumCode kWithConst[] = {N::ncAddK, N::ncSubK, N::ncMulK, N::ncDivK};
            ni.Code = kPlain[in.Op];
            // Folding example: "x + 2" gives ncVar, then ncConst 2, then the "+" finds the
            // constant last and becomes ncAddK with K = 2, leaving two instructions. In "2 + x"
            // the variable comes last, so a plain ncAdd stays. Negation never folds.
            if (in.Op != opNeg && !p.m_numCode.empty() && p.m_numCode.back().Code == N::ncConst) {
                ni.K = p.m_numCode.back().K;
                ni.Code = kWithConst[in.Op];
                p.m_numCode.pop_back();
            }
            break;
        }
        }
        p.m_numCode.push_back(ni);
    }
}

// Converts one level from m_infix at m_head into m_postfix: the whole expression, one
// parenthesised group or one argument list. Nested groups are converted by recursion. state is 1
// when an operand has just been completed and 0 when one is expected. counter counts the
// comma-separated expressions and is returned. The level stops at a ")" without taking it.
int TecExpCalc::convertLevel(const TecSymbol* owner, int depth)
{
    if (atEnd())
        throw TecException(nullptr, QString(), -1, QStringLiteral("中缀队列不能为空"));
    if (depth > kMaxDepth)
        raise(front(), QStringLiteral("表达式嵌套太深"));
    // Operands, operators and calls at this level record the enclosing function's text, which
    // compile uses to keep slots apart.
    const QString ownerText = owner ? owner->Text : QString();
    int state = 0;
    int counter = 1;
    std::vector<TecSymbol> ops;
    // True when another token follows the current one.
    auto hasNext = [&] { return m_head + 1 < m_infix.size(); };
    auto take = [&] {
        TecSymbol t = std::move(m_infix[m_head]);
        ++m_head;
        return t;
    };

    while (!atEnd()) {
        TecSymbol& t = front();
        switch (t.Kind) {
        case skOperand: {
            // An operand where one is already complete, as in "a b", is an error.
            if (++state > 1)
                raise(t, QStringLiteral("操作数太多"));
            TecSymbol s = take();
            s.OwnerText = ownerText;
            m_postfix.push_back(std::move(s));
            break;
        }
        case skOperator: {
            bool prefix = false;
            // A "-" where an operand is expected is negation, like the first "-" in "-a - b".
            if (t.Op == opSub && state == 0) {
                t.Op = opNeg;
                prefix = true;
            } else if (t.Op == opNot) {
                if (state == 1)
                    raise(t, QStringLiteral("运算符太多"));
                if (!hasNext())
                    raise(t, QStringLiteral("表达式没有写完整"));
                prefix = true;
            } else if (t.Op == opNoValue || t.Op == opHasValue) {
                if (state == 0)
                    raise(t, QStringLiteral("运算符太多"));
            } else {
                // A binary operator needs a completed left operand and leaves state 0, waiting for
                // the right one; "a + + b" fails at the second "+".
                if (--state != 0)
                    raise(t, QStringLiteral("运算符太多"));
            }
            TecSymbol s = take();
            s.OwnerText = ownerText;
            // A prefix operator has no left operand yet, so it ends nothing on
            // the stack (popping there would steal the operand of "=" in
            // "a = 不满足 b"). Both prefix operators are right-associative.
            if (!prefix) {
                const int p = kPriority[s.Op];
                // Pops while the stack top binds at least as tightly, so equal priorities
                // associate to the left: "a - b - c" gives "a b - c -".
                while (!ops.empty() && kPriority[ops.back().Op] >= p) {
                    m_postfix.push_back(std::move(ops.back()));
                    ops.pop_back();
                }
            }
            ops.push_back(std::move(s));
            break;
        }
        case skLeftParen: {
            // A group counts as one operand; its contents are converted by a recursive call at
            // depth + 1.
            if (++state > 1)
                raise(t, QStringLiteral("操作数太多"));
            const TecSymbol paren = take();
            if (atEnd())
                raise(paren, QStringLiteral("表达式没有写完整"));
            // "(a, b)" returns 2 here and is rejected; only function calls accept commas.
            if (convertLevel(owner, depth + 1) > 1)
                raise(paren, QStringLiteral("括号里的表达式太多"));
            if (atEnd())
                raise(paren, QStringLiteral("表达式没有写完整"));
            if (front().Kind != skRightParen)
                raise(front(), QStringLiteral("表达式没有写完整"));
            take();
            break;
        }
        case skFunction: {
            if (++state > 1)
                raise(t, QStringLiteral("操作数太多"));
            // Peeks one token ahead: the name must be followed directly by "(".
            if (!hasNext() || m_infix[m_head + 1].Kind != skLeftParen)
                raise(t, QStringLiteral("函数调用必须跟随左括号"));
            TecSymbol f = take();
            f.OwnerText = ownerText;
            take(); // "("
            if (atEnd())
                raise(f, QStringLiteral("函数调用异常结束"));
            // "f()" has no arguments and needs no recursion. Otherwise the level's count of
            // comma-separated expressions becomes ArgCount, so "f(a, b + c)" gives 2.
            f.ArgCount = front().Kind == skRightParen ? 0 : convertLevel(&f, depth + 1);
            // The function's own count check runs here, at parse time.
            if (f.Func)
                f.Func->CheckArgCount(f);
            if (atEnd() || front().Kind != skRightParen)
                raise(f, QStringLiteral("函数调用异常结束"));
            take();
            m_postfix.push_back(std::move(f));
            break;
        }
        case skComma: {
            // Commas are allowed only inside a group or a call, so a top-level "a, b" is an error.
            if (depth == 0)
                raise(t, QStringLiteral("当前表达式不应该出现逗号"));
            if (state != 1)
                raise(t, QStringLiteral("逗号前面的表达式不完整"));
            if (!hasNext() || m_infix[m_head + 1].Kind == skRightParen)
                raise(t, QStringLiteral("逗号后面的表达式不完整"));
            take();
            // Each argument's operators are flushed before the next argument starts, so the
            // arguments follow one another in postfix.
            while (!ops.empty()) {
                m_postfix.push_back(std::move(ops.back()));
                ops.pop_back();
            }
            ++counter;
            state = 0;
            break;
        }
        // The goto leaves both the switch and the loop; the ")" stays for the caller to take.
        case skRightParen: goto done;
        }
    }
done:
    // State is still 0 for an empty group or a trailing operator, as in "a +".
    if (state != 1)
        throw TecException(nullptr, QString(), -1, QStringLiteral("表达式没有写完整"));
    while (!ops.empty()) {
        m_postfix.push_back(std::move(ops.back()));
        ops.pop_back();
    }
    return counter;
}

// Fills value with a variable's current value. A host with OnGetSlotValue gets the program and
// slot index and writes the value itself. Otherwise OnGetVariableValue is asked by name and owner
// text, and its QVariant is converted.
void TecExpCalc::fetch(const TecProgram& p, int slot, TecValue& value) const
{
    const TecVariableSlot& v = p.m_slots[static_cast<size_t>(slot)];
    if (OnGetSlotValue) {
        OnGetSlotValue(p, slot, value);
        return;
    }
    if (!OnGetVariableValue)
        throw TecException(nullptr, v.VarName, -1, QStringLiteral("变量 %1 未定义").arg(v.VarName));
    QVariant q;
    OnGetVariableValue(v.VarName, v.OwnerText, q, value.DataType);
    // The conversion follows value.DataType as it stands after the callback; a value that cannot
    // be converted throws.
    switch (value.DataType) {
    case dtNumber: value.NumValue = variantToNumber(q); break;
    case dtDateTime: value.DateValue = variantToDate(q); break;
    case dtString: value.StrValue = variantToText(q); break;
    case dtSet: value.SetValue = variantToText(q); break;
    case dtBoolean: value.BoolValue = variantToBool(q); break;
    // A range arrives as "start..end" text and is parsed like a range literal.
    case dtDateRange:
        if (!parseRange(variantToText(q), value.DateValue, value.DateEnd))
            conversionError(q, QStringLiteral("时间段"));
        break;
    }
}

// Applies one operator to the top one or two stack entries. Types are checked first in every mode.
// Unless checkOnly is set, pending variables are then fetched and the result is computed into the
// left operand's entry; a binary operator finally pops the right entry.
void TecExpCalc::applyOperator(const TecProgram& p, const TecSymbol& op, Stack& stack, bool checkOnly) const
{
    const bool unary = op.Op == opNeg || op.Op == opNot || op.Op == opNoValue || op.Op == opHasValue;
    std::vector<TecValue>& values = stack.values;
    const size_t need = unary ? 1 : 2;
    if (values.size() < need)
        raise(op, QStringLiteral("缺少参数"));
    // The result replaces the left operand in place.
    const size_t ia = values.size() - need;
    TecValue& a = values[ia];
    TecValue& b = values.back(); // the operand itself when unary

    auto is = [](const TecValue& s, TecTypeMask m) { return (maskOf(s.DataType) & m) != 0; };
    using namespace lib;
    bool ok = false;
    TecDataType resultType = dtBoolean;
    switch (op.Op) {
    case opAdd:
    case opSub:
    case opMul:
    case opDiv:
        ok = is(a, mNumber) && is(b, mNumber);
        resultType = dtNumber;
        break;
    case opNeg:
        ok = is(a, mNumber);
        resultType = dtNumber;
        break;
    case opConcat:
        ok = is(a, mString) && is(b, mString);
        resultType = dtString;
        break;
    case opEq:
    case opNe:
    case opGt:
    case opGe:
    case opLt:
    case opLe:
        // Ranges and sets have no order; comparing them is a type error.
        ok = a.DataType == b.DataType && is(a, mNumber | mString | mBoolean | mDateTime);
        break;
    case opAnd:
    case opOr: ok = is(a, mBoolean) && is(b, mBoolean); break;
    case opNot: ok = is(a, mBoolean); break;
    // BETWEEN takes a date-time on the left and a date range on the right.
    case opBetween: ok = is(a, mDateTime) && is(b, mDateRange); break;
    case opIn:
    case opNotIn: ok = is(a, mNumber | mString | mDateTime) && is(b, mSet); break;
    case opLike: ok = is(a, mString) && is(b, mString); break;
    case opNoValue:
    case opHasValue: ok = true; break;
    }
    if (!ok)
        raise(op, QStringLiteral("数据类型矛盾"));

    // A check-only run carries only the result type, so the entry is reset to an empty value of
    // that type.
    if (checkOnly) {
        a = TecValue();
        a.DataType = resultType;
    } else {
        std::int32_t* pending = stack.pending.data();
        // Variables are fetched only here, when an operator uses them.
        if (pending[ia] >= 0)
            fetch(p, pending[ia], a);
        if (!unary && pending[ia + 1] >= 0)
            fetch(p, pending[ia + 1], b);
        auto truth = [&a](bool v) {
            a.DataType = dtBoolean;
            a.BoolValue = v;
        };
        switch (op.Op) {
        case opAdd: a.NumValue = checkFinite(a.NumValue + b.NumValue); break;
        case opSub: a.NumValue = checkFinite(a.NumValue - b.NumValue); break;
        case opMul: a.NumValue = checkFinite(a.NumValue * b.NumValue); break;
        case opDiv:
            // Division by exactly zero has its own error; other overflows are caught by
            // checkFinite.
            if (b.NumValue == 0)
                raise(op, QStringLiteral("除数为零"));
            a.NumValue = checkFinite(a.NumValue / b.NumValue);
            break;
        case opNeg: a.NumValue = -a.NumValue; break;
        case opConcat: a.StrValue += b.StrValue; break;
        case opEq: truth(compareValues(a, b) == 0); break;
        case opNe: truth(compareValues(a, b) != 0); break;
        case opGt: truth(compareValues(a, b) > 0); break;
        case opGe: truth(compareValues(a, b) >= 0); break;
        case opLt: truth(compareValues(a, b) < 0); break;
        case opLe: truth(compareValues(a, b) <= 0); break;
        // Both sides are always evaluated: no short-circuit.
        case opAnd: truth(a.BoolValue && b.BoolValue); break;
        case opOr: truth(a.BoolValue || b.BoolValue); break;
        case opNot: truth(!a.BoolValue); break;
        // Inclusive at both ends: a date equal to the range's start or end counts as between.
        case opBetween: truth(a.DateValue >= b.DateValue && a.DateValue <= b.DateEnd); break;
        case opIn:
        case opNotIn: {
            // The set is text separated by CR LF. The left value's text is compared with each line
            // through sameTextAscii, so numbers match by their printed form.
            const QString text = memberText(a);
            bool found = false;
            for (QStringView line : QStringView(b.SetValue).split(kCrLf))
                if (sameTextAscii(line, text)) {
                    found = true;
                    break;
                }
            truth(op.Op == opIn ? found : !found);
            break;
        }
        // The right operand is the text searched; matching QString keeps characters whole.
        case opLike: truth(b.StrValue.contains(a.StrValue)); break;
        // Kept as the engine has always answered: both yield false.
        case opNoValue:
        case opHasValue: truth(false); break;
        }
    }
    // Marks the result entry as holding its value, so it is never fetched.
    stack.pending[ia] = -1;
    if (!unary) {
        values.pop_back();
        stack.pending.pop_back();
    }
}

// Calls a function on the top ArgCount stack entries. Their pending variables are fetched, each
// argument's type is checked against the mask ParamTypes gives for its position, and then Calc
// fills the result, which replaces all the arguments as one entry.
void TecExpCalc::callFunction(const TecProgram& p, const TecSymbol& call, const TecFunction& f, Stack& stack,
                              bool checkOnly) const
{
    // The base count check covers both message forms; subclass rules ran at parse time.
    f.TecFunction::CheckArgCount(call);
    const size_t n = static_cast<size_t>(call.ArgCount);
    std::vector<TecValue>& values = stack.values;
    // Arguments are fetched from the last to the first, as they come off the stack.
    for (size_t k = 0; k < n; ++k) {
        // Guards against a stack shorter than the argument count.
        if (k >= values.size())
            raise(call, QStringLiteral("缺少参数"));
        const size_t i = values.size() - 1 - k;
        if (!checkOnly && stack.pending[i] >= 0)
            fetch(p, stack.pending[i], values[i]);
    }
    const size_t first = values.size() - n;
    // params views the arguments in call order, the first argument at the lowest stack index; with
    // no arguments it is empty.
    const TParaAr params(values.data() + first, n);
    // In check-only runs variables carry the type of their slot, so these checks work without any
    // values.
    for (size_t i = 0; i < n; ++i)
        if (!(f.ParamTypes(params, static_cast<int>(i)) & maskOf(params[i].DataType)))
            raise(call, QStringLiteral("函数参数类型错误"));
    TecValue result;
    f.Calc(call, params, checkOnly, result);
    // The arguments are dropped only after Calc returns. The result gets pending -1 because it
    // already holds its value.
    values.resize(first);
    stack.pending.resize(first);
    values.push_back(std::move(result));
    stack.pending.push_back(-1);
}

// Parses and runs in one step; a parse error throws before anything runs.
void TecExpCalc::Evaluate(const QString& expression, bool checkOnly, TecCalcResult& result)
{
    result = TecCalcResult();
    Parse(expression);
    const std::shared_ptr<TecProgram> keep = m_program; // a host's callback may parse again
    // Because keep raises the use count, a nested Parse allocates a new program instead of
    // clearing the one being run.
    run(*keep, checkOnly, result);
}

void TecExpCalc::EvaluateParsed(bool checkOnly, TecCalcResult& result)
{
    result = TecCalcResult();
    // After a failed parse the program is incomplete and must not run.
    if (!m_parsed)
        throw TecException(nullptr, QString(), -1, QStringLiteral("内部错误"));
    const std::shared_ptr<TecProgram> keep = m_program; // a host's callback may parse again
    run(*keep, checkOnly, result);
}

// Runs a program from Compile, which need not be the calculator's current one.
void TecExpCalc::Run(const TecProgram& program, bool checkOnly, TecCalcResult& result)
{
    result = TecCalcResult();
    if (!program.m_complete)
        throw TecException(nullptr, QString(), -1, QStringLiteral("内部错误"));
    run(program, checkOnly, result);
}

// The arithmetic of run() on plain doubles: every operand is a number, so no
// type can clash; variables are still fetched when their operator takes them.
void TecExpCalc::runNumeric(const TecProgram& p, TecCalcResult& result) const
{
    // The arrays are large enough because the numeric program has at most kMaxNumericCode
    // instructions, which bounds both the stack depth and the number of slots.
    double val[kMaxNumericCode];
    std::int32_t pend[kMaxNumericCode];
    // A bound host's slot is read once per run (it has one value for the run).
    double slotValue[kMaxNumericCode];
    bool slotRead[kMaxNumericCode] = {};
    const bool bound = static_cast<bool>(OnGetSlotValue);
    size_t n = 0;
    // Returns stack entry i as a double, fetching its variable first if it is still pending. With
    // a bound slot callback, the first read of each slot is cached for the rest of the run;
    // without one, every use fetches again.
    auto number = [&](size_t i) {
        if (const std::int32_t slot = pend[i]; slot >= 0) {
            pend[i] = -1;
            if (bound && slotRead[slot])
                return val[i] = slotValue[slot];
            TecValue v;
            fetch(p, slot, v);
            slotRead[slot] = true;
            slotValue[slot] = v.NumValue;
            val[i] = v.NumValue;
        }
        return val[i];
    };
    // Only non-finite results reach checkFinite, which throws.
    auto finite = [](double r) { return std::isfinite(r) ? r : lib::checkFinite(r); };
    // The error points at the postfix symbol of the dividing operator.
    auto divide = [&](const TecProgram::NumInstr& in, double a, double b) {
        if (b == 0)
            raise(p.m_postfix[static_cast<size_t>(in.Sym)], QStringLiteral("除数为零"));
        return finite(a / b);
    };
    // The parser let through only well-formed postfix: the stack never runs short.
    for (const TecProgram::NumInstr& in : p.m_numCode) {
        switch (in.Code) {
        case TecProgram::ncConst:
            val[n] = in.K;
            pend[n++] = -1;
            break;
        case TecProgram::ncVar: pend[n++] = in.Slot; break;
        case TecProgram::ncNeg: val[n - 1] = -number(n - 1); break;
        case TecProgram::ncAdd: --n, val[n - 1] = finite(number(n - 1) + number(n)); break;
        case TecProgram::ncSub: --n, val[n - 1] = finite(number(n - 1) - number(n)); break;
        case TecProgram::ncMul: --n, val[n - 1] = finite(number(n - 1) * number(n)); break;
        case TecProgram::ncDiv: {
            // Both operands are read before the divisor test, so a variable on the left is fetched
            // even when the divisor is zero.
            const double a = number(n - 2), b = number(n - 1);
            --n, val[n - 1] = divide(in, a, b);
            break;
        }
        // The folded forms apply their constant K to the top entry in place, leaving the stack
        // depth unchanged.
        case TecProgram::ncAddK: val[n - 1] = finite(number(n - 1) + in.K); break;
        case TecProgram::ncSubK: val[n - 1] = finite(number(n - 1) - in.K); break;
        case TecProgram::ncMulK: val[n - 1] = finite(number(n - 1) * in.K); break;
        case TecProgram::ncDivK: val[n - 1] = divide(in, number(n - 1), in.K); break;
        }
    }
    result.DataType = dtNumber;
    // A lone variable such as "x" is still pending at the end and is fetched here.
    result.NumValue = number(n - 1);
}

// Executes a program. A numeric program runs on doubles. Any other program runs on the Stack for
// the current nesting depth, so a host callback that evaluates again during a run uses a deeper
// stack instead of this one.
void TecExpCalc::run(const TecProgram& p, bool checkOnly, TecCalcResult& result)
{
    if (!p.m_numCode.empty()) {
        if (checkOnly)
            result.DataType = dtNumber;
        else
            runNumeric(p, result);
        return;
    }
    // The program stays as parsed (so it can run again); constants are copied
    // onto the stack, variables fetched when an operator or function takes them.
    if (m_stacks.size() <= m_runDepth)
        m_stacks.push_back(std::make_unique<Stack>());
    // Stacks are created once per depth and kept, so later runs at that depth reuse them.
    Stack& stack = *m_stacks[m_runDepth];
    // The destructor empties the stack and lowers the depth on every exit, exceptions included.
    struct Level {
        TecExpCalc* calc;
        Stack& stack;
        ~Level()
        {
            stack.values.clear();
            stack.pending.clear();
            --calc->m_runDepth;
        }
    } level{this, stack};
    // The depth rises only once the guard exists, so its decrement always matches this increment.
    ++m_runDepth;

    for (const TecProgram::Instr& in : p.m_code) {
        switch (in.Kind) {
        case TecProgram::icConst:
            stack.values.push_back(p.m_consts[static_cast<size_t>(in.Arg)]);
            stack.pending.push_back(-1);
            break;
        case TecProgram::icVar:
            // A variable enters with its slot's type but no value; its slot index in pending marks
            // it for fetching.
            stack.values.emplace_back().DataType = p.m_slots[static_cast<size_t>(in.Arg)].DataType;
            stack.pending.push_back(in.Arg);
            break;
        case TecProgram::icOperator:
            applyOperator(p, p.m_postfix[static_cast<size_t>(in.Sym)], stack, checkOnly);
            break;
        case TecProgram::icCall: {
            const TecSymbol& tok = p.m_postfix[static_cast<size_t>(in.Sym)];
            // A call whose function was never found is raised here, at run time.
            if (!in.Func)
                raise(tok, QStringLiteral("%1 处函数 %2 未定义").arg(QString::number(tok.Pos), tok.FuncName));
            callFunction(p, tok, *in.Func, stack, checkOnly);
            break;
        }
        case TecProgram::icBad: throw TecException(nullptr, QString(), -1, QStringLiteral("内部错误"));
        }
    }
    // An empty stack means the program pushed no value.
    if (stack.values.empty())
        throw TecException(nullptr, QString(), -1, QStringLiteral("内部错误"));
    TecValue& v = stack.values.back();
    result.DataType = v.DataType;
    if (checkOnly)
        return;
    // A lone variable such as "[A1]" was never taken by an operator, so its value is fetched here.
    if (stack.pending.back() >= 0)
        fetch(p, stack.pending.back(), v);
    // Only the field that matches the type is copied. Strings and sets are moved out, since the
    // guard clears the stack on return.
    switch (v.DataType) {
    case dtNumber: result.NumValue = v.NumValue; break;
    case dtString: result.StrValue = std::move(v.StrValue); break;
    case dtBoolean: result.BoolValue = v.BoolValue; break;
    case dtDateTime: result.DateValue = v.DateValue; break;
    case dtDateRange:
        result.DateValue = v.DateValue;
        result.DateEnd = v.DateEnd;
        break;
    case dtSet: result.SetValue = std::move(v.SetValue); break;
    }
}

// Evaluates in check-only mode: parses the expression and checks the types of every operator and
// function without fetching values. Returns the result type or throws.
TecDataType TecExpCalc::CheckSyntax(const QString& expression)
{
    TecCalcResult scratch;
    Evaluate(expression, true, scratch);
    return scratch.DataType;
}

// One shared calculator, built with all function groups on its first use.
TecExpCalc& GlobalExpCalc()
{
    static TecExpCalc calc;
    return calc;
}

} // namespace zq
