/*
 * Holds the one set of switches, created at the first call and shared by all callers.
 */
#include "fullfield/recording/core/program_switches.h"

TProgramSwitches &ProgramSwitches()
{
    static TProgramSwitches switches;
    return switches;
}
