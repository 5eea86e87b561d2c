/*
 * Formats step settings as texts for the page and brings entries back into their permitted ranges.
 * Many functions only compute a value from their arguments; those that take a step or record by
 * non-const reference change it. Settings shared by a group are written to its master step first
 * and then spread with CopyMasterSettings, while the pretrigger is set step by step. Seconds are
 * compared as whole milliseconds, so that float rounding does not look like a change.
 */
#include "fullfield/recording/core/step_page_rules.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/files/path_names.h"
#include "common/translate/translate.h"
#include "devices/amplifier/ampl_channels.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/step_limits.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int kMaxIRCamSlot = 20;
// An offline average keeps every sweep in a slot of its own.
constexpr int kMaxOfflineAverages = TTestSet::MaxSlots;
constexpr int kMaxThreshold = 100; // %
constexpr float kPercentLevel = 0.9f;
constexpr float kAbsoluteShare = 0.6f;
constexpr int kMaxPreTriggerMs = 4000;
constexpr int kSummaryNameWidth = 13;

int Ms(float Seconds)
{
    // Rounding is needed because a float second value can lie just below the whole millisecond:
    // 0.02f times 1000 is slightly under 20 and would be cut to 19.
    return int(Round(double(Seconds) * 1000));
}
} // namespace

QString StepListText(const TTestSet &Step)
{
    // Group numbers below 1 are all shown as -1.
    const int group = Step.GroupNo() >= 1 ? Step.GroupNo() : -1;
    return Step.ShortName + QLatin1Char(' ') + Step.DescModifier + QStringLiteral(", G") + QString::number(group);
}

QString StimRateUnit(int StimCode)
{
    return StimCode == StepCode::PatternReversal || StimCode == StepCode::DartboardReversal ? QStringLiteral("[rps]")
                                                                                            : QStringLiteral("[Hz]");
}

QString StimRateText(float Rate)
{
    return FormatFloat(QStringLiteral("0.#####"), Rate);
}

QString MeasuredRateText(float Rate)
{
    return FormatFloat(QStringLiteral("0.###"), Rate);
}

QString StimIntervalText(float Rate)
{
    // Expects a rate other than 0, as the interval is its reciprocal: 4 gives 0.25.
    return FormatFloat(QStringLiteral("0.#####"), 1.0 / double(Rate));
}

QString SampleInfoText(double Rate, double Interval)
{
    // At 2000 Hz the interval is 0.0005 s and the text reads "2kHz, 500us"; an interval of exactly
    // 0.001 s already uses Hz and ms.
    if (Interval < 0.001)
        return FormatFloat(QStringLiteral("0.###"), Rate / 1000) + QStringLiteral("kHz, ") +
               FormatFloat(QStringLiteral("0.###"), Interval * 1e6) + QStringLiteral("us");
    return FormatFloat(QStringLiteral("0.###"), Rate) + QStringLiteral("Hz, ") +
           FormatFloat(QStringLiteral("0.###"), Interval * 1000) + QStringLiteral("ms");
}

QString ClearTimeText(float Seconds)
{
    return FormatFloat(QStringLiteral("#0.#"), double(Seconds) * 1000);
}

float ClearTimeOfEntry(const QString &Text)
{
    return float(StrToFloatDef(Text.trimmed(), 0) / 1000);
}

int OnLoadIndex(int AutoBioMode, int Count)
{
    return AutoBioMode >= 0 && AutoBioMode < Count ? AutoBioMode : 0;
}

int IRCamIndex(int IRCam, int Count)
{
    // Index 0 is "Off", so a list of 5 entries holds the slots 1 to 4.
    return IRCam >= 1 && IRCam <= kMaxIRCamSlot && IRCam < Count ? IRCam : 0;
}

int AlarmMinutesOfEntry(int Entered)
{
    // A negative entry becomes 0 rather than being refused.
    return std::clamp(Entered, 0, StepLimits::MaxAlarmMinutes);
}

QString AveragesCaption(int AvgMode)
{
    switch (AvgMode) {
    case StepAvgMode::Offline: return QStringLiteral("Offl.-averages (<=200)");
    case StepAvgMode::Repeat: return QStringLiteral("Averages/cycle");
    default: return QStringLiteral("Auto-averages");
    }
}

