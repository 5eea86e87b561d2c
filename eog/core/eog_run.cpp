/*
 * Runs an EOG recording as a state machine that the host drives. GoTimerEvnt switches the fixation
 * target and starts an acquisition; HandleDataReady turns the samples into one amplitude for each
 * side, and EvaluateTick counts the tick, stores it through EvaluateSO or EvaluateFO and lets
 * EndOfPhase move on. RunPhase is 0 for FO, 1 for the dark phase, 2 for the light phase and 3 when
 * stopped. Finish during a phase does not cut it short: the remaining ticks are filled in one go
 * with repeated values, so the record keeps its full length.
 */
#include "eog/core/eog_run.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/math/statistics.h"
#include "common/translate/translate.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint8_t kIdle = 0;
constexpr uint8_t kRunning = 4;
constexpr uint8_t kPaused = 5;
// Read for a side whose channel in the record is 0 or below.
constexpr int kOffChannel = 8;

// Looks up a 1-based index and gives nullptr outside the array. The callers rely on this for the
// tick before the first and for ticks past the end of the arrays.
template <class T> T *At(std::vector<T> &A, int Index1)
{
    return Index1 >= 1 && Index1 <= int(A.size()) ? &A[size_t(Index1 - 1)] : nullptr;
}

double G(float Value)
{
    return double(Value);
}
} // namespace

void TEOGRun::Start()
{
    // Set before StartRun, because ShowPhasePause does not restart the clock after a pause if the
    // state is idle.
    RunState = kRunning;
    m_host.SetRunCaption(TranslateText(QStringLiteral("Pause")));
    StartRun();
}

void TEOGRun::Pause()
{
    RunState = kPaused;
    m_host.SetRunCaption(TranslateText(QStringLiteral("Continue")));
    // Samples of an acquisition already under way may still arrive; HandleDataReady does not
    // analyse them and EvaluateTick does not count them while the state is kPaused.
    m_host.SetSampleClock(false);
    m_host.SetStatusText(TranslateText(QStringLiteral("Test stopped!")));
}

void TEOGRun::Continue()
{
    RunState = kRunning;
    m_host.SetRunCaption(TranslateText(QStringLiteral("Pause")));
    m_host.SetStatusText(TranslateText(QStringLiteral("Test running!")));
    m_host.SetSampleClock(true);
}

void TEOGRun::Finish()
{
    if (FinishRequested) return;
    // The request is carried out by the next GoTimerEvnt and holds for the current phase: made in
    // the dark phase, it leads on to the light phase. An m_firstFilledTick of 0 means that no tick
    // has been filled yet.
    if (RunPhase <= 2) {
        FinishRequested = true;
        m_firstFilledTick = 0;
        return;
    }
    StopRun();
    EndTest();
}

void TEOGRun::StopRun()
{
    // With phase 3 and the idle state, an EvaluateTick still in progress finds no phase to end in
    // EndOfPhase, and samples that arrive late are dropped by HandleDataReady.
    RunPhase = 3;
    m_host.SetSampleClock(false);
    m_host.StopAcquisition();
    m_host.RunStopped();
    RunState = kIdle;
    m_host.SetLightPhase(0);
    m_host.SetFixationTarget(0);
}

void TEOGRun::EndTest()
{
    m_host.SetStatusText(TranslateText(QStringLiteral("Test finished")));
    m_host.TestFinished();
}

void TEOGRun::StartRun()
{
    TEOGData &record = m_host.RunRecord();
    OverRange = UnderRange = false;
    m_host.EnableAbort(true);
    m_host.SetSampleClock(false);
    if (record.FOEnabled) {
        RunPhase = 0;
        m_host.SetLightPhase(0);
    } else {
        StartSlowOscillation();
    }
    IntroCounter = IntroTicks;
    // The indices are 1-based and name the next place to write; the counters hold what is already
    // done.
    SOBlockIndex = TickIndex = RawIndex = 1;
    TickCounter = CycleCount = 0;
    if (m_host.AutoRedLight() && !m_host.RedLightOn()) m_host.SetRedLight(true);
    // The sizes were accepted when the program was shown; a refusal keeps the arrays as sized.
    try {
        m_host.RunRecord().ClearExamData();
    } catch (const Exception &e) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Clear exam data: ") + e.Message());
    }
    m_host.EnablePatient(false);
    m_host.SetStatusText(TranslateText(QStringLiteral("Test running...")));
    FinishRequested = false;
    m_host.SetSampleClock(true);
}

