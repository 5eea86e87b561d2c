/*
 * Checks the pattern controls of the screen stimulus page: which ones are offered for a stimulus
 * code and stimulator version, and how their values are stored in the step. Version and step are
 * set before Filled(), because filling decides what is shown and also corrects stored values the
 * stimulator can't use. In the table tests the record and page live on through the loop, so each
 * pass adds a step, makes it current and fills the page again. Where setting a widget from code
 * does not send the signal of a user action, the test calls the handler itself.
 */
#include "editor_screen_stim_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using EditorScreenStimPattern = ScreenStimFixture;

TEST_F(EditorScreenStimPattern, P300NeedsVersion403)
{
    struct TCase
    {
        uint16_t Version;
        bool Shown;
    };
    for (const TCase c : {TCase{0x402, false}, TCase{0x403, true}}) {
        SCOPED_TRACE(c.Version);
        StimReport().Version = c.Version;
        AddSteps(1).ZFact = 4;
        TScreenStimPage &page = Filled();
        // Visibility is read through isHidden, since isVisible is false for every child as long as
        // the page itself is not shown.
        EXPECT_EQ(!page.cbP300->isHidden(), c.Shown);
        EXPECT_EQ(page.cbP300->isChecked(), c.Shown);
        // The modifier choice is locked while P300 is on. With version 4.02 the stored factor of 4
        // has no such effect, because the box is neither shown nor ticked.
        EXPECT_EQ(page.rgCBMod->isEnabled(), !c.Shown);
        EXPECT_EQ(Step().ZPerc, 20);
        EXPECT_EQ(Step().ZFrames, 1);
    }
}

TEST_F(EditorScreenStimPattern, P300SettingsAreTakenWithinTheirRanges)
{
    AddSteps(1).CBMod = 2;
    TScreenStimPage &page = Filled();
    page.cbP300->setChecked(true);
    // setChecked does not send clicked, so the handler is called directly.
    page.cbP300Click();
    EXPECT_EQ(Step().ZFact, 2);
    EXPECT_EQ(Step().ZPerc, 20);
    EXPECT_EQ(Step().CBMod, 0); // the plain checkerboard
    EXPECT_FALSE(page.rgCBMod->isEnabled());

    // A zoom of 21 is out of range and falls back to 2 instead of stopping at an upper limit; -3
    // frames become 1, and 50 percent is taken as it is.
    page.edP3Zoom->setText(QStringLiteral("21"));
    page.edP3Perc->setText(QStringLiteral("50"));
    page.edP3Frames->setText(QStringLiteral("-3"));
    page.TakeP300Settings();
    EXPECT_EQ(page.edP3Zoom->text(), QStringLiteral("2"));
    EXPECT_EQ(Step().ZPerc, 50);
    EXPECT_EQ(page.edP3Frames->text(), QStringLiteral("1"));

    page.cbP300->setChecked(false);
    // Switching off zeroes the factor and the percentage and releases the modifier choice again.
    page.cbP300Click();
    EXPECT_EQ(Step().ZFact, 0);
    EXPECT_EQ(Step().ZPerc, 0);
    EXPECT_TRUE(page.rgCBMod->isEnabled());
}

TEST_F(EditorScreenStimPattern, ApertureBelow414IsFixedAtFullSize)
{
    struct TCase
    {
        uint16_t Version;
        int Stored, Index, After;
        bool Enabled;
    };
    // Version 4.10 overwrites a stored 50 with 100 and locks the box. In the last case 60 matches
    // no entry, so the box shows the first one, but the stored value is kept.
    const TCase cases[] = {
        {0x410, 50, 0, 100, false}, {0x414, 50, 2, 50, true}, {0x436, 25, 3, 25, true}, {0x436, 60, 0, 60, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Stored);
        StimReport().Version = c.Version;
        AddSteps(1).CBAperture = c.Stored;
        TScreenStimPage &page = Filled();
        EXPECT_EQ(page.cbCBAperture->currentIndex(), c.Index);
        EXPECT_EQ(page.cbCBAperture->isEnabled(), c.Enabled);
        EXPECT_EQ(Step().CBAperture, c.After);
    }
}

