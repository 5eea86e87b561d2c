#include "fullfield/recording/port/port_form.h"

// The stimulator programming of a step, until it is built here.

void TfmPort::ProgramPatternStimulator(bool) {}

void TfmPort::ProgramAmplifier() {}

void TfmPort::ProgramFixation() {}

void TfmPort::ProgramSpot() {}
