// The acquisition settings and their persistence: operating modes, stimulator devices, field
// of view, sampling and curve length, record and control settings, electrode types, automatic
// cycles, the default values and the change flags that steer the download.

#include "perimetry/measure/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/program_start.h"
#include "common/dialogs/range_checks.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/hw_ctrl.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/windows/acquisition/core/controls_rules.h"
#include "mfcommon/windows/acquisition/core/electrode_types.h"
#include "mfcommon/windows/acquisition/load_def_form.h"
#include "perimetry/controls/scope.h"
#include "perimetry/measure/core/stim_download.h"
#include "perimetry/startup/program_switches.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace perimetry {

namespace {
const QString kMeasure = QStringLiteral("Measure");
const QString kElectrodes = QStringLiteral("Electrodes");
const QString kDartboardName = QStringLiteral("CRT Dartboard");
// Handed to StimBlock.SetDevice when the dartboard is chosen; other devices get their code from
// PerimetryDeviceMask.
constexpr uint16_t kDartboardCode = 256;
constexpr int kDartResolution = 4;
// Becomes the maximum of udSampleRate when the dartboard is selected.
constexpr int kDartMaxSamplesPerFrame = 20;
// UpdateModeDisplay doubles the total time for the mode with exactly this code.
constexpr uint32_t kRatioMode = 0x4811;

QString TypeKey(int N)
{
    // The numbers start at 1, so the first list entry is stored under Type1.
    return QStringLiteral("Type") + QString::number(N);
}

bool IsVep(uint32_t Code)
{
    return Code & MfCode::VEP;
}

bool BitOf(uint32_t Word, int Index)
{
    // An index outside 0 to 31 reads as a clear bit; shifting a 32-bit word that far would be
    // undefined.
    return Index >= 0 && Index < 32 && ((Word >> Index) & 1);
}

// The mode description of the mode list.
QString ModeDescription(const TMfMode &Mode, int CycleSeconds)
{
    const uint32_t code = Mode.Code;
    const int r = Mode.RepCount;
    const int l = Mode.StimBlockLen;
    const bool zykl = code & MfCode::Cycle;
    QString text;
    if (code & MfCode::User) text += QStringLiteral("**** Usermode ****\r\n");
    if (code & MfCode::VEP) text += QStringLiteral("VECP/");
    if (code & MfCode::ERG) text += QStringLiteral("MERG/");
    text += Mode.Name;
    // Both factors are tested because they form the divisor. A block of 4 frames at 1/60 s gives
    // 15 Hz.
    if ((code & MfCode::Flicker) && l > 0 && Mode.FramePeriod > 0)
        text += QStringLiteral("\r\nFrequency: ") + FormatFloat(QStringLiteral("0.#"), 1.0 / (l * Mode.FramePeriod)) +
                QStringLiteral("Hz");
    text += QStringLiteral("\r\nSeq: ") + QString::number(Mode.SeqLen) + QLatin1Char('x');
    // Cyclic modes show a fixed sequence of six blocks, so StimS1 is not read for them.
    if (zykl) {
        text += QString::number(6 * l) + QStringLiteral("\r\nSeq1: ");
        text += QStringLiteral("HDHDHD");
    } else {
        // The repeat count appears only if it is not 1: 2 repeats of 4 read as 2x4, 1 repeat of 4
        // as 4.
        if (r != 1) text += QString::number(r) + QLatin1Char('x');
        text += QString::number(l) + QStringLiteral("\r\nSeq1: ");
        const bool pattern = code & MfCode::Pattern;
        for (int step = 1; step <= r * l; ++step) {
            // A step is on if its bit is set in either half of the word: step 1 looks at bits 0
            // and 16, step 16 at bits 15 and 31. From step 17 on the second index passes 31 and
            // BitOf answers false.
            const bool on = BitOf(Mode.StimS1, step - 1) || BitOf(Mode.StimS1, step + 15);
            text += pattern ? (on ? QLatin1Char('W') : QLatin1Char('0')) : (on ? QLatin1Char('H') : QLatin1Char('D'));
        }
    }
    // Cyclic modes show half the frame period, so 20 ms appears as 10 ms.
    const double frameMs = Mode.FramePeriod * 1000.0 / (zykl ? 2.0 : 1.0);
    text += QStringLiteral("\r\nFrame Length: ") + FormatFloat(QStringLiteral("0.##"), frameMs) + QStringLiteral("ms");
    text += QStringLiteral("\r\nTotal Length: ") + QString::number(CycleSeconds) + QStringLiteral("s");
    return text;
}
} // namespace

// ---- Change flags ----

void TfmMeasure::SettingChanged()
{
    // Cleared so that the exit handlers of the edit fields do not report the same change a second
    // time.
    FEditChanged = false;
    FSettingsChanged = true;
    RequestStop(TranslateText(QStringLiteral("Changing Settings")));
}

void TfmMeasure::CriticalSettingChanged()
{
    // Set in addition to what SettingChanged does, for changes that a plain settings change does
    // not cover, such as another mode or curve time.
    FDataLost = true;
    SettingChanged();
}

TExtInifile &TfmMeasure::SettingsSource() const
{
    // While btnDefaultClick runs, the load methods read from the defaults file through this
    // switch. Otherwise the program ini is used, and it must exist.
    if (FDefaultsSource) return *FDefaultsSource;
    return *GeneralData().ProgIni;
}

void TfmMeasure::WriteProgString(const QString &Section, const QString &Key, const QString &Value)
{
    // Writes go to the program ini even while values are read from the defaults, which is how
    // loaded defaults become the stored settings. Without an ini the write is dropped.
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteString(Section, Key, Value);
}

