// Formulas of value definitions and group values, over the points and values of the curves.

#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include "common/math/numbers.h"

#include <array>
#include <cmath>
#include <functional>

namespace {
// Evaluates formulas whose variables are points and values of curves. EvaluateFormula declares in
// the shared evaluator just the names that occur in the formula, collects their numbers in the
// same order, then compiles and evaluates, so the evaluator's variable list is replaced by every
// call. GetCurveVariable reads one such quantity directly, without the evaluator.
constexpr int kFormulaSlots = 20;
constexpr float kFormulaParseError = -99999.99f;
} // namespace

float TPortData::EvaluateFormula(TTestSet *Step, int Channel, const QString &Formula)
{
    if (!CalcExpress) return 0;
    // The offered names are lower case, so the formula has to be as well for the search to find
    // them.
    const QString formula = Formula.toLower();
    CalcExpress->Variables.clear();
    std::array<double, kFormulaSlots> inputValues{};
    int used = 0;
    // A plain substring test, so "p1" is also offered for a formula naming only "p12".
    const auto offer = [&](const QString &Name, const std::function<double()> &Value) {
        // At most 20 names are taken, in the order offered. Value is called only for a name that
        // is found, so unused quantities are not computed.
        if (used >= kFormulaSlots || !formula.contains(Name)) return;
        CalcExpress->Variables << Name;
        // The number must land at the same index as its name in Variables, as Evaluate gets the
        // numbers by position only.
        inputValues[size_t(used++)] = Value();
    };
    const auto offerCurve = [&](TTestSet *S, int C, const QString &Suffix) {
        for (int i = 1; i <= S->NumPoints(); ++i) {
            offer(QStringLiteral("p%1").arg(i) + Suffix, [&] { return S->GetPointAmplitude(C, i); });
            offer(QStringLiteral("t%1").arg(i) + Suffix, [&] { return S->GetPointLatency(C, i); });
        }
        for (int i = 1; i <= S->NumValues(); ++i)
            offer(QStringLiteral("v%1").arg(i) + Suffix, [&] { return S->GetValue(C, i); });
    };
    if (Step) {
        offerCurve(Step, Channel, QString());
    } else {
        for (int n = 1; n <= GetGroupCurveCount(); ++n) {
            int channel = 0;
            TTestSet *step = nullptr;
            // Group formulas name the curve too: "P1C2-P1C1" becomes "p1c2-p1c1", with p1c1 in
            // slot 0 and p1c2 in slot 1, because curve 1 is offered first.
            if (GetCurve(n, channel, step)) offerCurve(step, channel, QStringLiteral("c%1").arg(n));
        }
    }
    if (CalcExpress->Compile(formula) != 0) return kFormulaParseError;
    const double result = CalcExpress->Evaluate(std::span<const double>(inputValues.data(), size_t(used)));
    // A division by zero or a logarithm of a negative number gives no value.
    return std::isfinite(result) ? ClipToSingle(result) : 0.0f;
}

float TPortData::GetCurveVariable(int N, const QString &Name) const
{
    int channel = 0;
    TTestSet *step = nullptr;
    if (!GetCurve(N, channel, step)) return 0;
    const QString name = Name.trimmed().toLower();
    if (name.size() < 2) return 0;
    bool ok = false;
    // The rest after the letter must be a whole number: "T3" asks for the latency of point 3,
    // while "t3c1" gives 0.
    const int i = name.mid(1).toInt(&ok);
    if (!ok) return 0;
    switch (name[0].unicode()) {
    case 'p': return i >= 1 && i <= step->NumPoints() ? step->GetPointAmplitude(channel, i) : 0.0f;
    case 't': return i >= 1 && i <= step->NumPoints() ? step->GetPointLatency(channel, i) : 0.0f;
    case 'v': return step->GetValue(channel, i);
    default: return 0;
    }
}
