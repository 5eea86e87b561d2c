/*
 * Chooses amplitude scales and steps for the recording plots. For automatic scaling,
 * TScaleHistory::Add smooths the amplitudes, and its mean is meant as the M with which
 * ChooseZoomScale searches the table from BuildZoomTable. That search takes the first entry large
 * enough, so the table has to ascend, which requires amplifier ranges in ascending order.
 */
#include "fullfield/recording/core/display_ranges.h"

#include "common/convert/scale_steps.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>

std::vector<float> BuildZoomTable(const std::vector<float> &AmplifierRanges)
{
    std::vector<float> table;
    if (AmplifierRanges.empty()) return table;
    const float r1 = AmplifierRanges.front();
    // Falling divisors give rising entries: a first range of 0.01 V starts the table at 10 µV and
    // reaches 5 mV before the range itself.
    for (float divisor : {1000.0f, 400.0f, 200.0f, 100.0f, 40.0f, 20.0f, 10.0f, 4.0f, 2.0f})
        table.push_back(r1 / divisor);
    table.insert(table.end(), AmplifierRanges.begin(), AmplifierRanges.end());
    for (int n = 0; n < 3; ++n)
        table.push_back(NextRangeValue(true, table.back()));
    return table;
}

float ChooseZoomScale(const std::vector<float> &Table, float M)
{
    if (Table.empty()) return TScaleHistory::DefaultAmplitude;
    // A mean of 30 µV asks for a scale of at least 20 µV.
    const float wanted = 2 * (M / 3);
    for (float s : Table)
        if (s >= wanted) return s;
    return Table.back();
}

float TScaleHistory::Add(float A, bool Force, float Default)
{
    if (Force || WriteIndex == 0) {
        if (A == 0) A = Default;
        // Filling all three entries makes the mean equal A at once instead of a third of it. After
        // a first 30, a 60 replaces one entry and the mean becomes 40.
        Values.fill(A);
        WriteIndex = 1;
    } else if (A > 0) {
        Values[size_t(WriteIndex - 1)] = A;
        WriteIndex = WriteIndex % 3 + 1;
    }
    return (Values[0] + Values[1] + Values[2]) / 3;
}

QString DefaultRangesKey(bool Biosignal, const QString &ShortName, bool RangesDiffer, int StepNo)
{
    QString name = ShortName;
    for (QChar &ch : name)
        if (ch == u' ' || ch == u'=' || ch == u'[' || ch == u']' || ch.category() == QChar::Other_Control) ch = u'_';
    QString key = (Biosignal ? QStringLiteral("Bio_") : QStringLiteral("Avg_")) + name;
    if (RangesDiffer) key += QStringLiteral("_") + QString::number(StepNo);
    return key;
}

int StoredZoomIndex(int Stored, int Count, int Default)
{
    return (Stored >= 1 && Stored <= Count) ? Stored : Default;
}

std::vector<float> StackedTraceOffsets(float SampleMax, int Count)
{
    std::vector<float> offsets;
    if (Count <= 0) return offsets;
    // The offsets are centres of equal bands between top and -top: a SampleMax of 1.1 with 2
    // traces gives 0.5 and -0.5.
    const double top = double(SampleMax) / 1.1;
    const double spacing = 2 * top / Count;
    for (int k = 1; k <= Count; ++k)
        offsets.push_back(float(top - spacing * (k - 0.5)));
    return offsets;
}

float StepArtifactLevel(float Level, bool Absolute, bool Up)
{
    if (Absolute) return NextRangeValue(Up, Level);
    // Comparing whole per cents keeps float error from the repeated 0.05 steps out of the limits:
    // 25 still steps down to 20 and 95 up to 100, while 24 and 96 stay put.
    const int64_t percent = Round(100.0 * double(Level));
    if (!Up && percent > 24) return Level - 0.05f;
    if (Up && percent < 96) return Level + 0.05f;
    return Level;
}
