#pragma once

#include <QTimer>
#include <QWidget>

class TScanStimulator;
class TStimulator;

// The stimulus screen: repaints the stimulator's state at the screen's refresh (the scan
// stimulator's when one is given); F11 switches between full screen and a normal window.
class TStimForm : public QWidget
{
public:
    TStimForm(const TStimulator &Stimulator, double FrameHz, const TScanStimulator *Scan = nullptr,
              QWidget *Parent = nullptr);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    const TStimulator &m_stimulator;
    const TScanStimulator *m_scan;
    double m_frameHz;
    QTimer m_frameTimer;
};
