/*
 * Drives the channel settings of the measuring window on a fake PCI board and checks that the
 * rows, the channel records, both scopes, the ini file and the amplifier agree after each action.
 * A test first writes ini entries and then calls Open, because the window reads them as it starts.
 * SelectVep makes it read the other section, and ShowChannelsPage must come before clicks on the
 * rows. Programs counts and clears the recorded amplifier writes, so tests call it once before an
 * action and again after it.
 */
#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/plot/graph2d.h"
#include "common/plot/graph2d_types.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/testkit/fake_adc_drivers.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/load_def_form.h"
#include "platform/delphi/tcolor.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace measuretest;
using mfwindows::TfmMeasure;

namespace {
// Names, selection, STIMBSRES and Artifact1Ch are kept per operation type in these two sections.
// Range and cut-offs are kept per channel number in the third.
const QString kErgAmpl = QStringLiteral("mfERG:Ampl");
const QString kVepAmpl = QStringLiteral("mfVEP:Ampl");
const QString kChannels = QStringLiteral("Channels");

// The window on a PCI board whose amplifier writes are recorded: every programming of the
// amplifier writes one image per two-channel module.
class MeasureChannels : public MeasureFixture
{
protected:
    // Replaces the factory for PCI boards before any window is opened, so that the window gets the
    // fake board when it asks for one.
    void SetUp() override
    {
        MeasureFixture::SetUp();
        m_factories.emplace(
            [this](QObject *) {
                auto board = std::make_unique<TFakePciBoard>();
                // The pointer is taken before the return hands the ownership to the caller. The
                // test may use it only as long as the window's side keeps the board.
                m_board = board.get();
                return board;
            },
            nullptr);
    }

    // The reverse of SetUp: the base class cleans up while the fake factory is still installed,
    // and only then is the factory removed.
    void TearDown() override
    {
        MeasureFixture::TearDown();
        m_factories.reset();
    }

    // Starts the window on the fake board. The kind of converter and the ini entry must be set
    // before the start. A failed assertion leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Open()
    {
        GeneralData().AduKind = TAduKind::PciBoard;
        ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 7500);
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan));
        ASSERT_TRUE(m_board);
        // Makes sure the window really took the board. On a simulated converter no amplifier write
        // would be recorded and the counts would mean nothing.
        ASSERT_FALSE(Window->Session().Simulated());
        // Stops the window's timer, so nothing changes between the steps of a test except what the
        // test does.
        Window->MClock->stop();
    }

    // Opens the page with the rows. The window must be on screen first, as ClickVisible works on
    // visible controls.
    void ShowChannelsPage()
    {
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        ASSERT_TRUE(ClickVisible(Window->PageButton(3)));
    }

    void SelectVep()
    {
        Window->cbOpType->setCurrentIndex(Window->cbOpType->findText(QStringLiteral("mfVEP")));
        // The handler is called directly, so the helper does not depend on which signal of the box
        // the form listens to.
        Window->cbOpTypeChange(Window->cbOpType);
    }

    // Channels count from 1 and the rows from 0, while Record passes the channel number on
    // unchanged.
    const TfmMeasure::TChannelRow &Row(int Channel) const { return Window->ChannelRows().at(Channel - 1); }
    const TAmplChanRec &Record(int Channel) const { return Window->RawData().GetChannelRecord(Channel); }

    // Times the amplifier was programmed since the last call.
    int Programs()
    {
        const int modules = Window->AmplCtrl().ModuleCount();
        // One programming writes an image for each module, so six channels on three modules give 3
        // images each time and 6 images count as 2. The lower bound of 1 avoids a division by zero
        // when there is no module.
        const int count = int(m_board->Amplifiers.size()) / std::max(modules, 1);
        // Clearing makes the next call count from here. That is why tests call Programs and drop
        // the result just before the action they measure.
        m_board->Amplifiers.clear();
        m_board->AmplifierImages.clear();
        return count;
    }

    // Picks Item of Box as a user does: opens the list, moves to the entry and takes it.
    static void Choose(QComboBox *Box, int Item)
    {
        // Goes through the open list because setting the index in code does not emit the signals
        // of a user's choice.
        ASSERT_TRUE(ClickVisible(Box));
        QAbstractItemView *view = Box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        // Home makes the count start at the first entry, whatever was selected before.
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < Item; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        // A list that is still open would mean that the entry was not taken.
        ASSERT_FALSE(view->window()->isVisible());
    }

    // The fallback is an empty string, so tests can tell a key that was never written from one
    // that holds a value.
    QString Prog(const QString &Section, const QString &Key) { return ProgIni().ReadString(Section, Key, QString()); }

    // MEASURE_SHOTS=<folder> keeps the pictures to look at.
    void Shoot(const QString &Name)
    {
        if (qEnvironmentVariableIsSet("MEASURE_SHOTS"))
            Window->grab().save(QString::fromLocal8Bit(qgetenv("MEASURE_SHOTS")) + QLatin1Char('/') + Name +
                                QStringLiteral(".png"));
    }

    // Not owned. Null until the window has asked the factory for a board.
    TFakePciBoard *m_board = nullptr;

private:
    // Optional, so that the factory can be installed and removed at chosen points of SetUp and
    // TearDown rather than with the fixture object.
    std::optional<TScopedAdcFactories> m_factories;
};
} // namespace

