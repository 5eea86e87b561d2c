#pragma once

// Axis steps on the 1-2-5 series and point counts of a stepped span. Every step is positive;
// 0 stays 0.

float NiceStepSize(int N, float X);
float NextRangeValue(bool Up, float X);
double RoundTo125(double X);

// Counts are computed in single precision; a zero step counts as one point.
int PointCount(float Step, float Span);
int PointCountLimited(int Max, float Step, float Span);
float SpanFromCount(int Count, float Step);
float StepFromCount(int Count, float Span);
