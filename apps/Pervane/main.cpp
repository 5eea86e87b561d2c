#include "apps/program_main.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv,
                      {QStringLiteral("Pervane"), QStringLiteral("VUDOroro vaZIR"), QStringLiteral("siro_opm"),
                       QStringLiteral("SCAN-OPM"), 16});
}
