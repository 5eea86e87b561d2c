// The link to the stimulation computer: commands, replies, the offline watch of the clock and
// the download of the stimulus programme.

#include "perimetry/measure/measure_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/stimpc/sync_msg_io.h"
#include "mfcommon/core/hardware/scan_msg.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/core/stimulus_rules.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

namespace perimetry {

namespace {
constexpr uint8_t kRecordedFixPos = 2;
constexpr uint8_t kArtifactOnlyFlag = 8;

// Pads with leading zeros to the given number of digits: 10 with two digits gives "0A".
QString Hex(int Value, int Digits)
{
    return QStringLiteral("%1").arg(Value, Digits, 16, QLatin1Char('0')).toUpper();
}

const uint8_t *Bytes(const QByteArray &Data)
{
    return reinterpret_cast<const uint8_t *>(Data.constData());
}

// A reply shorter than its layout is logged and left alone.
bool LongEnough(uint8_t Code, int Count, int Needed)
{
    if (Count >= Needed) return true;
    WriteDebugLine(
        kLogStimPC,
        QStringLiteral("Reply %1 too short (%2 of %3 bytes), ignored").arg(Hex(Code, 2)).arg(Count).arg(Needed));
    return false;
}
} // namespace

// Sends over whichever link exists. The FSyncMsgIO link is given the expected reply code and
// ignores PauseMs; the FScanMsg link is given no reply code, so the caller's pause is waited out
// instead.
void TfmMeasure::SendStimCommand(uint8_t Code, uint8_t Reply, int PauseMs, int Length, const uint8_t *Data)
{
    // A system without a stimulation computer has no link to send on.
    if (!FHasStimPC) return;
    if (FSyncMsgIO) {
        FSyncMsgIO->SendCmd(Code, 0, Length, Data, Reply);
        return;
    }
    if (!FScanMsg) return;
    // This link uses its own code for the alive request; OnStimMessage accepts both codes as the
    // same answer.
    FScanMsg->SendCommand(Code == PerCmd::Alive ? PerCmd::AliveScan : Code, Data, Length);
    Pause(PauseMs);
}

void TfmMeasure::Pause(int Ms)
{
    // Without a stimulation computer there is nobody to wait for.
    if (FHasStimPC && Ms > 0) BusyWaitMs(Ms);
}

void TfmMeasure::SendBreak()
{
    if (!FHasStimPC) return;
    if (FSyncMsgIO)
        FSyncMsgIO->SendBreak();
    else if (FScanMsg)
        FScanMsg->SendCommand(PerCmd::BreakFrame, nullptr, 0);
}

// A system without a stimulation computer, or one with no link object yet, counts as not offline,
// so MClockHdlr raises no error for it.
bool TfmMeasure::IsStimOffline() const
{
    if (!FHasStimPC) return false;
    if (FSyncMsgIO) return FSyncMsgIO->IsOffline();
    return FScanMsg && FScanMsg->Offline();
}

// Dispatches one reply by its code. Replies with a fixed layout pass through LongEnough first,
// because their handlers read the payload by position; an unknown code is shown as a system error
// with its first two bytes.
void TfmMeasure::OnStimMessage(uint8_t Code, const uint8_t *Data, int Count)
{
    WriteDebugLine(kLogStimPC, QStringLiteral("Got cmd ") + Hex(Code, 2));
    switch (Code) {
    case PerCmd::Alive:
    case PerCmd::AliveScan:
        if (LongEnough(Code, Count, kAliveBytes)) HandleAlive(Data, Count);
        break;
    case PerCmd::StrList:
        // A shorter reply sets only the segments it carries.
        if (!FSession->Simulated())
            for (int s = 0; s < kStimSegments && s < Count; ++s)
                FTimeShifts[size_t(s)] = Data[s];
        break;
    case PerCmd::Class:
        if (LongEnough(Code, Count, kClassBytes))
            WriteProgString(QStringLiteral("Information"), QStringLiteral("Class"), PerimetryClassText(Data, Count));
        break;
    case PerCmd::Info: ShowStatus(QStringLiteral("Info: ") + mfwindows::ParseInfoText(Data, Count)); break;
    case PerCmd::Ack:
        if (!LongEnough(Code, Count, 1)) break;
        // Any acknowledgement, even one carrying an error, shows that the link works, so the
        // offline count starts again.
        FOfflineTicks = 0;
        if (Data[0] != 0) {
            ShowError(TranslateFormat(QStringLiteral("Stimulator-Error %s ** Please retry! **"), {Hex(Data[0], 2)}));
            // The empty reason makes RequestStop end a running acquisition without asking the
            // user.
            RequestStop(QString());
        }
        break;
    default:
        ShowError(
            TranslateFormat(QStringLiteral("System error (%s, %s)"),
                            {mfwindows::PayloadByteHex(Data, Count, 0), mfwindows::PayloadByteHex(Data, Count, 1)}));
        break;
    }
}

// Takes over what the stimulator reports about itself and rebuilds the device and mode lists from
// it. The settings are not sent here: the flags set at the end make the next TestInit send them.
void TfmMeasure::HandleAlive(const uint8_t *Data, int Count)
{
    // The alive answer: frame rate, version and devices.
    FAliveReceived = true;
    // While the state is not ready, TestInit sends nothing, so half-rebuilt lists cannot reach the
    // stimulator. The ready state is set again near the end.
    FSession->SetState(mfwindows::TAcqState::asNotReady);
    const mfwindows::TStimAlive alive = mfwindows::ParseStimAlive(Data, Count);
    FStimFrameFreq = alive.FrameHz;
    FStimVersion = alive.Version;
    FStimDevices = alive.DevFlags;
    // An older stimulator program ends the program.
    if (FStimVersion < kMinPerimetryStimVersion) {
        ShowErrorMessage(QStringLiteral("Installation corrupted! Please contact distributor."),
                         TranslateText(QStringLiteral("Incompatible Stimulator S/W Version")));
        TerminateApplication();
        // Leaves before the state becomes ready, so nothing is programmed into an incompatible
        // stimulator.
        return;
    }
    // The stimulator's version, in the program ini and the status line.
    WriteProgString(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W"),
                    QLatin1Char('V') + Hex(FStimVersion, 4) + QStringLiteral(", Devs: ") + Hex(FStimDevices, 4));
    ShowStatus(QStringLiteral("Stimulator Version ") + mfwindows::StimVersionText(FStimVersion));
    // The raw data takes only 0 < f <= 250.
    if (!mfwindows::UsableFrameRate(FStimFrameFreq))
        WriteDebugLine(kLogStimPC, Format(QStringLiteral("Alive: frame rate %f Hz refused"), {double(FStimFrameFreq)}));
    else if (FStimFrameFreq != FRawData->GetSyncFreq()) {
        // The rate is then read back from the raw data and kept in the ini as hundredths of a
        // hertz, so 60 Hz is written as 6000.
        FRawData->SetSyncFreq(FStimFrameFreq);
        WriteProgInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"),
                         int(Round(double(FRawData->GetSyncFreq()) * 100.0)));
    }
    FRawData->StimBlock.SetVersion(FStimVersion);
    FillDeviceList();
    // The modes of the stimulators found.
    BuildModeList();
    cbOpTypeChange(nullptr);
    // The list shows its first entry without its change event: the recording still needs that
    // device's code, trigger routing and resolution, and the monitor section its settings.
    if (cbDeviceSel->currentIndex() >= 0) cbDeviceSelChange(nullptr);
    FOfflineTicks = 0;
    FSession->SetState(mfwindows::TAcqState::asReady);
    // Together with the changed settings this makes TestInit drop cycles averaged before the
    // stimulator answered, after a note to the user.
    FDataLost = true;
    FSettingsChanged = true;
}