void TfmMeasure::WriteProgInteger(const QString &Section, const QString &Key, int Value)
{
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteInteger(Section, Key, Value);
}

void TfmMeasure::WriteProgBool(const QString &Section, const QString &Key, bool Value)
{
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteBool(Section, Key, Value);
}

// ---- Operating modes ----

void TfmMeasure::BuildModeList()
{
    // The frame rate is rounded to whole hertz, as in the SetMode calls, so a measured 59.94
    // counts as 60.
    if (TExtInifile *ini = GeneralData().ProgIni)
        ModeGen().BuildModeList(*ini, double(Round(double(FRawData->GetSyncFreq()))), FStimDevices);
    if (ModeGen().ModeCount() == 0)
        ShowErrorMessage(QStringLiteral("Installation corrupted! Please contact distributor."),
                         TranslateText(QStringLiteral("Found No Operation Modes in ini-File")));
}

void TfmMeasure::cbOpTypeChange(QObject *Sender)
{
    // A null Sender means a refresh by the program: the mode and channel settings are then not
    // reloaded. Outside test mode the operating type is fixed and the section names start with
    // MVECP.
    QStringList names;
    QString modeKey = QStringLiteral("MVECP:Mode");
    const QString device = cbDeviceSel->currentText();
    if (!FTestMode) {
        WriteProgString(kMeasure, QStringLiteral("OpType"), QStringLiteral("mfVEP"));
        ModeGen().ListModeNames(names, QStringLiteral("mfVEP"));
        FAmplSection = QStringLiteral("MVECP:Ampl");
        FMonitorSection = QStringLiteral("MVECP:") + device;
    } else {
        const QString opType = cbOpType->currentText();
        if (Sender) WriteProgString(kMeasure, QStringLiteral("OpType"), opType);
        ModeGen().ListModeNames(names,
                                opType == QLatin1String("MVECP") ? QStringLiteral("mfVEP") : QStringLiteral("mfERG"));
        modeKey = opType + QStringLiteral(":Mode");
        FAmplSection = opType + QStringLiteral(":Ampl");
        FMonitorSection = opType + QLatin1Char(':') + device;
    }
    // The fallback text is looked up like a stored name; a name missing from the list selects the
    // first mode below.
    const QString stored = GeneralData().ProgIni
                               ? GeneralData().ProgIni->ReadString(kMeasure, modeKey, QStringLiteral("_"))
                               : QStringLiteral("_");
    {
        // Clearing and filling would each report a change of selection. They stay silent, and
        // rgModeSelChange is called once when the final row is set.
        const QSignalBlocker quiet(rgModeSel);
        rgModeSel->clear();
        rgModeSel->addItems(names);
        rgModeSel->setCurrentIndex(names.isEmpty() ? -1 : std::max(int(names.indexOf(stored)), 0));
    }
    rgModeSelChange(Sender);
    if (Sender) LoadChannelSettings();
}

void TfmMeasure::rgModeSelChange(QObject *Sender)
{
    if (rgModeSel->currentIndex() < 0 || ModeGen().ModeCount() == 0) return;
    // The list shows only the modes of one type, so its row is not the generator's index and the
    // mode is looked up by name.
    const int index = ModeGen().IndexOfModeName(rgModeSel->currentText());
    ModeGen().SetMode(index, FRawData->GetSegmentCount(), double(Round(double(FRawData->GetSyncFreq()))));
    // The mode's name is also its ini section. It must be set before the load methods below, which
    // read and write under it.
    FModeSection = ModeGen().CurrentMode().Name;
    if (Sender) {
        WriteProgString(kMeasure, QStringLiteral("MVECP:Mode"), FModeSection);
        LoadRecordSettings();
        LoadControlSettings();
        // SelectStimDevice returns false when it has run cbDeviceSelChange, which loads the
        // stimulus settings itself; only an unchanged device needs them loaded here.
        if (SelectStimDevice()) LoadStimulusSettings();
    }
    UpdateModeDisplay();
}

void TfmMeasure::meModeSelDblClick()
{
    if (ProgramSwitches().Locked || ModeGen().ModeCount() == 0) return;
    const int before = ModeGen().ModeCount();
    const QString previous = rgModeSel->currentText();
    ModeGen().EditMode(QStringLiteral("MVECP"));
    const int after = ModeGen().ModeCount();
    // With the same number of modes the list can stay as it is, and only the display of the
    // current mode is refreshed.
    if (after == before) {
        UpdateModeDisplay();
        return;
    }
    // Refills the list with a null Sender, so no settings are loaded for the passing selection.
    cbOpTypeChange(nullptr);
    if (after > before) {
        // The generator counts modes from 1, so the new count is the index of the last one, taken
        // as the added mode. If its name is not in this list, the first row is selected.
        rgModeSel->setCurrentIndex(std::max(int(rgModeSel->findText(ModeGen().GetModeName(after))), 0));
    } else {
        // Modes were deleted: the previous one stays when it still exists, else the first.
        rgModeSel->setCurrentIndex(std::max(int(rgModeSel->findText(previous)), 0));
    }
    // Passing the list as Sender makes the final choice stored and its settings loaded.
    rgModeSelChange(rgModeSel);
}

