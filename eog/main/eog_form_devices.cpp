// The stimulus, device, result and view controls of the EOG main window; their handling
// follows with the stimulus controls, the results page and the display modes.

#include "eog/main/eog_form.h"

#include "common/dialogs/message_routines.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "eog/record/eog_data.h"

void TfmEOG::SetupAcquisition() {}

void TfmEOG::ProgramAmplifiers(bool SkipProgramming)
{
    TfmAmplGui *ampl = m_forms.AmplGui;
    if (!ampl) return;
    for (int c = 1; c <= TEOGData::ChannelCount(); ++c)
        ampl->SetChannelSettings(c, Record()->Channel(c));
    if (!SkipProgramming) ampl->ProgramAmplifier();
}

void TfmEOG::SetLightPhase(int) {}
void TfmEOG::SetBeepOnJump(bool) {}
void TfmEOG::SetFixationTarget(int) {}
void TfmEOG::SetIRCamera(bool) {}
void TfmEOG::UpdateIRCameraButton() {}
void TfmEOG::HandlePupilMessage(const QString &) {}
void TfmEOG::HandleStimReply(uint8_t, const QByteArray &) {}

void TfmEOG::HandleDeviceError(const QString &Text)
{
    SetStatusText(0, Text);
    StopRun();
}

void TfmEOG::ShowDeviceMessage(const QString &Text)
{
    ShowMessageText(Text);
}

void TfmEOG::ShowResultCurves() {}
void TfmEOG::BeginResultMarking() {}
void TfmEOG::btnSmoothClick() {}
void TfmEOG::btnRestoreClick() {}
void TfmEOG::cbNRFilterClick() {}
void TfmEOG::edAutoSmoothsExit() {}
void TfmEOG::cbSaccAmplClick() {}
void TfmEOG::mmResExit() {}
void TfmEOG::btnPrintClick() {}
void TfmEOG::rgStimSelClick() {}
void TfmEOG::cbPLedClick() {}
void TfmEOG::gbG380BGExit() {}
void TfmEOG::edDimUpExit() {}
void TfmEOG::btnSetRedight() {}
void TfmEOG::cbIRCamChange() {}
void TfmEOG::rgRCVClick() {}
void TfmEOG::gbAutoRangeExit() {}
void TfmEOG::cbXResChange() {}
void TfmEOG::btnEnlargeClick(QPushButton *) {}
void TfmEOG::btnBioSigClick() {}
void TfmEOG::btnSetRLClick() {}

void TfmEOG::SetRedLight(bool On)
{
    m_session->RedLightOn = On;
}
void TfmEOG::cbAutoRedClick() {}