int MaxAverages(int AvgMode)
{
    return AvgMode == StepAvgMode::Offline ? kMaxOfflineAverages : StepLimits::MaxAverages;
}

// Sets the slot count to suit the mode passed in, which need not be the one stored in the step.
// Offline and repeat start from values already in the step, so Averages or the slots must be up to
// date before the call.
void ApplyAveragerSlots(TTestSet &Step, int AvgMode)
{
    switch (AvgMode) {
    case StepAvgMode::Offline:
        Step.SetSlotCount(std::min(Step.Averages, kMaxOfflineAverages));
        // Reading the count back keeps the averages and the slots equal when the limit has cut the
        // number.
        Step.Averages = Step.PSlots();
        break;
    // The present slot count is taken as the number of cycles, so a step coming from auto with one
    // slot gets the minimum.
    case StepAvgMode::Repeat: Step.SetSlotCount(RepeatedCycles(Step.PSlots())); break;
    case StepAvgMode::Alternate: Step.SetSlotCount(StepLimits::AlternateSlots); break;
    default:
        // Only this branch writes AvgMode; the others leave the step's mode as it is.
        Step.AvgMode = StepAvgMode::Auto;
        Step.SetSlotCount(1);
        break;
    }
}

int RepeatedCycles(int Entered)
{
    return std::clamp(Entered, StepLimits::MinRepeatCycles, StepLimits::MaxRepeatCycles);
}

bool CorrelationWindowFits(int FromMs, int ToMs, int SweepMs)
{
    return FromMs <= ToMs && ToMs <= SweepMs;
}

int CorrelationThreshold(int Entered)
{
    return std::clamp(Entered, 0, kMaxThreshold);
}

float ArtifactLevelForMode(bool Absolute, float Range)
{
    // The two results differ in unit: the absolute level is in the unit of Range, the other is a
    // share where 0.9 means 90 %. RejectLevelText therefore needs the same Absolute flag to show
    // the level correctly.
    return Absolute ? float(RoundTo125(double(kAbsoluteShare) * Range)) : kPercentLevel;
}

QString RejectAboveCaption(bool Absolute)
{
    return Absolute ? QStringLiteral("Reject above:") : QStringLiteral("Reject above: (100=off)");
}

QString RejectLevelText(bool Absolute, float Level)
{
    if (Absolute) return FormatVolts(3, Level);
    return QString::number(Round(double(Level) * 100)) + QLatin1Char('%');
}

TArtifactWindow ClampArtifactWindow(int FromMs, int ToMs, int SweepMs)
{
    // The end is replaced before both are clamped: 300 to 100 in a sweep of 250 ms first becomes
    // 300 to 250, then 250 to 250. SweepMs must not be negative, since std::clamp needs a lower
    // bound no greater than the upper one.
    if (ToMs < FromMs) ToMs = SweepMs;
    return {std::clamp(FromMs, 0, SweepMs), std::clamp(ToMs, 0, SweepMs)};
}

std::optional<int> PretriggerOfEntry(const QString &Text)
{
    int value = 0;
    if (!TryStrToInt(Text.trimmed(), value) || value < 0 || value > kMaxPreTriggerMs) return std::nullopt;
    // An odd value drops to the even one below: 125 becomes 124 and 1 becomes 0.
    return value - value % 2;
}

// Step itself is skipped, so its own pretrigger is not set here. Without a current group nothing
// changes and the result is false.
bool ApplyGroupPretrigger(TPortData &Record, const TTestSet &Step, int Ms)
{
    const TEvalGrp *group = Record.GetCurrentGroup();
    if (!group) return false;
    bool changed = false;
    for (int k = 0; k < group->StepCount; ++k) {
        TTestSet *other = Record.GetStep(group->StepNo[size_t(k)]);
        // The leading :: reaches the conversion function, because the parameter Ms hides its name.
        // Steps already at this whole millisecond are not written and do not count as changed.
        if (!other || other == &Step || ::Ms(other->PreTrigger()) == Ms) continue;
        other->SetPreTrigger(float(Ms) / 1000);
        changed = true;
    }
    return changed;
}