TEST_F(EditorScreenStimPattern, ApertureChangeRecomputesTheEffectiveAngle)
{
    AddSteps(1);
    TScreenStimPage &page = Filled();
    // Entry 2 stands for 50 percent, which leaves 60 mm of the 120 mm half height: atan(0.06) is
    // 3.4 degrees. Changing the index sends the signal, so no handler call is needed.
    page.cbCBAperture->setCurrentIndex(2);
    EXPECT_EQ(Step().CBAperture, 50);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Changed());
    EXPECT_EQ(page.edEffAngle->text(), QStringLiteral("3.4"));
}

TEST_F(EditorScreenStimPattern, SizeByAngleNeedsVersionAbove423)
{
    struct TCase
    {
        uint16_t Version;
        int Code;
        bool Angle, Count;
    };
    // Code 2 keeps the tab bar but has no count page, so the stored choice of sizing by count is
    // cleared just as on version 4.23.
    const TCase cases[] = {{0x423, 1, false, false}, {0x424, 1, true, true}, {0x424, 2, true, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Version);
        StimReport().Version = c.Version;
        AddSteps(1, c.Code).CBFixDimEnbl = true;
        TScreenStimPage &page = Filled();
        EXPECT_EQ(!page.pcCBAType->tabBar()->isHidden(), c.Angle);
        EXPECT_EQ(page.pcCBAType->isTabVisible(1), c.Count);
        EXPECT_EQ(page.pcCBAType->currentWidget() == page.tsCBFixDim, c.Count);
        EXPECT_EQ(Step().CBFixDimEnbl, c.Count);
    }
}

// There is one reduction panel for both size pages, so it has to change its parent when the page
// changes. The second fill shows that the choice is read back from the step.
TEST_F(EditorScreenStimPattern, SizePageChoiceIsStoredAndCarriesTheReduction)
{
    AddSteps(1);
    TScreenStimPage &page = Filled();
    EXPECT_EQ(page.pnPSR->parentWidget(), page.tsCBAngle);
    page.pcCBAType->setCurrentWidget(page.tsCBFixDim);
    EXPECT_TRUE(Step().CBFixDimEnbl);
    EXPECT_TRUE(Modified());
    EXPECT_EQ(page.pnPSR->parentWidget(), page.tsCBFixDim);
    page.ShowPatternStep();
    EXPECT_EQ(page.pcCBAType->currentWidget(), page.tsCBFixDim);
}

TEST_F(EditorScreenStimPattern, PatternCountIsLimitedByTheScreen)
{
    AddSteps(1);
    TScreenStimPage &page = Filled();
    page.edFixCB->setText(QStringLiteral("999"));
    page.edFixCBExit();
    EXPECT_EQ(Step().CBFixDim, 256); // half of 512 half lines
    EXPECT_EQ(page.edFixCB->text(), QStringLiteral("256"));
    // A text that is no number ends at the lower limit of 1.
    page.edFixCB->setText(QStringLiteral("-"));
    page.edFixCBExit();
    EXPECT_EQ(Step().CBFixDim, 1);
}

TEST_F(EditorScreenStimPattern, FixationTypeCycleSkipsPWhereItCannotShow)
{
    struct TCase
    {
        uint16_t Version;
        int Code;
        uint8_t After;
    };
    // "+" goes to "P" only from 4.03 on and not on dartboards or the movie.
    const TCase cases[] = {{0x403, 1, 5}, {0x402, 1, 0},  {0x436, 6, 0}, {0x436, 7, 0},
                           {0x436, 8, 0}, {0x436, 80, 0}, {0x436, 9, 5}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Code);
        StimReport().Version = c.Version;
        AddSteps(1, c.Code);
        Record().SetCurrentGroup(1);
        TScreenStimPage &page = Filled();
        // Set after filling, so that the click starts from "+" whatever the fill has stored.
        Master().FixType = 4;
        page.btnFixTypeClick();
        EXPECT_EQ(Master().FixType, c.After);
        EXPECT_EQ(page.btnFixType->text(), c.After == 5 ? QStringLiteral("P") : QStringLiteral("-"));
    }
}

