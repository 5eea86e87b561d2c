#include "eog/core/eog_run.h"
#include "eog/core/main_form_rules.h"
#include "eog/record/eog_data.h"
#include "platform/clock/clock.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr int kSamples = 8; // analysed per tick
constexpr int kBlockLength = 11;
constexpr double kRamp = 1e-8;             // volts a sample: gives every analysed sample its own value
constexpr int kStartsPerSweepForTest = 52; // 2 intro ticks and 50 ticks

// The window of the run as the run sees it, with a scripted eye: acquisition k settles at
// +A/2 (k odd) or -A/2 (k even) on both eyes (the left one at half the size), the analysed
// samples rising by kRamp, the first ones still at the previous level. The outline keeps the
// light, pause, red-light and end calls in order, with runs of alternating targets counted.
class TFakeHost : public TEOGRunHost
{
public:
    TFakeHost(TEOGData &Record, TTestClock &Clock) : m_record(Record), m_clock(Clock)
    {
        for (auto &buffer : Buffers)
            buffer.assign(kBlockLength, 0.0f);
    }

    TEOGData &RunRecord() override { return m_record; }
    void SetFixationTarget(int State) override
    {
        Targets << State;
        if (State == 1 || State == 2) {
            if (!Outline.isEmpty() && Outline.last().startsWith(QLatin1String("ticks "))) {
                Outline.last() = QStringLiteral("ticks %1").arg(Outline.last().mid(6).toInt() + 1);
                return;
            }
            Outline << QStringLiteral("ticks 1");
            return;
        }
        Outline << QStringLiteral("target %1").arg(State);
    }
    void SetLightPhase(int Mode) override { Outline << QStringLiteral("light %1").arg(Mode); }
    bool AutoRedLight() const override { return AutoRed; }
    bool RedLightOn() const override { return Red; }
    void SetRedLight(bool On) override
    {
        Red = On;
        Outline << QStringLiteral("red %1").arg(On ? 1 : 0);
    }
    void SetSampleClock(bool On) override { ClockOn = On; }
    void StartAcquisition() override
    {
        ++Started;
        Pending = true;
    }
    void StopAcquisition() override { Pending = false; }
    void FetchTickSamples(int RightChannel, int LeftChannel, int First) override
    {
        ++Fetched;
        FetchedChannels << RightChannel << LeftChannel;
        EXPECT_EQ(First, kBlockLength - kSamples + 1);
        const double amplitude = Amplitude ? Amplitude(Fetched) : 1e-4;
        const double level = (Fetched % 2 == 1 ? 0.5 : -0.5) * amplitude;
        for (int c = 1; c <= 8; ++c) {
            std::vector<float> &buffer = Buffers[size_t(c - 1)];
            const double eye = c == LeftChannel ? 0.5 : 1.0;
            for (int i = 1; i <= kBlockLength; ++i)
                buffer[size_t(i - 1)] =
                    i < First ? float(m_previous * eye) : float(level * eye + kRamp * (i - First + 1));
        }
        m_previous = level;
    }
    const std::vector<float> &ChannelBuffer(int Channel) const override { return Buffers[size_t(Channel - 1)]; }
    void CheckAutoRange() override { ++AutoRangeChecks; }
    void ShowPause(int Code, const QString &Caption, int Seconds) override
    {
        Outline << QStringLiteral("pause %1 %2 %3").arg(Code).arg(Caption).arg(Seconds);
        if (DuringPause) DuringPause();
        if (Seconds > 0) m_clock.Advance(qint64(Seconds) * 1000);
    }
    bool BeepOnTick() const override { return BeepOn; }
    void Beep() override { ++Beeps; }
    void ShowTargetSide(bool LeftLit) override { LeftShown = LeftLit; }
    void ShowSOBlock(int Block) override { SOBlocks << Block; }
    void ShowFOTick(int Tick) override { FOTicks << Tick; }
    void ShowRestTime(double SecondsToGo) override { RestTime = SecondsToGo; }
    void ShowMstat(const QString &Text) override { Mstat = Text; }
    void SetStatusText(const QString &Text) override { Status << Text; }
    void EnableFinish(bool On) override
    {
        if (On && !FinishEnabled) FinishEnabledAt << m_record.BlockCount;
        FinishEnabled = On;
    }
    void EnableAbort(bool On) override { AbortEnabled = On; }
    void EnablePatient(bool On) override { PatientEnabled = On; }
    void SetRunCaption(const QString &Caption) override { RunCaption = Caption; }
    void RunStopped() override { Outline << QStringLiteral("stopped"); }
    void TestFinished() override { Outline << QStringLiteral("finished"); }

