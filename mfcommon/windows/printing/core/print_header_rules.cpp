/*
 * Builds the header texts of a printout from plain values, without access to a record or a page.
 * PrintStimulusColumn puts the stimulus rows together from the device and fixation texts and the
 * rounded numbers. The remaining functions format the filter corners and cut label or memo texts
 * down to what is printed. No state is shared, so they can be called in any order.
 */
#include "mfcommon/windows/printing/core/print_header_rules.h"

#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

namespace mfwindows {

namespace {

constexpr uint32_t kPatternMode = 0x2000;
constexpr uint16_t kDartboard = 0x100;

QString Rounded(double Value)
{
    // Halves go to the even neighbour: 2.5 becomes "2" and 3.5 becomes "4".
    return QString::number(Round(Value));
}

} // namespace

QString PrintDeviceText(uint16_t Code)
{
    // 0x1F is tested before the monitors it would otherwise fall among.
    if (Code == 0x1F) return QStringLiteral("SLO");
    if (Code < 0x10) return QStringLiteral("Monitor");
    switch (Code) {
    case 0x10: return QStringLiteral("SLO Rodenstock");
    case 0x20: return QStringLiteral("HRA Heidelberg");
    case 0x40: return QStringLiteral("LED Ganzfeld 1");
    case 0x80: return QStringLiteral("LED Stimulator");
    case 0x100: return QStringLiteral("Monitor Dartboard");
    case 0x200: return QStringLiteral("LED Ganzfeld 2");
    default: return QStringLiteral("unknown");
    }
}

QString PrintFixationTypeText(int Type)
{
    switch (Type) {
    case 1: return QStringLiteral("/ Cross");
    case 2: return QStringLiteral("/ Dot");
    case 3: return QStringLiteral("/ Target lines");
    case 4: return QStringLiteral("/ Text");
    default: return QString();
    }
}

QString PrintCutOffsText(float Low, float High)
{
    // Whole hertz would turn a corner of 0.3 into 0. A range of 0.5 to 100 reads "0.5Hz-100Hz",
    // while a low corner of exactly 1 is already rounded.
    const QString low = Low < 1 ? FloatToStrF(Low, TFloatFormat::ffGeneral, 2, 0) : Rounded(Low);
    return low + QStringLiteral("Hz-") + Rounded(High) + QStringLiteral("Hz");
}

QString TextAfterColon(const QString &Text)
{
    // The character after the colon is skipped whatever it is: "Eye: OD" gives "OD", but "Eye:OD"
    // gives "D". Without a colon indexOf is -1, so the text starts at position 1.
    return Text.mid(Text.indexOf(QLatin1Char(':')) + 2);
}

QString TextAfterColonBlank(const QString &Text)
{
    // Colon and blank must stand together here, so "Eye:OD" comes back whole.
    const int at = Text.indexOf(QStringLiteral(": "));
    return at < 0 ? Text : Text.mid(at + 2, 100);
}

QString MemoOnOneLine(const QString &Memo)
{
    QString text = Memo;
    // A CR LF pair thus leaves one blank, and a line feed alone leaves none.
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

TStimulusColumn PrintStimulusColumn(const TStimulusColumnIn &In)
{
    TStimulusColumn c;
    const bool pattern = (In.ModeCode & kPatternMode) != 0;
    const char *labels[6] = {
        "Device:", "Resolution:", "View Angle:", pattern ? "Dist/Patt:" : "Distortion:", "Fixation:", "Sim. colors"};
    for (int i = 0; i < 6; ++i)
        c.Labels[i] = QString::fromLatin1(labels[i]);
    c.Values[0] = PrintDeviceText(In.Device);
    c.Values[2] = Rounded(In.ViewAngle) + QStringLiteral("deg");
    const QString fixType = PrintFixationTypeText(In.FixType);
    // The dartboard device is treated specially only in pattern mode; otherwise it gets the plain
    // texts at the end.
    if (pattern && In.Device == kDartboard) {
        c.Values[1] = QStringLiteral("60 Segments");
        c.Values[3] = QStringLiteral("Dartboard");
        // Drops the leading "/ ", as nothing stands before the fixation type here. An empty type
        // stays empty.
        c.Values[4] = fixType.mid(2);
    } else if (pattern) {
        c.Values[1] = QString::number(In.Segments) + QStringLiteral(" Segments");
        // Distortion 4, pattern 2 and 50 percent read "1:4/P2/D50%"; the last part is left out at
        // 0 percent.
        c.Values[3] =
            QStringLiteral("1:") + Rounded(In.Distortion) + QStringLiteral("/P") + QString::number(In.Pattern);
        if (In.PatternPercent != 0)
            c.Values[3] +=
                QStringLiteral("/D") + FormatFloat(QStringLiteral("0"), In.PatternPercent) + QStringLiteral("%");
        // FixSegment counts as the centre when as many numbers lie below it, from 0, as above it:
        // 30 of 61. An even segment count has no such number.
        c.Values[4] = (2 * In.FixSegment == In.Segments - 1
                           ? QStringLiteral("Centered")
                           : QStringLiteral("Seg.") + QStringLiteral(" ") + QString::number(In.FixSegment)) +
                      QStringLiteral(" ") + fixType;
        c.Values[5] = In.StimColors;
    } else {
        c.Values[1] = QString::number(In.Segments) + QStringLiteral(" Segments");
        c.Values[3] = QStringLiteral("1 : ") + Rounded(In.Distortion);
        c.Values[4] = QStringLiteral("Seg ") + QString::number(In.FixSegment) + fixType;
        c.Values[5] = In.StimColors;
    }
    return c;
}

} // namespace mfwindows
