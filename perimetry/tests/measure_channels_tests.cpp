/*
 * Tests the channel page of the acquisition window by driving its widgets and comparing several
 * views of the same settings: the rows, the raw data's channel records, the program's ini and the
 * images written to the simulated amplifier board. A test opens the window first, shows the page
 * if it has to click, then changes a setting and checks the views. The expected images come from a
 * second amplifier control, so no image bytes are spelled out. Messages collects the texts the
 * window raised and is cleared between refusals.
 */
#include "perimetry/tests/measure_channel_fixture.h"

#include "common/testkit/laid_out.h"
#include "perimetry/controls/scope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace measuretest;

namespace {
const QString kAmpl = QStringLiteral("MVECP:Ampl");
const QString kChannels = QStringLiteral("Channels");
const QString kNoChannel = QStringLiteral("You must select at least one Channel!");

class MeasureChannels : public MeasureAmplFixture
{
protected:
    // Clicks need a shown window and the right tab. The wrappers matter because a failed ASSERT
    // inside a helper only leaves that helper; without them the next step would run on a window
    // that did not open.
    void ShowChannels()
    {
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        ASSERT_NO_FATAL_FAILURE(Show());
        ASSERT_NO_FATAL_FAILURE(Enter(Window->tsChannels));
    }

    // Types Text over the name of Channel and leaves the field with Return.
    void TypeName(int Channel, const QString &Text)
    {
        QLineEdit *edit = Row(Channel).Name;
        ASSERT_TRUE(ClickVisible(edit));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Channel n sits in bit n - 1, the layout of the window's masks: channels 1 to 4 checked give
    // 0b1111.
    uint32_t Checked() const
    {
        uint32_t mask = 0;
        for (int n = 1; n <= 6; ++n)
            if (Row(n).Active->isChecked()) mask |= 1u << (n - 1);
        return mask;
    }
};
} // namespace

TEST_F(MeasureChannels, AVepModeStartsWithItsDefaults)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_EQ(Window->ChannelRows().size(), 6);
    EXPECT_EQ(Window->GetRawData().GetChannelMask(), 0b1111u);
    EXPECT_EQ(Window->AcquisitionMask(), 0b1111u);
    EXPECT_EQ(Checked(), 0b1111u);
    EXPECT_EQ(Window->StimBsRes(), 3);
    EXPECT_EQ(Prog(kAmpl, QStringLiteral("STIMBSRES")), QStringLiteral("3"));
    EXPECT_FALSE(Window->cbArtifact1Ch->isHidden());
    EXPECT_FALSE(Window->Artifact1Only());
    EXPECT_EQ(Prog(kAmpl, QStringLiteral("Artifact1Ch")), QStringLiteral("0"));
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const bool on = n <= 4;
        // The right eye's prefix, given at start.
        EXPECT_EQ(Record(n).Name, QStringLiteral("R_C%1").arg(n));
        EXPECT_EQ(Row(n).Name->text(), Record(n).Name);
        EXPECT_EQ(Row(n).Number->text(), QString::number(n));
        // The tag holds the channel in the tens and 1 in the units: channel 3 has 31.
        EXPECT_EQ(Row(n).Range->property("tag").toInt(), n * 10 + 1);
        EXPECT_EQ(Row(n).LowCut->currentText(), QStringLiteral("5.0"));
        EXPECT_EQ(Row(n).HighCut->currentText(), QStringLiteral("100"));
        // 10 uV lies below the smallest range: the rows show 20 uV.
        EXPECT_EQ(Row(n).Range->currentIndex(), 0);
        EXPECT_EQ(Row(n).Name->isEnabled(), on);
        EXPECT_EQ(Row(n).Range->isEnabled(), on);
        EXPECT_TRUE(Row(n).Active->isEnabled());
        EXPECT_EQ(Window->MScope->GetChanVisible(n), on);
        EXPECT_EQ(Prog(kAmpl, QStringLiteral("ChannelSelect%1").arg(n)),
                  on ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(Prog(kChannels, QStringLiteral("Voltage%1").arg(n)),
                  on ? QStringLiteral("2E-5") : QStringLiteral("<none>"));
    }
    // The range divided by 2047.5, about 9.77 nV for 20 uV. The float literal is widened because
    // the range is held as a float; 2e-5 written as a double would miss the tolerance of
    // EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(Window->ChannelGain(1), double(2e-5f) / 2047.5);
    // Counts from 1, while the combo box index counts from 0: 20 uV is index 0 there and 1 here,
    // 50 uV is 1 and 2.
    EXPECT_EQ(Window->MaxRangeIndex(), 1);
    EXPECT_EQ(LastProgramming(), ImagesOf(VepDefaults())) << "the amplifier was programmed at start";
}

