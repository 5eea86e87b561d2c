// The texts of the group values: differences between two curves, normal ranges, noise levels
// and formulas.

#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include "common/convert/si_text.h"
#include "common/math/noise_level.h"
#include "common/translate/translate.h"
#include "platform/delphi/delphi_math.h"

namespace {
enum TGroupValueOp { kLatencies = 0, kValues = 1, kBoth = 2, kNormalRange = 3, kNoise = 4, kFormula = 5 };
constexpr int kFormulaDigits = 3;
constexpr int kNormalDigits = 2;

QString Unknown()
{
    return QStringLiteral("???");
}
} // namespace

void TPortData::GetGroupValueText(int N, QString &Text)
{
    Text = Unknown();
    const TEvalGrp *group = CurrentGroup > 0 ? GetGroup(CurrentGroup) : nullptr;
    if (!group || N < 1 || N > TEvalGrp::MaxGroupValues) return;
    const TGrpValDef &def = group->GroupVal[size_t(N - 1)];
    if (!def.Active) {
        Text = TranslateText(QStringLiteral("inactive"));
        return;
    }
    if (def.Op == kNormalRange) {
        if (def.Normal.isEmpty()) {
            // Without a normal key the unit text itself is shown.
            Text = def.Unit;
            return;
        }
        TNormal entry;
        if (!FindNormal(def.Normal, entry)) return;
        const auto limit = [&](float V) {
            return def.Unit.isEmpty() ? FloatToText2(V) : FormatValueWithUnit(kNormalDigits, def.Unit, V);
        };
        Text = limit(entry.VMin) + QLatin1Char('-') + limit(entry.VMax);
        return;
    }
    if (def.Op == kFormula) {
        Text = FormatValueWithUnit(kFormulaDigits, def.Unit, EvaluateFormula(nullptr, 0, def.Formula));
        return;
    }
    // Formulas are already handled, so this stops operation numbers unknown here.
    if (def.Op > kNoise) return;

    int c1 = 0, c2 = 0;
    TTestSet *s1 = nullptr, *s2 = nullptr;
    if (!GetCurve(def.C1, c1, s1) || !GetCurve(def.C2, c2, s2)) return;
    if (s1->GetAverageCount(c1) <= 0 || s2->GetAverageCount(c2) <= 0) {
        Text = QStringLiteral("-/-");
        return;
    }
    // Stale values are recalculated before the points and values below are read.
    if (s1->ValuesOutOfDate) s1->RecalcValues();
    if (s2->ValuesOutOfDate) s2->RecalcValues();

    if (def.Op == kNoise) {
        // One stimulus period in samples: 0.1 s at a sample interval of 0.0005 s gives 200. Both
        // curves must hold at least that many, and the period is taken from the first curve's
        // step.
        const int period = int(Round(double(s1->GetStimPeriod()) / s1->GetSampleInterval()));
        const float *raw1 = s1->RawAverage(c1);
        const float *raw2 = s2->RawAverage(c2);
        if (s1->SampleCount() < period || s2->SampleCount() < period || !raw1 || !raw2)
            Text = TranslateText(QStringLiteral("Curve too short (no full wave)"));
        else
            Text = NoiseLevelText(raw1, raw2, period, true);
        return;
    }

    QStringList items;
    if (def.Op == kLatencies || def.Op == kBoth) {
        for (int i = 1; i <= s1->NumPoints(); ++i) {
            const TTestPoint &point = s1->Point[size_t(i - 1)];
            // For these operations Formula is a filter instead of an expression: empty shows every
            // active point, "P1 P3" only points 1 and 3. The letter must be upper case.
            if (!point.Active || !(def.Formula.isEmpty() || def.Formula.contains(QStringLiteral("P%1").arg(i))))
                continue;
            const int marker1 = s1->Markers[size_t(c1 - 1)][size_t(i - 1)];
            const int marker2 = s2->Markers[size_t(c2 - 1)][size_t(i - 1)];
            // Markers are sample positions, and the second curve is subtracted from the first: 120
            // and 100 at 0.0005 s give 10 ms, positive when the first curve is later.
            const double ms = double(marker1 - marker2) * s1->GetSampleInterval() * 1000;
            items << point.ID + QStringLiteral(": ") + QString::number(Round(ms)) + QStringLiteral("ms");
        }
    }
    if (def.Op == kValues || def.Op == kBoth) {
        for (int i = 1; i <= s1->NumValues(); ++i) {
            // The first curve's step decides which values appear, with their names and units; the
            // second only supplies the number to subtract.
            const TTestValue &value = s1->Value[size_t(i - 1)];
            if (!value.Active || !(def.Formula.isEmpty() || def.Formula.contains(QStringLiteral("V%1").arg(i))))
                continue;
            // An empty unit means volts.
            const QString unit = value.Unit.isEmpty() ? QStringLiteral("V") : value.Unit;
            const double difference = double(s1->GetValue(c1, i)) - s2->GetValue(c2, i);
            items << value.ID + QStringLiteral(": ") + FormatValueWithUnit(kFormulaDigits, unit, difference);
        }
    }
    Text = items.join(QStringLiteral(", "));
}
