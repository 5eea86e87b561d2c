/*
 * Checks the scopes of the measuring window in two layers. The ScopeRules tests call free
 * functions that turn stored settings into sample counts, artifact limits, scales and online
 * windows, and compare them with worked numbers. The MeasureScopes tests open the real window, act
 * on it through sliders, combos, keys and the popup menu, and then compare the plots, the raw data
 * and the ini section of the selected mode. The mode's section holds the stored values, so a test
 * has to select the mode before it reads or writes them. Helpers containing an ASSERT return void
 * and are wrapped in ASSERT_NO_FATAL_FAILURE, because a fatal failure by itself leaves just the
 * helper.
 */
#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/core/scope_rules.h"
#include "mfcommon/windows/acquisition/load_def_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace measuretest;
using namespace mfwindows;

// --- the rules -----------------------------------------------------------------------------------

TEST(ScopeRules, TimeWindowItemsAndTheirFallback)
{
    // The item texts are part of the stored format, since the window writes the selected text
    // under XRange. Each window is ten divisions wide: 10 x 100 ms is 1 s and 10 x 2 s is 20 s.
    // The leading blanks pad the time to five characters.
    const QStringList items = TimeWindowItems();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items.at(3), QStringLiteral("  1 s  (100ms/Div)"));
    EXPECT_EQ(items.at(7), QStringLiteral(" 20 s  (2s/Div)"));
    // An index outside 0 to 7 falls back to item 1 (250 ms), not to the nearest end: both -1 and
    // 99 give 0.25 s. The seconds must follow the same fallback as the index, or the combo and the
    // scope would disagree.
    const struct
    {
        int Index;
        int Selected;
        float Seconds;
    } cases[] = {{-1, 1, 0.25f}, {0, 0, 0.1f}, {1, 1, 0.25f}, {2, 2, 0.5f},
                 {3, 3, 1},      {7, 7, 20},   {8, 1, 0.25f}, {99, 1, 0.25f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(TimeWindowIndex(c.Index), c.Selected);
        EXPECT_FLOAT_EQ(TimeWindowSeconds(c.Index), c.Seconds);
    }
    // 13 samples per frame at 75 Hz over 1 s; 60 Hz x 16 over 250 ms; a part sample rounds up.
    EXPECT_EQ(ScopeSampleCount(13, 75, 1), 975);
    // 16 x 60 x 0.25 is exactly 240, so rounding up must not add a sample here, while 13 x 75 x
    // 0.1 is 97.5 and becomes 98.
    EXPECT_EQ(ScopeSampleCount(16, 60, 0.25f), 240);
    EXPECT_EQ(ScopeSampleCount(13, 75, 0.1f), 98);
}

// A slider position is the percentage cut off from full scale, so the limit is (100 - position) x
// 20.48 counts, rounded. With both sliders at 0 the limits move one count beyond full scale, to
// 2049 and -2049, which no sample within +-2048 reaches. With just one at 0 that side stays at
// 2048, so the pair 2049/-2049 identifies rejection that is switched off.
TEST(ScopeRules, ArtifactThresholdsFromTheSliderPositions)
{
    const struct
    {
        int Upper, Lower, High, Low;
    } cases[] = {
        {5, 5, 1946, -1946},   // round(95 x 2048 / 100)
        {0, 0, 2049, -2049},   // rejection off
        {0, 5, 2048, -1946},   // one side off sits at full scale
        {12, 12, 1802, -1802}, // 1802.24
        {50, 50, 1024, -1024}, {50, 0, 1024, -2048},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.Upper).arg(c.Lower).toStdString());
        const TArtifactThresholds limits = ArtifactThresholds(c.Upper, c.Lower);
        EXPECT_EQ(limits.Upper, c.High);
        EXPECT_EQ(limits.Lower, c.Low);
    }
    EXPECT_EQ(ArtLevelCaption(QStringLiteral("Upper"), 12), QStringLiteral("Upper: 12%"));
    // A stored count outside 0 to 1000 becomes 1000 on either side: -1 gives 1000 and not 0. Zero
    // itself is a valid setting and must survive.
    for (const auto &[stored, used] : {std::pair{-1, 1000}, {0, 0}, {1, 1}, {999, 999}, {1000, 1000}, {1001, 1000}})
        EXPECT_EQ(ClampMaxArtifacts(stored), used) << stored;
}

// The stored level is the sum of both bars, each of which ends at 50. Linked, the level is halved
// and an odd one gives the extra percent to the upper bar: 7 becomes 4 and 3. Unlinked, the lower
// bar keeps its place and the upper takes the rest: 26 with lower 10 gives 16.
TEST(ScopeRules, AStoredArtifactLevelIsSplitOverBothBars)
{
    // The last three unlinked rows are the cases where the lower bar has to move. Level 5 is less
    // than the lower 10, so the upper goes to 0 and the lower to 5. Level 80 would leave 75 for
    // the upper, which stops at 50 and pushes 30 to the lower.
    const struct
    {
        int Level, Lower;
        bool Linked;
        int Upper, NewLower;
    } cases[] = {
        {20, 5, true, 10, 10}, {7, 5, true, 4, 3},      {100, 0, true, 50, 50},
        {0, 7, true, 0, 0},    {26, 10, false, 16, 10}, {10, 10, false, 0, 10},
        {5, 10, false, 0, 5},  {80, 5, false, 50, 30},  {100, 0, false, 50, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.Level).arg(c.Lower).arg(c.Linked).toStdString());
        const std::optional<TArtLevelPositions> positions = ArtLevelPositionsFor(c.Level, c.Lower, c.Linked);
        ASSERT_TRUE(positions);
        EXPECT_EQ(positions->Upper, c.Upper);
        EXPECT_EQ(positions->Lower, c.NewLower);
        // Whatever the split, no percent may get lost, otherwise storing the positions again would
        // change the level.
        EXPECT_EQ(positions->Upper + positions->Lower, c.Level);
    }
    // Two bars of 50 can't hold more than 100, so 101 and 120 have no split, nor has a negative
    // level. The result is then empty and not a clamped pair.
    for (const int level : {-1, 101, 120})
        for (const bool linked : {false, true})
            EXPECT_FALSE(ArtLevelPositionsFor(level, 5, linked)) << level;
}

