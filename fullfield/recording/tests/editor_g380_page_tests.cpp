/*
 * Drives the Ganzfeld page of the editor through its widgets and checks what it shows and what it
 * stores in step 3. Most tests follow one order: UseDevice puts a control with chosen capabilities
 * into the record, the step's fields are filled, and only then OpenOnG380 opens the form, which
 * reads both. After that a widget is changed and the step, the labels or the system configuration
 * are compared. The mode change test alone uses a connected control, answered by a simulated
 * device under a test clock that moves by itself.
 */
#include "fullfield/recording/tests/editor_g380_fixture.h"

#include "common/controls/radio_group.h"
#include "common/dialogs/quiet_selection.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "fullfield/model/step/step_codes.h"
#include "platform/clock/clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

using G380Page = G380PageFixture;

TEST_F(G380Page, ModeListFollowsTheCapabilities)
{
    struct TCase
    {
        QByteArray Caps;
        QByteArray Version;
        QStringList Modes;
    };
    // The last two cases differ only in the lowest capability bit, and with it "Xenon Flash" comes
    // and goes.
    const TCase cases[] = {
        // An old model offers the flash modes of its stored capabilities only.
        {"$000001", "GFG380,C010101", {"LED Flash", "Xenon Flash"}},
        {"$fffffe",
         "GFG382,C090101",
         {"LED Flash", "Multi flash", "Flimmer Check", "Full Color Func.", "Low Int./Long Stim", "Multistep"}},
        {"$ffffff",
         "GFG382,C090101",
         {"LED Flash", "Xenon Flash", "Multi flash", "Flimmer Check", "Full Color Func.", "Low Int./Long Stim",
          "Multistep"}},
    };
    for (const TCase &c : cases) {
        UseDevice(c.Caps, c.Version);
        OpenOnG380();
        EXPECT_EQ(ModeNames(), c.Modes) << c.Caps.constData();
    }
}

TEST_F(G380Page, OldModelShowsBackgroundLevels)
{
    UseDevice("$000001", "GFG380,C010101");
    // The level is the second hex digit from the right. On an old model level 3 is the third of
    // the four entries.
    G380Step().FlashProgram = 0x11500030; // level 3: "100 cd/m2"
    TG380Page &page = OpenOnG380();
    EXPECT_TRUE(page.cbBGColor->isHidden());
    EXPECT_EQ(page.cbBGInt->currentText(), QStringLiteral("100 cd/m2"));
    EXPECT_EQ(page.cbBGInt->count(), 4);
}

