#include "apps/program_main.h"
#include "mfcommon/display/calc/calc_library.h"

int main(int argc, char **argv)
{
    // The calculation manager and the Fourier analysis live from start to end.
    const TCalculationLibraryScope calculations;
    return RunProgram(argc, argv,
                      {QStringLiteral("Vantrel"), QStringLiteral("DAVIdidi"), QStringLiteral("davididi"),
                       QStringLiteral("RURI"), 0x60503, TAmplFormPlace::AfterDatabase});
}