TEST_F(EditorScreenStimPattern, FixationTypesAndSizesCycleOnTheMaster)
{
    // With two steps the current one is step 2, so Step() and Master() are different objects and
    // the copy to the group can be seen.
    AddSteps(2);
    TScreenStimPage &page = Filled();
    Master().FixType = 0;
    QStringList types;
    // Seven clicks go once round the cycle and end where it began, which also tests the wrap.
    for (int i = 0; i < 7; ++i) {
        page.btnFixTypeClick();
        types << page.btnFixType->text();
    }
    EXPECT_EQ(types, QStringList({"o", "x", "*", "+", "P", "T", "-"}));
    EXPECT_EQ(Step().FixType, 0); // copied to the group

    Master().FixSize = 1;
    QStringList sizes;
    for (int i = 0; i < 7; ++i) {
        page.btnFixSzClick();
        sizes << page.btnFixSz->text();
    }
    EXPECT_EQ(sizes, QStringList({"2", "3", "5", "10", "15", "20", "1"}));
    // 4 is not one of the sizes in the cycle, so the next click starts again at 1.
    Master().FixSize = 4;
    page.btnFixSzClick();
    EXPECT_EQ(Step().FixSize, 1);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Changed());
}

TEST_F(EditorScreenStimPattern, OldStimulatorShowsAPFixationAsCross)
{
    StimReport().Version = 0x402;
    AddSteps(1).FixType = 5;
    TScreenStimPage &page = Filled();
    // The fill changes the step itself, not just the button text: type 5 is replaced by 2 on a
    // stimulator before 4.03.
    EXPECT_EQ(Step().FixType, 2);
    EXPECT_EQ(page.btnFixType->text(), QStringLiteral("x"));
    EXPECT_FALSE(page.cbBoldFix->isHidden());
}

TEST_F(EditorScreenStimPattern, AreaOtherThanFullFieldClearsTheClip)
{
    // The top bit, 0x80, is the clip and the low bits are the modifier, so 0x81 is modifier 1 with
    // the clip on. Choosing a half screen removes the bit and leaves 1.
    AddSteps(1).CBMod = 0x81;
    TScreenStimPage &page = Filled();
    EXPECT_TRUE(page.cbCBSquare->isChecked());
    page.rgAreaButtons->button(2)->click(); // "Left Half"
    EXPECT_EQ(Step().PatternLocation, 2);
    EXPECT_FALSE(page.cbCBSquare->isChecked());
    EXPECT_FALSE(page.cbCBSquare->isEnabled());
    EXPECT_EQ(Step().CBMod, 1);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Changed());
}

TEST_F(EditorScreenStimPattern, ModifierKeepsTheClipBit)
{
    AddSteps(1).CBMod = 0x80;
    TScreenStimPage &page = Filled();
    // The modifier replaces the low bits alone: 0x80 becomes 0x82, and taking the clip off
    // afterwards leaves 2.
    page.rgCBModButtons->button(2)->click();
    EXPECT_EQ(Step().CBMod, 0x82);
    page.cbCBSquare->click();
    EXPECT_EQ(Step().CBMod, 2);
}

TEST_F(EditorScreenStimPattern, SubPagesFollowTheStimulusCode)
{
    struct TCase
    {
        int Code;
        // A pointer to member, so that the table can name a page before any page object exists; it
        // is applied to the current page in the loop.
        QWidget *TScreenStimPage::*Shown;
    };
    const TCase cases[] = {{1, &TScreenStimPage::tsPattCB}, {2, &TScreenStimPage::tsFlash},
                           {3, &TScreenStimPage::tsOnOff},  {6, &TScreenStimPage::tsDart},
                           {80, &TScreenStimPage::tsMDart}, {81, &TScreenStimPage::tsSpot},
                           {84, &TScreenStimPage::tsSpot},  {5, &TScreenStimPage::tsSeqStim}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Code);
        AddSteps(1, c.Code);
        TScreenStimPage &page = Filled();
        EXPECT_TRUE(page.pcPatt->isTabVisible(page.pcPatt->indexOf(page.*c.Shown)));
        EXPECT_EQ(page.pcPatt->isTabVisible(page.pcPatt->indexOf(page.tsDart)), c.Code == 6);
        EXPECT_EQ(!page.rgDartMode->isHidden(), c.Code == 83);
        EXPECT_EQ(!page.rgFlashType->isHidden(), c.Code >= 1 && c.Code <= 4);
    }
}

