#pragma once

#include "imaging/fundus/fundus_frame_form.h"

#include <QImage>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class TAVTCamera;
class TEdgeLayout;

// The VISUCAM infrared frame: the live picture of the fundus camera's FireWire camera with the
// stimulus field grid over it, the current patient picture, picture series from the live
// stream, the camera parameters, and the placing and scaling of grid and picture.
class TfrVCImg : public TFundusFrame
{
    Q_OBJECT

public:
    static constexpr int kMinScale = 50;
    static constexpr int kMaxScale = 100;

    TfrVCImg(TDM1 &Module, QWidget *Owner = nullptr);
    ~TfrVCImg() override;

    void Setup(int PatNo, const QString &PatText, bool SingleField, const QString &Eye);
    void StartLive();
    void StopLive();
    void CameraSetup();
    void EndShots();
    void PlaceGrid(bool Store);
    void SetScale(int N);
    void ShowFundusPicture();

    TFrameEvent OnPatientImages;

    TAVTCamera &Camera() { return *m_camera; }
    bool CameraOpen() const { return m_cameraOpen; }
    const QImage &FrameBitmap() const { return m_frameBitmap; }
    int FrameCounter() const { return m_frameCounter; }
    int ShotsWanted() const { return m_shotsWanted; }
    int ShotsTaken() const { return m_shotsTaken; }
    const QString &SeriesPrefix() const { return m_seriesPrefix; }

    QTabWidget *pcIRImg;
    QTabWidget *pcVCam;
    QLabel *opRunning;
    QLabel *lbStat;
    QLabel *lbFrames;
    QLabel *paFundus;
    QPushButton *btnImgTake;
    QPushButton *Button2;
    QLineEdit *edShots;
    QLineEdit *edGap;
    QPushButton *btnShot;
    QLabel *lbCamID;
    QListWidget *lbCamParams;
    QLabel *lbCurrParam;
    QSlider *tbCamParam;
    QCheckBox *cbAutoParam;
    QPushButton *btnSaveCParams;
    QLineEdit *edScale;
    QPushButton *Button1;
    QTimer *Timer1;

public slots:
    void Timer1Timer();
    void btnShotClick();
    void btnImgTakeClick();
    void Button2Click();
    void Button1Click();
    void lbCamParamsClick();
    void tbCamParamChange();
    void cbAutoParamClick();
    void btnSaveCParamsClick();
    void pcVCamChange();

private:
    void CameraError();
    // The parameter number of the selected list entry, 0 for none.
    int SelectedParameter() const;
    void ShowParameterValue(int Number, int Value);

    std::unique_ptr<TAVTCamera> m_camera;
    bool m_cameraOpen = false;
    bool m_inSetup = false;
    QImage m_frameBitmap;
    int m_frameCounter = 0;
    qint64 m_timeMark = 0;
    int m_shotsWanted = 0;
    int m_shotsTaken = 0;
    int m_gap = 1;
    int m_gapCounter = 0;
    QString m_seriesPrefix;
    TEdgeLayout *m_frame = nullptr;
};
