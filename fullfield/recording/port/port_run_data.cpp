// The data path of a run: data and task-done events of the A/D controller, the restart after
// every block, the clock's deferred run work, the missing-trigger time-out and remote keys.

#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/log_levels.h"
#include "platform/delphi/delphi_math.h"
#include "platform/wait/window_messages.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kServiceDone = 2;
constexpr int kDataAvailable = 1;
constexpr int kRemoteStart = 1;
constexpr int kIdleTimeoutMs = 500;
constexpr int kClockMs = 1000;

bool UsesMessages()
{
    const TAduKind kind = GeneralData().AduKind;
    return kind == TAduKind::UsbLogger || kind == TAduKind::UsbLoggerII;
}
} // namespace

void TfmPort::ConnectRunControls()
{
    if (!MessageBeep) MessageBeep = [] { QApplication::beep(); };
    connect(StartBioClock, &QTimer::timeout, this, &TfmPort::StartBioClockTimer);
    connect(AduTout, &QTimer::timeout, this, &TfmPort::AduToutTimer);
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
            case WM_DATAREADY: WMDataReady(message->WParam()); return true;
            case WM_RESTARTADU: WMRestartADU(); return true;
            case WM_REMOTEKEY: WMRemoteKey(message->WParam()); return true;
            case WM_SEPCURRENT: WMSEPCurrent(message->WParam()); return true;
            default: break;
            }
        }
    }
    return QMainWindow::event(Event);
}

void TfmPort::DataAvailable()
{
    if (UsesMessages())
        (void)PostWindowMessage(this, WM_DATAREADY, kDataAvailable, 0);
    else
        WMDataReady(kDataAvailable);
}

void TfmPort::TaskDone()
{
    switch (m_session->FRunState) {
    case rsAcquiring:
        WriteDebugLine(kLogCDT, QStringLiteral("restart adu"));
        if (!UsesMessages()) {
            if (DevCtrl()) (void)DevCtrl()->StartADU();
            SetAduTimeout(true);
        } else if (!m_session->FRestartPosted) {
            // Qt runs no timer again inside its own handler: the restart waits for the message.
            WriteDebugLine(kLogCDT, QStringLiteral("post restart msg"));
            m_session->FRestartPosted = true;
            (void)PostWindowMessage(this, WM_RESTARTADU, 0, 0);
        }
        break;
    case rsStopping:
        WriteDebugLine(kLogCDT, QStringLiteral("restart: ignored during stop procedure, goto idle"));
        GoIdle();
        break;
    default: WriteDebugLine(kLogCDT, QStringLiteral("! restart skip stat=%1").arg(m_session->FRunState)); break;
    }
}

void TfmPort::GoIdle()
{
    if (UsesMessages())
        (void)PostWindowMessage(this, WM_DATAREADY, kServiceDone, 0);
    else
        WMDataReady(kServiceDone);
}

void TfmPort::WMDataReady(intptr_t WParam)
{
    if (WParam == kServiceDone) {
        WriteDebugLine(kLogADU, QStringLiteral("Dataready: Service done msg"));
        m_session->SetRunState(rsIdle);
        return;
    }
    if (m_session->FInDataReady || !DevCtrl()) return;
    m_session->FInDataReady = true;
    float *buffers[8] = {};
    for (size_t c = 0; c < std::min<size_t>(m_session->FSweep.size(), 8); ++c)
        buffers[c] = m_session->FSweep[c].data();
    bool first = true;
    int block = 0;
    int distance = 0;
    while (DevCtrl()->GetVoltageBlock(buffers, block, distance)) {
        first = false;
        ProcessSweep();
    }
    if (first) WriteDebugLine(kLogADU, QStringLiteral("Handle Data: no data"));
    m_session->FInDataReady = false;
}

void TfmPort::WMRestartADU()
{
    ClockEvent();
}

void TfmPort::ClockRunSteps()
{
    if (m_session->FStopRequested && m_session->FRunState == rsAcquiring && !m_session->FBusy) {
        WriteDebugLine(kLogCDT, QStringLiteral("timer shall stop"));
        btnStartClick(nullptr);
    }
    if (m_session->FRestartPosted) {
        m_session->FRestartPosted = false;
        WriteDebugLine(kLogCDT, QStringLiteral("timer restart"));
        if (m_session->FRunState == rsAcquiring) {
            if (DevCtrl()) (void)DevCtrl()->StartADU();
            SetAduTimeout(true);
        }
        LocalClock->setInterval(kClockMs);
    }
}

void TfmPort::SetAduTimeout(bool On)
{
    AduTout->stop();
    if (On) {
        const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
        const float rate = m_session->FBioMode ? m_session->FBioRate : (step ? step->StimRate() : 1.0f);
        const double sweep = step ? double(step->PlotTime()) : 0.0;
        const double period = rate > 0 ? 1.0 / double(rate) : 0.0;
        AduTout->setInterval(int(Round(std::max(period, sweep) * 2000) + 1000));
        AduTout->start();
    } else {
        AduTout->setInterval(kIdleTimeoutMs);
    }
    SetStatusText(2, QString());
}

void TfmPort::AduToutTimer()
{
    if (m_session->CommandInFlight()) return;
    SetStatusText(2, TranslateText(QStringLiteral("No Trigger")));
    if (MessageBeep) MessageBeep();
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
