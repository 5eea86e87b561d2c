#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace mfwindows {

// The stimulator commands of the acquisition window (payload codes of both links).
namespace StimCmd {
constexpr uint8_t StimBlock = 0x11;
constexpr uint8_t TestScreen = 0x13;
constexpr uint8_t FixText = 0x16;
constexpr uint8_t FixTextClear = 0x17;
constexpr uint8_t TimeShifts = 0x30;
constexpr uint8_t Visucam = 0x51;
constexpr uint8_t Class = 0x76;
constexpr uint8_t AliveScan = 0x90;
constexpr uint8_t Info = 0x91;
constexpr uint8_t Alive = 0xF0;
constexpr uint8_t Ack = 0xF1;
} // namespace StimCmd

// The oldest stimulator software the window works with, and the version an LED stimulator
// reporting less is taken for.
constexpr uint16_t kMinStimVersion = 0x3191;
constexpr uint16_t kVisucamStimVersion = 0x3201;
constexpr int kStimSegments = 241;
constexpr int kFixTextChunk = 256;

// What an alive answer reports.
struct TStimAlive
{
    float FrameHz = 0;
    uint16_t Version = 0;
    uint16_t DevFlags = 0;
};

// The alive payload: Hz, hundredths, version (three-digit versions shifted left by 4), device
// flags (a high byte 0x55 counts as 0). Missing bytes read 0.
TStimAlive ParseStimAlive(const uint8_t *Data, int Count);
// An LED stimulator (flag 0x80) reports older versions than it runs.
uint16_t EffectiveStimVersion(uint16_t Version, uint16_t DevFlags);
// "3.20.0": one, two and one hexadecimal digits of the version's nibbles.
QString StimVersionText(uint16_t Version);

// How a stimulator kind routes its trigger to the A/D board.
enum class TTriggerRouting { Internal, HraSlo, Led };

// One stimulator kind: the flag it is reported and stored with, the name the selector shows,
// the largest samples per frame, the trigger routing and the operating-mode bit that offers it.
struct TMfStimKind
{
    uint16_t Flag;
    const char *Name;
    int MaxSamplesPerFrame;
    TTriggerRouting Routing;
    uint32_t OpModeBit;
};

constexpr int kMfStimKindCount = 7;
const std::array<TMfStimKind, kMfStimKindCount> &MfStimKinds();
// The kind of that name, or nullptr.
const TMfStimKind *FindMfStimKind(const QString &Name);

// The selector's items for the reported device flags under the operating-mode word, in table
// order; DartboardRefused tells that a reported dartboard was left out for the ERG switch.
QStringList OfferedStimDevices(uint16_t DevFlags, uint32_t OpModes, bool *DartboardRefused = nullptr);

// The class answer: a single blank when it starts with 0 or a blank, else up to 12 bytes up to
// the first 0, every control byte and every byte from 0x80 as "_?_" (it goes into an ini line).
QString ParseClassText(const uint8_t *Data, int Count);
// The information answer: the text up to its 0 byte or the end of the payload.
QString ParseInfoText(const uint8_t *Data, int Count);
// The two bytes of a payload as "System error (%s, %s)" takes them; missing bytes read 0.
QString PayloadByteHex(const uint8_t *Data, int Count, int Index);

// The 0x16 payloads of a fixation text: chunk length (16 bit) and up to 256 characters each; a
// chunk of exactly 256 is followed by another, so such a text ends with an empty chunk.
// Text holds the stimulator's code page bytes as Latin-1 characters; blanks and control bytes
// (up to 0x20) are trimmed from both ends. Nothing for a text empty then.
QList<QByteArray> FixTextChunks(const QString &Text);

} // namespace mfwindows
