#pragma once

#include <QString>
#include <cstdint>

class TPortData;

// What the main window learns from the stimulation computer's "alive" reply; the defaults
// hold until the first one.
struct TStimPCValues
{
    float FrameFrequency = 64; // Hz
    uint16_t Version = 0x436;
    int ScreenWidth = 1280;
    int ScreenHeight = 1024;
    uint16_t DeviceFlags = 0;
    QString ScreenKind; // empty until an alive reply names it
};

// The oldest stimulator program the full-field program works with.
constexpr uint16_t kMinStimVersion = 0x410;
// The imaging extensions need this version or a later one.
constexpr uint16_t kMinImagingStimVersion = 0x415;
// An alive reply carries at least these data bytes.
constexpr int kAliveDataSize = 7;

// Copies frame frequency, version, screen size and screen kind into the record.
void CopyStimValuesToRecord(const TStimPCValues &Values, TPortData &Record);
