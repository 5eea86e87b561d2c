/*
 * Compiles short formula texts and evaluates them against a fixed pair of values. Compile returns
 * 0 or 1 and leaves its outcome in the evaluator, where the tests read it through the error flag,
 * the error text, the root and the result of Evaluate. Two tables cover accepted and rejected
 * formulas; the other tests cover the kept expression, short value arrays, infinite or undefined
 * results and very long input. The cases of a table share one evaluator, so state left by one
 * compile must not reach the next.
 */
#include "fullfield/model/calc/calc_express.h"

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// x = 3 and y = 2, at indices 0 and 1.
constexpr std::array<double, 2> kValues = {3, 2};

struct TResultCase
{
    const char *Formula;
    double Expected;
};

class CalcExpressTest : public ::testing::Test
{
protected:
    // A name's position in Variables is the index of its value in the array given to Evaluate, so
    // this order must match kValues: x reads 3, y reads 2.
    void SetUp() override { m_calc.Variables = {QStringLiteral("x"), QStringLiteral("y")}; }
    TCalcExpress m_calc;
};

TEST_F(CalcExpressTest, EvaluatesTheGrammarAsWritten)
{
    const double e = std::exp(1.0);
    const TResultCase cases[] = {
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"8/4/2", 1},  // left to right
        {"10-4-3", 3}, // left to right
        {"-x*y", -6},  // the sign takes the whole term
        {"+x", 3},
        {"(-x)", -3},
        {"-2^2", 4},   // a literal negative number
        {"-x^2", -9},  // the sign of the term
        {"2^3^2", 64}, // powers chain to the left
        {"x pow 2", 9},
        {"x^y", 9},
        {"2^(3)", 8},
        {"x^(-1)", 1.0 / 3},
        {"  x  *  y ", 6},
        {"1.5e2", 150},
        {"2E-1", 0.2},
        {"1e+1", 10},
        {"2,5*2", 5}, // a decimal comma
        {"-0.5*2", -1},
        {"", 0},
        {"   ", 0},
        {"cos(0)", 1},
        {"sin(0)", 0},
        {"tan(0)", 0},
        {"cotan(1)", 1 / std::tan(1.0)},
        {"abs(-x)", 3},
        {"sgn(-0.5)", -1},
        {"sign(x)", 1},
        {"sgn(0)", 0},
        {"sqrt(16)", 4},
        {"ln(exp(2))", 2},
        {"exp(1)", e},
        {"arcsin(1)", std::numbers::pi / 2},
        {"arccos(1)", 0},
        {"arctg(1)", std::numbers::pi / 4},
        {"arcctg(1)", std::numbers::pi / 4},
        {"sh(1)", (e - 1 / e) / 2},
        {"ch(1)", (e + 1 / e) / 2},
        {"th(1)", (e - 1 / e) / (e + 1 / e)},
        {"cth(1)", (e + 1 / e) / (e - 1 / e)},
        {"h(0)", 1},
        {"heaviside(-1)", 0},
        {"SIN(X)+Y", std::sin(3.0) + 2},
        {"sqrt(abs(-(x+1)))*2", 4},
    };
    for (const TResultCase &c : cases) {
        SCOPED_TRACE(c.Formula);
        // Ends the test at the first formula that does not compile: Evaluate would then return 0,
        // which could pass for the cases that expect 0.
        ASSERT_EQ(m_calc.Compile(QString::fromLatin1(c.Formula)), 0) << m_calc.ErrorText().toStdString();
        EXPECT_FALSE(m_calc.HasError());
        EXPECT_NEAR(m_calc.Evaluate(kValues), c.Expected, 1e-12);
    }
}

struct TErrorCase
{
    const char *Formula;
    // Expected HasError after the failure. Unbalanced parentheses fail with the flag down, so a
    // caller must go by Compile's return value.
    bool Flag;
    const char *Text;
};

