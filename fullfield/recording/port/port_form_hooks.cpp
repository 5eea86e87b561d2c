#include "fullfield/recording/port/port_form.h"

// Work of the program selector, storing and the stimulator side; each topic fills its own.

void TfmPort::ProgramPatternStimulator(bool) {}

void TfmPort::ProgramAmplifier() {}

void TfmPort::ResetStimulator() {}
