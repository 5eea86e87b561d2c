#pragma once

#include "devices/amplifier/ampl_ctrl.h"
#include "devices/amplifier/impedance_value.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QWidget;
class TDevCtrl;
class TGraph2D;
class TImage;

// The controls of one channel row of the settings page, in the order of their columns.
struct TAmplGuiRow
{
    QLineEdit *Name = nullptr;
    QComboBox *Range = nullptr;
    QComboBox *HighPass = nullptr;
    QComboBox *LowPass = nullptr;
    QCheckBox *Active = nullptr;
    QComboBox *RLCode = nullptr;
    QLabel *Number = nullptr;
};

// The impedance labels of one channel: active electrode, reference electrode, row caption.
struct TImpedanceRow
{
    QLabel *Value = nullptr;
    QLabel *Reference = nullptr;
    QLabel *Caption = nullptr;
};

// "Amplifier Control": holds, shows and programs the amplifier settings of up to eight channels
// and measures the electrode impedances. It owns the amplifier model and is its only road to
// the hardware: the model's words go to TDevCtrl::WriteAmplifier. Without a controller it only
// edits the configuration.
class TfmAmplGui : public QDialog
{
    Q_OBJECT
public:
    using TChannelChanged = std::function<void(int Channel, const TAmplChannel &Record)>;
    using TChannelName = std::function<void(int Channel, const QString &Name)>;
    // Electrode 0 is the active one, 1 the reference.
    using TImpedanceEvent = std::function<void(int Channel, int Electrode, TColor Colour, const QString &Text)>;

    static constexpr int kPageSettings = 0;
    static constexpr int kPageImpedance = 1;

    explicit TfmAmplGui(QWidget *parent = nullptr);
    ~TfmAmplGui() override;

    // SettingsFileName is not used: the form keeps its defaults in the model's settings file.
    void Setup(const QString &SettingsFileName, TDevCtrl *DevCtrl, bool Lock, int ForcedActiveMask, int RowCount);
    void SetChannelSettings(int Channel, const TAmplChannel &Record);
    void GetChannelSettings(int Channel, TAmplChannel &Record) const;
    void ProgramAmplifier();
    void AmplifierWriteCallback(int Module, int ModuleCount, int BitCount, const uint8_t *Data);
    QString GetChannelName(int Channel) const;
    void LoadDefaults();
    void SaveDefaults();
    // A page change as the operator makes it: refused (false) away from a running check.
    bool ChangePage(int Page);
    int ActivePage() const;

    TAmplCtrl *Amplifier() const { return m_amplifier.get(); }
    TDevCtrl *DevCtrl() const { return m_devCtrl; }
    int RowCount() const { return m_rowCount; }
    const TAmplGuiRow &Row(int Channel) const { return m_rows[size_t(Channel - 1)]; }
    const TImpedanceRow &ImpedanceRow(int Channel) const { return m_impRows[size_t(Channel - 1)]; }
    const TImpedanceThresholds &Thresholds() const { return m_thresholds; }
    double Correction() const { return m_correction; }
    // The last value of the channel's electrode (0 active, 1 reference) reported to OnImpedance.
    double ImpedanceValue(int Channel, int Electrode) const;
    bool ImpedanceRunning() const;
    int CurrentChannel() const { return m_curChannel; }
    bool ReferencePhase() const { return m_refPhase; }
    int RemainingCycles() const { return m_remainingCycles; }
    int CyclesPerChannel() const { return m_cyclesPerChannel; }
    bool StopRequested() const { return m_stopRequested; }
    int DisplayedMask() const { return m_displayedMask; }
    const std::array<float, ImpedanceBlockSamples> &DisplayBuffer() const { return m_display; }

    // Per run, set by the caller before showing.
    bool ImpedanceMode = false;
    int ImpedanceMask = 0;
    bool StepContext = false;
    bool DarkMode = false;
    bool CopyActiveRequest = false;
    QString ImageFile;
    bool ContiguousChannels = false;
    // The defaults of rows without stored defaults; a program may set its own.
    float DefaultRange = 100e-6f;
    float DefaultHPass = 0.1f;
    float DefaultLPass = 100;

    TChannelChanged OnChannelChanged;
    TChannelName OnChannelName;
    TImpedanceEvent OnImpedance;

    QTabBar *pcAmpl;
    QStackedWidget *pcPages;
    QWidget *tsSettings;
    QWidget *tsImpedance;
    QTimer *tmRestart;

