#pragma once

#include "devices/usb/stimulator_link.h"
#include "fullfield/recording/core/recording_views.h"
#include "fullfield/recording/core/run_states.h"
#include "fullfield/recording/core/stim_block.h"
#include "fullfield/recording/core/stim_values.h"
#include "platform/delphi/tcolor.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TASMsgIO;
class TCalcExpress;
class TContrast;
class TDevCtrl;
class TDM1;
class TG380Ctrl;
class TPortData;
class TSyncMsgIO;
class TTestSet;
struct TSweepResult;

// What the session asks of its window; each may be empty (a session without a window).
struct TPortSessionHooks
{
    // The text the window shows in a panel of its status bar.
    std::function<QString(int Panel)> StatusText;
    // The run asks for its own stop; without it the session runs its own Start/Stop.
    std::function<void()> StopStep;
    // The amplifier programmed for the current step after a run.
    std::function<void()> ProgramAmplifier;
    // The beep of "No Trigger" and of the step announcements; tests count it.
    std::function<void()> MessageBeep;
    // The restart message of the USB loggers runs the window's clock tick; without one the
    // session runs its own part of the tick.
    std::function<void()> RestartTick;

    // --- Questions to the user -----------------------------------------------------------
    // Whether to run a stored examination new or to overwrite it; Recent when it may still be
    // overwritten. mrOk is a new examination, mrRetry overwrites; without a window nothing is
    // started.
    std::function<int(bool Recent)> AskNewOrOverwrite;
    // The pause between two steps of an automatic run; true when the operator aborted it.
    std::function<bool(int Seconds)> AutoPause;

    // --- What the window shows and where it stands ---------------------------------------
    std::function<void(const QString &Caption, const QString &Text, TColor Colour)> FrontNotify;
    std::function<void()> HideFrontNotify;
    // The whole window, or the run controls of the Recording page, while a stimulator is
    // programmed.
    std::function<void(bool Enabled)> EnableWindow;
    std::function<void(bool Enabled)> EnableTestControls;
    std::function<bool()> AnalysisShown;
    std::function<bool()> RecordingShown;
    // A key is being handled: Next Step beeps the number of the step it went to.
    std::function<bool()> KeyHandling;
    // Moves the cycle selector to its next entry; false when it is on its last one.
    std::function<bool()> NextCycleEntry;
    // The scanning-laser frame: its warning for a step and its pictures at a start.
    std::function<void(bool Show)> ImagingWarning;
    std::function<void()> ImagingRunStart;
    // The receiver of the flash unit's button presses for Step, or null.
    std::function<QObject *(const TTestSet *Step)> FlashButtonReceiver;
    // What the biosignal clock starts besides a run: the step's camera, the amplifier form and
    // the alarm timer.
    std::function<void(const TTestSet &Step)> ActivateStepCamera;
    std::function<void()> CallAmplifier;
    std::function<void()> RunAlarmTimer;

    // --- The Recording page's side of a sweep --------------------------------------------
    std::function<void(int SkipCount)> ShowSkipCaption;
    std::function<bool()> SEPLabelVisible;
    std::function<void(const QString &Text)> ShowArtifactCounts;
    std::function<void(const TSweepResult &Result)> ShowSweepCurves;
    std::function<void()> ShowAverageCounts;
    std::function<void(const QString &Text)> ShowArtifactLevel;
};

