/*
 * Drives the settings pages of the measurement window as an operator would and checks what lands
 * in the controls, in the raw data and in the program ini. The fixture opens a window with no
 * stimulation computer and keeps the ini section of the current mode, so stored keys can be
 * compared with what the window shows. Message box replies are queued in Answers before the action
 * that asks, and the texts shown collect in Messages, which a test clears when it wants to count
 * afresh. A changed setting raises a flag, and the next clock tick in the idle state clears it by
 * downloading.
 */
#include "perimetry/tests/measure_fixture.h"
#include "perimetry/tests/measure_user.h"

#include "mfcommon/windows/acquisition/core/stimulus_rules.h"

#include "mfcommon/core/hardware/scan_msg.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/windows/acquisition/core/controls_rules.h"
#include "mfcommon/windows/acquisition/load_def_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <cmath>

using namespace measuretest;
using mfwindows::TAcqState;

namespace {
// Each test gets its own window, already open but not yet shown. Tests that click or type call
// ShowWindow and OpenPage first, while those that only read state or call the loaders work on the
// hidden window.
class MeasureSettings : public MeasureFixture
{
protected:
    // The base set-up has to run before Open. A fatal failure here makes googletest skip the test
    // body, so the tests may use Window and Mode without checking them again.
    void SetUp() override
    {
        MeasureFixture::SetUp();
        Open();
        ASSERT_FALSE(ApplicationTerminated());
        Mode = Window->ModeSection();
        ASSERT_FALSE(Mode.isEmpty());
    }

    // The clock's tick on the test clock, so the download's pauses take no time.
    void Tick()
    {
        // The clock is declared before the scope that installs it, so it is destroyed after that
        // scope has ended and the handler never sees a dead clock.
        TSteppingClock clock(50);
        const TScopedClock scoped(clock);
        Window->MClockHdlr();
    }

    QString Key(const QString &Section, const QString &Name) { return ProgIni().ReadString(Section, Name, "<none>"); }

    // Read once in SetUp. A test that selected another mode would have to read it again, or it
    // would check the keys of the old section.
    QString Mode;
};
} // namespace

// Covers the simulated start: the link object exists but its communication does not run, and a
// tick clears the pending download without a message, an offline state or a status text.
TEST_F(MeasureSettings, WithoutAStimulationComputerNothingIsOpenedOrSent)
{
    EXPECT_FALSE(Window->HasStimulationComputer());
    EXPECT_TRUE(Window->Session().Simulated());
    // The made-up alive reply makes the simulated window idle.
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    // The simulated reply carries exactly the lowest version accepted, so the window has no reason
    // to complain about the version.
    EXPECT_EQ(Window->StimVersion(), perimetry::kMinPerimetryStimVersion);
    ASSERT_NE(Window->ScanLink(), nullptr);
    EXPECT_FALSE(Window->ScanLink()->ComRunning());
    Tick();
    EXPECT_FALSE(Window->SettingsChangedFlag());
    EXPECT_FALSE(Window->IsStimOffline());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Window->StatusText(2).isEmpty());
}

