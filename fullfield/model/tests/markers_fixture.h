#pragma once

#include "fullfield/model/testkit/model_fixture.h"

#include <map>
#include <vector>

// A step of 201 samples over 0.2 s (1 ms apart) with 10 ms before the stimulus, so the
// stimulus lies at sample 11 and the time t after it at sample t/ms + 11.
class MarkersFixture : public ModelFixture
{
protected:
    static constexpr int kSamples = 201;

    TTestSet &TimedStep()
    {
        TTestSet &step = NewStep(kExternal);
        step.SetPlotTime(0.2f);
        step.SetSampleCount(kSamples);
        step.SetPreTrigger(0.01f);
        return step;
    }

    // A curve that is Base everywhere but at the samples given (1-based), the one sweep of
    // channel C.
    static void SetCurve(TTestSet &Step, int C, const std::map<int, float> &Samples, float Base = 0)
    {
        std::vector<float> sweep(size_t(Step.SampleCount()), Base);
        for (const auto &[sample, value] : Samples)
            sweep[size_t(sample - 1)] = value;
        Step.ClearChannelAverage(C, 0, false);
        Step.AddSweep(C, sweep.data());
        Step.ApplyAutoFilters(C);
    }

    static void SetPoint(TTestSet &Step, int P, uint8_t Op, float TMin = 0, float TMax = 0)
    {
        TTestPoint &point = Step.Point[size_t(P - 1)];
        point.Active = true;
        point.Op = Op;
        point.TMin = TMin;
        point.TMax = TMax;
    }

    static int &Marker(TTestSet &Step, int C, int P) { return Step.Markers[size_t(C - 1)][size_t(P - 1)]; }
};
