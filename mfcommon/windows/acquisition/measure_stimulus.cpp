// The Stimulus page: the stimulator kinds, the loader of the stimulus section and the pattern,
// distortion, HRA, time-shift, CRT-zoom and calibration handlers.
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/range_checks.h"
#include "common/dialogs/wait_cursor.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/hw_ctrl.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/led_dist_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/delphi/format.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>
#include <cstdlib>

namespace mfwindows {

namespace {
// Both resolution constants are button ids in ResButtons; forceResolution checks that button and
// then hides the whole group.
constexpr int kDartboardResolution = 4;
constexpr int kGanzfeldResolution = 5;
const QString kStimDev = QStringLiteral("StimDev");

void SetShown(std::initializer_list<QWidget *> Widgets, bool Shown)
{
    for (QWidget *widget : Widgets)
        widget->setVisible(Shown);
}

QString Bool(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

// Two kinds share this answer: it lets them use the colour button, and it makes distortion default
// to off for them when the section has no DistortionEnabled key.
bool IsSloOrHra(uint16_t Kind)
{
    return Kind == 0x0010 || Kind == 0x0020;
}
} // namespace

// Stimulus settings are written to ProgIni under FStimSection. Until a device has been selected
// the section is empty and the result is null, so callers test the pointer and skip the write.
TExtInifile *TfmMeasure::StimIni() const
{
    return FStimSection.isEmpty() ? nullptr : GeneralData().ProgIni;
}

// Only the direct children of the group are switched, and the state is remembered because
// cbDeviceSelChange later combines it with SLOEnabled to decide on the eye distance field.
void TfmMeasure::SetViewGeometryEnabled(bool Enabled)
{
    // The frame frequency of the LED stimulators sits in the group and stays usable.
    FViewGeometryEnabled = Enabled;
    for (QWidget *child : gbViewAngle->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != lbFreq && child != edFreq) child->setEnabled(Enabled);
}

// Rebuilds the page for the selected device in a fixed order: name the section, reset the widgets
// to a common state, apply the differences of the kind, then load the stored values. A null Sender
// marks a call from code, which leaves the stored device name alone.
void TfmMeasure::cbDeviceSelChange(QObject *Sender)
{
    const QString name = cbDeviceSel->currentText();
    if (cbDeviceSel->currentIndex() < 0 || name.isEmpty()) return;
    // The section name joins operation type and device, so each pair keeps its own stimulus
    // settings. It has to be set before the handlers called below, since they write through
    // StimIni.
    FStimSection = cbOpType->currentText() + QLatin1Char(':') + name;
    if (Sender) WriteProgIniString(FModeSection, kStimDev, name);
    const TWaitCursor wait;

    // The page as every kind starts from.
    SetShown({lbHRAOffs, edHRAOffs}, false);
    // Every widget that a branch of the switch may hide, disable or relabel has to be put back
    // here; otherwise the change made for one device would carry over to the next one selected.
    cbDistAllowed->show();
    cbDistAllowed->setEnabled(true);
    SetShown({lbLDist, cbLDist, btnLEDSetup}, false);
    edDist->setEnabled(!MfSwitches().IsStudyMode());
    // This is cleared before the switch because cbDistAllowedClick and LoadStimulusSettings both
    // branch on it; only the LED branch sets it again.
    FLedProfileMode = false;
    SetShown({lbCRTZoom, edCRTZoom, lbFOV}, false);
    SetShown({edDist, lbDist, cvFixSel, gbPattern, ResGrp, lbDistCentre}, true);
    ConnectFixSelClick(true);
    edFixSize->setEnabled(true);
    SetShown({edCombDiff, lbCombDiff}, true);
    btnEditFixText->hide();
    gbFixation->show();
    FTypeButtons->button(int(TFixType::Text))->show();
    cbEnumerate->setEnabled(true);
    cbEnumerate->setText(TranslateText(QStringLiteral("Show Numbers")));
    cbEnumerate->show();
    cbEdgeEnbl->setText(TranslateText(QStringLiteral("Show Edges")));
    cbEdgeEnbl->show();
    SetShown({lbBlitz, cbBlitz, lbFreq, edFreq}, false);
    if (cvTests->CombType() != ct2D) cvTests->SetCombType(ct2D);

    // A name that is not found gives flag 0: the record keeps its previous device and the switch
    // takes the default branch.
    const TMfStimKind *kind = FindMfStimKind(name);
    const bool locked = MfSwitches().LockedMode;
    const uint16_t flag = kind ? kind->Flag : 0;
    if (kind) FRawData->StimBlock.SetDevice(flag);
    const auto forceResolution = [this](int Item) {
        ResButtons->button(Item)->setChecked(true);
        ResGrp->hide();
    };
    // The distortion is fixed by checking the hidden box and putting 4 into the field. This
    // changes widgets only, so the branches call cbDistAllowedClick afterwards to pass the value
    // to the field view and the recording.
    const auto fixedDistortion = [this] {
        cbDistAllowed->hide();
        cbDistAllowed->setChecked(true);
        edDist->setText(QStringLiteral("4"));
    };
    switch (flag) {
    case 0x0010:
        FHwCtrl->SetHraTrigger();
        SetViewGeometryEnabled(false);
        break;
    case 0x0020:
        FHwCtrl->SetHraTrigger();
        SetShown({lbHRAOffs, edHRAOffs}, true);
        SetViewGeometryEnabled(false);
        break;
    case 0x0100:
        FHwCtrl->SetInternalTrigger();
        CheckStimulatorVersion(kRequiredStimulusVersion, name, true);
        SetViewGeometryEnabled(true);
        cvTests->SetCombType(ctDart);
        cvFixSel->hide();
        forceResolution(kDartboardResolution);
        lbDistCentre->hide();
        SetShown({edCombDiff, lbCombDiff}, false);
        cbDistAllowed->setEnabled(false);
        cbDistAllowed->setChecked(false);
        // The direct call carries the unchecked box through: the field view and the recording get
        // distortion 1.0 and DistortionEnabled is stored as 0.
        cbDistAllowedClick(nullptr);
        btnEditFixText->setVisible(!locked);
        break;
    case 0x000F:
        FHwCtrl->SetInternalTrigger();
        CheckStimulatorVersion(kRequiredStimulusVersion, name, true);
        SetViewGeometryEnabled(true);
        btnEditFixText->setVisible(!locked);
        SetShown({lbCRTZoom, edCRTZoom, lbFOV}, true);
        break;
    case 0x0080:
        FHwCtrl->SetStimDevice();
        SetViewGeometryEnabled(false);
        lbDistCentre->hide();
        edFixSize->setEnabled(false);
        FTypeButtons->button(int(TFixType::Text))->hide();
        cbEnumerate->setText(TranslateText(QStringLiteral("Pattern for Test")));
        cbEdgeEnbl->hide();
        SetShown({edCombDiff, lbCombDiff}, false);
        fixedDistortion();
        // With the LED operation mode the distortion comes from a selected profile, so the field
        // is locked and the profile list is shown in its place. The flag must be set before
        // cbDistAllowedClick runs below, as that handler would otherwise enable the field again.
        if (IsMfOpModeSet(MfOp::CmdLED)) {
            SetShown({lbLDist, cbLDist}, true);
            btnLEDSetup->setVisible(!locked);
            edDist->setEnabled(false);
            FLedProfileMode = true;
            cvFixSel->show();
            // Clicks on the field view are disconnected for this mode; the common reset above
            // connects them again at the next device selection.
            ConnectFixSelClick(false);
        } else {
            CheckStimulatorVersion(kRequiredStimulusVersion, name, false);
            cvFixSel->hide();
        }
        cbDistAllowedClick(nullptr);
        SetShown({lbBlitz, cbBlitz, lbFreq, edFreq}, true);
        break;
    case 0x0040:
        FHwCtrl->SetStimDevice();
        SetViewGeometryEnabled(false);
        SetShown({gbFixation, cvFixSel, gbPattern}, false);
        cvTests->SetCombType(ctGF1);
        forceResolution(kGanzfeldResolution);
        break;
    case 0x0200:
        FHwCtrl->SetStimDevice();
        SetViewGeometryEnabled(false);
        SetShown({cbEnumerate, cbEdgeEnbl, edCombDiff, lbCombDiff}, false);
        fixedDistortion();
        SetShown({edDist, lbDist}, false);
        // Although the field and its label are hidden here, the value 4 still has to reach the
        // field view and the recording.
        cbDistAllowedClick(nullptr);
        SetShown({lbBlitz, cbBlitz, lbFreq, edFreq}, true);
        SetShown({gbFixation, cvFixSel}, false);
        forceResolution(kGanzfeldResolution);
        break;
    default: break;
    }
    // This follows the switch because the branches set FViewGeometryEnabled. The default branch
    // does not, so there the state of the previous device still counts.
    edEyeDist->setEnabled(FViewGeometryEnabled && !GeneralData().SLOEnabled);
    const bool colours = flag == 0x000F || flag == 0x0100 || IsSloOrHra(flag);
    btnColorDlg->setVisible(colours && !locked);

    // Loading comes after the switch, since LoadStimulusSettings reads the device in the recording
    // and FLedProfileMode, and its values replace the provisional ones set by the branches.
    LoadModeSettings();
    LoadStimulusSettings();

    const TMfMode &mode = ModeGen().CurrentMode();
    const bool patternMode = (mode.Code & MfCode::Pattern) != 0;
    // The test is on the low four bits of the device: 0x000F gives a nonzero result and allows the
    // pattern list, while 0x0100 or 0x0080 gives 0 and hides it.
    const bool hexagons = (FRawData->StimBlock.Device() & 0x000F) != 0;
    SetShown({cbPattern, lbPattern}, patternMode && hexagons);
    SetShown({cbPatternType, lbPatternType}, patternMode && !IsMfOpModeSet(MfOp::CmdERG));
    ApplySampleRateMaximum();
    btnColorDlg->setEnabled(true);
}

// Selects the device named in the mode section and tells the caller whether the stimulus settings
// still need loading. False means cbDeviceSelChange has run and loaded them already; true means
// the selection was left as it stood.
bool TfmMeasure::SelectStoredStimDevice()
{
    if (FModeSection.isEmpty()) return true;
    // The fallback name is used when the section has no StimDev key. If it is not in the list
    // either, the first entry is taken further down.
    const QString fallback = FRawData->StimBlock.Device() == StimProg::DartboardDevice
                                 ? QStringLiteral("Monitor Dartboard")
                                 : QStringLiteral("?");
    const QString name = SettingsSource().ReadString(FModeSection, kStimDev, fallback);
    if (name != cbDeviceSel->currentText()) {
        const int index = cbDeviceSel->findText(name);
        // The signal is blocked because the handler is called by hand just below, with a Sender
        // chosen here.
        const QSignalBlocker blocker(cbDeviceSel);
        if (index >= 0) {
            cbDeviceSel->setCurrentIndex(index);
            // While defaults are being loaded a real Sender is passed, which makes the handler
            // store the device name; otherwise null keeps the stored name untouched.
            cbDeviceSelChange(LoadingDefaults() ? cbDeviceSel : nullptr);
            return false;
        }
        // An unknown name clears the selection, which sends control into the next block, where the
        // first entry is picked. With an empty list that block is skipped and the result is true.
        cbDeviceSel->setCurrentIndex(-1);
    }
    if (cbDeviceSel->count() > 0 && cbDeviceSel->currentIndex() < 0) {
        {
            const QSignalBlocker blocker(cbDeviceSel);
            cbDeviceSel->setCurrentIndex(0);
        }
        cbDeviceSelChange(nullptr);
        return false;
    }
    return true;
}

// The decision is left to StimVersionWarning, and an empty text means there is nothing to report.
// The message does not stop the device selection, which continues after it.
void TfmMeasure::CheckStimulatorVersion(uint16_t Required, const QString &Name, bool UpdateSteps)
{
    const QString warning = StimVersionWarning(FStimRecord.Version, Required, Name, UpdateSteps);
    if (!warning.isEmpty()) ShowMessageText(warning);
}

// Fills the page from SettingsSource, in most cases by setting a control with its signals blocked
// and then calling its handler once with a null Sender. The handler writes the accepted value to
// the ProgIni section, so values read from another source end up there too, and the null Sender
// keeps several handlers from reporting a user change.
void TfmMeasure::LoadStimulusSettings()
{
    if (FStimSection.isEmpty()) return;
    TGeneralData &config = GeneralData();
    TExtInifile &source = SettingsSource();
    const bool defaults = LoadingDefaults();

    // The line offset belongs to the system configuration, not to the device section. A value
    // beyond the limit in either direction becomes 0 and the result is written back, so an
    // out-of-range entry does not survive the load. Without a SysIni the offset is 0.
    int hra = config.SysIni ? config.SysIni->ReadInteger(QStringLiteral("HRASLO"), QStringLiteral("HRALine"), 0) : 0;
    if (std::abs(hra) > kMaxHraLineOffset) hra = 0;
    if (config.SysIni) config.SysIni->WriteInteger(QStringLiteral("HRASLO"), QStringLiteral("HRALine"), hra);
    FHraLine = hra;
    {
        const QSignalBlocker blocker(edHRAOffs);
        edHRAOffs->setText(QString::number(hra));
    }

    // While defaults are being loaded these three boxes are turned off whatever the source holds.
    cbStillBio->setChecked(!defaults && source.ReadBool(FStimSection, QStringLiteral("StillBio"), false));
    cbEnumerate->setChecked(!defaults && source.ReadBool(FStimSection, QStringLiteral("Enumerate"), false));
    cbEdgeEnbl->setChecked(!defaults && source.ReadBool(FStimSection, QStringLiteral("EdgeEnabled"), false));
    cbStillBioClick(nullptr);
    cbEnumerateClick(nullptr);
    cbEdgeEnblClick(nullptr);

    {
        const int flash = source.ReadInteger(FStimSection, QStringLiteral("FlashLength"), 2);
        const QSignalBlocker blocker(cbBlitz);
        // An index outside the list falls back to row 2, or to the last row of a shorter list. A
        // stored 9 gives row 2 in a list of five, and row min(2, 1) = 1 in a list of two.
        cbBlitz->setCurrentIndex(flash >= 0 && flash < cbBlitz->count() ? flash : std::min(2, cbBlitz->count() - 1));
    }

    // The entry "1" is not offered in ERG mode. It is removed before the stored pattern is looked
    // up because the removal shifts the rows behind it; on a later load findText gives -1 and
    // nothing more is removed.
    if (IsMfOpModeSet(MfOp::CmdERG)) {
        const int flash = cbPattern->findText(QStringLiteral("1"));
        if (flash >= 0) cbPattern->removeItem(flash);
    }
    {
        const QSignalBlocker blocker(cbPattern);
        // IdxPatt holds the text of the entry, not its row, so the lookup still works when the
        // list is shorter. A text that is not found selects the second row.
        const int item =
            cbPattern->findText(source.ReadString(FStimSection, QStringLiteral("IdxPatt"), QStringLiteral("2")));
        cbPattern->setCurrentIndex(item >= 0 ? item : 1);
    }
    cbPatternChange(nullptr);
    {
        const QSignalBlocker blocker(cbPatternType);
        const int item = cbPatternType->findText(
            source.ReadString(FStimSection, QStringLiteral("IdxPattType"), QStringLiteral("0")));
        // A text that is not found gives -1, which is raised to the first row.
        cbPatternType->setCurrentIndex(std::max(item, 0));
    }
    cbPatternTypeChange(nullptr);

    const bool patternMode = (ModeGen().CurrentMode().Code & MfCode::Pattern) != 0;
    {
        // The comb difference defaults to 5 in pattern mode and to 0 in the other modes.
        const QSignalBlocker blocker(edCombDiff);
        edCombDiff->setText(source.ReadString(FStimSection, QStringLiteral("CombDiff"),
                                              patternMode ? QStringLiteral("5") : QStringLiteral("0")));
    }
    edCombDiffChange(nullptr);

    // The time shift is kept in ProgIni in one of two general sections, so it is shared by the
    // devices instead of belonging to one. gbTimeShiftExit picks the section in the same way; the
    // two must stay in step.
    if (TExtInifile *prog = config.ProgIni) {
        const QString section = config.SLOEnabled ? QStringLiteral("SLO_Stimulator") : QStringLiteral("Stimulator");
        const QSignalBlocker blocker(cbTimeShift);
        cbTimeShift->setCurrentIndex(TimeShiftItem(prog->ReadInteger(section, QStringLiteral("ShiftMode"), 0)));
        edTimeShift->setText(prog->ReadString(section, QStringLiteral("Shift"), QStringLiteral("10")));
        edTimeShift->setVisible(cbTimeShift->currentIndex() >= 1);
    }

    // The fixation type is loaded here, ahead of LoadFixationPosition at the end, which reads it
    // back through SelectedFixType.
    LoadFixationSettings(source);

    const uint16_t kind = FRawData->StimBlock.Device();
    // In LED profile mode the stored Distortion and DistortionEnabled keys are not read;
    // cbLDistChange takes the value from the chosen profile.
    if (FLedProfileMode) {
        cbDistAllowed->setChecked(true);
        cbDistAllowed->setEnabled(false);
        edDist->setEnabled(false);
        {
            const QSignalBlocker blocker(cbLDist);
            const int item = cbLDist->findText(source.ReadString(FStimSection, QStringLiteral("LEDDist"), QString()));
            // A missing profile falls back to the first one, and an empty list to no selection.
            cbLDist->setCurrentIndex(item >= 0 ? item : (cbLDist->count() > 0 ? 0 : -1));
        }
        cbLDistChange(nullptr);
    } else {
        {
            const QSignalBlocker blocker(edDist);
            edDist->setText(
                FormatFloat(QStringLiteral("0.0"), source.ReadFloat(FStimSection, QStringLiteral("Distortion"), 4.0)));
        }
        // The dartboard is never distorted: its stimulator kind keeps the box off.
        if (kind != StimProg::DartboardDevice) {
            cbDistAllowed->setEnabled(true);
            cbDistAllowed->setChecked(
                source.ReadBool(FStimSection, QStringLiteral("DistortionEnabled"), !IsSloOrHra(kind)));
        }
        // One call applies the field and the box together: a checked box passes on the number just
        // loaded, an unchecked one passes 1.0.
        cbDistAllowedClick(nullptr);
    }

    LoadFixationPosition(source);
}

// SelectStoredStimDevice loads the settings itself when it changes the device, so they are loaded
// here only when it reports that it did not. This avoids a second pass over the handlers.
void TfmMeasure::InitStimulusPage()
{
    if (SelectStoredStimDevice()) LoadStimulusSettings();
    cbFixBlink->setChecked(false);
    if (MfSwitches().UseHra2 || GeneralData().SLOEnabled) {
        cvFixSel->SetMirroredVertical(true);
        cvTests->SetMirroredVertical(true);
    }
}

// Offers each section of the profile file except Info. Without a file or any profile a single
// entry "1" stands in, so the list is never left empty. The first row ends up selected, and
// LoadStimulusSettings then picks the stored profile.
void TfmMeasure::FillLedProfiles()
{
    const QSignalBlocker blocker(cbLDist);
    cbLDist->clear();
    if (FLedProfiles) {
        QStringList sections;
        FLedProfiles->ReadSections(sections);
        for (const QString &section : sections)
            if (section != QLatin1String("Info")) cbLDist->addItem(section);
    }
    if (cbLDist->count() == 0) cbLDist->addItem(QStringLiteral("1"));
    cbLDist->setCurrentIndex(0);
}

// Pattern options.

void TfmMeasure::cbPatternChange(QObject *Sender)
{
    // No selection has no number to store. Otherwise the number shown in the entry is written, not
    // its row, which matches the lookup by text in the loader.
    if (cbPattern->currentIndex() < 0) return;
    const int n = cbPattern->currentText().toInt();
    WriteStimKey(QStringLiteral("IdxPatt"), QString::number(n));
    lbPattern->setText(TranslateText(PatternLabel(n)));
    if (Sender) CriticalSettingChanged();
}

// Works like cbPatternChange: the number in the entry is stored, and only a call with a Sender
// counts as a critical change.
void TfmMeasure::cbPatternTypeChange(QObject *Sender)
{
    if (cbPatternType->currentIndex() < 0) return;
    const int t = cbPatternType->currentText().toInt();
    lbPatternType->setText(TranslateText(PatternTypeLabel(t)));
    WriteStimKey(QStringLiteral("IdxPattType"), QString::number(t));
    if (Sender) CriticalSettingChanged();
}

// Runs while the user is typing, so an unfinished or out-of-range entry is ignored without a
// message and the key keeps its last good value. The range message is left to edCombDiffExit.
void TfmMeasure::edCombDiffChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    int value = 0;
    if (!TryStrToInt(edCombDiff->text().trimmed(), value) || value < 0 || value > kMaxCombDiff) return;
    WriteStimKey(QStringLiteral("CombDiff"), QString::number(value));
    MarkFieldEdit();
}

void TfmMeasure::edCombDiffExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The range check comes first, so a rejected value never raises the change; a field left
    // without a pending edit does not raise it either.
    if (CheckIntEditRange(edCombDiff, 0, kMaxCombDiff, QStringLiteral("Comb Diff (%)")) && FFieldEditPending)
        CriticalSettingChanged();
}