// Runs one cycle per setting: settle, change, tick while running, tick while idle. The flag must
// survive the first of those ticks and be gone after the second, so a change made just before a
// run is postponed and not lost.
TEST_F(MeasureSettings, EveryChangeDownloadsAtTheNextIdleTickNeverInARun)
{
    ASSERT_TRUE(ShowWindow(*Window));
    // Title names the case in a failure trace, Page is opened before the change because the input
    // helpers need a visible control, and Change performs the input.
    struct TCase
    {
        const char *Title;
        QWidget *Page;
        std::function<void()> Change;
    };
    // These helpers return closures, so the input happens when the loop calls Change and not while
    // the table is built. An ASSERT inside leaves only the closure; the ASSERT_NO_FATAL_FAILURE
    // around the call is what ends the test.
    const auto click = [](QWidget *Widget) { return [Widget] { ASSERT_TRUE(ClickVisible(Widget)); }; };
    const auto check = [](QWidget *Widget) { return [Widget] { ASSERT_TRUE(Check(Widget)); }; };
    const auto choose = [](QComboBox *Box, const QString &Item) {
        return [Box, Item] { ASSERT_NO_FATAL_FAILURE(Choose(Box, Item)); };
    };
    // Typing alone is not the whole input: the edit is also left, as an operator would do, so that
    // checks made on leaving run too.
    const auto type = [](QLineEdit *Edit, const QString &Text) {
        return [Edit, Text] {
            ASSERT_TRUE(Type(Edit, Text));
            Leave(Edit);
        };
    };
    QComboBox *curves = Window->cbCTimeSelect;
    ASSERT_GE(curves->count(), 2);
    // Picks an entry that is certainly not the current one: item 1 when item 0 is selected,
    // otherwise item 0. Choosing the current entry again would be no change.
    const QString otherCurve = curves->itemText(curves->currentIndex() == 0 ? 1 : 0);
    // The window is not reset between cases, so each one starts from the settings the earlier ones
    // left and the order matters.
    const TCase cases[] = {
        {"a dark segment", Window->tsTests, [&] { ASSERT_TRUE(ClickSegment(Window->dvTest, 12)); }},
        {"all segments dark", Window->tsTests, click(Window->btnSelAll)},
        {"no segment dark", Window->tsTests, click(Window->btnClrAll)},
        {"the eye", Window->tsTests, choose(Window->cbEye, QStringLiteral("Left"))},
        {"grey values", Window->tsStimulus, check(Window->cbColored)},
        {"a grey value", Window->tsStimulus, type(Window->edLight, QStringLiteral("200"))},
        {"numbers", Window->tsStimulus, check(Window->cbEnumerate)},
        {"edges", Window->tsStimulus, check(Window->cbEdgeEnbl)},
        {"dark biosignal", Window->tsStimulus, check(Window->cbStillBio)},
        {"fixation type", Window->tsStimulus,
         check(Window->FTypeButtons->button(int(mfwindows::FixTypeNames().indexOf(QStringLiteral("Dot")))))},
        {"fixation size", Window->tsStimulus, type(Window->edFixSize, QStringLiteral("3"))},
        {"monitor size", Window->tsControls, choose(Window->cbMonSize, QStringLiteral("17\""))},
        {"eye distance", Window->tsControls, type(Window->edEyeDist, QStringLiteral("400"))},
        {"curve length", Window->tsControls, choose(curves, otherCurve)},
        {"samples per frame", Window->tsControls,
         [&] {
             // The click puts the keyboard focus on the spin box. The key press then makes the
             // change, one step down.
             ASSERT_TRUE(ClickVisible(Window->udSampleRate));
             QTest::keyClick(Window->udSampleRate, Qt::Key_Down);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        ASSERT_TRUE(OpenPage(*Window, c.Page));
        // Opening a page or an earlier case may have left something to download. Sending it now
        // ensures that the flag seen after the change comes from the change.
        Tick();
        ASSERT_FALSE(Window->SettingsChangedFlag());
        ASSERT_NO_FATAL_FAILURE(c.Change());
        EXPECT_TRUE(Window->SettingsChangedFlag());
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
        // A run started before the tick: nothing goes out.
        Window->SetStateForTest(TAcqState::asRunning);
        Tick();
        EXPECT_TRUE(Window->SettingsChangedFlag());
        Window->SetStateForTest(TAcqState::asReady);
        Tick();
        EXPECT_FALSE(Window->SettingsChangedFlag());
        // No cycle has been recorded here, so there is nothing to lose. With a recorded cycle, a
        // confirmed change of the curve length does set this flag.
        EXPECT_FALSE(Window->DataLostFlag());
    }
}

// Checks the range 0 to 1000 on both ways in. A stored value outside it is replaced by 1000 and
// written back to the ini, whereas a typed one is refused with a message and the old value stays.
TEST_F(MeasureSettings, MaximumArtifactCountOutsideItsRangeIs1000)
{
    // The valid 7 comes last on purpose: the typed part below expects it to be still in force
    // after 1001 has been refused.
    for (int stored : {-5, 2000, 7}) {
        SCOPED_TRACE(stored);
        ProgIni().WriteInteger(Mode, QStringLiteral("MaxAllowedArtifacts"), stored);
        Window->LoadRecordSettings();
        const int expected = stored == 7 ? 7 : 1000;
        EXPECT_EQ(Window->MaxArtifacts(), expected);
        EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("MaxAllowedArtifacts"), 0), expected);
        EXPECT_EQ(Window->edArtMax->text(), QString::number(expected));
    }
    // Typed: the shared range check, the focus kept; both ends taken.
    ASSERT_TRUE(ShowWindow(*Window));
    ASSERT_TRUE(OpenPage(*Window, Window->tsRecord));
    ASSERT_TRUE(Type(Window->edArtMax, QStringLiteral("1001")));
    Leave(Window->edArtMax);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Maximum Artifact Count")))
        << Messages.first().toStdString();
    EXPECT_TRUE(Window->edArtMax->hasFocus());
    EXPECT_EQ(Window->MaxArtifacts(), 7);
    for (const char *typed : {"0", "1000"}) {
        ASSERT_TRUE(Type(Window->edArtMax, QLatin1String(typed)));
        Leave(Window->edArtMax);
        EXPECT_EQ(Window->MaxArtifacts(), QByteArray(typed).toInt());
        EXPECT_EQ(Key(Mode, QStringLiteral("MaxAllowedArtifacts")), QLatin1String(typed));
    }
    // Still the one message from 1001, so 0 and 1000 were taken silently.
    EXPECT_EQ(Messages.size(), 1);
}

