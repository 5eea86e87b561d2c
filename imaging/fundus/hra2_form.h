#pragma once

#include "imaging/fundus/fundus_frame_form.h"

#include <QImage>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TEdgeLayout;

// The HRA2 frame: the fundus imaging device is reached through files in the exchange folder.
// It asks for pictures with a run file, loads the device's current picture once a second,
// draws the stimulus field grid over it, takes picture series from it and hands them to the
// image takeover.
class TfrHRA2 : public TFundusFrame
{
    Q_OBJECT

public:
    TfrHRA2(TDM1 &Module, QWidget *Owner = nullptr);
    ~TfrHRA2() override;

    void Setup(int PatNo, const QString &PatText, bool LargeLayout, bool SingleField, const QString &Eye);
    void StartLive();
    void StopLive();
    void EndShots();
    void PlaceGrid(bool Store);
    bool HasLargeImage() const;

    const QString &ExchangeDir() const { return m_exchangeDir; }
    int ShotsWanted() const { return m_shotsWanted; }
    int ShotsTaken() const { return m_shotsTaken; }
    const QString &SeriesPrefix() const { return m_seriesPrefix; }
    bool ControlsOpen() const { return m_controlsOpen; }

    QWidget *Panel1;
    QWidget *Panel2;
    QLabel *opRunning;
    QWidget *paControls;
    QLineEdit *edShots;
    QPushButton *btnShot;
    QPushButton *btnImgTake;
    QPushButton *btnShowControls;
    QCheckBox *cbFundus;
    QTimer *Timer1;

public slots:
    void Timer1Timer();
    void btnShotClick();
    void btnImgTakeClick();
    void btnShowControlsClick();
    void cbFundusClick();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CloseControls();
    void SetWidth(int Width);
    void PlaceLowerControls(int ButtonLeft);
    void LayOutNow();
    void UpdateFundusCheck();
    QString SnapFile() const;

    QStringList m_runList;
    QImage m_frameBitmap;
    QString m_exchangeDir;
    QString m_snapshotDir;
    int m_shotsWanted = 0;
    int m_shotsTaken = 0;
    QString m_seriesPrefix;
    bool m_controlsOpen = false;
    int m_pictureWidth = 0;
    TEdgeLayout *m_frame = nullptr;
    TEdgeLayout *m_pictures = nullptr;
    TEdgeLayout *m_lower = nullptr;
};
