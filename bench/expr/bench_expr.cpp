// Calculator speed: parse once and evaluate many times, and parse plus evaluate,
// for a 20-token arithmetic formula and for a formula with functions and
// variables; the same arithmetic in muparser beside it. Evaluating a parsed
// formula binds the variables once, as muparser's DefineVar does (the
// "_ByName" runs ask the host by name at every occurrence instead).
#include "expr/ExpCalc.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <map>
#include <vector>

namespace {

// 20 tokens: x * ( 2.25 + y ) * 3 - y / ( 5 + x ) * 7 + 8
const char* kArithmetic = "x*(2.25+y)*3-y/(5+x)*7+8";
// The same text as kArithmetic held as a QString, so the calculator runs and the muparser runs
// parse an identical formula.
const QString kArithmeticQ = QString::fromUtf8(kArithmetic);
const QString kFunctions = QString::fromUtf8(
    "条件取值(合计([T.A1:A9]) > 100, 四舍五入(x*1.17, 2), 绝对值(y)) + 长度(左子串(s, 4)) + 月份值(d)");

// Variable host for the calculator. attach answers existence, type and value by name from vars.
// bind also resolves the parsed program's slots into bound, so a slot lookup is an index into a
// vector.
struct Host {
    // Keyed by exact name. Each entry gives the type reported to the calculator and the value
    // handed back. The string, date and range entries are used only by kFunctions.
    std::map<QString, std::pair<zq::TecDataType, QVariant>> vars = {
        {QStringLiteral("X"), {zq::dtNumber, 1.5}},
        {QStringLiteral("Y"), {zq::dtNumber, 2.5}},
        {QStringLiteral("[T.A1:A9]"), {zq::dtNumber, 150.0}},
        {QStringLiteral("S"), {zq::dtString, QString::fromUtf8("中文abc")}},
        {QStringLiteral("D"), {zq::dtDateTime, 39979.5}},
    };

    void attach(zq::TecExpCalc& calc)
    {
        // std::map::find is an exact match, so exists is true only for a name spelled exactly as a
        // key here. type is left untouched when exists is false.
        calc.OnCheckVariable = [this](const QString& name, bool& exists, zq::TecDataType& type) {
            const auto it = vars.find(name);
            exists = it != vars.end();
            if (exists)
                type = it->second.first;
        };
        // at throws std::out_of_range for a name not in vars. The stored QVariant is returned
        // whatever type the calculator passes in.
        calc.OnGetVariableValue = [this](const QString& name, const QString&, QVariant& value, zq::TecDataType) {
            value = vars.at(name).second;
        };
    }

    // The parsed formula's variables looked up once; each run reads them by slot.
    std::vector<zq::TecValue> bound;
    void bind(zq::TecExpCalc& calc)
    {
        // Clearing makes bind repeatable after another Parse, so bound[i] always matches the i-th
        // entry of the current Slots().
        bound.clear();
        for (const zq::TecVariableSlot& s : calc.Program().Slots()) {
            const auto& [type, value] = vars.at(s.VarName);
            zq::TecValue v;
            v.DataType = type;
            switch (type) {
            case zq::dtString: v.StrValue = value.toString(); break;
            case zq::dtDateTime: v.DateValue = value.toDouble(); break;
            default: v.NumValue = value.toDouble(); break;
            }
            bound.push_back(v);
        }
        // Copies from bound by slot index. The member is chosen by the DataType the caller has
        // already set on value, not by the type stored in bound.
        calc.OnGetSlotValue = [this](const zq::TecProgram&, int slot, zq::TecValue& value) {
            const zq::TecValue& b = bound[static_cast<size_t>(slot)];
            switch (value.DataType) {
            case zq::dtString: value.StrValue = b.StrValue; break;
            case zq::dtDateTime: value.DateValue = b.DateValue; break;
            default: value.NumValue = b.NumValue; break;
            }
        };
    }
};

// Parse and, unless byName is set, bind both run before the loop, so only EvaluateParsed is timed.
// bind must come after Parse because it reads the program Parse built.
void evaluateParsedMany(benchmark::State& state, const QString& formula, bool byName)
{
    zq::TecExpCalc calc;
    Host host;
    host.attach(calc);
    calc.Parse(formula);
    if (!byName)
        host.bind(calc);
    zq::TecCalcResult r;
    for (auto _ : state) {
        // DoNotOptimize on the result keeps the evaluation from being dropped as unused.
        calc.EvaluateParsed(false, r);
        benchmark::DoNotOptimize(r.NumValue);
    }
}

// Calc parses and evaluates on every iteration. bind is never called here, so variables are always
// answered through the by-name callbacks that attach installs.
void parseAndEvaluate(benchmark::State& state, const QString& formula)
{
    zq::TecExpCalc calc;
    Host host;
    host.attach(calc);
    zq::TecCalcResult r;
    for (auto _ : state) {
        calc.Calc(formula, r);
        benchmark::DoNotOptimize(r.NumValue);
    }
}

void BM_Arithmetic_EvaluateParsed(benchmark::State& s) { evaluateParsedMany(s, kArithmeticQ, false); }
void BM_Arithmetic_EvaluateParsed_ByName(benchmark::State& s) { evaluateParsedMany(s, kArithmeticQ, true); }
void BM_Arithmetic_ParseAndEvaluate(benchmark::State& s) { parseAndEvaluate(s, kArithmeticQ); }
void BM_Functions_EvaluateParsed(benchmark::State& s) { evaluateParsedMany(s, kFunctions, false); }
void BM_Functions_EvaluateParsed_ByName(benchmark::State& s) { evaluateParsedMany(s, kFunctions, true); }
void BM_Functions_ParseAndEvaluate(benchmark::State& s) { parseAndEvaluate(s, kFunctions); }

void BM_Muparser_Arithmetic_EvaluateParsed(benchmark::State& state)
{
    // DefineVar keeps the addresses of x and y, so these locals must stay in scope while p
    // evaluates. Their values match X and Y in Host.
    double x = 1.5, y = 2.5;
    mu::Parser p;
    p.DefineVar("x", &x);
    p.DefineVar("y", &y);
    // Setting the expression once, outside the loop, makes this the counterpart of
    // BM_Arithmetic_EvaluateParsed.
    p.SetExpr(kArithmetic);
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Eval());
}

void BM_Muparser_Arithmetic_ParseAndEvaluate(benchmark::State& state)
{
    double x = 1.5, y = 2.5;
    mu::Parser p;
    p.DefineVar("x", &x);
    p.DefineVar("y", &y);
    for (auto _ : state) {
        // Setting the expression on every iteration puts parsing inside the timed loop, as
        // parseAndEvaluate does.
        p.SetExpr(kArithmetic);
        benchmark::DoNotOptimize(p.Eval());
    }
}

// Registration order is run order, so each arithmetic calculator run is followed by its muparser
// counterpart where one exists.
BENCHMARK(BM_Arithmetic_EvaluateParsed);
BENCHMARK(BM_Arithmetic_EvaluateParsed_ByName);
BENCHMARK(BM_Muparser_Arithmetic_EvaluateParsed);
BENCHMARK(BM_Arithmetic_ParseAndEvaluate);
BENCHMARK(BM_Muparser_Arithmetic_ParseAndEvaluate);
BENCHMARK(BM_Functions_EvaluateParsed);
BENCHMARK(BM_Functions_EvaluateParsed_ByName);
BENCHMARK(BM_Functions_ParseAndEvaluate);

} // namespace
