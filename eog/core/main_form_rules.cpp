/*
 * Derives the main window's texts, scales and phase lines from a record and its settings, without
 * keeping state. FittedRange picks a round range for the largest signal, TraceScale turns ranges
 * and zoom factors into axis limits, and the two phase line functions give one signed height per
 * block or tick.
 */
#include "eog/core/main_form_rules.h"

#include "common/convert/scale_steps.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/delphi_math.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

QString EOGCaption(bool EasyMode, const QString &ShortVersion, const QString &Name, const QString &FirstName)
{
    QString caption =
        QStringLiteral("DAVIdidi EOG ") + (EasyMode ? QStringLiteral("standard ") : QStringLiteral(" ")) + ShortVersion;
    if (!(Name + FirstName).isEmpty()) caption += QStringLiteral(" - ") + Name + QStringLiteral(", ") + FirstName;
    return caption;
}

TCurrentProgramText CurrentProgramText(const QString &ProtocolFile, const QString &Short, bool Loaded)
{
    const QString file = QFileInfo(ProtocolFile).fileName();
    if (file.compare(QLatin1String("std_nd.epf"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Standard, non dilated pupils"), QString(), true};
    if (file.compare(QLatin1String("std_di.epf"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Standard, dilated pupils"), QString(), true};
    if (file.isEmpty())
        return {Loaded ? QStringLiteral("Program of the stored examination") : QStringLiteral("none"), QString(), true};
    return {QStringLiteral("User program"), Short, false};
}

double ExaminationSeconds(const TEOGData &Record)
{
    double seconds = 0;
    if (Record.FOEnabled) seconds = double(Record.CycleTime) * Record.Cycles + Record.SOPause;
    // Subtracting the break cancels the one added for FO when both types run. With 12 cycles of 75
    // s, a break of 20 s and two phases of 10 minutes, FO gives 920 s, SO adds 1180 s and the
    // total is 2100 s.
    if (Record.SOEnabled) seconds += double(Record.DarkTime + Record.LightTime) * 60 - Record.SOPause;
    return seconds;
}

QStringList ChannelMapItems(int ChannelCount)
{
    QStringList items{QStringLiteral("Off")};
    for (int n = 1; n <= ChannelCount; ++n)
        items << QStringLiteral("C%1").arg(n);
    return items;
}

uint8_t G370Value(uint8_t Code)
{
    // Bits 4 and 5 pass unchanged, bit 0 moves to bit 3 and bit 1 to bit 6, and the rest is
    // dropped: 0x13 becomes 0x58.
    uint8_t value = Code & 0x30;
    if (Code & 0x01) value |= 0x08;
    if (Code & 0x02) value |= 0x40;
    return value;
}

int ClampSlowDim(int Value)
{
    return std::clamp(Value, 0, 9);
}

int CameraPreselection(int AutoStartIRCam)
{
    return AutoStartIRCam >= 1 && AutoStartIRCam <= 20 ? AutoStartIRCam : 0;
}

float FittedRange(float DisplayRange, float Largest)
{
    // The negated comparison also catches NaN; zero, negative or infinite values would give no
    // usable logarithm below.
    if (!(Largest > 0) || !std::isfinite(Largest)) return DisplayRange;
    // For 0.0007 the decade is 0.0001 and the step 8 is the first to hold it, giving 0.0008. A
    // value of 0.00085 needs the step 10.
    const double decade = std::pow(10.0, std::floor(std::log10(double(Largest))));
    for (const double step : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0})
        // The float of a decade can lie a hair below the value it stands for.
        if (float(step * decade) >= Largest) return float(step * decade);
    return float(10 * decade);
}

TTraceScale TraceScale(float SignalRange, float ResultRange, float SignalZoom, float ResultZoom)
{
    TTraceScale s;
    const double signal = double(SignalRange) * SignalZoom;
    s.SignalMin = float(-1.1 * signal);
    s.SignalMax = float(1.1 * signal);
    s.SignalStep = NiceStepSize(2, float(signal));
    const double result = double(ResultRange) * ResultZoom;
    s.ResultMin = float(-0.1 * result);
    // The upper limit leaves room for the phase line above the curve: a result of 100 gives an
    // axis from -10 to 160, an offset of 140 and a height of 5.
    s.ResultMax = float(1.6 * result);
    s.ResultStep = NiceStepSize(4, float(result));
    s.PhaseOffset = float(1.4 * result);
    s.PhaseHeight = float(result / 20);
    return s;
}

std::vector<float> SOPhaseLine(int BlockCount, int DarkBlocks, float Height)
{
    std::vector<float> line;
    float h = -Height;
    for (int p = 1; p <= BlockCount; ++p) {
        // The sign turns once. With no dark blocks it turns at the first block, and with
        // BlockCount or more of them it never does.
        if (p == DarkBlocks + 1) h = -h;
        line.push_back(h);
    }
    return line;
}

std::vector<float> FOPhaseLine(int Count, int Cycles, int TicksPerCycle, float Height)
{
    std::vector<float> line;
    float h = Height;
    for (int c = 1; c <= Cycles; ++c) {
        // The turn comes before the cycle is filled, which makes the first one negative.
        h = -h;
        for (int t = 0; t < TicksPerCycle && int(line.size()) < Count; ++t)
            line.push_back(h);
    }
    return line;
}

int BlockLengthFor(int SamplesPerTick)
{
    // A third more than the analysed samples is acquired: 300 become 400.
    return int(Round(double(SamplesPerTick) * 4 / 3));
}
