/*
 * These tests drive the spot and colour controls of the screen stimulus page and check the step
 * behind them. Each one adds steps, fills the page, works a control or calls its handler, and then
 * reads the step, the page and the modified and changed marks. Mode files are written to the base
 * folder before the page reads them, because the mode list is filled from disk. Modal dialogs are
 * answered by a scoped runner that must exist before the button is clicked.
 */
#include "editor_screen_stim_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "devices/pattern/stim_colors_form.h"
#include "fullfield/recording/core/program_switches.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using EditorScreenStimSpot = ScreenStimFixture;

// A hexagon spot at 7 segments with spot and fixation on segment 3.
void HexagonStep(TTestSet &Step)
{
    // SpotRes is an index into the resolution list, not a segment count: 1 selects the entry "7".
    // Segment 3 is next to the centre, which is 4, so a later recentring shows up in the checks.
    Step.SpotRes = 1;
    Step.Spot = 3;
    Step.FixComb = 3;
    Step.SpotDist = 1;
}

TEST_F(EditorScreenStimSpot, ResolutionChangeCentresSpotAndFixation)
{
    HexagonStep(AddSteps(1, 81));
    TScreenStimPage &page = Filled();
    EXPECT_EQ(page.cbHexRes->currentText(), QStringLiteral("7"));
    EXPECT_EQ(page.cvHexa->ActiveComb(), 3);
    // The centre of n segments is (n + 1) / 2, so 61 gives 31. Spot and fixation both have to
    // move, in the step and in the view, or the view would show a segment the step doesn't hold.
    page.cbHexRes->setCurrentIndex(4); // 61 segments
    EXPECT_EQ(Step().SpotRes, 4);
    EXPECT_EQ(Step().Spot, 31);
    EXPECT_EQ(Step().FixComb, 31);
    EXPECT_EQ(page.cvHexa->ActiveComb(), 31);
    EXPECT_EQ(page.cvHexa->GetFixation().Comb, 31);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Changed());
}

TEST_F(EditorScreenStimSpot, DistortionIsClampedAndCentresTheFixation)
{
    HexagonStep(AddSteps(1, 81));
    TScreenStimPage &page = Filled();
    // 45 is above the limit of 30, so both the edit and the step end at 30. Distorting also moves
    // the fixation from segment 3 to the centre, (7 + 1) / 2 = 4.
    page.edHexDist->setText(QStringLiteral("45"));
    page.edHexDistExit();
    EXPECT_EQ(page.edHexDist->text(), QStringLiteral("30"));
    EXPECT_EQ(Step().SpotDist, 30);
    EXPECT_EQ(Step().FixComb, 4); // the centre of 7
    EXPECT_EQ(page.cvHexa->GetFixation().Comb, 4);
    EXPECT_FLOAT_EQ(page.cvHexa->Distortion(), 1); // without the preview

    // The distortion is drawn only while the preview is on; until this click the view stays at 1
    // although the step already holds 30.
    page.cbShowHexDist->click();
    EXPECT_TRUE(Step().SpotSDist);
    EXPECT_FLOAT_EQ(page.cvHexa->Distortion(), 30);
    // Text that is no number falls back to 1, the undistorted value, instead of keeping the
    // earlier 30.
    page.edHexDist->setText(QStringLiteral("none"));
    page.edHexDistExit();
    EXPECT_EQ(Step().SpotDist, 1);
}

TEST_F(EditorScreenStimSpot, RightClickMarksLeftClickMovesTheFixationOnlyUndistorted)
{
    HexagonStep(AddSteps(1, 81));
    TScreenStimPage &page = Filled();
    page.cvHexaCombClick(Qt::RightButton, 6);
    EXPECT_EQ(Step().Spot, 6);
    EXPECT_EQ(page.cvHexa->ActiveComb(), 6);
    EXPECT_TRUE(Changed());
    page.cvHexaCombClick(Qt::LeftButton, 5);
    EXPECT_EQ(Step().FixComb, 5);
    EXPECT_EQ(Step().Spot, 6);

    // The distortion is written straight into the step, and the marks are cleared so that Changed
    // reports on the next click alone. With a distortion of 2 the left click on segment 2 is
    // ignored and the fixation stays at 5.
    Step().SpotDist = 2;
    ClearMarks();
    page.cvHexaCombClick(Qt::LeftButton, 2);
    EXPECT_EQ(Step().FixComb, 5);
    EXPECT_FALSE(Changed());
}

