/*
 * Decodes the logger's little-endian configuration payload into plain structs: the fixed block at
 * its start, whose length the caller must have checked, and the conversion tables behind it, which
 * are checked here for length and usable divisors.
 */
#include "devices/usbadu/adu_config.h"

#include "devices/usb/byte_pack.h"

TAduConfig ParseAduConfig(const uint8_t *Payload)
{
    // Offsets from 0; the packing routines count from 1.
    const auto u32 = [Payload](int offset) { return ReadU32LE(Payload, offset + 1); };
    TAduConfig c;
    c.ZeroLevel = {u32(0), u32(4)};
    c.MinValue = {u32(8), u32(12)};
    c.Serial = u32(16);
    c.HWVersion = u32(20);
    c.SWVersion = u32(24);
    c.SWDate = u32(28);
    c.TrigPeriodMax = u32(44);
    c.TrigPeriodMin = u32(48);
    c.TrigPulseMax = u32(52);
    c.TrigPulseMin = u32(56);
    c.CurrPulseMax = u32(60);
    c.CurrPulseMin = u32(64);
    c.SamplePeriodMax = u32(68);
    c.SamplePeriodMin = u32(72);
    c.SampleCountMax = u32(76);
    c.SampleCountMin = u32(80);
    c.Manufacturer = ReadZString(Payload, 85, 64);
    c.DeviceName = ReadZString(Payload, 149, 64);
    return c;
}

bool ParseCurrentConversion(const uint8_t *Payload, int Length, TCurrentConversion &Conversion)
{
    if (Length < AduConfigSize + AduConversionSize) return false;
    TCurrentConversion c;
    int offset = AduConfigSize;
    // Four tables of six words: OnOffset starts at byte 212, OffOffset at 236, OnDivisor at 260
    // and OffDivisor at 284.
    for (auto *table : {&c.OnOffset, &c.OffOffset, &c.OnDivisor, &c.OffDivisor})
        for (uint32_t &value : *table) {
            value = ReadU32LE(Payload, offset + 1);
            offset += 4;
        }
    // LoadCurrentSource divides by these, so a single 0 rejects all the tables.
    for (int i = 0; i < 6; ++i)
        if (c.OnDivisor[i] == 0 || c.OffDivisor[i] == 0) return false;
    // Copied last: a rejected payload leaves the caller's struct untouched.
    Conversion = c;
    return true;
}
