/*
 * Drives the window's impedance page with made-up samples and checks which electrode is measured,
 * how often, and what its label shows. OpenTest prepares the channel choice and the sample source,
 * Start presses the run button and stops the timer, and Poll then calls the timer's handler
 * itself, so the number of measurements is exact. The amplifier images written to the simulated
 * board show which electrode was switched in. The last test skips the polling and hands sample
 * blocks straight to ShowImpedance.
 */
#include "perimetry/tests/measure_channel_fixture.h"

#include "common/testkit/laid_out.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <utility>
#include <vector>

using namespace measuretest;
using mfwindows::TAcqState;

namespace {
const QString kAmpl = QStringLiteral("MVECP:Ampl");
// Channel 3's input alternates by this many digits around mid-scale.
constexpr int kSwing = 150;

class MeasureImpedance : public MeasureAmplFixture
{
protected:
    // Channels 1 and 3 recorded; channel 1 flat, channel 3 alternating.
    void OpenTest(int Repeates = -1)
    {
        // Written before the window opens, so that it starts with channels 1 and 3 as its tested
        // ones.
        for (int n = 1; n <= 6; ++n)
            ProgIni().WriteBool(kAmpl, QStringLiteral("ChannelSelect%1").arg(n), n == 1 || n == 3);
        // The default of -1 leaves the repeat count as the window finds it. Otherwise a first
        // window creates the file, and a second one, opened below, picks up the changed count.
        if (Repeates >= 0) {
            // The amplifier file exists with its tables once a window made it.
            ASSERT_NO_FATAL_FAILURE(OpenWindow());
            Window.reset();
            TExtInifile ampl(GetAppDir() + QStringLiteral("AmplCtrl.ini"));
            ampl.WriteInteger(QStringLiteral("Impedance"), QStringLiteral("Repeates"), Repeates);
        }
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        // Stands in for the converter: at most 500 samples a call, and none when there is no
        // buffer to fill.
        Window->Session().SetSampleSource([](int Channel, uint16_t *Dest, int Count) {
            if (!Dest) return 0;
            const int n = std::min(Count, 500);
            // Channel 3 gets 1898 at even and 2198 at odd indexes, a peak-to-peak of 300 digits;
            // the others stay at 2048.
            for (int i = 0; i < n; ++i)
                Dest[i] = uint16_t(Channel == 3 ? 2048 + (i % 2 ? kSwing : -kSwing) : 2048);
            return n;
        });
        ASSERT_NO_FATAL_FAILURE(Show());
        ASSERT_NO_FATAL_FAILURE(Enter(Window->tsImpedance));
    }

    // Starts the test; the polls are the test's.
    void Start()
    {
        ASSERT_TRUE(ClickVisible(Window->btnImpRun));
        ASSERT_EQ(Window->State(), TAcqState::asRunning);
        // With the timer running, a poll could slip in between those of the test and shift the
        // sequence.
        Window->AdcClock->stop();
    }

    // The electrode each poll measured.
    std::vector<std::pair<int, bool>> Poll(int Count, QList<std::pair<int, bool>> *Switches = nullptr)
    {
        std::vector<std::pair<int, bool>> measured;
        for (int p = 0; p < Count; ++p) {
            // Noted before the handler runs, because the handler may move on to the next
            // electrode.
            measured.emplace_back(Window->TestedChannel(), Window->ImpedanceReference());
            // Earlier images are taken away, so that any found after the handler come from this
            // poll and mean that it switched electrodes.
            TakeImages();
            Window->AdcClockTimer();
            if (Switches && !m_board->AmplifierImages.isEmpty()) {
                const std::pair<int, bool> now{Window->TestedChannel(), Window->ImpedanceReference()};
                EXPECT_EQ(TakeImages(), ImagesOf({}, now.first, now.second)) << now.first << " " << now.second;
                Switches->append(now);
            }
        }
        return measured;
    }

    static std::vector<std::pair<int, bool>> Each(const std::vector<std::pair<int, bool>> &Electrodes, int Times)
    {
        std::vector<std::pair<int, bool>> polls;
        // Repeats stay together: channels 1 and 3 with Times 3 give 1, 1, 1, 3, 3, 3, not 1, 3, 1,
        // 3.
        for (const auto &electrode : Electrodes)
            polls.insert(polls.end(), size_t(Times), electrode);
        return polls;
    }

    QColor TextColour(const QLabel *Label) const { return Label->palette().color(QPalette::WindowText); }
};
} // namespace

