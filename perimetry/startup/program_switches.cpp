/*
 * Holds the program-wide switches in a function-local static, built on the first call; a scoped
 * object saves a copy, overwrites them and writes the copy back in its destructor, so nested
 * scopes must end in reverse order.
 */
#include "perimetry/startup/program_switches.h"

namespace perimetry {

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

} // namespace perimetry
