#include "fullfield/recording/port/port_form.h"

// The recording page's keys, until they are built here.

void TfmPort::ChangeArtifactLevel(int) {}
