#pragma once

#include <QString>

namespace mfwindows {

// The viewing geometry and sampling rules of the acquisition window's Controls page.

// Eye-distance field limits, and the view angles (centre to edge) the view-angle field takes.
constexpr float kMinEyeDistance = 20;
constexpr float kMaxEyeDistance = 999;
constexpr float kMinViewAngle = 1;
// From 90 degrees on a centre-to-edge angle has no distance.
constexpr float kMaxViewAngle = 89;

struct TViewGeometry
{
    double Angle = 0;      // degrees, centre to edge, with the zoom
    QString FovLabel;      // "Eff. FOV: ..."
    int AngleEnd = 0;      // the fixation field view's edge
    int AngleStep = 0;     // and its grid step
    QString DistanceText;  // "###0"
    QString ViewAngleText; // "##0.#", without the zoom
};

// Screen height and eye distance in mm, zoom as a factor; Slo gives the end-to-end label.
TViewGeometry ViewGeometry(double ScreenHeight, double Distance, double Zoom, bool Slo);
// The eye distance at which the screen half-height spans Angle degrees.
double DistanceForViewAngle(double ScreenHeight, double Angle);

// Samples per frame near 1 kHz, within the up-down's range.
int SamplesPerFrame1kHz(float FrameFreq, int Min, int Max);
// The most samples per frame the frame frequency allows.
int MaxSamplesPerFrame(float FrameFreq);
// The stored result curve length, or the mode kind's own when none is stored.
int DefaultCurveTime(int Stored, bool Vep);

} // namespace mfwindows
