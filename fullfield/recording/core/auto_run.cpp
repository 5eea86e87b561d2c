/*
 * Tries the continuations in a fixed order: cycle entry, repetition, next step, new program cycle,
 * end. StepReps and AutoCycles are only counted down here, so they must be set before a step or
 * run starts.
 */
#include "fullfield/recording/core/auto_run.h"

TAutoRunDecision DecideAutoRun(TAutoRunState &State)
{
    TAutoRunDecision d;
    if (State.Repeated && !State.LastCycleEntry) {
        d.NextCycleEntry = true;
        d.GoOn = true;
        return d;
    }
    bool done = true;
    // A StepReps of 3 gives three runs in all: two calls repeat the step, the third finds 0 and
    // moves on.
    if (State.Reps > 0) {
        --State.StepReps;
        done = State.StepReps <= 0;
    }
    d.Pause = State.Pause;
    if (!done) {
        d.GoOn = true;
        return d;
    }
    if (State.CurrentStep < State.StepCount) {
        d.NextStep = true;
        d.GoOn = true;
        return d;
    }
    if (--State.AutoCycles <= 0) {
        d.Ended = true;
        d.Pause = 0;
        return d;
    }
    d.NextStep = true;
    d.GoOn = true;
    d.Pause = State.Pause + State.CyclePause;
    return d;
}
