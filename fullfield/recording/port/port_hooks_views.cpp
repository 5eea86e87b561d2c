#include "fullfield/recording/port/port_form.h"

// The pages' views and colours, until they are built here.

void TfmPort::CameraChanged(TfrmCamera *, int) {}