void TEOGRun::StartSlowOscillation()
{
    TEOGData &record = m_host.RunRecord();
    if (record.GetLPAdapt() > 0) {
        m_host.SetLightPhase(1);
        ShowPhasePause(13);
    }
    TickIndex = 1;
    m_host.SetLightPhase(0);
    RunPhase = 1;
    // Dark adaptation takes the place of the pause between sweeps that otherwise separates FO from
    // the dark phase.
    if (record.DAdapt > 0)
        ShowPhasePause(12);
    else if (record.FOEnabled)
        ShowPhasePause(20);
    if (m_host.AutoRedLight() && !m_host.RedLightOn()) m_host.SetRedLight(true);
}

void TEOGRun::GoTimerEvnt()
{
    if (FinishRequested) {
        HandleDataReady();
        return;
    }
    LeftLit = !LeftLit;
    m_host.ShowTargetSide(LeftLit);
    m_host.SetFixationTarget(LeftLit ? 1 : 2);
    if (m_host.BeepOnTick()) m_host.Beep();
    m_host.StartAcquisition();
}

void TEOGRun::HandleDataReady()
{
    TEOGData &record = m_host.RunRecord();
    const int right = record.RightChannel > 0 ? record.RightChannel : kOffChannel;
    const int left = record.LeftChannel > 0 ? record.LeftChannel : kOffChannel;
    // The samples of the tick are the last ones of the block: with a BlockLength of 512 and 100
    // samples per tick they run from 413 to 512, counted from 1.
    const int first = BlockLength - record.SamplesPerTick + 1;
    if (!FinishRequested) {
        m_host.FetchTickSamples(right, left, first);
    } else {
        m_host.SetSampleClock(false);
        // A fill needs no reference level: one that began during the intro ticks after a break
        // would otherwise end at once with the timer off, and the run would stand still.
        IntroCounter = -1;
    }
    if (!FinishRequested && RunState == kIdle) return;
    // With IntroTicks at 3, the first two ticks are ignored (2, 1), the third (0) supplies the
    // reference level and the fourth (-1) is the first to be evaluated. The counter then stays at
    // -1 until the next break or start.
    if (IntroCounter >= 0) --IntroCounter;

    float ampRight = 0, ampLeft = 0;
    int posRight = 0, posLeft = 0;
    const std::vector<float> &bufRight = m_host.ChannelBuffer(right);
    const std::vector<float> &bufLeft = m_host.ChannelBuffer(left);
    const bool analysable = first >= 1 && record.SamplesPerTick >= 1 && int(bufRight.size()) >= BlockLength &&
                            int(bufLeft.size()) >= BlockLength;
    if (IntroCounter <= 0 && RunState == kRunning && analysable) {
        int atRight = 0, atLeft = 0;
        const float levelRight = FindMedian(bufRight.data(), first, record.SamplesPerTick, atRight);
        const float levelLeft = FindMedian(bufLeft.data(), first, record.SamplesPerTick, atLeft);
        if (IntroCounter < 0) {
            // The target changes sides from tick to tick, so the distance between two successive
            // median levels is the amplitude of the eye movement.
            ampRight = float(std::fabs(double(LastLevelRight) - levelRight));
            // Converts the index in the block to a 1-based position in the tick: 450 with first at
            // 413 gives 38.
            posRight = atRight - first + 1;
            ampLeft = float(std::fabs(double(LastLevelLeft) - levelLeft));
            posLeft = atLeft - first + 1;
        }
        LastLevelRight = levelRight;
        LastLevelLeft = levelLeft;
        WriteDebugLine(kLogCDT, Format(QStringLiteral("DRDY Step 1: IC=%d, Med from %d, %d: %g, %g"),
                                       {IntroCounter, first, record.SamplesPerTick, G(levelRight), G(levelLeft)}));
    }
    // EvaluateTick returns true while a finish request is pending, so this fills tick after tick
    // until EndOfPhase clears the request. The counter is reset because a request made during a
    // pause finds it at IntroTicks, which would stop the fill.
    while (EvaluateTick(ampRight, posRight, ampLeft, posLeft))
        IntroCounter = -1;
}

