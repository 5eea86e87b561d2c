#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// "Pause timer": counts the seconds down between automatic runs. The caller sets the caption,
// SecondsLeft and ShowAbort, shows it with ShowModal and reads Aborted afterwards. The
// seconds are those of the platform clock, so tests can advance them.
class TPForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPForm(QWidget *parent = nullptr);
    ~TPForm() override;

    // Black with red text when On (for a darkened room), else the button face with black text.
    void SetDarkStyle(bool On);
    // Shows the pause modally (RunModal); the modal result, mrOk once the pause has ended.
    int ShowModal();

    QLabel *Label1;
    QLabel *lbSecsToStart;
    QLabel *lbPauseTm;
    QPushButton *btnBrkPause;
    QPushButton *btnBreak;
    QTimer *PauseClk;

    // btnBreak is visible.
    bool ShowAbort = false;
    // "Completely abort exam." was pressed.
    bool Aborted = false;
    int SecondsLeft = 0;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Closed from outside, the pause ends as with "End pause and return".
    void reject() override;

private slots:
    void FormShow();
    void PauseClkTimer();
    void btnBrkPauseClick();
    void btnBreakClick();

private:
    void EndPause();
    void ShowSecondsLeft();

    // Clock time up to which the seconds have been counted.
    qint64 m_countedMs = 0;
};

// The one pause timer of the program, created on first use and freed with the application.
TPForm *GetPauseTimerForm();