TEST_F(MeasureImpedance, EveryElectrodeIsMeasuredRepeatesTimes)
{
    // Type 0 measures the active electrodes alone; type 1 measures the reference electrode of each
    // tested channel as well, right after its active one.
    for (const uint8_t type : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(type));
        GeneralData().AmplType = type;
        Window.reset();
        ASSERT_NO_FATAL_FAILURE(OpenTest());
        EXPECT_EQ(Window->TestedChannelItems(), (QStringList{"1", "3"}));
        EXPECT_EQ(Window->lbImpInfo->text(), QStringLiteral("Repetitions : 3"));
        // Drops the images from opening the page, so that the check after Start sees those of the
        // start alone.
        TakeImages();
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_EQ(Window->AdcClock->interval(), 1500);
        EXPECT_EQ(Window->Session().Adc()->SamplesPerPoll, 500);
        EXPECT_FALSE(Window->btnImpRun->isEnabled());
        EXPECT_TRUE(Window->btnImpStop->isEnabled());
        EXPECT_TRUE(Window->btnImpStop->hasFocus());
        EXPECT_TRUE(Window->lbTesting->isVisible());
        EXPECT_EQ(TakeImages(), ImagesOf({}, 1, false)) << "the test starts on channel 1's active electrode";
        // Channels that are not tested are grey.
        EXPECT_EQ(TextColour(Window->ActiveImpedances().at(1)), QColor(0x80, 0x80, 0x80));
        EXPECT_EQ(TextColour(Window->ActiveImpedances().at(5)), QColor(0x80, 0x80, 0x80));

        const bool reference = type == 1;
        QList<std::pair<int, bool>> switches;
        // One full round: two electrodes times 3 repeats make 6 polls, four make 12.
        const auto measured = Poll(reference ? 12 : 6, &switches);
        const std::vector<std::pair<int, bool>> electrodes =
            reference ? std::vector<std::pair<int, bool>>{{1, false}, {1, true}, {3, false}, {3, true}}
                      : std::vector<std::pair<int, bool>>{{1, false}, {3, false}};
        EXPECT_EQ(measured, Each(electrodes, 3));
        // The last poll of a round already switches back to channel 1's active electrode, so there
        // are as many switches as electrodes.
        EXPECT_EQ(switches, reference ? (QList<std::pair<int, bool>>{{1, true}, {3, false}, {3, true}, {1, false}})
                                      : (QList<std::pair<int, bool>>{{3, false}, {1, false}}));

        // Flat: 0 kOhm; alternating by 150 digits: 1000 x 2 x 150 x 0.0333 / 2048 kOhm, doubled
        // by the kind 1 amplifier.
        const QString swing = reference ? QStringLiteral("9.76kOhm") : QStringLiteral("4.88kOhm");
        // Traced: 300 digits x 0.0333 = 9.99, x 1000 / 2048 = 4.878, shown as 4.88 and doubled as
        // 9.76. Both are still green.
        const QColor green(0, 255, 0);
        EXPECT_EQ(Window->ActiveImpedances().at(0)->text(), QStringLiteral("< 2.0kOhm"));
        EXPECT_EQ(TextColour(Window->ActiveImpedances().at(0)), green);
        EXPECT_EQ(Window->ActiveImpedances().at(2)->text(), swing);
        EXPECT_EQ(TextColour(Window->ActiveImpedances().at(2)), green);
        EXPECT_EQ(Window->ActiveImpedances().at(1)->text(), QStringLiteral("0")) << "channel 2 is not tested";
        if (reference) {
            EXPECT_EQ(Window->ReferenceImpedances().at(0)->text(), QStringLiteral("< 2.0kOhm"));
            EXPECT_EQ(Window->ReferenceImpedances().at(2)->text(), swing);
        }
        // The marker stands 5 pixels to the right of the electrode measured last, channel 3,
        // although the amplifier has already been switched back to channel 1.
        const QLabel *last = (reference ? Window->ReferenceImpedances() : Window->ActiveImpedances()).at(2);
        EXPECT_TRUE(Window->lbCurrent->isVisible());
        EXPECT_EQ(Window->lbCurrent->pos(), QPoint(last->x() + last->width() + 5, last->y()));
        ExpectLaidOut(*Window);

        ASSERT_TRUE(ClickVisible(Window->btnImpStop));
        EXPECT_EQ(Window->State(), TAcqState::asReady);
        EXPECT_TRUE(Window->btnImpRun->isEnabled());
        EXPECT_FALSE(Window->btnImpStop->isEnabled());
        EXPECT_TRUE(Window->btnImpRun->hasFocus());
        EXPECT_TRUE(Window->lbTesting->isHidden());
        TAmplSettings channels;
        // The array counts from 0, so entries 0 and 2 are channels 1 and 3.
        channels[0].On = channels[2].On = true;
        EXPECT_EQ(LastProgramming(), ImagesOf(channels)) << "back to the channel settings";
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(MeasureImpedance, RepeatesBelowOneMeasuresOnce)
{
    const struct
    {
        int Repeates;
        int Times;
    } cases[] = {{0, 1}, {-2, 1}, {1, 1}, {2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Repeates);
        Window.reset();
        ASSERT_NO_FATAL_FAILURE(OpenTest(c.Repeates));
        ASSERT_NO_FATAL_FAILURE(Start());
        // Two rounds of the two active electrodes, which also shows the wrap back to channel 1.
        // With 2 repeats the 8 polls go 1, 1, 3, 3, 1, 1, 3, 3.
        EXPECT_EQ(Poll(4 * c.Times), Each({{1, false}, {3, false}, {1, false}, {3, false}}, c.Times));
        ASSERT_TRUE(ClickVisible(Window->btnImpStop));
    }
}

TEST_F(MeasureImpedance, AHighImpedanceIsRedAndCappedInItsText)
{
    ASSERT_NO_FATAL_FAILURE(OpenTest());
    const struct
    {
        int Swing;
        QString Text;
        // With the undoubled type 0 amplifier, 400 gives 800 x 33.3 / 2048 = 13.01 and is red;
        // 2047 gives 66.6, past the 50 at which the text is capped; 1 gives 0.03, below the 2.0
        // floor of the text.
        bool Red;
    } cases[] = {{400, "13.01kOhm", true}, {2047, "> 50.0kOhm", true}, {1, "< 2.0kOhm", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Swing);
        // The call below passes no length, so the block has the 500 samples that one poll
        // delivers.
        std::vector<uint16_t> block(500);
        // Even the largest swing stays within 12 bits: 2048 - 2047 = 1 and 2048 + 2047 = 4095.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = uint16_t(2048 + (i % 2 ? c.Swing : -c.Swing));
        QLabel *label = Window->ActiveImpedances().at(3);
        Window->ShowImpedance(block.data(), label, 4);
        EXPECT_EQ(label->text(), c.Text);
        EXPECT_EQ(TextColour(label), c.Red ? QColor(255, 0, 0) : QColor(0, 255, 0));
    }
}
