// Programming the stimulation computer with the current mode before a run.

#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/stim_block_fields.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace mfwindows {

namespace {
// Values handed to SendStimCommand as its wait (stimulus block, geometry, LED) count only on the
// scan link; those given to BusyWaitMs apply on both. kLedWaitMs is used both ways, so an LED
// profile takes two such waits on the scan link.
constexpr int kHeaderSleepMs = 500;
constexpr int kChunkWaitMs = 200;
constexpr int kStepSleepMs = 100;
constexpr int kStimBlockWaitMs = 200;
constexpr int kGeometryWaitMs = 100;
constexpr int kLedWaitMs = 200;
constexpr int kTestInitWaitMs = 500;

// The pointer reaches into the array's own buffer, so the array must stay alive and unchanged
// until the send returns.
const uint8_t *Bytes(const QByteArray &Data)
{
    return reinterpret_cast<const uint8_t *>(Data.constData());
}
} // namespace

// Called from the clock handler, it does nothing unless the session is ready and settings have
// changed. True means that the sequence and the stimulus both went through; false covers a skipped
// call as well as a failed one.
bool TfmMeasure::TestInit()
{
    // Halfway through adopting a check (its report box lets the clock tick) the settings are
    // neither the old nor the new ones: nothing is programmed and no take is given up.
    if (FBusy || FAdoptNesting > 0) return false;
    if (FSession->State() != TAcqState::asReady || !FSettingsChanged) return false;
    // Waits and message boxes below may let the clock tick again; the flag turns such a nested
    // call away.
    FBusy = true;
    // Takes are dropped only if the change made them invalid, which FDataLost marks; other changes
    // reprogram the stimulator and keep them.
    if (FRawData->CountValidTakes() > 0 && FDataLost) {
        ShowTranslatedMessage(QStringLiteral("NOTE: Already measured data are lost due to changed settings!"));
        ClearTakes(true);
    }
    WriteDebugLine(kLogWorkflow,
                   QStringLiteral("TestInit: start programming seq, stat=") + QString::number(int(FSession->State())));
    // Both parts are run before their results are combined, so a failed sequence does not keep the
    // stimulus from being sent.
    const bool sequence = ProgramSequence();
    const bool stimulus = ProgramStimulus();
    const bool ok = sequence && stimulus;
    // A series with a lost message is programmed again at the next tick.
    FSettingsChanged = !ok;
    // Cleared even after a failed series, so the retry does not announce lost data a second time.
    FDataLost = false;
    sbCalibrate->setEnabled(true);
    FBusy = false;
    FSession->SetState(TAcqState::asReady);
    BusyWaitMs(kTestInitWaitMs);
    WriteDebugLine(kLogWorkflow, QStringLiteral("TestInit ret, stat=") + QString::number(int(FSession->State())));
    return ok;
}

// Sends header, sequence bytes, segment shifts and dark mask in that order, with pauses between
// them. Each send stands left of the &&, so one failure does not skip the rest. With three chunks
// the pauses alone add up to 500 + 3 * 200 + 100 + 100 = 1300 ms.
bool TfmMeasure::ProgramSequence()
{
    const TMfMode &mode = FRawData->GetModeRecord();
    const QByteArray header = SequenceHeader(mode);
    bool ok = SendStimCommand(StimProg::SeqHeader, StimCmd::Ack, Bytes(header), int(header.size()), 0);
    BusyWaitMs(kHeaderSleepMs);
    ok = SendSequenceBytes() && ok;
    BusyWaitMs(kStepSleepMs);
    const QByteArray shifts = SegmentShiftsData(mode);
    ok = SendStimCommand(StimProg::SegShifts, StimCmd::Ack, Bytes(shifts), int(shifts.size()), 0) && ok;
    BusyWaitMs(kStepSleepMs);
    const auto dark = cvTests->SelectedCombs().ToBytes();
    TSegmentSet set{};
    std::copy(dark.begin(), dark.end(), set.begin());
    // The check box may be absent, which counts as not checked. The mask also depends on the
    // effective stimulator version.
    const QByteArray mask = DarkMaskData(set, cbOffSegsWhite && cbOffSegsWhite->isChecked(), FStimRecord.Version);
    ok = SendStimCommand(StimProg::DarkMask, StimCmd::Ack, Bytes(mask), int(mask.size()), 0) && ok;
    return ok;
}

