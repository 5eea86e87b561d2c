#pragma once

#include "common/startup/program_identity.h"

// The shared main block: starts the application under the identity's name, makes the
// program's forms on its command line and runs the message loop unless the start-up asked to
// end. The forms go before the application.
int RunProgram(int argc, char **argv, const TProgramIdentity &Identity);
