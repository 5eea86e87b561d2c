#pragma once

#include <cstdint>

// Examination kinds each program offers; a device stays in the list when its program mask
// shares a bit with the running program's.
constexpr uint32_t StimDevMaskVantrel = 0x60503;
constexpr uint32_t StimDevMaskMosquel = 0xE18000C;
constexpr uint32_t StimDevMaskPervane = 16;
constexpr uint32_t StimDevMaskOcumbra = 32;

// Hardware groups that can drive a device (TDefDC::HwGroup, TStimDevs::GetFilterMask).
constexpr int hgStimulatorPC = 1;
constexpr int hgConnectorC2D = 2; // "KB40-C2" or "KB40-D"
constexpr int hgAlways = 4;
constexpr int hgUsbLogger = 8;
constexpr int hgLoggerII = 16;
constexpr int hgConnectorC3 = 32; // "KB40-C3"
constexpr int hgAllGroups = 63;
