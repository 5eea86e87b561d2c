#pragma once

namespace perimetry {

// The program-wide switches of the perimetry program: the command-line switches the start-up
// window reads, the test mode the acquisition window reads, and the OEM branding a configured
// partner picture turns on. Set at start, only read afterwards.
struct TProgramSwitches
{
    bool UseScanMsgLink = true; // cleared by "SYNCCMDS"
    bool Locked = false;        // "LOCK"
    bool SLOOption = false;     // "ZQSLO"
    bool TestMode = false;      // "TEST", read by the acquisition window
    bool OemBranding = false;   // an OEM about picture was loaded
};

TProgramSwitches &ProgramSwitches();

// Sets the switches for the lifetime of the object; the previous ones come back after it.
class TScopedProgramSwitches
{
public:
    explicit TScopedProgramSwitches(const TProgramSwitches &Switches);
    ~TScopedProgramSwitches();
    TScopedProgramSwitches(const TScopedProgramSwitches &) = delete;
    TScopedProgramSwitches &operator=(const TScopedProgramSwitches &) = delete;

private:
    TProgramSwitches m_previous;
};

} // namespace perimetry
