#include "mfcommon/windows/startup/mosquel_program.h"

int main(int argc, char **argv)
{
    return mfwindows::RunMosquel(argc, argv);
}
