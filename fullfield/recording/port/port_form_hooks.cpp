#include "fullfield/recording/port/port_form.h"

// The work of the program selector, storing, the stimulator side, the recording page and the
// analysis side; each of those topics fills its own.

void TfmPort::ProgramPatternStimulator(bool) {}

void TfmPort::ProgramAmplifier() {}

void TfmPort::ProgramFixation() {}

void TfmPort::ProgramSpot() {}

void TfmPort::ClockRunSteps() {}

void TfmPort::btnStartClick(QObject *) {}

void TfmPort::btnNextClick(QObject *) {}

void TfmPort::btnClearClick(QObject *) {}

void TfmPort::PauseProgram() {}

void TfmPort::ChangeSEPCurrent(int) {}

void TfmPort::ChangeArtifactLevel(int) {}

void TfmPort::RefreshPages() {}

void TfmPort::ApplyColourScheme() {}

void TfmPort::CameraChanged(TfrmCamera *, int) {}
