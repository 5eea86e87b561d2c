#pragma once

#include "devices/amplifier/ampl_ctrl.h"

#include <QString>
#include <QStringList>

#include <optional>

class TPortData;
class TTestSet;

// Rules of the program editor's page "Step Controls" that do not depend on controls. Times in
// the edits are whole milliseconds; the step keeps seconds.

// "Action after load" of the step that shows the alarm timer's minutes.
constexpr int kOnLoadAlarmTimer = 3;

// The step's line in the editor's step list: names, group ("G-1" for none).
[[nodiscard]] QString StepListText(const TTestSet &Step);

// Pattern reversals count per second ("[rps]"), every other stimulus in hertz.
[[nodiscard]] QString StimRateUnit(int StimCode);
// Rate and cycle time as the page shows them; a measured rate with three decimals.
[[nodiscard]] QString StimRateText(float Rate);
[[nodiscard]] QString MeasuredRateText(float Rate);
[[nodiscard]] QString StimIntervalText(float Rate);
// "Samplefreq. / Dist.": in kHz and µs below a millisecond per sample, else in Hz and ms.
[[nodiscard]] QString SampleInfoText(double Rate, double Interval);
// The clear time in ms with one decimal; an entry that is no number clears nothing.
[[nodiscard]] QString ClearTimeText(float Seconds);
[[nodiscard]] float ClearTimeOfEntry(const QString &Text);

// The index of "Action after load", 0 for a mode the list does not hold.
[[nodiscard]] int OnLoadIndex(int AutoBioMode, int Count);
// The infrared camera's index: slots 1..20 that the list holds, else "Off".
[[nodiscard]] int IRCamIndex(int IRCam, int Count);
[[nodiscard]] int AlarmMinutesOfEntry(int Entered);

// The caption of the averages edit in an averaging mode (untranslated).
[[nodiscard]] QString AveragesCaption(int AvgMode);
// The upper limit of the averages entry: an offline average keeps every sweep in a slot.
[[nodiscard]] int MaxAverages(int AvgMode);
// The slots an averaging mode needs: one for auto (and for a mode that is none, which becomes
// auto), the averages up to 200 offline, 2..4 cycles repeated, two alternating.
void ApplyAveragerSlots(TTestSet &Step, int AvgMode);
[[nodiscard]] int RepeatedCycles(int Entered);

// A correlation window is kept only from before to and inside the sweep.
[[nodiscard]] bool CorrelationWindowFits(int FromMs, int ToMs, int SweepMs);
[[nodiscard]] int CorrelationThreshold(int Entered);

// The rejection level on a change of mode: 60 % of channel 1's range on the 1-2-5 series
// (absolute), else 90 % of the range.
[[nodiscard]] float ArtifactLevelForMode(bool Absolute, float Range);
// "Reject above:" and its level as volts or percent (caption untranslated).
[[nodiscard]] QString RejectAboveCaption(bool Absolute);
[[nodiscard]] QString RejectLevelText(bool Absolute, float Level);

// The detection window in whole ms: an end before the start means the sweep's end, and both
// ends lie inside the sweep.
struct TArtifactWindow
{
    int From = 0;
    int To = 0;
    bool operator==(const TArtifactWindow &) const = default;
};
[[nodiscard]] TArtifactWindow ClampArtifactWindow(int FromMs, int ToMs, int SweepMs);

// The pretrigger entered in ms: none for text that is no number or lies outside 0..4000 ms,
// else cut to whole even milliseconds.
[[nodiscard]] std::optional<int> PretriggerOfEntry(const QString &Text);
// Gives every other step of the current group the pretrigger; true when one changed.
[[nodiscard]] bool ApplyGroupPretrigger(TPortData &Record, const TTestSet &Step, int Ms);

// The plot time belongs to the group's master step (the current step without one) and goes to
// every step of the group.
void SetGroupPlotTime(TPortData &Record, TTestSet &Current, int Ms);

// The shadow step of the current step: the steps it matches (each number followed by a blank),
// the shadow kept (0 = off) and the message for an entered step that does not match.
struct TShadowCheck
{
    QString Matching;
    int Shadow = 0;
    QString Message;
    bool operator==(const TShadowCheck &) const = default;
};
[[nodiscard]] TShadowCheck CheckShadowStep(const TPortData &Record, int Shadow, bool Entered);

// The lines of the amplifier summary: header, then each channel with its range and band when
// it is active.
[[nodiscard]] QStringList AmplifierSummary(const TTestSet &Step, int ChannelCount);
// The amplifier dialog's channels into the step, range and band also into the group's master;
// true when the set of active channels changed.
[[nodiscard]] bool TakeAmplifierChannels(TPortData &Record, TTestSet &Step, const TAmplChannels &Channels);

// True when an electrode image is named that does not exist inside the base folder.
[[nodiscard]] bool ElectrodeImageMissing(const QString &BasePath, const QString &Image);
