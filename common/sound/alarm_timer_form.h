#pragma once

#include "platform/delphi/tcolor.h"

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TPlayerWave;

// "Alarm timer ": a small modal countdown on top of the other windows that sounds an alarm
// once the time has run out. The change buttons carry their step in minutes plus 60 as tag.
class TfmAlrmTimer : public QDialog
{
    Q_OBJECT

public:
    explicit TfmAlrmTimer(QWidget *parent = nullptr);
    ~TfmAlrmTimer() override;

    // Sets the alarm time and state, the colours (dark for a darkened room) and the caller's
    // impedance button (none hides "Impedance"), and shows the window modally until "STOP".
    int Execute(int Seconds, bool Running, bool Dark, QAbstractButton *ImpedanceButton);

    QLabel *Label1;
    QLabel *lbDown;
    QLabel *lbUp;
    QLineEdit *edAlTime;
    QPushButton *btnStart;
    QPushButton *btnExit;
    QPushButton *btnM30;
    QPushButton *btnM5;
    QPushButton *btnM1;
    QPushButton *btnP30;
    QPushButton *btnP5;
    QPushButton *btnP1;
    QPushButton *btnCallImp;
    QTimer *Timer1;
    TPlayerWave *pwNote;

    int AlarmTime() const { return m_alarmTime; }
    int Remaining() const { return m_remaining; }
    bool IsRunning() const { return m_running; }
    // The alarm sound was found at creation.
    bool HasSound() const { return m_hasSound; }
    TColor DisplayColor() const { return m_displayColor; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The close box stops the timer as "STOP" does.
    void reject() override;

private slots:
    void Timer1Timer();
    void btnStartClick();
    // The handler of all six change buttons.
    void btnP5Click();
    void btnExitClick();
    void btnCallImpClick();

private:
    void FormShow();
    void FormHide();
    void ApplyColors();
    void SetDisplayColor(TColor Color);
    void ShowTime();
    void SoundAlarm();

    int m_alarmTime = 0;
    int m_remaining = 0;
    bool m_running = false;
    bool m_dark = false;
    bool m_hasSound = false;
    TColor m_displayColor = clGreen;
    TColor m_displayBackground = clNavy;
    QPointer<QAbstractButton> m_impedanceButton;
};
