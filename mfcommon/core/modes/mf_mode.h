#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Room of each form of an m-sequence: the longest order (13) has 8192 positions, and cycle-
// coded modes read 1050 positions of a shorter one, zero beyond its generated part.
constexpr int kSeqCapacity = 8500;

// Steps of one sequence cycle of the cycle-coded modes, whose segments flicker with cycle
// counts near it.
constexpr int kCycleSeqLen = 1050;

// One m-sequence in both forms. Position k of the sequence is Bits[k] (0 or 1) and bit k mod 8
// (least significant first) of Bytes[k div 8], as the stimulator receives it.
struct TMSequence
{
    std::array<uint8_t, kSeqCapacity> Bytes{};
    std::array<uint8_t, kSeqCapacity> Bits{};
};

// The kernel rows of a mode: eight rows of five values (a sequence offset key, the key of its
// child, further keys).
using TKernelRows = std::array<std::array<int32_t, 5>, 8>;

// Bits of the mode code word.
namespace MfCode {
constexpr uint32_t OpTypeMask = 0x7; // 1 mfERG, 2 mfVEP
constexpr uint32_t ERG = 0x1;
constexpr uint32_t VEP = 0x2;
constexpr uint32_t User = 0x8;
constexpr uint32_t VariantMask = 0xF0;
constexpr uint32_t KernelMask = 0x700;
constexpr uint32_t KernelFirst = 0x100;
constexpr uint32_t KernelSecond = 0x200;
constexpr uint32_t KernelTable = 0x400;
constexpr uint32_t KernelSokMc = 0x500;
constexpr uint32_t Cycle = 0x800;
constexpr uint32_t Flash = 0x1000;
constexpr uint32_t Pattern = 0x2000;
constexpr uint32_t Flicker = 0x4000;
} // namespace MfCode

// One stimulation mode with the values derived for its segment count and frame rate. A copy
// is a value of its own: the shifts are copied and the sequence is a read-only snapshot taken
// when the mode was set or re-seeded, so a recording keeps what it was made with.
struct TMfMode
{
    QString Name;    // display name, at most 18 characters
    QString DefName; // name of its definition; key of Enable_ and Name_
    uint32_t Code = 0;
    int MGrad = 7; // m-sequence order 7..13
    uint8_t KernTabIdx = 0;
    int SeqLen = 0; // m-steps of one sequence cycle
    int SegDelta = 0;
    TKernelRows KernRows{};
    uint8_t RepCount = 1;
    uint8_t StimBlockLen = 5;
    uint8_t ExtraFrames = 0;
    uint32_t StimS1 = 0; // bit k: frame k+1 of a step is marked "1"
    uint32_t StimS0 = 0; // bit k: frame k+1 is marked "G"
    int32_t SokShift = 0;
    int SokFrameIdx = 0;
    int KernelSteps = 3;
    int SamplesPerFrame = 8;
    int LeadInSteps = 15;
    int TailSteps = 10;
    int HalfSecSteps = 5;
    int RunSteps = 0;
    float FramePeriod = 0; // seconds
    float StepDuration = 0;
    int SamplesPerStep = 40;
    std::vector<int16_t> Shifts; // per segment; negative = inverted (cycle-coded modes)
    std::shared_ptr<const TMSequence> Seq;
    int FrameRate = 0; // Hz, rounded
    int SegCount = 0;
    uint16_t ParamWord = 0; // carried with the mode, not interpreted here

    bool IsUserMode() const { return Code & MfCode::User; }
    bool IsCycleCoded() const { return Code & MfCode::Cycle; }
    // Position Pos of the sequence (0 when no sequence is set).
    uint8_t SeqBit(int Pos) const { return Seq ? Seq->Bits[size_t(Pos)] : 0; }
};

// Byte offsets of the 300-byte record of a mode, as the perimetry program addresses it:
// natural alignment, short strings of 18 characters with their length byte, 4-byte pointer
// slots.
namespace MfModeLayout {
constexpr int Name = 0;
constexpr int DefName = 19;
constexpr int Code = 40;
constexpr int MGrad = 44;
constexpr int KernTabIdx = 48;
constexpr int SeqLen = 52;
constexpr int SegDelta = 56;
constexpr int KernRows = 60;
constexpr int RepCount = 220;
constexpr int StimBlockLen = 221;
constexpr int ExtraFrames = 222;
constexpr int StimS1 = 224;
constexpr int StimS0 = 228;
constexpr int SokShift = 232;
constexpr int SokFrameIdx = 236;
constexpr int KernelSteps = 240;
constexpr int SamplesPerFrame = 244;
constexpr int LeadInSteps = 248;
constexpr int TailSteps = 252;
constexpr int HalfSecSteps = 256;
constexpr int RunSteps = 260;
constexpr int FramePeriod = 264;
constexpr int StepDuration = 268;
constexpr int SamplesPerStep = 272;
constexpr int Shifts = 276;
constexpr int SeqBytes = 280;
constexpr int SeqBits = 284;
constexpr int FrameRate = 288;
constexpr int SegCount = 292;
constexpr int ParamWord = 296;
constexpr int Size = 300;
static_assert(KernRows + 8 * 5 * 4 == RepCount);
static_assert(ParamWord + 4 == Size);
} // namespace MfModeLayout
