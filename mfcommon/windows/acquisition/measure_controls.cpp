// The Controls page: viewing geometry, samples per frame, curve length, frame frequency and
// automated testing, and the loader of the mode section.
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/range_checks.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/controls_rules.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace mfwindows {

namespace {
const QString kMonitor = QStringLiteral("Monitor");
const QString kEyeDistance = QStringLiteral("EyeDistance");
const QString k1kHz = QStringLiteral("1kHz");
// Button ids in SRateButtons. They must match the ids given to the buttons when the page is built.
constexpr int kRate1kHz = 1;
constexpr int kRateVar = 0;
// Button ids in ResButtons; the default one is also the fallback for an unknown stored text.
constexpr int kDefaultResolution = 4;
constexpr int kGanzfeldResolution = 5;

// Silent check for use while the operator is still typing: no message, and Value stays untouched
// when it returns false. Both limits are allowed values.
bool ReadFloat(const QLineEdit *Edit, float Min, float Max, float &Value)
{
    double parsed = 0;
    if (!TryStrToFloat(Edit->text(), parsed)) return false;
    // Written as a negation so that a NaN, for which every comparison is false, is refused too.
    if (!(parsed >= Min && parsed <= Max)) return false;
    Value = float(parsed);
    return true;
}

bool ReadInt(const QLineEdit *Edit, int Min, int Max, int &Value)
{
    int parsed = 0;
    if (!TryStrToInt(Edit->text(), parsed) || parsed < Min || parsed > Max) return false;
    Value = parsed;
    return true;
}
} // namespace

// Fills the page from the mode section and calls the handlers directly with a null Sender, so that
// the values take effect without counting as an operator's change. The order matters: the geometry
// comes first, then curve length, sampling rate, resolution and frame frequency.
void TfmMeasure::LoadModeSettings()
{
    TGeneralData &config = GeneralData();
    TExtInifile &source = SettingsSource();
    if (config.SLOEnabled && config.SysIni) {
        gbViewAngle->hide();
        // With the scanning-laser device the height is a fixed 1000 and the angle is the given
        // quantity. The full field is halved for the edit field, so 30 shows 15 and 25 shows 12.5,
        // and edVAngleChange derives the distance from that.
        FScreenHeight = 1000;
        const QString full =
            config.SysIni->ReadOrAddString(QStringLiteral("ZQSLO"), QStringLiteral("FullFOV"), QStringLiteral("30"));
        double fov = 30;
        (void)TryStrToFloat(full, fov);
        edVAngle->setText(FormatFloat(QStringLiteral("0.#"), fov / 2));
        edVAngleChange(nullptr);
    } else {
        FScreenHeight =
            config.SysIni ? float(config.SysIni->ReadInteger(kMonitor, QStringLiteral("ScreenHeight"), 300)) : 300.0f;
        lbScreenHeight->setText(QString::number(int(FScreenHeight)));
        // The eye distance is the operator's, never a default value.
        const float distance =
            config.ProgIni ? float(config.ProgIni->ReadFloat(kMonitor, kEyeDistance, 295.0)) : 295.0f;
        SetEyeDistance(distance);
    }
    LoadElectrodeList();

    {
        const QSignalBlocker blockAuto(cbAuto);
        const QSignalBlocker blockCount(edCycleCnt);
        // When default values are loaded, the automatic start is off and the count is 1, whatever
        // the source holds.
        const bool defaults = LoadingDefaults();
        cbAuto->setChecked(defaults ? false : source.ReadBool(FModeSection, QStringLiteral("AutoStart"), false));
        edCycleCnt->setText(defaults
                                ? QStringLiteral("1")
                                : QString::number(source.ReadInteger(FModeSection, QStringLiteral("AutoCycles"), 1)));
    }
    // The signals were blocked above, so this call stores the state and enables or disables the
    // count field to match it.
    cbAutoClick(nullptr);

    // The raw data takes the mode over only afterwards, in ApplyModeSettings.
    const TMfMode &mode = ModeGen().CurrentMode();
    const bool vep = (mode.Code & MfCode::OpTypeMask) == MfCode::VEP;
    const int stored = source.ReadInteger(FModeSection, QStringLiteral("DefCorrTime"), 0);
    // A stored time of 0 or less, or none at all, is replaced by the default for the kind of mode.
    // That default is written back at once, so the next load finds it.
    FDefCorrTime = DefaultCurveTime(stored, vep);
    if (stored <= 0) WriteProgIniString(FModeSection, QStringLiteral("DefCorrTime"), QString::number(FDefCorrTime));
    // The ini value is in thousandths of what the raw data expects: 200 becomes 0.2.
    FRawData->SetCTime(float(FDefCorrTime * 0.001));
    ShowCurveLength();
    cbCTimeSelectChange(nullptr);

    const QString rate = source.ReadString(FModeSection, QStringLiteral("RateSelect"), k1kHz);
    // Only the exact text "Var." selects the variable rate; any other text means 1 kHz.
    const int rateItem = rate == QStringLiteral("Var.") ? kRateVar : kRate1kHz;
    SRateButtons->button(rateItem)->setChecked(true);
    if (rateItem == kRate1kHz) {
        rgSRateClick(nullptr);
    } else {
        // A missing count reads as -1. A count outside the limits of the spin box is not used, and
        // the rate falls back to 1 kHz.
        const int samples = source.ReadInteger(FModeSection, QStringLiteral("SamplesPerFrame"), -1);
        if (samples >= udSampleRate->minimum() && samples <= udSampleRate->maximum()) {
            {
                const QSignalBlocker blocker(udSampleRate);
                udSampleRate->setValue(samples);
            }
            // The null Sender keeps this from being taken for an operator's change, unless the
            // count exceeds the limit for the sync frequency and has to be reduced.
            udSampleRateClick(nullptr);
        } else {
            SRateButtons->button(kRate1kHz)->setChecked(true);
            rgSRateClick(nullptr);
        }
    }

    const QString resolution = source.ReadString(FModeSection, QStringLiteral("Resolution"), QStringLiteral("__?"));
    int item = -1;
    for (int i = 0; i < ResButtons->buttons().size(); ++i)
        if (ResButtons->button(i)->text() == resolution) item = i;
    // The dartboard and the Ganzfeld stimulators have their own layouts.
    const uint16_t kind = FRawData->StimBlock.Device();
    if (kind == 0x0100)
        item = kDefaultResolution;
    else if (kind == 0x0040 || kind == 0x0200)
        item = kGanzfeldResolution;
    // Without a matching text or a special stimulator, item is still -1 and the default button is
    // checked.
    ResButtons->button(item >= 0 ? item : kDefaultResolution)->setChecked(true);

    // isVisibleTo also answers true while the window itself is not shown yet, as during
    // FormCreate; isVisible would be false then.
    if (edFreq->isVisibleTo(this)) {
        const bool cycle = mode.IsCycleCoded();
        // 24 for cycle-coded VEP modes, 30 for other cycle-coded modes, 60 for the rest. All lie
        // within the limits of FrameFreqRange.
        const int fallback = cycle ? (vep ? 24 : 30) : 60;
        const QSignalBlocker blocker(edFreq);
        edFreq->setText(QString::number(source.ReadInteger(FModeSection, QStringLiteral("FrameFreq"), fallback)));
    }
    cbManualBioClick(nullptr);
    cbFilterBatchesChange(nullptr);
    ResGrpClick(nullptr);
}

// The one place where the viewing geometry changes: the distance is the stored quantity, and the
// angle, the field label and the scale of the segment view are derived from it. The angle field
// also ends here, by way of DistanceForViewAngle.
void TfmMeasure::SetEyeDistance(float Distance)
{
    TGeneralData &config = GeneralData();
    double zoom = FCrtZoom;
    if (config.SLOEnabled && config.SysIni)
        zoom = config.SysIni->ReadInteger(QStringLiteral("ZQSLO"), QStringLiteral("gs"), 100);
    // The zoom is kept in percent: 80 becomes 0.8.
    zoom *= 0.01;
    // Compared in thousandths, so that rounding noise does not write the ini file: 295.0004 and
    // 295 both give 295000. The fields and the geometry are refreshed even when nothing changed.
    const int64_t wanted = Round(double(Distance) * 1000);
    const int64_t current = Round(double(FEyeDistance) * 1000);
    if (wanted != current) {
        // A distance of 0 or less is dropped, and the geometry below is computed with the former
        // one.
        if (Distance > 0) {
            FEyeDistance = Distance;
            StoreEyeDistance(FormatFloat(QStringLiteral("0.###"), double(FEyeDistance)));
        }
    } else if (wanted == 0) {
        // Reached when both the new and the current distance round to 0, so that the geometry has
        // a usable distance to start from.
        FEyeDistance = 100;
        StoreEyeDistance(QStringLiteral("100"));
    }
    const TViewGeometry geometry = ViewGeometry(FScreenHeight, FEyeDistance, zoom, config.SLOEnabled);
    FRawData->StimBlock.SetViewAngle(float(geometry.Angle));
    lbFOV->setText(geometry.FovLabel);
    cvFixSel->SetAngleEnd(float(geometry.AngleEnd));
    cvFixSel->SetAngleStep(float(geometry.AngleStep));
    // The change handlers of both fields call SetEyeDistance themselves, so writing the texts must
    // not set them off.
    const QSignalBlocker blockDistance(edEyeDist);
    const QSignalBlocker blockAngle(edVAngle);
    edEyeDist->setText(geometry.DistanceText);
    edVAngle->setText(geometry.ViewAngleText);
}

void TfmMeasure::StoreEyeDistance(const QString &Text)
{
    WriteProgIniString(FStimSection, kEyeDistance, Text);
    // The loader reads the distance from here; without it an edited distance was lost.
    WriteProgIniString(kMonitor, kEyeDistance, Text);
}

// Runs while typing and ignores unfinished or impossible input without a message; edEyeDistExit
// reports that when the field is left.
void TfmMeasure::edEyeDistChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    float distance = 0;
    if (!ReadFloat(edEyeDist, kMinEyeDistance, kMaxEyeDistance, distance)) return;
    SetEyeDistance(distance);
    MarkFieldEdit();
}