// Keeps sending after a failed chunk and reports the failure at the end; a mode without chunks
// counts as success.
bool TfmMeasure::SendSequenceBytes()
{
    bool ok = true;
    for (const QByteArray &chunk : SequenceChunks(FRawData->GetModeRecord())) {
        ok = SendStimCommand(StimProg::SeqBytes, StimCmd::Ack, Bytes(chunk), int(chunk.size()), 0) && ok;
        BusyWaitMs(kChunkWaitMs);
    }
    return ok;
}

// Sends the stimulus settings, then copies the same input into the recording's StimBlock and
// Fixation, so that the stored data describe what was programmed. The copy is made even if a
// message failed, since TestInit then repeats the whole series.
bool TfmMeasure::ProgramStimulus()
{
    const TStimBlockInput in = StimBlockInput();
    lbNumbers->setVisible(in.Edges || in.Numbers);
    // These bits go only into the recording, not into a message here. Edges, pattern type 1 and
    // the artifact box, added further down, give 1 + 4 + 8 = 13.
    uint8_t flags = 0;
    if (in.Edges) flags |= 1;
    if (in.Numbers) flags |= 2;
    if (in.PatternType1) flags |= 4;

    const QByteArray block = StimBlockData(in);
    bool ok = SendStimCommand(StimCmd::StimBlock, StimCmd::Ack, Bytes(block), int(block.size()), kStimBlockWaitMs);
    if (!IsFlashDevice(in.Device)) {
        // A zoom outside 25 to 100 is replaced by 100, not moved to the nearest limit: 20 becomes
        // 100.
        if (FCrtZoom < 25 || FCrtZoom > 100) FCrtZoom = 100;
        int xoff = 0, yoff = 0;
        if (TExtInifile *sys = GeneralData().SysIni) {
            // Offsets are kept per screen resolution, with separate sections for SLO and CRT;
            // without a system ini both stay 0.
            const QString section = (GeneralData().SLOEnabled ? QStringLiteral("ZQSLO_") : QStringLiteral("CRT_")) +
                                    QString::number(in.ScreenRes);
            xoff = sys->ReadOrAddInteger(section, QStringLiteral("XOFF"), 0);
            yoff = sys->ReadOrAddInteger(section, QStringLiteral("YOFF"), 0);
        }
        const QByteArray geometry = ScreenGeometryData(FCrtZoom, xoff, yoff, FStimRecord.Version);
        ok =
            SendStimCommand(StimProg::Geometry, StimCmd::Ack, Bytes(geometry), int(geometry.size()), kGeometryWaitMs) &&
            ok;
    }
    const int segments = FRawData->GetSegmentCount();
    if (in.Device == 0x80 && (segments == 61 || segments == 103)) ok = ProgramLedProfile() && ok;
    // This is a request without payload, answered by its own code instead of an acknowledgement;
    // StimMessage stores the shifts when they arrive.
    ok = SendStimCommand(StimCmd::TimeShifts, StimCmd::TimeShifts, nullptr, 0, 0) && ok;

    if (cbArtifact1Ch->isChecked()) flags |= 8;
    TScanStimBlock &stim = FRawData->StimBlock;
    stim.SetDisplayFlags(flags);
    stim.SetOnColor(in.Light);
    stim.SetOffColor(in.Dark);
    stim.SetBgColor(in.Background);
    // One field serves two purposes: the flash length for flash devices, the HRA line for the
    // others.
    SetProgrammedStimFields(stim, StimPatternCode(in), float(in.CombGap), in.Fixation,
                            IsFlashDevice(in.Device) ? in.FlashLength : in.HraLine);
    TScanFixation &fix = FRawData->Fixation;
    fix.FixType = FixTypeCode(in.FixType);
    fix.FixSize = in.FixSize;
    // Red sits in the lowest byte: 0x332211 is split into 0x11, 0x22, 0x33.
    fix.FixRGB = {uint8_t(in.Fixation & 0xFF), uint8_t(in.Fixation >> 8 & 0xFF), uint8_t(in.Fixation >> 16 & 0xFF)};
    fix.FixPos = uint8_t(in.FixSegment);
    return ok;
}

