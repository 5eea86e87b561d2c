#pragma once

#include "eog/session/eog_session.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class QWidget;
class TDM1;
class TfmAmplGui;
class TfrmAmplChanSetup;
class TfrmCamera;
class TGraph2D;
class TOstrelLogo;
class TStatusPanel;
class TClockedTimer;
class TEOGRun;
class TEOGPrintSource;

namespace eog {
class TfmAbout;
}

class TRadioGroup;

// The working window of the EOG program: the programs page, the recording page with the live
// traces and the SO and FO result plots, the analysis page and the controls page, the status
// bar and the clock. Its session owns the record, the devices and the run state.
class TfmEOG : public QMainWindow
{
    Q_OBJECT

public:
    // The forms the main block made before this one; none is owned.
    struct TForms
    {
        eog::TfmAbout *About = nullptr;
        TDM1 *DM1 = nullptr;
        TfmAmplGui *AmplGui = nullptr;
    };

    static constexpr int kStatusPanelCount = 4;
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 768;
    static constexpr int kClockMs = 1000;

    explicit TfmEOG(const TForms &Forms, QWidget *Parent = nullptr);
    ~TfmEOG() override;

    TEOGSession &Session() { return *m_session; }
    const TEOGSession &Session() const { return *m_session; }
    TEOGData *Record() const { return m_session->Record(); }
    const TForms &Forms() const { return m_forms; }
    TfrmCamera *Camera() const { return m_camera; }

    // --- Pages -----------------------------------------------------------------------------
    QTabWidget *pcEOG;
    QWidget *tsPrograms; // "Programs"
    QWidget *tsTest;     // "Recording"
    QWidget *tsResult;   // "Analysis"
    QWidget *tsControls; // "Controls"

    // Programs page.
    TOstrelLogo *logo;
    QGroupBox *gbFavs;
    QLabel *lbStdProgs;
    QPushButton *btnEasyDil;
    QPushButton *btnEasyNDil;
    QLabel *lbUserProgs;
    std::array<QPushButton *, 8> btnP{}; // btnP1..btnP8
    QGroupBox *gbInfo;
    QLabel *lbCurrProg;
    QLabel *lbUser;
    QLabel *lbClinic;
    QLabel *lbAddress;
    QPushButton *BitBtn3; // "Patient"
    QPushButton *btnDBLoad;
    QPushButton *btnDBService;
    QPushButton *btnAbout;
    QPushButton *btnLeaveProg;

    // Recording page.
    QWidget *paRecord;
    QWidget *paTopLabels;
    QLabel *lbLamp;
    QLabel *lbLeftOn;
    QLabel *lbRightOn;
    QLabel *lbMstat;
    QLabel *lbRTime;
    QLabel *lbRestTm;
    QWidget *paTestRes;
    QWidget *paTestBio;
    TGraph2D *BioR;
    TGraph2D *BioL;
    QWidget *paBioZoom;
    QPushButton *btnEnlargeBio;
    QPushButton *btnReduceBio;
    QPushButton *btn11Bio;
    QWidget *paTestX;
    QLabel *lbXDiv;
    QLabel *lbXAxis;
    QComboBox *cbXRes;
    QWidget *paIRCam;
    QWidget *paTestBtns;
    QPushButton *btnMCtrl;  // "&Start"
    QPushButton *btnMEnd;   // "Finish"
    QPushButton *btnAbort;  // "Abort Recording"
    QPushButton *btnClear;  // "Delete"
    QPushButton *btnBioSig; // "Biosi&gnal"
    QPushButton *btnSetRL;
    QPushButton *btnPatient;
    QPushButton *btnImped;
    QPushButton *btnCallAmpl;
    QPushButton *btnIRCam;
    QPushButton *btnDBSave;
    QPushButton *btnEOGEnd;
    QLabel *lbSettings;
    QCheckBox *cbAutoRed;

    // The result panels of both eyes, on the recording or the analysis page.
    QWidget *paResR;
    QWidget *paResL;
    TGraph2D *fscpR;
    TGraph2D *sscpR;
    TGraph2D *fscpL;
    TGraph2D *sscpL;
    QWidget *paZoom;
    QPushButton *btnEnlarge;
    QPushButton *btnReduce;
    QPushButton *btn11;

    // Analysis page.
    QWidget *paEval;
    QWidget *paResGraph;
    QWidget *paPhases;
    QLabel *paDR;
    QLabel *paLR;
    QLabel *paDL;
    QLabel *paLL;
    QWidget *paEvalRes;
    QWidget *paBioSaccs;
    QGroupBox *gbResSaccs;
    TGraph2D *grRT;
    TGraph2D *grRP;
    TGraph2D *grLT;
    TGraph2D *grLP;
    QGroupBox *gbComplRes;
    TGraph2D *grRespR;
    TGraph2D *grRespL;
    QWidget *paEvalBott;
    QWidget *paEvalBottR;
    QWidget *paEvalBottL;
    QWidget *paEvalCtrls;
    QTableWidget *sgSORes;
    QTableWidget *sgFORes;
    QPushButton *btnSmooth;
    QPushButton *btnRestore;
    QCheckBox *cbNRFilter;
    QLineEdit *edAutoSmooths;
    QCheckBox *cbSaccAmpl;
    QCheckBox *cbShowMedTags;
    QPlainTextEdit *mmRes;
    QPushButton *btnPrint;
    QPushButton *btnPatParams;
    QPushButton *btnExamParams;

