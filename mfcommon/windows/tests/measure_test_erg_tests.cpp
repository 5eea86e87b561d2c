/*
 * Drives the measurement window through its own widgets and checks what reaches the settings, the
 * artificial eye, the plot and the device link. A test that needs stored settings writes them to
 * ProgIni before Open(), since the window takes them up while it opens; after that it shows a
 * page, acts on controls and reads back the result. Focus matters as much as clicks: some settings
 * are stored, and a changed dark-segment mask takes effect, only when focus leaves their group.
 */
#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/test_erg_rules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <numbers>

using namespace measuretest;
using mfwindows::TAcqState;

namespace {
class MeasureTests : public MeasureFixture
{
protected:
    // Call it inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT here only returns from this helper,
    // and the test would go on with a window that is not ready. The clock is stopped so that its
    // ticks cannot change state between a test's steps. The wait for activation is needed because
    // Qt delivers focus changes only in an active window, and several tests rely on them.
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan));
        Window->MClock->stop();
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    void ShowPage(int Index) { ASSERT_TRUE(ClickVisible(Window->PageButton(Index))); }
    // Valid only after Open(), as the eye belongs to the window's session.
    TArtEye &Eye() { return *Window->Session().ArtEye(); }
};
} // namespace

// The layout check tries both screen sizes itself.
TEST_F(MeasureTests, PagesAreLaidOutAtBothScreenSizes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int page : {4, 6}) {
        ASSERT_NO_FATAL_FAILURE(ShowPage(page));
        ExpectLaidOut(*Window);
        // Optional screenshots: the variable holds the target directory, and a failed save does
        // not fail the test.
        if (qEnvironmentVariableIsSet("MEASURE_SHOTS"))
            Window->grab().save(QString::fromLocal8Bit(qgetenv("MEASURE_SHOTS")) +
                                QStringLiteral("/run_page%1.png").arg(page));
    }
}

TEST_F(MeasureTests, TestErgPageDefaults)
{
    ProgIni().WriteInteger(QStringLiteral("FlashERG"), QStringLiteral("FlashCount"), 25);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Window->edERGcnt->text(), QStringLiteral("25"));
    EXPECT_EQ(Window->StimDensityButtons->checkedId(), 1);
    EXPECT_FALSE(Window->btnBaseWave->isEnabled());
    EXPECT_FALSE(Window->btnFH->isEnabled());
    ASSERT_NO_FATAL_FAILURE(ShowPage(4));
    // "Operation Mode:" names the selected mode before any test ERG.
    EXPECT_FALSE(Window->rgModeSel->currentText().isEmpty());
    EXPECT_EQ(Window->lbCheckType->text(), Window->rgModeSel->currentText());
    // Only counts of 1..200 are kept.
    Window->edERGcnt->clear();
    // The field is handled key by key: "2" and "20" are in range and stored, "201" is refused, so
    // 20 stays behind.
    QTest::keyClicks(Window->edERGcnt, QStringLiteral("201"));
    EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("FlashERG"), QStringLiteral("FlashCount"), 0), 20);
    Window->edERGcnt->clear();
    QTest::keyClicks(Window->edERGcnt, QStringLiteral("7"));
    EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("FlashERG"), QStringLiteral("FlashCount"), 0), 7);
}

