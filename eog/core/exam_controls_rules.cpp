/*
 * Reads the texts and switches of the examination controls into the record, and turns breaks and
 * program slot entries into the texts and indices the selectors use. ReadExamValues parses each
 * text with a fallback and compares it with the record; a difference is what leads to storing, the
 * range check and a change flag. The fit of the break is judged after the phases, the switches and
 * the saccade time are stored, because LargestFittingBreak tries its candidates on that same
 * record.
 */
#include "eog/core/exam_controls_rules.h"

#include "common/dialogs/message_routines.h"
#include "common/dialogs/range_checks.h"
#include "common/translate/translate.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <cmath>
#include <limits>

namespace {
QString Caption(const char *Text)
{
    return TranslateText(QLatin1String(Text));
}

bool CheckInt(int &Value, int Min, int Max, int Default, const char *Label)
{
    // ResetIntOutOfRange reports whether it had to reset, so the negation makes true mean that the
    // value was in range. The label is translated only here, which lets callers pass the
    // ExamCaptions constants as they are.
    return !ResetIntOutOfRange(Value, Min, Max, Default, Caption(Label));
}

// A phase entered as its total with the adaption: both are checked whenever either changed,
// and the adaption stays below the total, so the recorded time is never 0 minutes or less.
bool ReadPhase(int &Time, int &Adapt, const QString &TotalText, const QString &AdaptText, const char *TotalLabel,
               const char *AdaptLabel, bool &Changed)
{
    const int total = StrToIntDef(TotalText, 15);
    const int adapt = StrToIntDef(AdaptText, 5);
    // Time is held without the adaptation, so the entered total is compared with the sum. Record
    // values of 10 and 5 match the texts "15" and "5", and nothing is checked or flagged.
    if (total == Time + Adapt && adapt == Adapt) return true;
    bool ok = true;
    Time = total;
    // The total must be in range before the adaptation is checked, since it sets that upper limit.
    // A total of 15 allows 0 to 14; a total of 3 allows 0 to 2 and lowers the default from 5 to 0.
    ok &= CheckInt(Time, 1, 30, 15, TotalLabel);
    Adapt = adapt;
    ok &= CheckInt(Adapt, 0, Time - 1, 5 < Time ? 5 : 0, AdaptLabel);
    // Only now does Time become the recorded part: a total of 15 with an adaptation of 5 leaves
    // 10.
    Time -= Adapt;
    Changed = true;
    return ok;
}
} // namespace

TExamReadResult ReadExamValues(TEOGData &Record, const TExamControlValues &Values)
{
    TExamReadResult result;
    // Without an examination type nothing can be read.
    if (!Values.FOEnabled && !Values.SOEnabled) {
        ShowTranslatedMessage(QStringLiteral("No exam. type (FO, SO) selected, unable to continue"));
        return result;
    }
    // Each value below clears Ok when out of range.
    result.Ok = true;
    bool &changed = result.ControlsChanged;
    // The dark phase and its adaptation.
    result.Ok &= ReadPhase(Record.DarkTime, Record.DAdapt, Values.DarkTime, Values.DarkAdapt, ExamCaptions::DarkTime,
                           ExamCaptions::DarkAdapt, changed);
    // The pre-adaptation time.
    if (int lp = StrToIntDef(Values.LPTime, 0); lp != Record.GetLPAdapt()) {
        // The value is checked in the local variable first, so the setter receives the number that
        // is left after a possible reset.
        result.Ok &= CheckInt(lp, 0, 60, 0, ExamCaptions::LPTime);
        Record.SetLPAdapt(lp);
        changed = true;
    }
    // The light phase and its adaptation.
    int lightAdapt = Record.GetLAdapt();
    // The adaptation is reached through a getter and a setter, so ReadPhase works on a local copy
    // that is written back afterwards, changed or not.
    result.Ok &= ReadPhase(Record.LightTime, lightAdapt, Values.LightTime, Values.LightAdapt, ExamCaptions::LightTime,
                           ExamCaptions::LightAdapt, changed);
    Record.SetLAdapt(lightAdapt);
    // The break between sweeps.
    bool breakChanged = false;
    if (const int pause = StrToIntDef(Values.SOPause, 20); pause != Record.SOPause) {
        Record.SOPause = pause;
        result.Ok &= CheckInt(Record.SOPause, 0, 50, 20, ExamCaptions::SOPause);
        changed = breakChanged = true;
    }
    // The fast-oscillation cycles and their time.
    if (const int cycles = StrToIntDef(Values.FOCycles, 12); cycles != Record.Cycles) {
        Record.Cycles = cycles;
        result.Ok &= CheckInt(Record.Cycles, 2, 20, 12, ExamCaptions::FOCycles);
        changed = true;
    }
    if (const int time = StrToIntDef(Values.FOTime, 75); time != Record.CycleTime) {
        Record.CycleTime = time;
        result.Ok &= CheckInt(Record.CycleTime, 40, 120, 75, ExamCaptions::FOTime);
        changed = true;
    }
    // The examination types.
    if (Values.FOEnabled != Record.FOEnabled || Values.SOEnabled != Record.SOEnabled) changed = true;
    // Both switches must be stored after the comparison above, which needs the old values, and
    // before the break check below, which reads SOEnabled.
    Record.FOEnabled = Values.FOEnabled;
    Record.SOEnabled = Values.SOEnabled;
    // The saccade duration.
    if (const float saccade = float(StrToFloatDef(Values.AltDurat, 1.0)); saccade != Record.SaccadeTime) {
        Record.SaccadeTime = saccade;
        result.Ok &= !ResetFloatOutOfRange(Record.SaccadeTime, 1.0f, 3.0f, 1.5f, Caption(ExamCaptions::AltDurat));
        changed = breakChanged = true;
    }
    // A break that leaves less than a block a minute cannot be recorded: refused on the break.
    if (breakChanged && Record.SOEnabled) {
        // Reached only when the break or the saccade time changed. If at most 17 s fit, a break of
        // 20 passed its own range check but is refused here and becomes 17; if 30 s fit, a break
        // of 40 becomes 20. A result of -1 means that no break fits, and the break is then left
        // alone.
        const int largest = LargestFittingBreak(Record);
        if (largest >= 0 && Record.SOPause > largest)
            result.Ok &= CheckInt(Record.SOPause, 0, largest, 20 <= largest ? 20 : largest, ExamCaptions::SOPause);
    }
    // Text that is no number is out of every range.
    const float angle = float(StrToFloatDef(Values.Vangle, std::numeric_limits<double>::quiet_NaN()));
    // NaN equals nothing, so an unreadable angle never leaves here and goes on to the range check.
    // A changed switch alone also leads there, with the angle unchanged.
    if (Values.VPerDeg == Record.ShowVoltagePerDegree && angle == Record.Viewangle) return result;
    Record.Viewangle = angle;
    result.Ok &= !ResetFloatOutOfRange(Record.Viewangle, 1, 180, 30, Caption(ExamCaptions::Vangle));
    Record.ShowVoltagePerDegree = Values.VPerDeg;
    result.ViewChanged = true;
    return result;
}

