// The USB stimulators lost during a session and found again.

#include "fullfield/recording/session/port_session.h"

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/sep/usb_sep.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/g380_step.h"

#include <functional>

namespace {
constexpr int kStatusPanelStimulus = 3;
constexpr int kG380BackgroundOnTime = 100;

// Lost is tested before pending, so a lost link is never reported as merely not programmed. A link
// in neither state gives an empty string, which CheckStimulatorLinks takes as nothing to report.
QString LinkStatusText(const TStimulatorLink &Link)
{
    if (Link.IsLost()) return TranslateText(QStringLiteral("Stimulator lost:")) + QLatin1Char(' ') + Link.Name();
    if (Link.IsPending())
        return TranslateText(QStringLiteral("Stimulator not programmed:")) + QLatin1Char(' ') + Link.Name();
    return QString();
}
} // namespace

QString TPortSession::ShownStatus(int Panel) const
{
    // Without a window nothing else writes the panel: it shows what the session put there.
    return Hooks.StatusText ? Hooks.StatusText(Panel) : m_linkStatus;
}

// Runs once per sweep from ProcessSweep, which treats false as a pause. Every link is looked at,
// but only the one the current step stimulates with can make the result false: a lost SEP5 during
// a G380 step brings the box and the panel text, while the sweeps go on counting.
bool TPortSession::CheckStimulatorLinks()
{
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    const int code = step ? step->StimCode() : 0;
    struct TLink
    {
        TStimulatorLink &Link;
        const TSmallCPort *Port;
        bool UsedByStep;
        std::function<bool()> Reprogram;
    };
    // The order of the rows decides which text the panel gets when several links have trouble:
    // G380, then SEP5, then SEP100. The rows hold references and lambdas bound to this session and
    // live for this call only.
    const TLink links[] = {
        {m_g380Link, m_g380, code == StepCode::G380, [this] { return ReprogramG380(); }},
        {m_sep5Link, m_devCtrl ? m_devCtrl->SEP5Device() : nullptr, code == StepCode::SEP5,
         [this] { return ReprogramSEP(true); }},
        {m_sep100Link, m_devCtrl ? m_devCtrl->SEP100Device() : nullptr, code == StepCode::SEP100,
         [this] { return ReprogramSEP(false); }},
    };
    bool ready = true;
    QString status;
    for (const TLink &link : links) {
        const TStimulatorLink::TState state = link.Link.Check(link.Port);
        if (state == TStimulatorLink::TState::Ready) continue;
        if (link.Link.TakeLossNotice()) {
            const QString text = TranslateText(QStringLiteral("The connection to the stimulator was lost: ")) +
                                 link.Link.Name() + QStringLiteral("\n") +
                                 TranslateText(QStringLiteral("Sweeps do not count until it is back."));
            // The panel is written before the box opens, so the status can already be read while
            // the box waits for the user.
            emit StatusTextChanged(kStatusPanelStimulus, LinkStatusText(link.Link));
            ShowMessageText(text);
        }
        // The sweep in hand was stimulated before the device was programmed again.
        if (link.UsedByStep) ready = false;
        // The box above let events run: the port may have come back meanwhile.
        if (link.Link.Check(link.Port) == TStimulatorLink::TState::Reopened) link.Link.Programmed(link.Reprogram());
        // Read after the attempt to program, so the text tells the state that attempt left behind.
        // Later links do not overwrite the first text found.
        if (status.isEmpty()) status = LinkStatusText(link.Link);
    }
    if (!status.isEmpty()) {
        emit StatusTextChanged(kStatusPanelStimulus, status);
    } else if (!m_linkStatus.isEmpty() && ShownStatus(kStatusPanelStimulus) == m_linkStatus) {
        emit StatusTextChanged(kStatusPanelStimulus, QString());
    }
    // Stored last, because the comparison above needs the text of the previous call.
    m_linkStatus = status;
    return ready;
}

// Brings the G380 back to what the current step and run state need. The result goes to the link's
// Programmed; with no device there is nothing to do, and that counts as success.
bool TPortSession::ReprogramG380()
{
    if (!m_g380) return true;
    const TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    if (!step || step->StimCode() != StepCode::G380) return m_g380->ProgramFlash(0, kG380BackgroundOnTime);
    if (!ProgramG380StepMode(*m_g380, *step, false)) return false;
    // Step mode alone does not restart a stimulus that was running. During acquisition outside bio
    // mode, flicker needs run 1 and then run 2, and a failed first call skips the second.
    if (FRunState == rsAcquiring && !FBioMode) {
        if (step->G380Mode == G380StepMode::Flicker && !(m_g380->SetFlickerRun(1) && m_g380->SetFlickerRun(2)))
            return false;
        if (step->G380Mode == G380StepMode::FullColour && step->FullColFlash == 2 && !m_g380->SetFullColourRun(1))
            return false;
    }
    return true;
}

bool TPortSession::ReprogramSEP(bool Five)
{
    TUSBSep *sep = !m_devCtrl ? nullptr : Five ? m_devCtrl->SEP5Device() : m_devCtrl->SEP100Device();
    if (!sep) return true;
    TTestSet *step = m_record ? m_record->GetCurrentStep() : nullptr;
    const bool own = step && step->StimCode() == (Five ? StepCode::SEP5 : StepCode::SEP100);
    // A device the step does not use, or any device in bio mode, gets only the minimum program and
    // is not started.
    if (!own || FBioMode) return sep->ProgramMinimum();
    // Both casts yield the same base reference type, so the conditional binds to the step's own
    // settings without a copy.
    const TZQStimSEP &settings =
        Five ? static_cast<const TZQStimSEP &>(step->SEP5()) : static_cast<const TZQStimSEP &>(step->SEP100());
    if (!sep->Program(settings, false)) return false;
    // Outside acquisition a successful Program is enough; during it the stimulator must also
    // start, and Start decides the result.
    return FRunState != rsAcquiring || sep->Start();
}
