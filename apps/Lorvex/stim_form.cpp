/*
 * Shows the stimulator's state in a window by repainting on a timer. The form keeps a reference
 * and a pointer to the stimulators and reads their state at each paint, so both must outlive it.
 */
#include "apps/Lorvex/stim_form.h"

#include "apps/Lorvex/scan_render.h"
#include "apps/Lorvex/stim_render.h"
#include "apps/Lorvex/stimulator.h"
#include "platform/clock/clock.h"

#include <QKeyEvent>
#include <QPainter>

TStimForm::TStimForm(const TStimulator &Stimulator, double FrameHz, const TScanStimulator *Scan, QWidget *Parent)
    : QWidget(Parent), m_stimulator(Stimulator), m_scan(Scan), m_frameHz(FrameHz > 0 ? FrameHz : 60.0)
{
    setObjectName(QStringLiteral("TStimForm"));
    setWindowTitle(QStringLiteral("Lorvex"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::BlankCursor);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    // 60 Hz gives 16 ms, as the fraction is cut off; the minimum of 1 keeps rates above 1000 Hz
    // from giving a zero interval.
    m_frameTimer.setInterval(std::max(1, int(1000.0 / m_frameHz)));
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_frameTimer.start();
}

void TStimForm::paintEvent(QPaintEvent * /*Event*/)
{
    QPainter painter(this);
    if (m_scan) {
        RenderScanStimulus(painter, size(), m_scan->State(), Clock().NowMs(), m_frameHz);
        return;
    }
    RenderStimulus(painter, size(), m_stimulator.State(), Clock().NowMs(), m_frameHz);
}

void TStimForm::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() != Qt::Key_F11) {
        QWidget::keyPressEvent(Event);
        return;
    }
    if (isFullScreen()) {
        // Changing the window flags hides a widget in Qt, so the show call must follow.
        setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
        showNormal();
    } else {
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        showFullScreen();
    }
}
