#pragma once

#include "fullfield/recording/core/chart_points.h"
#include "platform/delphi/tcolor.h"

#include <QString>

#include <functional>
#include <vector>

class TVoPDef;

// A line of a value-over-parameter diagram: the normal mean or one sequence of curves.
struct TVoPLine
{
    QString Title;
    TColor Color = clBlack;
    std::vector<TChartPoint> Points;
};

// What a value-over-parameter diagram shows: the normal band per parameter position, the mean,
// one line per sequence, the value axis around all of them and the parameter values under the
// points.
struct TVoPDiagram
{
    QString Title;
    QString LeftTitle;
    QString BottomTitle;
    double XMax = 1; // the bottom axis runs from 0
    std::vector<TChartPoint> Maximum;
    std::vector<TChartPoint> Minimum;
    bool HasMean = false;
    TVoPLine Mean;
    std::vector<TVoPLine> Sequences;
    // The value axis; without any plotted value it keeps its range.
    bool HasRange = false;
    double YMin = 0;
    double YMax = 1;
    double YStep = 0;
    std::vector<TChartLabel> Labels;
};

// The value of a formula variable ("p1", "t2", "v1") of a group curve.
using TCurveVariable = std::function<float(int Curve, const QString &Name)>;

TVoPDiagram ComputeVoPDiagram(const QString &Name, const TVoPDef &Def, const TCurveVariable &Variable);
