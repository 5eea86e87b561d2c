#pragma once

#include "common/plot/graph2d.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <gtest/gtest.h>

// The main window of a started program with two system channels, its record reduced to steps
// that a test fills in.
class RecordingPageFixture : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        Launch();
        Record().ClearSteps();
    }

    TPortData &Record() { return *Port().Record(); }

    // A new step with the channels of Mask active and Points samples, made the current one.
    TTestSet &AddStep(int Mask, int Points, int AvgMode = 1, int Slots = 1)
    {
        TTestSet &step = *Record().AddStep(QString());
        for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
            step.AmplChannel[size_t(c - 1)].Active = c <= TTestSet::MaxChannels && (Mask & (1 << (c - 1)));
        step.AvgMode = AvgMode;
        step.SetSlotCount(Slots);
        step.BuildCurveList();
        step.AllocateBuffers(Points);
        Record().SetCurrentStep(Record().GetStepCount());
        return step;
    }
};
