#pragma once

#include "devices/pattern/intensity_list.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TCombView;
class TPortData;
class TSpotView;
class TTestSet;

// The program editor's page "Screen Stim.": the monitor pattern stimuli (checkerboards,
// dartboards, sequential sizes, flashes, on/off, the moving dartboard, the focal spots), the
// viewing geometry that turns pattern angles into whole scan lines, the colours and intensity
// mode, and the fixation mark. Every control writes into the record's current step (group-wide
// settings into the group's master step) when it is left or clicked, marks the record
// modified where the change matters to the examination and reports the editor's changed mark
// through OnChanged.
class TScreenStimPage : public QWidget
{
    Q_OBJECT

public:
    explicit TScreenStimPage(QWidget *Parent = nullptr);
    ~TScreenStimPage() override;

    // The record edited in place; not owned.
    void SetRecord(TPortData *Record) { FRecord = Record; }
    // The editor's changed mark: the caller re-reads the program after the dialog.
    std::function<void()> OnChanged;

    // The intensity file of the scanning-laser option or the plain one, in the base folder,
    // into FIntensityModes and the selector ("Manual sel." first, item 0 selected).
    void LoadIntensityModes();
    // The controls and containers whose exit handlers the window runs when the focus leaves
    // them for another control of the window.
    QList<std::pair<QWidget *, std::function<void()>>> ExitHandlers();
    // Fills the page from the current step: the sub-pages by stimulus code, the pattern,
    // viewing geometry, colours and fixation.
    void ShowPatternStep();

    // Values of the pattern conversion.
    int FHalfLines = 0;
    int FCheckLines = 1;
    int FMinPatternSecs = 0;
    int FMaxPatternSecs = 0;
    TIntensityList FIntensityModes;

    QGroupBox *rgArea;
    QButtonGroup *rgAreaButtons;
    QCheckBox *cbCBSquare;
    QGroupBox *rgCBMod;
    QButtonGroup *rgCBModButtons;
    QCheckBox *cbP300;
    QWidget *pnP300;
    QLineEdit *edP3Zoom;
    QLineEdit *edP3Perc;
    QLineEdit *edP3Frames;

    QTabWidget *pcPatt;
    QWidget *tsPattCB;
    QWidget *tsDart;
    QWidget *tsSpot;
    QWidget *tsSeqStim;
    QWidget *tsOnOff;
    QWidget *tsFlash;
    QWidget *tsMDart;

    // Checkerboard: size by angle or by pattern count.
    QTabWidget *pcCBAType;
    QWidget *tsCBAngle;
    QWidget *tsCBFixDim;
    QLineEdit *edGrad;
    QLineEdit *edMins;
    QLineEdit *edSecs;
    QLineEdit *edFixCB;
    QLabel *lbFixCBAngle;
    QWidget *pnPSR;
    QComboBox *cbCBAperture;
    QLabel *lbSquares;
    QLabel *lbCpd;
    QLabel *lbMonRes;

    // Viewing geometry.
    QGroupBox *gbViewAngle;
    QLineEdit *edHeight;
    QLineEdit *edDist;
    QLineEdit *edVAngle;
    QLabel *lbLimits;
    QLineEdit *edEffAngle;

    // Dartboard, motion dartboard.
    QGroupBox *rgDartMode;
    QButtonGroup *rgDartModeButtons;
    QGroupBox *rgMDBMode;
    QButtonGroup *rgMDBModeButtons;
    QLineEdit *edMDSpeed;

    // Flash, on/off.
    QGroupBox *rgFlashType;
    QButtonGroup *rgFlashTypeButtons;
    QWidget *pnFlashLen;
    QLineEdit *edFlashFrames;
    QLabel *lbFlashMs;
    QLineEdit *edFlipBack;
    QLabel *lbFlipBackMs;

    // Sequential stimulation.
    QListWidget *clbSeqStim;
    QCheckBox *cbOldSweep;
    QLabel *lbSeqAngle;
    QLineEdit *edGrayFrames;
    QLabel *lbGrayMs;
    QLineEdit *edPattFrames;
    QLabel *lbPattMs;

