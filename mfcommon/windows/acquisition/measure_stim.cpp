/*
 * Carries the dialogue with the stimulation computer: commands go out over whichever link object
 * exists, and incoming messages are sorted by command code. An alive answer is the pivot: it takes
 * over version, device flags and frame rate, rebuilds the device and mode choices, and leaves the
 * session ready with its settings marked as changed. The clock handler then lets TestInit program
 * the stimulator, and asks for a new alive answer while the link is offline. Session state,
 * FStimRecord and FRawData are shared by these steps.
 */
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/stimpc/sync_msg_io.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/hardware/scan_msg.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/measure_host.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace mfwindows {

namespace {

// Pads with zeros but never cuts: 10 with two digits gives 0A, while 0x320 with two digits still
// gives 320.
QString Hex(int Value, int Digits)
{
    return QStringLiteral("%1").arg(Value, Digits, 16, QLatin1Char('0')).toUpper();
}
} // namespace

// The result means different things on the two links. With FSyncMsgIO it needs the expected
// answer; on the scan link Expected is ignored, and true only says that the port runs and is not
// offline once WaitMs has passed. WaitMs has no effect on the first link.
bool TfmMeasure::SendStimCommand(uint8_t Command, uint8_t Expected, const uint8_t *Data, int Length, int WaitMs)
{
    if (FSyncMsgIO) {
        const bool answered = FSyncMsgIO->SendCmd(Command, 0, Length, Data, Expected);
        return answered && !FSyncMsgIO->IsOffline();
    }
    if (!FScanMsg) return false;
    // The scan format asks for the alive answer with its own code.
    FScanMsg->SendCommand(Command == StimCmd::Alive ? StimCmd::AliveScan : Command, Data, Length);
    if (WaitMs > 0) BusyWaitMs(WaitMs);
    return FScanMsg->ComRunning() && !FScanMsg->Offline();
}

bool TfmMeasure::SendAliveRequest()
{
    return SendStimCommand(StimCmd::Alive, StimCmd::Alive, nullptr, 0, 0);
}

// Having no link at all counts as offline, so the clock handler treats both cases alike.
bool TfmMeasure::IsStimOffline() const
{
    if (FSyncMsgIO) return FSyncMsgIO->IsOffline();
    return FScanMsg ? FScanMsg->Offline() : true;
}

void TfmMeasure::StimMessage(QObject *Sender, uint8_t Command, const uint8_t *Data, int Count)
{
    WriteDebugLine(kLogStimPC, QStringLiteral("Got cmd ") + Hex(Command, 2));
    switch (Command) {
    case StimCmd::Alive:
    case StimCmd::AliveScan: HandleAlive(Sender, Data, Count); break;
    case StimCmd::Info: SetStatusText(0, QStringLiteral("Info: ") + ParseInfoText(Data, Count)); break;
    case StimCmd::Ack:
        // An acknowledgement that is empty or starts with zero is a success and changes nothing; a
        // non-zero first byte is the error code shown to the user.
        if (Count > 0 && Data[0] != 0) {
            SetStatusText(2, TranslateFormat(QStringLiteral("Stimulator-Error %s ** Please retry! **"),
                                             {PayloadByteHex(Data, Count, 0)}));
            ConfirmStop(QString());
        }
        break;
    case StimCmd::TimeShifts: {
        const float rate = FRawData->GetSyncFreq();
        for (int s = 0; s < kStimSegments; ++s) {
            // Segments beyond the payload get shift 0. The shift counts hundredths of a frame: 50
            // at 75 Hz gives a start phase of -(50 / 100 / 75), about -0.0067 s. Without a
            // positive rate the phases stay as they were.
            const uint8_t shift = s < Count ? Data[s] : 0;
            FRawData->TimeShifts[size_t(s)] = shift;
            if (FSession->ArtEye() && rate > 0)
                FSession->ArtEye()->StartPhases[size_t(s)] = -(double(shift) / 100.0 / double(rate));
        }
        break;
    }
    case StimCmd::Class: {
        const QString text = ParseClassText(Data, Count);
        // The stored text outlives this message: HandleAlive reads it back to decide whether
        // validation is enabled.
        if (TExtInifile *ini = GeneralData().ProgIni)
            ini->WriteString(QStringLiteral("Information"), QStringLiteral("Class"), text);
        if (FHost) FHost->EnableValidate(!text.isEmpty());
        break;
    }
    default:
        SetStatusText(2, TranslateFormat(QStringLiteral("System error (%s, %s)"),
                                         {PayloadByteHex(Data, Count, 0), PayloadByteHex(Data, Count, 1)}));
        break;
    }
}

// The session is held at asNotReady while the new values are adopted and becomes asReady only at
// the end. TestInit refuses any other state, so a clock tick in between cannot program
// half-adopted settings.
void TfmMeasure::HandleAlive(QObject *Sender, const uint8_t *Data, int Count)
{
    TExtInifile *ini = GeneralData().ProgIni;
    // A restarted stimulator has lost the run: stop the board too, and say so.
    if (FSession->State() == TAcqState::asRunning || FSession->State() == TAcqState::asStopping) {
        StopAcquisition(true);
        WriteDebugLine(kLogADU, QStringLiteral("Alive while running: acquisition stopped"));
        ShowTranslatedMessage(QStringLiteral("Stimulator restarted - acquisition stopped"));
    }
    const TStimAlive alive = ParseStimAlive(Data, Count);
    FStimAlive = true;
    FSession->SetState(TAcqState::asNotReady);
    FStimRecord = {alive.FrameHz, alive.Version, alive.DevFlags};
    if (Sender) {
        const QString line =
            Format(QStringLiteral("Alive, V=%s, Freq=%f"), {Hex(alive.Version, 4), double(alive.FrameHz)});
        WriteDebugLine(kLogStimPC, line);
        // This is the version as reported; the Stimulator-S/W entry further down holds the
        // effective one, which all later checks use.
        if (ini) ini->WriteString(QStringLiteral("Information"), QStringLiteral("StimVersion"), Hex(alive.Version, 4));
        lbSBCVer->setText(line);
        lbSBCVer->setVisible(true);
    }
    FStimRecord.Version = EffectiveStimVersion(alive.Version, alive.DevFlags);
    const uint16_t version = FStimRecord.Version;
    if (version < kMinStimVersion) {
        ShowInstallationCorrupted(TranslateText(QStringLiteral("Incompatible Stimulator S/W Version")));
        TerminateApplication();
        // Returning here leaves the session at asNotReady, so a stimulator that is too old is not
        // programmed.
        return;
    }
    if (FHost && ini)
        FHost->EnableValidate(
            !ini->ReadString(QStringLiteral("Information"), QStringLiteral("Class"), QString()).isEmpty());
    WriteDebugLine(kLogWorkflow, QStringLiteral("Stimulator version: 0x") + Hex(version, 4));
    if (ini)
        ini->WriteString(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W"),
                         QLatin1Char('V') + Hex(version, 4) + QStringLiteral(", Devs: ") +
                             Hex(FStimRecord.DevFlags, 4));
    SetStatusText(0, QStringLiteral("Stimulator Version ") + StimVersionText(version));
    // A refused rate is only logged: the previous sync frequency stays in force and the rest of
    // the set-up goes on.
    if (!UsableFrameRate(FStimRecord.FrameHz))
        WriteDebugLine(kLogStimPC,
                       Format(QStringLiteral("Alive: frame rate %f Hz refused"), {double(FStimRecord.FrameHz)}));
    else if (FRawData->GetSyncFreq() != FStimRecord.FrameHz) {
        FRawData->SetSyncFreq(FStimRecord.FrameHz);
        // Stored as whole hundredths of a hertz, so 59.94 Hz is written as 5994.
        if (ini)
            ini->WriteInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"),
                              int(Round(double(FStimRecord.FrameHz) * 100.0)));
    }
    FRawData->StimBlock.SetVersion(version);
    FillDeviceSelector();
    BuildOpModeList();
    cbOpTypeChange(cbOpType);
    if (MfSwitches().UseVisucam) {
        if (version >= kVisucamStimVersion) {
            const uint8_t on = 1;
            SendStimCommand(StimCmd::Visucam, StimCmd::Ack, &on, 1, 0);
        } else {
            MfSwitches().UseVisucam = false;
            ShowTranslatedMessage(QStringLiteral("VISUCAM disabled (requires stim version >= 3.20.1)"));
        }
    }
    FOfflineTicks = 0;
    FSession->SetState(TAcqState::asReady);
    // Together with asReady this makes the next TestInit program everything again; FDataLost makes
    // it also drop valid takes.
    FSettingsChanged = true;
    FDataLost = true;
}