// A stored length of 0 stands for no choice yet. Loading turns it into 300 ms and writes that
// back, and the list then selects the entry closest to it.
TEST_F(MeasureSettings, CurveLengthDefaultsTo300msForVepModes)
{
    ProgIni().WriteInteger(Mode, QStringLiteral("DefCorrTime"), 0);
    Window->LoadControlSettings();
    Window->UpdateModeDisplay();
    EXPECT_EQ(Window->DefCorrTime(), 300);
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("DefCorrTime"), 0), 300);
    const TMfMode &m = Window->GetRawData().GetModeRecord();
    // Rebuilds the list from the same mode values the window uses, so the index of the combo box
    // can be used as an index into these entries.
    const QList<perimetry::TCurveEntry> entries =
        perimetry::CurveLengthEntries(m.RepCount, m.StimBlockLen, m.KernelSteps, m.FramePeriod);
    ASSERT_GE(Window->cbCTimeSelect->currentIndex(), 0);
    // The mode need not offer exactly 300 ms. The check therefore asks only that no entry is
    // closer than the chosen one, and a tie passes with either entry.
    const int chosen = entries.at(Window->cbCTimeSelect->currentIndex()).Ms;
    for (const perimetry::TCurveEntry &entry : entries)
        EXPECT_LE(std::abs(chosen - 300), std::abs(entry.Ms - 300));
}

// With a recorded cycle a new curve length needs a confirmation. "No" has to restore everything
// that was visible or computed, "Yes" changes it and marks data as lost.
TEST_F(MeasureSettings, CurveLengthQuestionAndItsRefusal)
{
    ASSERT_TRUE(ShowWindow(*Window));
    ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
    // Setting the count by hand is enough to bring up the question, so no acquisition has to run.
    Window->GetRawData().CycleCount = 1;
    QComboBox *curves = Window->cbCTimeSelect;
    const int before = curves->currentIndex();
    const QString shown = curves->currentText();
    ASSERT_GE(curves->count(), 3);
    const QString other = curves->itemText(before == 0 ? 1 : 0);
    // The time and the info text are kept beside the index, because a refusal that restored only
    // the combo box would leave the recording with the new length.
    const float time = Window->GetRawData().GetCTime();
    const QString info = Window->lbPlotInfo->text();
    Answers << mrNo;
    ASSERT_NO_FATAL_FAILURE(Choose(curves, other));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("This Change will clear already measured cycles - Change ?")});
    EXPECT_EQ(curves->currentIndex(), before);
    EXPECT_EQ(curves->currentText(), shown);
    EXPECT_FLOAT_EQ(Window->GetRawData().GetCTime(), time);
    EXPECT_EQ(Window->lbPlotInfo->text(), info);
    EXPECT_EQ(Window->GetRawData().CycleCount, 1);
    Answers << mrYes;
    ASSERT_NO_FATAL_FAILURE(Choose(curves, other));
    EXPECT_EQ(Messages.size(), 2);
    EXPECT_NE(Window->GetRawData().GetCTime(), time);
    EXPECT_NE(Window->lbPlotInfo->text(), info);
    // The raw data holds seconds and the ini whole milliseconds, so 0.3 s is stored as 300.
    // Rounding keeps a float slightly below a whole number from losing a millisecond.
    EXPECT_EQ(Key(Mode, QStringLiteral("DefCorrTime")),
              QString::number(int(std::lround(Window->GetRawData().GetCTime() * 1000))));
    EXPECT_TRUE(Window->DataLostFlag());
    // Without cycles nothing is asked.
    Window->GetRawData().CycleCount = 0;
    ASSERT_NO_FATAL_FAILURE(Choose(curves, shown));
    EXPECT_EQ(Messages.size(), 2);
}

