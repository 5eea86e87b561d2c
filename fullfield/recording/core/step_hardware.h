#pragma once

#include <cstdint>

class QObject;
class TDevCtrl;
class TTestSet;

// What the stimulus modules of a step are programmed with beyond the step itself.
struct TStepHardwareContext
{
    // Receives the electrical stimulators' current reports.
    QObject *Window = nullptr;
    // Receives the flash unit's button presses; null while they are not wanted.
    QObject *FlashButtonWindow = nullptr;
    // The trigger of these modules comes from the A/D hardware rather than the stimulation
    // computer (program ini Controls/*_KPCI_Trigger).
    bool MGFTrigger = false;
    bool GFTrigger = false;
    bool FlashTrigger = false;
};

struct TStepHardwareResult
{
    // False when the hardware has no stimulus modules to program (no data logger, no
    // connector board).
    bool Programmed = false;
    // The trigger input the step needs; the controller's own input is left off.
    uint8_t TriggerSource = 0;
    // An electrical stimulator step and its nominal current in uA.
    bool SEPStep = false;
    bool SEPMicro = false; // the 5 mA stimulator, shown in uA
    int SEPNominal = 0;
};

// Programs the stimulus modules and the trigger routing of the controller for Step (with
// Reset: every module back to its defaults; Step may then be null). Sets GTriggerSource to the
// trigger input the step needs and leaves the trigger off until acquisition starts.
TStepHardwareResult ProgramStepHardware(TDevCtrl &Ctrl, const TTestSet *Step, const TStepHardwareContext &Context,
                                        bool Reset);