void TfmMeasure::FillDeviceSelector()
{
    bool refused = false;
    const QStringList items = OfferedStimDevices(FStimRecord.DevFlags, MfOpModes(), &refused);
    if (refused) WriteDebugLine(kLogWorkflow, QStringLiteral("Check Stim: No dartboard in ERG version!"));
    {
        // The blocker keeps the selector's handlers from running on the half-built list; signals
        // return when this block closes, with no device selected.
        const QSignalBlocker blocker(cbDeviceSel);
        cbDeviceSel->clear();
        cbDeviceSel->addItems(items);
        cbDeviceSel->setCurrentIndex(-1);
    }
    cbDeviceSel->setEnabled(cbDeviceSel->count() > 0);
}

void TfmMeasure::ShowCycleCount()
{
    const int valid = FRawData->CountValidTakes();
    lbRdy->setText(TranslateFormat(QStringLiteral("Cycles : %d (Min: %d)"), {valid, FRawData->GetProposedCycles()}));
    // One valid take is enough to enable the button; the proposed minimum is only displayed.
    btnStartNext->setEnabled(valid >= 1);
}

void TfmMeasure::MClockHdlr()
{
    ShowCycleCount();
    TestInit();
    if (IsStimOffline()) {
        // Offline ticks are counted so that the request goes out once per kOfflineTicksPerRequest
        // ticks, not on each one. HandleAlive also clears the counter.
        if (++FOfflineTicks >= kOfflineTicksPerRequest) {
            FOfflineTicks = 0;
            SetStatusText(2, TranslateText(QStringLiteral("Stimulator Offline!")));
            SendAliveRequest();
        }
    } else if (FSession->State() == TAcqState::asReady) {
        SetStatusText(2, QString());
    }
}

// Empty text sends nothing and merely reports whether the link is up. Otherwise the old text is
// cleared before the chunks follow in order.
bool TfmMeasure::SendFixText(const QString &Text)
{
    const QList<QByteArray> chunks = FixTextChunks(Text);
    if (chunks.isEmpty()) return !IsStimOffline();
    if (IsStimOffline()) return false;
    // In the loop below the send stands left of the &&, so later chunks still go out after a
    // failure, and one failure makes the result false.
    bool sent = SendStimCommand(StimCmd::FixTextClear, StimCmd::Ack, nullptr, 0, 100);
    for (const QByteArray &chunk : chunks)
        sent = SendStimCommand(StimCmd::FixText, StimCmd::Ack, reinterpret_cast<const uint8_t *>(chunk.constData()),
                               int(chunk.size()), 100) &&
               sent;
    return sent;
}

} // namespace mfwindows
