#pragma once

#include "mfcommon/core/modes/mf_mode.h"

#include <QString>

#include <array>
#include <cstdint>

// The definition of a built-in or user mode, before it is set for a field and a frame rate.
struct TMfModeDef
{
    QString Name; // at most 19 characters
    uint16_t Code = 0;
    uint8_t MGrad = 0;
    uint8_t StimBlockLen = 0;
    uint16_t StimS1 = 0;
    uint16_t StimS0 = 0;
    uint8_t RepCount = 0;
    uint16_t ParamWord = 0;
    uint16_t ExtraFrames = 0;
};

constexpr int kBuiltInModeCount = 15;
// The built-in modes in the order they are offered.
const std::array<TMfModeDef, kBuiltInModeCount> &BuiltInModeDefs();

// A row set of the second-order kernel modes.
struct TMSeqKernel
{
    uint16_t FeedbackMask = 0; // of the sequence of that length
    uint16_t Length = 0;       // 2^order
    TKernelRows Rows{};
    uint8_t FramesPerStepM1 = 0; // frames per m-step minus one
    uint8_t Count = 0;
    std::array<uint16_t, 9> Reserved{}; // carried, not read by the generator
};

constexpr int kKernelTableCount = 7;
const std::array<TMSeqKernel, kKernelTableCount> &MSeqKernelTable();