// The recording side of the full-field program's main window: the examination record, the
// devices, the link to the stimulation computer and the run state. The window shows what the
// session reports and passes the user's commands on; tests drive the session alone.
class TPortSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSweepBytes = 16384;
    static constexpr int kRunChannels = 6;

    explicit TPortSession(QObject *Parent = nullptr);
    ~TPortSession() override;

    TPortSessionHooks Hooks;

    // --- Creation, in the order the window's creation needs them --------------------------
    // The Ganzfeld, connected when the system has one.
    void CreateG380();
    void CreateContrast();
    // The record with the stimulation computer's values known so far.
    void CreateRecord();
    // The A/D controller with its hardware; reports simulation or the test result.
    void CreateDevCtrl();
    // One raw sweep buffer per channel.
    void CreateSweeps(int Channels);
    // The link to the stimulation computer in the configured format, when the system has one.
    void CreateStimLink();
    // The link's port opened: the stimulation computer can answer.
    [[nodiscard]] bool StimLinkOpen() const;
    // Gives an opened link up to MaxMs, processing messages, for its first message; returns
    // at once when no port was opened or a message has come already. True when one came.
    bool WaitForStimAnswer(int MaxMs);
    // The database on a record of its own; false when it could not be opened.
    bool OpenDatabase(TDM1 *DM1);
    // Frees what the session owns, in the reverse order of its use.
    void Release();

    // --- Owned objects ---------------------------------------------------------------------
    TPortData *Record() const { return m_record; }
    // The record takes the place of the current one, which is freed.
    void ReplaceRecord(std::unique_ptr<TPortData> Record);
    TDevCtrl *DevCtrl() const { return m_devCtrl; }
    TG380Ctrl *G380() const { return m_g380; }
    TContrast *Contrast() const { return m_contrast; }
    TCalcExpress *CalcExpress() const { return m_calcExpress.get(); }
    TSyncMsgIO *SyncLink() const { return m_syncLink.get(); }
    TASMsgIO *OldLink() const { return m_oldLink.get(); }
    bool DatabaseOpen() const { return m_dbOpen; }

    // --- Run state -----------------------------------------------------------------------
    void SetRunState(uint8_t State);
    uint8_t RunState() const { return FRunState; }
    uint8_t FRunState = 0;
    bool FBusy = false;
    bool FSendingCmd = false;
    bool FInDataReady = false;
    bool FBioWanted = false;
    bool FBioMode = false;
    bool FReprogram = false;
    bool FFixationPending = false;
    bool FSpotPending = false;
    bool FStimInitPending = false;
    bool FPaused = false;
    bool FSingleSweep = false;
    // Start/Stop stops the step when pressed again.
    bool FStepRunning = false;
    TPortData *FAcquiredRecord = nullptr;
    // One raw sweep buffer per channel of the system configuration.
    std::vector<std::vector<float>> FSweep;

    // --- The data path of a run ------------------------------------------------------------
    // The A/D controller's two events while acquiring.
    void DataAvailable();
    void TaskDone();
    void GoIdle();
    void WMDataReady(intptr_t WParam);
    // The run work of the clock tick (stop at the averaging target, restarts); true when it
    // restarted the A/D controller after a posted restart.
    bool ClockRunSteps();
    // The missing-trigger time-out: armed for the current step's period, or back to idle.
    void SetAduTimeout(bool On);
    void AduToutTimer();
    QTimer *AduTout() const { return m_aduTout; }
    void SetBioWanted(bool Wanted);
    void StopAcquisition();

    // --- Run control, acquisition and sweep processing -----------------------------------
    // Start/Stop: FromUser is a press of the button or F2, which reads the program's cycles
    // and the step's repetitions; otherwise a key, the clock or the automatic run.
    void StartStop(bool FromUser);
    // A press of Start/Stop that came while the stimulator was being programmed (or a command
    // to it was in flight) waits for the end and then runs; the status bar says so meanwhile.
    bool StartStopWaiting() const { return FStartStopWaiting; }
    // The stimulator and the amplifier are being programmed for the current step.
    bool Programming() const { return FProgramming; }
    enum class TStepSource { Other, NextButton, StepList };
    // Next Step: from the button with the automatic run, or the step list's row (1-based).
    void NextStep(TStepSource Source, int ListRow = 0);
    void GoToNextStep();
    [[nodiscard]] bool DecideNewOrOverwrite();
    void Acquire();
    void BioClick();
    void StartBiosignal();
    // The view of the current step; reported by RecordingViewChanged.
    void SelectRecordingView();
    // Started when a step becomes current; runs the step's automatic action once the
    // stimulator is programmed.
    QTimer *StartBioClock() const { return m_startBioClock; }
    void StartBioClockTimer();
    void ProcessSweep();
    void UpdateArtifactLevels();
    void WMSEPCurrent(intptr_t WParam);
    // Delete (F4): Ask is the button, which asks first; a repeated step clears its current
    // cycle or, when asked, all of them.
    void ClearStep(bool Ask);
    // The electrical stimulator's current one step down or up (F5/F6); at rest or during a run
    // the new current is programmed and the step's averages start anew.
    void ChangeSEPCurrent(int Direction);
    // Current cycle (slot) of each channel 1..6 at index c - 1.
    std::array<int, kRecordingChannels> FCurSlot{1, 1, 1, 1, 1, 1};
    // What the window's switches say about a run.
    bool FDemoRecord = false;
    bool FNoBioDC = false;
    int FSkipCount = 0;
    int FClearSamples = 0;
    float FBioRate = 1;
    bool FStopRequested = false;
    // The stimulator was told to stop for the sweeps that came after the run was told to.
    bool FStopBreakSent = false;
    bool FRestartPosted = false;
    bool FTrackingArtifact = false;
    bool FSEPFailed = false;
    int FAutoCycles = 0;
    int FStepReps = 0;
    qint64 FLastAvgRedraw = 0; // ms of the one clock
    qint64 FLastSEPPoll = 0;
    std::array<float, kRunChannels> FArtUpper{};
    std::array<float, kRunChannels> FArtLower{};

    // --- Stimulator programming of a step ------------------------------------------------
    // Programs the stimulator and the amplifier for the current step when it is due.
    void InitProgramAndStatus();
    // A reset programs the stimulator's rest state.
    void ProgramPatternStimulator(bool Reset);
    void ProgramFixation();
    void ProgramSpot();
    // The stimulus modules and the trigger routing of the current step.
    void ProgramStepHardware(bool Reset);
    // The G380 in the current step's Ganzfeld mode; false for another stimulus.
    bool ProgramG380Mode(bool Force);
    void ProgramG380Step();
    // The Ganzfeld's dark illumination; false (and off) when a run forbids it.
    [[nodiscard]] bool SetGFIllumination(bool On);
    void SwitchOffGFIllumination();
    // The electrical stimulator's nominal and actual current in the front notification.
    void ShowSEPCurrent(bool Micro);
    // Which stimulators trigger the A/D hardware directly, from the system and program ini.
    void ReadTriggerRouting();
    // The older Ganzfeld on the parallel port, when the system configuration names one.
    void LoadG370Port();
    float FSEPOkRange = 0.05f;
    bool FMGFTrigger = false;
    bool FGFTrigger = false;
    bool FFlashTrigger = false;
    int FG370LptPort = 0;
    // The dark illumination of the Ganzfeld is on.
    bool FGFIllumination = false;
    bool FAEPStep = false;
    // Whether the last stimulus program sent was the rest program.
    bool FLastProgramReset = false;
    int FMuteMask = 0;       // channels temporarily disabled, bit 0 = channel 1
    int FSEPNominal = 0;     // uA
    int FSEPActual = 999999; // uA; 999999 while not known

    // The links to the USB stimulators: a lost one is told once and shown in the status bar,
    // one that came back is programmed again. False while the current step's stimulator
    // cannot be trusted with the sweep in hand.
    bool CheckStimulatorLinks();
    bool ReprogramG380();
    bool ReprogramSEP(bool Five);

    // --- Storing -------------------------------------------------------------------------
    // The new/overwrite question of the run control is asked again for a stored record.
    bool FAskNewExam = false;
    // Stores the examination; true when the record is stored afterwards.
    bool StoreExamination();
    // An examination from the database, its program files looked up in DBProgramDir; null
    // when none was chosen or without a database module.
    std::unique_ptr<TPortData> LoadExaminationFromDB(const QString &DBProgramDir);

    // --- Stimulation-computer link -------------------------------------------------------
    // Values of the last alive reply (defaults until then); copied into the record.
    TStimPCValues FStimValues;

    // Sends Cmd with Count data bytes and waits for Reply (sync link, up to 2 s) or WaitMs
    // (old link). False when nothing could be sent or no reply came.
    bool SendStimCommand(uint8_t Cmd, uint8_t Reply, int WaitMs, int Count, const uint8_t *Data);
    void SendBreak();
    // The link's greeting: a break and an alive request.
    void GreetStimulator();
    bool IsStimOffline() const;
    int GetStimMessageCount() const;
    // Messages the stimulation computer sent so far.
    int StimMessagesReceived() const { return m_stimMessagesReceived; }
    // A command is on its way and its reply not yet in.
    bool CommandInFlight() const;
    // Every message of the stimulation computer: the command and its Count data bytes.
    void HandleStimMessage(uint8_t Cmd, const uint8_t *Data, int Count);

