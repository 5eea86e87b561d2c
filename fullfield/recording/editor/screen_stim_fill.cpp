// Filling the screen stimulus page from the current step.

#include "fullfield/recording/editor/screen_stim_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/quiet_selection.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "devices/spot/controls/spot_view.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

namespace {

constexpr uint16_t kP300Version = 0x403;
constexpr uint16_t kApertureVersion = 0x414;
// Sizes by angle need a version above this one, whereas the P300 and aperture versions themselves
// already support their feature.
constexpr uint16_t kSizeByAngleVersion = 0x423;
// Bit 7 of Seq_Mask. The bits below it are the check marks of the size list, whose longer form has
// seven rows and so uses bits 0 to 6.
constexpr int kSeqFixedSize = 0x80;
constexpr int kDefaultDistance = 1000;    // mm
constexpr int kDefaultScreenHeight = 240; // mm
constexpr int kGeometryMin = 1;
constexpr int kGeometryMax = 3000;

// The codes whose stimulus the stimulation computer draws on the monitor, the steps of this page.
bool IsMonitorStimulus(int Code)
{
    return (Code >= 1 && Code <= 9) || (Code >= 80 && Code <= 84);
}

bool IsCheckerboard(int Code)
{
    return (Code >= 1 && Code <= 4) || Code == 82;
}

bool IsDartboard(int Code)
{
    return (Code >= 6 && Code <= 9) || Code == 83;
}

// A configured geometry value outside the edits' range would make the conversion divide by zero.
int MonitorSetting(const char *Key, int Default)
{
    const TExtInifile *sys = GeneralData().SysIni;
    const int value = sys ? sys->ReadInteger(QStringLiteral("Monitor"), QLatin1String(Key), Default) : Default;
    // An unusable value is replaced by the default, not cut to the nearest limit: a distance of 0
    // becomes 1000 mm, not 1 mm.
    return value >= kGeometryMin && value <= kGeometryMax ? value : Default;
}

void SetTabShown(QTabWidget *Tabs, QWidget *Page, bool Shown)
{
    Tabs->setTabVisible(Tabs->indexOf(Page), Shown);
}

// Sets the box without its signals, so that filling the page does not look like a click by the
// user.
void CheckQuiet(QCheckBox *Box, bool Checked)
{
    const QSignalBlocker block(Box);
    Box->setChecked(Checked);
}

// Moves a shared panel to another page. It does nothing if the panel is already there, which keeps
// its place in the layout. Page must have a layout, and the widget must have a parent.
void MoveInto(QWidget *Widget, QWidget *Page)
{
    if (Widget->parentWidget() == Page) return;
    if (QLayout *old = Widget->parentWidget()->layout()) old->removeWidget(Widget);
    Page->layout()->addWidget(Widget);
}

} // namespace

// Fills the whole page from the current step, or leaves it untouched if there is none. The order
// counts: ShowP300 overrides a selection made by ShowArea. Some of the parts also correct the
// step's values while showing them.
void TScreenStimPage::ShowPatternStep()
{
    TTestSet *step = Step();
    if (!step) return;
    // Stays set until the end, so that handlers called during the fill can tell it from input.
    // There must be no return in between, or the flag would remain on.
    m_filling = true;
    const int code = step->StimCode();
    m_showOnly = !IsMonitorStimulus(code);
    ShowSubPages(*step);
    ShowArea(*step, code);
    ShowAperture(*step);
    ShowP300(*step);

    const bool byAngle = StimVersion() > kSizeByAngleVersion;
    const bool byCount = byAngle && code == 1;
    {
        const QSignalBlocker block(pcCBAType);
        pcCBAType->tabBar()->setVisible(byAngle);
        SetTabShown(pcCBAType, tsCBFixDim, byCount);
        // If the tab for a fixed count is not offered, the step's switch is cleared as well, so
        // that a hidden tab cannot stay the selected way of sizing.
        if (byCount && step->CBFixDimEnbl) {
            pcCBAType->setCurrentWidget(tsCBFixDim);
        } else {
            pcCBAType->setCurrentWidget(tsCBAngle);
            step->CBFixDimEnbl = false;
        }
    }
    // Has to follow the choice above, because it takes the page that is current now.
    MovePSRTo(pcCBAType->currentWidget());
    edFixCB->setText(QString::number(step->CBFixDim));

    if (code == 81) ShowHexagon(*step);
    if (code == 84) ShowFreeSpot(*step);
    if (code != 46) ShowViewingGeometry();
    ShowColours(*step);
    ShowFixation(*step);
    m_filling = false;
    m_showOnly = false;
}

