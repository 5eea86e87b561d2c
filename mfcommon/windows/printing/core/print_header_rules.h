#pragma once

#include <QString>

#include <cstdint>

namespace mfwindows {

// The texts of the printout header that follow from the recording alone.

// "SLO", "Monitor", "SLO Rodenstock" ... by the stimulator device code; "unknown" otherwise.
[[nodiscard]] QString PrintDeviceText(uint16_t Code);
// "", "/ Cross", "/ Dot", "/ Target lines", "/ Text" for 0..4; empty for any other type.
[[nodiscard]] QString PrintFixationTypeText(int Type);
// "<low>Hz-<high>Hz": a low corner below 1 Hz with up to two significant digits, else both
// rounded to whole hertz.
[[nodiscard]] QString PrintCutOffsText(float Low, float High);
// A label's text from the second character after its first ":" (from its second character
// when it has none).
[[nodiscard]] QString TextAfterColon(const QString &Text);
// The text after the first ": ", at most 100 characters; the whole text when it has none.
[[nodiscard]] QString TextAfterColonBlank(const QString &Text);
// A memo on one line: line feeds dropped, carriage returns as blanks.
[[nodiscard]] QString MemoOnOneLine(const QString &Memo);

// The stimulus column's value texts of a recording, row by row (6 rows; the dartboard leaves
// the sixth empty).
struct TStimulusColumnIn
{
    uint32_t ModeCode = 0;
    uint16_t Device = 0;
    int Segments = 0;
    float ViewAngle = 0;
    float Distortion = 1;
    int Pattern = 0;
    float PatternPercent = 0;
    int FixSegment = 0;
    int FixType = 0;
    QString StimColors;
};
struct TStimulusColumn
{
    QString Labels[6];
    QString Values[6];
};
// Labels untranslated.
[[nodiscard]] TStimulusColumn PrintStimulusColumn(const TStimulusColumnIn &In);

} // namespace mfwindows
