// The Stimulus page (colours, grey levels, pattern, edges, numbers, dark biosignal, fixation,
// time shift), the dark segments of the Tests page and the eye.

#include "perimetry/measure/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/range_checks.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "devices/pattern/stim_colors_form.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/windows/acquisition/core/stimulus_rules.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/core/stim_download.h"
#include "perimetry/startup/program_switches.h"
#include "platform/delphi/format.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace perimetry {

namespace {
// The limit holds in both directions, and an offset beyond it is dropped to 0 rather than cut to
// the limit.
constexpr int kMaxHraLineOffset = 100;
// Multiplying a grey level by this copies it into the three colour bytes: 128 (0x80) becomes
// 0x808080.
constexpr uint32_t kGreyStep = 0x010101;

// Reads the lowest byte, which Paint() treats as red. For a grey that is the level itself, while
// for a true colour it is just the red part, so 0x0000FF shows as 255.
QString GrayText(TColor Color)
{
    return QString::number(Color & 0xFF);
}

// TColor keeps red in the lowest byte and blue in the third, so the bytes are taken apart by hand
// instead of being passed to QColor as one number. The text turns black above lightness 128 and
// white otherwise, to stay readable on the panel.
void Paint(QLabel *Panel, TColor Color)
{
    QPalette palette = Panel->palette();
    const QColor colour(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, colour.lightness() > 128 ? Qt::black : Qt::white);
    Panel->setPalette(palette);
}
} // namespace

// The settings are loaded only once a stimulator is selected. Blinking starts switched off in
// either case; LoadStimulusSettings() does not read the stored FixBlinking value.
void TfmMeasure::InitStimulusPage()
{
    if (SelectStimDevice()) LoadStimulusSettings();
    cbFixBlink->setChecked(false);
}