// Shows the tabs that fit the stimulus code, fills their edits and opens the stimulus's own tab.
// The visibility has to be settled before the loop at the end, which picks the first visible tab.
void TScreenStimPage::ShowSubPages(TTestSet &Step)
{
    const int code = Step.StimCode();
    const bool fixedSize = (Step.Seq_Mask & kSeqFixedSize) != 0;
    // Code 5 needs the checkerboard tab only when its sizes are zoom steps of a base pattern; with
    // fixed sizes the list alone describes them.
    SetTabShown(pcPatt, tsPattCB, IsCheckerboard(code) || (code == 5 && !fixedSize));
    SetTabShown(pcPatt, tsDart, IsDartboard(code));
    SetTabShown(pcPatt, tsSpot, code == 81 || code == 84);
    SetTabShown(pcPatt, tsSeqStim, code == 5);
    SetTabShown(pcPatt, tsOnOff, code == 3 || code == 4);
    SetTabShown(pcPatt, tsFlash, code == 2 || code == 9);
    SetTabShown(pcPatt, tsMDart, code == 80);
    SetTabShown(pcSpot, tsHexa, code == 81);
    SetTabShown(pcSpot, tsFreeSpot, code == 84);

    rgDartMode->setVisible(code == 83);
    if (code == 83) SetRadioGroupIndexQuiet(rgDartModeButtons, std::max(Step.FlashProgram, 0));
    edFlipBack->setText(QString::number(Step.FlipBackFrames));
    lbFlipBackMs->setText(FramesMs(edFlipBack->text()));

    rgFlashType->setVisible(IsCheckerboard(code));
    if (code == 2 || code == 9) {
        const int count = int(rgFlashTypeButtons->buttons().size());
        // A program number without a button shows the first one. The step keeps its number here,
        // whereas code 80 below stores the corrected index.
        const int index = Step.FlashProgram >= 0 && Step.FlashProgram < count ? Step.FlashProgram : 0;
        SetRadioGroupIndexQuiet(rgFlashTypeButtons, index);
    }
    // There is one panel for the flash length, and it moves to the tab of the current stimulus.
    MoveInto(pnFlashLen, code == 81 ? tsHexa : code == 84 ? tsFreeSpot : tsFlash);
    edFlashFrames->setText(QString::number(Step.FlashFrames()));
    lbFlashMs->setText(FramesMs(edFlashFrames->text()));

    if (code == 80) {
        const int count = int(rgMDBModeButtons->buttons().size());
        const int index = Step.FlashProgram >= 0 && Step.FlashProgram < count ? Step.FlashProgram : 0;
        SetRadioGroupIndexQuiet(rgMDBModeButtons, index);
        Step.FlashProgram = index;
        edMDSpeed->setText(QString::number(Step.MDartSpeed));
    }
    if (code == 5) {
        ShowSeqStim();
        edGrayFrames->setText(QString::number(Step.Seq_GrayFrames));
        edPattFrames->setText(QString::number(Step.Seq_PattFrames));
    }
    // The stimulus's own page first.
    for (int i = 0; i < pcPatt->count(); ++i) {
        if (!pcPatt->isTabVisible(i)) continue;
        // For code 5 the checkerboard tab may be visible too, but it is only an addition, so the
        // loop passes over it.
        if (pcPatt->widget(i) != tsPattCB || code != 5) {
            const QSignalBlocker block(pcPatt);
            pcPatt->setCurrentIndex(i);
            break;
        }
    }
}

void TScreenStimPage::ShowArea(TTestSet &Step, int Code)
{
    SetRadioGroupIndexQuiet(rgAreaButtons, Step.PatternLocation);
    // Only the lowest two bits of CBMod select the button.
    SetRadioGroupIndexQuiet(rgCBModButtons, Step.CBMod & 3);
    // Called by hand, since the quiet selection above does not run the click handler.
    rgAreaClick();
    rgArea->setVisible(Code != 5);
    cbCBSquare->setVisible(Code != 5);
}

