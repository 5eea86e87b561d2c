#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TfrmCamera;
class TMeasurePupils;

// "Measure pupil sizes": the camera picture and the measured sizes of both pupils.
class TfmMPupils : public QDialog
{
    Q_OBJECT

public:
    explicit TfmMPupils(QWidget *Parent = nullptr);
    ~TfmMPupils() override;

    // The measurement step; the measuring entry has no caller in this system, so the picture
    // and the result stay as they are.
    void Measure();

    QLabel *imRes;
    QLabel *lbPSize;
    QPushButton *btnRetry;
    QPushButton *btnOK;

    TfrmCamera *CameraFrame = nullptr;
    TMeasurePupils *Measurement = nullptr;

private slots:
    void btnRetryClick();
};

// Shows the dialog modally on the frame's camera and the measurement.
void ShowPupilDialog(TfmMPupils &Dialog, TfrmCamera *CameraFrame, TMeasurePupils *Measurement);