TEST_F(G380Page, OfflineStatusInNavy)
{
    UseDevice("$000005");
    TG380Page &page = OpenOnG380();
    // The stored "$000005" comes back in the status text with four digits.
    EXPECT_EQ(page.lbG380Status->text(), QStringLiteral("G380CX offline, V=GFG382,C090101 Caps=0x0005"));
    EXPECT_EQ(page.lbG380Status->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

TEST_F(G380Page, ExampleWordFillsTheFlashPanel)
{
    // Xenon tube, filter wheel, halogen background; three xenon and halogen names each.
    UseDevice("$00000d", "GFG382,C090101",
              "[X_B]\nN1=low\nN2=mid\nN3=high\n[H_B]\nN1=h1\nN2=h2\nN3=h3\n[L_B]\nN1=Off\nN2=b2\nN3=b3\nN4=b4\n");
    G380Step().G380Mode = G380StepMode::NegativeProgram;
    // The top bit is set, so the word is negative as int32_t; the comparison at the end goes
    // through uint32_t for that reason.
    G380Step().FlashProgram = int32_t(0x8B423233u);
    TG380Page &page = OpenOnG380();
    EXPECT_EQ(page.cbG380Mode->currentText(), QStringLiteral("Xenon Flash"));
    EXPECT_EQ(GetRadioGroupIndex(page.rgFlashColorButtons), 0);
    EXPECT_EQ(GetRadioGroupIndex(page.rgFlashIntButtons), 2); // step 11 beyond the three names
    EXPECT_TRUE(page.cbFixLED->isChecked());
    EXPECT_EQ(page.cbHFilter->currentText(), QStringLiteral("Blue"));
    EXPECT_EQ(page.cbHInt->currentIndex(), 2);
    EXPECT_TRUE(page.cbIRLed->isChecked());
    // Level 3 is the fourth name of the [L_B] section, because N1 belongs to level 0.
    EXPECT_EQ(page.cbBGInt->currentIndex(), 3);
    EXPECT_EQ(page.lbG380Service->text(), QStringLiteral("CW=0x8B423233"));
    // The step's own word survives the darkroom pass.
    EXPECT_EQ(uint32_t(G380Step().FlashProgram), 0x8B423233u);
}

TEST_F(G380Page, FixationClearedStoresBitTwenty)
{
    UseDevice("$00000d");
    G380Step().FlashProgram = 0x11411001;
    TG380Page &page = OpenOnG380();
    // Cleared once the form is open, so that the check below can only be met by the click and not
    // by anything done while opening.
    Record().Modified = false;
    page.cbFixLED->click();
    // The mask keeps bits 22 (on) and 20 (off). The click turns the sixth digit from the right
    // from 4 into 1, so the word says "off" explicitly instead of leaving both bits clear.
    EXPECT_EQ(uint32_t(G380Step().FlashProgram) & 0x500000u, 0x100000u);
    EXPECT_TRUE(Record().Modified);
    EXPECT_TRUE(Form().FChanged);
}

TEST_F(G380Page, DarkroomMarkWritesTheSystemConfiguration)
{
    UseDevice("$00000d", "GFG382,C090101", "[L_W]\nN1=Off\nN2=25 cd\n");
    // Level 1 picks N2 of the white names in [L_W], which gives the "25 cd" in the label below.
    G380Step().FlashProgram = 0x11411011; // white background at level 1
    TG380Page &page = OpenOnG380();
    page.btnDarkroom->click();
    EXPECT_EQ(G380Step().DarkIllumination, G380Step().FlashProgram);
    QFile file(SysIniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The word is written as a signed decimal number, not in hex.
    EXPECT_TRUE(file.readAll().contains("DarkIllumination=" + QByteArray::number(G380Step().FlashProgram)));
    EXPECT_EQ(page.lbDarkroom->text(), QStringLiteral("Darkroom settings: 25 cd, White"));
}

TEST_F(G380Page, CycleSwitchKeepsCycleOneAndShowsCycleTwo)
{
    UseDevice("$ffffff");
    TTestSet &step = G380Step();
    step.G380Mode = G380StepMode::FullColour;
    step.FullColFlash = 2; // "Two Colors"
    step.FullColPulse = 5;
    step.FullColFL = {10, 11, 12, 13, 14, 15, 16};
    step.FullColFL2 = {20, 21, 22, 23, 24, 25, 26};
    TG380Page &page = OpenOnG380();
    ASSERT_FALSE(page.rgCycle->isHidden());
    EXPECT_EQ(page.sbFCFlash[0]->value(), 10);
    // The value is only in the spin box at this point. The switch to cycle two has to store cycle
    // one before it refills the same seven boxes, or the 50 would be lost.
    page.sbFCFlash[0]->setValue(50);
    page.rgCycle->Button(1)->click();
    EXPECT_EQ(step.FullColFL[0], 50);
    EXPECT_EQ(step.FullColFL[1], 11);
    EXPECT_EQ(page.sbFCFlash[0]->value(), 20);
    EXPECT_EQ(page.sbFCFlash[6]->value(), 26);
}

TEST_F(G380Page, CouplingLowersTheOtherBar)
{
    UseDevice("$ffffff");
    G380Step().G380Mode = G380StepMode::FullColour;
    G380Step().FullColFlash = 0; // "Flash": white flash maximum 4000
    TG380Page &page = OpenOnG380();
    page.sbFCFlash[0]->setValue(3000);
    // Flash and background share the maximum of 4000. 3000 + 1500 would be 4500, so the bar that
    // was not moved last gives way and drops to 2500.
    page.sbBright[0]->setValue(1500);
    EXPECT_EQ(page.sbFCFlash[0]->value(), 2500);
    EXPECT_EQ(page.sbBright[0]->value(), 1500);
}

namespace {
// The test clock moved on by 25 ms at every millisecond tick of the event loop, so that the
// Ganzfeld's settle and reply waits end after a few loop turns.
class TTickingClock
{
public:
    TTickingClock() : m_scope(m_clock)
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_clock.Advance(25); });
        m_timer.start();
    }

private:
    // Declared before m_scope, which is built from it. Members go in reverse order, so the timer
    // stops first and no tick can reach a clock that is already gone.
    TTestClock m_clock;
    TScopedClock m_scope;
    QTimer m_timer;
};
} // namespace