// Covers the link between the 1 kHz choice, the samples per frame and the shown frequency at 60
// frames per second, and the way back to "Var." when the operator steps the value.
TEST_F(MeasureSettings, OneKilohertzSampling)
{
    // 1000 / 60 is 16.7 and gives 17 samples; 1000 / 400 is 2.5 and gives 3.
    EXPECT_EQ(mfwindows::SamplesPerFrame1kHz(60, 3, 20), 17);
    EXPECT_EQ(mfwindows::SamplesPerFrame1kHz(400, 3, 20), 3);
    ASSERT_TRUE(ShowWindow(*Window));
    ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
    // Selecting "Var." first makes the following choice of 1 kHz a real change, whatever was
    // selected at the start.
    ASSERT_TRUE(Check(Window->rbVar));
    EXPECT_EQ(Key(Mode, QStringLiteral("RateSelect")), QStringLiteral("Var."));
    ASSERT_TRUE(Check(Window->rb1kHz));
    EXPECT_EQ(Window->edSampleRate->text(), QStringLiteral("17"));
    EXPECT_EQ(Window->GetRawData().GetSamplesPerFrame(), 17);
    EXPECT_EQ(Key(Mode, QStringLiteral("RateSelect")), QStringLiteral("1kHz"));
    // The frequency comes from the whole number of samples, 17 * 60 = 1020, and so is not exactly
    // 1000 Hz.
    EXPECT_EQ(Window->lbVSampleFreq->text(), QStringLiteral("1020 Hz"));
    // Steps of the operator's select "Var." and are stored.
    ASSERT_TRUE(ClickVisible(Window->udSampleRate));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(Window->udSampleRate, Qt::Key_Down);
    EXPECT_TRUE(Window->rbVar->isChecked());
    // Five steps down from 17. The click before them only gave the focus and did not step the
    // value.
    EXPECT_EQ(Window->edSampleRate->text(), QStringLiteral("12"));
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("SamplesPerFrame"), 0), 12);
    EXPECT_EQ(Window->GetRawData().GetSamplesPerFrame(), 12);
    // Above 1000 / 60 + 1 the value is cut.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(Window->udSampleRate, Qt::Key_Up);
    // Ten steps up from 12 would reach 22. The limit holds it at 18, one above the 17 of the 1 kHz
    // setting, and the ini gets the limited value as well.
    EXPECT_EQ(Window->udSampleRate->value(), 18);
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("SamplesPerFrame"), 0), 18);
}