signals:
    void StatusTextChanged(int Panel, const QString &Text);
    void BioWantedChanged(bool Wanted);
    // The run buttons follow the run state.
    void RunButtonsChanged();
    // The stimulation computer's values changed (an alive reply).
    void StimValuesChanged();
    void RunButtonsDisabled();
    void StartEnabledChanged(bool Enabled);
    void StepRunningChanged(bool Running);
    // The step list's entries, or its selected row (0-based) changed.
    void StepsChanged();
    void StepRowChanged(int Row);
    // Another step became current: the pages follow it.
    void CurrentStepChanged();
    void RecordingViewChanged(uint8_t View);
    void AutoRangeChanged(bool On);
    void GFIlluminationChanged(bool On);
    // A stimulus was programmed: the window shows its description.
    void StimulusProgrammed();
    // The current step's averages were cleared: of its current cycle, or all of them (with the
    // analysis to refresh when RefreshAnalysis).
    void CycleCleared();
    void StepCleared(bool RefreshAnalysis);
    // The electrical stimulator's current changed by a key: the label and the plot caption.
    void SEPCurrentShown(const QString &Label, const QString &Caption);

protected:
    // The window messages of the run itself.
    bool event(QEvent *Event) override;

private:
    QString ShownStatus(int Panel) const;
    void HandleAliveReply(const uint8_t *Data, int Count);
    // An alive below the minimum version: acquisition stopped, link freed, state 2.
    void DropIncompatibleStimulator(uint16_t Version);
    void SetStepRunning(bool Running);
    TTestSet *CurrentStep() const;
    // The older Ganzfeld's byte and control value on the parallel port, when it has one.
    void WriteG370Port(const TStimulusBlock &Block, bool Reset, int StimCode);
    QObject *FlashButtonReceiver(const TTestSet *Step) const;

    std::unique_ptr<TCalcExpress> m_calcExpress;
    TG380Ctrl *m_g380 = nullptr;
    TStimulatorLink m_g380Link{QStringLiteral("G380")};
    TStimulatorLink m_sep5Link{QStringLiteral("USB SEP 5mA")};
    TStimulatorLink m_sep100Link{QStringLiteral("USB SEP 100mA")};
    // The stimulator status last shown in the status bar, cleared once all links are ready.
    QString m_linkStatus;
    TContrast *m_contrast = nullptr;
    TPortData *m_record = nullptr;
    TPortData *m_dbRecord = nullptr;
    TDevCtrl *m_devCtrl = nullptr;
    TDM1 *m_dm1 = nullptr;
    std::unique_ptr<TSyncMsgIO> m_syncLink;
    int m_stimMessagesReceived = 0;
    std::unique_ptr<TASMsgIO> m_oldLink;
    bool m_dbOpen = false;
    // Created disabled.
    QTimer *m_aduTout = nullptr;
    QTimer *m_startBioClock = nullptr;
    QTimer *m_waitingStartStop = nullptr;
    bool FProgramming = false;
    bool FStartStopWaiting = false;
    bool FWaitingStepRunning = false;
    void KeepStartStop();
    void RunWaitingStartStop();
};