TEST_F(G380Page, ModeChangeResetsTheDevice)
{
    // The Ganzfeld on a fake port, answered by the simulated device.
    UseSysIni("[SerialPorts]\nCOM5=/dev/null\n[USB_VCP1]\nFixPort=COM5\n");
    // Has to exist before Connect, whose waits would otherwise see a clock that stands still.
    TTickingClock ticks;
    TFakeSerialPorts ports;
    TSimGanzfeld sim;
    sim.Identification = QStringLiteral("GFG382,C090101");
    sim.Capabilities = QStringLiteral("FFFFEF");
    sim.Serve(ports.Add(QStringLiteral("COM5")));
    TG380Ctrl ctrl;
    ctrl.Connect();
    ASSERT_TRUE(ctrl.IsConnected());
    Record().GanzfeldCtrl = &ctrl;
    // Set to something other than 0 so that the reset by the mode change can be seen.
    G380Step().FlickerT[0] = 3;
    TG380Page &page = OpenOnG380();
    EXPECT_EQ(page.lbG380Status->text().left(13), QStringLiteral("Ganzfeld G380"));
    // Drops the lines exchanged while connecting and opening, so that the comparison below covers
    // the mode change alone.
    sim.Clear();
    // Looked up by name because the position of a mode in the list depends on the capabilities.
    page.cbG380Mode->setCurrentIndex(page.cbG380Mode->findText(QStringLiteral("Multistep")));
    EXPECT_EQ(sim.Lines, QStringList({QStringLiteral("Z")}));
    EXPECT_EQ(G380Step().G380Mode, G380StepMode::MultiStep);
    EXPECT_EQ(G380Step().FlickerT[0], 0);
    EXPECT_FALSE(page.paMStep->isHidden());
    // The control is a local and dies at the end of this body, before TearDown closes the form, so
    // the record must not keep pointing at it.
    Record().GanzfeldCtrl = nullptr;
}

TEST_F(G380Page, MultiFlashTableShowsAndStoresRows)
{
    UseDevice("$ffffef"); // with filter wheel
    TTestSet &step = G380Step();
    step.G380Mode = G380StepMode::MultiFlash;
    step.MultiFlashUsed[0] = true;
    // The first hex digit is the colour code and the second the step. Step 5 appears below as
    // index 4 because the list starts at step 1.
    step.MultiFlashProg[0] = 0x35000000; // LED blue, step 5
    step.MultiFlashDist[0] = 250;
    step.MultiFlashUsed[1] = true;
    step.MultiFlashProg[1] = int32_t(0xC1000000u); // xenon red, step 1
    TG380Page &page = OpenOnG380();
    // Columns 0 to 2 hold the combo boxes for lamp, colour and step, column 3 the line edit for
    // the distance. The casts are unchecked, so combo must not be asked for column 3.
    const auto combo = [&page](int Row, int Column) {
        return static_cast<QComboBox *>(page.sgMultiFlash->cellWidget(Row, Column));
    };
    const auto distance = [&page](int Row) { return static_cast<QLineEdit *>(page.sgMultiFlash->cellWidget(Row, 3)); };
    ASSERT_FALSE(page.sgMultiFlash->isHidden());
    EXPECT_EQ(combo(0, 0)->currentText(), QStringLiteral("LED"));
    EXPECT_EQ(combo(0, 1)->currentText(), QStringLiteral("Blue (470 nm)"));
    EXPECT_EQ(combo(0, 2)->currentIndex(), 4);
    EXPECT_EQ(distance(0)->text(), QStringLiteral("250"));
    EXPECT_EQ(combo(1, 0)->currentText(), QStringLiteral("Xenon"));
    EXPECT_EQ(combo(1, 1)->currentText(), QStringLiteral("Red"));
    EXPECT_FALSE(combo(2, 1)->isEnabled());
    EXPECT_EQ(distance(2)->text(), QStringLiteral("1"));

    combo(2, 0)->setCurrentIndex(1);
    // Row 2 was unused, so it starts from the first entries: LED white at step 1, stored as
    // 0x11000000, with the distance 1 that was already shown. The xenon word in row 1 must come
    // through unchanged.
    page.MultiFlashModeChange(2);
    EXPECT_TRUE(step.MultiFlashUsed[2]);
    EXPECT_EQ(uint32_t(step.MultiFlashProg[2]), 0x11000000u);
    EXPECT_EQ(step.MultiFlashDist[2], 1);
    EXPECT_EQ(uint32_t(step.MultiFlashProg[1]), 0xC1000000u);
}