void TfmMeasure::ResGrpClick()
{
    FRawData->SetResolution(kDartResolution);
    const int index = ModeGen().IndexOfModeName(rgModeSel->currentText());
    // The mode is set again after the resolution, because SetMode takes the segment count. Indices
    // start at 1, so anything lower means the name was not found.
    if (ModeGen().ModeCount() > 0 && index >= 1)
        ModeGen().SetMode(index, FRawData->GetSegmentCount(), double(Round(double(FRawData->GetSyncFreq()))));
    if (!FModeSection.isEmpty()) WriteProgString(FModeSection, QStringLiteral("Resolution"), QStringLiteral("61"));
    UpdateModeDisplay();
}

void TfmMeasure::UpdateModeDisplay()
{
    if (ModeGen().ModeCount() == 0) return;
    // The current mode into the raw data.
    TMfMode mode;
    // The generator's current mode is copied into the raw data, and everything below reads it from
    // there. Changes to the generator therefore take effect only after a call of this method.
    ModeGen().GetCurrentMode(mode);
    FRawData->SetModeRecord(mode);
    const TMfMode &m = FRawData->GetModeRecord();
    const bool zykl = m.Code & MfCode::Cycle;
    // The sample-rate controls only outside cyclic modes.
    for (QWidget *widget :
         std::initializer_list<QWidget *>{rgSRate, udSampleRate, edSampleRate, lbSampleRate, cbCTimeSelect, lbCTime})
        widget->setVisible(!zykl);
    if (!zykl) {
        // Refilling must not look like a choice by the operator; cbCTimeSelectChange is called
        // explicitly once the row is set.
        const QSignalBlocker quiet(cbCTimeSelect);
        cbCTimeSelect->clear();
        if (m.Code & MfCode::Flicker) {
            // Flicker modes have a single curve length, the duration of one step, so the list gets
            // just one entry.
            cbCTimeSelect->addItem(TranslateText(QStringLiteral("1 Sweep = ")) +
                                   QString::number(Round(double(m.StepDuration) * 1000.0)) + QStringLiteral("ms"));
            cbCTimeSelect->setCurrentIndex(0);
        } else {
            const QList<TCurveEntry> entries =
                CurveLengthEntries(m.RepCount, m.StimBlockLen, m.KernelSteps, m.FramePeriod);
            for (const TCurveEntry &entry : entries)
                cbCTimeSelect->addItem(QString::number(entry.Frames) + TranslateText(QStringLiteral(" Frames = ")) +
                                       QString::number(entry.Ms) + QStringLiteral("ms"));
            // Picks the entry closest to the preferred time in ms, as the entries differ from mode
            // to mode.
            cbCTimeSelect->setCurrentIndex(NearestCurveEntry(entries, FDefCorrTime));
        }
    }
    // With a null Sender the time is applied without a question and without replacing the stored
    // preference.
    cbCTimeSelectChange(nullptr);
    // The sample distance and frequency.
    const double frameHz = FRawData->GetSyncFreq();
    lbVSampleDist->setText(FormatFloat(QStringLiteral("0.00"), FRawData->GetSamplePeriod() * 1000.0) +
                           QStringLiteral(" ms"));
    // Samples per frame times frames per second: 16 at 60 Hz give 960 Hz.
    lbVSampleFreq->setText(QString::number(Round(m.SamplesPerFrame * frameHz)) + QStringLiteral(" Hz"));
    lbVFrameFreq->setText(QString::number(Round(frameHz)) + QStringLiteral(" Hz"));
    // The recording's total time; the ratio mode records twice.
    int seconds = int(Round(double(FRawData->GetBioLength()) * FRawData->GetSamplePeriod()));
    if (m.Code == kRatioMode) seconds *= 2;
    // Minutes and two-digit seconds: 125 s is shown as 2:05.
    lbTotal->setText(TranslateFormat(
        QStringLiteral("Total: %s:%s"),
        {QString::number(seconds / 60), QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'))}));
    lbVCycleTime->setText(QString::number(seconds) + QStringLiteral(" s"));
    // The pattern controls only for pattern modes on hexagon stimulators.
    const bool patt = m.Code & MfCode::Pattern;
    // Only devices with one of the low four bits set count as hexagon stimulators.
    const bool hexagons = (SelectedDevice() & 0xF) != 0;
    cbPattern->setVisible(patt && hexagons);
    LabPattern->setVisible(patt && hexagons);
    cbPatternType->setVisible(patt);
    lbPatternType->setVisible(patt);
    // The mode's description.
    meModeSel->setPlainText(ModeDescription(m, seconds).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The range, the proposed cycles, and the settings to send again.
    cbXRangeChange();
    lbProposedCycles->setText(QString::number(FRawData->GetProposedCycles()));
    // Every full refresh counts as a critical change, so it also asks for a running recording to
    // stop.
    CriticalSettingChanged();
}

// ---- Stimulator device ----

uint16_t TfmMeasure::SelectedDevice() const
{
    // No selection gives 0, which the tests of the low four bits treat as not a hexagon
    // stimulator.
    return cbDeviceSel->currentIndex() < 0 ? 0 : PerimetryDeviceMask(cbDeviceSel->currentText());
}

void TfmMeasure::cbDeviceSelChange(QObject *Sender)
{
    if (cbDeviceSel->currentIndex() < 0) return;
    const QString device = cbDeviceSel->currentText();
    FMonitorSection = (FTestMode ? cbOpType->currentText() + QLatin1Char(':') : QStringLiteral("MVECP:")) + device;
    // The device is stored only with a Sender; a null Sender means it was just read from the
    // settings.
    if (Sender && !FModeSection.isEmpty()) WriteProgString(FModeSection, QStringLiteral("StimDev"), device);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget *widget : std::initializer_list<QWidget *>{cbPattern, cbPatternType, rgFType, cbColored, btnColorDlg})
        widget->setEnabled(true);
    edFreq->hide();
    // Remembered because the dartboard branch may change the maximum, and the sample rate must
    // then be applied again at the end.
    const int oldMax = udSampleRate->maximum();
    if (device == kDartboardName) {
        FHwCtrl->SetInternalTrigger();
        FRawData->StimBlock.SetDevice(kDartboardCode);
        FRawData->SetResolution(kDartResolution);
        ResGrp->hide();
        udSampleRate->setMaximum(kDartMaxSamplesPerFrame);
    } else {
        FRawData->StimBlock.SetDevice(PerimetryDeviceMask(device));
    }
    for (QWidget *widget : std::initializer_list<QWidget *>{gbMonitor, cbMonSize, edScrHeight, edEyeDist})
        widget->setEnabled(true);
    // FMonitorSection and the device code must be set by now, since the settings loaded here
    // depend on both.
    LoadControlSettings();
    LoadStimulusSettings();
    // A changed maximum can make the spin box clip its value, so the value it now holds is passed
    // on to the modes.
    if (udSampleRate->maximum() != oldMax) udSampleRateClick(nullptr);
    QApplication::restoreOverrideCursor();
}

bool TfmMeasure::SelectStimDevice()
{
    // Returns true if the device stays as it was and the caller must load the stimulus settings.
    // False means cbDeviceSelChange has already run and loaded them.
    if (!FModeSection.isEmpty()) {
        // Bit 0 of the mode's parameter word makes the dartboard the device to use when none is
        // stored.
        const bool dartboard = FRawData->GetModeRecord().ParamWord & 1;
        const QString stored = SettingsSource().ReadString(FModeSection, QStringLiteral("StimDev"),
                                                           dartboard ? kDartboardName : QStringLiteral("?"));
        if (stored != cbDeviceSel->currentText()) {
            const int index = cbDeviceSel->findText(stored);
            if (index >= 0) {
                {
                    const QSignalBlocker quiet(cbDeviceSel);
                    cbDeviceSel->setCurrentIndex(index);
                }
                // While defaults are read, a Sender is passed so that the device is written to the
                // program ini too.
                cbDeviceSelChange(ReadingDefaults() ? cbDeviceSel : nullptr);
                return false;
            }
            // A stored device that is not in the list clears the selection, and the block below
            // then falls back to the first device.
            const QSignalBlocker quiet(cbDeviceSel);
            cbDeviceSel->setCurrentIndex(-1);
        }
    }
    if (cbDeviceSel->count() > 0 && cbDeviceSel->currentIndex() < 0) {
        {
            const QSignalBlocker quiet(cbDeviceSel);
            cbDeviceSel->setCurrentIndex(0);
        }
        cbDeviceSelChange(nullptr);
        return false;
    }
    return true;
}

// ---- Field of view ----

void TfmMeasure::cbMonSizeChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString size = cbMonSize->currentText();
    if (!FMonitorSection.isEmpty()) WriteProgString(FMonitorSection, QStringLiteral("Size"), size);
    // A height of 0 means the size has no fixed screen height, and the field is opened for typing.
    const int height = MonitorScreenHeight(size);
    edScrHeight->setEnabled(height == 0);
    if (height > 0) {
        edScrHeight->setText(QString::number(height));
        // For hexagon stimulators the device code follows the monitor size: the row number plus
        // one.
        if (SelectedDevice() & 0xF) FRawData->StimBlock.SetDevice(uint16_t(cbMonSize->currentIndex() + 1));
    }
    // The handlers are run directly, as if the height had been typed: the first takes the value
    // and sets FEditChanged, the second checks it and so reports the change.
    edScrHeightChange();
    edScrHeightExit();
}

void TfmMeasure::ShowViewAngle(double Angle, bool FireChange)
{
    // The exact angle is kept here, while the field shows whole degrees.
    FViewAngle = float(Angle);
    FRawData->StimBlock.SetViewAngle(FViewAngle);
    edVAngle->setText(QString::number(Round(Angle)));
    // With FireChange, edVAngleChange reads the rounded text back and, below 90 degrees, derives
    // the eye distance from it: 29.6 degrees would continue as 30.
    if (FireChange) edVAngleChange();
}

void TfmMeasure::edScrHeightChange()
{
    float height = 0;
    // Runs while the operator types, so a value outside 20 to 600 is passed over and the last
    // valid height stays. The message comes only from edScrHeightExit.
    if (ReadFloatFromControl(edScrHeight, height, 20, 600)) {
        FScreenHeight = height;
        // The angle needs a valid distance; LoadControlSettings sets 0 when none could be read.
        if (FEyeDistance >= 20) ShowViewAngle(ViewAngleOf(FScreenHeight, FEyeDistance), true);
    }
    FEditChanged = true;
}

bool TfmMeasure::edScrHeightExit()
{
    float value = 0;
    // False tells the caller that the field holds no valid height.
    if (!CheckFloatInputTitled(edScrHeight, TranslateText(QStringLiteral("Screen Height")), value, 20, 600))
        return false;
    if (FEditChanged) SettingChanged();
    return true;
}

void TfmMeasure::edEyeDistChange()
{
    float distance = 0;
    if (ReadFloatFromControl(edEyeDist, distance, 20, 999)) {
        FEyeDistance = distance;
        // FireChange stays false, because edVAngleChange would replace the distance being typed
        // with one worked back from the rounded angle.
        ShowViewAngle(ViewAngleOf(FScreenHeight, FEyeDistance), false);
    }
    FEditChanged = true;
}

bool TfmMeasure::edEyeDistExit()
{
    float value = 0;
    if (!CheckFloatInputTitled(edEyeDist, TranslateText(QStringLiteral("Eye Distance")), value, 20, 999)) return false;
    // The distance is stored on leaving the field, and only after an edit. The write does not
    // depend on SettingChanged, which then clears the flag.
    if (FEditChanged) {
        WriteProgString(FMonitorSection, QStringLiteral("EyeDistance"), edEyeDist->text());
        SettingChanged();
    }
    return true;
}

void TfmMeasure::edVAngleChange()
{
    float angle = 0;
    if (ReadFloatFromControl(edVAngle, angle, 1, 125)) {
        FViewAngle = angle;
        FRawData->StimBlock.SetViewAngle(angle);
        // From 90 degrees on the screen's half height has no eye distance: the distance stays.
        if (angle < 90) {
            FEyeDistance = float(Round(mfwindows::DistanceForViewAngle(FScreenHeight, angle)));
            {
                // Without the blocker the new text could reach edEyeDistChange, which would
                // compute the angle again from the rounded distance.
                const QSignalBlocker quiet(edEyeDist);
                edEyeDist->setText(QString::number(Round(double(FEyeDistance))));
            }
            if (!FMonitorSection.isEmpty())
                WriteProgString(FMonitorSection, QStringLiteral("EyeDistance"), edEyeDist->text());
        }
    }
    FEditChanged = true;
}

// ---- Sampling and curves ----

void TfmMeasure::rgSRateClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const bool kHz = rb1kHz->isChecked();
    if (!FModeSection.isEmpty())
        WriteProgString(FModeSection, QStringLiteral("RateSelect"),
                        kHz ? QStringLiteral("1kHz") : QStringLiteral("Var."));
    // The variable rate keeps the current number of samples; only 1 kHz calculates a new one.
    if (!kHz) return;
    // Not marked as the operator's choice, since udSampleRateClick would otherwise switch the
    // selection to the variable rate.
    SetSamplesPerFrame(
        mfwindows::SamplesPerFrame1kHz(FRawData->GetSyncFreq(), udSampleRate->minimum(), udSampleRate->maximum()),
        false);
}

void TfmMeasure::SetSamplesPerFrame(int Value, bool ByOperator)
{
    {
        // FFilling is set around the call to mark the new value as the program's own; the change
        // is then handled once, by the call below.
        FFilling = true;
        udSampleRate->setValue(Value);
        FFilling = false;
    }
    udSampleRateClick(ByOperator ? udSampleRate : nullptr);
}

void TfmMeasure::udSampleRateClick(QObject *Sender)
{
    bool byOperator = Sender != nullptr;
    int value = udSampleRate->value();
    // The frame rate limits the samples per frame; a result of 0 or less is taken as no limit.
    const int most = mfwindows::MaxSamplesPerFrame(FRawData->GetSyncFreq());
    if (most > 0 && value > most) {
        value = most;
        // A reduced value is handled like one the operator set, so it is stored and the selection
        // moves to the variable rate.
        byOperator = true;
        FFilling = true;
        udSampleRate->setValue(value);
        FFilling = false;
    }
    // The number goes to all modes, not just the current one, and UpdateModeDisplay below brings
    // it into the raw data.
    ModeGen().SetSamplesPerFrameAll(value);
    edSampleRate->setText(QString::number(value));
    if (byOperator) {
        rbVar->setChecked(true);
        if (!FModeSection.isEmpty()) {
            WriteProgString(FModeSection, QStringLiteral("RateSelect"), QStringLiteral("Var."));
            WriteProgInteger(FModeSection, QStringLiteral("SamplesPerFrame"), value);
        }
    }
    UpdateModeDisplay();
}

int TfmMeasure::CurveMsOfEntry(int Index) const
{
    const TMfMode &m = FRawData->GetModeRecord();
    // Row 0 stands for two steps. With a repeat count of 1 and 1/60 s per frame, row 0 gives 33 ms
    // and row 3 gives 5 steps or 83 ms.
    return int(Round((Index + 2) * m.RepCount * double(m.FramePeriod) * 1000.0));
}

void TfmMeasure::cbCTimeSelectChange(QObject *Sender)
{
    const TMfMode &m = FRawData->GetModeRecord();
    const bool zykl = m.Code & MfCode::Cycle;
    // Cyclic and flicker modes take the step duration. Other modes use the formula of
    // CurveMsOfEntry in seconds, with a missing selection counted as row 0.
    const double time = zykl || (m.Code & MfCode::Flicker)
                            ? double(m.StepDuration)
                            : (std::max(cbCTimeSelect->currentIndex(), 0) + 2) * m.RepCount * double(m.FramePeriod);
    // Asked only if the operator changes the time and cycles exist. The comparison is made in
    // float, the precision in which the time is set below.
    if (Sender && float(time) != FRawData->GetCTime() && FRawData->CycleCount > 0 &&
        ConfirmYesNo(QStringLiteral("This Change will clear already measured cycles - Change ?")) != mrYes) {
        const double step = m.RepCount * double(m.FramePeriod) * 1000.0;
        const QSignalBlocker quiet(cbCTimeSelect);
        // Turns the preferred time back into its row: 83 ms at 16.67 ms per step rounds to 5
        // steps, which is row 3. Nothing has been changed yet, so returning here leaves the old
        // time in force.
        if (step > 0) cbCTimeSelect->setCurrentIndex(int(Round(FDefCorrTime / step)) - 2);
        return;
    }
    FRawData->SetCTime(float(time));
    // For cyclic modes the time shown is three times the step duration.
    lbPlotInfo->setText(TranslateFormat(QStringLiteral("Curves set to %d points / %d ms"),
                                        {FRawData->GetAnalysisLength(), int(Round(time * 1000.0)) * (zykl ? 3 : 1)}));
    if (Sender) {
        // Only the operator's choice becomes the preferred time. A mode that offers just a nearby
        // length leaves the preference as it was.
        FDefCorrTime = int(Round(time * 1000.0));
        if (!FModeSection.isEmpty()) WriteProgInteger(FModeSection, QStringLiteral("DefCorrTime"), FDefCorrTime);
    }
    CriticalSettingChanged();
}

// ---- Record settings ----

void TfmMeasure::cbXRangeChange()
{
    // TimeWindowIndex may answer with another row than the selected one; the list is then
    // corrected silently before the window is applied.
    const int index = mfwindows::TimeWindowIndex(cbXRange->currentIndex());
    if (index != cbXRange->currentIndex()) {
        const QSignalBlocker quiet(cbXRange);
        cbXRange->setCurrentIndex(index);
    }
    ApplyTimeWindow();
}

void TfmMeasure::ApplyTimeWindow()
{
    // The samples of the chosen time window plus one, and at least two for the display.
    const int count = mfwindows::ScopeSampleCount(FRawData->GetSamplesPerFrame(), FRawData->GetSyncFreq(),
                                                  mfwindows::TimeWindowSeconds(cbXRange->currentIndex())) +
                      1;
    MScope->SetSampleCount(std::max(count, 2));
    // Divides the width into ten grid columns.
    MScope->SetGridSizeX(float(std::max(count, 2)) / 10.0f);
}

void TfmMeasure::LoadRecordSettings()
{
    if (FModeSection.isEmpty()) return;
    TExtInifile &src = SettingsSource();
    {
        const QSignalBlocker quiet(cbXRange);
        // A text that is not in the list gives row -1, which cbXRangeChange passes through
        // TimeWindowIndex.
        cbXRange->setCurrentIndex(
            cbXRange->findText(src.ReadString(FModeSection, QStringLiteral("XRange"), QStringLiteral("_"))));
    }
    cbXRangeChange();
    // Stored levels are limited to the allowed range, and a missing entry counts as 5.
    const int upper = std::clamp(src.ReadInteger(FModeSection, QStringLiteral("ArtifactLevelMax"), 5), 0,
                                 int(mfwindows::kArtLevelMax));
    const int lower = std::clamp(src.ReadInteger(FModeSection, QStringLiteral("ArtifactLevelMin"), 5), 0,
                                 int(mfwindows::kArtLevelMax));
    {
        // Both sliders are set silently. Otherwise the chain check could copy the first level onto
        // the second before that one is loaded.
        const QSignalBlocker quiet1(tbArtLvlMax);
        const QSignalBlocker quiet2(tbArtLvlMin);
        tbArtLvlMax->setValue(upper);
        tbArtLvlMin->setValue(lower);
    }
    // The coupling is not stored but follows from the levels: equal ones load as chained. It must
    // be set before the calls below, which would otherwise level out two different values.
    cbChainArtLvls->setChecked(upper == lower);
    tbArtLvlChange(tbArtLvlMax);
    tbArtLvlChange(tbArtLvlMin);
    FMaxArtifacts =
        mfwindows::ClampMaxArtifacts(src.ReadInteger(FModeSection, QStringLiteral("MaxAllowedArtifacts"), 1000));
    // The limited number is written back, so a stored value out of range is replaced.
    WriteProgInteger(FModeSection, QStringLiteral("MaxAllowedArtifacts"), FMaxArtifacts);
    edArtMax->setText(QString::number(FMaxArtifacts));
}

void TfmMeasure::tbArtLvlChange(QSlider *Sender)
{
    QSlider *other = Sender == tbArtLvlMax ? tbArtLvlMin : tbArtLvlMax;
    // While chained, the other slider follows the one that moved. It is set silently, so that it
    // does not answer with a change of its own.
    if (cbChainArtLvls->isChecked() && other->value() != Sender->value()) {
        const QSignalBlocker quiet(other);
        other->setValue(Sender->value());
    }
    lbArtLvlMax->setText(mfwindows::ArtLevelCaption(TranslateText(QStringLiteral("Upper")), tbArtLvlMax->value()));
    lbArtLvlMin->setText(mfwindows::ArtLevelCaption(TranslateText(QStringLiteral("Lower")), tbArtLvlMin->value()));
    if (!FModeSection.isEmpty()) {
        WriteProgInteger(FModeSection, QStringLiteral("ArtifactLevelMax"), tbArtLvlMax->value());
        WriteProgInteger(FModeSection, QStringLiteral("ArtifactLevelMin"), tbArtLvlMin->value());
    }
    // The sum serves as a test for any level being set: 3 and 0 give 3, and only two zeros turn
    // the marker lines off.
    FRawData->ArtifactLvl = tbArtLvlMax->value() + tbArtLvlMin->value();
    FArtLimits = mfwindows::ArtifactThresholds(tbArtLvlMax->value(), tbArtLvlMin->value());
    // Must come last, as it reads the level and the limits set just above.
    ShowScopeMarkers();
}

bool TfmMeasure::edArtMaxExit()
{
    // The number is taken over and stored only if it lies between 0 and 1000; otherwise the old
    // one stays.
    if (!CheckIntEditRange(edArtMax, 0, 1000, TranslateText(QStringLiteral("Maximum Artifact Count")))) return false;
    FMaxArtifacts = edArtMax->text().trimmed().toInt();
    if (!FModeSection.isEmpty()) WriteProgInteger(FModeSection, QStringLiteral("MaxAllowedArtifacts"), FMaxArtifacts);
    return true;
}

// ---- Control settings ----

void TfmMeasure::LoadControlSettings()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    TExtInifile &src = SettingsSource();
    // The monitor: its distance and height, or the field of view.
    const QString distance = src.ReadString(FMonitorSection, QStringLiteral("EyeDistance"), QStringLiteral("0"));
    const QString height = src.ReadString(FMonitorSection, QStringLiteral("ScreenHeight"), QStringLiteral("0"));
    // The text 0 stands for a missing entry. In that case, and for defaults, the distance is
    // worked out from the field of view.
    const bool fromFov = distance == QLatin1String("0") || height == QLatin1String("0") || ReadingDefaults();
    {
        // Both texts are set silently, because the change handlers would calculate with one new
        // and one old value.
        const QSignalBlocker quiet1(edEyeDist);
        const QSignalBlocker quiet2(edScrHeight);
        edEyeDist->setText(distance);
        edScrHeight->setText(height);
    }
    float value = 0;
    // An unreadable distance becomes 0, which keeps the angle from being calculated, while an
    // unreadable height leaves the last one in force.
    FEyeDistance = ReadFloatFromControl(edEyeDist, value, 20, 999) ? value : 0;
    if (ReadFloatFromControl(edScrHeight, value, 20, 600)) FScreenHeight = value;
    {
        const QSignalBlocker quiet(cbMonSize);
        const int index =
            cbMonSize->findText(src.ReadString(FMonitorSection, QStringLiteral("Size"), QStringLiteral("20\"")));
        // A size that is not in the list falls back to 20 inches.
        cbMonSize->setCurrentIndex(index >= 0 ? index : cbMonSize->findText(QStringLiteral("20\"")));
    }
    // Run before the field of view, because a size with a fixed height replaces the height read
    // above.
    cbMonSizeChange(nullptr);
    if (fromFov) {
        // Read from the program ini even while defaults are loaded. edVAngleChange then derives
        // the distance from the angle and the screen height.
        edVAngle->setText(ini->ReadOrAddString(kMeasure, QStringLiteral("CRT-FOV"), QStringLiteral("30")));
        edVAngleChange();
    } else if (FEyeDistance >= 20) {
        ShowViewAngle(ViewAngleOf(FScreenHeight, FEyeDistance), false);
    }
    // Written after all calculations, so the ini holds the values now shown and not those read at
    // the start.
    ini->WriteString(FMonitorSection, QStringLiteral("EyeDistance"), edEyeDist->text());
    ini->WriteString(FMonitorSection, QStringLiteral("ScreenHeight"), edScrHeight->text());
    LoadElectrodeList();
    // The cycle count; defaults start without automatic cycles.
    if (ReadingDefaults()) {
        cbAuto->setChecked(false);
        edCycleCnt->setText(QStringLiteral("1"));
    } else {
        cbAuto->setChecked(ini->ReadBool(FModeSection, QStringLiteral("AutoStart"), false));
        edCycleCnt->setText(QString::number(ini->ReadInteger(FModeSection, QStringLiteral("AutoCycles"), 1)));
    }
    // Called directly so that count and check mark are taken over and stored even when the widgets
    // report no change.
    edCycleCntChange();
    cbAutoClick();
    // The correlation time, by the kind of mode.
    const TMfMode &mode = FRawData->GetModeRecord();
    // Must be known before the sample rate is set: that step refreshes the mode display, which
    // picks the curve length nearest to this time.
    FDefCorrTime = src.ReadInteger(FModeSection, QStringLiteral("DefCorrTime"), 0);
    // Without a stored time, VEP modes start at 300 ms and the others at 80 ms.
    if (FDefCorrTime < 1) FDefCorrTime = IsVep(mode.Code) ? 300 : 80;
    if (!FModeSection.isEmpty()) ini->WriteInteger(FModeSection, QStringLiteral("DefCorrTime"), FDefCorrTime);
    // The sample rate.
    const QString rate = src.ReadString(FModeSection, QStringLiteral("RateSelect"), QStringLiteral("1kHz"));
    const int stored = src.ReadInteger(FModeSection, QStringLiteral("SamplesPerFrame"), -1);
    // The variable rate needs a stored number within the limits of the control; a missing entry
    // reads as -1. In all other cases 1 kHz is used.
    if (rate == QLatin1String("Var.") && stored >= udSampleRate->minimum() && stored <= udSampleRate->maximum()) {
        rbVar->setChecked(true);
        SetSamplesPerFrame(stored, false);
    } else {
        rb1kHz->setChecked(true);
        rgSRateClick(nullptr);
    }
    // The dartboard has one resolution.
    ResGrpClick();
}