// Here the row itself is stored, unlike the pattern lists, so inserting or reordering entries
// would change the meaning of stored values.
void TfmMeasure::cbBlitzChange(QObject *Sender)
{
    WriteStimKey(QStringLiteral("FlashLength"), QString::number(cbBlitz->currentIndex()));
    if (Sender) CriticalSettingChanged();
}

// The Sender is ignored, so the loader's call also writes the key and reports a change, but
// through SettingChanged and not the critical variant.
void TfmMeasure::cbStillBioClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    WriteStimKey(QStringLiteral("StillBio"), Bool(cbStillBio->isChecked()));
    SettingChanged();
}

void TfmMeasure::cbEdgeEnblClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    WriteStimKey(QStringLiteral("EdgeEnabled"), Bool(cbEdgeEnbl->isChecked()));
    SettingChanged();
}

void TfmMeasure::cbEnumerateClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    WriteStimKey(QStringLiteral("Enumerate"), Bool(cbEnumerate->isChecked()));
    SettingChanged();
}

void TfmMeasure::cbFixBlinkClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    WriteStimKey(QStringLiteral("FixBlinking"), Bool(cbFixBlink->isChecked()));
    SettingChanged();
}

// Distortion.

double TfmMeasure::DistortionValue() const
{
    double value = 0;
    // Text that is not a number counts as 1.0, the same value that cbDistAllowedClick uses for an
    // unchecked box.
    if (!TryStrToFloat(edDist->text().trimmed(), value)) return 1.0;
    return value;
}

