// The program editor's stimulator pages: what their controls write into the step.

#include "fullfield/recording/editor/params_form.h"

#include "common/config/general_data.h"
#include "common/controls/radio_group.h"
#include "common/dialogs/quiet_selection.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/dialogs/setup_aep_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/stim_page_rules.h"
#include "fullfield/recording/editor/screen_stim_form.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {
// Section of the system ini file that btnHPFDefaultClick writes its four values to.
const QString kHPFSection = QStringLiteral("HPF");
// These three values select which list ListFlashPrograms returns. The first two are also stored as
// the step's Mode; kNidluxBackground is only used to request a list.
constexpr int kNidluxFlash = 0;
constexpr int kNidluxOnOff = 1;
constexpr int kNidluxBackground = 2;
} // namespace

void TfmParams::rgGFProgClick()
{
    // One rule for every program list: a blank entry selects the first.
    if (!paScreenStim) return;
    // Any sender other than rgFlash, including none, is treated as rgGFProg.
    TRadioGroup *group = sender() == rgFlash ? rgFlash : rgGFProg;
    // The page rule works on a button group, which is reached here through the list's first
    // button.
    paScreenStim->rgGFProgClick(group->Button(0)->group());
}

void TfmParams::rgFlashClick()
{
    // A direct call leaves sender() unchanged, so a click from rgFlash is still recognised as such
    // in rgGFProgClick.
    rgGFProgClick();
}

void TfmParams::cbBacklightChange()
{
    TTestSet *step = Step();
    // Changes made while Filling() holds are not user edits and must not be written back. An index
    // of -1 means nothing is selected and has no value to store.
    if (!step || Filling() || cbBacklight->currentIndex() < 0) return;
    step->BackLight = cbBacklight->currentIndex();
    MarkRecord();
    MarkChanged();
}

void TfmParams::cbFixOnClick()
{
    TTestSet *step = Step();
    if (!step) return;
    step->FixType = cbFixOn->isChecked() ? 1 : 0;
    MarkRecord();
    MarkChanged();
}

void TfmParams::cbCameraIRClick()
{
    TTestSet *step = Step();
    if (!step) return;
    step->GF_CameraIR = cbCameraIR->isChecked();
    MarkRecord();
    MarkChanged();
}

void TfmParams::cbDevModeChange()
{
    TTestSet *step = Step();
    if (!step || Filling() || cbDevMode->currentIndex() < 0) return;
    step->PatternLocation = cbDevMode->currentIndex();
    MarkRecord();
}

void TfmParams::gbMultiFlashExit()
{
    TTestSet *step = Step();
    if (!step) return;
    // Blank or non-numeric entries count as 0. The rules also need the step's plot time, and their
    // result goes to both the step and the edits, so the page shows what was stored.
    const TMultipleFlash flashes = ApplyMultipleFlashRules(
        StrToIntDef(edFlash2->text().trimmed(), 0), StrToIntDef(edFlash3->text().trimmed(), 0), step->PlotTime());
    step->Flash2 = flashes.Flash2;
    step->Flash3 = flashes.Flash3;
    edFlash2->setText(QString::number(flashes.Flash2));
    edFlash3->setText(QString::number(flashes.Flash3));
}

void TfmParams::rgExtSrcClick()
{
    TTestSet *step = Step();
    // With nothing selected the index is -1, which the cast to uint8_t would turn into 255.
    if (!step || rgExtSrc->ItemIndex() < 0) return;
    step->ExtSrc = uint8_t(rgExtSrc->ItemIndex());
    MarkRecord();
    MarkChanged();
}

void TfmParams::rgExtOutClick()
{
    TTestSet *step = Step();
    if (!step || rgExtOut->ItemIndex() < 0) return;
    step->ExtOut = uint8_t(rgExtOut->ItemIndex());
    MarkRecord();
    MarkChanged();
}

