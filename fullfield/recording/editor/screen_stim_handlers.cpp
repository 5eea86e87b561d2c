// The stimulus-kind, frame-count, spot, colour and fixation controls of the screen stimulus page.

#include "fullfield/recording/editor/screen_stim_form.h"

#include "common/dialogs/modal_runner.h"
#include "common/dialogs/quiet_selection.h"
#include "devices/pattern/intens_dlg_form.h"
#include "devices/pattern/stim_colors_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/delphi/format.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace {

// Seq_Mask has one bit per row of clbSeqStim, counted from bit 0, and this flag for cbOldSweep.
// Rows 0 and 2 ticked with the box on give 0x80 | 0x01 | 0x04 = 0x85.
constexpr int kSeqFixedSize = 0x80;
constexpr int kSeqZoomBits = 0x1F;
constexpr int kFlashFramesMax = 50;
constexpr int kDefaultMDartSpeed = 13; // deg/s
constexpr int kHexDistMax = 30;
constexpr uint16_t kPFixVersion = 0x403;
constexpr uint8_t kFixCross = 2;
constexpr uint8_t kFixPlus = 4;
constexpr uint8_t kFixP = 5;
constexpr std::array<const char *, 7> kFixSymbols = {"-", "o", "x", "*", "+", "P", "T"};
constexpr std::array<int, 7> kFixSizes = {1, 2, 3, 5, 10, 15, 20};

int NumberOr(const QLineEdit *Edit, int Default)
{
    return StrToIntDef(Edit->text().trimmed(), Default);
}

// Dartboard stimuli and the movie cannot show the "P" mark.
bool NoPFixation(int Code)
{
    return Code == 6 || Code == 7 || Code == 8 || Code == 80;
}

} // namespace

// FlashProgram is one field shared by this group, rgGFProg and the rgMDBMode buttons, so whichever
// was used last decides its value. With no button checked (index below 0) it stays as it is.
void TScreenStimPage::rgFlashTypeClick()
{
    TTestSet *step = Step();
    const int index = GetRadioGroupIndex(rgFlashTypeButtons);
    if (!step || index < 0 || index == step->FlashProgram) return;
    step->FlashProgram = index;
    MarkRecord();
    MarkChanged();
}

void TScreenStimPage::edFlashFramesExit()
{
    TTestSet *step = Step();
    if (!step) return;
    // Text that is no number counts as 1, and 80 is cut to 50. The field is filled again below
    // from the step, so it shows the value actually kept.
    const int frames = std::clamp(NumberOr(edFlashFrames, 1), 1, kFlashFramesMax);
    if (frames != step->FlashFrames()) {
        step->SetFlashFrames(frames);
        MarkRecord();
        MarkChanged();
    }
    edFlashFrames->setText(QString::number(step->FlashFrames()));
    lbFlashMs->setText(FramesMs(edFlashFrames->text()));
}

void TScreenStimPage::edFlipBackExit()
{
    TTestSet *step = Step();
    if (!step) return;
    step->SetFlipBackFrames(NumberOr(edFlipBack, 1));
    edFlipBack->setText(QString::number(step->FlipBackFrames));
    MarkChanged();
}

void TScreenStimPage::clbSeqStimClickCheck()
{
    TTestSet *step = Step();
    if (!step) return;
    int mask = cbOldSweep->isChecked() ? kSeqFixedSize : 0;
    for (int i = 0; i < clbSeqStim->count(); ++i)
        if (clbSeqStim->item(i)->checkState() == Qt::Checked) mask |= 1 << i;
    step->Seq_Mask = uint16_t(mask);
    MarkChanged();
}

void TScreenStimPage::cbOldSweepClick()
{
    TTestSet *step = Step();
    if (!step) return;
    // Clearing the box keeps the low five bits only: 0x85 becomes 0x05. Setting it adds the flag
    // and leaves the rest alone.
    step->Seq_Mask =
        cbOldSweep->isChecked() ? uint16_t(step->Seq_Mask | kSeqFixedSize) : uint16_t(step->Seq_Mask & kSeqZoomBits);
    ShowSeqStim();
}

void TScreenStimPage::pcPattExit()
{
    TTestSet *step = Step();
    if (!step) return;
    const int gray = NumberOr(edGrayFrames, 1);
    const int pattern = NumberOr(edPattFrames, 1);
    if (gray == step->Seq_GrayFrames && pattern == step->Seq_PattFrames) return;
    // Clamped before the cast, as the stored values are 16 bits wide: 70000 is kept as 65535,
    // where a bare cast would wrap it to 4464.
    step->Seq_GrayFrames = uint16_t(std::clamp(gray, 0, 0xFFFF));
    step->Seq_PattFrames = uint16_t(std::clamp(pattern, 0, 0xFFFF));
    MarkChanged();
}