// The test of FFieldEditPending keeps a mere pass through the field from counting as a changed
// setting.
void TfmMeasure::edEyeDistExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (CheckFloatEdit(edEyeDist, kMinEyeDistance, kMaxEyeDistance, QStringLiteral("Eye Distance")) &&
        FFieldEditPending)
        SettingChanged();
}

void TfmMeasure::edVAngleChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    float angle = 0;
    if (ReadFloat(edVAngle, kMinViewAngle, kMaxViewAngle, angle)) {
        SetEyeDistance(float(DistanceForViewAngle(FScreenHeight, angle)));
        MarkFieldEdit();
        return;
    }
    // A number out of range stays for the exit check to name; anything else is replaced.
    double typed = 0;
    if (!TryStrToFloat(edVAngle->text(), typed)) SetEyeDistance(FEyeDistance);
}

void TfmMeasure::edVAngleExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (CheckFloatEdit(edVAngle, kMinViewAngle, kMaxViewAngle, QStringLiteral("View Angle")) && FFieldEditPending)
        SettingChanged();
}

// Starts an edit: the change handlers call MarkFieldEdit for a valid value, and the exit handlers
// act only if FFieldEditPending is set by then. Without the reset an earlier edit would count
// again.
void TfmMeasure::edEnter(QObject *Sender)
{
    Q_UNUSED(Sender);
    FFieldEditPending = false;
}