// Values come from SettingsSource() and most go straight back through the WriteProg functions,
// either here or in the handlers called below, so corrected and default values get stored too. It
// needs the monitor section to be known and FViewAngle to be set, because the fixation size is
// checked against it.
void TfmMeasure::LoadStimulusSettings()
{
    if (FMonitorSection.isEmpty() || !GeneralData().ProgIni) return;
    TExtInifile &src = SettingsSource();
    const QString &section = FMonitorSection;
    // The HRA line offset, kept within its limits.
    FHraLineOffset = src.ReadInteger(section, QStringLiteral("HRALineOffset"), 0);
    // A stored 150 becomes 0, not 100.
    if (FHraLineOffset < -kMaxHraLineOffset || FHraLineOffset > kMaxHraLineOffset) FHraLineOffset = 0;
    WriteProgInteger(section, QStringLiteral("HRALineOffset"), FHraLineOffset);
    // The box's own visibility: the pages not shown hide it too.
    cbColored->setChecked(!cbColored->isHidden() && cbColored->isEnabled() &&
                          src.ReadBool(section, QStringLiteral("Colored"), true));
    // The colours are read before the colour mode shows them.
    FColorL = TColor(src.ReadInteger(section, QStringLiteral("ColorL"), 0xFFFFFF));
    FColorD = TColor(src.ReadInteger(section, QStringLiteral("ColorD"), 0));
    FColorB = TColor(src.ReadInteger(section, QStringLiteral("ColorB"), 0));
    // The default 255 is 0x0000FF, which is pure red in this byte order.
    FColorF = TColor(src.ReadInteger(section, QStringLiteral("ColorF"), 255));
    WriteProgInteger(section, QStringLiteral("ColorL"), int(FColorL));
    WriteProgInteger(section, QStringLiteral("ColorD"), int(FColorD));
    WriteProgInteger(section, QStringLiteral("ColorB"), int(FColorB));
    WriteProgInteger(section, QStringLiteral("ColorF"), int(FColorF));
    ShowColors();
    // Called directly because setChecked() emits nothing when the state stays the same, and the
    // panels must match the box in either case.
    cbColoredClick();
    // The stimulus check boxes; defaults leave them off.
    const bool fromIni = !ReadingDefaults();
    // When defaults are being read the source is not asked at all, and the handlers below then
    // store the cleared boxes.
    cbStillBio->setChecked(fromIni && src.ReadBool(section, QStringLiteral("StillBio"), false));
    cbEnumerate->setChecked(fromIni && src.ReadBool(section, QStringLiteral("Enumerate"), false));
    cbEdgeEnbl->setChecked(fromIni && src.ReadBool(section, QStringLiteral("EdgeEnabled"), false));
    cbStillBioClick();
    cbEnumerateClick();
    cbEdgeEnblClick();
    // The pattern.
    {
        const QSignalBlocker quiet(cbPattern);
        const int index = cbPattern->findText(src.ReadString(section, QStringLiteral("IdxPatt"), QStringLiteral("2")));
        // A stored pattern that the list does not offer falls back to the second entry.
        cbPattern->setCurrentIndex(index >= 0 ? index : 1);
    }
    // The null sender marks a loaded value: label and stored text are updated, but no critical
    // change is reported.
    cbPatternChange(nullptr);
    {
        const QSignalBlocker quiet(cbPatternType);
        const int index =
            cbPatternType->findText(src.ReadString(section, QStringLiteral("IdxPattType"), QStringLiteral("0")));
        cbPatternType->setCurrentIndex(std::max(index, 0));
    }
    cbPatternTypeChange(nullptr);
    // The saved values, else those of the older sections "5" (PATT modes) and "0".
    TExtInifile *ini = GeneralData().ProgIni;
    // Each key is looked up on its own, so the mode may come from the current section while the
    // shift still comes from the older one. Both are read from ProgIni itself, not through
    // SettingsSource().
    const QString saved = TimeShiftSection();
    const QString older = (FRawData->GetModeCode() & MfCode::Pattern) ? QStringLiteral("5") : QStringLiteral("0");
    const QString modeSection = ini->ValueExists(saved, QStringLiteral("ShiftMode")) ? saved : older;
    const QString shiftSection = ini->ValueExists(saved, QStringLiteral("Shift")) ? saved : older;
    // Unlike the line offset, this is cut to the nearest limit: 7 gives 2 and -1 gives 0.
    const int shiftMode = std::clamp(ini->ReadInteger(modeSection, QStringLiteral("ShiftMode"), 0), 0, 2);
    {
        const QSignalBlocker quiet(cbTimeShift);
        cbTimeShift->setCurrentIndex(shiftMode);
    }
    edTimeShift->setText(ini->ReadString(shiftSection, QStringLiteral("Shift"), QStringLiteral("10")));
    // Mode 0 needs no shift value, so the panel with the edit is hidden.
    paTimeShift->setVisible(shiftMode > 0);
    // The fixation mark.
    const int type = int(
        mfwindows::FixTypeNames().indexOf(src.ReadString(section, QStringLiteral("FixType"), QStringLiteral("Cross"))));
    {
        const QSignalBlocker quiet(FTypeButtons);
        // An unknown name gives index -1, which becomes the first type; a button with id 0 must
        // therefore exist.
        FTypeButtons->button(std::max(type, 0))->setChecked(true);
    }
    rgFTypeClick();
    edFixSize->setText(
        FloatToStrF(src.ReadFloat(section, QStringLiteral("FixSize"), 1.0), TFloatFormat::ffGeneral, 5, 0));
    // A stored size above the view angle is replaced by 1 here.
    edFixSizeChange();
}

// Loading and saving both use this name, so they must go through it to meet in the same section.
QString TfmMeasure::TimeShiftSection() const
{
    return ProgramSwitches().SLOOption ? QStringLiteral("SLO_Stimulator") : QStringLiteral("Stimulator");
}

void TfmMeasure::ShowColors()
{
    Paint(lbLc, FColorL);
    Paint(lbDc, FColorD);
    Paint(lbBc, FColorB);
    Paint(lbFc, FColorF);
    // Filling the edits must not look like typing, so their change signals are held back until the
    // function ends.
    const QSignalBlocker q1(edLight), q2(edDark), q3(edBK), q4(edFixGray);
    edLight->setText(GrayText(FColorL));
    edDark->setText(GrayText(FColorD));
    edBK->setText(GrayText(FColorB));
    edFixGray->setText(GrayText(FColorF));
}

// Swaps the colour panel for the grey edits or back. The four colours themselves are kept, so
// switching to grey shows their lowest bytes without altering them until an edit is changed.
void TfmMeasure::cbColoredClick()
{
    const bool colored = cbColored->isChecked();
    paCols->setVisible(colored);
    btnColorDlg->setEnabled(colored);
    paGrayEdits->setVisible(!colored);
    if (!colored) ShowColors();
    WriteProgBool(FMonitorSection, QStringLiteral("Colored"), colored);
    CriticalSettingChanged();
}