TEST_F(EditorScreenStimSpot, ScanningLaserOptionMirrorsTheHexagonsAndHasItsOwnModes)
{
    // The switch has to be set before the page is filled, as it decides both the mirroring and
    // which mode file is read: contrast_slo.xml instead of contrast.xml.
    const TScopedProgramSwitches switches({.ZQSLO = true});
    TIntensityList modes;
    TColorEntry slo;
    slo.Id = QStringLiteral("Laser");
    ASSERT_TRUE(modes.Add(slo));
    ASSERT_TRUE(SaveIntensityList(BaseFile(QStringLiteral("contrast_slo.xml")), modes));
    HexagonStep(AddSteps(1, 81));
    TScreenStimPage &page = Filled();
    // Two entries are the manual selection at index 0 and the one mode from the file.
    ASSERT_EQ(page.cbIntens->count(), 2);
    EXPECT_EQ(page.cbIntens->itemText(1), QStringLiteral("Laser"));
    EXPECT_TRUE(page.cvHexa->MirroredVertical());
    EXPECT_FALSE(page.lbSLOView->isHidden());
    EXPECT_EQ(Step().CBAperture, 100);
}

class EditorScreenStimModes : public ScreenStimFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before BaseFile is asked for a path.
        ScreenStimFixture::SetUp();
        TIntensityList modes;
        TColorEntry dim;
        dim.Id = QStringLiteral("Dim");
        // The four colours differ from each other, so a mode value copied into the wrong step
        // field fails the test.
        dim.OnColor = 0x404040;
        dim.OffColor = 0x101010;
        dim.BgColor = 0x282828;
        dim.FixColor = 0x0000FF;
        ASSERT_TRUE(modes.Add(dim));
        ASSERT_TRUE(SaveIntensityList(BaseFile(QStringLiteral("contrast.xml")), modes));
    }
};

TEST_F(EditorScreenStimModes, ModeSetsTheColoursAndManualClearsIt)
{
    AddSteps(1).Contrast = 3;
    TScreenStimPage &page = Filled();
    ASSERT_EQ(page.cbIntens->count(), 2);
    EXPECT_EQ(page.cbIntens->itemText(0), QStringLiteral("Manual sel."));
    // Choosing a mode copies its name and colours into the step and sets the contrast from 3 to
    // -1, since the colours no longer come from a contrast. The colour button is hidden while a
    // mode is in force.
    page.cbIntens->setCurrentIndex(1);
    EXPECT_EQ(Step().Intensity, QStringLiteral("Dim"));
    EXPECT_EQ(Step().OnColor, TColor(0x404040));
    EXPECT_EQ(Step().OffColor, TColor(0x101010));
    EXPECT_EQ(Step().BKColor, TColor(0x282828));
    EXPECT_EQ(Step().FXColor, TColor(0x0000FF));
    EXPECT_EQ(Step().Contrast, -1);
    EXPECT_TRUE(page.btnColorDlg->isHidden());
    EXPECT_TRUE(Changed());

    // Showing the step again must find the list entry from the name stored in the step.
    page.ShowPatternStep();
    EXPECT_EQ(page.cbIntens->currentIndex(), 1);

    page.cbIntens->setCurrentIndex(0);
    EXPECT_TRUE(Step().Intensity.isEmpty());
    EXPECT_FALSE(page.btnColorDlg->isHidden());
}

TEST_F(EditorScreenStimModes, SetupReloadsTheModesAndKeepsTheStepsMode)
{
    AddSteps(1);
    TScreenStimPage &page = Filled();
    page.cbIntens->setCurrentIndex(1);
    const QString file = BaseFile(QStringLiteral("contrast.xml"));
    // The dialog stands in for an operator who adds a mode and saves.
    const TScopedModalRunner runner([&file](QDialog &) {
        TIntensityList modes = LoadIntensityList(file);
        TColorEntry bright;
        bright.Id = QStringLiteral("Bright");
        EXPECT_TRUE(modes.Add(bright));
        EXPECT_TRUE(SaveIntensityList(file, modes));
        return int(QDialog::Accepted);
    });
    page.btnSetupMonIntens->click();
    // The new mode is listed ahead of the old one, so "Dim" moves from index 1 to 2. The selection
    // therefore has to be restored by name; keeping the index would switch the step to "Bright".
    ASSERT_EQ(page.cbIntens->count(), 3);
    EXPECT_EQ(page.cbIntens->itemText(1), QStringLiteral("Bright"));
    EXPECT_EQ(page.cbIntens->currentText(), QStringLiteral("Dim"));
}

