#pragma once
#include "common/log/log_levels.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The Ganzfeld's text protocol as functions over texts and bytes: the command line, the reply
// line parser, and the reading of the identification.

// The Ganzfeld's log level.

// Capability bits of the device's answer to "K", and the two the program adds.
namespace G380Caps {
constexpr uint32_t XenonFlash = 1u << 0;
constexpr uint32_t AmberLeds = 1u << 1;
constexpr uint32_t RedBlueLeds = 1u << 2;
constexpr uint32_t HalogenBackground = 1u << 3;
constexpr uint32_t NoColourFilter = 1u << 4;
constexpr uint32_t GreenLeds = 1u << 6;
constexpr uint32_t LedConfig393 = 1u << 7;
constexpr uint32_t LedConfig200 = 1u << 8;
constexpr uint32_t FullColourMode = 1u << 9;
constexpr uint32_t FlickerMode = 1u << 10;
constexpr uint32_t UVLed = 1u << 11;
constexpr uint32_t DualColourPrograms = 1u << 12;
constexpr uint32_t MultiflashMode = 1u << 16;
constexpr uint32_t FourthXenonStep = 1u << 17;
// The background command "L=W," + level takes a further field: the dim-up time in ms.
constexpr uint32_t DimUp = 1u << 18;
constexpr uint32_t LILSMode = 1u << 19;
constexpr uint32_t MultistepMode = 1u << 23;
constexpr uint32_t OldModel = 1u << 24;
constexpr uint32_t DeviceMask = 0xFFFFFF;
} // namespace G380Caps

// Longest command text: "ZQ", the text and CR stay within the device's 128 characters.
constexpr int G380MaxCommandText = 125;

// The text of one command: trimmed, every control character (below 32 and 127) removed and
// cut to G380MaxCommandText, so that one call can never become two device commands.
struct TG380CommandText
{
    QString Text;
    QList<int> ControlCodes; // the codes removed, in order
    int Cut = 0;             // characters cut from the end
};
TG380CommandText CleanG380CommandText(const QString &Text);
// "ZQ" + text + CR.
QByteArray G380CommandLine(const QString &CleanText);

// The reply framing: CR LF text CR LF. Bytes outside such a frame are dropped, and so is an
// empty frame, which could not be told from the end of an unframed line.
class TG380LineParser
{
public:
    // True when Byte completed a line, which is then in Line().
    bool Feed(uint8_t Byte);
    const QString &Line() const { return m_line; }
    int State() const { return m_state; }
    void Reset();

private:
    int m_state = 1;
    QByteArray m_bytes;
    QString m_line;
};

// The bytes of a received block as the byte dump shows them: CR as "\" and LF as "n".
QString G380DumpText(const uint8_t *Data, int Count);

// The three digits at positions 4-6 ("GFG381" gives 381); 380 for a shorter text.
int G380ModelNumber(const QString &Identification);
// The six digits two characters after the first "," as a number (yymmdd); 0 when they are
// not a number.
int G380FirmwareDate(const QString &Identification);
// The reply to "K" as the capability word; 0 when it is not hexadecimal.
uint32_t G380ParseCapabilities(const QString &Reply);

// Mantissa and decade code of an intensity: 25000 gives 2 and 0, 7 gives 7 and 4.
struct TG380Decade
{
    int Mantissa;
    int Code;
};
TG380Decade SplitDecade(int Value);

// Bits 24-27 of a flash word, 1 when they are 0.
int G380FlashStep(uint32_t FlashWord);
// The colour letters of the seven LED colours in index order 1..7.
inline constexpr char G380ColourLetters[] = "WGOKBRU";
// "Blue (470 nm)" and the others; "?" for a letter without a name.
QString G380LedColourName(QChar Letter);