    // Focal spots.
    QTabWidget *pcSpot;
    QWidget *tsHexa;
    QWidget *tsFreeSpot;
    QComboBox *cbHexRes;
    TCombView *cvHexa;
    QLineEdit *edHexDist;
    QCheckBox *cbNumbers;
    QCheckBox *cbShowHexDist;
    QLineEdit *edCRTZoom;
    QLabel *lbSLOView;
    TSpotView *svFreeSpot;

    // Colours and fixation.
    QGroupBox *gbColors;
    QComboBox *cbIntens;
    QPushButton *btnColorDlg;
    QPushButton *btnSetupMonIntens;
    QLabel *lbLc;
    QLabel *lbDc;
    QLabel *lbBc;
    QLabel *lbFc;
    QGroupBox *gbFixation;
    QPushButton *btnFixType;
    QPushButton *btnFixSz;
    QCheckBox *cbBoldFix;

public slots:
    void rgAreaClick();
    void cbCBSquareClick();
    void rgCBModClick();
    void cbCBApertureChange();
    void tsPattCBExit();
    void edFixCBExit();
    void pcCBATypeChange();
    // Enter in one of the three geometry edits (Sender edVAngle, edHeight or edDist).
    void edVAngleKeyUp(QLineEdit *Sender);
    // Leaving edHeight or edDist.
    void edVAngleExit(QLineEdit *Sender);
    void ComputePatternAngleLimits();
    void cbP300Click();
    void TakeP300Settings();
    void rgFlashTypeClick();
    void edFlashFramesExit();
    void edFlipBackExit();
    void clbSeqStimClickCheck();
    void cbOldSweepClick();
    void ShowSeqStim();
    void pcPattExit();
    // The program selector shared with the Ganzfeld pages: a blank item selects item 0.
    void rgGFProgClick(QButtonGroup *Group);
    void rgMDBModeExit();
    void edMDSpeedExit();
    void cbHexResChange();
    void edHexDistExit();
    void cbShowHexDistClick();
    void cbNumbersClick();
    void cvHexaCombClick(Qt::MouseButton Button, int Comb);
    void cbIntensChange();
    void btnColorDlgClick();
    void btnSetupMonIntensClick();
    void btnFixTypeClick();
    void btnFixSzClick();
    void cbBoldFixClick();

private:
    void BuildPatternPages();
    void BuildCheckerboardPage();
    void BuildSpotPages();
    void BuildGeometryGroup(QWidget *Parent);
    void BuildColourGroups(QWidget *Parent);
    void ConnectHandlers();

    TTestSet *Step() const;
    TTestSet *Master() const;
    void MarkRecord();
    void MarkChanged();
    QString FramesMs(const QString &Text) const;
    void SetPatternAngle(int Secs);
    void ShowViewingGeometry();
    // The geometry edit's number within 1..3000, else the message and the focus back.
    bool ReadGeometryEdit(QLineEdit *Edit, int &Value);
    void ShowSubPages(TTestSet &Step);
    void ShowAperture(TTestSet &Step);
    void ShowP300(TTestSet &Step);
    void ShowArea(TTestSet &Step, int Code);
    void ShowHexagon(TTestSet &Step);
    void ShowHexSpot(const TTestSet &Step);
    void ShowHexFixation(const TTestSet &Step);
    void ShowFreeSpot(const TTestSet &Step);
    void ApplyHexDistortionPreview();
    void ShowColours(TTestSet &Step);
    void ShowColourBoxes(const TTestSet &Step);
    void ShowFixation(TTestSet &Step);
    void ShowFixationControls(const TTestSet &Step);
    void MovePSRTo(QWidget *Page);
    uint16_t StimVersion() const;
    // The scanning-laser option: its intensity file and the mirrored hexagon view.
    static bool SloOption();

    TPortData *FRecord = nullptr;
    bool m_filling = false;
    // Filling for a step whose stimulus is not drawn on the monitor: the hidden page shows the
    // step, but its geometry and pattern-size rules must not change it.
    bool m_showOnly = false;
};