    // Controls page.
    QWidget *paControls;
    QGroupBox *gbSOCtrls;
    QCheckBox *cbSOEnbl;
    QWidget *paSOCtrls;
    QLineEdit *edDarkTime;
    QLineEdit *edDarkAdapt;
    QLineEdit *edLPTime;
    QLineEdit *edLightTime;
    QLineEdit *edLightAdapt;
    QComboBox *cbSOPause;
    QLabel *lbBreakDiff;
    QGroupBox *gbFOCtrls;
    QCheckBox *cbFOEnbl;
    QWidget *paFOCtrls;
    QLineEdit *edFOCycles;
    QLineEdit *edFOTime;
    QGroupBox *gbCommon;
    QLineEdit *edAltDurat;
    QLineEdit *edVangle;
    QCheckBox *cbVPerDeg;
    QCheckBox *cbDilated;
    QLineEdit *edProgId;
    QComboBox *cbFreeProgs;
    QComboBox *cbLoadProg;
    QComboBox *cbDelProg;
    QPushButton *btnSaveUP;
    QPushButton *btnLoadUP;
    QPushButton *btnDelUP;
    QPushButton *btnSaveStdProg;
    TRadioGroup *rgStimSel;
    QCheckBox *cbPLed;
    QPushButton *btnDoBeep;
    QGroupBox *gbG380BG;
    QLabel *lbBGIntens;
    QLabel *lbG380Err;
    QComboBox *cbHInt;
    TRadioGroup *rgRCB;
    QLabel *lbDimUp1;
    QLineEdit *edDimUp;
    QLabel *lbDimUp2;
    TRadioGroup *rgRCV;
    QGroupBox *gbIRCamera;
    QComboBox *cbIRCam;
    QGroupBox *gbAutoRange;
    QLabel *lbRange;
    TfrmAmplChanSetup *frmAmplChanSetup;
    QLineEdit *edRMin;
    QLineEdit *edRMax;
    QComboBox *cbC1Map;
    QComboBox *cbC2Map;
    QLabel *lbEnabled;

    // --- Status bar and clock --------------------------------------------------------------
    QStatusBar *sbStatus;
    std::array<TStatusPanel *, kStatusPanelCount> sbStatusPanels{};
    QTimer *Clock;
    // The run timer: one event per tick, on the clock.
    TClockedTimer *SampleClk;

    // --- Shown record --------------------------------------------------------------------------
    void ShowRecord();
    void UpdateCaption();
    void ProgramG370(uint8_t Code) { m_session->ProgramG370(Code); }
    void SetStatusText(int Panel, const QString &Text);
    QString StatusText(int Panel) const;
    double SecondsToGo() const;
    TEOGRun &Run() { return *m_run; }

    // --- Traces --------------------------------------------------------------------------------
    void InitSaccadePlot(TGraph2D *Plot, uint32_t Colour);
    void InitResultPlots(TGraph2D *FOPlot, TGraph2D *SOPlot, uint32_t Colour);
    void PrepareResultPlots(TGraph2D *FOPlot, TGraph2D *SOPlot);
    void RescaleTraces();
    // The live traces and the result plots scaled to their fitted ranges; the live traces'
    // samples zeroed with Zero.
    void ScaleSignalTraces(bool Zero);
    void ScaleResultPlots();
    // The result plots scaled again when the record's values need another range.
    void FitResultPlots();
    // The largest magnitude of the SO block amplitudes and FO tick values the record holds.
    float LargestResultValue() const;
    void DrawSOPhaseLine();
    void DrawFOPhaseLine();
    void RedrawSOCurves(int Count);
    void RedrawFOCurves(int Count);
    void SetSOResultView(bool On);
    void LayoutResultPanels();

