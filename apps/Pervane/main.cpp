#include "perimetry/print/scan_printout.h"
#include "perimetry/startup/pervane_program.h"

int main(int argc, char **argv)
{
    perimetry::InstallPervanePrintout();
    return perimetry::RunPervane(argc, argv);
}