// Derives the pattern angle from the size and distance edits, then rewrites both edits with the
// values actually used. The record is marked only if the resulting seconds differ from the step's,
// so leaving a field untouched does not count as an edit.
void TfmParams::ComputeHPFAngle()
{
    TTestSet *step = Step();
    if (!step) return;
    const TPatternAngle angle = PatternAngleOfEntries(edHPFPatH->text(), edHPFDist->text());
    edHPFPatH->setText(QString::number(angle.Dimension));
    edHPFDist->setText(QString::number(angle.Distance));
    edHPFDeg->setText(QString::number(angle.Degrees));
    edHPFMin->setText(QString::number(angle.Minutes));
    if (step->PatternSecs == angle.Seconds) return;
    step->PatternSecs = angle.Seconds;
    MarkRecord();
    MarkChanged();
}

void TfmParams::edHPFDistExit()
{
    // The distance is kept on the master step and handed on by CopyMasterSettings, unlike the
    // angle, which belongs to the current step.
    TTestSet *master = FRecord ? FRecord->GetMasterStep() : nullptr;
    if (!master) return;
    const int distance = PatternDistanceOfEntry(edHPFDist->text());
    edHPFDist->setText(QString::number(distance));
    if (distance != master->Distance) {
        master->Distance = distance;
        FRecord->CopyMasterSettings();
        MarkRecord();
    }
    // Runs even when the distance is unchanged, because the size edit may hold a new entry.
    ComputeHPFAngle();
}

void TfmParams::edHPFPatHExit()
{
    ComputeHPFAngle();
}

// Stores the current entries as defaults without touching the step. A blank or non-numeric entry
// is saved as its fallback: 22, 9, 80 or 100.
void TfmParams::btnHPFDefaultClick()
{
    TExtInifile *sys = GeneralData().SysIni;
    if (!sys) return;
    sys->WriteInteger(kHPFSection, QStringLiteral("DevH"), StrToIntDef(edHPFHalfH->text().trimmed(), 22));
    sys->WriteInteger(kHPFSection, QStringLiteral("PatH"), StrToIntDef(edHPFPatH->text().trimmed(), 9));
    sys->WriteInteger(kHPFSection, QStringLiteral("Int"), StrToIntDef(edHPFInt->text().trimmed(), 80));
    sys->WriteInteger(kHPFSection, QStringLiteral("Dist"), StrToIntDef(edHPFDist->text().trimmed(), 100));
}

void TfmParams::tsSEPExit()
{
    TTestSet *step = Step();
    if (!step || step->CurrentTakeover == cbCurrentTakeover->isChecked()) return;
    step->CurrentTakeover = cbCurrentTakeover->isChecked();
    MarkRecord();
}

void TfmParams::tsAEPExit()
{
    TTestSet *step = Step();
    // SaveSettings reports whether the record needs marking; without a step it is not called.
    if (step && FAEPFrame->SaveSettings(step->AEPSettings)) MarkRecord();
}

// Brings the mode-dependent controls in line with the selected mode. Clicked is true for a user's
// choice, which is stored; false only refreshes the page. No selection is handled as flash mode.
void TfmParams::ShowNidluxMode(bool Clicked)
{
    TTestSet *step = Step();
    if (!step) return;
    const bool onOff = rgNLMode->ItemIndex() == 1;
    lbNLOnOff->setVisible(onOff);
    cbNLOnOff->setVisible(onOff);
    if (onOff) {
        // Without the blocker, selecting the stored time would signal like a user's change.
        const QSignalBlocker blocker(cbNLOnOff);
        cbNLOnOff->setCurrentIndex(NidluxOnOffIndex(step->NidluxSettings.OnOffTime, cbNLOnOff->count()));
    }
    rgNLColor->setTitle(TranslateText(onOff ? QStringLiteral("On/Off color") : QStringLiteral("Flash color")));
    if (Clicked) {
        step->NidluxSettings.Mode = onOff ? kNidluxOnOff : kNidluxFlash;
        MarkRecord();
    }
    // Must follow the Mode assignment, since the program list is chosen from settings.Mode.
    // Passing false leaves the stored colour alone.
    ShowNidluxColour(false);
}