void TScreenStimPage::rgGFProgClick(QButtonGroup *Group)
{
    TTestSet *step = Step();
    if (!step || !Group) return;
    int index = GetRadioGroupIndex(Group);
    const QAbstractButton *button = Group->button(index);
    // A button without a caption stands for no program. The group is then put back to entry 0, and
    // 0 goes through the same comparison below as a real choice.
    if (index < 0 || !button || button->text().trimmed().isEmpty()) {
        index = 0;
        SetRadioGroupIndexQuiet(Group, 0);
    }
    if (index == step->FlashProgram) return;
    step->FlashProgram = index;
    MarkRecord();
    MarkChanged();
}

void TScreenStimPage::rgMDBModeExit()
{
    TTestSet *step = Step();
    const int index = GetRadioGroupIndex(rgMDBModeButtons);
    if (!step || index < 0 || index == step->FlashProgram) return;
    step->FlashProgram = index;
    MarkRecord();
    MarkChanged();
}

void TScreenStimPage::edMDSpeedExit()
{
    TTestSet *step = Step();
    if (!step) return;
    const int speed = NumberOr(edMDSpeed, kDefaultMDartSpeed);
    if (speed != step->MDartSpeed) {
        step->MDartSpeed = speed;
        MarkRecord();
        MarkChanged();
    }
    edMDSpeed->setText(QString::number(step->MDartSpeed));
}

void TScreenStimPage::cbHexResChange()
{
    TTestSet *step = Step();
    const int index = cbHexRes->currentIndex();
    if (!step || index < 0) return;
    if (index != step->SpotRes) {
        MarkRecord();
        MarkChanged();
        step->SpotRes = uint8_t(index);
        cvHexa->SetResolution(TRes(index));
        // Comb numbers belong to one layout, so a new resolution moves both stored positions to
        // the middle. The count has to be read after SetResolution: with 61 combs the centre is 61
        // / 2 + 1 = 31.
        const int centre = cvHexa->GetCombCount() / 2 + 1;
        step->Spot = centre;
        step->FixComb = centre;
        ShowHexFixation(*step);
    }
    cbShowHexDistClick();
}

void TScreenStimPage::edHexDistExit()
{
    TTestSet *step = Step();
    if (!step) return;
    const int distortion = std::clamp(NumberOr(edHexDist, 1), 1, kHexDistMax);
    edHexDist->setText(QString::number(distortion));
    if (distortion != step->SpotDist) {
        step->SpotDist = distortion;
        MarkRecord();
        MarkChanged();
        // A distorted field is only centred on the middle segment.
        const int centre = cvHexa->GetCombCount() / 2 + 1;
        if (distortion > 1 && step->FixComb != centre) {
            step->FixComb = centre;
            ShowHexFixation(*step);
        }
    }
    cbShowHexDistClick();
}

void TScreenStimPage::cbShowHexDistClick()
{
    TTestSet *step = Step();
    if (!step) return;
    // The box decides only how the field is drawn: SpotDist keeps its value while the control gets
    // 1.0. The resolution and distortion handlers end in this method too, so it marks the record
    // even when their own value did not change.
    step->SpotSDist = cbShowHexDist->isChecked();
    cvHexa->SetDistortion(step->SpotSDist ? float(step->SpotDist) : 1.0f);
    ShowHexSpot(*step);
    MarkRecord();
    MarkChanged();
}

void TScreenStimPage::cbNumbersClick()
{
    TTestSet *step = Step();
    if (!step) return;
    step->SpotEnum = cbNumbers->isChecked();
    MarkRecord();
    MarkChanged();
}

// The right button moves the flashing segment, the left one the fixation. Fixation moves only
// while SpotDist is 1, which keeps the rule of edHexDistExit that a distorted field is fixated in
// its middle. Comb numbers start at 1, so lower values are ignored.
void TScreenStimPage::cvHexaCombClick(Qt::MouseButton Button, int Comb)
{
    TTestSet *step = Step();
    if (!step || Comb < 1) return;
    if (Button == Qt::RightButton && Comb != step->Spot) {
        step->Spot = Comb;
        cvHexa->SetActiveComb(Comb);
        MarkChanged();
    } else if (Button == Qt::LeftButton && step->SpotDist == 1 && Comb != step->FixComb) {
        step->FixComb = Comb;
        ShowHexFixation(*step);
        MarkChanged();
    }
}

