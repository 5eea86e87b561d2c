/*
 * Keeps the eight-byte register image of a two-channel amplifier module and converts between real
 * settings and its bit fields. SetGain, SetHighPass and SetLowPass pick stage bits and a divider
 * code for a wanted value, then store them through the field setters. Those setters and the
 * getters share m_bytes and handle bit order and polarity. Several codes lie bit-reversed, and the
 * 10-bit ones are also complemented. A changed setter must be matched in its getter, or the value
 * read back differs.
 */
#include "devices/amplifier/ampl_slot.h"

#include "common/config/general_data.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxCode10 = 1023;
constexpr int kMinLowPassFact = 30;
constexpr double kLowScale = 452;   // Hz at full divider, scale 0
constexpr double kHighScale = 9947; // Hz at full divider, scale 1
constexpr double kGainBase = 40;
constexpr double kMinGainOfChain = 40;
constexpr double kMaxGainOfChain = 40920000;

// The board's high-pass corners; index 0 means the stage is off.
constexpr std::array<float, 15> kHighPassCorners = {0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1,   2,   5,
                                                    10,    20,    50,   100,  200,  500, 1000};

bool ValidSide(int Side)
{
    return Side == 1 || Side == 2;
}

// Mirrors the lowest Width bits and drops the rest: with Width 3, 6 (110) becomes 3 (011).
// Applying it twice restores the value, so getters and setters share it.
int Reverse(int Value, int Width)
{
    int result = 0;
    for (int i = 0; i < Width; ++i)
        if (Value & (1 << i)) result |= 1 << (Width - 1 - i);
    return result;
}

// Far beyond every limit of the chain and the scales, yet safe to round: a value from a
// damaged file selects the same end of the chain as any other huge value.
double RoundableValue(double Value)
{
    if (std::isnan(Value)) return 0;
    return std::clamp(Value, -1e15, 1e15);
}

} // namespace

TAmplSlot::TAmplSlot()
{
    // With these bytes the complemented 10-bit fields read 0, while the x10 getters and both
    // auxiliary flags read true.
    m_bytes = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}

bool TAmplSlot::Bit(int Byte, int BitNo) const
{
    return (m_bytes[size_t(Byte)] >> BitNo) & 1;
}

void TAmplSlot::PutBit(int Byte, int BitNo, bool Value)
{
    const auto mask = uint8_t(1u << BitNo);
    if (Value)
        m_bytes[size_t(Byte)] |= mask;
    else
        m_bytes[size_t(Byte)] &= uint8_t(~mask);
}

// A 10-bit field split over two bytes: its HighBits upper reversed-code bits start at bit
// HighShift of HighByte, the others at bit LowShift of LowByte. The field lies in the
// complement of the bytes.
int TAmplSlot::Get10(int HighByte, int HighShift, int LowByte, int LowShift, int HighBits) const
{
    const int lowBits = 10 - HighBits;
    const int high = (~m_bytes[size_t(HighByte)] >> HighShift) & ((1 << HighBits) - 1);
    const int low = (~m_bytes[size_t(LowByte)] >> LowShift) & ((1 << lowBits) - 1);
    return Reverse((high << lowBits) | low, 10);
}

// Stores Value so that Get10 reads it back, and leaves the neighbouring bits of both bytes alone.
// For the gain of side 1, value 1 reverses to 512, which splits into 128 for byte 4 and 0 for the
// top two bits of byte 3; complemented, byte 4 becomes 0x7F and those two bits are set. Reverse
// drops anything above 10 bits, so callers clamp to 0..1023 first.
void TAmplSlot::Put10(int HighByte, int HighShift, int LowByte, int LowShift, int HighBits, int Value)
{
    const int lowBits = 10 - HighBits;
    const int code = Reverse(Value, 10);
    const int highMask = ((1 << HighBits) - 1) << HighShift;
    const int lowMask = ((1 << lowBits) - 1) << LowShift;
    const int high = ((code >> lowBits) << HighShift) & highMask;
    const int low = ((code & ((1 << lowBits) - 1)) << LowShift) & lowMask;
    auto &hb = m_bytes[size_t(HighByte)];
    auto &lb = m_bytes[size_t(LowByte)];
    hb = uint8_t((hb & ~highMask) | (~high & highMask));
    lb = uint8_t((lb & ~lowMask) | (~low & lowMask));
}

int TAmplSlot::GetInputCode(int Side) const
{
    if (!ValidSide(Side)) return 0;
    const int shift = Side == 1 ? 6 : 2;
    return Reverse((m_bytes[0] >> shift) & 3, 2);
}

void TAmplSlot::SetInputCode(int Side, int Code)
{
    if (!ValidSide(Side)) return;
    const int shift = Side == 1 ? 6 : 2;
    m_bytes[0] = uint8_t((m_bytes[0] & ~(3 << shift)) | (Reverse(Code & 3, 2) << shift));
}

