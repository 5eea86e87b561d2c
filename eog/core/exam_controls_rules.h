#pragma once

#include <QString>
#include <QStringList>

class TEOGData;

// The rules of the EOG controls page and the user programs, as functions of their inputs: the
// controls are read into the record with the labelled range checks, the break information,
// the break entry shown, and the names of the user program slots.

// What the controls of the examination hold, as the operator left them.
struct TExamControlValues
{
    QString DarkTime, DarkAdapt, LPTime, LightTime, LightAdapt;
    QString SOPause; // the selected break entry
    QString FOCycles, FOTime;
    QString AltDurat, Vangle;
    bool SOEnabled = true;
    bool FOEnabled = false;
    bool VPerDeg = false;
};

struct TExamReadResult
{
    bool Ok = false;              // no value was out of range and an examination type is set
    bool ControlsChanged = false; // a duration, count, switch, break or the saccade time
    bool ViewChanged = false;     // the view angle or the volt-per-degree switch
};

// The label captions of the checked fields, untranslated.
namespace ExamCaptions {
inline constexpr const char *DarkTime = "Dark time incl. adaption [min]";
inline constexpr const char *DarkAdapt = "Dark adaption [min]";
inline constexpr const char *LPTime = "Light pre-adaption time [min]";
inline constexpr const char *LightTime = "Light time incl. adaption [min]";
inline constexpr const char *LightAdapt = "Light adaption [min]";
inline constexpr const char *SOPause = "Break duration  [s]";
inline constexpr const char *FOCycles = "Total number of cycles";
inline constexpr const char *FOTime = "Cycle time [s]";
inline constexpr const char *AltDurat = "Saccade time (1 jump)";
inline constexpr const char *Vangle = "View angle [deg]";
} // namespace ExamCaptions

// Reads Values into Record. Every field out of range is reset and named in a message, the
// others are still read. Without an examination type nothing is read.
TExamReadResult ReadExamValues(TEOGData &Record, const TExamControlValues &Values);

// The entries of the break selector and the one shown for a break: "20" when none is equal.
[[nodiscard]] const QStringList &SOPauseEntries();
[[nodiscard]] int SOPauseEntryIndex(int SOPause);

// The largest break that leaves the record's saccade time at least one block a minute; -1
// when none does.
[[nodiscard]] int LargestFittingBreak(TEOGData &Record);

// lbBreakDiff: the intro ticks' seconds when the break holds them, else empty.
[[nodiscard]] QString BreakInfoText(int IntroTicks, const QString &SaccadeText, const QString &BreakText);

// The saccade time and view angle as the controls show them.
[[nodiscard]] QString TwoDigitText(float Value);

// User program slots: the program name of slot n, the slot of a selector entry ("3: Kids"
// gives 3, 0 for none), the name an entry shows.
[[nodiscard]] QString UserProgramName(int Slot);
[[nodiscard]] int SlotOfEntry(const QString &Entry);
[[nodiscard]] QString ProgIdOfEntry(const QString &Entry);