TEST_F(CalcExpressTest, RejectsWhatTheGrammarDoesNotAllow)
{
    const TErrorCase cases[] = {
        {"2*-3", true, ""}, // a sign only at the start and after "("
        {"2+-3", true, ""},
        {"x^-2", true, ""},
        {"pow(x, 2)", true, ""},
        {"sin x", true, ""},   // function arguments need parentheses
        {"x^(y+1)", true, ""}, // an exponent is a number or a variable
        {"2 3", true, ""},
        {"x y", true, ""},
        {"2(3)", true, ""},
        {"1e", true, "Wrong number."},
        {"1e+", true, "Wrong number."},
        {"2#3", true, ""},
        {"c1*2", true, "Unknown variable: c1"},
        {"(1+2", false, ""}, // unbalanced: no flag
        {"1+2)", false, ""},
        {"((x)", false, ""},
        {"*2", true, ""},
        {"x+", true, ""},
    };
    for (const TErrorCase &c : cases) {
        SCOPED_TRACE(c.Formula);
        // The order of cases matters: "(1+2" follows "c1*2" and passes only if that case's flag
        // and unknown-variable text were reset.
        EXPECT_EQ(m_calc.Compile(QString::fromLatin1(c.Formula)), 1);
        EXPECT_EQ(m_calc.HasError(), c.Flag);
        EXPECT_EQ(m_calc.ErrorText(), QString::fromLatin1(c.Text));
        EXPECT_EQ(m_calc.Root(), -1);
        EXPECT_EQ(m_calc.Evaluate(kValues), 0) << "no tree evaluates to 0";
    }
}

TEST_F(CalcExpressTest, KeepsTheExpressionAndReadsNoValueBeyondTheArray)
{
    ASSERT_EQ(m_calc.Compile(QStringLiteral("X*Y")), 0);
    EXPECT_EQ(m_calc.GetExpression(), QStringLiteral("x*y"));
    EXPECT_EQ(m_calc.Evaluate(std::span<const double>(kValues.data(), 1)), 0) << "y lies beyond a one-value array";
    ASSERT_EQ(m_calc.Compile(QStringLiteral(" ")), 0);
    EXPECT_EQ(m_calc.GetExpression(), QStringLiteral("0"));

    // A successful compile after a failed one clears the error.
    ASSERT_EQ(m_calc.Compile(QStringLiteral("1e")), 1);
    ASSERT_EQ(m_calc.Compile(QStringLiteral("x")), 0);
    EXPECT_FALSE(m_calc.HasError());
    EXPECT_TRUE(m_calc.ErrorText().isEmpty());
}

TEST_F(CalcExpressTest, ArithmeticFaultsReachTheCaller)
{
    // With x = 3 the divisor is 0, yet compiling succeeds because the values come only with
    // Evaluate. Infinity or NaN is returned as it is, so the caller has to test for it.
    ASSERT_EQ(m_calc.Compile(QStringLiteral("1/(x-3)")), 0);
    EXPECT_TRUE(std::isinf(m_calc.Evaluate(kValues)));
    ASSERT_EQ(m_calc.Compile(QStringLiteral("ln(-1)")), 0);
    EXPECT_TRUE(std::isnan(m_calc.Evaluate(kValues)));
}

TEST_F(CalcExpressTest, DeepNestingFailsInsteadOfExhaustingTheStack)
{
    const QString deep = QString(100000, QLatin1Char('(')) + QStringLiteral("1") + QString(100000, QLatin1Char(')'));
    EXPECT_EQ(m_calc.Compile(deep), 1);
    EXPECT_TRUE(m_calc.HasError());
    // As many additions without parentheses must still work: 1 plus 100000 ones is 100001. A limit
    // on nesting therefore has to spare long flat chains.
    QString longSum = QStringLiteral("1");
    for (int i = 0; i < 100000; ++i)
        longSum += QStringLiteral("+1");
    ASSERT_EQ(m_calc.Compile(longSum), 0);
    EXPECT_EQ(m_calc.Evaluate(kValues), 100001);
}

} // namespace
