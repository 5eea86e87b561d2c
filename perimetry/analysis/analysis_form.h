#pragma once

#include "mfcommon/windows/printing/print_host.h"
#include "perimetry/analysis/core/analysis_rules.h"
#include "perimetry/record/kind_table.h"

#include <QMainWindow>
#include <QMap>
#include <QPoint>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeWidget;
class TDartView;
class TDM1;
class TOstrelLogo;

namespace perimetry {

class TfmMeasure;
class TScanData;

// The forms made before the analysis window that it works with; none is owned.
struct TPervaneForms
{
    TDM1 *DM1 = nullptr;            // the database module
    QWidget *StartupForm = nullptr; // shown modally as about box
    TfmMeasure *Measure = nullptr;  // the acquisition window
};

// The working window of the perimetry program: the current examination on the pages "Plots",
// "2D", "Groups" and "Parameter" under the patient and examination header; it records through
// the acquisition window, and loads, stores, prints and exports examinations.
class TfmAnalysis : public QMainWindow, public mfwindows::TPrintHost
{
    Q_OBJECT

public:
    static constexpr int kStartState = 7;
    static constexpr int kMinWidth = 1280;
    static constexpr int kMinHeight = 1024;

    explicit TfmAnalysis(const TPervaneForms &Forms, QWidget *Parent = nullptr);
    ~TfmAnalysis() override;

    // The records; the window owns them.
    TScanData &Data() { return *FData; }
    TScanData *KeptData() { return FKeptData.get(); }
    bool PreviewMode() const { return FPreview; }
    int StartState() const { return FStartState; }
    bool DatabaseAvailable() const { return FDatabaseAvailable; }
    float LatencyDelta() const { return FLatencyDelta; }
    bool SLOReversion() const { return FSLOReversion; }
    bool MirroredNow() const { return FMirroredNow; }
    const std::array<double, kKindCount> &DisplayFactors() const { return FDisplayFactors; }
    const std::array<QString, kKindCount> &UnitTexts() const { return FUnitTexts; }
    const THiddenItems &Hidden() const { return FHidden; }
    bool RightEye() const { return FRightEye; }
    const QString &Title() const { return FTitle; }

    // Rebuilds every view from the current record; NewRecord for one just recorded or emptied.
    void ShowRecord(bool NewRecord);
    void RefreshViews();
    void SetChannel(int Channel);
    int CurrentChannel() const;

    // What the print dialog asks of the window.
    TSIROdata &PrintRecord() override;
    int GetCurrentChannel() override { return CurrentChannel(); }
    QString GetEyeText(int Channel) override;
    bool IsVepRecording() override;
    QString GetSelectedImageFile() const override { return QString(); }
    int ShownPageKind() const override;
    int NormalMode() const override { return -1; }
    void ApplyNormalMode(int) override {}
    mfwindows::TUserPageLists UserPageLists() const override;
    void ShowHeader();
    void ShowParameters();
    void LoadSearchRanges();
    void SaveSearchRanges();
    void UpdateCaption();

    void RunMeasurement(bool SameParameters);
    [[nodiscard]] bool StoreExam();
    // True when the caller must stop.
    [[nodiscard]] bool AskSaveChanges();
    [[nodiscard]] bool ConfirmDespiteErrors();
    void CommitFocusedEdit();