// Screen height, eye distance and view angle depend on each other: the tangent of the angle is
// half the height divided by the distance. Editing the distance updates the angle and the other
// way round.
TEST_F(MeasureSettings, MonitorSizesViewAngleAndEyeDistance)
{
    ASSERT_TRUE(ShowWindow(*Window));
    ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
    const QString monitor = Window->MonitorSection();
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbMonSize, QStringLiteral("19\"")));
    EXPECT_EQ(Window->edScrHeight->text(), QStringLiteral("260"));
    EXPECT_FALSE(Window->edScrHeight->isEnabled());
    EXPECT_EQ(Key(monitor, QStringLiteral("Size")), QStringLiteral("19\""));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbMonSize, QStringLiteral("Usr")));
    EXPECT_TRUE(Window->edScrHeight->isEnabled());
    ASSERT_TRUE(Type(Window->edScrHeight, QStringLiteral("300")));
    Leave(Window->edScrHeight);
    // Choosing "Usr" again must bring back the typed height and not a preset one.
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbMonSize, QStringLiteral("Usr")));
    EXPECT_EQ(Window->edScrHeight->text(), QStringLiteral("300"));
    EXPECT_FLOAT_EQ(Window->ScreenHeight(), 300);
    ASSERT_TRUE(Paste(Window->edEyeDist, QStringLiteral("500")));
    EXPECT_EQ(Window->edVAngle->text(), QStringLiteral("17")); // atan(150 / 500)
    Leave(Window->edEyeDist);
    EXPECT_EQ(Key(monitor, QStringLiteral("EyeDistance")), QStringLiteral("500"));
    ASSERT_TRUE(Paste(Window->edVAngle, QStringLiteral("45")));
    // Half of the 300 mm height is 150, and the tangent of 45 degrees is 1, so the distance is 150
    // mm. It is stored at once, without the field being left.
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("150"));
    EXPECT_EQ(Key(monitor, QStringLiteral("EyeDistance")), QStringLiteral("150"));
    EXPECT_FLOAT_EQ(Window->GetRawData().StimBlock.ViewAngle(), 45.0f);
    // 90 degrees and more have no eye distance: it stays.
    ASSERT_TRUE(Paste(Window->edVAngle, QStringLiteral("120")));
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("150"));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    // The ends of the ranges: 20 and 999 mm are taken, 19 and 1000 named on leaving.
    struct TCase
    {
        QLineEdit *Edit;
        const char *Text;
        const char *Title;
    };
    // A null Title means that the value is accepted. Otherwise it is the start of the expected
    // message, which names the field. The last case shows that text which is no number is treated
    // like a value out of range.
    const TCase cases[] = {
        {Window->edEyeDist, "20", nullptr},          {Window->edEyeDist, "999", nullptr},
        {Window->edEyeDist, "19", "Eye Distance"},   {Window->edEyeDist, "1000", "Eye Distance"},
        {Window->edScrHeight, "600", nullptr},       {Window->edScrHeight, "601", "Screen Height"},
        {Window->edScrHeight, "x", "Screen Height"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        Messages.clear();
        ASSERT_TRUE(Paste(c.Edit, QLatin1String(c.Text)));
        Leave(c.Edit);
        if (!c.Title) {
            EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
            continue;
        }
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_TRUE(Messages.first().startsWith(QLatin1String(c.Title))) << Messages.first().toStdString();
        EXPECT_TRUE(c.Edit->hasFocus());
        // A refused field keeps the focus and would complain again when left. 300 is valid for
        // both fields, so it frees the window for the next case.
        ASSERT_TRUE(Paste(c.Edit, QStringLiteral("300")));
        Leave(c.Edit);
    }
    // An invalid value keeps the page.
    Messages.clear();
    ASSERT_TRUE(Paste(Window->edEyeDist, QStringLiteral("5")));
    QTabBar *bar = Window->pcSettings->tabBar();
    // The tab is clicked directly, since this change of page is expected to fail; the field's
    // check must stop it.
    ASSERT_TRUE(ClickVisible(bar, bar->tabRect(Window->pcSettings->indexOf(Window->tsStimulus)).center()));
    Settle();
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(Window->pcSettings->currentWidget(), Window->tsControls);
    ASSERT_TRUE(Paste(Window->edEyeDist, QStringLiteral("300")));
    EXPECT_TRUE(OpenPage(*Window, Window->tsStimulus));
    // The count has not moved since the refusal, so the page change with a valid distance caused
    // no further message.
    EXPECT_EQ(Messages.size(), 1);
}

