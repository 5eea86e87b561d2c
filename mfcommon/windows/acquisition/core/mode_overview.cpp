/*
 * Derives from a stimulation mode what the acquisition window offers and shows: allowed
 * resolutions, curve and flash lengths, times, frequencies and the memo text. The functions keep
 * no state and work from the mode and the values passed in. ModeMemoText draws on FrameMarks and
 * FrameMs, and the times given to it and to RestTimeText are whole seconds as TotalTimeSeconds
 * returns them.
 */
#include "mfcommon/windows/acquisition/core/mode_overview.h"

#include "common/translate/translate.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

namespace mfwindows {

namespace {
bool Bit(uint32_t Word, int Index)
{
    // The range test comes first because shifting a 32-bit word by 32 or more is undefined; bits
    // outside the word read as 0.
    return Index >= 0 && Index < 32 && ((Word >> Index) & 1u) != 0;
}

QString Num(int64_t Value)
{
    return QString::number(Value);
}

double FrameMs(const TMfMode &Mode)
{
    const double ms = double(Mode.FramePeriod) * 1000.0;
    // A cycle-coded mode counts half the frame period as its frame, so flash lengths and the memo
    // show half the time.
    return Mode.IsCycleCoded() ? ms / 2 : ms;
}
} // namespace

TResolutionChoice ResolutionChoice(const TMfMode &Mode, uint16_t DevFlags, int Selected)
{
    TResolutionChoice choice;
    choice.Enabled.fill(true);
    const bool led = (DevFlags & kDevLedStimulator) != 0;
    // The finest resolution needs a kernel order below the second, MGrad of at least 8 and a
    // stimulator other than the LED one.
    choice.Enabled[kResolution241] = (Mode.Code & MfCode::KernelMask) < MfCode::KernelSecond && Mode.MGrad >= 8 && !led;
    choice.Enabled[kResolution103] = !(led && Mode.IsCycleCoded());
    choice.Selected = Selected;
    // With the LED stimulator and a cycle-coded mode items 5 and 6 are both off, so a selection of
    // 6 moves down to 4. A selection outside the list is passed on unchanged.
    if (Selected >= 0 && Selected < kResolutionItems && !choice.Enabled[size_t(Selected)]) {
        int below = Selected - 1;
        while (below > 0 && !choice.Enabled[size_t(below)])
            --below;
        choice.Selected = std::max(below, 0);
        choice.Moved = true;
    }
    return choice;
}

QStringList CurveLengthItems(const TMfMode &Mode)
{
    // A flicker mode has one step as its sweep, so there is just one length to choose.
    if (Mode.Code & MfCode::Flicker)
        return {TranslateText(QStringLiteral("1 Sweep = ")) + Num(Round(double(Mode.StepDuration) * 1000)) +
                QStringLiteral("ms")};
    QStringList items;
    const QString frames = TranslateText(QStringLiteral("Frames"));
    // With KernelSteps 2, StimBlockLen 2 and RepCount 2, k runs from 2 to 4 and the items are 4, 6
    // and 8 frames. A product below 2 gives an empty list.
    for (int k = 2; k <= Mode.KernelSteps * Mode.StimBlockLen; ++k) {
        const int count = Mode.RepCount * k;
        items << Num(count) + QLatin1Char(' ') + frames + QStringLiteral(" = ") +
                     Num(Round(count * double(Mode.FramePeriod) * 1000)) + QStringLiteral("ms");
    }
    return items;
}

int TotalTimeSeconds(const TMfMode &Mode, int BioLength, float SamplePeriod)
{
    const int seconds = int(Round(double(BioLength) * double(SamplePeriod)));
    // Doubling after the rounding keeps the total even, so RestTimeText can halve it without loss.
    return Mode.Code == kModeLedNonLinearity ? 2 * seconds : seconds;
}

QString TotalTimeText(int Seconds)
{
    const QString two = QStringLiteral("00");
    return TranslateFormat(QStringLiteral("Total: %s:%s"),
                           {FormatFloat(two, Seconds / 60), FormatFloat(two, Seconds % 60)});
}

QString SampleDistText(float SamplePeriod)
{
    return FormatFloat(QStringLiteral("0.00"), double(SamplePeriod) * 1000) + QStringLiteral(" ms");
}

QString SampleFreqText(int SamplesPerFrame, float FrameRate)
{
    return Num(Round(double(SamplesPerFrame) * double(FrameRate))) + QStringLiteral(" Hz");
}

QString FrameFreqText(float FrameRate)
{
    return FormatFloat(QStringLiteral("#.00"), double(FrameRate)) + QStringLiteral(" Hz");
}

QString FrameMarks(const TMfMode &Mode)
{
    if (Mode.IsCycleCoded()) return QStringLiteral("101010");
    QString marks;
    for (int r = 0; r < Mode.RepCount; ++r)
        for (int k = 1; k <= Mode.StimBlockLen; ++k) {
            // In this mode a frame is marked when its bit is set in the lower or in the upper 16
            // bits of StimS1; bit 0 and bit 16 both belong to frame 1.
            if (Mode.Code == kModeSok)
                marks += Bit(Mode.StimS1, k - 1) || Bit(Mode.StimS1, k + 15) ? QLatin1Char('1') : QLatin1Char('0');
            else if (Bit(Mode.StimS0, k - 1))
                marks += QLatin1Char('G');
            else
                marks += Bit(Mode.StimS1, k - 1) ? QLatin1Char('1') : QLatin1Char('0');
        }
    return marks;
}

QString ModeMemoText(const TMfMode &Mode, int TotalSeconds)
{
    QString text;
    if (Mode.Code & MfCode::User) text += QStringLiteral("**** Usermode ****\r\n");
    if (Mode.Code & MfCode::VEP) text += QStringLiteral("VECP/");
    if (Mode.Code & MfCode::ERG) text += QStringLiteral("MERG/");
    text += Mode.Name;
    if (Mode.Code & MfCode::Flicker) {
        // Four frames of 1/60 s give 15 Hz; a period of 0 shows 0 instead of dividing by it.
        const double period = double(Mode.StimBlockLen) * double(Mode.FramePeriod);
        text += QStringLiteral("\r\nFrequency: ") + FormatFloat(QStringLiteral("0.#"), period > 0 ? 1 / period : 0) +
                QStringLiteral("Hz");
    }
    text += QStringLiteral("\r\nSeq.: ") + Num(Mode.SeqLen) + QLatin1Char('x');
    if (Mode.IsCycleCoded()) {
        text += Num(6 * Mode.StimBlockLen);
    } else {
        // The repetition factor is left out when it is 1, so the line reads SeqLen x StimBlockLen.
        if (Mode.RepCount != 1) text += Num(Mode.RepCount) + QLatin1Char('x');
        text += Num(Mode.StimBlockLen);
    }
    text += QStringLiteral("\r\nSeq1: ") + FrameMarks(Mode);
    text += QStringLiteral("\r\nFrame Length: ") + FormatFloat(QStringLiteral("0.##"), FrameMs(Mode)) +
            QStringLiteral("ms");
    text += QStringLiteral("\r\nTotal Length: ") + Num(TotalSeconds) + QStringLiteral("s");
    return text;
}

QStringList FlashLengthItems(const TMfMode &Mode)
{
    QStringList items;
    for (int k = 1; k <= 10; ++k)
        items << Num(k * 10) + QStringLiteral("% (") + FormatFloat(QStringLiteral("0.0"), FrameMs(Mode) / 10 * k) +
                     QStringLiteral("ms)");
    return items;
}

QString RestTimeText(const TMfMode &Mode, int TotalSeconds, int Remaining, int BioLength, int HalfState)
{
    int seconds = 0;
    if (Remaining != -1 && BioLength > 0) {
        const bool halves = Mode.Code == kModeLedNonLinearity;
        const int total = halves ? TotalSeconds / 2 : TotalSeconds;
        // The product is taken in 64 bits, as seconds times samples can exceed an int.
        seconds = int(int64_t(total) * Remaining / BioLength);
        // While the first half runs the whole second half is still to come: with 120 s in total
        // and half the samples of the first half left, 30 + 60 = 90 s show as 01:30.
        if (halves && HalfState == 0) seconds += total;
    }
    const QString two = QStringLiteral("00");
    return TranslateText(QStringLiteral("Rest")) + QStringLiteral(": ") + FormatFloat(two, seconds / 60) +
           QLatin1Char(':') + FormatFloat(two, seconds % 60);
}

} // namespace mfwindows
