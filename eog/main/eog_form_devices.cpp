// The stimulus and device controls of the EOG main window: the fixation targets on the G380,
// the G370 and the monitor, the background light of the phases, the stimulation computer's
// alive reply, beep, infrared light and camera, the acquisition and amplifier set-up and the
// automatic range change. The result and view handlers follow with their pages.

#include "eog/main/eog_form.h"

#include "common/config/general_data.h"
#include "common/controls/radio_group.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/amplifier/ampl_ctrl.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/stimpc/sync_msg_io.h"
#include "devices/usb/op_mode.h"
#include "eog/controls/ampl_chan_setup.h"
#include "eog/core/eog_run.h"
#include "eog/core/stimulus_rules.h"
#include "eog/record/eog_data.h"
#include "imaging/camera/camera_form.h"
#include "platform/clock/clock.h"
#include "platform/delphi/format.h"
#include "platform/wait/window_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Handed to SendCmd with both stimulus commands below. Their results are discarded, so a failed
// send does not interrupt the caller.
constexpr uint8_t kStimReplyOk = 0xF1;
// Position of the monitor entry in rgStimSel. It equals the record's Stim value 2, because
// rgStimSelClick stores the item index as Stim.
constexpr int kMonitorItem = 2;

// Sends the commands in list order and goes on after a failed one, since each result is discarded.
// G380 is not tested here, so callers must pass a non-null pointer.
void SendG380(TG380Ctrl *G380, const QStringList &Commands)
{
    for (const QString &command : Commands)
        (void)G380->SendCommand(command);
}
} // namespace

// Takes the channel mask and saccade time from the record, so it has to run again after either
// changes, as gbAutoRangeExit does. Without an acquisition device it does nothing.
void TfmEOG::SetupAcquisition()
{
    TDevCtrl *dev = m_session->DevCtrl();
    if (!dev) return;
    const TEOGData &record = *Record();
    dev->ProgramExternalOutput(255, 0, 0);
    dev->SetOnError([this](const QString &Text, int) { HandleDeviceError(Text); });
    // At least 1, because the sample interval below divides by it: a BlockLength of 0 would
    // otherwise divide by zero.
    const int length = std::max(m_session->BlockLength, 1);
    // One block per start, in volts.
    (void)dev->SetADParameters(record.GetChannelMask(), uint32_t(length), 0.8 * double(record.SaccadeTime) / length, 0,
                               0, omSoft, 1, 1, 0);
    // Posted, so the pause and the logger's stop never run inside a port's receive code.
    dev->SetOnDataAvail([this](QObject *) { (void)PostWindowMessage(this, WM_DATAREADY, 1, 0); });
    dev->SetOnTaskDone([](QObject *) {});
}

// Applies the channel mapping first, then copies each channel of the record into the amplifier
// form. With SkipProgramming the form is up to date but nothing goes to the amplifier.
void TfmEOG::ProgramAmplifiers(bool SkipProgramming)
{
    TEOGData &record = *Record();
    record.ApplyChannelMapping(0, 0, 0);
    TfmAmplGui *ampl = m_forms.AmplGui;
    if (!ampl) return;
    // Amplifier and record channels count from 1 here, not from 0.
    for (int c = 1; c <= TEOGData::ChannelCount(); ++c)
        ampl->SetChannelSettings(c, record.Channel(c));
    if (SkipProgramming) return;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Program amplifiers"));
    ampl->ProgramAmplifier();
}

