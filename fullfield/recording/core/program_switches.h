#pragma once

// The program-wide switches of the full-field program that its start-up window sets once from
// the command line and every window only reads afterwards.
struct TProgramSwitches
{
    bool Lock = false;  // "LOCK": the program editor refuses changes
    bool ZQSLO = false; // "ZQSLO": the scanning-laser imaging option
};

// The one set of the program; tests set it through a TScopedProgramSwitches.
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
