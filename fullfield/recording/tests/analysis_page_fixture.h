#pragma once

#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

inline constexpr uint8_t kExternalTrigger = 40;

// The main window of a started program on its Analysis page, with its record emptied to one
// group "G1" that a test fills with steps.
class AnalysisWindowFixture : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n")));
        Launch();
        if (ShowAnalysisPage) Child<QTabWidget>(Port(), "pcPort")->setCurrentWidget(Child<QWidget>(Port(), "tsEval"));
        Port().show();
        Port().resize(1280, 1024);
        QApplication::processEvents();
        Rec().ClearGroups();
        Rec().ClearSteps();
        Rec().TechChans = TTestSet::MaxChannels;
        Rec().AddGroup(QStringLiteral("G1"), -1);
        Rec().CurrentGroup = 1;
    }
    void TearDown() override
    {
        Finish();
        VantrelFixture::TearDown();
    }

    TPortData &Rec() { return *Port().Record(); }

    // Off: the window stays on the program selector.
    bool ShowAnalysisPage = true;
};

// The main window with a record built in memory: steps of one group, each with its channels,
// a known curve and one sweep.
class AnalysisPage : public AnalysisWindowFixture
{
protected:
    void SetUp() override
    {
        AnalysisWindowFixture::SetUp();
        Child<QTabWidget>(Port(), "pcTabs")->setCurrentWidget(Child<QWidget>(Port(), "tsCurves"));
        Rec().ShortName = QStringLiteral("ERG");
    }

    // A step of 0.2 s in 201 samples with Channels channels of Range volts, a sine sweep.
    TTestSet &AddStep(int Channels, float Range = 1e-3f, float PreTrigger = 0.02f, int Points = 4)
    {
        TTestSet &step = *Rec().AddStep(QString());
        step.SetStimCode(kExternalTrigger);
        for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
            step.AmplChannel[size_t(c - 1)].Active = c <= Channels;
            step.AmplChannel[size_t(c - 1)].Range = Range;
        }
        step.BuildCurveList();
        step.SetPlotTime(0.2f);
        step.AllocateBuffers(201);
        step.SetPreTrigger(PreTrigger);
        step.SetNumPoints(Points);
        for (int p = 1; p <= Points; ++p) {
            TTestPoint &point = step.Point[size_t(p - 1)];
            point.Active = true;
            point.ID = QStringLiteral("P%1").arg(p);
            point.TMin = 10.0f * p;
            point.TMax = 10.0f * p + 8;
            point.Op = p == 4 ? 1 : 0;
            point.Sym = uint8_t(p); // 1 circle, 2 square, 3 triangle (minimum), 4 default
        }
        std::vector<float> sweep(201);
        for (size_t i = 0; i < sweep.size(); ++i)
            sweep[i] = float(1e-5 * std::sin(double(i) / 10));
        for (int c = 1; c <= Channels; ++c)
            step.AddSweep(c, sweep.data());
        EXPECT_TRUE(Rec().AssignStepToGroup(step.StepNo, 1));
        return step;
    }
};
