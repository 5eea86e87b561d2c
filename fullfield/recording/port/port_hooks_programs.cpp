#include "fullfield/recording/port/port_form.h"

// The program selector's part of the window, until it is built here.

void TfmPort::FillProgramList() {}

void TfmPort::LoadCommandLineProgram() {}