// The bars give the percentage taken off the range of 2048 digits, for each side separately. At 0
// % the limits lie at 2049 and -2049, outside the range of a sample, so nothing can exceed them.
TEST_F(MeasureSettings, ArtifactLimitsInDigits)
{
    ASSERT_TRUE(ShowWindow(*Window));
    ASSERT_TRUE(OpenPage(*Window, Window->tsRecord));
    // The bars have to be unlinked first. Otherwise moving the second would drag the first along,
    // and 5 and 10 could not stand side by side.
    if (Window->cbChainArtLvls->isChecked()) {
        ASSERT_TRUE(Check(Window->cbChainArtLvls));
    }
    // Home goes to the lowest position, which is 0, so the number of Up presses equals the value
    // reached.
    const auto set = [](QSlider *Bar, int Value) {
        QTest::keyClick(Bar, Qt::Key_Home);
        for (int i = 0; i < Value; ++i)
            QTest::keyClick(Bar, Qt::Key_Up);
    };
    set(Window->tbArtLvlMax, 5);
    set(Window->tbArtLvlMin, 10);
    EXPECT_EQ(Window->tbArtLvlMax->value(), 5);
    // 95 % of 2048 is 1945.6, rounded to 1946; the lower side at 10 % gives 1843.2, rounded to
    // -1843.
    EXPECT_EQ(Window->ArtifactLimits().Upper, 1946);
    EXPECT_EQ(Window->ArtifactLimits().Lower, -1843);
    // The recording has a single number for both sides, here 5 + 10.
    EXPECT_EQ(Window->GetRawData().ArtifactLvl, 15);
    EXPECT_EQ(Window->lbArtLvlMin->text(), QStringLiteral("Lower: 10%"));
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("ArtifactLevelMin"), 0), 10);
    set(Window->tbArtLvlMax, 0);
    set(Window->tbArtLvlMin, 0);
    EXPECT_EQ(Window->ArtifactLimits().Upper, 2049);
    EXPECT_EQ(Window->ArtifactLimits().Lower, -2049);
    EXPECT_EQ(Window->lbArtLvlMax->text(), QStringLiteral("Upper: 0%"));
    // The top end.
    QTest::keyClick(Window->tbArtLvlMax, Qt::Key_End);
    // The bar ends at 50 %, so the limit cannot come closer to zero than 1024 digits.
    EXPECT_EQ(Window->tbArtLvlMax->value(), 50);
    EXPECT_EQ(Window->ArtifactLimits().Upper, 1024);
    // Linked: the other bar follows.
    ASSERT_TRUE(Check(Window->cbChainArtLvls));
    set(Window->tbArtLvlMax, 20);
    EXPECT_EQ(Window->tbArtLvlMin->value(), 20);
    // The bar that only followed is stored too, so the linked pair comes back equal after a
    // reload.
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("ArtifactLevelMin"), 0), 20);
}

// Follows the list through its life: the four standard types, a refused deletion, an added fifth
// type and its removal. The combo box, the numbered ini keys and the number in the recording have
// to agree throughout.
TEST_F(MeasureSettings, ElectrodeTypes)
{
    QStringList defaults;
    for (int i = 1; i <= 4; ++i)
        defaults << Key(QStringLiteral("Electrodes"), QStringLiteral("Type%1").arg(i));
    EXPECT_EQ(defaults, (QStringList{QStringLiteral("Contact Lens"), QStringLiteral("Thread"), QStringLiteral("Other"),
                                     QStringLiteral("HK-loop")}));
    ASSERT_TRUE(ShowWindow(*Window));
    ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
    // Four entries are the least.
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbElec, QStringLiteral("HK-loop")));
    EXPECT_EQ(Key(Mode, QStringLiteral("Electrode")), QStringLiteral("HK-loop"));
    // The recording keeps the type's number in the list, Type4, which the Parameter page and
    // the printout read back.
    EXPECT_EQ(Window->GetRawData().Electrode, 4);
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbElec, QStringLiteral("Contact Lens")));
    // The number counts from 1, so the first entry is 1 and not 0.
    EXPECT_EQ(Window->GetRawData().Electrode, 1);
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbElec, QStringLiteral("HK-loop")));
    ASSERT_TRUE(ClickVisible(Window->btnDelElec));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("At least the standard entries needed!")});
    Messages.clear();
    // Adding: typed and left, after the question.
    ASSERT_TRUE(Type(Window->cbElec->lineEdit(), QStringLiteral("Gold cup")));
    Answers << mrYes;
    // The question appears while the field is being left, so its answer has to be queued before
    // this call.
    Leave(Window->cbElec->lineEdit());
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Add electrode type to list?")});
    EXPECT_EQ(Window->cbElec->count(), 5);
    EXPECT_EQ(Key(QStringLiteral("Electrodes"), QStringLiteral("Type5")), QStringLiteral("Gold cup"));
    EXPECT_EQ(Key(Mode, QStringLiteral("Electrode")), QStringLiteral("Gold cup"));
    Messages.clear();
    // The fourth of five is refused without a word; the fifth goes, with the keys to 50.
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbElec, QStringLiteral("HK-loop")));
    // The confirmation is still asked for a standard type. Even after "Yes" the entry stays, and
    // no message explains why.
    Answers << mrYes;
    ASSERT_TRUE(ClickVisible(Window->btnDelElec));
    EXPECT_EQ(Window->cbElec->count(), 5);
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbElec, QStringLiteral("Gold cup")));
    Answers << mrYes;
    ASSERT_TRUE(ClickVisible(Window->btnDelElec));
    EXPECT_EQ(Messages.last(), QStringLiteral("Delete electrode type from list:Gold cup ?"));
    EXPECT_EQ(Window->cbElec->count(), 4);
    EXPECT_EQ(Window->cbElec->currentIndex(), 0);
    for (int i = 5; i <= 50; ++i)
        EXPECT_EQ(Key(QStringLiteral("Electrodes"), QStringLiteral("Type%1").arg(i)), QString()) << i;
    // One question for each of the two deletions. A third message would mean that the refusal of
    // the standard type had been announced.
    EXPECT_EQ(Messages.size(), 2);
}

