/*
 * Runs a countdown in a modal window. ShowModal leads to showEvent, where FormShow resets the
 * state and starts the timer; the ticks then take the seconds passed on the clock off SecondsLeft.
 * Time running out, the two buttons and a close request all meet in EndPause, which ends the
 * dialog with mrOk, so Aborted alone tells an abort from the rest. GetPauseTimerForm hands out one
 * shared form, so ShowAbort and the style stay as last set.
 */
#include "common/dialogs/pause_timer_form.h"

#include "common/convert/time_texts.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kTickMs = 1000;

// The pointer clears itself when the form is deleted, so a later call sees none and the clean-up
// routine deletes nothing twice.
QPointer<TPForm> &PauseTimerForm()
{
    static QPointer<TPForm> form;
    return form;
}

void FreePauseTimerForm()
{
    delete PauseTimerForm().data();
}
} // namespace

TPForm::TPForm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PForm"));
    setWindowTitle(QStringLiteral("Pause timer"));

    Label1 = new QLabel(QStringLiteral("Pause timer"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    Label1->setFont(titleFont);
    lbSecsToStart = new QLabel(QStringLiteral("Seconds until next start:"), this);
    lbSecsToStart->setObjectName(QStringLiteral("lbSecsToStart"));
    lbPauseTm = new QLabel(this);
    lbPauseTm->setObjectName(QStringLiteral("lbPauseTm"));
    QFont timeFont = lbPauseTm->font();
    timeFont.setPointSize(timeFont.pointSize() + 8);
    lbPauseTm->setFont(timeFont);
    btnBrkPause = new QPushButton(QStringLiteral("End pause and return"), this);
    btnBrkPause->setObjectName(QStringLiteral("btnBrkPause"));
    btnBreak = new QPushButton(QStringLiteral("Completely abort exam."), this);
    btnBreak->setObjectName(QStringLiteral("btnBreak"));
    PauseClk = new QTimer(this);
    PauseClk->setObjectName(QStringLiteral("PauseClk"));
    PauseClk->setInterval(kTickMs);
    // Never early, so a tick always finds its second passed on the clock.
    PauseClk->setTimerType(Qt::PreciseTimer);

    auto *time = new QHBoxLayout;
    time->addWidget(lbSecsToStart);
    time->addWidget(lbPauseTm);
    time->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnBrkPause);
    buttons->addWidget(btnBreak);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addLayout(time);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(PauseClk, &QTimer::timeout, this, &TPForm::PauseClkTimer);
    connect(btnBrkPause, &QPushButton::clicked, this, &TPForm::btnBrkPauseClick);
    connect(btnBreak, &QPushButton::clicked, this, &TPForm::btnBreakClick);

    InitForm(this);
}

TPForm::~TPForm()
{
    UnregisterForm(this);
}

void TPForm::SetDarkStyle(bool On)
{
    const QColor background = On ? QColor(Qt::black) : QApplication::palette().color(QPalette::Button);
    const QColor text = On ? QColor(Qt::red) : QColor(Qt::black);
    // The labels are not in the list: with no palette of their own they take the window's text
    // colour by inheritance.
    for (QWidget *widget :
         {static_cast<QWidget *>(this), static_cast<QWidget *>(btnBrkPause), static_cast<QWidget *>(btnBreak)}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::Button, background);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::ButtonText, text);
        widget->setPalette(palette);
    }
    setAutoFillBackground(true);
}

int TPForm::ShowModal()
{
    return RunModal(*this);
}

void TPForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
    FormShow();
}

// Covers each way of disappearing, so no tick counts while the window is hidden.
void TPForm::hideEvent(QHideEvent *event)
{
    PauseClk->stop();
    QDialog::hideEvent(event);
}

// QDialog would answer Esc with reject(), which ends the pause here, so the key stops before the
// base class sees it.
void TPForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    // Only the two buttons end the pause.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TPForm::reject()
{
    EndPause();
}

void TPForm::FormShow()
{
    btnBreak->setVisible(ShowAbort);
    Aborted = false;
    ShowSecondsLeft();
    // Taken right before the timer starts, so that the first tick counts from this showing and not
    // from the previous pause.
    m_countedMs = Clock().NowMs();
    PauseClk->start();
}

// Counts whole seconds of clock time instead of ticks, so a late tick loses nothing. With 5
// seconds left and 2300 ms passed, 2 are taken off, 3 remain, and m_countedMs moves on by 2000;
// the other 300 ms count towards the next tick.
void TPForm::PauseClkTimer()
{
    const qint64 seconds = (Clock().NowMs() - m_countedMs) / kTickMs;
    // A clock that stood still or was set back changes nothing.
    if (seconds <= 0) return;
    m_countedMs += seconds * kTickMs;
    SecondsLeft -= int(seconds);
    ShowSecondsLeft();
    if (SecondsLeft <= 0) EndPause();
}

void TPForm::btnBrkPauseClick()
{
    EndPause();
}

void TPForm::btnBreakClick()
{
    // Set before EndPause, because done() emits finished() and a handler may read it then.
    Aborted = true;
    EndPause();
}

void TPForm::EndPause()
{
    PauseClk->stop();
    SecondsLeft = 0;
    done(mrOk);
}

void TPForm::ShowSecondsLeft()
{
    lbPauseTm->setText(SecondsToClockText(SecondsLeft, true));
}

TPForm *GetPauseTimerForm()
{
    QPointer<TPForm> &form = PauseTimerForm();
    // Empty on first use and again after the form was deleted; even then the static below
    // registers the clean-up only once.
    if (!form) {
        form = new TPForm;
        // Freed when the application goes down, while the widgets still stand.
        static const bool registered = (qAddPostRoutine(FreePauseTimerForm), true);
        Q_UNUSED(registered);
    }
    return form;
}