void TfmMeasure::cbAutoClick()
{
    WriteProgBool(FModeSection, QStringLiteral("AutoStart"), cbAuto->isChecked());
    // The cycle count can be edited only while automatic cycles are on.
    edCycleCnt->setEnabled(cbAuto->isChecked());
}

void TfmMeasure::edCycleCntChange()
{
    int count = 0;
    // Text that is not a number from 1 to 16 is passed over while typing, and the last valid count
    // stays; edCycleCntExit reports it.
    if (!ReadIntFromControl(edCycleCnt, 1, 16, count)) return;
    FAutoCycles = count;
    WriteProgInteger(FModeSection, QStringLiteral("AutoCycles"), count);
}

bool TfmMeasure::edCycleCntExit()
{
    return CheckIntEditRange(edCycleCnt, 1, 16, TranslateText(QStringLiteral("Auto Cycle Count")));
}

// ---- Electrodes ----

void TfmMeasure::LoadElectrodeList()
{
    // The list itself comes from the program ini, and only the selected name is taken from the
    // current settings source.
    const QStringList names = mfwindows::ReadElectrodeTypes(GeneralData().ProgIni);
    const QString stored =
        SettingsSource().ReadString(FModeSection, QStringLiteral("Electrode"), QStringLiteral("__?"));
    {
        const QSignalBlocker quiet(cbElec);
        cbElec->clear();
        cbElec->addItems(names);
        // A name that is not in the list selects the first type, and cbElecChange then stores that
        // one for the mode.
        cbElec->setCurrentIndex(std::max(int(cbElec->findText(stored)), 0));
    }
    cbElecChange();
}

