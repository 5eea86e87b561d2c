#include "apps/program_main.h"
#include "mfcommon/core/modes/mode_gen.h"

int main(int argc, char **argv)
{
    TScopedModeGen modeGen;
    return RunProgram(argc, argv,
                      {QStringLiteral("Pervane"), QStringLiteral("VUDOroro vaZIR"), QStringLiteral("siro_opm"),
                       QStringLiteral("SCAN-OPM"), 16});
}
