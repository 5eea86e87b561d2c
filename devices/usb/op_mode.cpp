/*
 * Turns trigger and data modes into text by table and switch; values outside the known range give
 * an empty name or "Unknown".
 */
#include "devices/usb/op_mode.h"

#include <array>

QString OpModeName(TOpMode Mode)
{
    // Indexed by the enum's value, so the order must match TOpMode.
    static const std::array<const char *, 6> names = {"Off", "Soft", "Extern", "ContExtern", "Auto", "Free"};
    const int index = int(Mode);
    return index >= 0 && index < int(names.size()) ? QString::fromLatin1(names[index]) : QString();
}

QString DataModeName(int Mode)
{
    switch (Mode) {
    case 0: return QStringLiteral("RawSamples");
    case 1: return QStringLiteral("Voltage");
    default: return QStringLiteral("Unknown");
    }
}
