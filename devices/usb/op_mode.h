#pragma once

#include <QString>

// How an acquisition is triggered; shared by the A/D drivers and the device controller.
enum TOpMode { omOff, omSoft, omExtern, omContExtern, omAuto, omFree };

// "Off", "Soft", "Extern", "ContExtern", "Auto", "Free": the names of the log lines.
QString OpModeName(TOpMode Mode);
// The data modes 0..2 of the drivers: "RawSamples", "Voltage", "Unknown" (also for any other
// value).
QString DataModeName(int Mode);