void TfmMeasure::FillDeviceList()
{
    // Clearing and refilling the box would fire its change handler for passing states. HandleAlive
    // calls that handler once itself when the list is complete.
    const QSignalBlocker quiet(cbDeviceSel);
    cbDeviceSel->clear();
    if (FTestMode) {
        lbOpType->show();
        cbOpType->show();
    }
    cbDeviceSel->addItems(OfferedPerimetryDevices(FStimDevices, FTestMode));
    cbDeviceSel->setEnabled(cbDeviceSel->count() > 0);
    // Selects the first device explicitly; an empty list keeps index -1, which HandleAlive checks
    // before it calls the change handler.
    if (cbDeviceSel->count() > 0) cbDeviceSel->setCurrentIndex(0);
}

// Runs on each clock tick: refreshes the cycle display, sends changed settings through TestInit
// and watches the link.
void TfmMeasure::MClockHdlr()
{
    lbRdy->setText(TranslateFormat(QStringLiteral("Cycles Collected: %d / %d"),
                                   {std::max(FRawData->CycleCount, 0), FRawData->GetProposedCycles()}));
    btnStartNext->setEnabled(FRawData->CycleCount > 0);
    // Settings changed in the window reach the stimulator here, without a start being pressed.
    // During a run the state is not ready, so they wait until it has ended.
    TestInit();
    if (IsStimOffline()) {
        if (++FOfflineTicks >= kOfflineTicksPerRequest) {
            // Starting the count again repeats the error and the alive request every
            // kOfflineTicksPerRequest ticks for as long as the link stays offline.
            FOfflineTicks = 0;
            ShowError(TranslateText(QStringLiteral("Stimulator Offline!")));
            SendStimCommand(PerCmd::Alive, PerCmd::Alive, 0, 0, nullptr);
        }
    } else if (FSession->State() == mfwindows::TAcqState::asReady) {
        ShowError(QString());
    }
}

