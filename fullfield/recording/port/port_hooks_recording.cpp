#include "fullfield/recording/port/port_form.h"

// What the run asks of the Recording page's plots, counters and cycle selector, until the
// page is built here.

void TfmPort::ShowSkipCaption(int) {}

void TfmPort::ShowSweepCurves(const TSweepResult &) {}

void TfmPort::ShowArtifactCounts(const QString &) {}

void TfmPort::ShowArtifactLevel(const QString &) {}

bool TfmPort::SEPLabelVisible() const
{
    return false;
}

void TfmPort::ShowSEPLabel(const QString &) {}

void TfmPort::ShowSEPCaption(const QString &) {}

void TfmPort::SetAutoRangeChecked(bool) {}

bool TfmPort::NextCycleEntry()
{
    return false;
}

void TfmPort::ShowAverageCounts() {}

void TfmPort::RedrawRecordedCurves() {}

void TfmPort::FillCycleList() {}

void TfmPort::ShowCycleCurves() {}

void TfmPort::UpdateRecordingPage() {}

void TfmPort::ApplyRecordingView(uint8_t) {}

void TfmPort::RefreshAnalysisView(int) {}

void TfmPort::btnCallAmplClick() {}