    // Handlers; a sender means the operator acted.
    void SecTimerTimer();
    void btnMeasClick(QObject *Sender);
    void Load1Click(QObject *Sender);
    void Save1Click(QObject *Sender);
    void Clear1Click(QObject *Sender);
    void LoadPatient1Click(QObject *Sender);
    void Database1Click(QObject *Sender);
    void Print1Click(QObject *Sender);
    void btnExpCSVClick(QObject *Sender);
    void btnExtraPlotsClick(QObject *Sender);
    void Exit1Click(QObject *Sender);
    void cbCheckTypeChange(QObject *Sender);
    void ChangeChannel(QObject *Sender);
    void pcViewChange(QObject *Sender);
    void miAutoBestOfClick(QObject *Sender);
    void miBestOfAnalyzerClick(QObject *Sender);
    void VisionField1Click(QObject *Sender);
    void SLOReversion1Click(QObject *Sender);
    void btnRepEyeClick(QObject *Sender);
    void CWaveAnalysis1Click(QObject *Sender);
    void AboutClick(QObject *Sender);
    void TechSuppClick(QObject *Sender);
    void AutoMarkingRanges1Click(QObject *Sender);
    void AutoMarkAll1Click(QObject *Sender);
    void UsingWindows1Click(QObject *Sender);
    void Manual1Click(QObject *Sender);
    void Whatsnew1Click(QObject *Sender);
    void Calculator1Click(QObject *Sender);
    void OpenDocument(const QString &Name);
    void edDescTestResultExit(QObject *Sender);

    // Filled by the views, processing and best-of computation as they come; until then they
    // leave the pages as they are.
    void SetupPlotsPage() {}
    void Setup2DPage() {}
    void Setup3DPage() {}
    void SetupGroupsPage() {}
    void ShowPlotsPage() {}
    void Show2DPage() {}
    void ShowGroupsPage() {}
    void ShowThreshold() {}
    void AnalyseInfo() {}
    void UpdateFilterTree() {}
    void LoadNormLimits() {}
    void AutoProcess() {}
    // The best-of channel of the current record; true when the analyser may be shown.
    bool ComputeBestOf(bool /*Automatic*/, bool /*Analyser*/) { return false; }
    void SetAnalyse(int Kind);
    // The shared dialogs of the search windows, the CSV export and the combined view.
    // true for OK.
    bool OpenSearchRanges(const QString &) { return false; }
    void ExportCsv() {}
    void ShowCombinedView() {}

    // Controls.
    QStatusBar *sbStatus;
    QTimer *SecTimer;
    QMenu *mnFile;
    QMenu *mnAnalysis;
    QMenu *mnOrientation;
    QMenu *mnHelp;
    QAction *Take1;
    QAction *Load1;
    QAction *Save1;
    QAction *Clear1;
    QAction *LoadPatient1;
    QAction *Database1;
    QAction *Print1;
    QAction *Exit1;
    QAction *AnalysisMethod1;
    QAction *Filters1;
    QAction *AutoMarkAll1;
    QAction *AutoMarkingRanges1;
    QAction *ChannelsFormula1;
    QAction *CWaveAnalysis1;
    QAction *ViewDFT1;
    QAction *miAutoBestOf;
    QAction *miBestOfAnalyzer;
    QAction *miLeftEye;
    QAction *miNormalized;
    QAction *mi2D3DAbsolute;
    QAction *miPlotsRel;
    QAction *P3DFullScaleZoom;
    QAction *P3DRelativ;
    QAction *UGSelecttoallChannels;
    QAction *VisionField1;
    QAction *SLOReversion1;
    QAction *UsingWindows1;
    QAction *Manual1;
    QAction *Whatsnew1;
    QAction *Calculator1;
    QAction *TechSupp;
    QAction *About1;

    QPushButton *btnMeas;
    QPushButton *btnMeasParam;
    QPushButton *btnLoadTest;
    QPushButton *btnDB;
    QPushButton *BitBtn2;
    QPushButton *btnDBServ;
    QPushButton *btnPrint;
    QPushButton *btnExpCSV;
    QPushButton *btnExtraPlots;
    QPushButton *btnExit;
    QPushButton *btnRepEye;

    QLineEdit *edPatName;
    QLineEdit *edAge;
    QLineEdit *edPatComment;
    QLineEdit *edCheckTime;
    QComboBox *cbCheckType;
    QLineEdit *edCheckDevice;
    QComboBox *cbChanSelect;
    QLineEdit *edOperator;
    QLineEdit *edDescHospital;
    QLineEdit *edDescAddress;
    QGroupBox *gbResult;
    QPlainTextEdit *edDescTestResult;
    QCheckBox *cbIsNormal;