    std::array<std::vector<float>, 8> Buffers;
    std::function<double(int Acquisition)> Amplitude;
    std::function<void()> DuringPause;
    QStringList Outline;
    QList<int> Targets;
    QList<int> FetchedChannels;
    QList<int> SOBlocks, FOTicks, FinishEnabledAt;
    QStringList Status;
    QString Mstat, RunCaption;
    double RestTime = 0;
    bool AutoRed = false, Red = false, ClockOn = false, Pending = false, BeepOn = false;
    bool LeftShown = false, FinishEnabled = false, AbortEnabled = false, PatientEnabled = true;
    int Started = 0, Fetched = 0, Beeps = 0, AutoRangeChecks = 0;

private:
    TEOGData &m_record;
    TTestClock &m_clock;
    double m_previous = 0;
};

// A program of whole seconds: 1 s ticks, 10 s breaks (50 ticks, 10 blocks a minute), 2 + 2
// minutes, two FO cycles of 6 s; no adaptations.
void SetProgram(TEOGData &R, bool SO, bool FO)
{
    R.SaccadeTime = 1.0f;
    R.SOPause = 10;
    R.DarkTime = 2;
    R.LightTime = 2;
    R.DAdapt = 0;
    R.SetLAdapt(0);
    R.SetLPAdapt(0);
    R.SOEnabled = SO;
    R.FOEnabled = FO;
    R.Cycles = 2;
    R.CycleTime = 6;
    R.SamplesPerTick = kSamples;
    R.TicksPerBlock = 5;
    R.BlocksPerMinute = 0;
    R.RightChannel = 1;
    R.LeftChannel = 2;
    R.RecalcSizes();
}

class EOGRun : public ::testing::Test
{
protected:
    void Prepare(int IntroTicks)
    {
        Run.IntroTicks = IntroTicks;
        Run.BlockLength = kBlockLength;
        Run.SecondsToGo = ExaminationSeconds(Record);
    }

    void Start()
    {
        m_startMs = m_clock.NowMs();
        Run.Start();
    }

    // The run timer on the clock: every tick the timer fires, its acquisition arrives.
    void RunTicks(int MaxTicks = 100000, const std::function<void(int)> &EachTick = {})
    {
        for (int n = 1; n <= MaxTicks && Host.ClockOn; ++n) {
            m_clock.Advance(Record.TickMs);
            Run.GoTimerEvnt();
            if (Host.Pending) {
                Host.Pending = false;
                Run.HandleDataReady();
            }
            if (EachTick) EachTick(n);
        }
    }

    qint64 ElapsedMs() const { return m_clock.NowMs() - m_startMs; }

    TEOGData Record;
    uint8_t RunState = 0;
    uint8_t RunPhase = 0;
    TTestClock m_clock;
    TFakeHost Host{Record, m_clock};
    TEOGRun Run{Host, RunState, RunPhase};

private:
    qint64 m_startMs = 0;
};

QStringList Ticks(int N)
{
    return {QStringLiteral("ticks %1").arg(N)};
}

} // namespace

