// Taking over the recording settings of a stored check or an imported recording: each control
// is set and its own handler run, as the operator's change would, with one report line per
// change.

#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/controls/control_usable.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/stim_block_fields.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "platform/delphi/abort.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <iterator>

namespace mfwindows {

namespace {
constexpr int kReprogramWaitMs = 1000;
// Spent only when the frame frequencies differ, on top of the wait after a change of operation
// type or mode.
constexpr int kFrameFrequencyWaitMs = 3000;
// Mode codes with this bit are not looked up in the mode table; such a mode is found by its
// recorded name alone.
constexpr uint32_t kUserModeBit = 0x8;
// The edit gets the size rounded to whole degrees, which can be off by up to 0.5. A smaller
// tolerance would report a change again for a size already taken over: 7.4 is written as "7", and
// the difference of 0.4 stays below the limit.
constexpr double kFixSizeTolerance = 0.6;
const QString kEol = QStringLiteral("\r\n");
const QString kStimulatorError = QStringLiteral("ERROR: Cannot setup the requested Stimulator-Settings because:\r\n");
} // namespace

void TfmMeasure::AdoptCheckSettings(const TScanData &Check)
{
    // A check without valid takes leaves the controls untouched.
    if (Check.RawData().CountValidTakes() <= 0) return;
    ApplyCheckSettings(Check.RawData(), false);
}

void TfmMeasure::ApplyCheckSettings(const TScanRawData &Source, bool FromRawFile)
{
    // A stimulator answer handled inside one of the waits below may lead here again.
    if (FAdoptNesting > 0) return;
    // Raised before the first wait, since the waits process messages and can call this method
    // again. The destructor of TFinish lowers it on every way out.
    ++FAdoptNesting;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FAdoptReport.clear();
    // Whatever ends the take-over, the lines collected so far are shown.
    struct TFinish
    {
        TfmMeasure &Form;
        ~TFinish()
        {
            // The normal end clears the report after showing it with "OK", so lines are left here
            // only when an exception ends the take-over. The message is shown before the nesting
            // count drops, so a call arriving while it is open is still turned away.
            if (!Form.FAdoptReport.isEmpty()) ShowMessageText(Form.FAdoptReport + QStringLiteral("Fail"));
            Form.FAdoptReport.clear();
            --Form.FAdoptNesting;
            QApplication::restoreOverrideCursor();
        }
    } finish{*this};
    QString &report = FAdoptReport;

    // Operation type and mode.
    const uint32_t code = Source.GetModeCode();
    QString opType;
    if (code & 1)
        opType = QStringLiteral("mfERG");
    else if (code & 2)
        opType = QStringLiteral("mfVEP");
    // Bit 1 is tested before bit 2, so a code with both selects mfERG. With neither bit, or with a
    // type the list does not offer, the current type stays and no line is reported.
    const int opItem = opType.isEmpty() ? -1 : cbOpType->findText(opType);
    if (opItem >= 0 && opItem != cbOpType->currentIndex()) {
        cbOpType->setCurrentIndex(opItem);
        cbOpTypeChange(cbOpType);
        report += QStringLiteral("Change Op-Type to ") + cbOpType->currentText() + kEol;
    }
    // The mode is searched in two steps: first by the name the mode table gives for the code, then
    // by the name stored in the recording. The second step also serves user modes and codes the
    // table does not know.
    int modeItem = -1;
    if (!(code & kUserModeBit)) {
        const int index = ModeGen().IndexOfModeCode(code);
        const QString name = index >= 0 ? ModeGen().GetModeName(index) : QString();
        if (!name.isEmpty()) modeItem = rgModeSel->findText(name);
    }
    const QString sourceMode = Source.GetModeRecord().Name;
    if (modeItem < 0) modeItem = rgModeSel->findText(sourceMode);
    if (modeItem < 0) {
        // A mode that cannot be found is only reported; the remaining settings are still taken
        // over.
        report += QStringLiteral("ERROR: Cannot select the Op-Mode: ") + sourceMode + kEol;
    } else if (modeItem != rgModeSel->currentIndex()) {
        rgModeSel->setCurrentIndex(modeItem);
        rgModeSelChange(rgModeSel);
        report += QStringLiteral("Change Op-Mode to ") + rgModeSel->currentText() + kEol;
    }
    // The stimulator answers the re-programming meanwhile.
    if (!report.isEmpty()) WaitMsProcessingMessages(kReprogramWaitMs);

    // Frame frequency: the stimulator's, which the window cannot change.
    if (!FromRawFile && Round(Source.GetSyncFreq()) != Round(FRawData->GetSyncFreq())) {
        WaitMsProcessingMessages(kFrameFrequencyWaitMs);
        // Compared again because the measured value may have settled during the wait. Whole hertz
        // are compared, so 59.94 and 60.00 count as equal while 60 and 75 do not.
        if (Round(Source.GetSyncFreq()) != Round(FRawData->GetSyncFreq())) {
            const QString own = FloatToFixedStr(2, FRawData->GetSyncFreq());
            const QString wanted = FloatToFixedStr(2, Source.GetSyncFreq());
            ShowMessageText(QStringLiteral("Warning: The current frame frequency of ") + own +
                            QStringLiteral("Hz differs\r\nfrom the check value ") + wanted +
                            QStringLiteral("Hz\r\nThe stimulator conditions are not equal!"));
            report += QStringLiteral("Warning: Different frame freq.! Cannot change to ") + wanted +
                      QStringLiteral("Hz") + kEol;
        }
    }

    // Stimulator.
    const uint16_t kindFlag = Source.StimBlock.Device();
    // The first table entry that shares a bit with the recorded device flag is taken, so the order
    // of the table decides if several match.
    const TMfStimKind *kind = nullptr;
    for (const TMfStimKind &entry : MfStimKinds())
        if (entry.Flag & kindFlag) {
            kind = &entry;
            break;
        }
    if (!kind) {
        ShowMessageText(kStimulatorError + QStringLiteral("Cannot found the StimDev $") +
                        Format(QStringLiteral("%.4x"), {int(kindFlag)}));
        // Unlike an unknown mode, an unknown stimulator ends the take-over. The type and mode
        // changes made above stay in force, and finish shows their lines.
        throw EAbort();
    }
    const QString kindName = QLatin1String(kind->Name);
    const int deviceItem = cbDeviceSel->findText(kindName);
    if (deviceItem < 0) {
        ShowMessageText(kStimulatorError + QStringLiteral("The following Stimulator is not running: ") + kindName);
        throw EAbort();
    }
    if (deviceItem != cbDeviceSel->currentIndex()) {
        // The line is added before the handler runs, so it is part of the report even if the
        // handler throws.
        report += QStringLiteral("Change Stimulator-Device to ") + kindName + kEol;
        cbDeviceSel->setCurrentIndex(deviceItem);
        cbDeviceSelChange(cbDeviceSel);
    }

    // Pattern options.
    const TScanStimBlock &stim = Source.StimBlock;
    if (IsControlUsable(edDist) && stim.Distortion() != FRawData->StimBlock.Distortion()) {
        edDist->setText(FloatToFixedStr(1, stim.Distortion()));
        edDistExit(edDist);
        report += QStringLiteral("Change Distortions-Factor to ") + edDist->text() + kEol;
        // A distortion other than 1 also needs the box that allows it. setChecked emits no clicked
        // signal, so the handler is called directly.
        if (stim.Distortion() != 1.0f && !cbDistAllowed->isChecked()) {
            cbDistAllowed->setChecked(true);
            cbDistAllowedClick(cbDistAllowed);
        }
    }
    // A stored pattern of 0 is taken as pattern 2.
    const int pattern = StimPattern(stim) == 0 ? 2 : StimPattern(stim);
    if (IsControlUsable(cbPattern) && pattern != StimPattern(FRawData->StimBlock)) {
        const int item = cbPattern->findText(QString::number(pattern));
        if (item < 0) {
            report += QStringLiteral("ERROR: Cannot change Pattern to ") + QString::number(pattern) + kEol;
        } else {
            cbPattern->setCurrentIndex(item);
            cbPatternChange(nullptr);
            // The label is read after the handler has run, so the report quotes the text shown for
            // the new pattern.
            report += QStringLiteral("Change Pattern to ") + lbPattern->text() + kEol;
        }
    }
    if (IsControlUsable(edCombDiff) && StimCombGap(stim) != StimCombGap(FRawData->StimBlock)) {
        edCombDiff->setText(QString::number(Round(StimCombGap(stim))));
        edCombDiffChange(edCombDiff);
        report += QStringLiteral("Change Comb-Diff to ") + edCombDiff->text() + QStringLiteral("%") + kEol;
    }
    if (IsControlUsable(cbPatternType)) {
        // Bit 4 of the display flags chooses the second item: flags 5 give item 1, flags 3 give
        // item 0.
        const int item = (stim.DisplayFlags() & 4) ? 1 : 0;
        if (item != cbPatternType->currentIndex()) {
            cbPatternType->setCurrentIndex(item);
            cbPatternTypeChange(nullptr);
            report += QStringLiteral("Change Patterntype to ") + lbPatternType->text() + kEol;
        }
    }

    // The rows the programming has written into the stimulus block.
    if (StimMarker(stim) > 0) {
        // One stored value serves as HRA offset or as flash length; the control that is usable
        // decides how it is read.
        const int value = StimHraOrFlash(stim);
        if (IsControlUsable(edHRAOffs) && value != FHraLine) {
            edHRAOffs->setText(QString::number(value));
            edHRAOffsChange(edHRAOffs);
            report += QStringLiteral("Change HRA-Offset to ") + edHRAOffs->text() + kEol;
        }
        // The flash length is shown only; FlashLength is not written.
        if (IsControlUsable(cbBlitz) && cbBlitz->currentIndex() + 1 != value) {
            const QSignalBlocker blocker(cbBlitz);
            // The items count from length 1, so value 3 selects item 2. A value of 0 or less
            // selects the last item.
            cbBlitz->setCurrentIndex(value <= 0 ? cbBlitz->count() - 1 : value - 1);
            report += QStringLiteral("Change Flash-Length to ") + cbBlitz->currentText() + kEol;
        }
        struct TColorRow
        {
            QLabel *Label;
            TColor Color;
            const char *Key;
            const char *Text;
        };
        // The position of a row is also its index in FStimColors, so the rows must keep this order
        // or a colour would land in another one's place.
        const TColorRow colors[] = {{lbColL, stim.OnColor(), "ColorL", "Change Stim-Lightcolor to $"},
                                    {lbColD, stim.OffColor(), "ColorD", "Change Stim-Darkcolor to $"},
                                    {lbColB, stim.BgColor(), "ColorB", "Change Stim-Backcolor to $"},
                                    {lbFc, StimFixColor(stim), "ColorF", "Change Stim-Fixcolor to $"}};
        for (size_t i = 0; i < std::size(colors); ++i) {
            const TColorRow &row = colors[i];
            if (!IsControlUsable(row.Label) || FStimColors[i] == row.Color) continue;
            FStimColors[i] = row.Color;
            ShowStimColor(row.Label, row.Color);
            // No handler is run for colours, so the new value is stored here. The key gets the
            // colour as a decimal number, whereas the report shows six hex digits.
            WriteStimKey(QLatin1String(row.Key), QString::number(int(row.Color)));
            report += QLatin1String(row.Text) + Format(QStringLiteral("%.6x"), {int(row.Color)}) + kEol;
        }
    }

    // Resolution and sampling.
    if (IsControlUsable(ResGrp) && ResButtons->checkedId() != Source.GetResolution()) {
        // The button ids are the resolutions themselves. A resolution without a button leaves the
        // current choice as it is, with no line in the report.
        if (QAbstractButton *button = ResButtons->button(Source.GetResolution())) {
            button->setChecked(true);
            ResGrpClick(ResGrp);
            report += QStringLiteral("Change Resolution to ") + button->text() + QStringLiteral(" Combs") + kEol;
        }
    }
    const int samples = Source.GetModeRecord().SamplesPerFrame;
    if (samples != udSampleRate->value()) {
        {
            // Blocked so that setValue does not set off connected slots; the handler is then
            // called once, with the new value in place.
            const QSignalBlocker blocker(udSampleRate);
            udSampleRate->setValue(samples);
        }
        udSampleRateClick(udSampleRate);
        report += QStringLiteral("Change Samples/Frame to ") + edSampleRate->text() + kEol;
    }

    // Fixation.
    if (IsControlUsable(rgFType)) {
        // The recording stores a fixation code, while the buttons are numbered by item, so the
        // code is translated before the two are compared.
        const int item = FixTypeItemOfCode(Source.Fixation.FixType);
        if (item != FTypeButtons->checkedId()) {
            if (QAbstractButton *button = FTypeButtons->button(item)) button->setChecked(true);
            rgFTypeClick(rgFType);
            if (QAbstractButton *checked = FTypeButtons->checkedButton())
                report += QStringLiteral("Change Fixations-Type to ") + checked->text() + kEol;
        }
    }
    double current = 0;
    // Read only now, because the stimulator changes above may have altered the view angle. The
    // step is skipped when the edit holds no number or one outside kMinFixSize to this angle.
    const double angle = FRawData->StimBlock.ViewAngle();
    if (IsControlUsable(edFixSize) && TryStrToFloat(edFixSize->text().trimmed(), current) && current >= kMinFixSize &&
        current <= angle) {
        // The recorded size is a percentage of the view angle: 20 % at an angle of 50 degrees
        // gives a target of 10 degrees.
        const double target = Source.Fixation.FixSize * angle / 100.0;
        if (std::abs(target - current) > kFixSizeTolerance) {
            edFixSize->setText(FormatFloat(QStringLiteral("0"), target));
            edFixSizeChange(edFixSize);
            report += QStringLiteral("Change Fix-Size to ") + edFixSize->text() + QStringLiteral("°") + kEol;
        }
    }
    // Only the segment the stimulator is told; the field view and the stored settings stay.
    if (IsControlUsable(cvFixSel) && Source.Fixation.FixPos != FFixation.Segment) {
        FFixation.Segment = Source.Fixation.FixPos;
        report += QStringLiteral("Change Fix-Pos to ") + QString::number(FFixation.Segment) + kEol;
    }

    // The stored level is the sum of both limits; the upper limit takes it whole.
    const int level = Source.ArtifactLvl;
    if (!FromRawFile && level != tbArtLvlMax->value()) {
        // Checked first because a slider pulls a value outside its range to the nearest limit,
        // which would set a level the recording never had.
        if (level < tbArtLvlMax->minimum() || level > tbArtLvlMax->maximum()) {
            report += QStringLiteral("Warning: Cannot Change Artifact-Level to ") + QString::number(level) +
                      QStringLiteral("%") + kEol;
        } else {
            {
                const QSignalBlocker blocker(tbArtLvlMax);
                tbArtLvlMax->setValue(level);
            }
            tbArtLvlChange(nullptr);
            report += QStringLiteral("Change Artifact-Level to ") + QString::number(level) + QStringLiteral("%") + kEol;
        }
    }

    // The channel records are taken over whole, without a comparison and without a report line, so
    // the display is refreshed in any case.
    FRawData->SetChannelRecords(Source.GetChannelRecords());
    ShowChannelSettings();

    if (!report.isEmpty()) {
        ShowMessageText(report + QStringLiteral("OK"));
        // Tells finish that the take-over came to its end; otherwise it would show the same lines
        // again with "Fail". With nothing changed, no message appears at all.
        report.clear();
    }
}

} // namespace mfwindows