TEST_F(MeasureChannels, MfergWithoutIniEntriesRecordsChannelOneOnly)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->ChannelRows().size(), 6);
    EXPECT_EQ(Window->ScopeLabels.size(), 6);
    // ChannelMask is the selection shown in the rows and the mask of RawData is what gets
    // recorded. Bit 0 is channel 1. The two differ only once channel 1 serves for artifacts alone.
    EXPECT_EQ(Window->ChannelMask(), 1u);
    EXPECT_EQ(Window->RawData().GetChannelMask(), 1u);
    EXPECT_EQ(Record(1).Name, QStringLiteral("C1"));
    EXPECT_EQ(Row(1).Name->text(), QStringLiteral("C1"));
    EXPECT_EQ(Row(1).LowCut->currentText(), QStringLiteral("5.0"));
    EXPECT_EQ(Row(1).HighCut->currentText(), QStringLiteral("100"));
    EXPECT_FLOAT_EQ(Record(1).FLow, 5);
    EXPECT_FLOAT_EQ(Record(1).FHigh, 100);
    // 10 uV lies below the amplifier's smallest range: channel 1 takes that, 20 uV; an inactive
    // channel keeps what it read.
    EXPECT_EQ(Row(1).Range->currentIndex(), 0);
    EXPECT_FLOAT_EQ(Record(1).VMax, 2e-5f);
    EXPECT_FLOAT_EQ(Record(2).VMax, 1e-5f);
    // The gain is the range divided by 2047.5, here 2e-5 / 2047.5, or about 9.77e-9. Inactive
    // channels and the numbers 0 and 7 outside the six channels give 0 instead of an error.
    EXPECT_FLOAT_EQ(Window->ChannelGain(1), 2e-5f / 2047.5f);
    EXPECT_EQ(Window->ChannelGain(2), 0.0f);
    EXPECT_EQ(Window->ChannelGain(0), 0.0f);
    EXPECT_EQ(Window->ChannelGain(7), 0.0f);
    // One more than the list position of the largest range among the active channels: position 0
    // gives 1.
    EXPECT_EQ(Window->MaxRangeIndex(), 1);
    EXPECT_EQ(Window->StimBsRes(), 1);
    EXPECT_TRUE(Window->cbArtifact1Ch->isHidden());
    EXPECT_FALSE(Window->Artifact1Ch());
    EXPECT_EQ(Window->cbEye->currentIndex(), 6);
    // What the load wrote back.
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelSelect1")), QStringLiteral("1"));
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelSelect6")), QStringLiteral("0"));
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("STIMBSRES")), QStringLiteral("1"));
    EXPECT_EQ(Prog(kChannels, QStringLiteral("Voltage1")), QStringLiteral("2E-5"));
    // The range is written back only for active channels, so channel 2 leaves no key.
    EXPECT_TRUE(Prog(kChannels, QStringLiteral("Voltage2")).isEmpty());
    // The artifact switch belongs to mfVEP, so an mfERG load does not create its key.
    EXPECT_TRUE(Prog(kErgAmpl, QStringLiteral("Artifact1Ch")).isEmpty());
    // The rows and the scope labels of the channels.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const bool active = n == 1;
        EXPECT_EQ(Row(n).Active->isChecked(), active);
        EXPECT_EQ(Row(n).Range->isEnabled(), active);
        EXPECT_EQ(Row(n).Name->isEnabled(), active);
        EXPECT_TRUE(Row(n).Active->isEnabled());
        EXPECT_EQ(Row(n).Number->text(), QString::number(n));
        // The tag carries the channel in the tens and the kind of control in the last digit, 21
        // for the range of channel 2.
        EXPECT_EQ(Row(n).Range->property("tag").toInt(), n * 10 + 1);
        QLineEdit *label = Window->ScopeLabels.at(n - 1);
        EXPECT_EQ(label->parentWidget(), Window->MScope);
        EXPECT_EQ(label->text(), QString::number(n) + QStringLiteral(":C") + QString::number(n));
        EXPECT_EQ(label->isEnabled(), active);
        EXPECT_EQ(label->font().underline(), active);
        EXPECT_EQ(Window->MScope->GetChanVisible(n), active);
        EXPECT_EQ(Window->AvgScope->GetChanVisible(n), active);
        if (!active) {
            // A channel that is off still has its sample buffer. It is filled with the constant
            // 2048, so no old curve remains in it.
            ASSERT_TRUE(Window->LiveSamples(n));
            EXPECT_EQ(Window->LiveSamples(n)->size(), 6000u);
            EXPECT_TRUE(std::all_of(Window->LiveSamples(n)->begin(), Window->LiveSamples(n)->end(),
                                    [](float v) { return v == 2048.0f; }));
        }
    }
    // The start-up programmed channel 1's settings with its input on and the others off.
    EXPECT_EQ(Window->AmplCtrl().Channels()[0].Selected, 1);
    EXPECT_EQ(Window->AmplCtrl().Channels()[1].Selected, 0);
    EXPECT_GT(Programs(), 0);
}

