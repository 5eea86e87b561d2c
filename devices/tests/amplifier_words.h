#pragma once

#include "devices/amplifier/ampl_ctrl.h"

#include <array>
#include <cstdint>

using TAmplBytes = std::array<uint8_t, 8>;

// Channel 1 on at 1 mV, 1-300 Hz; channel 2 off at 20 uV, 0.02-5000 Hz; 3 and 4 alike.
inline TAmplChannels AmplTestTable()
{
    TAmplChannels t;
    for (int n = 0; n < 8; n += 2) {
        t[size_t(n)] = {QStringLiteral("C%1").arg(n + 1), true, 1e-3f, 1, 300, QString()};
        t[size_t(n) + 1] = {QStringLiteral("C%1").arg(n + 2), false, 20e-6f, 0.02f, 5000, QString()};
    }
    return t;
}

// Model 1 word of module 1 for AmplTestTable() at an A/D range of 5 V: side 1 1 mV (x10 stages
// 1 and 2, divider 818), 1 Hz (enabled, step 3), 300 Hz (452 Hz scale, 679); side 2 20 uV (all
// stages, divider 164), stage off, 5000 Hz (9947 Hz scale, 514); side 1 on with input code 1.
constexpr TAmplBytes kModel1Word = {0x80, 0x0E, 0xBB, 0x36, 0xB3, 0xE8, 0xAF, 0x1A};
