#include "apps/program_main.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv,
                      {QStringLiteral("Ocumbra"), QStringLiteral("DAVIdidi EOG"), QStringLiteral("eogctrl"),
                       QStringLiteral("EOG"), 32, TAmplFormPlace::AfterStartWindow});
}