TEST_F(MeasureChannels, MfvepLoadsItsOwnDefaultsAndOffersArtifactsOnly)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Written after the start but before the switch, because the section is read when the
    // operation type changes. The name has eleven characters and is expected back with ten.
    ProgIni().WriteString(kVepAmpl, QStringLiteral("ChannelName3"), QStringLiteral("Occipital12"));
    ASSERT_NO_FATAL_FAILURE(SelectVep());
    EXPECT_EQ(Window->AmplSection(), kVepAmpl);
    // Without selection entries mfVEP starts with channels 1 to 4, where mfERG starts with channel
    // 1 only.
    EXPECT_EQ(Window->ChannelMask(), 0b1111u);
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b1111u);
    EXPECT_EQ(Window->MaxRangeIndex(), 1);
    EXPECT_EQ(Window->StimBsRes(), 3);
    EXPECT_EQ(Prog(kVepAmpl, QStringLiteral("STIMBSRES")), QStringLiteral("3"));
    EXPECT_EQ(Prog(kVepAmpl, QStringLiteral("Artifact1Ch")), QStringLiteral("0"));
    EXPECT_FALSE(Window->cbArtifact1Ch->isHidden());
    EXPECT_EQ(Record(3).Name, QStringLiteral("Occipital1"));
    EXPECT_EQ(Window->ScopeLabels.at(2)->text(), QStringLiteral("3:Occipital1"));
    for (int n = 1; n <= 4; ++n)
        EXPECT_FLOAT_EQ(Window->ChannelGain(n), 2e-5f / 2047.5f) << n;
    // Back to mfERG: its own selection and no artifact-only channel.
    Window->cbOpType->setCurrentIndex(Window->cbOpType->findText(QStringLiteral("mfERG")));
    Window->cbOpTypeChange(Window->cbOpType);
    EXPECT_EQ(Window->ChannelMask(), 1u);
    EXPECT_TRUE(Window->cbArtifact1Ch->isHidden());
    EXPECT_EQ(Window->StimBsRes(), 1);
    // The name read for mfVEP must not stay in the record; mfERG has no entry for channel 3 and
    // falls back to C3.
    EXPECT_EQ(Record(3).Name, QStringLiteral("C3"));
}

TEST_F(MeasureChannels, UncheckingAChannelHidesItAndRecheckingShowsItAgain)
{
    // Must be in the ini before Open, so that the window starts with two channels and one can be
    // switched off.
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect2"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    ASSERT_EQ(Window->ChannelMask(), 0b11u);
    (void)Programs();
    ASSERT_TRUE(ClickVisible(Row(2).Active));
    EXPECT_FALSE(Row(2).Active->isChecked());
    EXPECT_EQ(Window->ChannelMask(), 1u);
    EXPECT_EQ(Window->RawData().GetChannelMask(), 1u);
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelSelect2")), QStringLiteral("0"));
    EXPECT_FALSE(Window->MScope->GetChanVisible(2));
    EXPECT_FALSE(Window->AvgScope->GetChanVisible(2));
    EXPECT_FALSE(Row(2).Range->isEnabled());
    // The samples already shown are overwritten too, so the channel does not come back with an old
    // curve.
    EXPECT_TRUE(std::all_of(Window->LiveSamples(2)->begin(), Window->LiveSamples(2)->end(),
                            [](float v) { return v == 2048.0f; }));
    EXPECT_TRUE(Window->DataLost());
    // Changing the selection programs the amplifier exactly once, both here and when the channel
    // is switched on again.
    EXPECT_EQ(Programs(), 1);
    ASSERT_TRUE(ClickVisible(Row(2).Active));
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b11u);
    EXPECT_TRUE(Window->MScope->GetChanVisible(2));
    EXPECT_TRUE(Window->AvgScope->GetChanVisible(2));
    EXPECT_TRUE(Window->ScopeLabels.at(1)->font().underline());
    EXPECT_EQ(Programs(), 1);
    // The last channel cannot be switched off.
    ASSERT_TRUE(ClickVisible(Row(2).Active));
    // Channel 2 is already off, so this click would bring the mask from 0b01 to 0. It is refused:
    // the box is ticked again and the stored selection stays at 1.
    ASSERT_TRUE(ClickVisible(Row(1).Active));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("You must select at least one Channel!")});
    EXPECT_TRUE(Row(1).Active->isChecked());
    EXPECT_EQ(Window->RawData().GetChannelMask(), 1u);
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelSelect1")), QStringLiteral("1"));
    Shoot(QStringLiteral("channels_erg"));
}

