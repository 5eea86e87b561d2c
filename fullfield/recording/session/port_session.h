#pragma once

#include "devices/usb/stimulator_link.h"
#include "fullfield/recording/core/run_states.h"
#include "fullfield/recording/core/stim_values.h"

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

// What the session asks of its window; each may be empty (a session without a window).
struct TPortSessionHooks
{
    // The text the window shows in a panel of its status bar.
    std::function<QString(int Panel)> StatusText;
    // One sweep of the A/D controller is in the sweep buffers.
    std::function<void()> ProcessSweep;
    // The run asks for its own stop, as a press of Start/Stop would.
    std::function<void()> StopStep;
    // The amplifier programmed for the current step after a run.
    std::function<void()> ProgramAmplifier;
    // The beep of "No Trigger" and of the step announcements; tests count it.
    std::function<void()> MessageBeep;
    // The restart message of the USB loggers runs the window's clock tick; without one the
    // session runs its own part of the tick.
    std::function<void()> RestartTick;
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

protected:
    // The window messages of the run itself.
    bool event(QEvent *Event) override;

private:
    QString ShownStatus(int Panel) const;
    void HandleAliveReply(const uint8_t *Data, int Count);
    // An alive below the minimum version: acquisition stopped, link freed, state 2.
    void DropIncompatibleStimulator(uint16_t Version);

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
    std::unique_ptr<TASMsgIO> m_oldLink;
    bool m_dbOpen = false;
    // Created disabled.
    QTimer *m_aduTout = nullptr;
};
