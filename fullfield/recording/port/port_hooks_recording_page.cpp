#include "fullfield/recording/port/port_form.h"

// What the recording page needs of the run control and the analysis side, until they are
// built here.

void TfmPort::AnalysisZoom(const QString &) {}

float TfmPort::AnalysisScale() const
{
    return 0;
}

float TfmPort::LargestRecordAmplitude() const
{
    return 0;
}