TEST_F(MeasureChannels, ArtifactOnlyChannelOneIsRecordedButNotAveraged)
{
    // Leaves channels 1 and 2 of the four that mfVEP selects by default.
    ProgIni().WriteString(kVepAmpl, QStringLiteral("ChannelSelect3"), QStringLiteral("0"));
    ProgIni().WriteString(kVepAmpl, QStringLiteral("ChannelSelect4"), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectVep());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    ASSERT_EQ(Window->ChannelMask(), 0b11u);
    ASSERT_TRUE(ClickVisible(Window->cbArtifact1Ch));
    EXPECT_TRUE(Window->Artifact1Ch());
    EXPECT_EQ(Prog(kVepAmpl, QStringLiteral("Artifact1Ch")), QStringLiteral("1"));
    EXPECT_EQ(Window->ChannelMask(), 0b11u);
    // The selection stays 0b11, but bit 0 is taken out of the recording mask, which leaves 0b10.
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b10u);
    // Channel 1 stays in the live scope, where artifacts can be watched, and disappears only from
    // the averaged one.
    EXPECT_TRUE(Window->MScope->GetChanVisible(1));
    EXPECT_FALSE(Window->AvgScope->GetChanVisible(1));
    EXPECT_TRUE(Window->AvgScope->GetChanVisible(2));
    EXPECT_TRUE(Row(1).Range->isEnabled());
    // The input must stay on and the gain valid, since channel 1 is still measured for its
    // artifacts.
    EXPECT_EQ(Window->AmplCtrl().Channels()[0].Selected, 1);
    EXPECT_FLOAT_EQ(Window->ChannelGain(1), 2e-5f / 2047.5f);
    // Channel 2 is the only one recorded: switching it off is refused.
    ASSERT_TRUE(ClickVisible(Row(2).Active));
    // The rows would still have channel 1 ticked, so the refusal has to go by the recording mask,
    // which would become 0.
    EXPECT_EQ(Messages, QStringList{QStringLiteral("You must select at least one Channel!")});
    EXPECT_TRUE(Row(2).Active->isChecked());
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b10u);
    EXPECT_EQ(Prog(kVepAmpl, QStringLiteral("ChannelSelect2")), QStringLiteral("1"));
    // Renaming a channel shows the rows again: channel 1 stays checked.
    Row(2).Name->setFocus();
    Row(2).Name->selectAll();
    QTest::keyClicks(Row(2).Name, QStringLiteral("Oz"));
    // Leaving the field with Tab is what takes the new name over into record, label and ini.
    QTest::keyClick(Row(2).Name, Qt::Key_Tab);
    EXPECT_EQ(Record(2).Name, QStringLiteral("Oz"));
    EXPECT_EQ(Window->ScopeLabels.at(1)->text(), QStringLiteral("2:Oz"));
    EXPECT_EQ(Prog(kVepAmpl, QStringLiteral("ChannelName2")), QStringLiteral("Oz"));
    EXPECT_TRUE(Row(1).Active->isChecked());
    EXPECT_EQ(Window->ChannelMask(), 0b11u);
    // Showing the rows again must not derive the selection from the recording mask, as that would
    // untick channel 1 and store it as off.
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b10u);
    EXPECT_EQ(Prog(kVepAmpl, QStringLiteral("ChannelSelect1")), QStringLiteral("1"));
    Shoot(QStringLiteral("channels_vep"));
    // Off again: channel 1 is averaged again.
    ASSERT_TRUE(ClickVisible(Window->cbArtifact1Ch));
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b11u);
    EXPECT_TRUE(Window->AvgScope->GetChanVisible(1));
}

// With channel 1 alone nothing would be recorded: the box does not stay checked.
TEST_F(MeasureChannels, ArtifactOnlyIsRefusedWithChannelOneAlone)
{
    // Switches channels 2 to 4 off, so that channel 1 is the only one left.
    for (int n = 2; n <= 4; ++n)
        ProgIni().WriteString(kVepAmpl, QStringLiteral("ChannelSelect%1").arg(n), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectVep());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    ASSERT_EQ(Window->ChannelMask(), 1u);
    ASSERT_TRUE(ClickVisible(Window->cbArtifact1Ch));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("You must select at least one Channel!")});
    EXPECT_FALSE(Window->cbArtifact1Ch->isChecked());
    // The refused switch is not stored either, so the next start does not meet it.
    EXPECT_EQ(Prog(kVepAmpl, QStringLiteral("Artifact1Ch")), QStringLiteral("0"));
    EXPECT_EQ(Window->RawData().GetChannelMask(), 1u);
}