// Returns true only when the settings were really sent. StartAcquisition relies on this to decide
// whether the stimulus parameters still have to be sent for a half cycle. FInTestInit keeps a
// nested call from sending the same settings twice.
bool TfmMeasure::TestInit()
{
    // Only a ready window with changed settings sends them.
    if (FInTestInit) return false;
    if (FSession->State() != mfwindows::TAcqState::asReady || !FSettingsChanged) return false;
    // Takes recorded before the change are dropped, with a note.
    FInTestInit = true;
    // Both conditions are needed: settings that changed without FDataLost being set leave the
    // averaged cycles in place.
    if (FRawData->CycleCount > 0 && FDataLost) {
        ShowTranslatedMessage(QStringLiteral("NOTE: Already measured data are lost due to changed settings!"));
        FRawData->ResetAverages();
    }
    // The sequence and the stimulus parameters to the stimulator.
    SendSequence();
    SendStimParams();
    // The flags are cleared after sending, so the next clock tick finds nothing to do until a
    // setting changes again.
    FSettingsChanged = false;
    FDataLost = false;
    sbCalibrate->setEnabled(true);
    FInTestInit = false;
    FSession->SetState(mfwindows::TAcqState::asReady);
    Pause(kTestInitPauseMs);
    WriteDebugLine(kLogWorkflow, QStringLiteral("TestInit ret, stat=") + QString::number(int(FSession->State())));
    return true;
}

// Sends the mode header first, then the sequence blocks, the segment shifts and last the list of
// fields that stay dark. Each part goes out as its own command.
void TfmMeasure::SendSequence()
{
    const TMfMode &mode = FRawData->GetModeRecord();
    const QByteArray header = ProgramModeData(mode);
    SendStimCommand(PerCmd::PrgMode, PerCmd::Ack, 0, int(header.size()), Bytes(header));
    Pause(kSeqHeaderPauseMs);
    SendSequenceData();
    const QByteArray dist = mfwindows::SegmentShiftsData(mode);
    SendStimCommand(PerCmd::SetDist, PerCmd::Ack, 0, int(dist.size()), Bytes(dist));
    const QByteArray dark = OffListData(DarkSet());
    SendStimCommand(PerCmd::OffList, PerCmd::Ack, 0, int(dark.size()), Bytes(dark));
}

// Kept apart from SendSequence because StartAcquisition sends just these blocks again after
// reseeding the sequence, without the header, the shifts or the dark fields.
void TfmMeasure::SendSequenceData()
{
    for (const QByteArray &block : mfwindows::SequenceChunks(FRawData->GetModeRecord())) {
        SendStimCommand(PerCmd::SetMSeq, PerCmd::Ack, 0, int(block.size()), Bytes(block));
        // The pause follows each block, the last one included, so the next command also keeps its
        // distance.
        Pause(kSeqBlockPauseMs);
    }
}

