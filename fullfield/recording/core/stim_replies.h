#pragma once

#include "fullfield/recording/core/stim_values.h"

#include <QString>
#include <cstdint>

struct TProgramSwitches;

// The data bytes of one message of the stimulation computer; bytes beyond its length read 0.
class TStimReplyData
{
public:
    TStimReplyData(const uint8_t *Data, int Count) : m_data(Data), m_count(Data ? Count : 0) {}
    uint8_t operator[](int Index) const { return Index >= 0 && Index < m_count ? m_data[Index] : 0; }
    int Count() const { return m_count; }

private:
    const uint8_t *m_data;
    int m_count;
};

// What an alive reply says: d[0] + d[1] / 100 Hz, version d[3]:d[2], device flags d[5]:d[4],
// screen kind d[6]. Device flags 0x20 in d[4] is the imaging stimulator: version 0x415 and a
// 256 x 256 screen.
struct TAliveReply
{
    float FrameFrequency = 0;
    uint16_t Version = 0;
    uint16_t DeviceFlags = 0;
    int ScreenWidth = 640;
    int ScreenHeight = 480;
    bool ImagingStimulator = false;
};

TAliveReply DecodeAliveReply(const uint8_t *Data, int Count);

// The stimulator screen kind named by the device flags (untranslated): with a flag in the low
// four bits the imaging option's name or the monitor ("TFT", "CRT"); else "SLO", "HRA", "LED"
// for flags 0x10, 0x20, 0x40; else empty.
QString StimScreenKind(uint16_t DeviceFlags, const TProgramSwitches &Switches, bool TFTMonitor);

// The text of an info message: its characters up to the first 0, at most 127.
QString StimInfoText(const uint8_t *Data, int Count);
