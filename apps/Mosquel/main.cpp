#include "apps/program_main.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/display/calc/calc_library.h"

int main(int argc, char **argv)
{
    // The calculation manager and the Fourier analysis live from start to end.
    const TCalculationLibraryScope calculations;
    TScopedModeGen modeGen;
    return RunProgram(argc, argv,
                      {QStringLiteral("Mosquel"), QStringLiteral("VARUvoro"), QStringLiteral("varuvoro"),
                       QStringLiteral("SCAN"), 0xE18000C, TAmplFormPlace::None, [] { ReadMfOpModes(0); }});
}