bool TEOGRun::EvaluateTick(float AmpRight, int PosRight, float AmpLeft, int PosLeft)
{
    if (IntroCounter >= 0 || RunState != kRunning) return false;
    TEOGData &record = m_host.RunRecord();
    ++TickCounter;
    SecondsToGo -= double(record.SaccadeTime);
    m_host.ShowRestTime(SecondsToGo);
    if (RunPhase == 1 || RunPhase == 2)
        EvaluateSO(AmpRight, PosRight, AmpLeft, PosLeft);
    else if (RunPhase == 0)
        EvaluateFO(AmpRight, AmpLeft);
    // TickIndex has to advance before EndOfPhase: the change from FO to the slow oscillation sets
    // it to 1, and a later increment would leave the first slot empty.
    ++TickIndex;
    EndOfPhase();
    return FinishRequested;
}

void TEOGRun::EvaluateSO(float AmpRight, int PosRight, float AmpLeft, int PosLeft)
{
    TEOGData &record = m_host.RunRecord();
    const int n = record.SamplesPerTick;
    const int first = BlockLength - n + 1;
    WriteDebugLine(kLogCDT, Format(QStringLiteral("DRDY Step 2: Copy %d samples from %d to BioBuf[%d], Tick %d"),
                                   {n, first, RawIndex, TickCounter}));
    if (FinishRequested) {
        // Marks where the recorded samples end; CompleteBlock compares its blocks with it.
        if (m_firstFilledTick == 0) m_firstFilledTick = TickCounter;
    } else if (RawIndex >= 1 && RawIndex - 1 + n <= int(record.RawSampleCount) && first >= 1) {
        const std::vector<float> &right =
            m_host.ChannelBuffer(record.RightChannel > 0 ? record.RightChannel : kOffChannel);
        const std::vector<float> &left =
            m_host.ChannelBuffer(record.LeftChannel > 0 ? record.LeftChannel : kOffChannel);
        if (int(right.size()) >= BlockLength && int(left.size()) >= BlockLength &&
            int(record.RawRight.size()) >= RawIndex - 1 + n && int(record.RawLeft.size()) >= RawIndex - 1 + n) {
            std::copy_n(right.begin() + (first - 1), n, record.RawRight.begin() + (RawIndex - 1));
            std::copy_n(left.begin() + (first - 1), n, record.RawLeft.begin() + (RawIndex - 1));
        }
    }
    // Advances even if nothing was copied, so that the raw position stays tied to the tick: with
    // 100 samples per tick, tick 3 starts at 201.
    RawIndex += n;
    TIndexedValue tickRight{AmpRight, PosRight};
    TIndexedValue tickLeft{AmpLeft, PosLeft};
    if (FinishRequested) {
        // The tick before repeats; there is none before the first tick of the run.
        const TIndexedValue *previousRight = At(record.TickAmpRight, TickIndex - 1);
        const TIndexedValue *previousLeft = At(record.TickAmpLeft, TickIndex - 1);
        tickRight = previousRight ? *previousRight : TIndexedValue{};
        tickLeft = previousLeft ? *previousLeft : TIndexedValue{};
    }
    if (TIndexedValue *r = At(record.TickAmpRight, TickIndex)) *r = tickRight;
    if (TIndexedValue *l = At(record.TickAmpLeft, TickIndex)) *l = tickLeft;
    WriteDebugLine(kLogCDT, Format(QStringLiteral("DRDY Step 3: Tick %d, Resbufidx[%d] %g, %g"),
                                   {TickCounter, TickIndex, G(tickRight.Value), G(tickLeft.Value)}));
    if (record.TicksPerBlock > 0 && TickCounter % record.TicksPerBlock == 0) CompleteBlock();
    // The last tick of a phase is left out, as EndOfPhase handles the change there. With 60 dark
    // ticks and 20 per minute, breaks follow ticks 20 and 40 but not 60.
    const bool inPhase =
        TickCounter < record.DarkTicks || (RunPhase == 2 && TickCounter < record.DarkTicks + record.LightTicks);
    if (record.TicksPerMinute > 0 && TickCounter % record.TicksPerMinute == 0 && inPhase) {
        if (FinishRequested)
            SecondsToGo -= record.SOPause;
        else
            ShowPhasePause(20);
    }
}