TEST(ScopeRules, ScaleAndCaptionFollowTheZoom)
{
    // 100 uV at 200 %: 50 uV over 4 divisions is 12.5 uV, which rounds down to the 1-step.
    const TScopeScale zoomed = ScopeScale(100e-6, 2);
    // Range is the amplifier range divided by the zoom. SampleMax is in counts and leaves a tenth
    // above full scale: 2048 x 1.1 / 2 is 1126.4. GridY is the step in counts of the unzoomed
    // range: 10 uV of 100 uV is 204.8 of 2048.
    EXPECT_DOUBLE_EQ(zoomed.Range, 50e-6);
    EXPECT_NEAR(zoomed.Step, 10e-6, 1e-12);
    EXPECT_FLOAT_EQ(zoomed.SampleMax, 1126.4f);
    EXPECT_NEAR(zoomed.GridY, 204.8, 1e-3);
    EXPECT_EQ(zoomed.Caption, FormatVolts(3, 10e-6) + QStringLiteral("/Div  200%"));
    EXPECT_EQ(zoomed.Caption, QStringLiteral("10.0µV/Div  200%"));

    const TScopeScale plain = ScopeScale(100e-6, 1);
    EXPECT_NEAR(plain.Step, 25e-6, 1e-12);
    EXPECT_FLOAT_EQ(plain.SampleMax, 2252.8f);
    EXPECT_NEAR(plain.GridY, 512, 1e-3);
    // At zoom 1 the caption has no percentage, while any other factor tested here adds one,
    // including a zoom below 1.
    EXPECT_EQ(plain.Caption, QStringLiteral("25.0µV/Div"));
    EXPECT_EQ(ScaleCaption(25e-6, 0.5), QStringLiteral("25.0µV/Div  50%"));
    EXPECT_EQ(ScaleCaption(25e-6, 50), QStringLiteral("25.0µV/Div  5000%"));
    // No amplifier range: no grid rather than an endless one.
    EXPECT_EQ(ScopeScale(0, 1).GridY, 0);
}

// The window is a whole number of stimulation steps, so it can be longer than the 80 ms asked for.
// Its sample count is steps times samples per step, and the grid is the caption's time expressed
// in samples.
TEST(ScopeRules, OnlineWindowCoversEightyMillisecondsInWholeSteps)
{
    // 1 kHz, 40 samples per step: 81 points, two steps, 80 samples over 80 ms, 20 ms a division.
    TOnlineWindow window = OnlineWindow(0.001f, 40);
    EXPECT_EQ(window.Steps, 2);
    EXPECT_EQ(window.Samples, 80);
    EXPECT_EQ(window.Caption, QStringLiteral("0.020s/div"));
    EXPECT_FLOAT_EQ(window.GridX, 20);
    // 13 samples per frame at 75 Hz, 65 per step: 79 points need two steps of 133.3 ms;
    // 25 ms a division is 24.375 samples.
    window = OnlineWindow(float(1.0 / 975), 65);
    EXPECT_EQ(window.Steps, 2);
    EXPECT_EQ(window.Samples, 130);
    EXPECT_EQ(window.Caption, QStringLiteral("0.025s/div"));
    // The grid is kept to whole samples: 0.025 s x 975 Hz is 24.375, of which 24 remain.
    EXPECT_FLOAT_EQ(window.GridX, 24);
    // A step without samples or a sample period of 0 would mean dividing by zero, so either one
    // has to give an empty window.
    EXPECT_EQ(OnlineWindow(0.001f, 0).Samples, 0);
    EXPECT_EQ(OnlineWindow(0, 40).Samples, 0);
}

// --- the live window -----------------------------------------------------------------------------

namespace {
// Adds to MeasureFixture the steps that the scope tests repeat: opening with the scan link,
// choosing a mode, reading the mode's stored settings and working the scope popup as a user would.
class MeasureScopes : public MeasureFixture
{
protected:
    // The stimulator reports 60 Hz, which the window takes over from its alive answer.
    void Open()
    {
        // This Open hides the one of MeasureFixture, so a test that wants just the base version
        // has to name it with its class. MClock is stopped straight after opening, so that it
        // can't act between the steps of a test.
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan));
        Window->MClock->stop();
    }

    void SelectMode(const QString &Name)
    {
        const int index = Window->rgModeSel->findText(Name);
        ASSERT_GE(index, 0);
        Window->rgModeSel->setCurrentIndex(index);
        // The handler is called by hand because setting the index a combo already has emits no
        // change signal. Tests rely on this: they select FOK a second time to make the window load
        // values they have just written to the ini.
        Window->rgModeSelChange(Window->rgModeSel);
    }

    // Reads from the section of the mode selected at the time of the call. A missing key gives
    // "?", which no expected value equals, so an unwritten setting shows up as a failure and not
    // as an empty text.
    QString Stored(const QString &Key) { return ProgIni().ReadString(Window->ModeSection(), Key, QStringLiteral("?")); }

    // Opens the popup on Plot as a right click does and returns its item of that name.
    QAction *PopupItem(TGraph2D *Plot, const QString &Name)
    {
        // The event carries the position twice, relative to the plot and on the screen. sendEvent
        // delivers it before returning, so the menu can be checked in the next statement.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), Plot->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(Plot, &event);
        // The menu is left open for the caller, who has to hide it before going on. The same
        // ScopePopup serves every plot, so an item's checked, visible and enabled states are those
        // for the plot it was last opened on.
        QMenu *menu = Window->ScopePopup;
        EXPECT_TRUE(menu->isVisible());
        for (QAction *item : menu->actions())
            if (item->objectName() == Name) return item;
        // An ASSERT can't be used in a function that returns a pointer. The failure is recorded
        // here and the caller must test the result for null before using it.
        ADD_FAILURE() << "no item " << Name.toStdString();
        return nullptr;
    }

    // Clicks the popup's item as the user does; the menu closes.
    void ClickItem(TGraph2D *Plot, const QString &Name)
    {
        QAction *item = PopupItem(Plot, Name);
        ASSERT_TRUE(item);
        // A click on a hidden or disabled item would do nothing and the test would fail later for
        // an unclear reason, so the state is checked first. This also means that ClickItem can't
        // be used to show that an item is disabled.
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << Name.toStdString();
        QMenu *menu = Window->ScopePopup;
        // The click goes to the menu at the item's centre, so it passes through the menu's own
        // mouse handling, which also closes it. Calling trigger() on the action would leave the
        // menu open.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_FALSE(menu->isVisible());
    }

    // Counts the pixels of exactly this colour. The masks drop the alpha byte, so a grabbed image
    // with or without alpha compares the same; blended edge pixels of a line are not counted.
    static int CountColour(const QImage &Image, QRgb Colour)
    {
        int n = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                n += (Image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF);
        return n;
    }

    // Channel 1 recorded at 100 uV.
    void Range100uV()
    {
        Window->RawData().SetChannelSettings(1, 100e-6f, 5, 100);
        // Bit 0 of the mask stands for channel 1. Range and mask are set directly on the raw data,
        // so UpdateScopeScale has to follow to bring the scopes into line with them.
        Window->RawData().SetChannelMask(1);
        Window->UpdateScopeScale();
    }
};
} // namespace

