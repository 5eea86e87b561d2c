#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The configuration block the data logger returns for RCONF.
struct TAduConfig
{
    std::array<uint32_t, 2> ZeroLevel{}; // raw counts of 0 V, channels 1 and 2
    std::array<uint32_t, 2> MinValue{};  // smallest raw value
    uint32_t Serial = 0;
    uint32_t HWVersion = 0; // thousandths: 1100 = 1.100
    uint32_t SWVersion = 0;
    uint32_t SWDate = 0;
    uint32_t TrigPeriodMax = 0, TrigPeriodMin = 0;     // µs
    uint32_t TrigPulseMax = 0, TrigPulseMin = 0;       // µs
    uint32_t CurrPulseMax = 0, CurrPulseMin = 0;       // µs
    uint32_t SamplePeriodMax = 0, SamplePeriodMin = 0; // µs
    uint32_t SampleCountMax = 0, SampleCountMin = 0;
    QString Manufacturer;
    QString DeviceName;
};

// The conversion of current-source counts, per source 1..6 (indices 0..5).
struct TCurrentConversion
{
    std::array<uint32_t, 6> OnOffset{};
    std::array<uint32_t, 6> OffOffset{};
    std::array<uint32_t, 6> OnDivisor{};
    std::array<uint32_t, 6> OffDivisor{};
};

constexpr int AduConfigSize = 212;
constexpr int AduConversionSize = 96;

// The block of Length payload bytes, which must hold AduConfigSize.
TAduConfig ParseAduConfig(const uint8_t *Payload);
// The payload carries conversion data.
inline bool HasCurrentConversion(int Length)
{
    return Length > AduConfigSize + 1;
}
// The conversion data behind the block; false when they are cut short or a divisor is 0.
bool ParseCurrentConversion(const uint8_t *Payload, int Length, TCurrentConversion &Conversion);
