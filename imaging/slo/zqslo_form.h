/*
 * Keeps the state and child controls of one live-picture frame and passes operator actions to its
 * owner through std::function callbacks. Grid placement lives in m_grid; the move and scale slots
 * change it through MoveGrid, and PlaceGrid stores or loads it, reports it and lays the grid and
 * spot views over the picture. The mode decides which of these two views the show switches act on
 * and what a right click on the grid does. The tracking overlay reads the device link at each
 * paint and combines its result with the centre and radius held here, so a change to either must
 * also request a repaint of pbTracker.
 */
#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"
#include "records/exam/siro_data.h"

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class TCombView;
class TExtInifile;
class TImage;
class TPaintBox;
class TPressImage;
class TRangeLegend;
class TSpotView;
class TZIVIzud;

// The live picture of the scanning-laser ophthalmoscope with the stimulus field grid or spot
// drawn over it: the grey window, shots with a text overlay and their thumbnails, the eye
// tracker and its artifacts, grid placement, the spot, dark segments and the device settings.
class TfrZQSLO : public QFrame
{
    Q_OBJECT

public:
    using TFrameEvent = std::function<void(TfrZQSLO *Sender)>;
    using TCombClickEvent = std::function<void(TfrZQSLO *Sender, int Comb)>;
    using TFundusClickEvent = std::function<void(TfrZQSLO *Sender, const TCombFixation &Fixation)>;
    // Size, x offset, y offset in percent.
    using TGridChangeEvent = std::function<void(TfrZQSLO *Sender, std::array<int, 3> &Grid)>;
    using TSpotChangeEvent =
        std::function<void(TfrZQSLO *Sender, Qt::MouseButton Button, float X, float Y, float Radius)>;
    // File empty for none.
    using TShotEvent = std::function<void(TfrZQSLO *Sender, const QString &File, bool Deleted)>;
    using TSegmentsEvent = std::function<void(TfrZQSLO *Sender, const TCombSet &Dark)>;

    explicit TfrZQSLO(QWidget *Owner = nullptr);
    ~TfrZQSLO() override;

    // The folder below which "snapshot" lies; WritableProgramDir() when empty (the default).
    static void SetSnapshotBase(const QString &Folder);

    void Setup(const TPatient &Patient, const QString &OverlayText, int Mode);
    void ShowFieldGrid(bool Show, TRes Resolution, float Distortion, int FocusComb, const TCombFixation &Fixation);
    void StartLive();
    void StopLive();
    void ShowWarning(bool Show, const QString &Text);
    void DeleteAllShots();
    void ShowCurves(bool On);

    // An empty function is allowed: the frame tests the handler before the call and then ignores
    // the click.
    void SetOnCombClick(TCombClickEvent Handler) { OnCombClick = std::move(Handler); }
    void SetOnTrackingArtifact(TFrameEvent Handler) { OnTrackingArtifact = std::move(Handler); }
    // Without this handler a left click on the grid returns early and leaves the fixation where it
    // was.
    void SetOnFundusClick(TFundusClickEvent Handler) { OnFundusClick = std::move(Handler); }
    // Installing a handler does not report the current grid; the first call comes with the next
    // PlaceGrid.
    void SetOnGridChange(TGridChangeEvent Handler) { OnGridChange = std::move(Handler); }
    void SetOnResize(TFrameEvent Handler) { OnResize = std::move(Handler); }

    int Mode() const { return m_mode; }
    // Percent of the picture's width and height; MoveGrid keeps it within 10 to 100.
    int GridSize() const { return m_grid[0]; }
    // Shift from the centred position in percent of the picture width, positive to the right.
    int GridX() const { return m_grid[1]; }
    // Shift in percent of the picture height, positive downwards as in widget coordinates.
    int GridY() const { return m_grid[2]; }
    uint8_t XScannerZoom() const { return m_xScanner; }
    double YScannerMin() const { return m_yScannerMin; }
    double YScannerMax() const { return m_yScannerMax; }
    uint16_t IRGain() const { return m_irGain; }
    uint16_t AnGain() const { return m_anGain; }
    QString SnapshotRoot() const { return m_snapshotRoot; }
    QString ShotFolder() const { return m_shotFolder; }
    const QString &LastShot() const { return m_lastShot; }
    const QStringList &ShotFiles() const { return m_shotFiles; }
    int SelectedShot() const { return m_selectedShot; }
    const std::vector<TPressImage *> &Thumbnails() const { return m_thumbnails; }
    // In pixels of pbTracker, not in percent like the grid, so it does not follow a change of the
    // picture's size by itself.
    QPoint TrackingCentre() const { return m_trackCentre; }
    int TrackingRadius() const { return m_trackRadius; }
    // Returns the live set by reference; copy it if it must outlast the next toggle.
    const TCombSet &DarkSegments() const { return m_dark; }
    bool IsLive() const;

    // Raised from inside pbTrackerPaint, again at each paint while the artifact lasts. A handler
    // should be quick and must not force an immediate repaint of pbTracker.
    TFrameEvent OnTrackingArtifact;
    TCombClickEvent OnCombClick;
    TFundusClickEvent OnFundusClick;
    // Receives m_grid itself, before the geometry is computed, so a handler that alters the values
    // moves the grid. When placing with storage, the ini file has already been written by then.
    TGridChangeEvent OnGridChange;
    // Called with the pressed button after a press in the spot's field, and with the left button
    // from btnDotSend.
    TSpotChangeEvent OnSpotChange;
    TShotEvent OnShot;
    // Also enables the feature: with no handler set, miOnOffSegClick leaves the dark set
    // unchanged.
    TSegmentsEvent OnSegmentsChange;
    TFrameEvent OnResize; // never raised by the frame

