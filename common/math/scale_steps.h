#pragma once

// Amplitude ranges on the 1-2-5 scale (..., 0.5, 1, 2, 5, 10, ...).

// x rounded to the 1-2-5 scale on a logarithmic basis, then moved one step down (down) or
// else one step up (up); neither gives the rounded value. 0 gives 1e-12; a negative or
// non-finite x has no place on the scale and is returned unchanged.
float Step125Value(bool down, bool up, float x);

// One step down or up: Step125Value(down, !down, x).
float StepScaleValue(bool down, float x);
