/*
 * Keeps the window's title and status bar in line with the examination and the stimulator, and
 * carries the periodic clock tick. Text reaches the panels through SetStatusText and comes back
 * through StatusText when a panel is drawn. ShowStimulusInfo fills panel 0, ClockEvent panels 1, 3
 * and 4. The tick also drives the session: it starts the command-line load, runs the clock steps
 * and does a pending stimulator initialisation.
 */
#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/controls/status_panel.h"
#include "common/stimdevs/stim_devs.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/prog_settings.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"
#include "records/dialogs/database_list.h"

#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace {
// ShowStimulusInfo shows the device with this DevId by screen kind and frame rate, others by their
// name.
constexpr uint8_t kMonitorDevId = 1;
constexpr int kClockMs = 1000;

// Indexed by the value of GTriggerSource(), so the order matters: 1 gives "TIMER", 3 gives "BNC1".
const char *const kTriggerNames[] = {"Off", "TIMER", "SBC", "BNC1", "BNC2", "BNC3"};

// A guard that clears its flag whatever way the scope is left.
struct TFlagGuard
{
    // Sets the flag whatever it held before, so the caller has to test the flag before building
    // the guard.
    explicit TFlagGuard(bool &Flag) : m_flag(Flag) { m_flag = true; }
    ~TFlagGuard() { m_flag = false; }
    bool &m_flag;
};
} // namespace

void TfmPort::SetStatusText(int Panel, const QString &Text)
{
    // The range is tested before the cast, as a negative index would turn into a huge std::size_t.
    // An index out of range is dropped without a message.
    if (Panel >= 0 && Panel < kStatusPanelCount) sbStatusPanels[std::size_t(Panel)]->SetText(Text);
}

QString TfmPort::StatusText(int Panel) const
{
    return Panel >= 0 && Panel < kStatusPanelCount ? sbStatusPanels[std::size_t(Panel)]->Text() : QString();
}

// Builds the title from left to right: application title, "Vet." for animals, version, " - " and
// the patient, " (DB:nick)". An empty patient or nick leaves out its separator too. The group
// label and panel 0 are brought up to date in the same call.
void TfmPort::UpdateCaption()
{
    const bool veterinary = ProgBool(QStringLiteral("Controls"), QStringLiteral("Animals"), false);
    QString caption = GetAppTitle();
    if (veterinary) {
        caption += QLatin1Char(' ') + TranslateText(QStringLiteral("Vet."));
        pcPort->setTabText(pcPort->indexOf(tsTest), TranslateText(QStringLiteral("Measure")));
    }
    caption += QLatin1Char(' ') + GetFullVersion();
    // Without a patient the title ends with the version.
    const QString patient = Record() ? Record()->GetPatientName(veterinary) : QString();
    if (!patient.isEmpty()) caption += QStringLiteral(" - ") + patient;
    QString nick;
    GetCurrentDBNick(nick);
    if (!nick.isEmpty()) caption += QStringLiteral(" (DB:") + nick + QLatin1Char(')');
    setWindowTitle(caption);
    const QString group = TranslateText(QStringLiteral("Group"));
    // The record's stand-in program of one step is no program.
    if (!Record() || Record()->GetStepCount() == 0 || Record()->IsDefaultProgram)
        lbEvalGrp->setText(group + QStringLiteral(": -"));
    else
        lbEvalGrp->setText(group + QStringLiteral(": ") + Record()->GetGroupName());
    ShowStimulusInfo();
}

// Composes panel 0, for instance "<kind>@75.00Hz, TRG: TIMER" for a monitor. Without a screen kind
// the text starts with "Stim-Freq=" instead of naming a screen or device.
void TfmPort::ShowStimulusInfo()
{
    if (!FShowStimInfo) {
        SetStatusText(0, QString());
        return;
    }
    const QString frequency =
        FormatFloat(QStringLiteral("0.00"), m_session->FStimValues.FrameFrequency) + QStringLiteral("Hz");
    QString text;
    if (!m_session->FStimValues.ScreenKind.isEmpty()) {
        const TStimDevs *devs = GeneralData().StimDevs;
        const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
        const int device = step ? step->StimDevice() : 0;
        const TStimDev *dev = devs ? devs->GetDev(device) : nullptr;
        // A missing device list or an unknown device counts as the monitor, so dev is not read
        // when it is null.
        if (!dev || dev->DevId == kMonitorDevId)
            text = m_session->FStimValues.ScreenKind + QLatin1Char('@') + frequency;
        else
            text = QStringLiteral("Device: ") + GetStimDevName(device);
    } else {
        text = QStringLiteral("Stim-Freq=") + frequency;
    }
    text += QStringLiteral(", TRG: ");
    if (GeneralData().ConnectorBoard != TConnectorBoard::None) {
        // A value past the table gives an empty name instead of reading beyond its end.
        const uint8_t source = GTriggerSource();
        text += source < std::size(kTriggerNames) ? QString::fromLatin1(kTriggerNames[source]) : QString();
    } else {
        text += QStringLiteral("via SBC");
    }
    SetStatusText(0, text);
}

// The dark room is tested first, so there even the warning panel 3 is red on black and its yellow
// ground stays away.
void TfmPort::sbStatusDrawPanel(QPainter &Canvas, int Panel, const QRect &Rect)
{
    QColor text = Qt::black;
    QColor back = palette().color(QPalette::Button);
    if (FDarkRoom) {
        text = Qt::red;
        back = Qt::black;
    } else if (Panel == 3) {
        text = Qt::red;
        back = Qt::yellow;
    }
    Canvas.fillRect(Rect, back);
    Canvas.setPen(text);
    const QRect area = Rect.adjusted(3, 1, 0, 0);
    Canvas.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, StatusText(Panel));
}

void TfmPort::sbStatusDblClick()
{
    FShowStimInfo = !FShowStimInfo;
    ShowStimulusInfo();
}

// A tick that comes while another is under way, or while the session sends a command, is dropped
// whole, the clock text included. The next tick catches up.
void TfmPort::ClockEvent()
{
    // A modal form inside a tick (the patient form of the command-line load) lets the timer
    // fire again; one tick at a time.
    if (m_inClock || m_session->FSendingCmd) return;
    const TFlagGuard guard(m_inClock);
    // The first tick after the activation only loads the program named on the command line.
    if (FLoadProgramPending) {
        // Cleared before the load, so that the request is served once whatever happens in it.
        FLoadProgramPending = false;
        LoadCommandLineProgram();
        return;
    }
    if (m_session->ClockRunSteps()) LocalClock->setInterval(kClockMs);
    // In this Delphi-style format "nn" stands for the minutes; "mm" would be the month.
    SetStatusText(1, DateToStr(Clock().Now()) + FormatDateTime(QStringLiteral(" hh:nn"), Clock().Now()));
    if (m_session->FStimInitPending) m_session->InitProgramAndStatus();
    SetStatusText(4, QString::number(m_session->GetStimMessageCount()));
    if (m_session->IsStimOffline()) {
        // The count is compared before it is raised: were the limit 5, the fifth offline tick
        // would find 4, show the message and start again from 0.
        if (FStimOfflineTicks++ == kOfflineReportTicks - 1) {
            FStimOfflineTicks = 0;
            SetStatusText(3, TranslateText(QStringLiteral("Stim. offline!")));
        }
    } else if (m_session->FRunState == rsIdle) {
        SetStatusText(3, QString());
    }
    (void)m_session->CheckStimulatorLinks();
}