TEST_F(MeasureScopes, TheRecordPageStartsWithTheStoredDefaults)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    EXPECT_EQ(Window->cbXRange->count(), 8);
    EXPECT_EQ(Window->cbXRange->currentIndex(), 1);
    EXPECT_EQ(Window->lbArtLvlMax->text(), QStringLiteral("Upper: 5%"));
    EXPECT_EQ(Window->lbArtLvlMin->text(), QStringLiteral("Lower: 5%"));
    EXPECT_TRUE(Window->cbChainArtLvls->isChecked());
    EXPECT_EQ(Window->cbChainArtLvls->text(), QStringLiteral("Linked"));
    EXPECT_EQ(Window->ArtifactLimitUpper(), 1946);
    EXPECT_EQ(Window->ArtifactLimitLower(), -1946);
    // The raw data hold one level for both sides, the sum of the two sliders: 5 + 5.
    EXPECT_EQ(Window->RawData().ArtifactLvl, 10);
    EXPECT_EQ(Window->MaxArtifacts(), 1000);
    EXPECT_EQ(Window->edArtMax->text(), QStringLiteral("1000"));
    EXPECT_EQ(Stored(QStringLiteral("ArtifactLevelMax")), QStringLiteral("5"));
    EXPECT_EQ(Stored(QStringLiteral("ArtifactLevelMin")), QStringLiteral("5"));
    EXPECT_EQ(Stored(QStringLiteral("MaxAllowedArtifacts")), QStringLiteral("1000"));

    TGraph2D *scope = Window->MScope;
    EXPECT_EQ(scope->GetTagKind(kTagArtUp), kTagLine);
    EXPECT_FLOAT_EQ(scope->GetTagValue(kTagArtUp), 1946);
    EXPECT_FLOAT_EQ(scope->GetTagValue(kTagArtDown), -1946);
    EXPECT_FLOAT_EQ(scope->GetTagValue(kTagFullUp), 2048);
    EXPECT_FLOAT_EQ(scope->GetTagValue(kTagFullDown), -2048);
    EXPECT_EQ(scope->GetTagKind(kTagZero), kTagLine);
    EXPECT_TRUE(scope->RollOver());
    EXPECT_FALSE(Window->AvgScope->RollOver());
    const TScanRawData &raw = Window->RawData();
    const int samples = int(std::ceil(raw.GetSamplesPerFrame() * 60 * 0.25));
    EXPECT_EQ(Window->LiveScopeSamples(), samples);
    // The scope holds one point more than the window has samples, so that the points span the full
    // ten divisions from edge to edge.
    EXPECT_EQ(scope->SampleCount(), samples + 1);
    EXPECT_FLOAT_EQ(scope->GridSizeX(), samples / 10.0f);
    // The online window: whole steps over 80 ms.
    EXPECT_TRUE(Window->OnlineAnalysis());
    const TOnlineWindow online = OnlineWindow(raw.GetSamplePeriod(), raw.GetModeRecord().SamplesPerStep);
    EXPECT_GT(online.Samples, 0);
    EXPECT_EQ(Window->OnlineWindowSamples(), online.Samples);
    EXPECT_EQ(Window->AvgScope->SampleCount(), online.Samples);
    // Plot, per-channel buffer and window must agree on the sample count. They are compared with
    // the result of OnlineWindow, so the numbers here follow the mode that is loaded.
    EXPECT_EQ(Window->OnlineBuffer(1).size(), size_t(online.Samples));
    EXPECT_EQ(Window->AvgScope->GetCaption(5), online.Caption);
}