void TfmParams::ShowNidluxColour(bool Clicked)
{
    TTestSet *step = Step();
    if (!step) return;
    TNidluxSettings &settings = step->NidluxSettings;
    if (Clicked && rgNLColor->ItemIndex() >= 0) {
        // Colours are stored from 1, so the first radio item, index 0, becomes 1.
        settings.Colour = uint32_t(rgNLColor->ItemIndex() + 1);
        MarkRecord();
    }
    QStringList programs;
    if (FDevCtrl)
        FDevCtrl->ListFlashPrograms(NidluxOnOffMode(settings.Mode) ? kNidluxOnOff : kNidluxFlash, int(settings.Colour),
                                    programs);
    // Qt selects entry 0 when an empty combo box is filled. Unblocked, that signal could make
    // cbNLProgChange store Program 1 before the real value is read below.
    const QSignalBlocker blocker(cbNLProg);
    cbNLProg->clear();
    cbNLProg->addItems(programs);
    // Programs also count from 1: Program 3 selects index 2, subject to clamping when the new list
    // is shorter.
    cbNLProg->setCurrentIndex(ClampIndex(int(settings.Program) - 1, cbNLProg->count()));
    // Stores the program the list settled on, on a plain refresh too. With an empty list, as when
    // there is no device control, the index is -1 and the stored program is kept.
    if (cbNLProg->currentIndex() >= 0) settings.Program = uint32_t(cbNLProg->currentIndex() + 1);
}

void TfmParams::ShowNidluxBackground(bool Clicked)
{
    TTestSet *step = Step();
    if (!step) return;
    TNidluxSettings &settings = step->NidluxSettings;
    if (Clicked && rgNLBGColor->ItemIndex() >= 0) {
        settings.BGColour = uint32_t(rgNLBGColor->ItemIndex() + 1);
        MarkRecord();
    }
    QStringList programs;
    if (FDevCtrl) FDevCtrl->ListFlashPrograms(kNidluxBackground, int(settings.BGColour), programs);
    // "Off" takes index 0, so BGProgram equals the list index with no offset: 0 is off and 2 is
    // the device's second program.
    programs.prepend(TranslateText(QStringLiteral("Off")));
    const QSignalBlocker blocker(cbNLBGProg);
    cbNLBGProg->clear();
    cbNLBGProg->addItems(programs);
    cbNLBGProg->setCurrentIndex(ClampIndex(int(settings.BGProgram), cbNLBGProg->count()));
}

void TfmParams::rgNLModeClick()
{
    ShowNidluxMode(true);
}

void TfmParams::rgNLColorClick()
{
    ShowNidluxColour(true);
}

void TfmParams::rgNLBGColorClick()
{
    ShowNidluxBackground(true);
}

void TfmParams::cbNLProgChange()
{
    TTestSet *step = Step();
    if (!step || cbNLProg->currentIndex() < 0) return;
    step->NidluxSettings.Program = uint32_t(cbNLProg->currentIndex() + 1);
    MarkRecord();
}

void TfmParams::cbNLBGProgChange()
{
    TTestSet *step = Step();
    // An index of -1 would otherwise wrap to 4294967295 in the unsigned field.
    if (!step || cbNLBGProg->currentIndex() < 0) return;
    step->NidluxSettings.BGProgram = uint32_t(cbNLBGProg->currentIndex());
    MarkRecord();
}

void TfmParams::cbNLOnOffChange()
{
    TTestSet *step = Step();
    if (!step) return;
    // The time is taken from the entry's text, not its index; ShowNidluxMode does the reverse
    // through NidluxOnOffIndex.
    step->NidluxSettings.OnOffTime = NidluxOnOffTimeOfItem(cbNLOnOff->currentText());
    MarkRecord();
}

void TfmParams::cbNLButtonClick()
{
    TTestSet *step = Step();
    if (!step) return;
    step->NidluxSettings.ButtonActive = cbNLButton->isChecked();
    MarkRecord();
}

void TfmParams::btnNLReadClick()
{
    TTestSet *step = Step();
    if (!FDevCtrl || !step) return;
    FDevCtrl->ReadFlashPrograms();
    // The page is rebuilt only with a connected flash device; otherwise it keeps the lists it
    // already shows.
    if (FDevCtrl->IsFlashDeviceConnected()) ShowNidluxPage(*step);
}
