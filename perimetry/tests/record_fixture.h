#pragma once

#include "perimetry/record/scan_data.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace perimetry::testing {

// 125 Hz frames of 8 samples: one sample per millisecond.
inline constexpr float kSyncFreq = 125;

inline TMfMode MakeMode(uint32_t Code, uint8_t RepCount = 1)
{
    TMfMode mode;
    mode.Name = QStringLiteral("Test mode");
    mode.Code = Code;
    mode.RepCount = RepCount;
    mode.StimBlockLen = 4;
    mode.SamplesPerFrame = 8;
    return mode;
}

// A raw block recorded in Mode on the channels of Mask: every take curve sample i (0-based) of
// channel c and segment s is Curve(c, s, i), averaged once.
inline std::unique_ptr<TScanRawData> MakeRaw(const TMfMode &Mode, float CTime, int Resolution, uint32_t Mask,
                                             const std::function<float(int, int, int)> &Curve)
{
    auto raw = std::make_unique<TScanRawData>();
    raw->SetResolution(Resolution);
    raw->SetModeRecord(Mode);
    raw->SetCTime(CTime);
    raw->SetSyncFreq(kSyncFreq);
    raw->SetChannelMask(Mask);
    for (int c = 1; c <= kChannels; ++c) {
        if (!raw->IsChannelSelected(c)) continue;
        for (int s = 1; s <= raw->GetSegmentCount(); ++s) {
            std::vector<float> &take = *raw->TakeCurve(c, s);
            for (int i = 0; i < int(take.size()); ++i)
                take[size_t(i)] = Curve(c, s, i);
        }
        raw->AddTakeToAverage(c, 1, 1);
    }
    return raw;
}

// A dartboard recording of three channels "R_C1".."R_C3" as the acquisition window hands it
// over, averaged once.
inline std::unique_ptr<TScanRawData> MakeDartboardRaw(const TMfMode &Mode, int Resolution,
                                                      const std::function<float(int, int, int)> &Curve)
{
    auto raw = MakeRaw(Mode, 0.2f, Resolution, 0b111, Curve);
    for (int c = 1; c <= 3; ++c)
        raw->SetChannelName(c, QStringLiteral("R_C%1").arg(c));
    raw->StimBlock.SetDevice(256);
    raw->AverageCnt = 1;
    return raw;
}

// A trough of Depth at sample Trough and a peak of Height at sample Peak (1-based), zero
// elsewhere.
inline float TwoPeaks(int Sample0, int Trough, float Depth, int Peak, float Height)
{
    const int i = Sample0 + 1;
    if (i == Trough) return -Depth;
    if (i == Peak) return Height;
    return 0;
}

} // namespace perimetry::testing