// Which calls a whole run makes in which order, and how long it takes on the clock.
TEST_F(EOGRun, WholeProgramsInTheirOrder)
{
    struct TCase
    {
        const char *Name;
        bool SO, FO;
        int DAdapt, LAdapt, LPAdapt;
        int IntroTicks;
        QStringList Outline;
        QString Mstat;
        qint64 Ms;
        int Fetched;
        double SecondsLeft; // the adaptations are not in the count; FO alone counts a break
    };
    const QString breakOf8 = QStringLiteral("pause 20 Pause between sweeps 8");
    const QStringList sweepBreak = {QStringLiteral("target 3"), breakOf8, QStringLiteral("target 0")};
    // SO: 2 intro ticks after the start and every break, then 50 ticks a sweep; the switch to
    // light takes the break (no light adaptation). 4 x 52 ticks and 3 breaks of 8 s.
    const QStringList so =
        QStringList{QStringLiteral("light 0")} + Ticks(52) + sweepBreak + Ticks(52) +
        QStringList{QStringLiteral("light 1"), QStringLiteral("target 3"), breakOf8, QStringLiteral("target 0")} +
        Ticks(52) + sweepBreak + Ticks(52) +
        QStringList{QStringLiteral("stopped"), QStringLiteral("light 0"), QStringLiteral("target 0"),
                    QStringLiteral("finished")};
    const QStringList tail = so.mid(1);
    const std::vector<TCase> cases = {
        {"SO", true, false, 0, 0, 0, 2, so, QStringLiteral("Light: 100/100"), 4 * 52 * 1000 + 3 * 8000, 4 * 52, 0},
        // FO: 2 intro ticks, 6 ticks a cycle, the light toggled between the cycles.
        {"FO", false, true, 0, 0, 0, 2,
         QStringList{QStringLiteral("light 0")} + Ticks(8) + QStringList{QStringLiteral("light -1")} + Ticks(6) +
             QStringList{QStringLiteral("stopped"), QStringLiteral("light 0"), QStringLiteral("target 0"),
                         QStringLiteral("finished")},
         QStringLiteral("FO: 2/2"), 14 * 1000, 14, 10},
        // Both: FO first, then the SO run begins dark with a break before its first tick.
        {"FO then SO", true, true, 0, 0, 0, 2,
         QStringList{QStringLiteral("light 0")} + Ticks(8) + QStringList{QStringLiteral("light -1")} + Ticks(6) +
             QStringList{QStringLiteral("light 0"), QStringLiteral("target 3"), breakOf8, QStringLiteral("target 0")} +
             tail,
         QStringLiteral("Light: 100/100"), 14 * 1000 + 8000 + 4 * 52 * 1000 + 3 * 8000, 14 + 4 * 52, 0},
        // Every adaptation: light pre-adaptation, dark adaptation, light adaptation at the switch;
        // whole minutes, not shortened by the intro ticks.
        {"adaptations", true, false, 1, 2, 3, 2,
         QStringList{QStringLiteral("light 1"), QStringLiteral("target 3"),
                     QStringLiteral("pause 13 Light pre-adaption 180"), QStringLiteral("target 0"),
                     QStringLiteral("light 0"), QStringLiteral("target 3"), QStringLiteral("pause 12 Dark adaption 60"),
                     QStringLiteral("target 0")} +
             Ticks(52) + sweepBreak + Ticks(52) +
             QStringList{QStringLiteral("light 1"), QStringLiteral("target 3"),
                         QStringLiteral("pause 10 Light adaption 120"), QStringLiteral("target 0")} +
             Ticks(52) + sweepBreak + Ticks(52) +
             QStringList{QStringLiteral("stopped"), QStringLiteral("light 0"), QStringLiteral("target 0"),
                         QStringLiteral("finished")},
         QStringLiteral("Light: 100/100"), 180000 + 60000 + 120000 + 4 * 52 * 1000 + 2 * 8000, 4 * 52, 10},
        // No intro ticks: the first tick after the start is evaluated; breaks of the full 10 s.
        {"no intro ticks", true, false, 0, 0, 0, 0,
         QStringList{QStringLiteral("light 0")} + Ticks(50) +
             QStringList{QStringLiteral("target 3"), QStringLiteral("pause 20 Pause between sweeps 10"),
                         QStringLiteral("target 0")} +
             Ticks(50) +
             QStringList{QStringLiteral("light 1"), QStringLiteral("target 3"),
                         QStringLiteral("pause 20 Pause between sweeps 10"), QStringLiteral("target 0")} +
             Ticks(50) +
             QStringList{QStringLiteral("target 3"), QStringLiteral("pause 20 Pause between sweeps 10"),
                         QStringLiteral("target 0")} +
             Ticks(50) +
             QStringList{QStringLiteral("stopped"), QStringLiteral("light 0"), QStringLiteral("target 0"),
                         QStringLiteral("finished")},
         QStringLiteral("Light: 100/100"), 4 * 50 * 1000 + 3 * 10000, 4 * 50, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetProgram(Record, c.SO, c.FO);
        Record.DAdapt = c.DAdapt;
        Record.SetLAdapt(c.LAdapt);
        Record.SetLPAdapt(c.LPAdapt);
        Record.RecalcSizes();
        Host.Outline.clear();
        Host.Fetched = 0;
        Prepare(c.IntroTicks);
        Start();
        EXPECT_EQ(RunState, 4);
        RunTicks();
        EXPECT_EQ(Host.Outline, c.Outline) << Host.Outline.join(u'|').toStdString();
        EXPECT_EQ(Host.Mstat, c.Mstat);
        EXPECT_EQ(ElapsedMs(), c.Ms);
        EXPECT_EQ(Host.Fetched, c.Fetched);
        EXPECT_EQ(RunState, 0);
        EXPECT_EQ(RunPhase, 3);
        EXPECT_FALSE(Host.ClockOn);
        EXPECT_EQ(Host.Status.last(), QStringLiteral("Test finished"));
        EXPECT_NEAR(Run.SecondsToGo, c.SecondsLeft, 1e-9);
        EXPECT_NEAR(Host.RestTime, c.SecondsLeft, 1e-9);
    }
}

TEST_F(EOGRun, TickAmplitudesBlocksAndRawCopies)
{
    SetProgram(Record, true, true);
    // Each SO block has its own amplitude; FO ticks 1e-4.
    const int foAcquisitions = 14;
    Host.Amplitude = [&](int k) {
        if (k <= foAcquisitions) return 1e-4;
        // SO acquisitions: 2 intro ones, then 50 a sweep; block b of the sweep its own size.
        const int so = k - foAcquisitions - 1; // 0-based
        const int sweep = so / 52;
        const int inSweep = so % 52 - 2;
        const int block = sweep * 10 + std::max(inSweep, 0) / 5;
        return 1e-4 * (1 + block % 7);
    };
    Prepare(2);
    Start();
    RunTicks();
    // FO: the first evaluated tick compares +A/2 with -A/2 of the intro tick before.
    ASSERT_EQ(Record.FOTickRight.size(), 12u);
    for (size_t t = 0; t < 12; ++t) {
        EXPECT_NEAR(Record.FOTickRight[t], 1e-4, 1e-9) << t;
        EXPECT_NEAR(Record.FOTickLeft[t], 0.5e-4, 1e-9) << t;
    }
    EXPECT_EQ(Host.FOTicks.size(), 12);
    ASSERT_EQ(Record.BlockCount, 40);
    for (int b = 1; b <= 40; ++b) {
        SCOPED_TRACE(b);
        const double a = 1e-4 * (1 + (b - 1) % 7);
        const size_t i = size_t(b - 1);
        EXPECT_NEAR(Record.BlockMedianRight[i].Value, a, 1e-9);
        EXPECT_NEAR(Record.BlockMedianLeft[i].Value, a / 2, 1e-9);
        // The levels of the raw signal: the median of the upper and of the lower samples.
        EXPECT_NEAR(double(Record.HighLevelRight[i].Value) - Record.LowLevelRight[i].Value, a, 1e-7);
        EXPECT_FLOAT_EQ(Record.BlockAmpRight[i],
                        float(double(Record.HighLevelRight[i].Value) - Record.LowLevelRight[i].Value));
        EXPECT_NEAR(Record.BlockAmpLeft[i], a / 2, 1e-7);
    }
    // A tick inside a block: amplitude A and the position of the median among the analysed
    // samples (the lower middle of 8 rising ones).
    const TIndexedValue tick = Record.TickAmpRight[size_t(2)];
    EXPECT_NEAR(tick.Value, 1e-4, 1e-9);
    EXPECT_EQ(tick.Pos, 4);
    // Raw: the analysed samples of every SO tick, one after another.
    EXPECT_NEAR(Record.RawRight[0], 0.5e-4 + kRamp, 1e-10);
    EXPECT_NEAR(Record.RawRight[size_t(kSamples)], -0.5e-4 + kRamp, 1e-10);
    EXPECT_NEAR(Record.RawLeft[size_t(kSamples - 1)], 0.25e-4 + kSamples * kRamp, 1e-10);
    EXPECT_EQ(Host.SOBlocks.size(), 40);
    // Finish is offered in SO from the third block on.
    EXPECT_EQ(Host.FinishEnabledAt.size(), 3); // FO, dark from block 3, light again
}

TEST_F(EOGRun, FinishFillsTheRestOfThePhase)
{
    struct TCase
    {
        const char *Name;
        bool SO, FO;
        int FinishAfterFetch;
        QStringList OutlineTail; // after the finish
        int Fetched;
        uint8_t RunPhase;
    };
    const QStringList end = {QStringLiteral("stopped"), QStringLiteral("light 0"), QStringLiteral("target 0"),
                             QStringLiteral("finished")};
    const std::vector<TCase> cases = {
        // In FO: all cycles are filled at once, the light toggled at the cycle's end, then SO.
        {"FO",
         true,
         true,
         4,
         {QStringLiteral("light -1"), QStringLiteral("light 0"), QStringLiteral("target 3"),
          QStringLiteral("pause 20 Pause between sweeps 8"), QStringLiteral("target 0")},
         4,
         1},
        // In the dark phase: the fill ends at the switch to light with its break.
        {"dark",
         true,
         false,
         30,
         {QStringLiteral("light 1"), QStringLiteral("target 3"), QStringLiteral("pause 20 Pause between sweeps 8"),
          QStringLiteral("target 0")},
         30,
         2},
        // In the light phase: the fill ends the test.
        {"light", true, false, 4 * 52 - 10, end, 4 * 52 - 10, 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetProgram(Record, c.SO, c.FO);
        Host.Outline.clear();
        Host.Fetched = 0;
        Prepare(2);
        Start();
        bool finished = false;
        RunTicks(100000, [&](int) {
            if (Host.Fetched == c.FinishAfterFetch && !finished) {
                finished = true;
                Run.Finish();
                const int fetched = Host.Fetched;
                // The next tick fills without acquisition.
                m_clock.Advance(Record.TickMs);
                Run.GoTimerEvnt();
                EXPECT_EQ(Host.Fetched, fetched);
                EXPECT_FALSE(Host.Pending);
                EXPECT_EQ(Host.Outline.mid(Host.Outline.size() - c.OutlineTail.size()), c.OutlineTail)
                    << Host.Outline.join(u'|').toStdString();
                EXPECT_EQ(RunPhase, c.RunPhase);
                EXPECT_FALSE(Run.FinishRequested);
            }
        });
        EXPECT_TRUE(finished);
        EXPECT_EQ(RunPhase, 3);
        EXPECT_EQ(Host.Outline.last(), QStringLiteral("finished"));
    }
}

TEST_F(EOGRun, FinishDuringTheIntroTicksAfterABreakStillFills)
{
    SetProgram(Record, true, false);
    Prepare(2);
    Start();
    // The first sweep and one intro tick after its break.
    RunTicks(kStartsPerSweepForTest + 1);
    ASSERT_EQ(Run.TickCounter, 50);
    ASSERT_GE(Run.IntroCounter, 0);
    Run.Finish();
    m_clock.Advance(Record.TickMs);
    Run.GoTimerEvnt();
    EXPECT_EQ(Run.TickCounter, 100);
    EXPECT_EQ(RunPhase, 2);
    EXPECT_TRUE(Host.ClockOn);
}

TEST_F(EOGRun, FilledBlocksRepeatTheLastRecordedOne)
{
    SetProgram(Record, true, false);
    Host.Amplitude = [](int k) { return k <= 2 + 15 ? 2e-4 : 3e-4; };
    Prepare(2);
    Start();
    // 15 ticks recorded (3 blocks), then Finish in the dark phase.
    RunTicks(17);
    ASSERT_EQ(Run.TickCounter, 15);
    Run.Finish();
    m_clock.Advance(Record.TickMs);
    Run.GoTimerEvnt();
    ASSERT_EQ(RunPhase, 2);
    ASSERT_EQ(Run.TickCounter, 100);
    for (int b = 4; b <= 20; ++b) {
        SCOPED_TRACE(b);
        const size_t i = size_t(b - 1);
        EXPECT_EQ(Record.HighLevelRight[i], Record.HighLevelRight[2]);
        EXPECT_EQ(Record.LowLevelLeft[i], Record.LowLevelLeft[2]);
        EXPECT_EQ(Record.BlockAmpRight[i], Record.BlockAmpRight[2]);
        EXPECT_NEAR(Record.BlockAmpRight[i], 2e-4, 1e-7);
        EXPECT_NEAR(Record.BlockMedianRight[i].Value, 2e-4, 1e-9);
        EXPECT_EQ(Record.TickAmpRight[size_t(b * 5 - 1)], Record.TickAmpRight[14]);
    }
    // No raw samples for the filled ticks.
    EXPECT_EQ(Record.RawRight[size_t(15 * kSamples)], 0.0f);
    // The countdown lost the filled ticks and the break of the first filled minute.
    const double expected = ExaminationSeconds(Record) - 100 - 10 - 10;
    EXPECT_NEAR(Run.SecondsToGo, expected, 1e-9);
}

TEST_F(EOGRun, PauseAndContinueResumeWithoutIntroTicks)
{
    SetProgram(Record, true, false);
    Prepare(2);
    Start();
    RunTicks(10);
    ASSERT_EQ(Run.TickCounter, 8);
    Run.Pause();
    EXPECT_EQ(RunState, 5);
    EXPECT_FALSE(Host.ClockOn);
    EXPECT_EQ(Host.RunCaption, QStringLiteral("Continue"));
    EXPECT_EQ(Host.Status.last(), QStringLiteral("Test stopped!"));
    // An acquisition already started still arrives: drawn, not evaluated.
    Host.Pending = true;
    Run.HandleDataReady();
    EXPECT_EQ(Host.Fetched, 11);
    EXPECT_EQ(Run.TickCounter, 8);
    Run.Continue();
    EXPECT_EQ(RunState, 4);
    EXPECT_TRUE(Host.ClockOn);
    EXPECT_EQ(Host.RunCaption, QStringLiteral("Pause"));
    EXPECT_EQ(Host.Status.last(), QStringLiteral("Test running!"));
    RunTicks(1);
    EXPECT_EQ(Run.TickCounter, 9);
}

TEST_F(EOGRun, AbortStopsAtOnce)
{
    SetProgram(Record, true, false);
    Prepare(2);
    Start();
    RunTicks(20);
    Host.Outline.clear();
    Run.StopRun();
    EXPECT_EQ(Host.Outline,
              (QStringList{QStringLiteral("stopped"), QStringLiteral("light 0"), QStringLiteral("target 0")}));
    EXPECT_EQ(RunState, 0);
    EXPECT_EQ(RunPhase, 3);
    EXPECT_FALSE(Host.ClockOn);
    // A late acquisition is drawn and nothing more.
    const int ticks = Run.TickCounter;
    Run.HandleDataReady();
    EXPECT_EQ(Run.TickCounter, ticks);
}

TEST_F(EOGRun, BreakShorterThanTheIntroEndsAtOnce)
{
    // 10 s breaks and 6 intro ticks of 2 s: the pause form gets -2 s.
    SetProgram(Record, true, false);
    Record.SaccadeTime = 2.0f;
    Record.RecalcSizes();
    ASSERT_EQ(Record.TicksPerMinute, 25);
    Prepare(6);
    Start();
    RunTicks(25 + 6);
    EXPECT_TRUE(Host.Outline.contains(QStringLiteral("pause 20 Pause between sweeps -2")))
        << Host.Outline.join(u'|').toStdString();
}

TEST_F(EOGRun, ChannelZeroReadsChannelEight)
{
    SetProgram(Record, true, false);
    Record.RightChannel = 0;
    Record.LeftChannel = 3;
    Prepare(0);
    Start();
    RunTicks(1);
    EXPECT_EQ(Host.FetchedChannels, (QList<int>{8, 3}));
}

TEST_F(EOGRun, TargetsBeepAndRedLight)
{
    SetProgram(Record, true, false);
    Host.BeepOn = true;
    Host.AutoRed = true;
    Prepare(2);
    Start();
    EXPECT_TRUE(Host.Red);
    EXPECT_FALSE(Host.PatientEnabled);
    EXPECT_TRUE(Host.AbortEnabled);
    RunTicks(4);
    EXPECT_EQ(Host.Targets, (QList<int>{1, 2, 1, 2}));
    EXPECT_EQ(Host.Beeps, 4);
    EXPECT_FALSE(Host.LeftShown);
    // The switch to light puts the red light out.
    RunTicks();
    EXPECT_TRUE(Host.Outline.contains(QStringLiteral("red 0")));
}

TEST_F(EOGRun, AStopDuringAPauseKeepsTheRunStopped)
{
    SetProgram(Record, true, false);
    Host.DuringPause = [&] { Run.StopRun(); };
    Prepare(2);
    Start();
    RunTicks();
    EXPECT_EQ(RunState, 0);
    EXPECT_FALSE(Host.ClockOn);
    EXPECT_EQ(Run.TickCounter, 50);
}

TEST_F(EOGRun, TheStandardProgramRunsOnTheTestClock)
{
    // The delivered standard program: 15 + 15 minutes, 1.5 s ticks, 20 s breaks.
    Record.SetDefaultProgram(true);
    Record.SamplesPerTick = kSamples;
    Record.TicksPerBlock = 5;
    Record.BlocksPerMinute = 0;
    Record.RightChannel = 1;
    Record.LeftChannel = 2;
    Record.RecalcSizes();
    ASSERT_EQ(Record.TicksPerMinute, 25);
    Prepare(6);
    Start();
    RunTicks();
    EXPECT_EQ(Host.Outline.last(), QStringLiteral("finished"));
    EXPECT_EQ(Run.TickCounter, 750);
    EXPECT_EQ(Host.SOBlocks.size(), 150);
    // 30 sweeps of 31 ticks and 29 breaks of 20 - 9 s.
    EXPECT_EQ(ElapsedMs(), 30 * 31 * 1500 + 29 * 11000);
}