void TScreenStimPage::cbIntensChange()
{
    TTestSet *step = Step();
    const int index = cbIntens->currentIndex();
    if (!step || index < 0) return;
    step->Contrast = -1;
    // Entry 0 is the free colour choice, so list entry n is mode n - 1. Entry 0 leaves the colours
    // as they are and only drops the mode's Id.
    if (index > 0 && index <= FIntensityModes.Count()) {
        const TColorEntry &mode = FIntensityModes.At(index - 1);
        step->Intensity = mode.Id;
        step->OnColor = mode.OnColor;
        step->OffColor = mode.OffColor;
        step->BKColor = mode.BgColor;
        step->FXColor = mode.FixColor;
    } else {
        step->Intensity.clear();
    }
    btnColorDlg->setVisible(index == 0);
    ShowColourBoxes(*step);
    MarkChanged();
}

void TScreenStimPage::btnColorDlgClick()
{
    TTestSet *step = Step();
    if (!step) return;
    TfmStimColors dialog(this);
    dialog.SetLightColor(step->OnColor);
    dialog.SetDarkColor(step->OffColor);
    dialog.SetBackgroundColor(step->BKColor);
    dialog.SetFixationColor(step->FXColor);
    if (RunModal(dialog) != QDialog::Accepted || !dialog.ColorsChanged()) return;
    step->OnColor = dialog.GetLightColor();
    step->OffColor = dialog.GetDarkColor();
    step->BKColor = dialog.GetBackgroundColor();
    step->FXColor = dialog.GetFixationColor();
    // Colours picked by hand no longer stand for a stored mode, so its Id goes.
    step->Intensity.clear();
    step->Contrast = -1;
    // The master must have the new fixation colour before CopyMasterSettings runs, the same order
    // the fixation buttons follow.
    if (TTestSet *master = Master()) master->FXColor = step->FXColor;
    FRecord->CopyMasterSettings();
    ShowColourBoxes(*step);
    MarkRecord();
    MarkChanged();
}

void TScreenStimPage::btnSetupMonIntensClick()
{
    ShowIntensityDialog(SloOption() ? QStringLiteral("contrast_slo.xml") : QStringLiteral("contrast.xml"));
    LoadIntensityModes();
    if (TTestSet *step = Step()) ShowColours(*step);
}

void TScreenStimPage::ShowFixation(TTestSet &Step)
{
    // Displaying can change the step: a "P" mark falls back to the cross when StimVersion is below
    // 0x403 or the stimulus cannot show it.
    if (Step.FixType == kFixP && (StimVersion() < kPFixVersion || NoPFixation(Step.StimCode())))
        Step.FixType = kFixCross;
    ShowFixationControls(Step);
}

void TScreenStimPage::ShowFixationControls(const TTestSet &Step)
{
    // Keeps an unknown type inside the table: a stored 9 is shown as entry 6, "T".
    const size_t type = std::min(size_t(Step.FixType), kFixSymbols.size() - 1);
    btnFixType->setText(QLatin1String(kFixSymbols[type]));
    btnFixSz->setText(QString::number(Step.FixSize));
    const QSignalBlocker block(cbBoldFix);
    cbBoldFix->setChecked(Step.FixBold);
    cbBoldFix->setVisible(Step.FixType == kFixCross || Step.FixType == kFixPlus);
}

void TScreenStimPage::btnFixTypeClick()
{
    const TTestSet *step = Step();
    TTestSet *master = Master();
    if (!step || !master) return;
    // Steps through 0 to 6 and back to 0. Where "P" is not allowed, 4 goes straight to 0, so "T"
    // is skipped along with it. The type comes from the master, but the stimulus test uses the
    // current step.
    uint8_t next = 0;
    if (master->FixType < kFixPlus) next = uint8_t(master->FixType + 1);
    if (master->FixType == kFixPlus && StimVersion() >= kPFixVersion && !NoPFixation(step->StimCode())) next = kFixP;
    if (master->FixType == kFixP) next = kFixP + 1;
    master->FixType = next;
    FRecord->CopyMasterSettings();
    ShowFixationControls(*master);
    MarkRecord();
    MarkChanged();
}

void TScreenStimPage::btnFixSzClick()
{
    TTestSet *master = Master();
    if (!master) return;
    const auto at = std::find(kFixSizes.begin(), kFixSizes.end(), master->FixSize);
    // Takes the next size and wraps from 20 to 1; a size missing from the table also restarts at
    // 1. The first test keeps at + 1 from being formed past the end.
    master->FixSize = at == kFixSizes.end() || at + 1 == kFixSizes.end() ? kFixSizes.front() : *(at + 1);
    FRecord->CopyMasterSettings();
    ShowFixationControls(*master);
    MarkRecord();
    MarkChanged();
}

void TScreenStimPage::cbBoldFixClick()
{
    TTestSet *master = Master();
    if (!master) return;
    master->FixBold = cbBoldFix->isChecked();
    FRecord->CopyMasterSettings();
    MarkRecord();
    MarkChanged();
}