    QFrame *paImage;
    TImage *imGrab;
    TRangeLegend *rlFundus;
    TPaintBox *pbTracker;
    TCombView *cvFundus;
    // Gets the same rectangle as cvFundus, so outside mode 2 cbEnblClick hides it.
    TSpotView *svStimulus;
    QGroupBox *gbControls;
    QSlider *tbMin;
    QSlider *tbMax;
    QLabel *lbRange;
    QPushButton *btnShot;
    QGroupBox *gbGridPos;
    QPushButton *btnMoveXm;
    QPushButton *btnMoveXp;
    QPushButton *btnMoveYm;
    QPushButton *btnMoveYp;
    QPushButton *btnScaleP;
    QPushButton *btnScaleM;
    QPushButton *btnScaleRes;
    QGroupBox *gbDotSize;
    QPushButton *btnDotPlus;
    QPushButton *btnDotMinus;
    QPushButton *btnDotSend;
    QGroupBox *gbZivizud;
    QLineEdit *edXScanner;
    QLineEdit *edYScannerMin;
    QLineEdit *edYScannerMax;
    QLineEdit *edIRGain;
    QLineEdit *edAnGain;
    QLineEdit *edDeviceName;
    QLineEdit *edIRName;
    QLineEdit *edAnName;
    QPushButton *btnReProgram;
    QGroupBox *gbTracking;
    QSlider *tbTrackRad;
    QCheckBox *cbTrackArts;
    QGroupBox *gbAverager;
    QLineEdit *edImgAvgs;
    QCheckBox *cbImgavgs;
    QScrollArea *sbSnapshots;
    QCheckBox *cbEnbl;
    QCheckBox *cbNumbers;
    // Checked, a left click puts the fixation at the clicked pixel; unchecked, on the clicked
    // comb.
    QCheckBox *cbFreeFix;
    QCheckBox *cbTracking;
    QLabel *opRunning;
    QPushButton *btnStartStop;
    QLabel *lbWarning;
    QMenu *pmShots;
    QAction *miDelShot;
    QAction *miDeleteAllShots;
    QMenu *pmFundus;
    // Its caption is rewritten before each popup, since it names the segment and the action.
    QAction *miOnOffSeg;
    QTimer *tiShot;

public slots:
    // "Take picture": the next tick of the picture timer takes one; the main window arms it at
    // every recording start.
    void btnShotClick();

private slots:
    void tbMinChange(int Value);
    void tbMaxChange(int Value);
    void tiShotTimer();
    void btnStartStopClick();
    void btnMoveXmClick();
    void btnMoveXpClick();
    void btnMoveYmClick();
    void btnMoveYpClick();
    void btnScalePClick();
    void btnScaleMClick();
    void btnScaleResClick();
    void btnDotPlusClick();
    void btnDotMinusClick();
    void btnDotSendClick();
    void btnReProgramClick();
    void cbTrackingClick();
    void tbTrackRadChange(int Value);
    void cbNumbersClick();
    void cbEnblClick();
    void miDelShotClick();
    void miDeleteAllShotsClick();
    void miOnOffSegClick();

private:
    void BuildControls();
    void ReadSettings();
    // May return null, so each caller tests the result before using it.
    TZIVIzud *Link() const;
    void InitSLODevice();
    void ApplyPixelRange();
    void UpdateStartStop();
    void ResetShots();
    void TakeShot();
    void RefreshShots();
    TPressImage *GetThumbnail(int Index);
    void PlaceGrid(bool Store);
    // Takes changes in percentage points, not absolute values; three zeros just clamp, store and
    // place the current grid.
    void MoveGrid(int Size, int X, int Y);
    void NewImage();
    void cvFundusCombClick(Qt::MouseButton Button, int Comb, int X, int Y);
    void svStimulusMouseDown(Qt::MouseButton Button, int X, int Y);
    void pbTrackerMouseDown(Qt::MouseButton Button, int X, int Y);
    void pbTrackerPaint(QPainter &Canvas);

    // 2 works on the spot; 1 lets a right click activate a comb; 0 lets it open the menu that
    // switches a segment.
    int m_mode = 0;
    // Order is size, x offset, y offset; code indexes it by position, so the order must stay.
    std::array<int, 3> m_grid{100, 0, 0};
    uint8_t m_xScanner = 50;
    double m_yScannerMin = -2.8;
    double m_yScannerMax = -0.5;
    uint16_t m_irGain = 255;
    uint16_t m_anGain = 255;
    QString m_deviceName;
    QString m_irName;
    QString m_anName;
    int m_trackRadius = 100;
    QPoint m_trackCentre;
    // Carries the comb from the click to the later menu action; 0 means none yet.
    int m_segmentUnderMouse = 0;
    TCombSet m_dark;
    TPatient m_patient;
    QString m_overlayText;
    int m_shotsWanted = 0;
    int m_shotsTaken = 0;
    QString m_snapshotRoot;
    QString m_shotFolder;
    QString m_lastShot;
    QStringList m_shotFiles;
    std::vector<TPressImage *> m_thumbnails;
    int m_selectedShot = -1;
    QString m_systemName;
    QImage m_shotBitmap;
    QImage m_grabPicture; // the link's target graphic
    QWidget *m_thumbHost = nullptr;
};