// The button's text is also the stored value, and it is compared with k1kHz here and with "Var."
// when loading. Changing or translating the captions would therefore break the selection.
void TfmMeasure::rgSRateClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    QAbstractButton *item = SRateButtons->checkedButton();
    if (!item) return;
    WriteProgIniString(FModeSection, QStringLiteral("RateSelect"), item->text());
    F1kHz = item->text() == k1kHz;
    if (F1kHz) Select1kHzSampling();
}

// Works out the samples per frame from the sync frequency, within the limits of the spin box, and
// applies them with a null Sender so that the rate stays at 1 kHz.
void TfmMeasure::Select1kHzSampling()
{
    const int samples = SamplesPerFrame1kHz(FRawData->GetSyncFreq(), udSampleRate->minimum(), udSampleRate->maximum());
    {
        const QSignalBlocker blocker(udSampleRate);
        udSampleRate->setValue(samples);
    }
    udSampleRateClick(nullptr);
}

// Gives the sample count to all modes, then to the raw data through ApplyModeSettings. Only a
// click on the spin box, or a count that had to be reduced, switches the rate to "Var." and stores
// the number.
void TfmMeasure::udSampleRateClick(QObject *Sender)
{
    bool operatorClick = Sender == udSampleRate;
    {
        const QSignalBlocker blocker(udSampleRate);
        const int limit = MaxSamplesPerFrame(FRawData->GetSyncFreq());
        if (udSampleRate->value() > limit) {
            udSampleRate->setValue(limit);
            operatorClick = true;
        }
        ModeGen().SetSamplesPerFrameAll(udSampleRate->value());
    }
    edSampleRate->setText(QString::number(udSampleRate->value()));
    if (operatorClick) {
        // Must come before rgSRateClick: with the 1 kHz button still checked, that handler would
        // call Select1kHzSampling, which overwrites the count and calls back here.
        SRateButtons->button(kRateVar)->setChecked(true);
        rgSRateClick(nullptr);
        WriteProgIniString(FModeSection, QStringLiteral("SamplesPerFrame"), QString::number(udSampleRate->value()));
    }
    ApplyModeSettings();
}