    // --- Filled by the programs, results, acquisition and device controls ------------------
    void ApplyExamControls();
    bool ReadExamControls();
    void ShowBackgroundIntensity();
    void OpenProgram(const QString &Name);
    void OpenStandardProgram(bool Dilated);
    // The patient form on Record; the modal result.
    int EditPatient(TEOGData &Record);
    void ApplyEasyMode();
    void RefreshProgramLists();
    bool ConfirmDiscardExam();
    // The analysis page (eog_form_results.cpp).
    void ShowResultCurves();
    void BeginResultMarking();
    void FindTroughPeak();
    void SOGraphClick(TGraph2D *Graph, Qt::MouseButton Button, int Index, float Value);
    void ShowSOTable();
    void ShowFOTable();
    void ShowSaccades();
    void SetupAcquisition();
    void ProgramAmplifiers(bool SkipProgramming);
    void SetLightPhase(int Mode);
    void SetBeepOnJump(bool On);
    void SetFixationTarget(int State);
    void SetIRCamera(bool On);
    void UpdateIRCameraButton();
    void HandlePupilMessage(const QString &Text);
    void HandleStimReply(uint8_t Command, const QByteArray &Data);
    void HandleDeviceError(const QString &Text);
    void ShowDeviceMessage(const QString &Text);
    void ClearExamination();
    void StopRun();
    // The recording run (eog_form_run.cpp).
    void StartRun();
    void StartSlowOscillation();
    void HandleDataReady();
    void ShowPhasePause(int Code);
    void FetchTickSamples(int RightChannel, int LeftChannel, int First);
    // The stimulus and device operations (eog_form_devices.cpp).
    void ResetGanzfeldFixation(bool Centre);
    void PrepareMonitorStimulus();
    void SetMonitorTarget(int State);
    void SetGanzfeldIRLight(bool On);
    void CheckAutoRange();
    // --- Display modes and page layout (eog_form_layout.cpp) -------------------------------
    static constexpr int kButtonPanelWidth = 230;
    static constexpr int kResultTableWidth = 286;
    // The SO and FO value tables side by side on the analysis page.
    QWidget *paResTables = nullptr;
    // The red-light display mode.
    void SetRedLight(bool On);
    void LayoutRecordingPage();

    // --- Printing (eog_form_print.cpp) ---------------------------------------------------------
    // What the printout reads of the analysis page.
    TEOGPrintSource &PrintSource();
    // The print dialog with the preview for one print request.
    void RunPrintDialog();

signals:
    void CreateDone();

protected:
    bool event(QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private slots:
    void FormCreate();
    void FormActivate();
    void FormClose(bool &Accept);
    void FormDestroy();
    void FormResize();
    // The smallest size and the size for the screen the window is on, frame included.
    void FitToScreen();
    void FormKeyDown(QKeyEvent *Event);
    void ClockTimerTimer();
    void sbStatusDrawPanel(QPainter &Canvas, int Index, const QRect &Rect);
    void btnPatientClick();
    void btnImpedClick();
    void btnCallAmplClick();
    void btnIRCamClick();
    void btnAboutClick();
    void logoClick() { btnAboutClick(); }
    void btnEOGEndClick();
    void btnLeaveProgClick();
    void btnClearClick();

    // Run (recording page).
    void btnMCtrlClick();
    void btnMEndClick();
    void btnAbortClick();
    void GoTimerEvnt();
    void btnDBSaveClick();
    void btnDBLoadClick();
    void btnDBServiceClick();

    // Programs and controls.
    void btnEasyDilClick();
    void btnEasyNDilClick();
    void btnLoadProgClick(int Slot);
    void btnSaveUPClick();
    void btnLoadUPClick();
    void btnDelUPClick();
    void cbFreeProgsChange();
    void btnSaveStdProgClick();
    void cbDilatedClick();
    void cbVPerDegClick();
    void edAltDuratExit();
    void cbSOPauseChange();
    void edLPTimeExit();
    void cbSOEnblClick();
    void cbFOEnblClick();
    void btnPatParamsClick();
    void btnExamParamsClick();
    bool pcEOGChanging(int From, int To);
    void pcEOGChange(int Index);

    // Results.
    void btnSmoothClick();
    void btnRestoreClick();
    void cbNRFilterClick();
    void edAutoSmoothsExit();
    void cbSaccAmplClick();
    void mmResExit();
    void btnPrintClick();

    // Stimulus and devices.
    void rgStimSelClick();
    void cbPLedClick();
    void gbG380BGExit();
    void edDimUpExit();
    void btnSetRedight();
    void cbIRCamChange();
    void rgRCVClick();
    void gbAutoRangeExit();

    // View.
    void cbXResChange();
    void btnEnlargeClick(QPushButton *Sender);
    void btnBioSigClick();
    void btnSetRLClick();
    void cbAutoRedClick();

private:
    void CreateControls();
    void CreateProgramsPage();
    void CreateRecordingPage();
    void CreateResultPanels();
    void CreateAnalysisPage();
    void CreateControlsPage();
    void CreateStatusBar();
    void SetupFormLayout();
    // Creation steps of the settings, the Ganzfeld, the database and the camera.
    void ReadCreationSettings();
    void SetupGanzfeld();
    void SetupResultGrids();
    void OpenDatabase();
    void SetupCamera();
    void PrepareStandardProgram();
    void CopyDeliveredPrograms();

    class TRunHost;
    class TPrintSource;
    // Shared so the destructor need not see the class.
    std::shared_ptr<TPrintSource> m_printSource;
    std::unique_ptr<TEOGSession> m_session;
    std::unique_ptr<TRunHost> m_runHost;
    std::unique_ptr<TEOGRun> m_run;
    TForms m_forms;
    TfrmCamera *m_camera = nullptr;
    QVBoxLayout *m_testResLayout = nullptr;
    QVBoxLayout *m_evalResLayout = nullptr;
    // The smallest size on the screen the window is on (FitToScreen).
    QSize m_smallest{kMinWidth, kMinHeight};
    bool m_firstActivation = true;
    bool m_destroyed = false;
    bool m_closing = false;
};

// The one EOG main window, or nullptr.
TfmEOG *fmEOG();
