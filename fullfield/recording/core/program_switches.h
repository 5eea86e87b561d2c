#pragma once

// The program-wide switches of the full-field program: set once by the start-up window from
// the command line and the system configuration, only read afterwards.
struct TProgramSwitches
{
    bool Visucam = false;      // "VISUCAM": fundus-camera image takeover
    bool HRA2 = false;         // "HRA2": HRA2 image takeover
    bool ZQSLO = false;        // "ZQSLO": scanning-laser image frame and stimulation through it
    bool LockedMode = false;   // "LOCK": program editing is refused
    bool OldMsgFormat = false; // "OLDMSGS" or Basics/SyncVersion 0: the old link format

    bool AnyImagingOption() const { return Visucam || HRA2 || ZQSLO; }
    void ClearImagingOptions() { Visucam = HRA2 = ZQSLO = false; }
};

TProgramSwitches &ProgramSwitches();
