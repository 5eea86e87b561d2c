#include "apps/program_main.h"
#include "fullfield/recording/startup/vantrel_program.h"
#include "mfcommon/display/calc/calc_library.h"

int main(int argc, char **argv)
{
    // The calculation manager and the Fourier analysis live from start to end.
    const TCalculationLibraryScope calculations;
    TProgramIdentity identity = VantrelIdentity();
    identity.MakeForms = [](const QStringList &Arguments) { return std::make_unique<TVantrelProgram>(Arguments); };
    return RunProgram(argc, argv, identity);
}
