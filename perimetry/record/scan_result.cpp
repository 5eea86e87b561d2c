#include "perimetry/record/scan_result.h"

#include <QtEndian>

#include <algorithm>
#include <bit>

namespace perimetry {

namespace {

void PutU32(uint8_t *At, uint32_t Value)
{
    qToLittleEndian(Value, At);
}

void PutFloat(uint8_t *At, float Value)
{
    PutU32(At, std::bit_cast<uint32_t>(Value));
}

uint32_t GetU32(const uint8_t *At)
{
    return qFromLittleEndian<uint32_t>(At);
}

float GetFloat(const uint8_t *At)
{
    return std::bit_cast<float>(GetU32(At));
}

} // namespace

void TScanResult::Reset(uint32_t ModeCode, int CurveLength)
{
    *this = TScanResult();
    if (ModeCode & 0x2) {
        Modes.fill(kSearchDeviation);
    } else {
        Modes = {kSearchMaximum, kSearchMinimum, kSearchMaximum, kSearchMinimum, kSearchMaximum};
        Modes[0] = kSearchMedian;
    }
    ResizeCurve(CurveLength);
}

void TScanResult::ResizeCurve(int Count)
{
    Curve.assign(size_t(std::max(Count, 0)), 0.0f);
    Length = int32_t(Curve.size());
}

QByteArray TScanResult::ToBytes() const
{
    QByteArray bytes(kByteSize, '\0');
    WriteTo(std::span<uint8_t, kByteSize>(reinterpret_cast<uint8_t *>(bytes.data()), kByteSize));
    return bytes;
}

void TScanResult::WriteTo(std::span<uint8_t, kByteSize> Bytes) const
{
    namespace L = ResultLayout;
    uint8_t *b = Bytes.data();
    std::fill(Bytes.begin(), Bytes.end(), uint8_t(0));
    PutU32(b + L::Tag, uint32_t(Tag));
    PutU32(b + L::Length, uint32_t(Length));
    for (int k = 0; k < kMarkers; ++k) {
        PutFloat(b + L::Markers + 8 * k, Markers[size_t(k)].Value);
        PutU32(b + L::Markers + 8 * k + 4, uint32_t(Markers[size_t(k)].Position));
        b[L::Modes + k] = Modes[size_t(k)];
        b[L::Manual + k] = Manual[size_t(k)];
    }
    for (int k = 0; k < kKindCount; ++k)
        PutFloat(b + L::Results + 4 * k, Results[size_t(k)]);
    PutFloat(b + L::Reserved, Reserved);
    PutFloat(b + L::Rms, Rms);
    PutFloat(b + L::Area, Area);
}

void TScanResult::ReadFrom(std::span<const uint8_t, kByteSize> Bytes)
{
    namespace L = ResultLayout;
    const uint8_t *b = Bytes.data();
    Tag = int32_t(GetU32(b + L::Tag));
    Length = int32_t(GetU32(b + L::Length));
    for (int k = 0; k < kMarkers; ++k) {
        Markers[size_t(k)].Value = GetFloat(b + L::Markers + 8 * k);
        Markers[size_t(k)].Position = int32_t(GetU32(b + L::Markers + 8 * k + 4));
        Modes[size_t(k)] = b[L::Modes + k];
        Manual[size_t(k)] = b[L::Manual + k];
    }
    for (int k = 0; k < kKindCount; ++k)
        Results[size_t(k)] = GetFloat(b + L::Results + 4 * k);
    Reserved = GetFloat(b + L::Reserved);
    Rms = GetFloat(b + L::Rms);
    Area = GetFloat(b + L::Area);
}

} // namespace perimetry