// Checks the upper bound of the list. The type typed as number 51 is asked about first and refused
// only after "Yes", with the list and the ini unchanged.
TEST_F(MeasureSettings, FiftyElectrodeTypesAreTheMost)
{
    // 46 names join the four standard ones, which makes exactly 50.
    for (int i = 5; i <= 50; ++i)
        ProgIni().WriteString(QStringLiteral("Electrodes"), QStringLiteral("Type%1").arg(i),
                              QStringLiteral("Electrode %1").arg(i));
    // The old window goes before the new one is opened, and the new one reads the extended list
    // from the ini.
    Window.reset();
    Open();
    ASSERT_EQ(Window->cbElec->count(), 50);
    ASSERT_TRUE(ShowWindow(*Window));
    ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
    ASSERT_TRUE(Type(Window->cbElec->lineEdit(), QStringLiteral("Electrode 51")));
    Answers << mrYes;
    Leave(Window->cbElec->lineEdit());
    EXPECT_EQ(Messages, (QStringList{QStringLiteral("Add electrode type to list?"),
                                     QStringLiteral("Maximum 50 electrode types supported, cannot add!")}));
    EXPECT_EQ(Window->cbElec->count(), 50);
    EXPECT_EQ(Key(QStringLiteral("Electrodes"), QStringLiteral("Type51")), QStringLiteral("<none>"));
}

