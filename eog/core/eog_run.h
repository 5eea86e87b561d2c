#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class TEOGData;

// What the recording run asks of its window: the devices, the pause, the traces and the
// texts. The window implements it; tests record the calls.
class TEOGRunHost
{
public:
    virtual ~TEOGRunHost() = default;

    virtual TEOGData &RunRecord() = 0;
    // 0 off, 1 left, 2 right, 3 centre (off unless fixation during breaks is ticked).
    virtual void SetFixationTarget(int State) = 0;
    // 1 light, 0 dark, -1 toggle; programs the background of the stimulus.
    virtual void SetLightPhase(int Mode) = 0;
    virtual bool AutoRedLight() const = 0;
    virtual bool RedLightOn() const = 0;
    virtual void SetRedLight(bool On) = 0;
    // The run timer at the tick interval.
    virtual void SetSampleClock(bool On) = 0;
    virtual void StartAcquisition() = 0;
    virtual void StopAcquisition() = 0;
    // Fetches the acquisition into the channel buffers and draws it; First is the first
    // analysed sample (1-based).
    virtual void FetchTickSamples(int RightChannel, int LeftChannel, int First) = 0;
    // BlockLength samples of channel 1..8 in volts.
    virtual const std::vector<float> &ChannelBuffer(int Channel) const = 0;
    virtual void CheckAutoRange() = 0;
    // Shows the pause modally and returns when it has ended.
    virtual void ShowPause(int Code, const QString &Caption, int Seconds) = 0;
    // Whether the ticks beep here (the Ganzfeld beeps itself), and the beep.
    virtual bool BeepOnTick() const = 0;
    virtual void Beep() = 0;
    // Which target label is lit.
    virtual void ShowTargetSide(bool LeftLit) = 0;
    // The block's amplitudes were written to the record at Block (1-based): plot them.
    virtual void ShowSOBlock(int Block) = 0;
    virtual void ShowFOTick(int Tick) = 0;
    virtual void ShowRestTime(double SecondsToGo) = 0;
    virtual void ShowMstat(const QString &Text) = 0;
    virtual void SetStatusText(const QString &Text) = 0;
    virtual void EnableFinish(bool On) = 0;
    virtual void EnableAbort(bool On) = 0;
    virtual void EnablePatient(bool On) = 0;
    virtual void SetRunCaption(const QString &Caption) = 0;
    // The window's part of ending a run: the Ganzfeld reset, the traces, the pause form.
    virtual void RunStopped() = 0;
    // The test has ended with data.
    virtual void TestFinished() = 0;
};

// The EOG recording run, tick by tick: the run timer moves the target and starts one
// acquisition; each acquisition gives one saccade amplitude per eye; SO ticks form blocks with
// their levels; the run switches between FO cycles, the SO dark and light phases and their
// pauses, and fills the rest of a phase at "Finish". No widgets: the window is the host.
class TEOGRun
{
public:
    // The run and display state live in the session: the window's other rules read them.
    TEOGRun(TEOGRunHost &Host, uint8_t &State, uint8_t &Phase) : RunState(State), RunPhase(Phase), m_host(Host) {}

    // Set by the window before a run.
    int IntroTicks = 6;
    int BlockLength = 0;

    // Start (from idle), Pause and Continue; the window checks what must hold before a start.
    void Start();
    void Pause();
    void Continue();
    // "Finish": fills the rest of the current phase, or ends a run that has ended.
    void Finish();
    void StopRun();

    void StartRun();
    void StartSlowOscillation();
    // One event of the run timer.
    void GoTimerEvnt();
    // One acquisition has arrived.
    void HandleDataReady();
    // 13 light pre-adaptation, 10 light adaptation, 12 dark adaptation, 20 break.
    void ShowPhasePause(int Code);

    uint8_t &RunState;
    uint8_t &RunPhase;
    int TickCounter = 0;
    int CycleCount = 0;
    double SecondsToGo = 0;
    int IntroCounter = 0;
    bool FinishRequested = false;
    float LastLevelRight = 0;
    float LastLevelLeft = 0;
    int TickIndex = 1;
    int SOBlockIndex = 1;
    int RawIndex = 1;
    bool LeftLit = false;
    bool OverRange = false;
    bool UnderRange = false;

private:
    // One evaluated tick; false when the evaluation ends here.
    bool EvaluateTick(float AmpRight, int PosRight, float AmpLeft, int PosLeft);
    void EvaluateSO(float AmpRight, int PosRight, float AmpLeft, int PosLeft);
    void CompleteBlock();
    void EvaluateFO(float AmpRight, float AmpLeft);
    void EndOfPhase();
    void EndTest();

    TEOGRunHost &m_host;
    // The first tick (counted as TickCounter) that Finish filled; blocks from it on have no
    // raw samples.
    int m_firstFilledTick = 0;
};