void TfmMeasure::cbElecChange()
{
    const int index = cbElec->currentIndex();
    if (index >= 0 && !FModeSection.isEmpty())
        WriteProgString(FModeSection, QStringLiteral("Electrode"), cbElec->itemText(index));
    // The type's number in the list (Type1 ..), which the stored check is read back by; 0 for none.
    FRawData->Electrode = index >= 0 ? index + 1 : 0;
}

bool TfmMeasure::cbElecExit()
{
    const QString text = cbElec->currentText().trimmed();
    // Leaving the field is allowed at once if it is empty or names a known type.
    if (text.isEmpty() || cbElec->findText(text) >= 0) return true;
    // Declining keeps the list as it is and still lets the operator leave the field.
    if (ConfirmYesNo(TranslateText(QStringLiteral("Add electrode type to list?"))) != mrYes) return true;
    if (cbElec->count() >= kMaxElectrodes) {
        ShowTranslatedMessage(QStringLiteral("Maximum 50 electrode types supported, cannot add!"));
        return true;
    }
    {
        const QSignalBlocker quiet(cbElec);
        cbElec->addItem(text);
        cbElec->setCurrentIndex(cbElec->count() - 1);
    }
    // The count already includes the new entry, so a fifth type is stored as Type5.
    WriteProgString(kElectrodes, TypeKey(cbElec->count()), text);
    cbElecChange();
    return true;
}

