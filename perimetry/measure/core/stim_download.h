#pragma once

#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "platform/delphi/tcolor.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

struct TMfMode;

namespace perimetry {

// The commands of the perimetry acquisition window to the stimulation computer and the codes
// of its replies.
namespace PerCmd {
constexpr uint8_t Pattern = 17; // C_PATTERN
constexpr uint8_t PrgMode = 18; // C_PRGMODE
constexpr uint8_t Calibrt = 19; // C_CALIBRT
constexpr uint8_t SetMSeq = 20; // C_SETMSEQ
constexpr uint8_t SetDist = 21; // C_SETDIST
constexpr uint8_t Start = 34;   // C_START
constexpr uint8_t StrList = 48; // C_STRLIST, and its reply
constexpr uint8_t OffList = 49; // C_OFFLIST
constexpr uint8_t Class = 118;  // reply: the stimulator's class text
constexpr uint8_t AliveScan = 144;
constexpr uint8_t Info = 145;  // reply: an information text
constexpr uint8_t Alive = 240; // C_ALIVE, and its reply
constexpr uint8_t Ack = 241;   // reply: acknowledge code
constexpr uint8_t Break = 254; // C_BREAK
constexpr uint8_t BreakFrame = 255;
} // namespace PerCmd

// The oldest stimulator software the perimetry program works with.
constexpr uint16_t kMinPerimetryStimVersion = 0x3170;
constexpr int kStimSegments = 241;
constexpr int kDartSegments = 58;
constexpr int kPatternBytes = 36;
constexpr int kOffListBytes = 10;
constexpr int kDistBytes = 482;
constexpr int kAliveBytes = 6;
constexpr int kClassBytes = 12;
// Pauses of the download, in ms.
constexpr int kPatternPauseMs = 200;
constexpr int kSeqBlockPauseMs = 200;
constexpr int kSeqHeaderPauseMs = 500;
constexpr int kTestInitPauseMs = 500;

// The stimulator devices of the program: mask and name, in table order.
struct TPerimetryDevice
{
    uint16_t Mask;
    const char *Name;
};
const std::array<TPerimetryDevice, 7> &PerimetryDevices();
// The mask of the device of that name; 0 for a name not in the table.
uint16_t PerimetryDeviceMask(const QString &Name);
// The device list the window offers: "CRT Hexagons" in test mode, "CRT Dartboard" when the
// stimulator reports 0x0100.
QStringList OfferedPerimetryDevices(uint16_t DevFlags, bool TestMode);

// C_PRGMODE: repeat count, block length L, segment delta, sequence length, lead-in, tail and
// half-second steps, the SOK shift, then the four frame lists of L bytes (bits 0.. and 16.. of
// StimS1, then of StimS0) and one byte left 0.
QByteArray ProgramModeData(const TMfMode &Mode);
// C_OFFLIST: 8, 0 and the 64 bits of the dark-segment set, low byte first.
QByteArray OffListData(uint64_t DarkSet);

// What C_PATTERN is made of.
struct TPatternInput
{
    uint16_t Device = 0; // 0: none selected
    TColor Light = 0xFFFFFF;
    TColor Dark = 0;
    TColor Background = 0;
    TColor Fixation = 0xFF;
    bool Edges = false;
    bool PatternType1 = false;
    bool Numbers = false;
    int SloInput = 1;
    int SloOutput = 2;
    bool SloRgbSync = false;
    mfwindows::TFixType FixType = mfwindows::TFixType::Cross;
    bool Blinking = false;
    float FixSize = 1.0f; // degrees
    float ViewAngle = 0;
    bool RightEye = true;
    int HraLineOffset = 0;
    int StimBsRes = 1;
};
QByteArray PatternData(const TPatternInput &In);
// Byte 23: 5, or a cross's size ÷ view angle × 100 and a dot's × 50, rounded, modulo 101.
uint8_t FixationSizeByte(mfwindows::TFixType Type, float SizeDeg, float ViewAngle);
// The display flags the recording keeps: 1 edges, 2 numbers, 4 pattern type 1.
uint8_t PatternDisplayFlags(const TPatternInput &In);

// The class reply: "not set" when it starts with 0 or a blank, else its characters with every
// control byte and every byte above 127 as "_?_".
QString PerimetryClassText(const uint8_t *Data, int Count);

// The monitor sizes of the "Field Of View" group and their screen heights in mm; 0 for "Usr".
const QStringList &MonitorSizes();
int MonitorScreenHeight(const QString &Size);
// Degrees from the screen's centre to its edge.
double ViewAngleOf(double ScreenHeight, double EyeDistance);

// The curve-length entries: n x R frames for n = 2 .. round(1.5 x V x L), with their
// lengths in ms; and the entry nearest to Ms (the first of equal distance).
struct TCurveEntry
{
    int Frames = 0;
    int Ms = 0;
};
QList<TCurveEntry> CurveLengthEntries(int RepCount, int BlockLen, int KernelSteps, double FrameTime);
int NearestCurveEntry(const QList<TCurveEntry> &Entries, int Ms);

} // namespace perimetry