// Collects the controls into one pattern block, sends it and records the same bytes with the data,
// so that the record matches what was sent.
void TfmMeasure::SendStimParams()
{
    TPatternInput in;
    in.Device = SelectedDevice();
    in.Light = FColorL;
    in.Dark = FColorD;
    in.Background = FColorB;
    in.Fixation = FColorF;
    in.Edges = cbEdgeEnbl->isChecked();
    in.PatternType1 = cbPatternType->currentText() == QLatin1String("1");
    in.Numbers = cbEnumerate->isChecked();
    in.SloInput = FSloInput;
    in.SloOutput = FSloOutput;
    in.SloRgbSync = FSloRgbSync;
    // checkedId returns -1 when no button is checked; the first type is then taken.
    in.FixType = mfwindows::TFixType(std::max(FTypeButtons->checkedId(), 0));
    in.Blinking = cbFixBlink->isChecked();
    in.FixSize = float(edFixSize->text().toDouble());
    in.ViewAngle = FViewAngle;
    // Only index 1 means the left eye; any other index, an empty selection included, counts as
    // right.
    in.RightEye = cbEye->currentIndex() != 1;
    in.HraLineOffset = FHraLineOffset;
    in.StimBsRes = FStimBsRes;
    const QByteArray pattern = PatternData(in);
    // The pause applies to the FScanMsg link only, which has no reply code to go by.
    SendStimCommand(PerCmd::Pattern, PerCmd::Ack, FSyncMsgIO ? 0 : kPatternPauseMs, int(pattern.size()),
                    Bytes(pattern));
    RecordStimParams(pattern);
    // The default shift of 1 is set before the request, because the answer may carry fewer
    // segments and OnStimMessage overwrites just those it contains. A simulated session ignores
    // the answer and keeps the default.
    FTimeShifts.fill(1);
    SendStimCommand(PerCmd::StrList, PerCmd::StrList, 0, 0, nullptr);
    // Has to follow RecordStimParams, which writes the display flags afresh and would erase this
    // bit.
    if (Artifact1Only())
        FRawData->StimBlock.SetDisplayFlags(uint8_t(FRawData->StimBlock.DisplayFlags() | kArtifactOnlyFlag));
}

// Reads the pattern block by fixed positions up to byte 26, so it needs at least 27 bytes and must
// change together with the layout that PatternData builds.
void TfmMeasure::RecordStimParams(const QByteArray &Pattern)
{
    TScanStimBlock &block = FRawData->StimBlock;
    // Bit 0 of byte 16 becomes flag 1, a non-zero byte 17 flag 2 and bit 1 of byte 16 flag 4. Byte
    // 16 = 3 with byte 17 = 1 therefore gives 7.
    block.SetDisplayFlags(uint8_t((Pattern[16] & 1) | (Pattern[17] ? 2 : 0) | (Pattern[16] & 2 ? 4 : 0)));
    block.SetLineOffset(FHraLineOffset);
    block.SetOnColor(FColorL);
    block.SetOffColor(FColorD);
    block.SetBgColor(FColorB);
    block.SetFixColor(FColorF);
    block.SetMarker(TScanStimBlock::kProgrammedMarker);
    FRawData->Fixation.FixType = uint8_t(Pattern[22]);
    FRawData->Fixation.FixSize = uint8_t(Pattern[23]);
    FRawData->Fixation.FixRGB = {uint8_t(Pattern[24]), uint8_t(Pattern[25]), uint8_t(Pattern[26])};
    // Recorded as the stimulator places the mark.
    FRawData->Fixation.FixPos = kRecordedFixPos;
    block.SetPattern(100);
    block.SetCombGap(0.0f);
}

void TfmMeasure::sbCalibrateClick(bool Pressed)
{
    if (Pressed) {
        if (!RequestStop(QStringLiteral("Showing Test screen"))) {
            // When the user declines to stop the current run, the button goes back up with its
            // signals blocked, so that this does not count as a click.
            const QSignalBlocker quiet(sbCalibrate);
            sbCalibrate->setChecked(false);
            return;
        }
        WriteDebugLine(kLogADU, QStringLiteral("Acquire (calibrate"));
        // The test screen counts as a running acquisition although the sampling clock is not
        // started, so RequestStop can ask about it and end it like a recording.
        FSession->SetState(mfwindows::TAcqState::asRunning);
        FStopReason = QStringLiteral("Showing Test screen");
        SendStimCommand(PerCmd::Calibrt, PerCmd::Ack, 0, 0, nullptr);
        sbCalibrate->setText(TranslateText(QStringLiteral("Stop Calibration")));
        return;
    }
    sbCalibrate->setText(TranslateText(QStringLiteral("Show Calibration Pattern")));
    // The ordinary stop takes the state back to ready and sends the break to the stimulator.
    btnStopClick();
}

// One bit per field selected in the view; SendSequence sends the set as the list of dark fields.
uint64_t TfmMeasure::DarkSet() const
{
    return dvTest->Selected().Bits();
}

} // namespace perimetry