TEST_F(MeasureScopes, LinkedSlidersMoveTogetherAndSwitchRejectionOff)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(0)));
    // Lower to 12 by keys: the upper follows, both are stored.
    Window->tbArtLvlMin->setFocus();
    // Seven steps from the default 5 lead to 12. Real key presses are used so that the slider's
    // own change handling moves the linked partner.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(Window->tbArtLvlMin, Qt::Key_Up);
    EXPECT_EQ(Window->tbArtLvlMin->value(), 12);
    EXPECT_EQ(Window->tbArtLvlMax->value(), 12);
    EXPECT_EQ(Window->lbArtLvlMax->text(), QStringLiteral("Upper: 12%"));
    EXPECT_EQ(Window->lbArtLvlMin->text(), QStringLiteral("Lower: 12%"));
    EXPECT_EQ(Stored(QStringLiteral("ArtifactLevelMax")), QStringLiteral("12"));
    EXPECT_EQ(Stored(QStringLiteral("ArtifactLevelMin")), QStringLiteral("12"));
    EXPECT_EQ(Window->ArtifactLimitUpper(), 1802);
    EXPECT_EQ(Window->ArtifactLimitLower(), -1802);
    EXPECT_EQ(Window->RawData().ArtifactLvl, 24);

    // Unlinked, the upper moves alone.
    ASSERT_TRUE(ClickVisible(Window->cbChainArtLvls));
    EXPECT_FALSE(Window->cbChainArtLvls->isChecked());
    Window->tbArtLvlMax->setFocus();
    QTest::keyClick(Window->tbArtLvlMax, Qt::Key_Home);
    EXPECT_EQ(Window->tbArtLvlMax->value(), 0);
    EXPECT_EQ(Window->tbArtLvlMin->value(), 12);
    // One side at 0 stops at full scale, 2048. It may not become 2049 while the other side still
    // rejects at 12 %.
    EXPECT_EQ(Window->ArtifactLimitUpper(), 2048);
    EXPECT_EQ(Stored(QStringLiteral("ArtifactLevelMax")), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("ArtifactLevelMin")), QStringLiteral("12"));

    // Both at 0: rejection off, the limit lines go.
    Window->tbArtLvlMin->setFocus();
    QTest::keyClick(Window->tbArtLvlMin, Qt::Key_Home);
    EXPECT_EQ(Window->RawData().ArtifactLvl, 0);
    EXPECT_EQ(Window->ArtifactLimitUpper(), 2049);
    EXPECT_EQ(Window->ArtifactLimitLower(), -2049);
    EXPECT_EQ(Window->MScope->GetTagKind(kTagArtUp), kTagOff);
    EXPECT_EQ(Window->MScope->GetTagKind(kTagArtDown), kTagOff);
    // The end of the slider is 50.
    QTest::keyClick(Window->tbArtLvlMin, Qt::Key_End);
    // The upper slider is still at 0 here. One side above 0 is enough to turn rejection on again
    // and bring the limit line back.
    EXPECT_EQ(Window->tbArtLvlMin->value(), 50);
    EXPECT_EQ(Window->ArtifactLimitLower(), -1024);
    EXPECT_EQ(Window->MScope->GetTagKind(kTagArtDown), kTagLine);
}

TEST_F(MeasureScopes, StoredDifferentLimitsStayApartAndUnlinked)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    // The first SelectMode is there so that ModeSection names the FOK section; the second one,
    // after the writes, loads them. Without it the window would keep the values it already has.
    ProgIni().WriteInteger(Window->ModeSection(), QStringLiteral("ArtifactLevelMax"), 7);
    ProgIni().WriteInteger(Window->ModeSection(), QStringLiteral("ArtifactLevelMin"), 20);
    ProgIni().WriteInteger(Window->ModeSection(), QStringLiteral("MaxAllowedArtifacts"), 1500);
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    EXPECT_EQ(Window->tbArtLvlMax->value(), 7);
    EXPECT_EQ(Window->tbArtLvlMin->value(), 20);
    // The link box is not taken from the ini in this test: limits of 7 and 20 differ, and loading
    // them linked would force them to be equal.
    EXPECT_FALSE(Window->cbChainArtLvls->isChecked());
    // 93 x 20.48 is 1904.64 and gives 1905; 80 x 20.48 is 1638.4 and gives -1638 on the lower
    // side.
    EXPECT_EQ(Window->ArtifactLimitUpper(), int(std::nearbyint(93 * 20.48)));
    EXPECT_EQ(Window->ArtifactLimitLower(), -int(std::nearbyint(80 * 20.48)));
    // An out-of-range maximum becomes 1000 and is written back.
    EXPECT_EQ(Window->MaxArtifacts(), 1000);
    EXPECT_EQ(Stored(QStringLiteral("MaxAllowedArtifacts")), QStringLiteral("1000"));
}

TEST_F(MeasureScopes, MaximumArtifactCountIsCheckedOnExit)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    // Typed into the field and left by clicking elsewhere.
    const auto type = [&](const QString &Text) {
        Window->edArtMax->setFocus();
        // The entry is checked when the field loses the focus, so the field must really have it
        // first. Otherwise the click on the page button would end no editing and nothing would be
        // checked.
        ASSERT_TRUE(WaitUntil([&] { return Window->edArtMax->hasFocus(); }));
        Window->edArtMax->selectAll();
        QTest::keyClicks(Window->edArtMax, Text);
        ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    };
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("250")));
    EXPECT_EQ(Window->MaxArtifacts(), 250);
    EXPECT_EQ(Stored(QStringLiteral("MaxAllowedArtifacts")), QStringLiteral("250"));
    EXPECT_TRUE(Window->SettingsValid());
    EXPECT_TRUE(Messages.isEmpty());

    // One entry above the range, one below and one that is no number. All three can be typed in
    // full, and the message quotes them as typed.
    for (const QString &typed : {QStringLiteral("1001"), QStringLiteral("-1"), QStringLiteral("many")}) {
        SCOPED_TRACE(typed.toStdString());
        Messages.clear();
        ASSERT_NO_FATAL_FAILURE(type(typed));
        EXPECT_EQ(Messages,
                  QStringList{QStringLiteral("Maximum Artifact Count: \"%1\" is invalid (Range: 0-1000)").arg(typed)});
        // A refused entry marks the settings as invalid but leaves both the value in use and the
        // stored one at the last good number, 250. The next valid entry clears the mark.
        EXPECT_FALSE(Window->SettingsValid());
        EXPECT_EQ(Window->MaxArtifacts(), 250);
        EXPECT_EQ(Stored(QStringLiteral("MaxAllowedArtifacts")), QStringLiteral("250"));
    }
    Messages.clear();
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("0")));
    EXPECT_EQ(Window->MaxArtifacts(), 0);
    EXPECT_TRUE(Window->SettingsValid());
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(MeasureScopes, TimeWindowSetsTheLiveSampleCountAndIsStoredPerMode)
{
    // 75 Hz with "1kHz" gives 13 samples per frame.
    ASSERT_NO_FATAL_FAILURE(Open());
    // The sync frequency is set before the mode is selected, because the samples per frame are
    // worked out for it: 13 x 75 is 975 Hz, the closest whole count to 1 kHz.
    Window->RawData().SetSyncFreq(75);
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    ASSERT_EQ(Window->RawData().GetSamplesPerFrame(), 13);
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(0)));
    Window->cbXRange->setFocus();
    QTest::keyClick(Window->cbXRange, Qt::Key_Down);
    QTest::keyClick(Window->cbXRange, Qt::Key_Down);
    ASSERT_EQ(Window->cbXRange->currentIndex(), 3);
    EXPECT_EQ(Window->LiveScopeSamples(), 975);
    EXPECT_EQ(Window->MScope->SampleCount(), 976);
    EXPECT_FLOAT_EQ(Window->MScope->GridSizeX(), 97.5f);
    const QString section = Window->ModeSection();
    // Trimmed because the item text begins with padding blanks, which need not come back from the
    // ini.
    EXPECT_EQ(Stored(QStringLiteral("XRange")).trimmed(), QStringLiteral("1 s  (100ms/Div)"));

    // Another mode keeps its own window; coming back restores this one.
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("SOK")));
    ASSERT_NE(Window->ModeSection(), section);
    EXPECT_EQ(Window->cbXRange->currentIndex(), 1);
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    EXPECT_EQ(Window->cbXRange->currentIndex(), 3);
    EXPECT_EQ(Window->MScope->SampleCount(), 976);

    // A changed sampling re-applies the window.
    Window->udSampleRate->setValue(10);
    // 10 samples x 75 Hz x 1 s is 750, plus the closing point.
    EXPECT_EQ(Window->MScope->SampleCount(), 751);

    // An unknown stored window falls back to 250 ms.
    ProgIni().WriteString(section, QStringLiteral("XRange"), QStringLiteral("3 weeks"));
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    EXPECT_EQ(Window->cbXRange->currentIndex(), 1);
    EXPECT_EQ(Window->LiveScopeSamples(), int(std::ceil(10 * 75 * 0.25)));
}