bool TfmMeasure::ProgramLedProfile()
{
    QString section = cbLDist->currentText();
    TExtInifile *profiles = FLedProfiles.get();
    if (section.isEmpty() && profiles) {
        QStringList sections;
        profiles->ReadSections(sections);
        // Takes the first section whose Res equals the current resolution; one without Res reads
        // as 9999.
        for (const QString &name : sections)
            if (profiles->ReadInteger(name, QStringLiteral("Res"), 9999) == FRawData->GetResolution()) {
                section = name;
                break;
            }
    }
    if (section.isEmpty() || !profiles) {
        ShowTranslatedMessage(QStringLiteral("LED brightness not defined"));
        // A missing profile counts as success, because false would leave FSettingsChanged set and
        // bring the message back with each new attempt.
        return true;
    }
    // Rings are read from keys R0 to R6; a missing one becomes 63, and a missing Fix becomes 255.
    std::array<int, 7> rings{};
    for (int i = 0; i < 7; ++i)
        rings[size_t(i)] = profiles->ReadInteger(section, QStringLiteral("R") + QString::number(i), 63);
    const QByteArray data = LedProfileData(profiles->ReadInteger(section, QStringLiteral("Fix"), 255), rings);
    const bool ok = SendStimCommand(StimProg::LedProfile, StimCmd::Ack, Bytes(data), int(data.size()), kLedWaitMs);
    BusyWaitMs(kLedWaitMs);
    return ok;
}

uint16_t TfmMeasure::SelectedStimDevice() const
{
    const TMfStimKind *kind = FindMfStimKind(cbDeviceSel->currentText());
    // A text that matches no known device gives 0, meaning no device flag is set.
    return kind ? kind->Flag : 0;
}

// The stimulus block as the Stimulus page and the Controls page set it.
TStimBlockInput TfmMeasure::StimBlockInput() const
{
    const TMfMode &mode = FRawData->GetModeRecord();
    TStimBlockInput in;
    in.Device = SelectedStimDevice();
    in.CycleCoded = mode.IsCycleCoded();
    in.PatternMode = (mode.Code & MfCode::Pattern) != 0;
    // With nothing selected the pattern is 2; a selected text that is not a number gives 0.
    in.Pattern = cbPattern->currentIndex() >= 0 ? cbPattern->currentText().toInt() : 2;
    in.Resolution = FRawData->GetResolution();
    in.Light = FStimColors[0];
    in.Dark = FStimColors[1];
    in.Background = FStimColors[2];
    in.Fixation = FStimColors[3];
    in.Edges = cbEdgeEnbl->isChecked();
    in.SecondHalf = FHalfState == 1;
    in.PatternType1 = cbPatternType->currentText() == QLatin1String("1");
    in.Numbers = cbEnumerate->isChecked();
    in.DistortionAllowed = cbDistAllowed->isChecked();
    in.Distortion = DistortionValue();
    in.FlickerHz = edFreq->text().toDouble();
    in.LedSelected = FLedProfileMode;
    // The list index starts at 0 and the length at 1, so the third entry gives 3 and no selection
    // (-1) gives 0.
    in.FlashLength = IsFlashDevice(in.Device) ? cbBlitz->currentIndex() + 1 : 0;
    in.SloInput = FSloInput;
    in.SloOutput = FSloOutput;
    in.SloRgbSync = FSloRgbSync;
    in.FixType = SelectedFixType();
    in.Blinking = cbFixBlink->isChecked();
    double size = 1.0;
    // Unreadable input falls back to 1.0, set again here in case the failed conversion touched the
    // variable.
    if (!TryStrToFloat(edFixSize->text().trimmed(), size)) size = 1.0;
    in.FixSize = FixSizeByte(in.FixType, FixSizeApplies(in.FixType, in.Device), size, FScreenHeight, FEyeDistance);
    in.SegCount = FRawData->GetSegmentCount();
    in.DistortionCentre = FDistCentre;
    in.FixSegment = FFixation.Segment;
    in.FixX = FFixation.X;
    in.FixY = FFixation.Y;
    in.HraLine = FHraLine;
    int gap = 0;
    // Unreadable text gives no gap, and numbers are held within 0 to kMaxCombDiff, so -3 becomes
    // 0.
    in.CombGap = TryStrToInt(edCombDiff->text().trimmed(), gap) ? std::clamp(gap, 0, kMaxCombDiff) : 0;
    in.ScreenRes = StimBsRes();
    in.Version = FStimRecord.Version;
    return in;
}

} // namespace mfwindows