using EditorScreenStimBaseFolder = ScreenStimFixture;

TEST_F(EditorScreenStimBaseFolder, TheClinicsModesAreFoundHoweverTheBaseFolderIsWritten)
{
    const QString base = BaseFile(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(base));
    TIntensityList modes;
    TColorEntry dim;
    dim.Id = QStringLiteral("Dim");
    ASSERT_TRUE(modes.Add(dim));
    ASSERT_TRUE(SaveIntensityList(QDir(base).filePath(QStringLiteral("contrast.xml")), modes));
    AddSteps(1);
    // The folder is given without and with a trailing slash. Simply joining the strings would turn
    // the first form into "sitecontrast.xml" next to the folder, which is what the *contrast*
    // search below would find.
    for (const QString &form : {base, base + QLatin1Char('/')}) {
        SCOPED_TRACE(form.toStdString());
        GeneralData().BasePath = form;
        TScreenStimPage &page = Page();
        page.LoadIntensityModes();
        ASSERT_EQ(page.cbIntens->count(), 2);
        EXPECT_EQ(page.cbIntens->itemText(1), QStringLiteral("Dim"));
        EXPECT_EQ(QDir(BaseFile(QString())).entryList({QStringLiteral("*contrast*")}), QStringList())
            << "nothing made beside the base folder";
    }
}

using EditorScreenStimColours = ScreenStimFixture;

TEST_F(EditorScreenStimColours, ColourDialogOkSetsTheColoursAndTheMastersFixation)
{
    AddSteps(2).Intensity = QStringLiteral("Dim");
    TScreenStimPage &page = Filled();
    // The runner plays the operator: it picks a grid cell, assigns it to the light and fixation
    // colours and applies. It hands back the result that the dialog set itself, so the Apply
    // button is tested too.
    const TScopedModalRunner runner([](QDialog &Dialog) {
        auto &colours = dynamic_cast<TfmStimColors &>(Dialog);
        QTest::mouseClick(colours.paGrid[9], Qt::LeftButton);
        colours.btnSet[TfmStimColors::ctLight]->click();
        colours.btnSet[TfmStimColors::ctFixation]->click();
        colours.btnApply->click();
        return Dialog.result();
    });
    page.btnColorDlg->click();
    // Cell 9 has to carry the colour at (1, 1), which fits eight cells to a row counted from zero.
    const TColor picked = TfmStimColors::GridColor(1, 1);
    EXPECT_EQ(Step().OnColor, picked);
    EXPECT_EQ(Step().FXColor, picked);
    // The fixation colour is also written to the master step. A hand-picked colour empties the
    // mode name and sets the contrast to -1.
    EXPECT_EQ(Master().FXColor, picked);
    EXPECT_TRUE(Step().Intensity.isEmpty());
    EXPECT_EQ(Step().Contrast, -1);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Changed());
    EXPECT_EQ(page.lbLc->palette().color(QPalette::Window), TColorToQColor(picked));
}

TEST_F(EditorScreenStimColours, CancelledColourDialogChangesNothing)
{
    AddSteps(1);
    TScreenStimPage &page = Filled();
    const TColor before = Step().OnColor;
    const TScopedModalRunner runner([](QDialog &) { return int(QDialog::Rejected); });
    page.btnColorDlg->click();
    EXPECT_EQ(Step().OnColor, before);
    EXPECT_FALSE(Changed());
}

TEST_F(EditorScreenStimColours, ColouredStepLosesItsContrast)
{
    struct TCase
    {
        TColor On;
        int Contrast;
        const char *Intensity;
    };
    // A grey step keeps its contrast and is named after it.
    for (const TCase c : {TCase{0x0000FF, -1, ""}, TCase{0x808080, 5, "Contrast 05"}}) {
        SCOPED_TRACE(c.Intensity);
        TTestSet &step = AddSteps(1);
        step.OnColor = c.On;
        step.Contrast = 5;
        // Filling the page is enough to apply the rule. The red step drops from contrast 5 to -1
        // with no name, while the grey one keeps 5 and gets the two-digit name "Contrast 05".
        Filled();
        EXPECT_EQ(Step().Contrast, c.Contrast);
        EXPECT_EQ(Step().Intensity, QLatin1String(c.Intensity));
    }
}

} // namespace