// A stored artifact-only switch with only channel 1 selected keeps channel 1 recorded.
TEST_F(MeasureChannels, StoredArtifactOnlyWithChannelOneAloneKeepsItRecorded)
{
    for (int n = 2; n <= 4; ++n)
        ProgIni().WriteString(kVepAmpl, QStringLiteral("ChannelSelect%1").arg(n), QStringLiteral("0"));
    ProgIni().WriteString(kVepAmpl, QStringLiteral("Artifact1Ch"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectVep());
    // Here the combination comes from the ini and not from a click, so it is resolved without a
    // message box.
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
    EXPECT_TRUE(Row(1).Active->isChecked());
    EXPECT_EQ(Window->RawData().GetChannelMask(), 1u);
}

TEST_F(MeasureChannels, RangeAndCutOffsProgramTheAmplifierOnceEach)
{
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect3"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    (void)Programs();
    // Started so that the test can see the timer running again after a range change. Further down
    // the cut-off is changed with the timer stopped, and it must then stay stopped.
    Window->AdcClock->start();
    ASSERT_NO_FATAL_FAILURE(Choose(Row(3).Range, 8));
    EXPECT_EQ(Programs(), 1);
    EXPECT_TRUE(Window->AdcClock->isActive());
    EXPECT_FLOAT_EQ(Record(3).VMax, 0.01f);
    EXPECT_FLOAT_EQ(Window->ChannelGain(3), 0.01f / 2047.5f);
    // The range chosen is at position 8, and the index is one higher. Channel 1 still has the
    // smallest range, so the largest one decides.
    EXPECT_EQ(Window->MaxRangeIndex(), 9);
    EXPECT_EQ(Prog(kChannels, QStringLiteral("Voltage3")), QStringLiteral("0.01"));
    EXPECT_FLOAT_EQ(Window->AmplCtrl().Channels()[2].VMax, 0.01f);
    Window->AdcClock->stop();

    ASSERT_NO_FATAL_FAILURE(Choose(Row(3).LowCut, 2));
    EXPECT_EQ(Programs(), 1);
    // A cut-off change is taken over into the record, the ini and the amplifier in one step, just
    // like a range change.
    EXPECT_FLOAT_EQ(Record(3).FLow, 0.1f);
    EXPECT_EQ(Prog(kChannels, QStringLiteral("LowCut3")), QStringLiteral("0.1"));
    EXPECT_FALSE(Window->AdcClock->isActive());
    ASSERT_NO_FATAL_FAILURE(Choose(Row(3).HighCut, 10));
    EXPECT_EQ(Programs(), 1);
    EXPECT_FLOAT_EQ(Record(3).FHigh, 10000);
    EXPECT_EQ(Prog(kChannels, QStringLiteral("HighCut3")), QStringLiteral("10000"));
    EXPECT_FLOAT_EQ(Window->AmplCtrl().Channels()[2].FHigh, 10000);

    // An inactive row's range changes nothing.
    Row(5).Range->setCurrentIndex(4);
    // The box of an inactive row is disabled and cannot be clicked, so the handler is called
    // directly to check its own guard.
    Window->ChannelRangeChange(Row(5).Range);
    EXPECT_EQ(Window->ChannelGain(5), 0.0f);
    EXPECT_EQ(Window->MaxRangeIndex(), 9);
    EXPECT_TRUE(Prog(kChannels, QStringLiteral("Voltage5")).isEmpty());
    // Back to the small range: the largest index follows.
    ASSERT_NO_FATAL_FAILURE(Choose(Row(3).Range, 0));
    // The index must be worked out anew over the active channels. Keeping the highest value ever
    // seen would leave it at 9.
    EXPECT_EQ(Window->MaxRangeIndex(), 1);
    (void)Programs();
    ASSERT_TRUE(ClickVisible(Window->btnAmplSet));
    // The button sends the settings once more although none of them has changed.
    EXPECT_EQ(Programs(), 1);
}

TEST_F(MeasureChannels, SetAllLikeChannelOneCopiesRangeAndCutOffs)
{
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect2"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    // These choices are made on channel 1 before copying and differ from its start values, so the
    // rows below can match only through the copy.
    ASSERT_NO_FATAL_FAILURE(Choose(Row(1).Range, 3));
    ASSERT_NO_FATAL_FAILURE(Choose(Row(1).LowCut, 5));
    ASSERT_NO_FATAL_FAILURE(Choose(Row(1).HighCut, 4));
    ASSERT_TRUE(ClickVisible(Window->btnCopyChans));
    for (int n = 2; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Row(n).Range->currentIndex(), 3);
        EXPECT_EQ(Row(n).LowCut->currentIndex(), 5);
        EXPECT_EQ(Row(n).HighCut->currentIndex(), 4);
        EXPECT_FLOAT_EQ(Record(n).FLow, 1);
        EXPECT_FLOAT_EQ(Record(n).FHigh, 300);
        // Cut-offs are copied, recorded and stored for inactive channels as well, unlike the
        // range.
        EXPECT_EQ(Prog(kChannels, QStringLiteral("LowCut%1").arg(n)), QStringLiteral("1.0"));
    }
    // Position 3 is the range of 2e-4, so the gain of the active channel 2 follows with 2e-4 /
    // 2047.5.
    EXPECT_FLOAT_EQ(Window->ChannelGain(2), 2e-4f / 2047.5f);
    // Only active rows take the range.
    EXPECT_EQ(Window->ChannelGain(3), 0.0f);
    EXPECT_EQ(Window->MaxRangeIndex(), 4);
}

TEST_F(MeasureChannels, EyeAssignmentSetsNamesAndChannels)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    ASSERT_EQ(Window->cbEye->count(), 7);
    // Moves channel 1 away from the smallest range first. Channel 2 is switched on by the eye
    // choice below and must then show the same range.
    ASSERT_NO_FATAL_FAILURE(Choose(Row(1).Range, 2));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbEye, 5));
    EXPECT_EQ(Record(1).Name, QStringLiteral("OS"));
    EXPECT_EQ(Record(2).Name, QStringLiteral("OD"));
    // Entry 5 names both channels and switches both on, although only channel 1 was active before.
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b11u);
    EXPECT_EQ(Window->ChannelMask(), 0b11u);
    EXPECT_EQ(Row(2).Range->currentIndex(), 2);
    EXPECT_FLOAT_EQ(Window->ChannelGain(2), 1e-4f / 2047.5f);
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelName1")), QStringLiteral("OS"));
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelName2")), QStringLiteral("OD"));
    EXPECT_EQ(Window->ScopeLabels.at(1)->text(), QStringLiteral("2:OD"));
    EXPECT_EQ(Window->cbEye->currentIndex(), 5);
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbEye, 2));
    // Entry 2 records channel 2 alone. Channel 1 is switched off but keeps the name it was given.
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b10u);
    EXPECT_FALSE(Row(1).Active->isChecked());
    EXPECT_EQ(Record(1).Name, QStringLiteral("OS"));
    EXPECT_EQ(Window->cbEye->currentIndex(), 2);
    // "Manual chan. setup" switches channels 1 and 2 on and keeps their names.
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbEye, 6));
    EXPECT_EQ(Window->RawData().GetChannelMask(), 0b11u);
    EXPECT_EQ(Record(1).Name, QStringLiteral("OS"));
    EXPECT_EQ(Record(2).Name, QStringLiteral("OD"));
    // Which the box then shows as what it is.
    EXPECT_EQ(Window->cbEye->currentIndex(), 5);
    // The box follows the rows: channel 2 switched off leaves "C1 only = OS".
    ASSERT_TRUE(ClickVisible(Row(2).Active));
    // Refreshes the page explicitly, after which the eye box is worked out from the names and the
    // selection in the rows.
    Window->ShowChannelSettings();
    EXPECT_EQ(Window->cbEye->currentIndex(), 1);
}

