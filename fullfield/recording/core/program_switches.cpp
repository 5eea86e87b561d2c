#include "fullfield/recording/core/program_switches.h"

TProgramSwitches &ProgramSwitches()
{
    static TProgramSwitches switches;
    return switches;
}

TScopedProgramSwitches::TScopedProgramSwitches(const TProgramSwitches &Switches) : m_previous(ProgramSwitches())
{
    ProgramSwitches() = Switches;
}

TScopedProgramSwitches::~TScopedProgramSwitches()
{
    ProgramSwitches() = m_previous;
}