// A negative Mode toggles the light, 1 switches it on and any other value switches it off. The
// lamp label and background code change first, then the stimulus device in use is told.
void TfmEOG::SetLightPhase(int Mode)
{
    TEOGSession &s = *m_session;
    TEOGData &record = *Record();
    s.LightOn = Mode < 0 ? !s.LightOn : Mode == 1;
    QPalette palette = lbLamp->palette();
    if (s.LightOn) {
        lbLamp->setText(QStringLiteral(" ") + TranslateText(QStringLiteral("Light")) + QStringLiteral(" "));
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Window, Qt::yellow);
        s.BackgroundCode = uint8_t(record.GetLightCode());
    } else {
        lbLamp->setText(QStringLiteral(" ") + TranslateText(QStringLiteral("Dark")) + QStringLiteral(" "));
        palette.setColor(QPalette::WindowText, Qt::red);
        palette.setColor(QPalette::Window, Qt::black);
        // The code stays in the session because SetFixationTarget merges it into each G370 byte; 0
        // leaves the target bits alone.
        s.BackgroundCode = 0;
    }
    // Without this the label would not paint its yellow or black window colour.
    lbLamp->setAutoFillBackground(true);
    lbLamp->setPalette(palette);
    TG380Ctrl *g380 = s.G380();
    // Comes before the stimulus is looked at, so a connected G380 is reset even when the monitor
    // is selected.
    if (g380) (void)g380->ResetDevice();
    if (record.Stim == 2) {
        PrepareMonitorStimulus();
        return;
    }
    if (!g380) return;
    TLightPhaseSettings settings;
    settings.Light = s.LightOn;
    settings.BackgroundCode = s.BackgroundCode;
    settings.BeepOnJump = s.BeepOnJump;
    settings.OldModel = g380->IsOldModel();
    settings.HasDimUp = g380->HasDimUp();
    // This key is the one edDimUpExit writes, so a new value is picked up when the next phase is
    // set. Without an ini file the setting keeps its default.
    if (const TExtInifile *ini = GeneralData().ProgIni)
        settings.SlowDim = ini->ReadInteger(QStringLiteral("G382"), QStringLiteral("SlowDim"), 0);
    settings.IRState = record.IRState;
    SendG380(g380, G380LightCommands(settings, s.BeepSent));
}

// Adjusts the requested target by the cbPLed box, then serves the device that Stim selects: 0 is
// the G380, or the G370 if no G380 is present, and 2 is the monitor. Other values set no target.
void TfmEOG::SetFixationTarget(int State)
{
    const TEOGData &record = *Record();
    TEOGSession &s = *m_session;
    State = EffectiveTarget(State, cbPLed->isChecked());
    // Sent ahead of the target commands, so the new target follows the reset. State 3 asks for the
    // centre.
    ResetGanzfeldFixation(State == 3);
    TG380Ctrl *g380 = s.G380();
    switch (record.Stim) {
    case 2: SetMonitorTarget(State); break;
    case 0:
        if (g380) {
            WriteDebugLine(kLogCDT, QStringLiteral("Set G380 LED: ") + G380TargetLetter(State));
            SendG380(g380, G380TargetCommands(State, s.BeepOnJump, s.BeepSent));
        } else {
            // The G370 takes target and background in one byte, so the background is merged in to
            // stay lit while the target moves. For example, bits 0x04 with background 0x10 give
            // 0x14.
            ProgramG370(uint8_t(G370TargetBits(State) | s.BackgroundCode));
        }
        break;
    default: break;
    }
}

void TfmEOG::ResetGanzfeldFixation(bool Centre)
{
    TG380Ctrl *g380 = m_session->G380();
    if (g380 && Record()->Stim == 0) SendG380(g380, G380ResetCommands(Centre));
}

// Sends dot size and light state together, so SetLightPhase calls it at each change of phase while
// the monitor is selected.
void TfmEOG::PrepareMonitorStimulus()
{
    int dotSize = 5;
    if (TExtInifile *ini = GeneralData().ProgIni)
        dotSize = ini->ReadOrAddInteger(QStringLiteral("MonEOG"), QStringLiteral("DotSz"), 5);
    const QByteArray data = EOGPrepData(dotSize, m_session->LightOn);
    WriteDebugLine(kLogWorkflow, QStringLiteral("Program EOG Light=%1").arg(m_session->LightOn ? 1 : 0));
    if (TSyncMsgIO *link = m_session->SyncLink())
        (void)link->SendCmd(C_EOGPREP, 0, int(data.size()), reinterpret_cast<const uint8_t *>(data.constData()),
                            kStimReplyOk);
}

void TfmEOG::SetMonitorTarget(int State)
{
    WriteDebugLine(kLogWorkflow, QStringLiteral("Program LED to %1").arg(State));
    const uint8_t code = EOGJumpCode(State);
    if (TSyncMsgIO *link = m_session->SyncLink()) (void)link->SendCmd(C_EOGJUMP, 0, 1, &code, kStimReplyOk);
}