TEST_F(G380Page, LILSLuminanceCutAndStored)
{
    UseDevice("$ffffff");
    TTestSet &step = G380Step();
    step.G380Mode = G380StepMode::LILS;
    step.LILSColor = 0x10000000;   // white
    // The step stores luminance in units of 0.0001 cd/m2, so 25000000 is 2500. White allows 2000,
    // and the page shows the cut value.
    step.LILSLuminance = 25000000; // 2500 cd/m2
    step.LILSDuration = 500;
    TG380Page &page = OpenOnG380();
    EXPECT_EQ(page.edLILSLum->text(), QStringLiteral("2000"));
    EXPECT_EQ(page.lbLILSRange->text(), QStringLiteral("(0.0001...2000)"));
    // 0.0003 is 3 units of 0.0001, and also 3 times ten to the power of -4, which the decode label
    // gives as attenuation 4 and luminance 3.
    Leave(page.edLILSLum, QStringLiteral("0.0003"));
    EXPECT_EQ(step.LILSLuminance, 3);
    EXPECT_EQ(step.LILSDuration, 500);
    EXPECT_EQ(page.lbLILSDecode->text(), QStringLiteral("Device control data: Attenuation: 4, Luminance: 3"));
}

TEST_F(G380Page, FlickerChannelsRoundTrip)
{
    UseDevice("$ffffff");
    TTestSet &step = G380Step();
    step.G380Mode = G380StepMode::Flicker;
    step.FlickerFreq = 30;
    step.FlickerT = {1, 2, 0, 0, 0, 0};
    step.FlickerC[0] = QStringLiteral("W,S,090,100,0500");
    TG380Page &page = OpenOnG380();
    EXPECT_EQ(page.sbContrast[0]->value(), 500);
    // Leaving the frequency field stores the channels as well: channel 0 must keep its text, while
    // channel 1, which had none, gets a full default text.
    Leave(page.edFlickerFreq, QStringLiteral("40"));
    EXPECT_EQ(step.FlickerFreq, 40);
    EXPECT_EQ(step.FlickerC[0], QStringLiteral("W,S,090,100,0500"));
    EXPECT_EQ(step.FlickerC[1], QStringLiteral("G,R,000,000,1000"));
    // The 0 this channel started with is stored back as 1.
    EXPECT_EQ(step.FlickerT[2], 1);
}

TEST_F(G380Page, MultistepLuminanceCutOnSelection)
{
    UseDevice("$ffffff");
    TTestSet &step = G380Step();
    step.G380Mode = G380StepMode::MultiStep;
    step.MStepCount = 12;
    // The fields are colour, luminance, attenuation and duration. With attenuation on, 15 means
    // 1.5 cd/m2.
    step.MStep[0] = {QStringLiteral("W"), 15, true, 100};
    step.MStep[1] = {QStringLiteral("X"), 5, false, 5};
    TG380Page &page = OpenOnG380();
    // Opening the page already corrects the step: the count is cut from 12 to 10, the unknown
    // colour "X" becomes white and a duration of 5 is raised to 10.
    EXPECT_EQ(step.MStepCount, 10);
    EXPECT_EQ(step.MStep[1].Colour, QStringLiteral("W"));
    EXPECT_EQ(step.MStep[1].Duration, 10);
    EXPECT_EQ(page.lbMSteps->item(0)->text(), QStringLiteral("01: Color=White, Dur.=100ms, Lum.=1.5cd/m2"));
    // The luminance is cut only when its row is selected. Until then the list shows the stored 15
    // as 1.5; afterwards it is 9, the maximum for attenuated white.
    page.lbMSteps->setCurrentRow(0);
    EXPECT_EQ(step.MStep[0].Luminance, 9);
    EXPECT_EQ(page.spMSLum->maximum(), 9);
}
