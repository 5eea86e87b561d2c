#pragma once

#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include <vector>

// A step of a run-control test program: its repetitions and its pause after it.
struct TRunStepDef
{
    int Reps = 0;
    int Pause = 0;
};

// The record's steps replaced by one external-trigger step of 250 ms at 2 Hz per definition,
// with the program's automatic restart, cycles and cycle pause; the first step current.
inline TPortData &MakeRunProgram(TPortData &Record, const std::vector<TRunStepDef> &Steps, bool AutoRestart, int Cycles,
                                 int CyclePause)
{
    constexpr int kExternalCode = 40;
    Record.ClearSteps();
    for (const TRunStepDef &def : Steps) {
        TTestSet &step = *Record.AddStep(QString());
        step.SetStimCode(kExternalCode);
        step.SetPlotTime(0.25f);
        step.SetStimRate(2);
        step.Reps = def.Reps;
        step.Pause = def.Pause;
    }
    Record.SetCurrentStep(1);
    Record.AutoRestart = AutoRestart;
    Record.Cycles = Cycles;
    Record.CyclePause = CyclePause;
    return Record;
}