// Handles the alive reply alone. A reply too short to parse is logged and leaves the stored
// computer information as it was.
void TfmEOG::HandleStimReply(uint8_t Command, const QByteArray &Data)
{
    if (Command != TEOGSession::kAliveCmd) return;
    WriteDebugLine(kLogCDT, QStringLiteral("got alive msg"));
    TAliveReply reply;
    if (!ParseAliveReply(Data, reply)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("alive msg too short: %1 bytes").arg(Data.size()));
        return;
    }
    TStimComputerInfo &info = m_session->StimInfo;
    info.FrameFrequency = reply.FrameFrequency;
    info.SoftwareVersion = reply.SoftwareVersion;
    info.DeviceFlags = reply.DeviceFlags;
    // Software older than kMonitorEOGVersion loses the monitor choice. The count is tested first
    // because the group may hold no third entry.
    if (reply.SoftwareVersion < kMonitorEOGVersion && rgStimSel->Count() > kMonitorItem)
        rgStimSel->Button(kMonitorItem)->setEnabled(false);
}

// Keeps session, ini file and button in step. The caption names what the next click will do, so it
// reads "Disable" while the beep is on.
void TfmEOG::SetBeepOnJump(bool On)
{
    m_session->BeepOnJump = On;
    if (TExtInifile *ini = GeneralData().ProgIni)
        ini->WriteBool(QStringLiteral("Controls"), QStringLiteral("AllowBeep"), On);
    btnDoBeep->setText(
        TranslateText(On ? QStringLiteral("Disable beep on jump") : QStringLiteral("Enable beep on jump")));
}

// Toggles the beep on jump by passing the inverse of the session's flag.
void TfmEOG::btnSetRedight()
{
    SetBeepOnJump(!m_session->BeepOnJump);
}

// The two control words switch the infrared light; any other text, even an empty one, is stored as
// the pupil size.
void TfmEOG::HandlePupilMessage(const QString &Text)
{
    if (Text == QLatin1String("PS__START"))
        SetGanzfeldIRLight(true);
    else if (Text == QLatin1String("PS__STOP"))
        SetGanzfeldIRLight(false);
    else
        Record()->SetPatParamValue(QStringLiteral("Pupilsize"), Text);
}

void TfmEOG::SetGanzfeldIRLight(bool On)
{
    if (TG380Ctrl *g380 = m_session->G380())
        (void)g380->SendCommand(On ? QStringLiteral("V=Y") : QStringLiteral("V=N"));
}

// Without a camera the flag is forced to false and the button is left alone.
void TfmEOG::SetIRCamera(bool On)
{
    if (!m_camera) {
        m_session->IRCameraOn = false;
        return;
    }
    m_session->IRCameraOn = On;
    if (On)
        m_camera->ActivateCamera(-1, true);
    else
        m_camera->CloseCamera();
    // The caption follows the camera's slot rather than the request, so a start that leaves the
    // slot at 0 still offers "Enable".
    btnIRCam->setText(TranslateText(m_camera->CurrentSlot != 0 ? QStringLiteral("Disable IR Camera")
                                                               : QStringLiteral("Enable IR Camera")));
}

// Derives the session flag from the camera's slot, not from the last request; no camera counts as
// not running.
void TfmEOG::UpdateIRCameraButton()
{
    const bool running = m_camera && m_camera->CurrentSlot != 0;
    m_session->IRCameraOn = running;
    btnIRCam->setText(
        TranslateText(running ? QStringLiteral("Disable IR Camera") : QStringLiteral("Ensable IR Camera")));
}

void TfmEOG::cbIRCamChange()
{
    if (TExtInifile *ini = GeneralData().ProgIni)
        ini->WriteInteger(QStringLiteral("Controls"), QStringLiteral("AutoStartIRCam"), cbIRCam->currentIndex());
}

// With nothing selected the index is negative and becomes 0. The value is stored here and goes out
// with the light commands of SetLightPhase.
void TfmEOG::rgRCVClick()
{
    Record()->IRState = std::max(rgRCV->ItemIndex(), 0);
}

