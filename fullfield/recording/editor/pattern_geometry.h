#pragma once

// The conversion of a pattern angle into whole scan lines of the stimulus monitor and back,
// from the viewing geometry: half the monitor's lines, half the picture height and the viewing
// distance (both mm). Angles are in seconds of arc (1/3600 degree).
struct TPatternGeometry
{
    int MinSecs = 0;    // two scan lines
    int MaxSecs = 0;    // the half-height view angle
    int CheckLines = 1; // scan lines per check, at least 1
    int Secs = 0;       // the angle the whole scan lines actually show
    int Degrees = 0;    // Secs split for the three angle edits
    int Minutes = 0;
    int Seconds = 0;
    int Squares = 0;    // checks across the full height
    int TotalLines = 0; // the monitor's vertical resolution
};

// The limits, and AngleSecs cut to the half-height view angle, raised to two scan lines and
// moved to the nearest whole count of lines. A height or distance below 1 counts as 1, as
// does a screen of fewer than 2 lines in the divisions.
TPatternGeometry ComputePatternGeometry(int HalfLines, int HalfHeight, int Distance, int AngleSecs);

// Degrees under which the half height appears at the distance.
double HalfHeightViewAngle(double HalfHeight, double Distance);
// The distance (mm, rounded) at which the half height appears under Degrees.
int DistanceForViewAngle(double HalfHeight, double Degrees);
// The half-height view angle of the pattern reduced to Aperture percent.
double EffectiveViewAngle(int HalfHeight, int Aperture, int Distance);
