#include "apps/program_main.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/display/calc/calc_library.h"
#include "perimetry/calcfiles/file_access_registration.h"

int main(int argc, char **argv)
{
    // The calculation manager and the Fourier analysis live from start to end.
    const TCalculationLibraryScope calculations;
    RegisterPerimetryFileAccess();
    TScopedModeGen modeGen;
    return RunProgram(argc, argv,
                      {QStringLiteral("Pervane"), QStringLiteral("VUDOroro vaZIR"), QStringLiteral("siro_opm"),
                       QStringLiteral("SCAN-OPM"), 16});
}