// The base wave of a curve made of a known cosine: its amplitude and phase come back.
TEST_F(MeasureTests, BaseWaveFindsTheStimulusComponent)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TGraph2D &plot = *Window->spCheckRes;
    const int s = 400;
    plot.SetSampleCount(s);
    plot.SetChanEnabled(1, true);
    const double period = Window->RawData().GetSamplePeriod();
    const int cycles = 2;
    ASSERT_GT(period, 0);
    const TMfMode &mode = Window->RawData().GetModeRecord();
    // N is the number of samples the analysis covers. The curve must fit exactly two cycles into
    // it, or amplitude and phase would not come back cleanly.
    const int n = mfwindows::BaseWaveWindow((mode.Code & MfCode::Flicker) != 0,
                                            mode.StimBlockLen * mode.SamplesPerFrame, s, float(period), false)
                      .N;
    // Also guards the division by n below.
    ASSERT_GT(n, 10);
    std::vector<float> curve(static_cast<size_t>(s));
    // The amplitude 2e-6 V is shown as 2.00µV. The phase of -0.5 rad is -28.6 degrees, and the
    // label gives it rounded and with the opposite sign, 29.
    for (int i = 0; i < s; ++i)
        curve[size_t(i)] = float(2e-6 * std::cos(2 * std::numbers::pi * cycles * i / n - 0.5));
    plot.SetValues(1, 1, s, curve.data());
    // The button is disabled after opening, so the test enables it instead of running a test ERG.
    Window->btnBaseWave->setEnabled(true);
    ASSERT_NO_FATAL_FAILURE(ShowPage(4));
    ASSERT_TRUE(ClickVisible(Window->btnBaseWave));
    EXPECT_EQ(Window->lbDFT->text(), QStringLiteral("Ampl: 2.00µV, ph:29deg"));
    // The computed wave goes to the channel just past the data channels.
    const int target = GeneralData().ChannelCount + 1;
    EXPECT_TRUE(plot.GetChanEnabled(target));
    // Plot samples count from 1, the vector from 0. As the input is a pure cosine, the computed
    // wave must match it, here within 0.5% of the amplitude.
    EXPECT_NEAR(plot.GetValue(target, 1), curve[0], 1e-8);
    EXPECT_NEAR(plot.GetValue(target, 101), curve[100], 1e-8);
}

TEST_F(MeasureTests, ArtificialSignalSettingsReachTheEye)
{
    ProgIni().WriteBool(QStringLiteral("ArtBio"), QStringLiteral("Enabled"), true);
    ProgIni().WriteInteger(QStringLiteral("ArtBio"), QStringLiteral("Noise"), 1);
    ProgIni().WriteString(QStringLiteral("ArtBio"), QStringLiteral("WaveLength"), QStringLiteral("40"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->RawData().GetSegmentCount(), 61);
    EXPECT_TRUE(Window->cbForceArtBio->isChecked());
    // Noise setting 1 gives a quarter of the summed segment amplitudes: 0.25 * 61 * 1e-5 =
    // 1.525e-4.
    EXPECT_DOUBLE_EQ(Eye().NoiseAmplitude, 0.25 * 61 * 1e-5);
    // The field's 40 is divided by 1000 on its way to the eye, as is the 12 of edImpact below.
    EXPECT_DOUBLE_EQ(Eye().WaveLength, 0.04);
    EXPECT_DOUBLE_EQ(Eye().Amplitudes[0], 1e-5);
    EXPECT_FALSE(Window->cbNeedleScale->isEnabled());
    EXPECT_FALSE(Window->cbSOScale->isEnabled());

    ASSERT_NO_FATAL_FAILURE(ShowPage(6));
    Window->cbNeedles->setCurrentIndex(3);
    EXPECT_DOUBLE_EQ(Eye().SpikeProbability, 0.03);
    EXPECT_TRUE(Window->cbNeedleScale->isEnabled());
    // Text that is no number counts as zero amplitude, yet the raw text is what gets stored, as
    // the check of "Voltage" shows.
    Window->edSVoltage->setText(QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(Eye().Amplitudes[0], 0.0);
    Window->edImpact->setText(QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(Eye().InteractWindow, 0.012);
    EXPECT_TRUE(Window->cbSOScale->isEnabled());

    // "Flat Line" leaves nothing to shape.
    ASSERT_TRUE(ClickVisible(Window->WaveFormButtons->button(4)));
    EXPECT_EQ(Eye().WaveForm, 4);
    for (QWidget *control :
         std::initializer_list<QWidget *>{Window->edWaveLen, Window->edWaves, Window->edImpact, Window->cbSOScale})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();

    // Leaving the group stores all twelve keys.
    Window->cbForceArtBio->setFocus();
    // Focus was first put inside the group, so this move is certain to leave it.
    Window->btnStartTest->setFocus();
    EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("ArtBio"), QStringLiteral("WaveForm"), 0), 4);
    EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("ArtBio"), QStringLiteral("NeddleProb"), 0), 3);
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("ArtBio"), QStringLiteral("Voltage"), QString()),
              QStringLiteral("abc"));
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("ArtBio"), QStringLiteral("Impact"), QString()),
              QStringLiteral("12"));
    EXPECT_TRUE(ProgIni().ReadBool(QStringLiteral("ArtBio"), QStringLiteral("Enabled"), false));
}