// Accepts the typed distortion when the field is left. The value goes to the field view, the
// recording, the cycle count and the section, and is then reported as a critical change.
void TfmMeasure::edDistExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    double value = 0;
    // The range is written as a negated test so that NaN is refused as well, since both
    // comparisons are false for it. The focus then returns to the field and nothing is stored.
    if (!TryStrToFloat(edDist->text().trimmed(), value) || !(value >= kMinDistortion && value <= kMaxDistortion)) {
        edDist->setFocus();
        return;
    }
    // The comparison is made in float because the view holds a float: a typed 4.1 as a double
    // would differ from the same number after rounding to float, and each exit would look like a
    // change.
    if (float(value) == cvFixSel->Distortion()) return;
    cvFixSel->SetDistortion(float(value));
    FRawData->StimBlock.SetDistortion(float(value));
    lbProposedCycles->setText(QString::number(ProposedCycleCount()));
    if (TExtInifile *ini = StimIni())
        ini->WriteFloatF(FStimSection, QStringLiteral("Distortion"), value, TFloatFormat::ffFixed, 4, 2);
    CriticalSettingChanged();
}

void TfmMeasure::cbDistAllowedClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The field can be edited only when the box is checked, no LED profile supplies the value and
    // study mode is off.
    edDist->setEnabled(cbDistAllowed->isChecked() && !FLedProfileMode && !MfSwitches().IsStudyMode());
    // The old value has to be read before SetDistortion replaces it, because it decides whether
    // the change is critical. With 4 in the field, checking the box goes from 1.0 to 4.0 and is
    // reported; a repeated call with 4.0 is not.
    const float before = cvFixSel->Distortion();
    const float value = cbDistAllowed->isChecked() ? float(DistortionValue()) : 1.0f;
    cvFixSel->SetDistortion(value);
    FRawData->StimBlock.SetDistortion(value);
    lbProposedCycles->setText(QString::number(ProposedCycleCount()));
    WriteStimKey(QStringLiteral("DistortionEnabled"), Bool(cbDistAllowed->isChecked()));
    if (value != before) CriticalSettingChanged();
}

