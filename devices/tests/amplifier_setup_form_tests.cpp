/*
 * Checks that the amplifier setup form and the channel table it edits stay in step. Each test
 * prepares the fixture's table, opens the form on it, works the row controls as a user would and
 * then reads both the table and the controls. The form writes to the table at once, without a
 * confirming step, and its constructor may already change it: it activates channel 1 when no
 * channel is active and fills in an empty name. The form's second argument locks it, which leaves
 * row 1 editable and spreads its changes to the other rows.
 */
#include "devices/amplifier/ampl_ctrl.h"
#include "devices/amplifier/ampl_setup_form.h"
#include "devices/testkit/devices_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The fixed board: ranges 100 uV, 1 mV, 10 mV, 100 mV; low cuts 0.02 .. 1000 Hz in 15 steps;
// high cuts 30, 100, 300, 3000, 10000 Hz.
class AmplSetupForm : public DevicesFixture
{
protected:
    // Channel n at the n-th step of each list (wrapping), all inactive.
    void Spread()
    {
        const float ranges[] = {100e-6f, 1e-3f, 10e-3f, 100e-3f};
        const float lows[] = {0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1, 2, 5};
        const float highs[] = {30, 100, 300, 3000, 10000};
        // Channel 6, for example, gets ranges[5 % 4] = 1 mV, lows[5] = 1 Hz and highs[5 % 5] = 30
        // Hz. The low cuts are indexed without wrapping, so that list needs at least
        // AmplMaxChannels entries.
        for (int n = 1; n <= AmplMaxChannels; ++n) {
            TAmplChannel *c = ampl.ChannelRecord(n);
            c->Range = ranges[(n - 1) % 4];
            c->HPass = lows[n - 1];
            c->LPass = highs[(n - 1) % 5];
        }
    }

    // Ri, Hi and Li are the list positions that belong to Range, HPass and LPass. Both sides are
    // checked because a control could show a new value that never reached the table, or the other
    // way round. Channels count from 1, the control arrays from 0.
    void ExpectAllChannels(float Range, float HPass, float LPass, const TfmAmplSetup &Form, int Ri, int Hi, int Li)
    {
        for (int n = 1; n <= AmplMaxChannels; ++n) {
            SCOPED_TRACE(n);
            const TAmplChannel *c = ampl.ChannelRecord(n);
            EXPECT_FLOAT_EQ(c->Range, Range);
            EXPECT_FLOAT_EQ(c->HPass, HPass);
            EXPECT_FLOAT_EQ(c->LPass, LPass);
            EXPECT_EQ(Form.cbRange[size_t(n - 1)]->currentIndex(), Ri);
            EXPECT_EQ(Form.cbLowCut[size_t(n - 1)]->currentIndex(), Hi);
            EXPECT_EQ(Form.cbHighCut[size_t(n - 1)]->currentIndex(), Li);
        }
    }

    // The form under test works on this object, so tests see its edits here directly. Googletest
    // builds a new fixture for each test, so nothing carries over.
    TAmplCtrl2 ampl;
};

