#include "fullfield/recording/port/port_form.h"

// The colour scheme and the recording page's view of the plot panel, until they are built.

TColor TfmPort::SchemeColor(TColor Color) const
{
    return Color;
}

TColor TfmPort::SchemeTextColor() const
{
    return clWhite;
}

bool TfmPort::PlotPanelOnRecording() const
{
    return false;
}

bool TfmPort::RedLightView() const
{
    return false;
}

void TfmPort::UpdateRecordingPage() {}
