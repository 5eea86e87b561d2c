#pragma once

#include <QString>

#include <cstdint>

// What the stimulation computer reported last about itself and its monitor. The run control
// keeps it up to date; a program file without a device section takes these values.
struct TStimReport
{
    float FrameFrequency = 64; // Hz
    uint16_t Version = 0x436;
    uint16_t MonResX = 1280;
    uint16_t MonResY = 1024;
    QString Name;
};

// The one holder of the program.
TStimReport &StimReport();
