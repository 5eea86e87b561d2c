#pragma once

#include "imaging/firewire/fg_library.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The camera library calls on the system's IIDC library (libdc1394): nodes are the enumerated
// cameras, the image format 2/0/4 is 640 x 480 MONO8 (else the camera's first MONO8 mode), the
// parameters 2..13 are IIDC features, frames are polled and never waited for.

// Null when the library cannot start (no FireWire support on the machine).
std::unique_ptr<TFGLibrary> OpenDc1394Library();

// One video mode of a camera, as the mode choice sees it.
struct TDcVideoMode
{
    int Mode = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool Mono8 = false;
};

// Index of the 640 x 480 MONO8 mode, else of the first MONO8 mode; -1 without one.
int ChooseMono8Mode(const std::vector<TDcVideoMode> &Modes);
// The IIDC feature (dc1394feature_t) of a parameter 2..13; 0 for any other number.
int FeatureOfParameter(int Parameter);
// The frame flags: kFGFrameLast when no frame is behind, kFGFrameInvalid when corrupt.
uint32_t FrameFlagsOf(uint32_t FramesBehind, bool Corrupt);
QString DeviceNameOf(const char *Vendor, const char *Model);
// An 8-bit grey picture of Width x Height from rows of Stride bytes; Bitmap becomes a
// Grayscale8 picture of that size. False when Length is too short for it.
[[nodiscard]] bool Mono8ToBitmap(QImage &Bitmap, const uint8_t *Data, uint32_t Length, uint32_t Width, uint32_t Height,
                                 uint32_t Stride);