void TfmMeasure::btnDelElecClick()
{
    // Also ensures that at least one entry beyond the standard ones exists before the question is
    // asked.
    if (cbElec->count() <= kStandardElectrodes) {
        ShowTranslatedMessage(QStringLiteral("At least the standard entries needed!"));
        return;
    }
    const QString name = cbElec->currentText();
    if (ConfirmYesNo(TranslateText(QStringLiteral("Delete electrode type from list:") + name + QStringLiteral(" ?"))) !=
        mrYes)
        return;
    const int index = cbElec->findText(name);
    {
        const QSignalBlocker quiet(cbElec);
        // The four standard entries stay.
        if (index >= kStandardElectrodes) {
            // The keys have to stay without gaps, so the rest is numbered anew. Deleting the fifth
            // of six entries writes Type1 to Type5 and blanks the keys from Type6 up to the
            // maximum.
            cbElec->removeItem(index);
            for (int i = 0; i < cbElec->count(); ++i)
                WriteProgString(kElectrodes, TypeKey(i + 1), cbElec->itemText(i));
            for (int i = cbElec->count() + 1; i <= kMaxElectrodes; ++i)
                WriteProgString(kElectrodes, TypeKey(i), QString());
        }
        // The first type is selected even if a standard entry was chosen and nothing was removed.
        cbElec->setCurrentIndex(0);
    }
    cbElecChange();
}