// Shows the aperture, after forcing the step to 100 percent where a smaller one is not available:
// with an older stimulation version and for codes 81 and 84. The list runs 100, 75, 50, 25, and
// another value shows the first entry.
void TScreenStimPage::ShowAperture(TTestSet &Step)
{
    const bool old = StimVersion() < kApertureVersion;
    if (old || Step.StimCode() == 81 || Step.StimCode() == 84) Step.CBAperture = 100;
    cbCBAperture->setEnabled(!old);
    int index = 0;
    if (Step.CBAperture == 75) index = 1;
    if (Step.CBAperture == 50) index = 2;
    if (Step.CBAperture == 25) index = 3;
    SetComboIndexQuiet(cbCBAperture, index);
}

// Shows the P300 settings, which are on when ZFact is above 0. Missing values are filled in the
// step itself, 20 percent and 1 frame, even while P300 is off.
void TScreenStimPage::ShowP300(TTestSet &Step)
{
    const bool supported = StimVersion() >= kP300Version;
    cbP300->setVisible(supported && Step.StimCode() != 5);
    const bool checked = supported && Step.ZFact > 0;
    CheckQuiet(cbP300, checked);
    // P300 shows the first modulation button and locks the group. This must come after ShowArea,
    // which sets the group from CBMod; the step's own CBMod is not changed.
    if (checked) SetRadioGroupIndexQuiet(rgCBModButtons, 0);
    rgCBMod->setEnabled(!checked);
    pnP300->setVisible(checked);
    if (Step.ZPerc == 0) Step.ZPerc = 20;
    if (Step.ZFrames <= 0) Step.ZFrames = 1;
    edP3Zoom->setText(QString::number(Step.ZFact));
    edP3Perc->setText(QString::number(Step.ZPerc));
    edP3Frames->setText(QString::number(Step.ZFrames));
}

// A negative distance means the step has no geometry yet, so the monitor settings are shown
// without being stored here. The setting holds the full screen height and the edit half of it: 240
// mm appears as 120. The caller must have checked that there is a step.
void TScreenStimPage::ShowViewingGeometry()
{
    const TTestSet *step = Step();
    if (step->Distance < 0) {
        edDist->setText(QString::number(MonitorSetting("Distance", kDefaultDistance)));
        edHeight->setText(QString::number(MonitorSetting("ScreenHeight", kDefaultScreenHeight) / 2));
    } else {
        if (step->HalfHeight > 0) edHeight->setText(QString::number(step->HalfHeight));
        edDist->setText(QString::number(step->Distance));
    }
    // Setting a text is not a key press, so the handler is called by hand to bring the dependent
    // values up to date.
    edVAngleKeyUp(edHeight);
}

