#pragma once

#include <QString>

// Settings of one amplifier channel as they travel between the amplifier form, the examination
// steps and the amplifier model; tables always hold eight of them, channel 1 first.
struct TAmplChannel
{
    QString Name; // at most 10 characters; "C" and the channel number by default
    bool Active = false;
    float Range = 0; // input range in volts (full scale +/-)
    float HPass = 0; // high-pass (low cut) corner in Hz
    float LPass = 0; // low-pass (high cut) corner in Hz
    QString RLCode;  // right/left eye code, at most 2 characters
};