void SetGroupPlotTime(TPortData &Record, TTestSet &Current, int Ms)
{
    TTestSet *master = Record.GetMasterStep();
    (master ? *master : Current).SetPlotTime(float(Ms) / 1000);
    // Must follow the write to the master; copying earlier would spread the old plot time.
    Record.CopyMasterSettings();
}

// Entered tells a number typed by the user from one stored in the step: only a typed one can
// produce a message. In both cases a shadow that fails the check ends as 0.
TShadowCheck CheckShadowStep(const TPortData &Record, int Shadow, bool Entered)
{
    const int count = Record.GetStepCount();
    const int current = Record.CurrentStep;
    TShadowCheck check;
    for (int n = 1; n <= count; ++n)
        if (n != current && Record.StepsCompatible(current, n)) check.Matching += QString::number(n) + QLatin1Char(' ');
    // A stored shadow without any matching step is dropped before it is checked.
    if (check.Matching.isEmpty() && !Entered) Shadow = 0;
    if (Shadow != 0) {
        // The range is tested first, so StepsCompatible is asked only about step numbers that
        // exist.
        const bool inRange = Shadow >= 1 && Shadow <= count;
        if (!inRange || !Record.StepsCompatible(current, Shadow)) {
            // A typed number outside the range is switched off without a message; the message is
            // kept for an existing step whose parameters differ.
            if (Entered && inRange)
                check.Message = QStringLiteral("Step parameters differ - select another matching step!");
            Shadow = 0;
        }
    }
    check.Shadow = Shadow;
    return check;
}

QStringList AmplifierSummary(const TTestSet &Step, int ChannelCount)
{
    QStringList lines{TranslateText(QStringLiteral("Channel      Active Voltage/Bandpass [Hz]"))};
    const int mask = Step.GetChannelMask();
    // The clamp keeps the index inside AmplChannel, and a negative count leaves just the header
    // line.
    const int count = std::clamp(ChannelCount, 0, int(TTestSet::MaxAmplChannels));
    for (int c = 1; c <= count; ++c) {
        const TAmplChannel &channel = Step.AmplChannel[size_t(c - 1)];
        // Number, blank and name are padded to 13 characters. A longer text is not cut and moves
        // the rest of its line to the right.
        QString line = (QString::number(c) + QLatin1Char(' ') + channel.Name).leftJustified(kSummaryNameWidth, u' ');
        // Bit c - 1 stands for channel c, so mask 5 marks channels 1 and 3 as active.
        if (mask & (1 << (c - 1)))
            line += TranslateText(QStringLiteral("Yes    +/-")) + FormatVolts(3, channel.Range) + QLatin1Char(' ') +
                    FormatFloat(QStringLiteral("0.###"), channel.HPass) + QLatin1Char('-') +
                    FormatFloat(QStringLiteral("0.#"), channel.LPass) + QStringLiteral("Hz");
        else
            line += TranslateText(QStringLiteral("No"));
        lines << line;
    }
    return lines;
}

bool TakeAmplifierChannels(TPortData &Record, TTestSet &Step, const TAmplChannels &Channels)
{
    // Has to be read before the channels are overwritten, as the result compares it with the mask
    // after the update.
    const int oldMask = Step.GetChannelMask();
    for (size_t c = 0; c < Channels.size(); ++c)
        Step.AmplChannel[c] = Channels[c];
    Step.UpdateChannels();
    // Range and band of a group's channels are its master step's: every page filling copies them
    // from there, which would undo the change on any other step of the group.
    if (TTestSet *master = Record.GetMasterStep(); master && master != &Step) {
        for (size_t c = 0; c < Channels.size(); ++c) {
            // Only these three values go to the master; its channel names and active channels stay
            // its own.
            master->AmplChannel[c].Range = Channels[c].Range;
            master->AmplChannel[c].HPass = Channels[c].HPass;
            master->AmplChannel[c].LPass = Channels[c].LPass;
        }
        // Spreads the new range and band, so it has to come after the master has received them.
        Record.CopyMasterSettings();
    }
    return Step.GetChannelMask() != oldMask;
}

bool ElectrodeImageMissing(const QString &BasePath, const QString &Image)
{
    // An empty name means that no image is wanted and never counts as missing; the path is
    // resolved only for a name that is set.
    return !Image.isEmpty() && !QFileInfo::exists(ResolveInsideFolder(BasePath, Image));
}
