// The run's controls and timers connected, the window messages of a run, and remote keys.

#include "fullfield/recording/port/port_form.h"

#include "common/log/debug_log.h"
#include "fullfield/recording/core/log_levels.h"
#include "platform/wait/window_messages.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kRemoteStart = 1;
} // namespace

void TfmPort::ConnectRunControls()
{
    if (!m_session->Hooks.MessageBeep) m_session->Hooks.MessageBeep = [] { QApplication::beep(); };
    connect(StartBioClock, &QTimer::timeout, this, &TfmPort::StartBioClockTimer);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(btnStart); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(btnNext); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(btnClear); });
    connect(btnBioOn, &QPushButton::clicked, this, &TfmPort::btnBioClick);
    connect(clbTests, &QListWidget::itemClicked, this, [this] { btnNextClick(clbTests); });
}

bool TfmPort::event(QEvent *Event)
{
    if (Event->type() >= QEvent::User && Event->type() <= QEvent::MaxUser) {
        if (const auto *message = dynamic_cast<const TWindowMessage *>(Event)) {
            switch (message->Msg()) {
            case WM_RESTARTADU: WMRestartADU(); return true;
            case WM_REMOTEKEY: WMRemoteKey(message->WParam()); return true;
            case WM_SEPCURRENT: WMSEPCurrent(message->WParam()); return true;
            default: break;
            }
        }
    }
    return QMainWindow::event(Event);
}

void TfmPort::WMRestartADU()
{
    ClockEvent();
}

void TfmPort::WMRemoteKey(intptr_t WParam)
{
    WriteDebugLine(kLogRemote, QStringLiteral("Ruri got btn request %1").arg(WParam));
    if (WParam == kRemoteStart) {
        if (btnStart->isEnabled()) btnStartClick(nullptr);
    } else if (btnNext->isEnabled()) {
        btnNextClick(btnNext);
    }
}
