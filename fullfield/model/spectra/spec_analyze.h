#pragma once

// The spectrum of the steady-state response of one channel of a step, created on demand by
// the examination record; the step owns it.
class TSpecAnalyze
{
public:
    virtual ~TSpecAnalyze() = default;
};