TEST_F(MeasureTests, DarkSegmentMask)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ShowPage(6));
    Window->cvTests->setFocus();
    EXPECT_FALSE(Window->DarkSegmentsChanged());
    Window->cvTestsCombClick(Window->cvTests, 5);
    EXPECT_TRUE(Window->cvTests->SelectedCombs().Contains(5));
    // Combs count from 1 and amplitudes from 0: comb 5 silences index 4, while index 5 keeps its
    // voltage.
    EXPECT_DOUBLE_EQ(Eye().Amplitudes[4], 0.0);
    EXPECT_DOUBLE_EQ(Eye().Amplitudes[5], 1e-5);
    Window->cvTestsCombClick(Window->cvTests, 5);
    EXPECT_FALSE(Window->cvTests->SelectedCombs().Contains(5));

    ASSERT_TRUE(ClickVisible(Window->btnSelAll));
    EXPECT_EQ(Window->cvTests->SelectedCombs().Count(), 61);
    EXPECT_DOUBLE_EQ(Eye().Amplitudes[30], 0.0);
    // The reset puts every segment at 0.2 µV whatever the voltage field says.
    ASSERT_TRUE(ClickVisible(Window->btnClrAll));
    EXPECT_TRUE(Window->cvTests->SelectedCombs().IsEmpty());
    EXPECT_DOUBLE_EQ(Eye().Amplitudes[0], 2e-7);
    EXPECT_DOUBLE_EQ(Eye().Amplitudes[60], 2e-7);

    // Leaving the group after a change is a critical change, once.
    Window->TestInit();
    // Clears the ground: without this check the later DataLost() could stem from an earlier step.
    ASSERT_FALSE(Window->DataLost());
    Window->btnStartTest->setFocus();
    EXPECT_TRUE(Window->DataLost());
    EXPECT_FALSE(Window->DarkSegmentsChanged());
}

TEST_F(MeasureTests, DarkSegmentsFromTheImageFrame)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Opening may already have sent such messages, so only the increase is compared.
    const qsizetype before = Received().count(0x31);
    std::array<uint8_t, 31> segments{};
    Window->FrameDarkSegmentsChanged(nullptr, segments); // equal: nothing
    // Byte index times 8 plus bit index gives the segment: 1 * 8 + 0 = 8.
    segments[1] = 0x01;                                  // segment 8
    Window->FrameDarkSegmentsChanged(nullptr, segments);
    EXPECT_TRUE(Window->cvTests->SelectedCombs().Contains(8));
    ASSERT_TRUE(WaitReceived(0x31, before + 1));
    // Leaves time for a surplus message to arrive; the exact count then also shows that the equal
    // mask sent nothing.
    QTest::qWait(50);
    EXPECT_EQ(Received().count(0x31), before + 1);
    // While a run goes on the mask waits for the next programming.
    Window->SetAcqStateForTest(TAcqState::asRunning, mfwindows::TOpKind::okBiosignal, QStringLiteral("Biosignal"));
    // Adds bit 1, segment 9, so that the mask really differs from the last one.
    segments[1] = 0x03;
    Window->FrameDarkSegmentsChanged(nullptr, segments);
    EXPECT_TRUE(Window->DataLost());
    QTest::qWait(50);
    EXPECT_EQ(Received().count(0x31), before + 1);
    // Returns to ready so that the fixture does not tear down a window that believes it is
    // running.
    Window->SetAcqStateForTest(TAcqState::asReady, mfwindows::TOpKind::okBiosignal, QString());
}
