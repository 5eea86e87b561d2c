// The Ganzfeld G380 for the current step and its dark illumination.

#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "fullfield/model/dialogs/front_notify_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/g380_step.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace {
constexpr int kForceBit = 0x200;
} // namespace

bool TfmPort::ProgramG380Mode(bool Force)
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step || !G380()) return false;
    return ProgramG380StepMode(*G380(), *step, Force);
}

void TfmPort::ProgramG380Step()
{
    if (!ProgramG380Mode(false)) {
        ShowTranslatedMessage(QStringLiteral("G380 error: cannot program device"));
        return;
    }
    if (const std::optional<TG380Notice> notice = G380UltravioletNotice(*G380()))
        ShowFrontNotify(TranslateText(notice->Caption), TranslateText(notice->Text), GeneralData().ProgIni,
                        notice->Colour);
}

void TfmPort::cbGFIlluminClick()
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (m_session->FRunState != rsIdle && !m_session->FBioMode) {
        ShowTranslatedMessage(QStringLiteral("Stop first!"));
        const QSignalBlocker blocker(cbGFIllumin);
        cbGFIllumin->setChecked(false);
        return;
    }
    if (cbGFIllumin->isChecked()) {
        WriteDebugLine(kLogG380, QStringLiteral("switch on dark illum."));
        if (G380() && step)
            (void)G380()->ProgramFlash(uint32_t((step->FlashProgram & kForceBit) | step->DarkIllumination),
                                       step->FlashOnTime);
    } else {
        WriteDebugLine(kLogG380, QStringLiteral("switch of dark illum."));
        (void)ProgramG380Mode(false);
    }
}

void TfmPort::SwitchOffGFIllumination()
{
    if (!cbGFIllumin->isChecked()) return;
    {
        const QSignalBlocker blocker(cbGFIllumin);
        cbGFIllumin->setChecked(false);
    }
    (void)ProgramG380Mode(false);
}
