#pragma once

#include <QString>

// A point of a chart series and a text standing at a point, in axis units.
struct TChartPoint
{
    double X = 0;
    double Y = 0;
};

struct TChartLabel
{
    double X = 0;
    double Y = 0;
    QString Text;
};