// Loads values from the defaults file page by page, then for all pages at once. A page takes only
// its own settings, and what it takes is also written to the program ini.
TEST_F(MeasureSettings, DefaultValuesPerPageAllPagesAndCancel)
{
    WriteFile(QStringLiteral("varuvoro_def.ini"),
              "[" + Mode.toUtf8() + "]\r\nMaxAllowedArtifacts=7\r\nAutoStart=1\r\nDefCorrTime=100\r\n[" +
                  Window->MonitorSection().toUtf8() + "]\r\nHRALineOffset=12\r\nSize=17\"\r\nIdxPattType=1\r\n");
    const auto read = [&] {
        QFile file(Path(QStringLiteral("varuvoro_def.ini")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray before = read();
    // Automatic cycles are switched on beforehand. The defaults file asks for them too, so the
    // later change to "-" can only come from the rule that this setting is not taken over.
    ProgIni().WriteBool(Mode, QStringLiteral("AutoStart"), true);
    Window->LoadControlSettings();
    ASSERT_TRUE(ShowWindow(*Window));
    // The dialog's buttons as the user clicks them.
    QPushButton *mfwindows::TfmLoadDef::*button = &mfwindows::TfmLoadDef::btnPage;
    QString caption;
    // Stands in for the modal run of the dialog. The caption is read before the click, and the
    // form is really shown because ClickVisible needs a visible button. The button is looked up at
    // call time, so each case can choose another one.
    FormAnswers[QStringLiteral("fmLoadDef")] = [&](QDialog &Dialog) {
        auto &form = static_cast<mfwindows::TfmLoadDef &>(Dialog);
        caption = form.btnPage->text();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(ClickVisible(form.*button));
        return form.result();
    };
    // One snapshot of settings from the Record, Controls and Stimulus pages. Comparing all five
    // each time also catches a page that changes a setting belonging to another.
    const auto state = [&] {
        return QStringList{QString::number(Window->MaxArtifacts()), Window->cbMonSize->currentText(),
                           QString::number(Window->HraLineOffset()), Window->cbPatternType->currentText(),
                           Window->cbAuto->isChecked() ? QStringLiteral("auto") : QStringLiteral("-")};
    };
    const QStringList start{QStringLiteral("1000"), QStringLiteral("20\""), QStringLiteral("0"), QStringLiteral("0"),
                            QStringLiteral("auto")};
    ASSERT_EQ(state(), start);
    struct TCase
    {
        QWidget *Page;
        QPushButton *mfwindows::TfmLoadDef::*Button;
        const char *Caption;
        QStringList After;
    };
    // The expected states build on each other: 7 from the Record page is still there after
    // Controls, and 17" from Controls after Stimulus. The cases therefore cannot be reordered
    // without new values.
    const TCase cases[] = {
        // The Impedance and Tests pages load nothing; cancel changes nothing.
        {Window->tsImpedance, &mfwindows::TfmLoadDef::btnPage, "Only \"Impedance\" Page?", start},
        {Window->tsTests, &mfwindows::TfmLoadDef::btnPage, "Only \"Tests\" Page?", start},
        {Window->tsRecord, &mfwindows::TfmLoadDef::btnCancel, "Only \"Record\" Page?", start},
        {Window->tsRecord,
         &mfwindows::TfmLoadDef::btnPage,
         "Only \"Record\" Page?",
         {QStringLiteral("7"), QStringLiteral("20\""), QStringLiteral("0"), QStringLiteral("0"),
          QStringLiteral("auto")}},
        // The automatic cycles are never taken from the defaults.
        {Window->tsControls,
         &mfwindows::TfmLoadDef::btnPage,
         "Only \"Controls\" Page?",
         {QStringLiteral("7"), QStringLiteral("17\""), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-")}},
        {Window->tsStimulus,
         &mfwindows::TfmLoadDef::btnPage,
         "Only \"Stimulus\" Page?",
         {QStringLiteral("7"), QStringLiteral("17\""), QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("-")}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Caption);
        ASSERT_TRUE(OpenPage(*Window, c.Page));
        button = c.Button;
        ASSERT_TRUE(ClickVisible(Window->btnDefault));
        // The caption follows the page that is open, even in the case where Cancel is the button
        // clicked.
        EXPECT_EQ(caption, QLatin1String(c.Caption));
        EXPECT_EQ(state(), c.After);
    }
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("MaxAllowedArtifacts"), 0), 7);
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("DefCorrTime"), 0), 100);
    EXPECT_EQ(ProgIni().ReadInteger(Window->MonitorSection(), QStringLiteral("HRALineOffset"), 0), 12);
    // All pages, from the program ini's values again.
    ProgIni().WriteInteger(Mode, QStringLiteral("MaxAllowedArtifacts"), 500);
    // Moves the artifact maximum away from 7. Without this the check after "all pages" would pass
    // even if the Record page had not been loaded again.
    Window->LoadRecordSettings();
    ASSERT_EQ(Window->MaxArtifacts(), 500);
    button = &mfwindows::TfmLoadDef::btnAll;
    ASSERT_TRUE(ClickVisible(Window->btnDefault));
    EXPECT_EQ(state(), (QStringList{QStringLiteral("7"), QStringLiteral("17\""), QStringLiteral("12"),
                                    QStringLiteral("1"), QStringLiteral("-")}));
    // Six cases and the one for all pages, with the dialog opened once for each.
    EXPECT_EQ(Forms.count(QStringLiteral("fmLoadDef")), 7);
    // Reading the defaults switches the source of the settings only for a time; afterwards it has
    // to be the program ini again.
    EXPECT_EQ(&Window->SettingsSource(), GeneralData().ProgIni);
    // The defaults file is only read.
    EXPECT_EQ(read(), before);
}