TEST_F(MeasureScopes, TheStoredTimeWindowSurvivesARestart)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->cbXRange->setCurrentIndex(5);
    const QString section = Window->ModeSection();
    EXPECT_EQ(Stored(QStringLiteral("XRange")).trimmed(), QStringLiteral("5 s  (500ms/Div)"));
    // Destroying the window first makes sure that the new one can get the setting from nowhere but
    // the store. The section is compared before the index, since a different mode would make the
    // index meaningless.
    Window.reset();
    MeasureFixture::Open();
    ASSERT_TRUE(Window->StimAlive());
    ASSERT_EQ(Window->ModeSection(), section);
    EXPECT_EQ(Window->cbXRange->currentIndex(), 5);
    EXPECT_EQ(Stored(QStringLiteral("XRange")).trimmed(), QStringLiteral("5 s  (500ms/Div)"));
}

TEST_F(MeasureScopes, DefaultValuesResetTheRecordPage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const QString section = Window->ModeSection();
    Window->cbXRange->setCurrentIndex(6);
    // The sliders are linked at this point, so both move to 30 and both have to come back to 3.
    Window->tbArtLvlMax->setValue(30);
    // This key is switched on in the current settings and left out of the defaults below. The box
    // must end up off, which shows that a key missing from the defaults doesn't keep its old
    // value.
    ProgIni().WriteBool(section, QStringLiteral("AutoStartIRCam"), true);
    WriteFile(QStringLiteral("varuvoro_def.ini"),
              "[" + section.toUtf8() +
                  "]\r\nXRange=500ms  (50ms/Div)\r\nArtifactLevelMax=3\r\nArtifactLevelMin=3\r\n"
                  "MaxAllowedArtifacts=200\r\n");
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(0)));
    // The runner answers the modal dialog that the button opens with the kPage result. It has to
    // be in scope before the click, as the click doesn't return until the dialog is closed.
    const TScopedModalRunner runner([](QDialog &) { return int(mfwindows::TfmLoadDef::kPage); });
    ASSERT_TRUE(ClickVisible(Window->btnDefault));
    EXPECT_EQ(Window->cbXRange->currentIndex(), 2);
    EXPECT_EQ(Window->tbArtLvlMax->value(), 3);
    EXPECT_EQ(Window->tbArtLvlMin->value(), 3);
    EXPECT_TRUE(Window->cbChainArtLvls->isChecked());
    EXPECT_EQ(Window->MaxArtifacts(), 200);
    EXPECT_FALSE(Window->cbIRCamAuto->isChecked());
    // Loading defaults stores them as the current settings.
    EXPECT_EQ(Stored(QStringLiteral("ArtifactLevelMax")), QStringLiteral("3"));
    EXPECT_EQ(Stored(QStringLiteral("MaxAllowedArtifacts")), QStringLiteral("200"));
    EXPECT_EQ(Stored(QStringLiteral("XRange")), QStringLiteral("500ms  (50ms/Div)"));

    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    ASSERT_TRUE(ClickVisible(Window->cbIRCamAuto));
    EXPECT_EQ(Stored(QStringLiteral("AutoStartIRCam")), QStringLiteral("1"));
}

