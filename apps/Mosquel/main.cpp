#include "apps/program_main.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv,
                      {QStringLiteral("Mosquel"), QStringLiteral("VARUvoro"), QStringLiteral("varuvoro"),
                       QStringLiteral("SCAN"), 0xE18000C});
}
