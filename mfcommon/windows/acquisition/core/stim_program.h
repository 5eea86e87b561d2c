#pragma once

#include "platform/delphi/tcolor.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <span>

struct TMfMode;

namespace mfwindows {

// The programming and run commands of the stimulation computer.
namespace StimProg {
constexpr uint8_t SeqHeader = 0x12;
constexpr uint8_t SeqBytes = 0x14;
constexpr uint8_t SegShifts = 0x15;
constexpr uint8_t DarkMask = 0x31;
constexpr uint8_t LedProfile = 0x32;
constexpr uint8_t Geometry = 0x53;
constexpr uint8_t Start = 0x22;
constexpr uint8_t TestErg = 0x26;
constexpr uint8_t Stop = 0xFE;
constexpr uint16_t GeometryFlagVersion = 0x4030;
constexpr uint16_t WhiteOffVersion = 0x3204;
constexpr uint16_t DartboardDevice = 0x100;
constexpr uint32_t SokCode = 0x1201;
constexpr int SeqChunk = 256;
constexpr int ShiftBytes = 482;
constexpr int DarkMaskBytes = 31;
constexpr int StimBlockBytes = 36;
// Start flags: a bio signal without sequence, and additionally without any pattern.
constexpr uint8_t StartBio = 0x80;
constexpr uint8_t StartDark = 0x40;
} // namespace StimProg

using TSegmentSet = std::array<uint8_t, StimProg::DarkMaskBytes>; // bit s: segment s

// The flash devices take flicker and flash values where the monitors take geometry.
constexpr bool IsFlashDevice(uint16_t Device)
{
    return Device == 0x80 || Device == 0x200;
}

// A value as whole part and hundredths, both from the value rounded to hundredths.
struct TWholeHundredths
{
    uint8_t Whole;
    uint8_t Hundredths;
};
TWholeHundredths WholeAndHundredths(double Value);

// The sequence header: counts, lead-in and tail steps and the frame marks of a step, 10 + 4n
// bytes for n frames per step; byte 9 + 4n carries a user mode's extra frames.
QByteArray SequenceHeader(const TMfMode &Mode);
// The same block for either layout of the frame marks: BitPlanes gives the four planes (S1 of
// frames 0..15 and 16..31, then S0 alike), else one byte a frame (2 for an S0 mark, else the S1
// mark); ExtraFrames goes into byte 9 + 4n.
QByteArray SequenceBlock(const TMfMode &Mode, bool BitPlanes, int ExtraFrames);
// The sequence bytes in chunks of at most 256 after length and offset; a last chunk of exactly
// 256 bytes is followed by an empty one.
QList<QByteArray> SequenceChunks(const TMfMode &Mode);
// The segments' start offsets, signed 16 bit, in 482 bytes.
QByteArray SegmentShiftsData(const TMfMode &Mode);
QByteArray DarkMaskData(const TSegmentSet &Dark, bool WhiteOff, uint16_t Version);
// Zoom and offsets of the stimulator screen; a zoom outside 25..100 goes as 100.
QByteArray ScreenGeometryData(int Zoom, int XOff, int YOff, uint16_t Version);
// Fix and R0..R6 of an LED profile, each to 7 bits but the first.
QByteArray LedProfileData(int Fix, const std::array<int, 7> &Rings);
QByteArray StartData(int Step, uint8_t Flags);
QByteArray TestErgData(uint16_t Device, double FrameHz, int FramesPerSweep, int Sweeps, bool FullField);

// Fixation types in the order of the type group, and their codes on the wire.
enum class TFixType { Off = 0, Dot = 1, Lines = 2, Cross = 3, Text = 4 };
uint8_t FixTypeCode(TFixType Type);
// The fixation entry a stored type code selects: 1 Cross, 2 Dot, 3 Lines; any other code is
// taken as the entry's index.
int FixTypeItemOfCode(int Code);
// The size byte of a dot or cross from its size in degrees and the screen's half height and
// eye distance in millimetres; 5 when the size does not apply or the angle is too small.
uint8_t FixSizeByte(TFixType Type, bool SizeEnabled, double SizeDeg, double ScreenHeight, double EyeDistance);

// What the stimulus block is made of.
struct TStimBlockInput
{
    uint16_t Device = 0; // flag word of the selected device; 0: none selected
    bool CycleCoded = false;
    bool PatternMode = false;
    int Pattern = 2;
    int Resolution = 0;
    TColor Light = 0xFFFFFF;
    TColor Dark = 0;
    TColor Background = 0;
    TColor Fixation = 0xFF;
    bool Edges = false;
    bool SecondHalf = false;
    bool PatternType1 = false;
    bool Numbers = false;
    bool DistortionAllowed = true;
    double Distortion = 4.0;
    double FlickerHz = 0;
    bool LedSelected = false;
    int FlashLength = 0; // item index + 1, 0 with nothing to choose
    int SloInput = 1;
    int SloOutput = 2;
    bool SloRgbSync = false;
    TFixType FixType = TFixType::Cross;
    bool Blinking = false;
    uint8_t FixSize = 5;
    int FixSegment = 0; // 0: free position
    int SegCount = 1;
    double FixX = 0;
    double FixY = 0;
    int DistortionCentre = 1;
    int HraLine = 0;
    int CombGap = 0;
    int ScreenRes = 1;
    uint16_t Version = 0;
};
uint8_t StimPatternCode(const TStimBlockInput &In);
QByteArray StimBlockData(const TStimBlockInput &In);

} // namespace mfwindows
