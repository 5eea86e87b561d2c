#pragma once

#include "platform/delphi/tcolor.h"

#include <array>
#include <cstdint>

// The stimulus settings of a recording as the stimulator and the stored check carry them: 48
// bytes, read and written at the places the recording uses; every other byte is kept as it
// came. Both multifocal programs write and read the block through these offsets only, so a
// stored check of either reads the same.
class TScanStimBlock
{
public:
    static constexpr int kSize = 48;
    static constexpr int kVersionAt = 0;
    static constexpr int kDeviceAt = 2;
    static constexpr int kViewAngleAt = 4;
    static constexpr int kDistortionAt = 8;
    // The pattern code sent to the stimulator (the perimetry program writes 100).
    static constexpr int kPatternAt = 12;
    // The comb gap in percent (single; the perimetry program writes 0).
    static constexpr int kCombGapAt = 16;
    static constexpr int kDisplayFlagsAt = 20;
    // The scanning-laser line offset, on the flash devices the flash length (32-bit).
    static constexpr int kLineOffsetAt = 24;
    static constexpr int kOnColorAt = 28;
    static constexpr int kOffColorAt = 32;
    static constexpr int kBgColorAt = 36;
    static constexpr int kFixColorAt = 40;
    // Written as kProgrammedMarker once the programming has filled the fields above.
    static constexpr int kMarkerAt = 44;
    static constexpr uint8_t kProgrammedMarker = 21;

    std::array<uint8_t, kSize> Bytes{};

    uint16_t Version() const { return ReadU16(kVersionAt); }
    void SetVersion(uint16_t Value) { WriteU16(kVersionAt, Value); }
    uint16_t Device() const { return ReadU16(kDeviceAt); }
    void SetDevice(uint16_t Value) { WriteU16(kDeviceAt, Value); }
    float ViewAngle() const { return ReadFloat(kViewAngleAt); }
    void SetViewAngle(float Value) { WriteFloat(kViewAngleAt, Value); }
    float Distortion() const { return ReadFloat(kDistortionAt); }
    void SetDistortion(float Value) { WriteFloat(kDistortionAt, Value); }
    uint8_t DisplayFlags() const { return Bytes[kDisplayFlagsAt]; }
    void SetDisplayFlags(uint8_t Value) { Bytes[kDisplayFlagsAt] = Value; }
    TColor OnColor() const { return ReadU32(kOnColorAt); }
    void SetOnColor(TColor Value) { WriteU32(kOnColorAt, Value); }
    TColor OffColor() const { return ReadU32(kOffColorAt); }
    void SetOffColor(TColor Value) { WriteU32(kOffColorAt, Value); }
    TColor BgColor() const { return ReadU32(kBgColorAt); }
    void SetBgColor(TColor Value) { WriteU32(kBgColorAt, Value); }
    uint8_t Pattern() const { return Bytes[kPatternAt]; }
    void SetPattern(uint8_t Value) { Bytes[kPatternAt] = Value; }
    float CombGap() const { return ReadFloat(kCombGapAt); }
    void SetCombGap(float Value) { WriteFloat(kCombGapAt, Value); }
    int32_t LineOffset() const { return int32_t(ReadU32(kLineOffsetAt)); }
    void SetLineOffset(int32_t Value) { WriteU32(kLineOffsetAt, uint32_t(Value)); }
    TColor FixColor() const { return ReadU32(kFixColorAt); }
    void SetFixColor(TColor Value) { WriteU32(kFixColorAt, Value); }
    uint8_t Marker() const { return Bytes[kMarkerAt]; }
    void SetMarker(uint8_t Value) { Bytes[kMarkerAt] = Value; }

    friend bool operator==(const TScanStimBlock &, const TScanStimBlock &) = default;

private:
    uint16_t ReadU16(int At) const;
    void WriteU16(int At, uint16_t Value);
    uint32_t ReadU32(int At) const;
    void WriteU32(int At, uint32_t Value);
    float ReadFloat(int At) const;
    void WriteFloat(int At, float Value);
};

// The fixation mark of a recording; cleared as a whole when a check is loaded.
struct TScanFixation
{
    uint8_t FixType = 0;
    uint8_t FixSize = 0;
    std::array<uint8_t, 3> FixRGB{}; // red, green, blue
    uint8_t FixPos = 0;              // segment of the mark

    friend bool operator==(const TScanFixation &, const TScanFixation &) = default;
};