void TfmMeasure::cbAutoClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    WriteProgIniString(FModeSection, QStringLiteral("AutoStart"),
                       cbAuto->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    edCycleCnt->setEnabled(cbAuto->isChecked());
}

void TfmMeasure::edCycleCntChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    int cycles = 0;
    if (!ReadInt(edCycleCnt, 1, 16, cycles)) return;
    FAutoCycles = cycles;
    WriteProgIniString(FModeSection, QStringLiteral("AutoCycles"), QString::number(cycles));
}

// Unlike the change handler this shows a message, and it records in FSettingsValid whether the
// count may be used.
void TfmMeasure::edCycleCntExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    FSettingsValid = CheckIntEditRange(edCycleCnt, 1, 16, QStringLiteral("Auto Cycle Count"));
}

// Shared by the change and exit handlers, so that both apply the same limits to the same mode.
void TfmMeasure::FrameFreqRange(int &Min, int &Max) const
{
    const bool cycle = FRawData->GetModeRecord().IsCycleCoded();
    Min = cycle ? 5 : 10;
    Max = cycle ? 49 : 250;
}

// Typing 60 in a mode that is not cycle-coded passes through 6, which is below 10 and is ignored;
// only 60 is stored.
void TfmMeasure::edFreqChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    int min = 0;
    int max = 0;
    FrameFreqRange(min, max);
    int frequency = 0;
    if (!ReadInt(edFreq, min, max, frequency)) return;
    WriteProgIniString(FModeSection, QStringLiteral("FrameFreq"), QString::number(frequency));
    MarkFieldEdit();
}

void TfmMeasure::edFreqExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    int min = 0;
    int max = 0;
    FrameFreqRange(min, max);
    if (CheckIntEditRange(edFreq, min, max, QStringLiteral("Frame Frequency (Hz)")) && FFieldEditPending)
        CriticalSettingChanged();
}

} // namespace mfwindows