const QStringList &SOPauseEntries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. SOPauseEntryIndex relies on "20" standing at index 3.
    static const QStringList entries{
        QStringLiteral("0"),  QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("25"),
        QStringLiteral("30"), QStringLiteral("35"), QStringLiteral("40"), QStringLiteral("45"), QStringLiteral("50")};
    return entries;
}

int SOPauseEntryIndex(int SOPause)
{
    const int index = int(SOPauseEntries().indexOf(QString::number(SOPause)));
    // A break of 25 gives index 4; one without an entry, such as 17, shows index 3.
    return index >= 0 ? index : 3;
}

int LargestFittingBreak(TEOGData &Record)
{
    // Written as a negated range so that a NaN saccade time is refused too, before the record is
    // touched.
    if (!(Record.SaccadeTime >= 1.0f && Record.SaccadeTime <= 3.0f)) return -1;
    const int kept = Record.SOPause;
    int largest = -1;
    for (int pause = 50; pause >= 0 && largest < 0; --pause) {
        // The candidate is written into the record because SettingsError and DerivedSizes judge
        // the record as a whole. Counting down from 50 makes the first fit the largest, and the
        // caller's break is put back after the loop.
        Record.SOPause = pause;
        if (Record.SettingsError().isEmpty() && Record.DerivedSizes().TicksPerMinute > 0) largest = pause;
    }
    Record.SOPause = kept;
    return largest;
}

QString BreakInfoText(int IntroTicks, const QString &SaccadeText, const QString &BreakText)
{
    const int intro = int(Round(IntroTicks * StrToFloatDef(SaccadeText, 1.0)));
    // Six intro ticks of 1.5 s take 9 s, so a break of 9 s or more shows the text and one of 8 s
    // shows nothing.
    if (StrToIntDef(BreakText, 20) < intro) return QString();
    return QStringLiteral("(") + QString::number(intro) + TranslateText(QStringLiteral("sec Intro-Ticks")) +
           QStringLiteral(")");
}

QString TwoDigitText(float Value)
{
    return FloatToStrF(double(Value), TFloatFormat::ffGeneral, 2, 0);
}

QString UserProgramName(int Slot)
{
    return QStringLiteral("User_") + QString::number(Slot);
}

int SlotOfEntry(const QString &Entry)
{
    const int slot = Entry.isEmpty() ? 0 : Entry.at(0).digitValue();
    // Only the first character counts. A character that is no digit gives -1 from digitValue and
    // so ends as 0, as do the digits 0 and 9.
    return slot >= 1 && slot <= 8 ? slot : 0;
}

QString ProgIdOfEntry(const QString &Entry)
{
    if (Entry.contains(TranslateText(QStringLiteral("Empty")))) return QString();
    const qsizetype colon = Entry.indexOf(QStringLiteral(": "));
    // The name starts after the first colon and space and is cut at 20 characters: "3: Kids" gives
    // "Kids". A later colon stays part of the name.
    return colon < 0 ? QString() : Entry.mid(colon + 2, 20);
}
