// The order in which an automatic program run takes its steps.

#include "fullfield/recording/core/auto_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct TStepDef
{
    int Reps = 0;
    int Pause = 0;
    int CycleEntries = 0; // > 0: a repeated step with that many cycle entries
};

// Runs the program from its first step as the window would and writes each start as
// "<step>" or "<step>.<cycle entry>", with "(pause)" where one is waited for.
std::string RunProgram(const std::vector<TStepDef> &Steps, int Cycles, int CyclePause)
{
    std::string out;
    TAutoRunState state;
    state.CurrentStep = 1;
    state.StepCount = int(Steps.size());
    state.AutoCycles = Cycles;
    state.CyclePause = CyclePause;
    state.StepReps = Steps[0].Reps;
    int entry = 1;
    for (int guard = 0; guard < 100; ++guard) {
        const TStepDef &def = Steps[size_t(state.CurrentStep - 1)];
        out += std::to_string(state.CurrentStep);
        if (def.CycleEntries > 0) out += "." + std::to_string(entry);
        out += " ";
        state.Repeated = def.CycleEntries > 0;
        state.LastCycleEntry = entry >= def.CycleEntries;
        state.Reps = def.Reps;
        state.Pause = def.Pause;
        const TAutoRunDecision d = DecideAutoRun(state);
        if (d.Ended) return out + "Idle";
        EXPECT_TRUE(d.GoOn);
        if (d.NextCycleEntry) ++entry;
        if (d.NextStep) {
            state.CurrentStep = state.CurrentStep % state.StepCount + 1;
            state.StepReps = Steps[size_t(state.CurrentStep - 1)].Reps;
            entry = 1;
        }
        if (d.Pause > 0) out += "(" + std::to_string(d.Pause) + ") ";
    }
    return out + "no end";
}

TEST(AutoRun, StepOrder)
{
    struct Case
    {
        const char *Name;
        std::vector<TStepDef> Steps;
        int Cycles, CyclePause;
        const char *Expected;
    };
    const Case cases[] = {
        {"two cycles of three steps", {{0, 5}, {0, 5}, {0, 5}}, 2, 10, "1 (5) 2 (5) 3 (15) 1 (5) 2 (5) 3 Idle"},
        {"one cycle without pauses", {{}, {}}, 1, 0, "1 2 Idle"},
        {"a step run three times", {{3, 2}, {0, 0}}, 1, 0, "1 (2) 1 (2) 1 (2) 2 Idle"},
        {"cycle entries of a repeated step", {{0, 4, 3}, {0, 0}}, 1, 0, "1.1 1.2 1.3 (4) 2 Idle"},
        {"one step, two cycles", {{0, 1}}, 2, 3, "1 (4) 1 Idle"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunProgram(c.Steps, c.Cycles, c.CyclePause), c.Expected) << c.Name;
}
} // namespace
