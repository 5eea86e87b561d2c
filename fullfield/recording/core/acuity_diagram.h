#pragma once

#include "fullfield/recording/core/chart_points.h"

#include <QString>
#include <QStringList>

#include <vector>

class TAcuity;

// Buttons of the manual acuity fit, by their tags.
constexpr int kAcuityXMinus = 10;
constexpr int kAcuityXPlus = 12;
constexpr int kAcuityYMinus = 20;
constexpr int kAcuityYPlus = 22;
// Fit steps of the left mouse button and of any other.
constexpr float kAcuityCoarseStep = 1.0f;
constexpr float kAcuityFineStep = 0.05f;

// What the acuity charts and the result lines show of the present acuity data: amplitude,
// noise and phase over spatial frequency (its logarithm in Freiburg mode), the regression line
// of the fit in force (the manual one when set), the fitted range and the acuity it gives.
struct TAcuityDiagram
{
    bool Freiburg = false;
    std::vector<TChartPoint> Phase;     // degrees
    std::vector<TChartPoint> Amplitude; // uV
    std::vector<TChartPoint> Noise;     // uV
    std::vector<TChartPoint> Regression;
    std::vector<TChartPoint> Range;
    double XMin = 0;
    double XMax = 1;
    double XStep = 5;
    double AmplitudeMax = 1; // uV; the amplitude axis runs from 0
    QString BottomTitle;
    QString Title;
    float Limit = 0; // SFo, cycles per degree
    float DecimalAcuity = 0;
    float LogMAR = 0;
    QStringList ResultLines;
};

TAcuityDiagram ComputeAcuityDiagram(const TAcuity &Acuity);

// One press of a manual-fit button: the X buttons move SFo, the Y buttons the amplitude at the
// origin; both stay at 0 or above and the manual fit is in force afterwards.
void StepAcuityFit(TAcuity &Acuity, int Tag, float Step);
