/*
 * Runs Ocumbra through RunProgram; its form factory takes the command-line arguments but ignores
 * them.
 */
#include "apps/program_main.h"
#include "eog/startup/ocumbra_program.h"

int main(int argc, char **argv)
{
    TProgramIdentity identity = OcumbraIdentity();
    identity.MakeForms = [](const QStringList &) { return std::make_unique<TOcumbraProgram>(); };
    return RunProgram(argc, argv, identity);
}
