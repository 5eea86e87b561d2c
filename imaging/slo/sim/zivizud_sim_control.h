#pragma once

#include <cstdint>

// The scripting entry of the simulated scanning-laser device, for tests:
// int32_t ZIVIzudSimControl(int32_t Command, int32_t Value, double X, double Y).
using TZIVIzudSimControl = int32_t (*)(int32_t Command, int32_t Value, double X, double Y);
inline constexpr const char *kZIVIzudSimControlEntry = "ZIVIzudSimControl";

enum TZIVIzudSimCommand : int32_t {
    zscReset = 0,             // every script undone, counters cleared
    zscFailCreate = 1,        // Value = mode, X != 0: creating in that mode fails
    zscFailInit = 2,          // Value = mode, X != 0: initialising a device of that mode fails
    zscPictureError = 3,      // Value = error code passed with every picture (0 = valid pictures)
    zscFixedDisplacement = 4, // Value != 0: the tracker reports (X, Y) instead of measuring
    zscPictureInterval = 5,   // Value = milliseconds between pictures (100 by default)
    zscCallbackCount = 6,     // returns the number of callback calls that returned
    zscLastXScanner = 7,      // returns the last X scanner value passed
    zscLastDetectorGain = 8,  // returns the last detector gain passed
    zscCreateCount = 9,       // returns how many devices were created
};
