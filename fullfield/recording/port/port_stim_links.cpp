// The USB stimulators lost during a session and found again.

#include "fullfield/recording/port/port_form.h"

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/sep/usb_sep.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/g380_step.h"
#include "fullfield/recording/core/log_levels.h"

#include <functional>

namespace {
constexpr int kStatusPanelStimulus = 3;
constexpr int kG380BackgroundOnTime = 100;

// A loss takes precedence over pending programming. The empty text means there is nothing to
// report, and CheckStimulatorLinks relies on that to clear the panel.
QString LinkStatusText(const TStimulatorLink &Link)
{
    if (Link.IsLost()) return TranslateText(QStringLiteral("Stimulator lost:")) + QLatin1Char(' ') + Link.Name();
    if (Link.IsPending())
        return TranslateText(QStringLiteral("Stimulator not programmed:")) + QLatin1Char(' ') + Link.Name();
    return QString();
}
} // namespace

// Returns false when the stimulator of the current step was not ready at the first check, even if
// it is programmed again successfully in this same call. Trouble with a stimulator the step does
// not use is reported but leaves the result true.
bool TfmPort::CheckStimulatorLinks()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    const int code = step ? step->StimCode() : 0;
    struct TLink
    {
        TStimulatorLink &Link;
        const TSmallCPort *Port;
        bool UsedByStep;
        std::function<bool()> Reprogram;
    };
    // Each row ties a link to its port, to the step code that uses it and to the way to program it
    // again. The port is null when the device or its controller is absent.
    const TLink links[] = {
        {m_session->G380Link(), G380(), code == StepCode::G380, [this] { return ReprogramG380(); }},
        {m_session->SEP5Link(), DevCtrl() ? DevCtrl()->SEP5Device() : nullptr, code == StepCode::SEP5,
         [this] { return ReprogramSEP(true); }},
        {m_session->SEP100Link(), DevCtrl() ? DevCtrl()->SEP100Device() : nullptr, code == StepCode::SEP100,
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
            // Written before the message box, which blocks, so the panel already names the
            // stimulator while the box is open.
            SetStatusText(kStatusPanelStimulus, LinkStatusText(link.Link));
            ShowMessageText(text);
        }
        // The sweep in hand was stimulated before the device was programmed again.
        if (link.UsedByStep) ready = false;
        // The box above let events run: the port may have come back meanwhile.
        if (link.Link.Check(link.Port) == TStimulatorLink::TState::Reopened) link.Link.Programmed(link.Reprogram());
        // The first link in table order that has a text keeps the panel: with G380 and SEP5 both
        // lost, the G380 is named.
        if (status.isEmpty()) status = LinkStatusText(link.Link);
    }
    if (!status.isEmpty()) {
        SetStatusText(kStatusPanelStimulus, status);
    } else if (!m_linkStatus.isEmpty() && StatusText(kStatusPanelStimulus) == m_linkStatus) {
        // The panel is cleared only if it still shows the text this method wrote last time. A text
        // put there by other code stays.
        SetStatusText(kStatusPanelStimulus, QString());
    }
    m_linkStatus = status;
    return ready;
}

bool TfmPort::ReprogramG380()
{
    // A missing device counts as success, since there is nothing to program.
    if (!G380()) return true;
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    // A step for another stimulator leaves the G380 with flash 0 and its background setting.
    if (!step || step->StimCode() != StepCode::G380) return G380()->ProgramFlash(0, kG380BackgroundOnTime);
    if (!ProgramG380StepMode(*G380(), *step, false)) return false;
    // Programming the mode does not resume a recording in progress, so the runs are started again
    // here. In flicker mode run 2 is tried only after run 1 succeeded.
    if (m_session->FRunState == rsAcquiring && !m_session->FBioMode) {
        if (step->G380Mode == G380StepMode::Flicker && !(G380()->SetFlickerRun(1) && G380()->SetFlickerRun(2)))
            return false;
        if (step->G380Mode == G380StepMode::FullColour && step->FullColFlash == 2 && !G380()->SetFullColourRun(1))
            return false;
    }
    return true;
}

bool TfmPort::ReprogramSEP(bool Five)
{
    TUSBSep *sep = !DevCtrl() ? nullptr : Five ? DevCtrl()->SEP5Device() : DevCtrl()->SEP100Device();
    if (!sep) return true;
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    const bool own = step && step->StimCode() == (Five ? StepCode::SEP5 : StepCode::SEP100);
    // Without a step of its own, or during a biosignal, the device gets the minimum program and is
    // not started.
    if (!own || m_session->FBioMode) return sep->ProgramMinimum();
    const TZQStimSEP &settings =
        Five ? static_cast<const TZQStimSEP &>(step->SEP5()) : static_cast<const TZQStimSEP &>(step->SEP100());
    if (!sep->Program(settings, false)) return false;
    // Outside acquisition, successful programming is enough. While acquiring, the result also
    // depends on Start.
    return m_session->FRunState != rsAcquiring || sep->Start();
}
