#pragma once

// Clamping, comparison and small geometry on single and double values.

// 0 below 1e-99 in magnitude, +-infinity beyond 1e99, otherwise the value as single (values
// beyond the single range also become +-infinity).
float ClipToSingle(double x);

// True when a and b differ by less than the ratio tol (larger / smaller - 1 < |tol|); against
// a zero value the other magnitude itself is compared with |tol|.
bool IsWithinRatio(float a, float b, float tol);

double Hypot2(double a, double b);

// The angle of the point (x, y) in 0..2 pi; pi/2 or 3 pi/2 on the y axis, 0 at the origin.
double Angle0To2Pi(double x, double y);

float MaxSingle(float a, float b);
int ClampInt(int value, int low, int high);
float ClampFloat(float value, float low, float high);

// The value at x of the line through (x0, y0) and (x1, y1); y0 when x1 = x0.
float LinearInterpolate(float x, float x0, float x1, float y0, float y1);
