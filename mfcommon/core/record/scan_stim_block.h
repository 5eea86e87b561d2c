#pragma once

#include "platform/delphi/tcolor.h"

#include <array>
#include <cstdint>

// The stimulus settings of a recording as the stimulator and the stored check carry them: 48
// bytes, read and written at the places the recording uses; every other byte is kept as it
// came.
class TScanStimBlock
{
public:
    static constexpr int kSize = 48;
    static constexpr int kVersionAt = 0;
    static constexpr int kDeviceAt = 2;
    static constexpr int kViewAngleAt = 4;
    static constexpr int kDistortionAt = 8;
    static constexpr int kDisplayFlagsAt = 20;
    static constexpr int kOnColorAt = 28;
    static constexpr int kOffColorAt = 32;
    static constexpr int kBgColorAt = 36;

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