void TEOGRun::CompleteBlock()
{
    TEOGData &record = m_host.RunRecord();
    const int perBlock = record.TicksPerBlock;
    const int b = SOBlockIndex;
    WriteDebugLine(kLogWorkflow,
                   Format(QStringLiteral("Tick %d: calc value %d, tpd=%d, tpl=%d, sidx=%d, sc=%d"),
                          {TickCounter, b, record.DarkTicks, record.LightTicks, b, std::max(record.BlockCount, 2)}));
    if (b < 1 || b > record.BlockCount) {
        ++SOBlockIndex;
        return;
    }
    // A copy: the median orders its window, and the record keeps its ticks in order.
    const int start = TickIndex + 1 - perBlock;
    std::vector<TIndexedValue> right, left;
    for (int t = start; t <= TickIndex; ++t) {
        if (const TIndexedValue *r = At(record.TickAmpRight, t)) right.push_back(*r);
        if (const TIndexedValue *l = At(record.TickAmpLeft, t)) left.push_back(*l);
    }
    const TIndexedValue medianRight = FindMedianPairs(right.data(), 1, int(right.size()));
    const TIndexedValue medianLeft = FindMedianPairs(left.data(), 1, int(left.size()));
    WriteDebugLine(kLogCDT, Format(QStringLiteral("DRDY Step 4: New result values from Resbufidx[%d], len %d: %g, %g"),
                                   {start, perBlock, G(medianRight.Value), G(medianLeft.Value)}));
    const size_t i = size_t(b - 1);
    record.BlockMedianRight[i] = medianRight;
    record.BlockMedianLeft[i] = medianLeft;

    // A block counts as filled if it has no recorded tick. With ten ticks per block and filling
    // from tick 25, the block 21 to 30 is still analysed from its raw samples, while the block 31
    // to 40 repeats the levels before it.
    const int blockFirstTick = TickCounter - perBlock + 1;
    const bool filled = FinishRequested && m_firstFilledTick > 0 && blockFirstTick >= m_firstFilledTick;
    if (filled && b > 1) {
        // No raw samples: the block repeats the last recorded one, as a re-analysis does.
        for (auto *a : {&record.HighLevelRight, &record.LowLevelRight, &record.HighLevelLeft, &record.LowLevelLeft})
            (*a)[i] = (*a)[i - 1];
        record.BlockAmpRight[i] = record.BlockAmpRight[i - 1];
        record.BlockAmpLeft[i] = record.BlockAmpLeft[i - 1];
    } else {
        std::vector<TIndexedValue> scratch(size_t(std::max(record.SamplesPerTick * perBlock, 0)));
        record.FindBlockLevels(record.RawRight, b, record.HighLevelRight, record.LowLevelRight, scratch);
        record.FindBlockLevels(record.RawLeft, b, record.HighLevelLeft, record.LowLevelLeft, scratch);
        record.BlockAmpRight[i] = float(double(record.HighLevelRight[i].Value) - record.LowLevelRight[i].Value);
        record.BlockAmpLeft[i] = float(double(record.HighLevelLeft[i].Value) - record.LowLevelLeft[i].Value);
    }
    WriteDebugLine(kLogCDT, Format(QStringLiteral("DRDY Step 5: Calc values Idx=%d, BIdx=%d, Cnt=%d: %g, %g"),
                                   {b, record.BlockStartSample(b), record.SamplesPerTick * perBlock,
                                    G(record.BlockAmpRight[i]), G(record.BlockAmpLeft[i])}));
    m_host.ShowSOBlock(b);
    ++SOBlockIndex;
    // Two finished blocks are needed before Finish is offered. The light phase starts with it
    // disabled, and the next finished block enables it again.
    if (SOBlockIndex > 2) m_host.EnableFinish(true);
}

void TEOGRun::EvaluateFO(float AmpRight, float AmpLeft)
{
    TEOGData &record = m_host.RunRecord();
    if (FinishRequested) {
        const float *previousRight = At(record.FOTickRight, TickIndex - 1);
        const float *previousLeft = At(record.FOTickLeft, TickIndex - 1);
        AmpRight = previousRight ? *previousRight : 0;
        AmpLeft = previousLeft ? *previousLeft : 0;
    }
    // TickIndex runs on through the cycles while TickCounter restarts: with 20 ticks per cycle,
    // tick 5 of the second cycle goes to slot 25.
    if (float *r = At(record.FOTickRight, TickIndex)) *r = AmpRight;
    if (float *l = At(record.FOTickLeft, TickIndex)) *l = AmpLeft;
    m_host.ShowFOTick(TickIndex);
    m_host.EnableFinish(true);
}

