#pragma once

#include <QFrame>

#include <functional>

class QCheckBox;
class QGroupBox;
class QPushButton;
class TSpotView;

// Lets the operator place and size a free focal spot with the mouse and send it to the
// stimulation computer; the host does the sending in OnSend.
class TfrFreeSpot : public QFrame
{
    Q_OBJECT

public:
    // Sender frame, code 0, PosX, PosY, Radius.
    using TSendEvent = std::function<void(TfrFreeSpot *Sender, int Code, float PosX, float PosY, float Radius)>;

    explicit TfrFreeSpot(QWidget *Parent = nullptr);

    TSpotView *svStimulus;
    QGroupBox *gbProgramDot;
    QPushButton *btnPlus;
    QPushButton *btnMinus;
    QPushButton *btnSend;
    QCheckBox *cbShowAngle;

    TSendEvent OnSend;

private slots:
    void svStimulusMouseDown(Qt::MouseButton Button, int X, int Y);
    void btnPlusClick();
    void btnMinusClick();
    void btnSendClick();
    void cbShowAngleClick();
};
