/*
 * Gives each test a fresh calculator whose host is an in-memory table of variables, each with a
 * declared type and a raw value. SetUp installs two callbacks. The check callback logs every name
 * it is asked about into checked and reports existence and declared type from vars. The value
 * callback logs each name and owner pair into fetched and checks that the requested type equals
 * the declared one before handing back the stored value. Tests declare variables with var, then
 * evaluate through eval or one of the typed helpers, which also check the result type; failure and
 * anyError turn thrown errors into values that can be inspected.
 */
#pragma once
// A small host for the calculator: named variables with declared types and
// values, and a record of what the calculator asked for.
#include "base/DateSerial.h"
#include "expr/ExpCalc.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace zq::test {

// Test sources hold their Chinese text as UTF-8, so every literal must pass through here to reach
// a QString intact.
inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Expected dates are built as encoded serial numbers, so they compare as plain doubles with
// DateValue and DateEnd; the omitted time fields default to midnight.
inline double dt(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return encodeDateTime({y, m, d, h, n, s, ms});
}

class ExprTest : public ::testing::Test {
protected:
    // The value does not have to be of the declared type already; some tests rely on the
    // calculator converting it, for example a string "12.5" declared as a number.
    struct Var {
        TecDataType type;
        QVariant value;
    };

    void SetUp() override
    {
        // Names arrive as the calculator passes them (upper-cased unless bracketed), so vars keys
        // must be spelled that way. When the name is unknown, type is left as it was.
        calc.OnCheckVariable = [this](const QString& name, bool& exists, TecDataType& type) {
            checked.push_back(name);
            const auto it = vars.find(name);
            exists = it != vars.end();
            if (exists)
                type = it->second.type;
        };
        calc.OnGetVariableValue = [this](const QString& name, const QString& owner, QVariant& value, TecDataType type) {
            fetched.emplace_back(name, owner);
            // std::map::at throws for a name that was never declared, so a fetch of an unchecked
            // name fails loudly instead of inventing a value.
            EXPECT_EQ(type, vars.at(name).type);
            value = vars.at(name).value;
        };
    }

    // Declaring the same name twice overwrites the earlier entry.
    void var(const char* name, TecDataType type, QVariant value) { vars[Q(name)] = {type, std::move(value)}; }

    TecCalcResult eval(const QString& formula)
    {
        TecCalcResult r;
        calc.Calc(formula, r);
        return r;
    }
    TecCalcResult eval(const char* formula) { return eval(Q(formula)); }

    double num(const char* formula)
    {
        const TecCalcResult r = eval(formula);
        // The EXPECT is non-fatal, so the field is still returned after a type mismatch; the
        // formula is appended to the failure output.
        EXPECT_EQ(r.DataType, dtNumber) << formula;
        return r.NumValue;
    }
    QString str(const char* formula)
    {
        const TecCalcResult r = eval(formula);
        EXPECT_EQ(r.DataType, dtString) << formula;
        return r.StrValue;
    }
    bool truth(const char* formula)
    {
        const TecCalcResult r = eval(formula);
        EXPECT_EQ(r.DataType, dtBoolean) << formula;
        return r.BoolValue;
    }
    double date(const char* formula)
    {
        const TecCalcResult r = eval(formula);
        EXPECT_EQ(r.DataType, dtDateTime) << formula;
        return r.DateValue;
    }
    std::pair<double, double> range(const char* formula)
    {
        const TecCalcResult r = eval(formula);
        EXPECT_EQ(r.DataType, dtDateRange) << formula;
        return {r.DateValue, r.DateEnd};
    }

    // The calculator error of a formula (full evaluation unless checkOnly).
    TecException failure(const char* formula, bool checkOnly = false)
    {
        // Only TecException is caught here; any other error thrown by the calculator passes
        // through to the test.
        try {
            TecCalcResult r;
            calc.Evaluate(Q(formula), checkOnly, r);
        } catch (const TecException& e) {
            return e;
        }
        ADD_FAILURE() << "no calculator error for " << formula;
        // Reached only after the failure has been recorded, and returns an exception with position
        // -1 and empty texts.
        return TecException(nullptr, QString(), -1, QString());
    }
    // The message of any error (calculator or platform).
    QString anyError(const char* formula)
    {
        try {
            eval(formula);
        } catch (const Error& e) {
            return e.message();
        }
        ADD_FAILURE() << "no error for " << formula;
        return QString();
    }

    TecExpCalc calc;
    std::map<QString, Var> vars;
    // Every name passed to the check callback, in call order, duplicates included.
    std::vector<QString> checked;
    std::vector<std::pair<QString, QString>> fetched; // name, owner function
};

} // namespace zq::test