void TfmMeasure::btnColorDlgClick()
{
    if (!btnColorDlg->isEnabled()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmStimColors dialog(this);
    dialog.SetLightColor(FColorL);
    dialog.SetDarkColor(FColorD);
    dialog.SetBackgroundColor(FColorB);
    dialog.SetFixationColor(FColorF);
    QApplication::restoreOverrideCursor();
    // Cancelling, or accepting without a change, leaves the colours and the stored values
    // untouched.
    if (RunModal(dialog) != QDialog::Accepted || !dialog.ColorsChanged()) return;
    FColorL = dialog.GetLightColor();
    FColorD = dialog.GetDarkColor();
    FColorB = dialog.GetBackgroundColor();
    FColorF = dialog.GetFixationColor();
    WriteProgInteger(FMonitorSection, QStringLiteral("ColorL"), int(FColorL));
    WriteProgInteger(FMonitorSection, QStringLiteral("ColorD"), int(FColorD));
    WriteProgInteger(FMonitorSection, QStringLiteral("ColorB"), int(FColorB));
    WriteProgInteger(FMonitorSection, QStringLiteral("ColorF"), int(FColorF));
    ShowColors();
    CriticalSettingChanged();
}

void TfmMeasure::edFixGrayChange()
{
    FEditChanged = true;
}

// Shared by the four grey edits, told apart by their tag property. Returns false for a value
// outside 0 to 255; unchanged text is accepted without storing anything.
bool TfmMeasure::edLightExit(QLineEdit *Edit)
{
    if (!CheckIntEditRange(Edit, 0, 255, TranslateText(QStringLiteral("Gray Value")))) return false;
    if (!FEditChanged) return true;
    CriticalSettingChanged();
    const TColor color = TColor(Edit->text().trimmed().toInt()) * kGreyStep;
    // The tag indexes both this list and the targets below, so the two must keep the same order: 0
    // fixation, 1 light, 2 dark, 3 background.
    static const char *const keys[] = {"ColorF", "ColorL", "ColorD", "ColorB"};
    const int tag = Edit->property("tag").toInt();
    TColor *targets[] = {&FColorF, &FColorL, &FColorD, &FColorB};
    if (tag < 0 || tag > 3) return true;
    *targets[tag] = color;
    WriteProgInteger(FMonitorSection, QString::fromLatin1(keys[tag]), int(color));
    ShowColors();
    return true;
}

// A null Sender means the call comes from loading; the take-over of a stored examination passes
// the box itself, so its change counts like the operator's.
void TfmMeasure::cbPatternChange(QObject *Sender)
{
    if (cbPattern->currentIndex() < 0) return;
    const int number = cbPattern->currentText().toInt();
    WriteProgString(FMonitorSection, QStringLiteral("IdxPatt"), cbPattern->currentText());
    LabPattern->setText(TranslateText(mfwindows::PatternLabel(number)));
    if (Sender) CriticalSettingChanged();
}

void TfmMeasure::cbPatternTypeChange(QObject *Sender)
{
    // Without a selection the label is requested for type -1.
    const int type = cbPatternType->currentIndex() < 0 ? -1 : cbPatternType->currentText().toInt();
    lbPatternType->setText(TranslateText(mfwindows::PatternTypeLabel(type)));
    WriteProgString(FMonitorSection, QStringLiteral("IdxPattType"), cbPatternType->currentText());
    if (Sender) CriticalSettingChanged();
}

void TfmMeasure::cbStillBioClick()
{
    WriteProgBool(FMonitorSection, QStringLiteral("StillBio"), cbStillBio->isChecked());
    SettingChanged();
}

void TfmMeasure::cbEnumerateClick()
{
    WriteProgBool(FMonitorSection, QStringLiteral("Enumerate"), cbEnumerate->isChecked());
    SettingChanged();
}

void TfmMeasure::cbEdgeEnblClick()
{
    WriteProgBool(FMonitorSection, QStringLiteral("EdgeEnabled"), cbEdgeEnbl->isChecked());
    SettingChanged();
}

void TfmMeasure::cbFixBlinkClick()
{
    WriteProgBool(FMonitorSection, QStringLiteral("FixBlinking"), cbFixBlink->isChecked());
    SettingChanged();
}

void TfmMeasure::rgFTypeClick()
{
    // The button id serves as index into FixTypeNames() and as TFixType value, so buttons, names
    // and enum must share one order. With no button checked, id 0 is used.
    const int id = std::max(FTypeButtons->checkedId(), 0);
    WriteProgString(FMonitorSection, QStringLiteral("FixType"), mfwindows::FixTypeNames().at(id));
    const auto type = mfwindows::TFixType(id);
    // Only the dot and the cross have an adjustable size.
    edFixSize->setEnabled(type == mfwindows::TFixType::Dot || type == mfwindows::TFixType::Cross);
    SettingChanged();
}

// Input that is unreadable or outside 0.01 to the view angle is replaced by 1 at once, without a
// message. The size is stored with three decimals, so 2.5 is written as 2.500.
void TfmMeasure::edFixSizeChange()
{
    float size = 0;
    if (!ReadFloatFromControl(edFixSize, size, 0.01f, FViewAngle)) {
        const QSignalBlocker quiet(edFixSize);
        edFixSize->setText(QStringLiteral("1"));
        size = 1;
    }
    WriteProgString(FMonitorSection, QStringLiteral("FixSize"), FormatFloat(QStringLiteral("0.000"), size));
    FEditChanged = true;
}

bool TfmMeasure::edFixSizeExit()
{
    float size = 0;
    if (!CheckFloatInputTitled(edFixSize, TranslateText(QStringLiteral("View Angle")), size, 0.01f, FViewAngle))
        return false;
    if (FEditChanged) SettingChanged();
    return true;
}

// Returns false when the shift is not between 0 and kMaxTimeShiftMs. Mode and shift are stored
// only if an edit was marked as changed, and the mark is then cleared.
bool TfmMeasure::edTimeShiftExit()
{
    float shift = 0;
    if (!CheckFloatInputTitled(edTimeShift, TranslateText(QStringLiteral("Time Shift")), shift, 0, kMaxTimeShiftMs))
        return false;
    if (FEditChanged) gbTimeShiftExit();
    FEditChanged = false;
    return true;
}

// Writes to the current section, so the next load finds both keys there and no longer turns to the
// older sections.
void TfmMeasure::gbTimeShiftExit()
{
    const QString section = TimeShiftSection();
    WriteProgInteger(section, QStringLiteral("ShiftMode"), cbTimeShift->currentIndex());
    WriteProgString(section, QStringLiteral("Shift"), edTimeShift->text());
}

void TfmMeasure::InitTestsPage()
{
    pcSettings->setTabVisible(pcSettings->indexOf(tsTests), !ProgramSwitches().Locked);
    gb3DVECPs->hide();
    dvTest->SetViewMode(dvmBlank);
    dvTest->SetShowFlags({dsfColored, dsfNumbers, dsfOutlines});
    // Brings the dart view, the raw data and the channel names in line with the eye already chosen
    // in the box.
    cbEyeChange(nullptr);
}

// The selection of the view is the set of dark segments. A click toggles one of them; numbers
// outside 1 to 63 are ignored.
void TfmMeasure::dvTestSegClick(Qt::MouseButton Button, int Segment)
{
    Q_UNUSED(Button);
    if (Segment < 1 || Segment > 63) return;
    TDartSegSet dark = dvTest->Selected();
    dark.Contains(Segment) ? dark.Exclude(Segment) : dark.Include(Segment);
    dvTest->SetSelected(dark);
    CriticalSettingChanged();
}

void TfmMeasure::btnSelAllClick()
{
    dvTest->SelectAll();
    dvTest->update();
    CriticalSettingChanged();
}

void TfmMeasure::btnClrAllClick()
{
    dvTest->SetSelected(TDartSegSet());
    CriticalSettingChanged();
}

void TfmMeasure::cbEyeChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Index 1 is the left eye; anything else, even no selection, counts as right.
    const bool right = cbEye->currentIndex() != 1;
    dvTest->SetDartMode(EyeDartMode(right));
    FRawData->SetEye(right);
    ShowChannelNames();
    CriticalSettingChanged();
}

} // namespace perimetry