TEST_F(MeasureChannels, DefaultValuesResetRangesCutOffsAndSelectionButKeepNames)
{
    // The start values differ from the defaults in name, selection, low cut, range and STIMBSRES,
    // so a value that was not reset can be recognised.
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelName1"), QStringLiteral("OD"));
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect2"), QStringLiteral("1"));
    ProgIni().WriteString(kChannels, QStringLiteral("LowCut1"), QStringLiteral("0.1"));
    ProgIni().WriteString(kChannels, QStringLiteral("Voltage1"), QStringLiteral("0.01"));
    ProgIni().WriteString(kErgAmpl, QStringLiteral("STIMBSRES"), QStringLiteral("2"));
    // The defaults file gives only some keys. Its ChannelName1 must be ignored, and keys it lacks,
    // such as LowCut1 and ChannelSelect2, have to come from the built-in defaults.
    WriteFile(QStringLiteral("varuvoro_def.ini"), "[mfERG:Ampl]\r\nChannelName1=XX\r\nChannelSelect3=1\r\n"
                                                  "[Channels]\r\nVoltage1=5E-5\r\nHighCut1=300\r\n");
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    ASSERT_EQ(Window->ChannelMask(), 0b11u);
    ASSERT_FLOAT_EQ(Record(1).VMax, 0.01f);
    (void)Programs();
    // Answers the dialog that the button opens with the choice kPage. It must be in place before
    // the click, which would otherwise wait for a user.
    const TScopedModalRunner runner([](QDialog &) { return int(mfwindows::TfmLoadDef::kPage); });
    ASSERT_TRUE(ClickVisible(Window->btnDefault));
    // Channel 3 comes from the defaults file and channel 1 from the built-in selection. Channel 2
    // was on only in the current settings and drops out, which gives 0b101.
    EXPECT_EQ(Window->ChannelMask(), 0b101u);
    EXPECT_EQ(Record(1).Name, QStringLiteral("OD"));
    EXPECT_FLOAT_EQ(Record(1).VMax, 5e-5f);
    EXPECT_FLOAT_EQ(Record(1).FLow, 5);
    // The 300 comes from the defaults file, while the low cut of 5 above is the built-in value.
    EXPECT_FLOAT_EQ(Record(1).FHigh, 300);
    EXPECT_FLOAT_EQ(Window->ChannelGain(1), 5e-5f / 2047.5f);
    EXPECT_EQ(Window->StimBsRes(), 1);
    EXPECT_GT(Programs(), 0);
    // Loading defaults stores them as the current settings; the file is left alone.
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelSelect2")), QStringLiteral("0"));
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelSelect3")), QStringLiteral("1"));
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelName1")), QStringLiteral("OD"));
    EXPECT_EQ(Prog(kChannels, QStringLiteral("Voltage1")), QStringLiteral("5E-5"));
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("STIMBSRES")), QStringLiteral("1"));
    // Reads the defaults file afresh to show that the built-in values used for its gaps were not
    // written into it.
    TExtInifile defaults(Path(QStringLiteral("varuvoro_def.ini")));
    EXPECT_TRUE(defaults.ReadString(kErgAmpl, QStringLiteral("STIMBSRES"), QString()).isEmpty());
}

TEST_F(MeasureChannels, LongNamesAreCutToTenCharacters)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    // Passing through the field changes nothing.
    (void)Programs();
    Row(1).Name->setFocus();
    QTest::keyClick(Row(1).Name, Qt::Key_Tab);
    EXPECT_FALSE(Row(1).Name->hasFocus());
    // Leaving an unchanged name must neither program the amplifier nor create an ini key.
    EXPECT_EQ(Programs(), 0);
    EXPECT_TRUE(Prog(kErgAmpl, QStringLiteral("ChannelName1")).isEmpty());
    Row(1).Name->setFocus();
    Row(1).Name->selectAll();
    QTest::keyClicks(Row(1).Name, QStringLiteral("RightEyeCentre"));
    QTest::keyClick(Row(1).Name, Qt::Key_Tab);
    // "RightEyeCentre" has fourteen characters. The first ten are kept, and field, record, ini and
    // scope label all show the same cut name.
    EXPECT_EQ(Row(1).Name->text(), QStringLiteral("RightEyeCe"));
    EXPECT_EQ(Record(1).Name, QStringLiteral("RightEyeCe"));
    EXPECT_EQ(Prog(kErgAmpl, QStringLiteral("ChannelName1")), QStringLiteral("RightEyeCe"));
    EXPECT_EQ(Window->ScopeLabels.at(0)->text(), QStringLiteral("1:RightEyeCe"));
}

