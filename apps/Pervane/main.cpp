/*
 * Installs the printout first, then runs Pervane through RunProgram with a factory that passes the
 * command-line arguments to its forms.
 */
#include "apps/program_main.h"
#include "perimetry/print/scan_printout.h"
#include "perimetry/startup/pervane_program.h"

int main(int argc, char **argv)
{
    perimetry::InstallPervanePrintout();
    TProgramIdentity identity = PervaneIdentity();
    identity.MakeForms = [](const QStringList &Arguments) {
        return std::make_unique<perimetry::TPervaneProgram>(Arguments);
    };
    return RunProgram(argc, argv, identity);
}
