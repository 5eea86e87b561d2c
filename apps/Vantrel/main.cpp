#include "apps/program_main.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv,
                      {QStringLiteral("Vantrel"), QStringLiteral("DAVIdidi"), QStringLiteral("davididi"),
                       QStringLiteral("RURI"), 0x60503, TAmplFormPlace::AfterDatabase});
}