TEST_F(MeasureScopes, ZoomFromThePopupScalesBothScopes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Range100uV());
    Window->show();
    EXPECT_EQ(Window->MScope->GetCaption(0), QStringLiteral("25.0µV/Div"));
    QAction *item = PopupItem(Window->MScope, QStringLiteral("ScpZ100"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Window->cbPreprocessing->isVisible());
    Window->ScopePopup->hide();

    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->MScope, QStringLiteral("ScpZ200")));
    // Zoom 0 belongs to the live scope and 1 to the average scope. The two are changed together,
    // whichever of them the popup was opened on.
    EXPECT_EQ(Window->ScopeZoom(0), 2);
    EXPECT_EQ(Window->ScopeZoom(1), 2);
    for (TGraph2D *plot : {Window->MScope, Window->AvgScope, Window->spCheckRes})
        EXPECT_EQ(plot->GetCaption(0), QStringLiteral("10.0µV/Div  200%")) << plot->objectName().toStdString();
    EXPECT_FLOAT_EQ(Window->MScope->SampleMax(), 1126.4f);
    EXPECT_FLOAT_EQ(Window->MScope->SampleMin(), -1126.4f);
    EXPECT_NEAR(Window->MScope->GridSizeY(), 204.8, 1e-3);
    // The limits stay where they were in counts.
    EXPECT_EQ(Window->ArtifactLimitUpper(), 1946);
    EXPECT_FLOAT_EQ(Window->MScope->GetTagValue(kTagFullUp), 2048);

    // The item of the zoom in effect is checked on the other scope too.
    item = PopupItem(Window->AvgScope, QStringLiteral("ScpZ200"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isChecked());
    Window->ScopePopup->hide();

    // The test-ERG plot has a zoom of its own and no "Online Analysis".
    item = PopupItem(Window->spCheckRes, QStringLiteral("ScpZ100"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(Window->cbPreprocessing->isVisible());
    Window->ScopePopup->hide();
}

TEST_F(MeasureScopes, TheScaleFollowsTheLargestRangeOfTheRecordedChannels)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TScanRawData &raw = Window->RawData();
    // The largest range among the channels in the mask decides, and the step is a quarter of it.
    // With mask 0b11 the 1 mV of channel 2 gives 250 uV; with 0b10 the 5 mV of channel 1 is
    // ignored and the 20 uV of channel 2 gives 5 uV.
    const struct
    {
        uint32_t Mask;
        float Range1, Range2;
        const char *Caption;
    } cases[] = {
        {0b01, 100e-6f, 1e-3f, "25.0µV/Div"}, // channel 2 is not recorded
        {0b11, 100e-6f, 1e-3f, "250µV/Div"},
        {0b11, 100e-6f, 150e-6f, "50.0µV/Div"}, // 150 uV is served by the 200 uV range
        {0b10, 5e-3f, 20e-6f, "5.00µV/Div"},
        {0b00, 5e-3f, 5e-3f, "5.00µV/Div"}, // nothing recorded: the smallest range
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Caption);
        raw.SetChannelSettings(1, c.Range1, 5, 100);
        raw.SetChannelSettings(2, c.Range2, 5, 100);
        raw.SetChannelMask(c.Mask);
        Window->UpdateScopeScale();
        EXPECT_EQ(Window->MScope->GetCaption(0), QString::fromUtf8(c.Caption));
        EXPECT_EQ(Window->AvgScope->GetCaption(0), QString::fromUtf8(c.Caption));
    }
}

TEST_F(MeasureScopes, TheTestErgPlotZoomsInVolts)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Range100uV());
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(4)));
    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->spCheckRes, QStringLiteral("ScpZ500")));
    EXPECT_EQ(Window->ScopeZoom(2), 5);
    EXPECT_EQ(Window->ScopeZoom(0), 1);
    // This plot is scaled in volts, without the extra tenth that the count scopes have: 100 uV / 5
    // is 20 uV, in four divisions of 5 uV. The zoom of the live scope stays at 1.
    EXPECT_FLOAT_EQ(Window->spCheckRes->SampleMax(), 20e-6f);
    EXPECT_FLOAT_EQ(Window->spCheckRes->SampleMin(), -20e-6f);
    EXPECT_FLOAT_EQ(Window->spCheckRes->GridSizeY(), 5e-6f);
    EXPECT_EQ(Window->MScope->GetCaption(0), QStringLiteral("5.00µV/Div"));
    EXPECT_FLOAT_EQ(Window->MScope->SampleMax(), 2252.8f);
}

TEST_F(MeasureScopes, GridItemsFollowThePlot)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    QAction *lines = PopupItem(Window->MScope, QStringLiteral("ScgLines"));
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->isChecked());
    Window->ScopePopup->hide();
    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->MScope, QStringLiteral("ScgDots")));
    EXPECT_TRUE(Window->MScope->GridEnabled());
    EXPECT_EQ(Window->MScope->GridStyle(), gsDots);
    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->MScope, QStringLiteral("ScgNone")));
    EXPECT_FALSE(Window->MScope->GridEnabled());
    // The popup is opened afresh because the check marks are brought up to date for the plot when
    // it opens.
    QAction *none = PopupItem(Window->MScope, QStringLiteral("ScgNone"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isChecked());
    Window->ScopePopup->hide();
    // The average scope keeps its own grid.
    EXPECT_TRUE(Window->AvgScope->GridEnabled());
}

TEST_F(MeasureScopes, OnlineAnalysisToggledFromThePopup)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    // A reference to the window's own vector, so the fill below and the later clearing act on the
    // same storage. It is taken as a vector and not as a data pointer, which resizing could leave
    // dangling.
    std::vector<float> &buffer = Window->OnlineBuffer(1);
    ASSERT_FALSE(buffer.empty());
    Window->RawData().SetChannelMask(1);
    // Filled with ones so that the zeros found after the toggle can't be left over from the start.
    std::fill(buffer.begin(), buffer.end(), 1.0f);
    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->MScope, QStringLiteral("cbPreprocessing")));
    EXPECT_FALSE(Window->OnlineAnalysis());
    // The window is dimensioned again and the average cleared.
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0.0f), ptrdiff_t(buffer.size()));
    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->AvgScope, QStringLiteral("cbPreprocessing")));
    EXPECT_TRUE(Window->OnlineAnalysis());
}

TEST_F(MeasureScopes, RunDspOpensNothingBeforeARecordingAndIsOffWhileRunning)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    int shown = 0;
    const TScopedModalRunner runner([&](QDialog &Dialog) {
        // Counts just the DSP form, so another dialog that happens to open is accepted without
        // being counted.
        shown += qobject_cast<TfmDspProz *>(&Dialog) != nullptr;
        return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->MScope, QStringLiteral("ScpDSP")));
    EXPECT_EQ(shown, 0);

    Window->SetAcqStateForTest(TAcqState::asRunning, TOpKind::okRecord, QStringLiteral("Scan 1"));
    // PopupItem and not ClickItem, since the item is expected to be disabled and ClickItem insists
    // on an enabled one.
    QAction *dsp = PopupItem(Window->MScope, QStringLiteral("ScpDSP"));
    ASSERT_TRUE(dsp);
    EXPECT_FALSE(dsp->isEnabled());
    Window->ScopePopup->hide();
    // Put back to ready so that the window isn't closed in the middle of a pretended recording.
    Window->SetAcqStateForTest(TAcqState::asReady, TOpKind::okBiosignal, QString());
}

