/*
 * Decodes the raw bytes of the stimulation computer's messages into values and text. The device
 * flags found by DecodeAliveReply are the kind of word StimScreenKind takes to name the screen.
 * Short or missing data reads as zeros or ends the text early.
 */
#include "fullfield/recording/core/stim_replies.h"

#include "fullfield/recording/core/program_switches.h"

namespace {
constexpr int kMaxInfoChars = 127;
constexpr uint8_t kImagingStimulator = 32;
} // namespace

TAliveReply DecodeAliveReply(const uint8_t *Data, int Count)
{
    const TStimReplyData d(Data, Count);
    TAliveReply alive;
    // The second byte holds hundredths: 59 and 94 give 59.94 Hz.
    alive.FrameFrequency = float(d[0] + d[1] / 100.0);
    alive.Version = uint16_t(d[3] * 256 + d[2]);
    alive.DeviceFlags = uint16_t(d[5] * 256 + d[4]);
    // Returns early with fixed values, so the version and screen kind bytes do not count here.
    if (d[4] == kImagingStimulator) {
        alive.ImagingStimulator = true;
        alive.Version = kMinImagingStimVersion;
        alive.ScreenWidth = alive.ScreenHeight = 256;
        return alive;
    }
    // An unlisted kind keeps the default of 640 x 480.
    switch (d[6]) {
    case 1: alive.ScreenWidth = 800, alive.ScreenHeight = 600; break;
    case 2: alive.ScreenWidth = 1024, alive.ScreenHeight = 768; break;
    case 3: alive.ScreenWidth = 1280, alive.ScreenHeight = 1024; break;
    default: break;
    }
    return alive;
}

QString StimScreenKind(uint16_t DeviceFlags, const TProgramSwitches &Switches, bool TFTMonitor)
{
    // These four bits win over the higher flags, and the first switch that is set decides.
    if (DeviceFlags & 0xF) {
        if (Switches.ZQSLO) return QStringLiteral("ZQ SLO");
        if (Switches.Visucam) return QStringLiteral("VISUCAM");
        if (Switches.HRA2) return QStringLiteral("HRA2");
        return TFTMonitor ? QStringLiteral("TFT") : QStringLiteral("CRT");
    }
    if (DeviceFlags & 0x10) return QStringLiteral("SLO");
    if (DeviceFlags & 0x20) return QStringLiteral("HRA");
    if (DeviceFlags & 0x40) return QStringLiteral("LED");
    return QString();
}

QString StimInfoText(const uint8_t *Data, int Count)
{
    QString text;
    for (int n = 0; Data && n < Count && n < kMaxInfoChars && Data[n] != 0; ++n)
        text += QChar::fromLatin1(char(Data[n]));
    return text;
}
