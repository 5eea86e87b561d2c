#pragma once

// What Next Step does in a program with automatic restart once a step has stopped: another
// cycle entry of a repeated step, another repetition, the next step, a new program cycle, or
// the end of the run.
struct TAutoRunState
{
    bool Repeated = false;      // the step averages in cycles (REPT)
    bool LastCycleEntry = true; // the cycle selector is on its last entry
    int Reps = 0;               // the step's repetitions; 0 runs it once
    int Pause = 0;              // s, after the step
    int CyclePause = 0;         // s, after the program's last step
    int CurrentStep = 1;
    int StepCount = 1;
    int StepReps = 0;   // repetitions still to run
    int AutoCycles = 1; // program cycles still to run
};

struct TAutoRunDecision
{
    bool NextCycleEntry = false; // move the cycle selector on, same step
    bool NextStep = false;       // make the next step current (wrapping to the first)
    bool Ended = false;          // "Idle": the automatic run is over
    bool GoOn = false;           // start the (possibly new) current step
    int Pause = 0;               // s before the start
};

// Decides and moves StepReps and AutoCycles on.
TAutoRunDecision DecideAutoRun(TAutoRunState &State);