TEST_F(MeasureChannels, TypedNamesTakeTheEyesPrefix)
{
    ASSERT_NO_FATAL_FAILURE(ShowChannels());
    // A typed prefix of the other eye is replaced, one of the same eye is kept, and a bare name
    // gets one. The result is cut to ten characters with the prefix: "ABCDEFGHIJ" becomes
    // "L_ABCDEFGH".
    const struct
    {
        int Eye; // item of the eye box
        QString Typed;
        QString Shown;
    } cases[] = {{0, "Occ", "R_Occ"}, {0, "L_Fz", "R_Fz"}, {0, "R_Cz", "R_Cz"},
                 {1, "Pz", "L_Pz"},   {1, "R_Oz", "L_Oz"}, {1, "ABCDEFGHIJ", "L_ABCDEFGH"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        // Switches the eye once, at the fourth case, since the window starts with the right eye
        // and the cases are sorted by eye.
        if (Window->cbEye->currentIndex() != c.Eye) {
            ASSERT_TRUE(ChooseVisible(Window->cbEye, c.Eye));
            // Every name takes the other eye's prefix.
            EXPECT_EQ(Row(1).Name->text(), c.Eye == 1 ? QStringLiteral("L_C1") : QStringLiteral("R_C1"));
            ASSERT_NO_FATAL_FAILURE(Enter(Window->tsChannels));
        }
        ASSERT_NO_FATAL_FAILURE(TypeName(2, c.Typed));
        EXPECT_EQ(Row(2).Name->text(), c.Shown);
        EXPECT_EQ(Record(2).Name, c.Shown);
        EXPECT_EQ(Prog(kAmpl, QStringLiteral("ChannelName2")), c.Shown);
        EXPECT_EQ(Window->ImpedanceNames().at(1)->text(), QStringLiteral("2: ") + c.Shown);
        bool listed = false;
        for (const perimetry::TChannelEntry &entry : Window->GetRawData().GetChannelList())
            listed = listed || (entry.Channel == 2 && entry.Name == c.Shown);
        EXPECT_TRUE(listed) << "the channel list has the name";
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(MeasureChannels, RangeCutOffsAndCopyingReachTheAmplifier)
{
    ASSERT_NO_FATAL_FAILURE(ShowChannels());
    // Drops the images written while the window opened. A change below that programs nothing then
    // yields an empty list and fails, instead of finding old ones.
    TakeImages();
    // Carries the changes from step to step, since a programming writes the settings of all six
    // channels, not only the changed one.
    TAmplSettings expected = VepDefaults();

    // Channel 1 to 50 uV.
    ASSERT_TRUE(ChooseVisible(Row(1).Range, 1));
    expected[0].VMax = 5e-5f;
    EXPECT_FLOAT_EQ(Record(1).VMax, 5e-5f);
    EXPECT_EQ(Prog(kChannels, QStringLiteral("Voltage1")), QStringLiteral("5E-5"));
    EXPECT_DOUBLE_EQ(Window->ChannelGain(1), double(5e-5f) / 2047.5);
    EXPECT_EQ(Window->MaxRangeIndex(), 2);
    EXPECT_EQ(LastProgramming(), ImagesOf(expected));

    // Channel 2 from 1 Hz, channel 3 up to 1000 Hz.
    ASSERT_TRUE(ChooseVisible(Row(2).LowCut, Row(2).LowCut->findText(QStringLiteral("1.0"))));
    expected[1].FLow = 1;
    EXPECT_FLOAT_EQ(Record(2).FLow, 1);
    EXPECT_EQ(Prog(kChannels, QStringLiteral("LowCut2")), QStringLiteral("1.0"));
    EXPECT_EQ(LastProgramming(), ImagesOf(expected));
    ASSERT_TRUE(ChooseVisible(Row(3).HighCut, Row(3).HighCut->findText(QStringLiteral("1000"))));
    expected[2].FHigh = 1000;
    EXPECT_FLOAT_EQ(Record(3).FHigh, 1000);
    EXPECT_EQ(Prog(kChannels, QStringLiteral("HighCut3")), QStringLiteral("1000"));
    EXPECT_EQ(LastProgramming(), ImagesOf(expected));
    // A row's own settings stay when another channel is switched on.
    ASSERT_TRUE(ClickVisible(Row(5).Active));
    expected[4].On = true;
    EXPECT_FLOAT_EQ(Record(2).FLow, 1);
    EXPECT_FLOAT_EQ(Record(3).FHigh, 1000);
    EXPECT_EQ(Row(5).Range->currentIndex(), 0);
    EXPECT_EQ(LastProgramming(), ImagesOf(expected));

    // "Set All Like Ch. 1".
    ASSERT_TRUE(ClickVisible(Window->btnCopyChans));
    for (int n = 2; n <= 6; ++n) {
        SCOPED_TRACE(n);
        expected[size_t(n - 1)].FLow = 5;
        expected[size_t(n - 1)].FHigh = 100;
        // Channel 6 is off: its row shows the copied range, but the images expected for it keep 20
        // uV.
        if (n <= 5) expected[size_t(n - 1)].VMax = 5e-5f;
        EXPECT_EQ(Row(n).Range->currentIndex(), 1);
        EXPECT_EQ(Row(n).LowCut->currentText(), QStringLiteral("5.0"));
        EXPECT_EQ(Row(n).HighCut->currentText(), QStringLiteral("100"));
    }
    EXPECT_FLOAT_EQ(Record(2).FLow, 5);
    EXPECT_FLOAT_EQ(Record(3).FHigh, 100);
    EXPECT_FLOAT_EQ(Record(5).VMax, 5e-5f);
    EXPECT_EQ(Prog(kChannels, QStringLiteral("Voltage5")), QStringLiteral("5E-5"));
    EXPECT_EQ(LastProgramming(), ImagesOf(expected));

    ASSERT_TRUE(ClickVisible(Window->btnAmplSet));
    // TakeImages returns the full list, where LastProgramming would keep the last three images and
    // hide a second write.
    EXPECT_EQ(TakeImages(), ImagesOf(expected)) << "\"Program Amplifier\" writes every module once";
}

TEST_F(MeasureChannels, TheLastRecordedChannelCannotBeSwitchedOff)
{
    ASSERT_NO_FATAL_FAILURE(ShowChannels());
    for (int n : {4, 3, 2})
        ASSERT_TRUE(ClickVisible(Row(n).Active));
    EXPECT_EQ(Window->GetRawData().GetChannelMask(), 1u);
    EXPECT_EQ(Prog(kAmpl, QStringLiteral("ChannelSelect2")), QStringLiteral("0"));
    EXPECT_EQ(Window->MScope->GetChanVisible(2), false);
    EXPECT_TRUE(Messages.isEmpty());

    // The only channel.
    ASSERT_TRUE(ClickVisible(Row(1).Active));
    EXPECT_EQ(Messages, QStringList{kNoChannel});
    EXPECT_TRUE(Row(1).Active->isChecked());
    EXPECT_EQ(Window->GetRawData().GetChannelMask(), 1u);
    EXPECT_EQ(Prog(kAmpl, QStringLiteral("ChannelSelect1")), QStringLiteral("1"));

    // Channel 1 alone for artifacts only would record nothing.
    Messages.clear();
    ASSERT_TRUE(ClickVisible(Window->cbArtifact1Ch));
    EXPECT_EQ(Messages, QStringList{kNoChannel});
    EXPECT_FALSE(Window->cbArtifact1Ch->isChecked());
    EXPECT_TRUE(Row(1).Active->isChecked());
    EXPECT_EQ(Window->GetRawData().GetChannelMask(), 1u);
    EXPECT_EQ(Prog(kAmpl, QStringLiteral("Artifact1Ch")), QStringLiteral("0"));

    // With channel 2 it records channel 2 and checks artifacts on channel 1.
    Messages.clear();
    ASSERT_TRUE(ClickVisible(Row(2).Active));
    ASSERT_TRUE(ClickVisible(Window->cbArtifact1Ch));
    EXPECT_TRUE(Window->Artifact1Only());
    EXPECT_EQ(Prog(kAmpl, QStringLiteral("Artifact1Ch")), QStringLiteral("1"));
    // The recorded mask loses bit 0 while the acquisition mask keeps it: channel 1 is still
    // acquired for the artifact check.
    EXPECT_EQ(Window->GetRawData().GetChannelMask(), 0b10u);
    EXPECT_EQ(Window->AcquisitionMask(), 0b11u);
    EXPECT_TRUE(Messages.isEmpty());
    ASSERT_TRUE(ClickVisible(Row(2).Active));
    // Channel 1 is checked but not recorded in this mode, so channel 2 is the last recorded one
    // and cannot go.
    EXPECT_EQ(Messages, QStringList{kNoChannel});
    EXPECT_TRUE(Row(2).Active->isChecked());
    EXPECT_EQ(Window->GetRawData().GetChannelMask(), 0b10u);

    // Stored so, a reload keeps channel 1 recorded rather than nothing.
    Messages.clear();
    // Written straight to the ini, as the page itself refuses this state: channel 1 on, channel 2
    // off and artifacts only would leave an empty mask. The load drops artifacts only, stores that
    // and raises no message.
    ProgIni().WriteString(kAmpl, QStringLiteral("ChannelSelect2"), QStringLiteral("0"));
    Window->LoadChannelSettings();
    EXPECT_FALSE(Window->Artifact1Only());
    EXPECT_EQ(Window->GetRawData().GetChannelMask(), 1u);
    EXPECT_EQ(Prog(kAmpl, QStringLiteral("Artifact1Ch")), QStringLiteral("0"));
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(MeasureChannels, PagesAreLaidOut)
{
    for (const uint8_t type : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(type));
        GeneralData().AmplType = type;
        Window.reset();
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        EXPECT_EQ(Window->lbRefImp->isHidden(), type != 1);
        EXPECT_EQ(Window->ReferenceImpedances().at(0)->isHidden(), type != 1);
        EXPECT_EQ(Window->lbVal->text(),
                  type == 1 ? QStringLiteral("Active electrode") : QStringLiteral("Imped. Value"));
        // A fresh window shows the bare name; after a rename the label reads like "2: R_Occ".
        EXPECT_EQ(Window->ImpedanceNames().at(0)->text(), QStringLiteral("C1"));
        EXPECT_EQ(Window->ActiveImpedances().at(0)->text(), QStringLiteral("0"));
        ExpectLaidOut(*Window);
    }
}