// Takes the distortion from the chosen profile, or 1 when there is no profile file or no Dist key.
// The text is put into the field first because DistortionValue parses it from there.
void TfmMeasure::cbLDistChange(QObject *Sender)
{
    const QString profile = cbLDist->currentText();
    WriteStimKey(QStringLiteral("LEDDist"), profile);
    const QString dist = FLedProfiles ? FLedProfiles->ReadString(profile, QStringLiteral("Dist"), QStringLiteral("1"))
                                      : QStringLiteral("1");
    edDist->setText(dist);
    // The field view and the recording take the profile's distortion as the stimulator does.
    const float value = float(DistortionValue());
    cvFixSel->SetDistortion(value);
    FRawData->StimBlock.SetDistortion(value);
    if (Sender) CriticalSettingChanged();
}

void TfmMeasure::btnLEDSetupClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (!FLedProfiles) return;
    TfmLEDDist dialog(this);
    // The dialog borrows the profile file; the form keeps ownership, and the dialog ends with this
    // method.
    dialog.SetProfileFile(FLedProfiles.get());
    dialog.Execute();
    FillLedProfiles();
    if (dialog.Changed()) CriticalSettingChanged();
}

// HRA line offset, time shift and CRT zoom.

void TfmMeasure::edHRAOffsChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    int value = 0;
    // Half-typed input such as a lone minus sign is not a number and is skipped, as is an offset
    // beyond the limit. FHraLine then keeps the last valid value.
    if (!TryStrToInt(edHRAOffs->text().trimmed(), value) || std::abs(value) > kMaxHraLineOffset) return;
    if (value != FHraLine) {
        FHraLine = value;
        WriteStimKey(QStringLiteral("HRALineOffset"), QString::number(value));
        // The loader reads the offset from the system configuration: keep it there as well.
        if (TExtInifile *sys = GeneralData().SysIni)
            sys->WriteInteger(QStringLiteral("HRASLO"), QStringLiteral("HRALine"), value);
    }
    MarkFieldEdit();
}