TEST_F(MeasureScopes, RunDspFromTheLiveScopeHandsTheRecordedChannels)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TScanRawData &raw = Window->RawData();
    raw.SetChannelMask(0b110);
    // The DSP form needs something recorded: a take that is current and a sample count for the
    // session. Without them the item opens nothing, as the test before this one shows.
    raw.SetCurrentTake(raw.AddTake());
    Window->Session().SetRecordedSamples(500);
    Window->show();
    QStringList names;
    // The values are copied out while the dialog is open, as the form can't be relied on once the
    // click has returned. The checks after the click then compare the copies.
    QList<int> counts;
    QList<const float *> data;
    double rate = 0;
    const TScopedModalRunner runner([&](QDialog &Dialog) {
        auto *form = qobject_cast<TfmDspProz *>(&Dialog);
        if (!form) return int(QDialog::Rejected);
        for (int i = 0; i < form->CurveCount; ++i) {
            names << form->Curves[size_t(i)].Name;
            counts << form->Curves[size_t(i)].Count;
            data << form->Curves[size_t(i)].Data;
        }
        rate = form->SampleRate;
        // The operator works in the form without the hourglass.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->AvgScope, QStringLiteral("ScpDSP")));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Chan 2"), QStringLiteral("Chan 3")}));
    EXPECT_EQ(counts, (QList<int>{500, 500}));
    // Pointers are compared, not samples: the form has to work on the raw data's own buffers.
    // Curve 0 is channel 2 here, so the curves are packed while the names keep the channel number.
    EXPECT_EQ(data, (QList<const float *>{raw.GetRawBio(2), raw.GetRawBio(3)}));
    EXPECT_DOUBLE_EQ(rate, 1.0 / double(raw.GetSamplePeriod()));
}

TEST_F(MeasureScopes, RunDspFromTheTestErgPlotHandsItsCurves)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    Window->RawData().SetChannelMask(0b101);
    // Fills the plot for the channels in the mask before the popup is used; its curves are what
    // the DSP form receives. Mask 0b101 leaves a gap, so the second curve has to be named Curve 3
    // and not Curve 2.
    Window->ShowTestErgResult();
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(4)));
    QStringList names;
    int count = 0;
    double rate = 0;
    const TScopedModalRunner runner([&](QDialog &Dialog) {
        auto *form = qobject_cast<TfmDspProz *>(&Dialog);
        if (!form) return int(QDialog::Rejected);
        for (int i = 0; i < form->CurveCount; ++i)
            names << form->Curves[size_t(i)].Name;
        count = form->Curves[0].Count;
        rate = form->SampleRate;
        return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(ClickItem(Window->spCheckRes, QStringLiteral("ScpDSP")));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Curve 1"), QStringLiteral("Curve 3")}));
    EXPECT_EQ(count, Window->spCheckRes->SampleCount());
    EXPECT_DOUBLE_EQ(rate, 1.0 / double(Window->RawData().GetSamplePeriod()));
}

TEST_F(MeasureScopes, TestErgResultAveragesTheSweepsOfTheRawBio)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    TScanRawData &raw = Window->RawData();
    raw.SetChannelSettings(1, 100e-6f, 5, 100);
    raw.SetChannelMask(1);
    const TMfMode &mode = raw.GetModeRecord();
    // Frames in one sweep, rounded, because dividing two float times can end just below the whole
    // number.
    const int frames = int(std::nearbyint(raw.GetCTime() / mode.FramePeriod));
    const int sweep = raw.GetSamplesPerFrame() * frames;
    // At least three samples, so that the first, middle and last points checked below are three
    // different ones.
    ASSERT_GE(sweep, 3);
    Window->edERGcnt->setText(QStringLiteral("4"));
    // Four sweeps: a ramp plus the sweep number, so the average is the ramp plus 1.5 less its mean.
    float *bio = raw.GetRawBio(1);
    ASSERT_TRUE(bio);
    ASSERT_GE(raw.GetBioLength(), 5 * sweep);
    // Sweeps 0 to 3 have offsets of 0 to 30 uV, which average to 15 uV and vanish when the mean is
    // taken off. The fifth sweep is 1 V throughout: if it were averaged in or used in place of
    // another, the values would be far outside the tolerance.
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < sweep; ++i)
            bio[k * sweep + i] = k == 4 ? 1.0f : float(i) * 1e-6f + float(k) * 1e-5f;
    Window->ShowTestErgResult();

    EXPECT_EQ(Window->lbCheckType->text(), QStringLiteral("FOK"));
    TGraph2D *plot = Window->spCheckRes;
    ASSERT_EQ(plot->SampleCount(), sweep);
    // The mean of the ramp 0, 1, ... sweep - 1 in microvolts. The plot's points count from 1,
    // hence i + 1 below.
    const double mean = (sweep - 1) / 2.0 * 1e-6;
    for (int i : {0, sweep / 2, sweep - 1})
        EXPECT_NEAR(plot->GetValue(1, i + 1), i * 1e-6 - mean, 1e-9) << i;
    EXPECT_FALSE(plot->GetChanEnabled(2));
    const float step = NiceStepSize(4, raw.GetCTime());
    EXPECT_EQ(Window->lbXCheck->text(), FloatToSIText(3, step) + QStringLiteral("s/div (Total ") +
                                            FloatToSIText(3, raw.GetCTime()) + QStringLiteral("s)"));
    EXPECT_NEAR(plot->GridSizeX(), step / raw.GetSamplePeriod(), 1e-3);
    EXPECT_FLOAT_EQ(plot->SampleMax(), 100e-6f);
    EXPECT_EQ(plot->GetCaption(0), QStringLiteral("25.0µV/Div"));
    // The run tells the sweep it recorded.
    Window->SetTestErgFramesPerSweep(2);
    Window->ShowTestErgResult();
    EXPECT_EQ(plot->SampleCount(), 2 * raw.GetSamplesPerFrame());
    Window->SetTestErgFramesPerSweep(0);
    Window->ShowTestErgResult();

    // The curve is drawn: the channel colour shows on the plot.
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(4)));
    const QImage image = plot->grab().toImage();
    EXPECT_GT(CountColour(image, TColorToQColor(Graph2DChannelColors[0]).rgb()), 20);
    // Pictures are saved just when MEASURE_SHOTS names a folder; the result of the test doesn't
    // depend on them.
    if (qEnvironmentVariableIsSet("MEASURE_SHOTS"))
        Window->grab().save(QString::fromLocal8Bit(qgetenv("MEASURE_SHOTS")) + QStringLiteral("/test_erg.png"));
}

