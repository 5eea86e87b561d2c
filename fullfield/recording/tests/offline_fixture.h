#pragma once

#include "fullfield/model/tests/model_fixture.h"

#include "fullfield/model/record/eval_grp.h"
#include "fullfield/recording/offline/offl_avg_form.h"
#include "platform/ui/message_dialogs.h"

#include <QListWidget>

#include <functional>
#include <memory>
#include <vector>

// Steps of group 1 whose channel slots are filled by hand, and the offline averager on one
// of their curves.
class OfflineFixture : public ModelFixture
{
protected:
    static constexpr float kMicro = 1e-6f;

    // A step of group 1 in the given averaging mode (2 OFFL, 3 REPT) with Slots slots of
    // Samples samples on channel 1.
    TTestSet &SlotStep(int Mode, int Slots, int Samples = 64, float PlotTime = 0.1f)
    {
        TTestSet &step = NewStep();
        step.SetPlotTime(PlotTime);
        step.SetSampleCount(Samples);
        step.SetSlotCount(Slots);
        step.AvgMode = Mode;
        EXPECT_TRUE(Record().AssignStepToGroup(step.StepNo, 1));
        Record().CurrentGroup = 1;
        return step;
    }

    // Slot k (1-based) of the channel: Sweeps sweeps, every sample Value.
    static void FillSlot(TTestSet &Step, int Channel, int Slot, int Sweeps, float Value)
    {
        TStepChannel &channel = *Step.Channel(Channel);
        channel.SlotCounts[size_t(Slot - 1)] = Sweeps;
        std::fill(channel.SlotBuffers[size_t(Slot - 1)].begin(), channel.SlotBuffers[size_t(Slot - 1)].end(), Value);
    }

    // Slots 1..Count with one sweep each, slot k holding k µV.
    static void FillSingles(TTestSet &Step, int Count)
    {
        for (int k = 1; k <= Count; ++k)
            FillSlot(Step, 1, k, 1, float(k) * kMicro);
    }

    // The window on channel Channel of Step, initialised as showing it does.
    TfmOfflAvg &Window(TTestSet &Step, int Channel = 1, TOfflAvgCurveSelector *Selector = nullptr)
    {
        m_form = std::make_unique<TfmOfflAvg>();
        TOfflAvgCurve curve;
        curve.Record = &Record();
        curve.Step = &Step;
        curve.Channel = Channel;
        curve.Selector = Selector;
        m_form->SetCurve(curve);
        m_form->InitAveraging();
        return *m_form;
    }

    // The operator's click on entry Row of the check list.
    static void SetCheck(TfmOfflAvg &Form, int Row, bool Checked)
    {
        Form.clbExcludes->item(Row)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    }

private:
    std::unique_ptr<TfmOfflAvg> m_form;
};

// The Analysis page's curve selector: entries 0..Count-1, each selection logged.
class FakeCurveSelector : public TOfflAvgCurveSelector
{
public:
    explicit FakeCurveSelector(int Count, int Selected) : m_count(Count), m_index(Selected) {}
    int Count() const override { return m_count; }
    int ItemIndex() const override { return m_index; }
    void Select(int Index) override
    {
        m_index = Index;
        Selections.push_back(Index);
    }
    std::vector<int> Selections;

private:
    int m_count;
    int m_index;
};
