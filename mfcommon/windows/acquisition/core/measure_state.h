#pragma once

#include <cstdint>

namespace mfwindows {

// One byte shared by every routine of the acquisition window.
enum class TAcqState : uint8_t { asRunning = 0, asReady = 1, asNotReady = 3, asStopping = 5 };

enum class TOpKind : uint8_t { okBiosignal = 1, okRecord = 2, okImpedance = 3, okTestErg = 4 };

// The stimulator as its last alive answer reported it.
struct TStimRecord
{
    float FrameHz = 0;
    uint16_t Version = 0;
    uint16_t DevFlags = 0;
};

// The window may close unless an acquisition runs or is being stopped.
constexpr bool MeasureMayClose(TAcqState State)
{
    return State != TAcqState::asRunning && State != TAcqState::asStopping;
}

// Whether a settings page entered in State is usable: the page Record always, the page
// Impedance during an impedance test, the others only while no acquisition runs.
constexpr bool MeasurePageEnabled(TAcqState State, TOpKind Kind, bool RecordPage, bool ImpedancePage)
{
    if (RecordPage) return true;
    if (MeasureMayClose(State)) return true;
    return ImpedancePage && Kind == TOpKind::okImpedance;
}

} // namespace mfwindows