bool TAmplSlot::GetPrex10(int Side) const
{
    return ValidSide(Side) && !Bit(0, Side == 1 ? 4 : 0);
}

void TAmplSlot::SetPrex10(int Side, bool On)
{
    if (ValidSide(Side)) PutBit(0, Side == 1 ? 4 : 0, !On);
}

bool TAmplSlot::GetPreHPRaw(int Side) const
{
    return ValidSide(Side) && Bit(0, Side == 1 ? 5 : 1);
}

void TAmplSlot::SetPreHPRaw(int Side, bool Value)
{
    if (ValidSide(Side)) PutBit(0, Side == 1 ? 5 : 1, Value);
}

bool TAmplSlot::GetPreHPEnable(int Side) const
{
    return ValidSide(Side) && Bit(1, Side == 1 ? 3 : 7);
}

void TAmplSlot::SetPreHPEnable(int Side, bool Value)
{
    if (ValidSide(Side)) PutBit(1, Side == 1 ? 3 : 7, Value);
}

int TAmplSlot::GetPreHPFact(int Side) const
{
    if (!ValidSide(Side)) return 0;
    const int shift = Side == 1 ? 0 : 4;
    return Reverse((m_bytes[1] >> shift) & 7, 3);
}

void TAmplSlot::SetPreHPFact(int Side, int Value)
{
    if (!ValidSide(Side)) return;
    const int shift = Side == 1 ? 0 : 4;
    const int code = Reverse(std::clamp(Value, 0, 7), 3);
    m_bytes[1] = uint8_t((m_bytes[1] & ~(7 << shift)) | (code << shift));
}

bool TAmplSlot::GetPostx10A(int Side) const
{
    return ValidSide(Side) && Bit(2, Side == 1 ? 3 : 1);
}

void TAmplSlot::SetPostx10A(int Side, bool On)
{
    if (ValidSide(Side)) PutBit(2, Side == 1 ? 3 : 1, On);
}

bool TAmplSlot::GetPostx10B(int Side) const
{
    return ValidSide(Side) && Bit(2, Side == 1 ? 2 : 0);
}

void TAmplSlot::SetPostx10B(int Side, bool On)
{
    if (ValidSide(Side)) PutBit(2, Side == 1 ? 2 : 0, On);
}

int TAmplSlot::GetPostAmpl(int Side) const
{
    if (!ValidSide(Side)) return 0;
    return Side == 1 ? Get10(4, 0, 3, 6, 8) : Get10(3, 0, 2, 4, 6);
}

void TAmplSlot::SetPostAmpl(int Side, int Value)
{
    if (!ValidSide(Side)) return;
    const int v = std::clamp(Value, 0, kMaxCode10);
    if (Side == 1)
        Put10(4, 0, 3, 6, 8, v);
    else
        Put10(3, 0, 2, 4, 6, v);
}

bool TAmplSlot::GetPostLPRaw(int Side) const
{
    return ValidSide(Side) && !Bit(5, Side == 1 ? 3 : 2);
}

void TAmplSlot::SetPostLPRaw(int Side, bool Value)
{
    if (ValidSide(Side)) PutBit(5, Side == 1 ? 3 : 2, !Value);
}

int TAmplSlot::GetPostLPFact(int Side) const
{
    if (!ValidSide(Side)) return 0;
    return Side == 1 ? Get10(7, 0, 6, 6, 8) : Get10(6, 0, 5, 4, 6);
}

void TAmplSlot::SetPostLPFact(int Side, int Value)
{
    if (!ValidSide(Side)) return;
    // Codes under 30 are raised to 30, so the 0 that SetLowPass passes for a frequency near zero
    // becomes about 13.3 Hz on the 452 Hz scale.
    const int v = std::clamp(Value, kMinLowPassFact, kMaxCode10);
    if (Side == 1)
        Put10(7, 0, 6, 6, 8, v);
    else
        Put10(6, 0, 5, 4, 6, v);
}

bool TAmplSlot::GetAuxFlag(int Flag) const
{
    return (Flag == 1 || Flag == 2) && Bit(5, Flag - 1);
}

void TAmplSlot::SetAuxFlag(int Flag, bool Value)
{
    if (Flag == 1 || Flag == 2) PutBit(5, Flag - 1, Value);
}

void TAmplSlot::ClearAuxFlags()
{
    if (!m_hasAuxFlags) return;
    SetAuxFlag(1, false);
    SetAuxFlag(2, false);
}

bool TAmplSlot::ModuleKind() const
{
    return m_moduleKind.value_or(GeneralData().AmplType == 1);
}

void TAmplSlot::SetInputMode(int Side, int Mode)
{
    static constexpr std::array<int, 5> kType1 = {0, 3, 1, 2, 0};
    static constexpr std::array<int, 5> kOther = {0, 1, 0, 3, 2};
    // Bit 7 of the mode is ignored, so 130 acts as 2; what then exceeds 4 leaves the input code
    // unchanged.
    const int mode = Mode & 0x7F;
    if (mode > 4) return;
    const auto &codes = ModuleKind() ? kType1 : kOther;
    SetInputCode(Side, codes[size_t(mode)]);
}

