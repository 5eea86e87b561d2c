#pragma once

#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/tests/analysis_page_fixture.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <vector>

// The main window on its Analysis page with a record of one group of spot-hexagon steps built
// in memory, and an image folder for the pictures of a new examination.
class ImagesFixture : public AnalysisWindowFixture
{
protected:
    static constexpr int kSpotHexagon = 81;

    void SetUp() override
    {
        AnalysisWindowFixture::SetUp();
        Shots = Root + QStringLiteral("/shots");
        ASSERT_TRUE(QDir().mkpath(Shots));
        Rec().ImageFolder = Shots;
    }

    // A spot-hexagon step of the group in layout Res with its fixation segment and its spot;
    // each of Channels channels holds one sweep of 101 samples at Level volts, or none.
    TTestSet &AddSpotStep(int Res, int FixComb, int Spot = 1, int Channels = 1, bool Sweep = true, float Level = 2e-6f)
    {
        TTestSet &step = *Rec().AddStep(QString());
        step.SetStimCode(kSpotHexagon);
        step.SpotRes = uint8_t(Res);
        step.FixComb = FixComb;
        step.Spot = Spot;
        step.SpotDist = 1;
        step.PattScaleS = 100;
        for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c) {
            step.AmplChannel[size_t(c - 1)].Active = c <= Channels;
            step.AmplChannel[size_t(c - 1)].Name = QStringLiteral("OD%1").arg(c);
        }
        step.BuildCurveList();
        step.SetPlotTime(0.1f);
        step.AllocateBuffers(101);
        const std::vector<float> sweep(101, Level);
        for (int c = 1; Sweep && c <= Channels; ++c) {
            step.AddSweep(c, sweep.data());
            step.Channel(c)->Curve = sweep; // the displayed curve without filters
        }
        EXPECT_TRUE(Rec().AssignStepToGroup(step.StepNo, 1));
        return step;
    }

    // A JPEG picture of the given size in the image folder; its full path.
    QString AddPicture(const QString &Name, int Width = 64, int Height = 48)
    {
        QImage picture(Width, Height, QImage::Format_RGB888);
        picture.fill(QColor(40, 80, 120));
        const QString path = Shots + QLatin1Char('/') + Name;
        EXPECT_TRUE(picture.save(path, "JPG"));
        return path;
    }

    QString Shots;
};