    QLabel *lbRLCode;
    QPushButton *btnCopyChans;
    QPushButton *btnAmplSet;
    QPushButton *btnSaveDefaults;
    QPushButton *btnLoadDefaults;
    QPushButton *btnDone;
    QCheckBox *cbAutoCopy;
    QPushButton *btnSwitchRL;
    QPushButton *btnAllR;
    QPushButton *btnAllL;
    QPushButton *btnSetAll;

    QFrame *paImpedance;
    TImage *imElecPos;
    QLabel *lbVal;
    QLabel *lbRefImp;
    QLabel *lbCurrent;
    QLabel *lbTesting;
    QPushButton *btnImpRun;
    QPushButton *btnImpStop;
    QFrame *paConfig;
    QCheckBox *cbLoop;
    QCheckBox *cbRestart;
    QLineEdit *edLimit;
    QLineEdit *edMinImp;
    QLineEdit *edMaxImp;
    QPushButton *btnElecImage;
    QCheckBox *cbSignal;
    TGraph2D *grImp;
    QPushButton *btnEnlarge;
    QPushButton *btnReduce;
    QPushButton *btnZoom11;
    QFrame *paElecs;
    TImage *imElecs;

protected:
    void setVisible(bool Visible) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private slots:
    void FormShow();
    void btnDoneClick();
    void btnCopyChansClick();
    void btnAmplSetClick();
    void btnDefaultsClick();
    void btnSwitchRLClick();
    void btnAllRClick();
    void btnAllLClick();
    void btnSetAllClick();
    void pcAmplChange(int Page);
    void tmRestartTimer();
    void btnImpRunClick();
    void btnImpStopClick();
    void btnElecImageClick();
    void cbSignalClick();
    void btnEnlargeClick();
    void btnReduceClick();
    void btnZoom11Click();
    void edLimitExit();
    void edMinImpExit();
    void edMaxImpExit();

private:
    void BuildSettingsPage();
    void BuildImpedancePage();
    void FreeRows();
    void BuildRows();
    void BuildImpedanceLabels();
    void RangeChange(int Channel);
    void HighPassChange(int Channel);
    void LowPassChange(int Channel);
    void NameChange(int Channel);
    void RLCodeChange(int Channel);
    void ActiveClick(int Channel);
    void SetActiveBox(int Channel, bool Checked, bool Notify);
    void NotifyChannelChanged(int Channel);
    void AutoCopy(int Channel);
    void SetAllLikeChannel1();
    // Gives every channel the code that Code makes of its own (empty: keep it).
    void RecodeRL(const std::function<QString(const QString &Right, const QString &Left, const QString &Code)> &Code);
    QString DefaultsFileName() const;
    QString DefaultsSection() const;
    void ShowPage(int Page);

    // The impedance check.
    void EnterImpedancePage();
    void ResetImpedanceLabels();
    void LoadElectrodeImage();
    void DefaultElectrodeLayout();
    void ShowImpedanceHeaders();
    void StartImpedanceTest(int RepeatCount);
    void RestartImpedanceTest();
    void ProgramImpedance();
    void ImpedanceDataReady();
    void ShowImpedance();
    void EvaluateImpedance(QLabel *Label, int Channel);
    void ImpedanceTaskDone();
    void NextImpedanceCycle();
    void ApplyThresholdEdit(QLineEdit *Edit, double &Threshold);
    void SetPlotRange(float Lower);
    int TestMask() const;

    std::unique_ptr<TAmplCtrl> m_amplifier;
    TDevCtrl *m_devCtrl = nullptr;
    bool m_configOnly = false;
    int m_rowCount = 0;
    std::array<TAmplGuiRow, AmplMaxChannels> m_rows{};
    QGridLayout *m_settingsGrid = nullptr;
    std::array<TImpedanceRow, AmplMaxChannels> m_impRows{};
    bool m_lock = false;
    int m_forcedActiveMask = 0;
    bool m_updating = false;
    bool m_pageSync = false;

    TImpedanceThresholds m_thresholds;
    double m_correction = 1000;
    int m_curChannel = 0;
    bool m_refPhase = false;
    int m_cyclesPerChannel = 3;
    int m_remainingCycles = 0;
    int m_repeatCount = -1;
    bool m_stopRequested = false;
    bool m_nextCyclePending = false;
    bool m_restartPending = false;
    bool m_restartRunning = false;
    bool m_acqStopped = true;
    int m_displayedMask = 0;
    std::array<float, ImpedanceBlockSamples> m_display{};
    std::vector<std::vector<float>> m_buffers;
    std::array<std::array<double, 2>, AmplMaxChannels> m_values{};
};