void TEOGRun::EndOfPhase()
{
    TEOGData &record = m_host.RunRecord();
    // A count that is passed ends the phase as well: the arrays end there.
    switch (RunPhase) {
    case 0:
        if (TickCounter >= record.FOTicksPerCycle) {
            ++CycleCount;
            TickCounter = 0;
            if (CycleCount >= record.Cycles) {
                FinishRequested = false;
                m_host.ShowMstat(QStringLiteral("FO: %1/%2").arg(CycleCount).arg(record.Cycles));
                if (!record.SOEnabled) {
                    StopRun();
                    EndTest();
                } else {
                    m_host.EnableFinish(false);
                    StartSlowOscillation();
                }
                return;
            }
            m_host.SetLightPhase(-1);
        }
        m_host.ShowMstat(QStringLiteral("FO: %1/%2").arg(CycleCount).arg(record.Cycles));
        break;
    case 1:
        m_host.ShowMstat(TranslateText(QStringLiteral("Dark")) +
                         QStringLiteral(": %1/%2").arg(TickCounter).arg(record.DarkTicks));
        if (TickCounter >= record.DarkTicks) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("switching to light phase at Tick %1").arg(TickCounter));
            m_host.EnableFinish(false);
            RunPhase = 2;
            // Ends the fill of the dark phase. It is cleared before the pause, so a request made
            // during the pause counts for the light phase.
            FinishRequested = false;
            m_host.SetLightPhase(1);
            if (m_host.AutoRedLight()) m_host.SetRedLight(false);
            ShowPhasePause(record.GetLAdapt() > 0 ? 10 : 20);
        }
        break;
    case 2:
        // TickCounter runs on from the dark phase, hence the subtraction.
        m_host.ShowMstat(TranslateText(QStringLiteral("Light")) +
                         QStringLiteral(": %1/%2").arg(TickCounter - record.DarkTicks).arg(record.LightTicks));
        if (TickCounter >= record.DarkTicks + record.LightTicks) {
            FinishRequested = false;
            StopRun();
            EndTest();
        }
        break;
    default: break;
    }
}

void TEOGRun::ShowPhasePause(int Code)
{
    const TEOGData &record = m_host.RunRecord();
    int seconds = 0;
    QString caption;
    switch (Code) {
    case 13:
        seconds = record.GetLPAdapt() * 60;
        caption = QStringLiteral("Light pre-adaption");
        break;
    case 10:
        seconds = record.GetLAdapt() * 60;
        caption = QStringLiteral("Light adaption");
        break;
    case 12:
        seconds = record.DAdapt * 60;
        caption = QStringLiteral("Dark adaption");
        break;
    case 20:
        seconds = record.SOPause;
        caption = QStringLiteral("Pause between sweeps");
        break;
    default: return;
    }
    if (seconds <= 0) return;
    m_host.SetSampleClock(false);
    m_host.StopAcquisition();
    m_host.CheckAutoRange();
    m_host.SetFixationTarget(3);
    // With SOPause 10, IntroTicks 2 and a SaccadeTime of 1.5 the pause is shown for 7 seconds, yet
    // the full 10 come off the remaining time, because EvaluateTick takes nothing off during the
    // intro ticks.
    if (Code == 20) {
        // The intro ticks after the break belong to it.
        seconds = record.SOPause - int(Round(double(IntroTicks) * double(record.SaccadeTime)));
        SecondsToGo -= record.SOPause;
    }
    m_host.ShowPause(Code, TranslateText(caption), seconds);
    // A run stopped during the pause (a device error) stays stopped.
    if (RunState == kIdle) return;
    m_host.SetFixationTarget(0);
    // The first target after the pause is then the left one, and the intro ticks find a new
    // reference level in place of the one from before the pause.
    LeftLit = false;
    m_host.SetSampleClock(true);
    IntroCounter = IntroTicks;
}
