#include "perimetry/startup/pervane_program.h"

int main(int argc, char **argv)
{
    return perimetry::RunPervane(argc, argv);
}
