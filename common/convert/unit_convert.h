#pragma once

float DegToRad(float Degrees);
float RadToDeg(float Radians);
// Seconds that sound takes over the distance at 343 m/s.
float SoundTravelTime(int DistanceMm);
// 20 log10 of the amplitude ratio |B| / |A|; 0 when either is 0 or not finite.
float RatioToDecibel(float A, float B);
