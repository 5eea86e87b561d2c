#pragma once

#include "apps/Lorvex/stimulator.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The commands of the scan format (multifocal programs).
namespace ScanCmd {
constexpr uint8_t Alive = 0x90;
constexpr uint8_t Info = 0x91;
constexpr uint8_t StimBlock = 0x11;
constexpr uint8_t SeqHeader = 0x12;
constexpr uint8_t TestScreen = 0x13;
constexpr uint8_t SeqBytes = 0x14;
constexpr uint8_t Shifts = 0x15;
constexpr uint8_t FixText = 0x16;
constexpr uint8_t FixTextClear = 0x17;
constexpr uint8_t Run = 0x22;
constexpr uint8_t TestErg = 0x26;
constexpr uint8_t TimeShifts = 0x30;
constexpr uint8_t DarkSet = 0x31;
constexpr uint8_t LedProfile = 0x32;
constexpr uint8_t Visucam = 0x51;
constexpr uint8_t Geometry = 0x53;
constexpr uint8_t Class = 0x76;
constexpr uint8_t Ack = 0xF1;
constexpr uint8_t Stop = 0xFE;
} // namespace ScanCmd

// The log name of a scan command: its code and a short name.
QString ScanCmdName(uint8_t Code);

constexpr int ScanSegments = 241;
constexpr int ScanBlockSize = 36;
constexpr int ScanDarkSetSize = 31;
// The perimetry program's dark set: 8, 0 and 64 bits; its stimulus block names 58 segments.
constexpr int PerimetryDarkSetSize = 8;
constexpr uint8_t PerimetrySegments = 58;
constexpr int ScanAliveSize = 6;
constexpr int ScanClassSize = 12;
constexpr int ScanMaxChunk = 256;
// Room for the longest m-sequence's bytes.
constexpr int ScanMaxSequenceBytes = 8192;

// What the multifocal programs left with this side: the sequence and its timing, the segment
// shifts, the dark set, the stimulus block, the run state and the small settings.
struct TScanState
{
    bool HasHeader = false;
    uint8_t Repeat = 0;
    uint8_t FramesPerStep = 0; // n
    uint8_t Delta = 0;
    uint16_t SeqLength = 0; // L
    uint8_t LeadIn = 0;
    uint8_t Tail = 0;
    uint8_t HalfSteps = 0;
    uint8_t SokShift = 0;
    // Four lists of n frame marks.
    QByteArray Marks;
    // Frames added to every step after the marked ones (byte 9 + 4n of the header).
    uint8_t ExtraFrames = 0;
    QByteArray Sequence;
    std::array<int16_t, ScanSegments> Shifts{};
    std::array<uint8_t, ScanDarkSetSize> DarkSet{};
    bool WhiteOff = false;
    std::array<uint8_t, ScanBlockSize> Block{};
    bool HasBlock = false;
    QByteArray Geometry;
    // The screen geometry of 0x53: the field's zoom in percent and its signed shift in pixels.
    uint8_t Zoom = 100;
    int16_t XOff = 0;
    int16_t YOff = 0;
    QByteArray LedProfile;
    QByteArray TestErg;
    uint8_t Visucam = 0;
    bool TestScreen = false;
    QString FixText;
    bool Running = false;
    // The perimetry program programmed this side (its dark set or stimulus block).
    bool Perimetry = false;
    uint16_t StartStep = 0;
    uint8_t RunFlags = 0;
    // The clock's time of the run command.
    qint64 StartMs = 0;

    bool operator==(const TScanState &) const = default;
};

// The stimulator of the scan format: keeps what each command carries and answers it. A
// command it does not know, or data of the wrong size, gets the status 1 and changes nothing.
class TScanStimulator
{
public:
    TScanStimulator() { TimeShifts.fill(0); }

    TStimReply Handle(uint8_t Command, const QByteArray &Data, const TAliveInfo &Alive);
    // The break frame: stops as the stop command does.
    void Break() { Apply(ScanCmd::Stop, {}); }
    const TScanState &State() const { return m_state; }

    static QByteArray AliveData(const TAliveInfo &Alive);
    static TStimReply Ack(uint8_t Status = AckOk) { return {ScanCmd::Ack, QByteArray(1, char(Status))}; }

    // The 0x30 reply: one time shift per segment, in hundredths of a frame. The perimetry
    // program gets PerimetryTimeShift for every segment unless the shifts were given.
    std::array<uint8_t, ScanSegments> TimeShifts{};
    bool TimeShiftsGiven = false;
    uint8_t PerimetryTimeShift = 1;

private:
    bool Apply(uint8_t Command, const QByteArray &Data);

    TScanState m_state;
};
