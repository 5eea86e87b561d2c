#pragma once

#include "fullfield/model/testkit/model_fixture.h"

#include "fullfield/recording/spectrum/spectrum_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

// Steady-state steps of group 1 at 10 Hz on the external stimulus: 2049 samples over 0.8 s,
// so that the eight stimulus periods hold 2048 samples and the transform of 1024 points takes
// every other sample exactly. Lines lie 1.25 Hz apart: the harmonics at lines 9, 17 and 25.
class SpectrumFixture : public ModelFixture
{
protected:
    static constexpr float kRate = 10;
    static constexpr double kMicro = 1e-6;

    // A*cos(2 pi Hz t + Phi) with A in µV; the transform reports the phase -Phi.
    struct TWave
    {
        double Hz;
        double MicroVolts;
        double Phi;
    };

    // A step of group 1 with the waves in channel 1.
    TTestSet &SteadyStep(const std::vector<TWave> &Waves)
    {
        TTestSet &step = NewStep(kExternal);
        step.SetPlotTime(0.8f);
        step.SetSampleCount(2049);
        step.SetStimRate(kRate);
        step.SetPreTrigger(0);
        EXPECT_TRUE(Record().AssignStepToGroup(step.StepNo, 1));
        Record().CurrentGroup = 1;
        SetWaves(step, 1, Waves);
        return step;
    }

    static void SetWaves(TTestSet &Step, int Channel, const std::vector<TWave> &Waves)
    {
        std::vector<float> sweep(size_t(Step.SampleCount()));
        for (size_t i = 0; i < sweep.size(); ++i) {
            const double t = double(i) * Step.GetSampleInterval();
            double v = 0;
            for (const TWave &w : Waves)
                v += w.MicroVolts * kMicro * std::cos(2 * std::numbers::pi * w.Hz * t + w.Phi);
            sweep[i] = float(v);
        }
        Step.ClearChannelAverage(Channel, 0, false);
        Step.AddSweep(Channel, sweep.data());
        Step.ApplyAutoFilters(Channel);
    }

    // The harmonics of the hand calculations: 10 µV at 10 Hz with phase 1, a sine of 4 µV at
    // 20 Hz (phase pi/2), 2 µV at 30 Hz with phase 2.5; off-harmonic lines of Extra µV at
    // 8.75 Hz with phase 0.5 and of 1 µV at 11.25 Hz, the lines beside the stimulus.
    static std::vector<TWave> HarmonicWaves(double Extra)
    {
        return {{10, 10, -1.0}, {20, 4, -std::numbers::pi / 2}, {30, 2, -2.5}, {8.75, Extra, -0.5}, {11.25, 1, 0}};
    }
    TTestSet &HarmonicStep(double Extra) { return SteadyStep(HarmonicWaves(Extra)); }

    // The analysis page's plot selector: captions "1".."Count", item Checked checked.
    QButtonGroup &Selector(int Count, int Checked)
    {
        m_selectorBox = std::make_unique<QGroupBox>();
        auto *layout = new QVBoxLayout(m_selectorBox.get());
        m_selector = new QButtonGroup(m_selectorBox.get());
        for (int i = 0; i < Count; ++i) {
            auto *button = new QRadioButton(QString::number(i + 1), m_selectorBox.get());
            m_selector->addButton(button, i);
            layout->addWidget(button);
        }
        if (Checked >= 0) m_selector->button(Checked)->setChecked(true);
        return *m_selector;
    }

    // The selector item of a step's channel.
    int ItemOf(const TTestSet &Step, int Channel) { return Record().FindCurveNo(&Step, Channel) - 1; }

    // The window on the record with the spectra computed, shown with item Checked selected.
    TfmSpec &OpenWindow(int Checked = 0)
    {
        Record().ComputeSpectra();
        m_form = std::make_unique<TfmSpec>();
        m_form->SetRecord(&Record(), &Selector(Record().GetGroupCurveCount(), Checked));
        m_form->show();
        return *m_form;
    }

    void TearDown() override
    {
        m_form.reset();
        m_selectorBox.reset();
        ModelFixture::TearDown();
    }

private:
    std::unique_ptr<QGroupBox> m_selectorBox;
    QButtonGroup *m_selector = nullptr;
    std::unique_ptr<TfmSpec> m_form;
};