void TfmMeasure::edHRAOffsExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (CheckIntEditRange(edHRAOffs, -kMaxHraLineOffset, kMaxHraLineOffset, QStringLiteral("HRA Line Offset")) &&
        FFieldEditPending)
        CriticalSettingChanged();
}

// This only shows or hides the shift field; row 0 hides it. Nothing is stored until
// gbTimeShiftExit runs.
void TfmMeasure::cbTimeShiftChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    edTimeShift->setVisible(cbTimeShift->currentIndex() >= 1);
}

// Stores mode and shift together when the group is left. The shift is written as the text stands,
// without a range check.
void TfmMeasure::gbTimeShiftExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    TGeneralData &config = GeneralData();
    TExtInifile *prog = config.ProgIni;
    if (!prog) return;
    const QString section = config.SLOEnabled ? QStringLiteral("SLO_Stimulator") : QStringLiteral("Stimulator");
    prog->WriteInteger(section, QStringLiteral("ShiftMode"), cbTimeShift->currentIndex());
    prog->WriteString(section, QStringLiteral("Shift"), edTimeShift->text());
}

void TfmMeasure::edCRTZoomExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    int zoom = FCrtZoom;
    if (!TryStrToInt(edCRTZoom->text().trimmed(), zoom)) zoom = FCrtZoom;
    // A zoom outside the limits is dropped and the field shows the value in force again.
    if (zoom < kMinCrtZoom || zoom > kMaxCrtZoom) {
        edCRTZoom->setText(QString::number(FCrtZoom));
        return;
    }
    if (zoom == FCrtZoom) return;
    FCrtZoom = zoom;
    if (TExtInifile *sys = GeneralData().SysIni)
        sys->WriteInteger(QStringLiteral("CRT"), QStringLiteral("SLOZoom"), zoom);
    // The eye distance itself is unchanged; it is set again after FCrtZoom has its new value.
    SetEyeDistance(FEyeDistance);
    SettingChanged();
}

// The calibration screen.

void TfmMeasure::sbCalibrateClick(QObject *Sender)
{
    // The button has already toggled when this runs, so an unchecked state means the user wants
    // the pattern to end, and the normal stop handler does that.
    if (!sbCalibrate->isChecked()) {
        sbCalibrate->setText(TranslateText(QStringLiteral("Show Calibration Pattern")));
        btnStopClick(Sender);
        return;
    }
    // Starting the pattern needs the user's consent to stop. On refusal the button is released
    // again with its signals blocked, so that this raises no further signal.
    if (!ConfirmStop(TranslateText(QStringLiteral("Showing Test screen")))) {
        const QSignalBlocker blocker(sbCalibrate);
        sbCalibrate->setChecked(false);
        return;
    }
    WriteDebugLine(kLogADU, QStringLiteral("Acquire (calibrate"));
    // The session is marked as running before the test screen command goes out.
    FSession->SetState(TAcqState::asRunning);
    SendStimCommand(StimCmd::TestScreen, StimCmd::Ack, nullptr, 0, 0);
    sbCalibrate->setText(TranslateText(QStringLiteral("Stop Calibration")));
}

} // namespace mfwindows
