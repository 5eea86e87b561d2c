/*
 * Turns step, amplifier, normal and measured data into table texts. TableColumns fixes the column
 * order, and a column carries either a point or a value number with the other left at 0, which
 * tells whether a latency or a value belongs in it. Times arrive in seconds and are written in ms.
 * The text functions do not compare with normals themselves: LatencyOutside and ValueBelow do
 * that, and the outcome has to be passed in as Marked.
 */
#include "fullfield/recording/core/analysis_tables.h"

#include "common/convert/si_text.h"
#include "common/xml/ampl_channel_record.h"
#include "fullfield/model/normals/normal.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <algorithm>

namespace {
const QString kMark = QStringLiteral(" (!)");
// Below this sweep length the latencies take two decimals.
constexpr float kShortSweep = 0.099f;
} // namespace

std::vector<TTableColumn> TableColumns(const TTestSet &Master)
{
    std::vector<TTableColumn> columns;
    // Point numbers are 1-based and the array is 0-based. A skipped point does not renumber the
    // rest: if only points 1 and 3 are shown, the columns carry 1 and 3.
    for (int n = 1; n <= Master.NumPoints() && n <= TTestSet::MaxPoints; ++n) {
        const TTestPoint &point = Master.Point[size_t(n - 1)];
        if (point.Active && point.ShowInTable) columns.push_back({n, 0, point.ID + QStringLiteral(" [ms]")});
    }
    for (int v = 1; v <= Master.NumValues() && v <= TTestSet::MaxValues; ++v) {
        const TTestValue &value = Master.Value[size_t(v - 1)];
        if (value.Active) columns.push_back({0, v, value.ID});
    }
    return columns;
}

QString CurveRowHeader(int Curve, const TTestSet &Step, int Channel)
{
    // A channel number outside the array yields an empty name instead of an invalid index; the
    // curve number and modifier still appear.
    const QString name =
        Channel >= 1 && Channel <= TTestSet::MaxAmplChannels ? Step.AmplChannel[size_t(Channel - 1)].Name : QString();
    return QString::number(Curve) + QLatin1Char(' ') + name + QLatin1Char(' ') + Step.DescModifier;
}

QString ControlsStimulusText(const TTestSet &Step, int Channel)
{
    return Step.GetStimulusDescription() + QStringLiteral(", Avg:") + QString::number(Step.GetAverageCount(Channel));
}

QString ControlsAmplifierText(const TAmplChannel &Amplifier, int Channel)
{
    // A band of 1 to 300 reads "1-300Hz"; the high pass keeps up to three decimals, the low pass
    // one.
    return QString::number(Channel) + QStringLiteral(", +/-") + FormatVolts(0, Amplifier.Range) + QLatin1Char(' ') +
           FormatFloat(QStringLiteral("0.###"), Amplifier.HPass) + QLatin1Char('-') +
           FormatFloat(QStringLiteral("0.#"), Amplifier.LPass) + QStringLiteral("Hz");
}

QString ImpedanceText(const QString &Impedance, const QString &Reference)
{
    if (Reference.isEmpty()) return Impedance;
    return QStringLiteral("A:") + Impedance + QStringLiteral(", R:") + Reference;
}

QString PointNormalText(const TNormal *Normal)
{
    if (!Normal) return QStringLiteral("-");
    // Limits of 0.09 and 0.115 s read "90-115", as the # in the format drops a zero decimal.
    return FormatFloat(QStringLiteral("##0.#"), double(Normal->TMin) * 1000) + QLatin1Char('-') +
           FormatFloat(QStringLiteral("##0.#"), double(Normal->TMax) * 1000);
}

QString LatencyText(float Seconds, float PlotTime, bool Marked)
{
    // The sweep length picks the precision, not the latency, so latencies of one sweep line up
    // with the same number of decimals.
    const QString format = PlotTime < kShortSweep ? QStringLiteral("#0.00") : QStringLiteral("#0.0");
    return FormatFloat(format, double(Seconds) * 1000) + (Marked ? kMark : QString());
}

float MarkerLatency(int Marker, float Interval, float TimeOffset)
{
    if (Interval <= 0) return 0;
    // The offset is rounded to whole samples first, which keeps the latency a whole multiple of
    // the interval. At 1 ms with an offset of 20.4 ms, z is 20 and marker 51 gives 30 ms; markers
    // before sample z + 1 come out negative.
    const auto z = int(Round(double(TimeOffset) / double(Interval)));
    return float(double(Marker - 1 - z) * double(Interval));
}

QString ValueNormalText(const TNormal &Normal, const QString &Unit)
{
    return FormatRangeWithSIPrefix(QStringLiteral("###0.#"), Unit, Normal.VMin, Normal.VMax);
}

QString ValueText(float Value, const QString &Unit, bool Marked)
{
    return FormatWithSIPrefix(QStringLiteral("###0.#"), Unit, Value) + (Marked ? kMark : QString());
}

bool LatencyOutside(float Seconds, const TNormal &Normal)
{
    // Both limits count as inside the normal.
    return Seconds < Normal.TMin || Seconds > Normal.TMax;
}

bool ValueBelow(float Value, const TNormal &Normal)
{
    return Value < Normal.VMin;
}

QString SmoothFilterCaption(int Passes)
{
    return QStringLiteral("Smooth") + QStringLiteral(" (") + QString::number(Passes) + QStringLiteral("x)");
}

int StimulusPeriodSamples(float SampleRate, float StimRate)
{
    // A rate of 0 has no period and must not reach the division. Otherwise 1000 samples per second
    // at 30 Hz give 33; the lower bound of 1 catches rates so high that the quotient rounds to 0.
    if (StimRate <= 0) return 1;
    return std::max(1, int(Round(double(SampleRate) / double(StimRate))));
}
