/*
 * Checks how the screen stimulus page turns typed angles, distances and heights into step values.
 * Filling the page is not a pure read: it snaps the check size to whole scan lines, replaces an
 * unset distance and writes both back to the step. Tests of edits therefore start from Filled(),
 * which clears the change marks after filling, and then set a text and call the exit or key
 * handler themselves. Unless a test changes it, the geometry is 120 mm half height at 1000 mm with
 * 512 half lines.
 */
#include "editor_screen_stim_fixture.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using EditorScreenStimViewing = ScreenStimFixture;

TEST_F(EditorScreenStimViewing, FillingSnapsAnAngleBetweenTwoLineCounts)
{
    AddSteps(1).PatternSecs = 1800; // 37.23 lines of 512 half lines
    TScreenStimPage &page = Page();
    // Cleared before the fill rather than through Filled(), which would wipe the very marks this
    // test looks for.
    ClearMarks();
    page.ShowPatternStep();
    // 37 whole lines cover atan(37 / 512 * 0.12) = 1789 seconds, which is the 29 minutes and 49
    // seconds shown.
    EXPECT_EQ(Step().PatternSecs, 1789);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Changed());
    EXPECT_EQ(page.edGrad->text(), QStringLiteral("0"));
    EXPECT_EQ(page.edMins->text(), QStringLiteral("29"));
    EXPECT_EQ(page.edSecs->text(), QStringLiteral("49"));
    EXPECT_EQ(page.lbSquares->text(), QStringLiteral("= 26 squares (vert.) = 37 scan lines/square"));
    EXPECT_EQ(page.lbMonRes->text(), QStringLiteral("Monitor vert. resolution (total scan lines): 1024"));
    // The limits are shown rounded to minutes: 97 seconds reads as 2' and 24634 seconds, or
    // 6°50'34", as 6°51'.
    EXPECT_EQ(page.lbLimits->text(), QStringLiteral("Allowed range: 0°2' - 6°51'"));
    EXPECT_EQ(page.edVAngle->text(), QStringLiteral("6.8"));

    // An angle on a whole count stays, and only the geometry marks the record.
    ClearMarks();
    page.ShowPatternStep();
    EXPECT_EQ(Step().PatternSecs, 1789);
    EXPECT_FALSE(Changed());
}

// Twenty degrees are 72000 seconds and are cut to the maximum of 24634. Unreadable and empty
// fields count as 0, which is raised to the minimum of 97 seconds, or 1'37".
TEST_F(EditorScreenStimViewing, AngleEditsAreClampedToTheLimits)
{
    AddSteps(1);
    TScreenStimPage &page = Filled();
    page.edGrad->setText(QStringLiteral("20"));
    page.tsPattCBExit();
    EXPECT_EQ(Step().PatternSecs, 24634);
    page.edGrad->setText(QStringLiteral("x"));
    page.edMins->setText(QString());
    page.edSecs->setText(QString());
    page.tsPattCBExit();
    EXPECT_EQ(Step().PatternSecs, 97);
    EXPECT_EQ(page.edSecs->text(), QStringLiteral("37"));
}

// A number outside the range and a text that is no number get different messages; both leave the
// step's distance alone.
TEST_F(EditorScreenStimViewing, DistanceOutOfRangeShowsTheRangeMessageAndKeepsTheValue)
{
    AddSteps(1);
    TScreenStimPage &page = Filled();
    page.edDist->setText(QStringLiteral("0"));
    page.edVAngleExit(page.edDist);
    ASSERT_EQ(m_boxes.Texts().size(), 1);
    EXPECT_EQ(m_boxes.Texts().first(), QStringLiteral("Stimulator View Angle Settings: \"0\" is illegal or invalid "
                                                      "input - Enter new value!\nValid Range:: 1 - 3000"));
    EXPECT_EQ(Step().Distance, 1000);
    EXPECT_FALSE(Modified());

    page.edDist->setText(QStringLiteral("far"));
    page.edVAngleExit(page.edDist);
    EXPECT_EQ(m_boxes.Texts().last(), QStringLiteral("Stimulator View Angle Settings: illegal input"));
    EXPECT_EQ(Step().Distance, 1000);
}

TEST_F(EditorScreenStimViewing, EnterInTheViewAngleRecomputesTheDistance)
{
    AddSteps(1);
    TScreenStimPage &page = Filled();
    // The page shows 6.8 for an exact 6.8428 degrees, so entering the shown value moves the
    // distance from 1000 to 1006.
    page.edVAngle->setText(QStringLiteral("6.8"));
    page.edVAngleKeyUp(page.edVAngle);
    EXPECT_EQ(page.edDist->text(), QStringLiteral("1006")); // 120 / tan(6.8 degrees)
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
}

TEST_F(EditorScreenStimViewing, NewDistanceGoesToTheMasterAndTheGroup)
{
    AddSteps(3);
    // Step 2 is not the group's master, so the loop proves that the edit reaches step 1 and the
    // other member too.
    Record().SetCurrentStep(2);
    TScreenStimPage &page = Filled();
    page.edDist->setText(QStringLiteral("800"));
    page.edVAngleExit(page.edDist);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(Record().GetStep(n)->Distance, 800) << n;
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Changed());
    EXPECT_EQ(page.edVAngle->text(), QStringLiteral("8.5")); // atan(120 / 800)
}

TEST_F(EditorScreenStimViewing, UnsetDistanceTakesTheConfiguredMonitor)
{
    struct TCase
    {
        const char *Ini;
        const char *Distance;
        const char *Height;
    };
    // Values outside 1..3000 would divide by zero later: they take the defaults.
    const TCase cases[] = {
        {"[Monitor]\nDistance=700\nScreenHeight=300\n", "700", "150"},
        {"[Monitor]\nDistance=0\nScreenHeight=0\n", "1000", "120"},
        {"[Monitor]\nDistance=5000\nScreenHeight=-4\n", "1000", "120"},
        {"", "1000", "120"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        // The settings must be in place before the page is filled, as the fill reads them for a
        // step without a distance.
        UseSysIni(c.Ini);
        // A distance of -1 means unset. The height is then replaced as well: the step has 120, yet
        // the first case shows 150, half the configured screen height of 300.
        AddSteps(1).Distance = -1;
        TScreenStimPage &page = Filled();
        EXPECT_EQ(page.edDist->text(), QLatin1String(c.Distance));
        EXPECT_EQ(page.edHeight->text(), QLatin1String(c.Height));
        EXPECT_EQ(Step().Distance, QString::fromLatin1(c.Distance).toInt());
    }
}

} // namespace