    TOstrelLogo *OstrelLogo1;
    QLabel *imgOEMLogo;
    QComboBox *cbAnalyse;
    QGroupBox *gbFilters;
    QTreeWidget *tvFilters;
    QPushButton *btnFilterReset;
    QPushButton *btnDSPFlt;
    QPushButton *btnDefDSP;
    QLabel *lbDSP;
    QComboBox *cbDSPFilters;
    QLabel *stSumN;
    QLabel *stSum;

    QTabWidget *pcView;
    QWidget *tsNoData;
    QLabel *lbNotLoaded;
    QWidget *tsPlots;
    QWidget *ts2D;
    QWidget *ts3D;
    QWidget *tsGroups;
    QWidget *tsParameter;
    QLabel *lbEye;
    TDartView *dvPlots;
    TDartView *dv2D;
    TDartView *dvGrps;
    QTabWidget *pcBlocks;
    QWidget *tsSegments;
    QWidget *tsRings;
    QWidget *tsQuads;
    QWidget *tsUsers;

    QLabel *lbInfoTakeTime;
    QLabel *lbInfoChangeTime;
    QLabel *lbInfoOpMode;
    QLabel *lbInfoChans;
    QLabel *lbInfoAver;
    QLabel *lbInfoArti;
    QLabel *lbInfoArtiCnt;
    QLabel *lbInfoEl;
    QPushButton *btnShowECFG;
    QLabel *lbInfoFreq;
    QLabel *lbInfoPlotLen;
    QLabel *lbInfoFixType;
    QLabel *lbFixPosCaption;
    QLabel *lbInfoFixPos;
    QLabel *lbInfoDev;
    QLabel *lbInfoPattern;
    QLabel *lbInfoAngle;
    QLabel *lbInfoDist;
    QPlainTextEdit *mmAmpl;
    QLabel *lbInfoFilters;
    QLabel *lbInfoPlotRange;

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CreateControls();
    void CreateMenus();
    QWidget *CreateHeader();
    QWidget *CreateParameterPage();
    void ConnectControls();
    void FormCreate();
    void FormDestroy();
    void FormActivate();
    [[nodiscard]] bool FormClose();
    void ShowApplicationHint(const QString &Hint);
    void SetDisplayFactors(bool Normalised);
    void SetupRecordViews(bool NewRecord);
    void ApplyMenuStates();
    void RebuildGroups(bool NewRecord);
    void SetRecord(std::unique_ptr<TScanData> Record);
    void RunHelpProgram(const QString &Program, const QStringList &Arguments, bool &Started);
    void SetExitHandler(QWidget *Field, std::function<void(QObject *)> Handler);

    TPervaneForms FForms;
    std::unique_ptr<TScanData> FData;
    std::unique_ptr<TScanData> FKeptData;
    TScanData *FDbRecord = nullptr; // owned by the database module
    bool FPreview = false;
    bool FKeptCompatible = false;
    int FStartState = kStartState;
    bool FDatabaseAvailable = false;
    std::array<double, kKindCount> FDisplayFactors{};
    std::array<QString, kKindCount> FUnitTexts;
    THiddenItems FHidden;
    bool FRightEye = true;
    bool FSLOReversion = false;
    bool FMirroredNow = false;
    bool FCWaveShown = false;
    float FLatencyDelta = 0.1f;
    float FMinPlotSpan = 1e-7f;
    int FPlotRange = 0; // microvolts
    float FPlotsZoom = 1.0f;
    float FGroupsZoom = 1.0f;
    int FPlotsMarker = 1;
    int FGroupsMarker = 1;
    QString FTitle;
    QString FRecordCaption; // the caption of the record shown: a preview or a data file
    bool FDestroyed = false;
    bool FPinned = false;
    QPoint FPinnedPos;
    QMap<QWidget *, std::function<void(QObject *)>> FExitHandlers;
};

// The one analysis window, or nullptr.
TfmAnalysis *AnalysisForm();

} // namespace perimetry