TEST_F(MeasureScopes, ScopeLabelsShowHideAndMoveTheirChannel)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    // A label on the live-scope panel as the Channels page places it.
    auto *label = new QLineEdit(QStringLiteral("2:C2"), Window->MScope->parentWidget());
    label->setObjectName(QStringLiteral("MLabel2"));
    label->setReadOnly(true);
    label->setGeometry(46, 25, 40, 15);
    label->show();
    label->raise();
    Window->HookScopeLabel(label, 2);
    TGraph2D *live = Window->MScope;
    TGraph2D *average = Window->AvgScope;
    live->SetChanVisible(2, true);
    average->SetChanVisible(2, true);

    ASSERT_TRUE(ClickVisible(label));
    // The click toggles the underline, and the channel follows the underline. The label starts
    // without one, so the first click keeps the visible channel visible and the second hides it.
    EXPECT_TRUE(label->font().underline());
    EXPECT_TRUE(live->GetChanVisible(2));
    EXPECT_TRUE(average->GetChanVisible(2));
    // The focus goes on to the stop button and doesn't stay in the read-only label.
    EXPECT_EQ(Window->focusWidget(), Window->btnStop);
    ASSERT_TRUE(ClickVisible(label));
    EXPECT_FALSE(label->font().underline());
    EXPECT_FALSE(live->GetChanVisible(2));
    EXPECT_FALSE(average->GetChanVisible(2));

    QTest::mouseClick(label, Qt::LeftButton, Qt::ShiftModifier);
    // Shift moves the curve up by a tenth of the scope's own SampleMax, so the two scopes get
    // different offsets if their scales differ. Two Ctrl clicks from there end one step below
    // zero: 1 - 2 = -1.
    EXPECT_FLOAT_EQ(live->GetChanOffset(2), live->SampleMax() / 10);
    EXPECT_FLOAT_EQ(average->GetChanOffset(2), average->SampleMax() / 10);
    QTest::mouseClick(label, Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(label, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_NEAR(live->GetChanOffset(2), -live->SampleMax() / 10, 1e-3);
    // The offset clicks must leave the visibility as it was, here still hidden.
    EXPECT_FALSE(live->GetChanVisible(2));
    QTest::mouseClick(label, Qt::LeftButton, Qt::AltModifier);
    EXPECT_FLOAT_EQ(live->GetChanOffset(2), 0);
    EXPECT_FLOAT_EQ(average->GetChanOffset(2), 0);
    // The right button does nothing.
    QTest::mouseClick(label, Qt::RightButton);
    EXPECT_FALSE(label->font().underline());
    EXPECT_EQ(live->GetTagKind(kTagZero), kTagLine);
    EXPECT_EQ(live->GetTagColor(kTagZero), clWhite);
}

TEST_F(MeasureScopes, StimulatorKindSetsTheSamplesPerFrameMaximum)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->RawData().SetSyncFreq(75);
    Window->Select1kHzSampling();
    ASSERT_GT(Window->cbDeviceSel->count(), 0);
    const struct
    {
        const char *Name;
        int Max;
    } kinds[] = {{"Monitor Hexagons", 20}, {"HRA Heidelberg", 50}, {"LED Ganzfeld 1", 80}};
    for (const auto &kind : kinds) {
        // A kind that the device list doesn't offer is skipped, so the limits checked depend on
        // the list the window has loaded.
        const int index = Window->cbDeviceSel->findText(QLatin1String(kind.Name));
        if (index < 0) continue;
        SCOPED_TRACE(kind.Name);
        Window->cbDeviceSel->setCurrentIndex(index);
        // Called directly so that the kind is applied even if the index was already selected and
        // the combo sends no signal.
        Window->cbDeviceSelChange(Window->cbDeviceSel);
        EXPECT_EQ(Window->udSampleRate->maximum(), kind.Max);
    }
    // 75 Hz: the 1 kHz choice of 13 fits every kind.
    EXPECT_EQ(Window->udSampleRate->value(), 13);
}

TEST_F(MeasureScopes, RecordPageIsLaidOutAndDrawsItsLimits)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    Window->show();
    for (int page : {0, 4}) {
        ASSERT_TRUE(ClickVisible(Window->PageButton(page)));
        ExpectLaidOut(*Window);
        if (qEnvironmentVariableIsSet("MEASURE_SHOTS"))
            Window->grab().save(QString::fromLocal8Bit(qgetenv("MEASURE_SHOTS")) +
                                QStringLiteral("/scopes%1.png").arg(page));
    }
    ASSERT_TRUE(ClickVisible(Window->PageButton(0)));
    // The red limit lines are drawn while rejection is on and gone when it is off.
    const QRgb red = TColorToQColor(clRed).rgb();
    // Each limit line is about as long as the scope is wide, so more red pixels than one width
    // means that more than one line is drawn.
    EXPECT_GT(CountColour(Window->MScope->grab().toImage(), red), Window->MScope->width());
    // Linking first lets one setValue take both sliders to 0. With the lower still above 0
    // rejection would stay on and the lines would remain.
    Window->cbChainArtLvls->setChecked(true);
    Window->tbArtLvlMax->setValue(0);
    // The channel labels on the scope may hold a few red pixels; a limit line spans the width.
    EXPECT_LT(CountColour(Window->MScope->grab().toImage(), red), Window->MScope->width() / 4);
}
