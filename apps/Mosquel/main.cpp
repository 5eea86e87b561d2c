/*
 * Runs Mosquel through RunProgram, with a factory that builds its forms from the command-line
 * arguments.
 */
#include "apps/program_main.h"
#include "mfcommon/windows/startup/mosquel_program.h"

int main(int argc, char **argv)
{
    TProgramIdentity identity = MosquelIdentity();
    identity.MakeForms = [](const QStringList &Arguments) {
        return std::make_unique<mfwindows::TMosquelProgram>(Arguments);
    };
    return RunProgram(argc, argv, identity);
}
