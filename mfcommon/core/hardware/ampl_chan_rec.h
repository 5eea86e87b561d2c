#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The settings of one amplifier channel of the multifocal programs, as the amplifier control
// programs them and the raw data keeps them with a recording.
struct TAmplChanRec
{
    QString Name;         // at most 10 characters
    uint8_t Selected = 0; // the channel is recorded; the amplifier's input-mode flag
    float VMax = 0;       // input range in volts
    float FLow = 0;       // low cut-off (high-pass corner) in Hz
    float FHigh = 0;      // high cut-off (low-pass corner) in Hz
    uint8_t Reserved = 0;
};

using TAmplChanRecs = std::array<TAmplChanRec, 8>;

// Names "C1".."C8", none selected, the same range and corners on every channel.
void InitAmplChannels(TAmplChanRecs &Records, float VMax, float FLow, float FHigh);