TEST_F(MeasureChannels, TheChannelsPageIsLaidOutAtBothSizes)
{
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect2"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    ExpectLaidOut(*Window);
    Shoot(QStringLiteral("channels_page"));
    // Each column has its heading above the first row, the units of the bare numbers with it.
    QStringList headings;
    for (QLabel *label : Window->tsAmplifier->findChildren<QLabel *>())
        if (label->isVisible() && label->geometry().bottom() < Row(1).Name->geometry().top()) headings << label->text();
    // The order in which the labels are found follows the widget tree and not their place on the
    // page, so the texts are sorted.
    headings.sort();
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Active"), QStringLiteral("High Cut [Hz]"),
                                     QStringLiteral("Low Cut [Hz]"), QStringLiteral("Name"), QStringLiteral("Range")}));
    // Each switch sits on its channel's colour.
    for (int n = 1; n <= 6; ++n) {
        const QImage box = Row(n).Active->grab().toImage();
        // The pixel is taken next to the upper right corner, where the background shows and not
        // the tick box. The colour table counts from 0.
        EXPECT_EQ(box.pixelColor(box.width() - 2, 1), TColorToQColor(Graph2DChannelColors[size_t(n - 1)])) << n;
    }
    // The scope labels are checked on the first page, where they must be visible.
    ASSERT_TRUE(ClickVisible(Window->PageButton(0)));
    ExpectLaidOut(*Window);
    Shoot(QStringLiteral("channels_record"));
    for (int n = 1; n <= 6; ++n) {
        QLineEdit *label = Window->ScopeLabels.at(n - 1);
        EXPECT_TRUE(label->isVisible()) << n;
        // Each label is 40 wide and they follow each other in steps of 41, which leaves a gap of
        // one. Channel 1 starts at 5, channel 2 at 46 and channel 6 at 210.
        EXPECT_EQ(label->geometry(), QRect((n - 1) * 41 + 5, 25, 40, 15)) << n;
    }
    const QImage shot = Window->MScope->grab().toImage();
    // The label of channel 1 is black with text in its channel colour.
    const QRect first = Window->ScopeLabels.at(0)->geometry();
    // A point just inside the lower left corner is used, away from the text, so the background
    // colour is read.
    EXPECT_EQ(shot.pixelColor(first.left() + 1, first.bottom() - 1), QColor(Qt::black));
}

// A form whose boxes fired their handlers whenever the window fills them: the guard keeps a
// load to the two programmings and the values it read.
TEST_F(MeasureChannels, HandlersDoNothingWhileTheWindowFillsTheRows)
{
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect2"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(Open());
    (void)Programs();
    Window->LoadChannelSettings();
    // Counted before the handlers are connected, as the number that a load needs by itself.
    const int plain = Programs();
    EXPECT_EQ(plain, 2);
    for (const TfmMeasure::TChannelRow &row : Window->ChannelRows()) {
        // currentIndexChanged also fires when code sets the index, so from here on each filling of
        // a row calls the handlers. The same holds for toggled and textChanged below.
        QObject::connect(row.Range, &QComboBox::currentIndexChanged, Window.get(),
                         [this, box = row.Range] { Window->ChannelRangeChange(box); });
        QObject::connect(row.LowCut, &QComboBox::currentIndexChanged, Window.get(),
                         [this, box = row.LowCut] { Window->cbLFChange(box); });
        QObject::connect(row.HighCut, &QComboBox::currentIndexChanged, Window.get(),
                         [this, box = row.HighCut] { Window->cbHFChange(box); });
        QObject::connect(row.Active, &QCheckBox::toggled, Window.get(),
                         [this, box = row.Active] { Window->ChangeChannels(box); });
        QObject::connect(row.Name, &QLineEdit::textChanged, Window.get(),
                         [this, edit = row.Name] { Window->ChannelNameExit(edit); });
    }
    // The new entries change a low cut, a selection and a name, so the load really alters the
    // controls and sets off the connected handlers.
    ProgIni().WriteString(kChannels, QStringLiteral("LowCut2"), QStringLiteral("0.5"));
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect3"), QStringLiteral("1"));
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelName2"), QStringLiteral("OS"));
    Window->LoadChannelSettings();
    // Handlers that were not held back would program the amplifier again for each control that
    // changes.
    EXPECT_EQ(Programs(), plain);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
    EXPECT_EQ(Window->ChannelMask(), 0b111u);
    EXPECT_FLOAT_EQ(Record(2).FLow, 0.5f);
    EXPECT_EQ(Record(2).Name, QStringLiteral("OS"));
    EXPECT_EQ(Prog(kChannels, QStringLiteral("LowCut2")), QStringLiteral("0.5"));
    // Channel 3 becomes active during this load. A low-cut handler that ran for its row would have
    // written this key.
    EXPECT_TRUE(Prog(kChannels, QStringLiteral("LowCut3")).isEmpty());
}

