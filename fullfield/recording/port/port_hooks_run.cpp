#include "fullfield/recording/port/port_form.h"

// The run control and the recording page's keys, until they are built here.

void TfmPort::ClockRunSteps() {}

void TfmPort::btnStartClick(QObject *) {}

void TfmPort::btnNextClick(QObject *) {}

void TfmPort::btnClearClick(QObject *) {}

void TfmPort::PauseProgram() {}

void TfmPort::ChangeSEPCurrent(int) {}