// Fills the size list of the sequence stimulus. Row i stands for bit i of Seq_Mask, and bit 7
// chooses the list: 0x85 shows the check counts with 4x3 and 20x15 marked, 0x05 the zoom steps
// with 16x and 4x marked.
void TScreenStimPage::ShowSeqStim()
{
    TTestSet *step = Step();
    if (!step) return;
    const bool fixedSize = (step->Seq_Mask & kSeqFixedSize) != 0;
    CheckQuiet(cbOldSweep, fixedSize);
    lbSeqAngle->setVisible(true);
    SetTabShown(pcPatt, tsPattCB, !fixedSize);
    static const QStringList counts = {QStringLiteral("  4x  3"), QStringLiteral("  8x  6"), QStringLiteral(" 20x 15"),
                                       QStringLiteral(" 40x 30"), QStringLiteral(" 80x 60"), QStringLiteral("160x120"),
                                       QStringLiteral("320x240")};
    static const QStringList zooms = {QStringLiteral("16x"), QStringLiteral(" 8x"), QStringLiteral(" 4x"),
                                      QStringLiteral(" 2x"), QStringLiteral(" 1x")};
    const QStringList &items = fixedSize ? counts : zooms;
    {
        const QSignalBlocker block(clbSeqStim);
        clbSeqStim->clear();
        for (int i = 0; i < items.size(); ++i) {
            // Creating the item with the list as parent also adds it, and the list owns it from
            // then on.
            auto *item = new QListWidgetItem(items[i], clbSeqStim);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState((step->Seq_Mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
        }
    }
    clbSeqStimClickCheck();
}

void TScreenStimPage::ShowHexagon(TTestSet &Step)
{
    SetComboIndexQuiet(cbHexRes, std::clamp(int(Step.SpotRes), 0, cbHexRes->count() - 1));
    cvHexa->SetMirroredVertical(SloOption());
    lbSLOView->setVisible(SloOption());
    // Takes the index from the box, not from the step, so that a stored value cut to the list's
    // range is used here too.
    cvHexa->SetResolution(TRes(cbHexRes->currentIndex()));
    ShowHexFixation(Step);
    cvHexa->SetDistortion(float(Step.SpotDist));
    // ShowHexFixation has already set the mark, but the distortion set after it needs the mark to
    // be set again.
    ShowHexSpot(Step);
    edHexDist->setText(QString::number(Step.SpotDist));
    CheckQuiet(cbNumbers, Step.SpotEnum);
    CheckQuiet(cbShowHexDist, Step.SpotSDist);
    edCRTZoom->setText(QString::number(Step.CRTZoom));
}

// A new layout or fixation clears the display's mark: the mark goes on last.
void TScreenStimPage::ShowHexSpot(const TTestSet &Step)
{
    // Combs count from 1. A number outside the current layout sets no mark.
    if (Step.Spot >= 1 && Step.Spot <= cvHexa->GetCombCount()) cvHexa->SetActiveComb(Step.Spot);
}

void TScreenStimPage::ShowHexFixation(const TTestSet &Step)
{
    TFixationPos fixation;
    Step.GetFixation(fixation);
    cvHexa->SetFixation({fixation.Comb, fixation.X, fixation.Y});
    ShowHexSpot(Step);
}

// Without a record the view keeps its earlier screen size; otherwise the size is set before the
// spot that is shown on it.
void TScreenStimPage::ShowFreeSpot(const TTestSet &Step)
{
    if (FRecord) svFreeSpot->SetScreenSize(FRecord->MonResX, FRecord->MonResY);
    svFreeSpot->SetSpot(Step.FreeSpotX, Step.FreeSpotY, Step.FreeSpotRad, Step.FixPosX, Step.FixPosY);
}

// Shows contrast and colours, correcting the step first: a stimulus that is not grey gets contrast
// -1, and a positive contrast without a name gets its entry name.
void TScreenStimPage::ShowColours(TTestSet &Step)
{
    if (!Step.IsGreyStimulus()) Step.Contrast = -1;
    if (Step.Contrast > 0 && Step.Intensity.isEmpty()) Step.Intensity = ContrastEntryName(Step.Contrast);
    const int mode = Step.Intensity.isEmpty() ? -1 : FIntensityModes.IndexOf(Step.Intensity);
    // Entry 0 is the manual selection, so mode i of the list is entry i + 1, and -1 for an empty
    // name becomes 0. The colour button is shown only for the manual choice.
    SetComboIndexQuiet(cbIntens, mode + 1);
    btnColorDlg->setVisible(cbIntens->currentIndex() <= 0);
    ShowColourBoxes(Step);
}

void TScreenStimPage::ShowColourBoxes(const TTestSet &Step)
{
    for (const auto &[box, colour] : {std::pair{lbLc, Step.OnColor}, std::pair{lbDc, Step.OffColor},
                                      std::pair{lbBc, Step.BKColor}, std::pair{lbFc, Step.FXColor}}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, TColorToQColor(colour));
        box->setPalette(palette);
    }
}

// Loads the intensity list and fills the box in the same order behind the manual entry.
// ShowColours relies on that offset of one, so the box must not be sorted or given further leading
// entries.
void TScreenStimPage::LoadIntensityModes()
{
    const QString name = SloOption() ? QStringLiteral("contrast_slo.xml") : QStringLiteral("contrast.xml");
    FIntensityModes = LoadIntensityList(ExistingNameIn(GeneralData().BasePath, name));
    const QSignalBlocker block(cbIntens);
    cbIntens->clear();
    cbIntens->addItem(TranslateText(QStringLiteral("Manual sel.")));
    for (const TColorEntry &entry : FIntensityModes)
        cbIntens->addItem(entry.Id);
    cbIntens->setCurrentIndex(0);
}