TEST_F(AmplSetupForm, RowsShowTheTable)
{
    Spread();
    TfmAmplSetup form(ampl, false);
    EXPECT_EQ(form.objectName(), QStringLiteral("fmAmplSetup"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Amplifier Setup"));
    // Fatal, so a form with too few rows stops here before the controls are dereferenced.
    ASSERT_NE(form.cbRange[7], nullptr);
    EXPECT_EQ(form.cbRange[0]->count(), 4);
    EXPECT_EQ(form.cbLowCut[0]->count(), 15);
    EXPECT_EQ(form.cbHighCut[0]->count(), 5);
    // Channel 6: 1 mV, 1 Hz, 100 Hz.
    EXPECT_EQ(form.cbRange[5]->currentIndex(), 1);
    EXPECT_EQ(form.cbLowCut[5]->currentIndex(), 5);
    EXPECT_EQ(form.cbHighCut[5]->currentIndex(), 0);
    EXPECT_EQ(form.cbRange[5]->objectName(), QStringLiteral("cbRange6"));
    EXPECT_EQ(form.cbRange[5]->toolTip(), QStringLiteral("Channel sensitivity selector"));
    EXPECT_EQ(form.lblNo[5]->text(), QStringLiteral("6"));
    EXPECT_FALSE(form.btnCopyChans->isHidden());
    EXPECT_EQ(form.btnCopyChans->text(), QStringLiteral("Chan 1 -> All"));
}

TEST_F(AmplSetupForm, NoActiveChannelActivatesChannel1)
{
    TfmAmplSetup form(ampl, false);
    EXPECT_TRUE(ampl.GetChannelActive(1));
    EXPECT_TRUE(form.cbActive[0]->isChecked());
    for (int n = 2; n <= AmplMaxChannels; ++n) {
        EXPECT_FALSE(ampl.GetChannelActive(n)) << n;
        EXPECT_FALSE(form.cbActive[size_t(n - 1)]->isChecked()) << n;
    }
}

TEST_F(AmplSetupForm, UncheckingTheLastActiveChannelLeavesItChecked)
{
    ampl.SetChannelActive(3, true);
    TfmAmplSetup form(ampl, false);
    EXPECT_FALSE(ampl.GetChannelActive(1)); // an active channel exists: channel 1 stays off

    // The click first unchecks the box; as channel 3 is the last active one, the form must check
    // it again and leave the table unchanged.
    form.cbActive[2]->click();
    EXPECT_TRUE(form.cbActive[2]->isChecked());
    EXPECT_TRUE(ampl.GetChannelActive(3));

    // With a second channel on, the first can go.
    form.cbActive[4]->click();
    EXPECT_TRUE(ampl.GetChannelActive(5));
    form.cbActive[2]->click();
    EXPECT_FALSE(form.cbActive[2]->isChecked());
    EXPECT_FALSE(ampl.GetChannelActive(3));
}

TEST_F(AmplSetupForm, LockedOnlyRow1IsEditableAndItsChangesGoToAllRows)
{
    Spread();
    TfmAmplSetup form(ampl, true);
    EXPECT_TRUE(form.btnCopyChans->isHidden());
    for (int n = 1; n <= AmplMaxChannels; ++n) {
        SCOPED_TRACE(n);
        const size_t i = size_t(n - 1);
        const bool enabled = n == 1;
        EXPECT_EQ(form.cbName[i]->isEnabled(), enabled);
        EXPECT_EQ(form.cbRange[i]->isEnabled(), enabled);
        EXPECT_EQ(form.cbLowCut[i]->isEnabled(), enabled);
        EXPECT_EQ(form.cbHighCut[i]->isEnabled(), enabled);
        EXPECT_EQ(form.cbActive[i]->isEnabled(), enabled);
    }

    // Spread() leaves row 1 at index 0 in the three lists, so each call here is a real change. A
    // combo box sends no change signal when its index stays the same, and nothing would be copied.
    form.cbRange[0]->setCurrentIndex(2);
    form.cbLowCut[0]->setCurrentIndex(9);
    form.cbHighCut[0]->setCurrentIndex(3);
    ExpectAllChannels(10e-3f, 20, 3000, form, 2, 9, 3);
}

TEST_F(AmplSetupForm, OpeningLockedKeepsChannel1AsItIs)
{
    Spread();
    TfmAmplSetup form(ampl, true);
    // Channel 1: 100 uV, 0.02 Hz, 30 Hz, as row 1 shows it.
    const TAmplChannel *c = ampl.ChannelRecord(1);
    // Channel 1 must keep the values from Spread(): filling the controls while the form opens must
    // not write something else back through the row 1 handlers.
    EXPECT_FLOAT_EQ(c->Range, 100e-6f);
    EXPECT_FLOAT_EQ(c->HPass, 0.02f);
    EXPECT_FLOAT_EQ(c->LPass, 30.0f);
    EXPECT_EQ(form.cbRange[0]->currentIndex(), 0);
    EXPECT_EQ(form.cbHighCut[0]->currentIndex(), 0);
}

TEST_F(AmplSetupForm, Chan1ToAllCopiesChannel1)
{
    Spread();
    TfmAmplSetup form(ampl, false);
    form.cbRange[0]->setCurrentIndex(3);
    form.cbLowCut[0]->setCurrentIndex(14);
    form.cbHighCut[0]->setCurrentIndex(4);
    // Unlocked, a change stays on its own channel until copied.
    EXPECT_FLOAT_EQ(ampl.ChannelRecord(2)->Range, 1e-3f);

    form.btnCopyChans->click();
    // The expected values are the list entries at the chosen positions: 100 mV at 3, 1000 Hz at 14
    // and 10000 Hz at 4.
    ExpectAllChannels(100e-3f, 1000, 10000, form, 3, 14, 4);
}

TEST_F(AmplSetupForm, NamesDefaultAndKeepTenCharacters)
{
    // Cleared before the form exists, because the default name is filled in while the form opens.
    ampl.ChannelRecord(3)->Name.clear();
    TfmAmplSetup form(ampl, false);
    EXPECT_EQ(ampl.ChannelRecord(3)->Name, QStringLiteral("C3"));
    EXPECT_EQ(form.cbName[2]->currentText(), QStringLiteral("C3"));

    // The text has 13 characters; the first ten, up to and including the "O", are kept.
    form.cbName[1]->setEditText(QStringLiteral("Left eye OD-1"));
    EXPECT_EQ(ampl.ChannelRecord(2)->Name, QStringLiteral("Left eye O"));
}

} // namespace