// Picks the number of x10 stages k and the divider n whose gain comes nearest. For 1000 the
// dividers are 41, 409, 4092 and 40920; the last two do not fit 10 bits, and k = 0 gives about
// 998.0 against 1000.5 for k = 1, so the result is k = 1 with divider 409. A gain up to 40 or from
// 40920000 takes the end of the chain directly.
void TAmplSlot::SetGain(int Side, double Gain)
{
    const auto realised = [](int k, int64_t n) { return kGainBase * std::pow(10.0, k) * kMaxCode10 / double(n); };
    const int64_t rounded = Round(RoundableValue(Gain));
    int k = 3;
    int64_t divider = 1;
    if (rounded <= kMinGainOfChain) {
        k = 0;
        divider = kMaxCode10;
    } else if (rounded >= kMaxGainOfChain) {
        k = 3;
        divider = 1;
    } else {
        std::array<int64_t, 4> n{};
        for (int i = 0; i < 4; ++i)
            n[size_t(i)] = Round(kGainBase * std::pow(10.0, i) * kMaxCode10 / Gain);
        // The dividers grow tenfold with k, so zeros can occur at the low end and codes above 1023
        // at the high end; lo and hi cut both off before realised divides by n.
        int lo = 0;
        if (n[0] <= 0) lo = 1;
        if (n[1] <= 0) lo = 2;
        if (n[2] <= 0) lo = 3;
        int hi = 3;
        if (n[3] > kMaxCode10) hi = 2;
        if (n[2] > kMaxCode10) hi = 1;
        if (n[1] > kMaxCode10) hi = 0;
        double best = Gain;
        for (int i = lo; i <= hi; ++i) {
            const double error = std::fabs(Gain - realised(i, n[size_t(i)]));
            if (error <= best) {
                best = error;
                k = i;
            }
        }
        divider = n[size_t(k)];
    }
    // The stages come on in a fixed order, first the pre-stage, then A, then B, so k = 2 means the
    // first two.
    SetPrex10(Side, k >= 1);
    SetPostx10A(Side, k >= 2);
    SetPostx10B(Side, k == 3);
    SetPostAmpl(Side, int(std::clamp<int64_t>(divider, 0, kMaxCode10)));
}

void TAmplSlot::SetHighPass(int Side, double Frequency)
{
    const auto &t = kHighPassCorners;
    const double f = Frequency;
    int d = 0;
    if (f <= t.front())
        d = 0;
    else if (f >= t.back())
        d = int(t.size()) - 1;
    else {
        // Ends with t[d] and t[d + 1] around f; f below the last corner keeps d + 1 within the
        // table. At equal distance the lower corner stays, so 7.5 Hz gives 5 Hz.
        while (f > t[size_t(d) + 1])
            ++d;
        if (std::fabs(t[size_t(d)] - f) > std::fabs(t[size_t(d) + 1] - f)) ++d;
    }
    // The table index becomes two ranges of a factor that falls as the corner rises: 0.05 to 10 Hz
    // use factors 7 to 0 with the raw bit off, 20 to 1000 Hz use 5 to 0 with it on. 30 Hz, for
    // example, picks 20 Hz, index 9, factor 5. Switching the stage off leaves the old factor in
    // place.
    if (d == 0) {
        SetPreHPRaw(Side, false);
        SetPreHPEnable(Side, false);
    } else if (d <= 8) {
        SetPreHPRaw(Side, false);
        SetPreHPEnable(Side, true);
        SetPreHPFact(Side, 8 - d);
    } else {
        SetPreHPRaw(Side, true);
        SetPreHPEnable(Side, true);
        SetPreHPFact(Side, 14 - d);
    }
}

void TAmplSlot::SetLowPass(int Side, double Frequency)
{
    const double f = RoundableValue(Frequency);
    // Codes for the same frequency on the two scales. For 300 Hz a is 679 (about 300.01 Hz) and b
    // is 31 (about 301.4 Hz), so the 452 Hz scale is taken; for 1000 Hz a would be 2263, which
    // does not fit, and b = 103 goes to the high scale.
    const int64_t a = Round(f / kLowScale * kMaxCode10);
    const int64_t b = Round(f / kHighScale * kMaxCode10);
    bool highScale = false;
    int64_t code = 0;
    if (a <= 0) {
        code = 0;
    } else if (b >= kMaxCode10) {
        highScale = true;
        code = kMaxCode10;
    } else if (a > kMaxCode10) {
        highScale = true;
        code = b;
    } else if (std::fabs(f - double(a) / kMaxCode10 * kLowScale) > std::fabs(f - double(b) / kMaxCode10 * kHighScale)) {
        highScale = true;
        code = b;
    } else {
        code = a;
    }
    SetPostLPRaw(Side, highScale);
    SetPostLPFact(Side, int(code));
}