TEST_F(EditorScreenStimPattern, SequentialStimulationHidesAreaP300AndClip)
{
    // Bit n of the mask belongs to list entry n, so 0x05 ticks entries 0 and 2.
    AddSteps(1, 5).Seq_Mask = 0x05;
    TScreenStimPage &page = Filled();
    EXPECT_TRUE(page.rgArea->isHidden());
    EXPECT_TRUE(page.cbP300->isHidden());
    EXPECT_TRUE(page.cbCBSquare->isHidden());
    ASSERT_EQ(page.clbSeqStim->count(), 5);
    EXPECT_EQ(page.clbSeqStim->item(0)->text(), QStringLiteral("16x"));
    EXPECT_TRUE(page.pcPatt->isTabVisible(page.pcPatt->indexOf(page.tsPattCB)));

    page.cbOldSweep->click(); // "Fix Size Version"
    EXPECT_FALSE(page.pcPatt->isTabVisible(page.pcPatt->indexOf(page.tsPattCB)));
    QStringList items;
    for (int i = 0; i < page.clbSeqStim->count(); ++i)
        items << page.clbSeqStim->item(i)->text();
    EXPECT_EQ(items, QStringList({"  4x  3", "  8x  6", " 20x 15", " 40x 30", " 80x 60", "160x120", "320x240"}));
    // The fixed size version is bit 0x80 of the same mask; the entries already ticked stay, so
    // 0x05 becomes 0x85.
    EXPECT_EQ(Step().Seq_Mask, 0x85);

    page.clbSeqStim->item(0)->setCheckState(Qt::Unchecked);
    page.clbSeqStim->item(6)->setCheckState(Qt::Checked);
    // Entry 0 takes off 0x01 and entry 6 adds 0x40: 0x85 becomes 0x84 and then 0xC4.
    EXPECT_EQ(Step().Seq_Mask, 0xC4);
    EXPECT_TRUE(Changed());

    page.cbOldSweep->click();
    // Back on the list of five entries, bit 6 has no entry any more and is dropped together with
    // 0x80, which leaves 0x04.
    EXPECT_EQ(Step().Seq_Mask, 0x04);
}

TEST_F(EditorScreenStimPattern, FrameCountsAreTakenWithTheirDefaults)
{
    AddSteps(1, 2);
    TScreenStimPage &page = Filled();
    page.edFlashFrames->setText(QStringLiteral("80"));
    page.edFlashFramesExit();
    // 80 frames are cut to 50 and an empty field gives 1, while an unreadable dartboard speed
    // takes its default of 13 rather than the lowest value.
    EXPECT_EQ(Step().FlashFrames(), 50);
    page.edFlashFrames->setText(QString());
    page.edFlashFramesExit();
    EXPECT_EQ(Step().FlashFrames(), 1);
    EXPECT_EQ(page.lbFlashMs->text(), Record().FramesToMsText(QStringLiteral("1")));
    page.edMDSpeed->setText(QStringLiteral("?"));
    page.edMDSpeedExit();
    EXPECT_EQ(Step().MDartSpeed, 13);
}

TEST_F(EditorScreenStimPattern, BlankProgramItemSelectsTheFirst)
{
    AddSteps(1, 83).FlashProgram = 1;
    TScreenStimPage &page = Filled();
    EXPECT_TRUE(page.rgDartModeButtons->button(1)->isChecked());
    // Blanking the caption makes button 2 an empty program slot. Clicking it must not store 2: the
    // choice falls back to program 0, and the first button is ticked to match.
    page.rgDartModeButtons->button(2)->setText(QString());
    page.rgDartModeButtons->button(2)->click();
    EXPECT_EQ(Step().FlashProgram, 0);
    EXPECT_TRUE(page.rgDartModeButtons->button(0)->isChecked());
}

} // namespace