TEST_F(MeasureChannels, OneChannelSystemKeepsItsChannelForEveryEyeItem)
{
    // Set before the window opens, since the rows, labels and amplifier modules are built from
    // this count.
    GeneralData().ChannelCount = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->ChannelRows().size(), 1);
    EXPECT_EQ(Window->ScopeLabels.size(), 1);
    // A module serves two channels, so a single channel still needs a whole one.
    EXPECT_EQ(Window->AmplCtrl().ModuleCount(), 1);
    ASSERT_NO_FATAL_FAILURE(ShowChannelsPage());
    // Entries that mean channel 2 or both channels must leave the only channel on. Entry 0 comes
    // last, so the name OD and box position 0 below are the result of that choice.
    for (const int item : {2, 3, 4, 5, 6, 1, 0}) {
        SCOPED_TRACE(item);
        ASSERT_NO_FATAL_FAILURE(Choose(Window->cbEye, item));
        EXPECT_EQ(Window->RawData().GetChannelMask(), 1u);
        EXPECT_TRUE(Row(1).Active->isChecked());
    }
    EXPECT_EQ(Record(1).Name, QStringLiteral("OD"));
    EXPECT_EQ(Window->cbEye->currentIndex(), 0);
    ExpectLaidOut(*Window);
}

// Damaged or foreign values map onto the amplifier's tables and are stored as mapped.
TEST_F(MeasureChannels, DamagedIniValuesMapOntoTheAmplifierTables)
{
    // Channel 2 is switched on as well, because only active channels have their range mapped and
    // stored.
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelSelect2"), QStringLiteral("1"));
    // The brackets, equals sign and semicolon are allowed in a value and must come back unchanged.
    // Only the length is cut: ten characters end with the blank after "d".
    ProgIni().WriteString(kErgAmpl, QStringLiteral("ChannelName1"), QStringLiteral("[a]=b;c d e f g h"));
    ProgIni().WriteString(kChannels, QStringLiteral("Voltage1"), QStringLiteral("abc"));
    ProgIni().WriteString(kChannels, QStringLiteral("LowCut1"), QStringLiteral("-5"));
    ProgIni().WriteString(kChannels, QStringLiteral("HighCut1"), QStringLiteral("1e9"));
    ProgIni().WriteString(kChannels, QStringLiteral("Voltage2"), QStringLiteral("0,001"));
    ProgIni().WriteString(kChannels, QStringLiteral("LowCut2"), QStringLiteral("nan"));
    ProgIni().WriteString(kChannels, QStringLiteral("HighCut2"), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Record(1).Name, QStringLiteral("[a]=b;c d "));
    // Text that is no number leads to the smallest range, which is then used for the gain and
    // stored.
    EXPECT_EQ(Row(1).Range->currentIndex(), 0);
    EXPECT_FLOAT_EQ(Window->ChannelGain(1), 2e-5f / 2047.5f);
    EXPECT_EQ(Row(1).LowCut->currentIndex(), 0);
    // Values outside a table go to its nearest end: 1e9 selects the last high cut and -5 the first
    // low cut.
    EXPECT_EQ(Row(1).HighCut->currentIndex(), Row(1).HighCut->count() - 1);
    // A comma is read as the decimal separator.
    EXPECT_EQ(Row(2).Range->currentText(), QStringLiteral("1.00mV"));
    EXPECT_FLOAT_EQ(Window->ChannelGain(2), 1e-3f / 2047.5f);
    // For "nan" the test does not fix which entry is chosen, only that one is chosen.
    EXPECT_GE(Row(2).LowCut->currentIndex(), 0);
    EXPECT_EQ(Row(2).HighCut->currentIndex(), 0);
    // Channel 2 has the larger range of the two active channels, 1 mV at list position 5, which
    // gives 6.
    EXPECT_EQ(Window->MaxRangeIndex(), 6);
    EXPECT_EQ(Prog(kChannels, QStringLiteral("Voltage1")), QStringLiteral("2E-5"));
    // The value read with a comma is written back with a point, so the ini is normalised by the
    // load.
    EXPECT_EQ(Prog(kChannels, QStringLiteral("Voltage2")), QStringLiteral("0.001"));
    // The records stored with a recording hold what the amplifier is set to.
    EXPECT_FLOAT_EQ(Record(1).FLow, 0.02f);
    EXPECT_FLOAT_EQ(Record(1).FHigh, 10000);
    EXPECT_FLOAT_EQ(Record(2).FHigh, 30);
    EXPECT_TRUE(std::isfinite(Record(2).FLow));
    // Whatever "nan" was mapped to, record and amplifier must agree, or a recording would state a
    // filter that was not in use.
    EXPECT_FLOAT_EQ(Record(2).FLow, Window->AmplCtrl().Channels()[1].FLow);
    // The amplifier received table values only.
    const TAmplChanRecs &ampl = Window->AmplCtrl().Channels();
    EXPECT_FLOAT_EQ(ampl[0].FHigh, 10000);
    EXPECT_FLOAT_EQ(ampl[0].FLow, 0.02f);
    EXPECT_FLOAT_EQ(ampl[1].FHigh, 30);
    EXPECT_TRUE(std::isfinite(ampl[1].FLow));
}
