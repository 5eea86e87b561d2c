// Taking over the stimulus settings of a stored examination before a new recording: each one
// is chosen on the window's pages as the operator would choose it, with one report line per
// change or refusal; the channel settings are copied as they are.

#include "perimetry/measure/measure_form.h"

#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/windows/acquisition/core/scope_rules.h"
#include "mfcommon/windows/acquisition/core/stim_block_fields.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "perimetry/measure/core/stim_download.h"
#include "perimetry/record/scan_data.h"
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
#include <QTabWidget>

#include <cmath>

namespace perimetry {

namespace {
constexpr int kModeWaitMs = 1000;
constexpr int kFrameFrequencyWaitMs = 3000;
constexpr uint32_t kUserModeBit = 0x8;
// A size that differs by 0.6 degrees or less stays; the margin covers the float arithmetic.
constexpr double kFixSizeTolerance = 0.6 + 1e-6;
constexpr double kMinFixSize = 0.01;
constexpr uint8_t kDotCode = 2;
const QString kEol = QStringLiteral("\r\n");
const QString kStimulatorError = QStringLiteral("ERROR: Cannot setup the requestet Stimulator-Settings because:\r\n");

// Visible and enabled, the control and every parent up to its page of the window: the page
// itself need not be the one showing.
bool Shown(const QWidget *Control, const QTabWidget *Pages)
{
    if (!Control || !Control->isEnabled()) return false;
    for (const QWidget *w = Control; w && !w->isWindow(); w = w->parentWidget()) {
        if (Pages->indexOf(const_cast<QWidget *>(w)) >= 0) return true;
        if (w->isHidden()) return false;
    }
    return true;
}

QString Hex(int Digits, uint32_t Value)
{
    return Format(QStringLiteral("%.") + QString::number(Digits) + QStringLiteral("x"), {int(Value)});
}

// Lowers the nesting counter and restores the cursor however the take-over ends.
class TTakeOverScope
{
public:
    explicit TTakeOverScope(int &Nesting) : m_nesting(Nesting)
    {
        ++m_nesting;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TTakeOverScope()
    {
        --m_nesting;
        QApplication::restoreOverrideCursor();
    }
    TTakeOverScope(const TTakeOverScope &) = delete;
    TTakeOverScope &operator=(const TTakeOverScope &) = delete;

private:
    int &m_nesting;
};
} // namespace

void TfmMeasure::ApplyExamSettings(const TScanData &Record)
{
    // A reply handled inside one of the waits below may lead here again.
    if (FTakeOverNesting > 0) return;
    const TTakeOverScope scope(FTakeOverNesting);
    if (Record.Empty) return;
    FTakeOverReport.clear();
    const bool done = RunTakeOver(Record);
    // The report of the takeover, when there is one.
    if (!FTakeOverReport.isEmpty()) FTakeOverReport += done ? QStringLiteral("OK") : QStringLiteral("Fail");
    if (!FTakeOverReport.isEmpty()) ShowMessageText(FTakeOverReport);
}

bool TfmMeasure::RunTakeOver(const TScanData &Record)
{
    const TScanRawData &stored = Record.RawData();
    QString &report = FTakeOverReport;

    // The stored mode, or the user mode of that name.
    const TMfMode &mode = stored.GetModeRecord();
    int item = -1;
    if (!(mode.Code & kUserModeBit)) {
        const int index = ModeGen().IndexOfModeCode(mode.Code);
        if (index >= 1) item = rgModeSel->findText(ModeGen().GetModeName(index));
    }
    if (item < 0) item = rgModeSel->findText(mode.Name);
    if (item < 0) {
        report += QStringLiteral("ERROR: Cannot select the Op-Mode: ") + mode.Name + kEol;
    } else if (item != rgModeSel->currentIndex()) {
        rgModeSel->setCurrentIndex(item);
        rgModeSelChange(rgModeSel);
        report += QStringLiteral("Change Op-Mode to ") + rgModeSel->currentText() + kEol;
    }
    // The stimulator answers the new programme meanwhile.
    if (!report.isEmpty()) WaitMsProcessingMessages(kModeWaitMs);

    // The frame frequency is the stimulator's; the window cannot change it.
    if (Round(double(stored.GetSyncFreq())) != Round(double(FRawData->GetSyncFreq()))) {
        WaitMsProcessingMessages(kFrameFrequencyWaitMs);
        if (Round(double(stored.GetSyncFreq())) != Round(double(FRawData->GetSyncFreq()))) {
            const QString wanted = FloatToFixedStr(2, stored.GetSyncFreq());
            ShowMessageText(QStringLiteral("Warning: The Current Sync-Frequence of ") +
                            FloatToFixedStr(2, FRawData->GetSyncFreq()) + QStringLiteral("Hz is different\r\n") +
                            QStringLiteral("to the saved Sync-Frequence of ") + wanted +
                            QStringLiteral("Hz\r\nThe Stimulator is not the same!"));
            report += QStringLiteral("Warning: Different Sync-Frequence! Cannot Change to ") + wanted +
                      QStringLiteral("Hz") + kEol;
        }
    }

    // The stored stimulator.
    const uint16_t code = stored.StimBlock.Device();
    const TPerimetryDevice *device = nullptr;
    for (const TPerimetryDevice &row : PerimetryDevices())
        if (row.Mask & code) {
            device = &row;
            break;
        }
    if (!device) {
        ShowMessageText(kStimulatorError + QStringLiteral("Cannot found the the StimDev $") + Hex(4, code));
        return false;
    }
    const QString name = QLatin1String(device->Name);
    const int deviceItem = cbDeviceSel->findText(name);
    if (deviceItem < 0) {
        ShowMessageText(kStimulatorError + QStringLiteral("The following Stimulator is not running: ") + name);
        return false;
    }
    if (deviceItem != cbDeviceSel->currentIndex()) {
        report += QStringLiteral("Change Stimulator-Device to ") + name + kEol;
        cbDeviceSel->setCurrentIndex(deviceItem);
        cbDeviceSelChange(cbDeviceSel);
    }

    TakeOverStimulus(stored);

    // The stored level is the sum of both bars.
    const int level = stored.ArtifactLvl;
    if (level != tbArtLvlMax->value() + tbArtLvlMin->value()) {
        const std::optional<mfwindows::TArtLevelPositions> positions =
            mfwindows::ArtLevelPositionsFor(level, tbArtLvlMin->value(), cbChainArtLvls->isChecked());
        if (!positions) {
            report += QStringLiteral("Warning: Cannot Change Artifact-Level to ") + QString::number(level) +
                      QStringLiteral("%") + kEol;
        } else {
            {
                const QSignalBlocker quiet1(tbArtLvlMax);
                const QSignalBlocker quiet2(tbArtLvlMin);
                tbArtLvlMax->setValue(positions->Upper);
                tbArtLvlMin->setValue(positions->Lower);
            }
            // "Linked" stands for equal bars.
            if (positions->Upper != positions->Lower) cbChainArtLvls->setChecked(false);
            tbArtLvlChange(tbArtLvlMax);
            report += QStringLiteral("Change Artifact-Level to ") + QString::number(level) + QStringLiteral("%") + kEol;
        }
    }

    // The channel settings.
    FRawData->SetChannelRecords(stored.GetChannelRecords());
    ShowChannelSettings();
    return true;
}

void TfmMeasure::TakeOverStimulus(const TScanRawData &Stored)
{
    QString &report = FTakeOverReport;
    const TScanStimBlock &stim = Stored.StimBlock;

    // The view angle.
    if (Shown(edVAngle, pcSettings) &&
        Round(double(stim.ViewAngle())) != Round(double(FRawData->StimBlock.ViewAngle()))) {
        edVAngle->setText(FloatToFixedStr(1, stim.ViewAngle()));
        edVAngleChange();
        report += QStringLiteral("Change View-Angle to ") + edVAngle->text() + QStringLiteral("°") + kEol;
    }
    // A stored 0 is the default pattern 2.
    if (Shown(cbPattern, pcSettings)) {
        const int pattern = mfwindows::StimPattern(stim) == 0 ? 2 : mfwindows::StimPattern(stim);
        if (pattern != mfwindows::StimPattern(FRawData->StimBlock)) {
            const int item = cbPattern->findText(QString::number(pattern));
            if (item < 0) {
                report += QStringLiteral("ERROR: Cannot change Pattern to ") + QString::number(pattern) + kEol;
            } else {
                cbPattern->setCurrentIndex(item);
                cbPatternChange(cbPattern);
                report += QStringLiteral("Change Pattern to ") + LabPattern->text() + kEol;
            }
        }
    }
    // The pattern type.
    if (Shown(cbPatternType, pcSettings)) {
        const int item = (stim.DisplayFlags() & 4) ? 1 : 0;
        if (item != cbPatternType->currentIndex()) {
            cbPatternType->setCurrentIndex(item);
            cbPatternTypeChange(cbPatternType);
            report += QStringLiteral("Change Patterntype to ") + lbPatternType->text() + kEol;
        }
    }
    // The colours, only from a record that holds them.
    if (mfwindows::StimMarker(stim) > 0) {
        struct TColorRow
        {
            QLabel *Label;
            TColor &Own;
            TColor Stored;
            const char *Key;
            const char *Text;
        };
        TColorRow rows[] = {{lbLc, FColorL, stim.OnColor(), "ColorL", "Change Stim-Lightcolor to $"},
                            {lbDc, FColorD, stim.OffColor(), "ColorD", "Change Stim-Darkcolor to $"},
                            {lbBc, FColorB, stim.BgColor(), "ColorB", "Change Stim-Backcolor to $"},
                            {lbFc, FColorF, stim.FixColor(), "ColorF", "Change Stim-Fixcolor to $"}};
        bool changed = false;
        for (TColorRow &row : rows) {
            if (!Shown(row.Label, pcSettings) || row.Own == row.Stored) continue;
            row.Own = row.Stored;
            WriteProgInteger(FMonitorSection, QLatin1String(row.Key), int(row.Stored));
            report += QLatin1String(row.Text) + Hex(6, row.Stored) + kEol;
            changed = true;
        }
        if (changed) {
            // The labels and the grey edits show them; the next download takes them.
            ShowColors();
            SettingChanged();
        }
    }
    // The sample rate, always.
    const int samples = Stored.GetModeRecord().SamplesPerFrame;
    if (samples != udSampleRate->value()) {
        SetSamplesPerFrame(samples, true);
        report += QStringLiteral("Change Samples/Frame to ") + edSampleRate->text() + kEol;
    }
    // The fixation type.
    if (Shown(rgFType, pcSettings)) {
        const int item = mfwindows::FixTypeItemOfCode(Stored.Fixation.FixType);
        if (item != FTypeButtons->checkedId()) {
            if (QAbstractButton *button = FTypeButtons->button(item)) button->setChecked(true);
            rgFTypeClick();
            if (QAbstractButton *checked = FTypeButtons->checkedButton())
                report += QStringLiteral("Change Fixations-Type to ") + checked->text() + kEol;
        }
    }
    // The fixation size: the size byte is a percentage of the view angle, of half of it for a dot.
    bool valid = false;
    const double current = edFixSize->text().trimmed().toDouble(&valid);
    if (Shown(edFixSize, pcSettings) && valid && current >= kMinFixSize && current <= FViewAngle) {
        const double percentOf = Stored.Fixation.FixType == kDotCode ? 50.0 : 100.0;
        const double size = Stored.Fixation.FixSize * double(FViewAngle) / percentOf;
        if (std::abs(size - current) > kFixSizeTolerance) {
            edFixSize->setText(FormatFloat(QStringLiteral("0"), size));
            edFixSizeChange();
            report += QStringLiteral("Change Fix-Size to ") + edFixSize->text() + QStringLiteral("°") + kEol;
        }
    }
}

} // namespace perimetry