void TfmEOG::gbG380BGExit()
{
    // Clamped before narrowing, since -1 would turn into 255 as a uint8_t.
    Record()->SetG380Light(uint8_t(std::max(rgRCB->ItemIndex(), 0)), uint8_t(std::max(cbHInt->currentIndex(), 0)));
}

void TfmEOG::edDimUpExit()
{
    if (TExtInifile *ini = GeneralData().ProgIni)
        ini->WriteInteger(QStringLiteral("G382"), QStringLiteral("SlowDim"), DimUpSeconds(edDimUp->text()));
}

void TfmEOG::rgStimSelClick()
{
    Record()->Stim = uint8_t(std::max(rgStimSel->ItemIndex(), 0));
}

// Updates the record; SetFixationTarget reads the box itself.
void TfmEOG::cbPLedClick()
{
    Record()->FixOnBreak = cbPLed->isChecked();
}

// Stores limits and channel choice first, because the acquisition, amplifier and trace steps at
// the end work from the record.
void TfmEOG::gbAutoRangeExit()
{
    TEOGData &record = *Record();
    const TAutoRangeLimits limits = AutoRangeLimits(edRMin->text(), edRMax->text());
    record.ARMin = limits.ARMin;
    record.ARMax = limits.ARMax;
    WriteDebugLine(kLogWorkflow,
                   Format(QStringLiteral("Set Autorange limits to %d-%d%%"), {record.ARMin, record.ARMax}));
    record.RightChannel = std::max(cbC1Map->currentIndex(), 0);
    record.LeftChannel = std::max(cbC2Map->currentIndex(), 0);
    record.ApplyChannelMapping(0, 0, 0);
    {
        // Blocked so that writing the selection back does not set off the boxes' own change
        // handlers.
        const QSignalBlocker right(cbC1Map);
        const QSignalBlocker left(cbC2Map);
        // A channel beyond the list shows as no selection (-1), while the record keeps its number.
        cbC1Map->setCurrentIndex(record.RightChannel < cbC1Map->count() ? record.RightChannel : -1);
        cbC2Map->setCurrentIndex(record.LeftChannel < cbC2Map->count() ? record.LeftChannel : -1);
    }
    frmAmplChanSetup->ReadChannel(record.Channels, 1);
    SetupAcquisition();
    ProgramAmplifiers(false);
    RescaleTraces();
}

// Moves the amplifier one range step when the run has flagged a signal as over or under range.
// Limits of 0 and 0 switch this off.
void TfmEOG::CheckAutoRange()
{
    TEOGData &record = *Record();
    TEOGRun &run = *m_run;
    if ((record.ARMin == 0 && record.ARMax == 0) || (!run.OverRange && !run.UnderRange)) return;
    WriteDebugLine(kLogWorkflow, Format(QStringLiteral("Range change request (Above/Below=%d/%d)"),
                                        {run.OverRange ? 1 : 0, run.UnderRange ? 1 : 0}));
    TAmplCtrl *amp = m_forms.AmplGui ? m_forms.AmplGui->Amplifier() : nullptr;
    if (amp) {
        int index = amp->RangeIndexOf(record.Channel(1).Range);
        // Over range wins if both flags are set: index 3 goes to 4, while under range alone gives
        // 2.
        index += run.OverRange ? 1 : -1;
        // The amplifier keeps the entry inside its table.
        const float range = amp->GetRangeValue(1, index);
        // The step starts from channel 1's range but is applied to each channel, so they all end
        // on the same index.
        for (int c = 1; c <= TEOGData::ChannelCount(); ++c) {
            amp->SetRangeIndex(c, index);
            // A range of 0 or less is not taken over, which keeps the record's last usable value.
            if (range > 0) record.Channel(c).Range = range;
        }
        RescaleTraces();
        // Must follow the loop, because it copies the record's new ranges into the amplifier form
        // before programming.
        ProgramAmplifiers(false);
    }
    // Cleared even without an amplifier, so one request is not handled again on the next call.
    run.OverRange = run.UnderRange = false;
}

// Installed as the acquisition's error handler by SetupAcquisition; a device error therefore ends
// the run.
void TfmEOG::HandleDeviceError(const QString &Text)
{
    SetStatusText(0, Text);
    StopRun();
}

void TfmEOG::ShowDeviceMessage(const QString &Text)
{
    ShowMessageText(Text);
}
