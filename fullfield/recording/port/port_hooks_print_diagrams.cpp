#include "fullfield/recording/port/port_form.h"

// The printout's V/P and acuity diagrams, until the diagram tabs are built here.

QChartView *TfmPort::ShowVoPDiagram(int)
{
    return nullptr;
}

QChartView *TfmPort::AcuityChart()
{
    return nullptr;
}

QString TfmPort::AcuityResultText() const
{
    return {};
}