// ---- Default values ----

void TfmMeasure::btnDefaultClick()
{
    mfwindows::TfmLoadDef dialog(this);
    QWidget *page = pcSettings->currentWidget();
    dialog.SetPageCaption(pcSettings->tabText(pcSettings->currentIndex()));
    const int result = RunModal(dialog);
    // Any other answer leaves the settings untouched.
    if (result != mfwindows::TfmLoadDef::kAll && result != mfwindows::TfmLoadDef::kPage) return;
    TExtInifile defaults(GetAppDir() + QStringLiteral("varuvoro_def.ini"));
    // Only read: every value read goes to the program ini.
    defaults.SetReadOnly(true);
    // From here on SettingsSource returns the defaults, so the ordinary load methods read them and
    // write the results to the program ini.
    FDefaultsSource = &defaults;
    if (result == mfwindows::TfmLoadDef::kPage) {
        if (page == tsRecord)
            LoadRecordSettings();
        else if (page == tsControls)
            LoadControlSettings();
        else if (page == tsStimulus)
            LoadStimulusSettings();
        else if (page == tsChannels)
            LoadChannelSettings();
    } else {
        // The device comes first because the other settings depend on it. Its result is not
        // needed, as the stimulus settings are loaded next in either case.
        SelectStimDevice();
        LoadStimulusSettings();
        LoadRecordSettings();
        LoadControlSettings();
        LoadChannelSettings();
        FFlashCount = defaults.ReadInteger(QStringLiteral("FlashERG"), QStringLiteral("FlashCount"), 10);
        WriteProgInteger(QStringLiteral("FlashERG"), QStringLiteral("FlashCount"), FFlashCount);
    }
    // The defaults object lives only until the end of this method, so the pointer must be cleared
    // before it goes.
    FDefaultsSource = nullptr;
}

} // namespace perimetry
