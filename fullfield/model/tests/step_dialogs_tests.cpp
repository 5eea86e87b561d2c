/*
 * Drives the step editor's dialogs without a user. A TScopedModalRunner holds a lambda that runs
 * in place of the modal loop, works the form's widgets and returns the result that ShowPoint or
 * ShowValue then reports. What the form shows is checked inside the lambda, what it wrote back to
 * the caller's record after the call. The fixation, favourites and AEP forms are not run modally;
 * their widgets are set, clicked and read directly, the AEP ones against an AEP.INI that their
 * fixture writes first.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "fullfield/model/dialogs/fix_sel_form.h"
#include "fullfield/model/dialogs/point_def_form.h"
#include "fullfield/model/dialogs/sel_fav_form.h"
#include "fullfield/model/dialogs/setup_aep_form.h"
#include "fullfield/model/dialogs/val_def_form.h"
#include "fullfield/model/record/eval_grp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

using StepDialogsTest = ModelFixture;

// TMin is 80.125, which a float holds exactly, so the form's two-decimal text tests the rounding
// of a half: it shows 80.13. The curve code "R2" is set although Common is true, so that a test
// can see it survive while the common code is in force.
TTestPoint ActivePoint()
{
    TTestPoint p;
    p.Active = true;
    p.ID = QStringLiteral("P100");
    p.TMin = 80.125f;
    p.TMax = 120;
    p.Op = 1;
    p.Sym = 2;
    p.VRef = 3;
    p.Normal.Common = true;
    p.Normal.Normal = QStringLiteral("N1");
    p.Normal.ChanN[1] = QStringLiteral("R2");
    return p;
}

// The runner would answer Accepted, so the Rejected result proves that ShowPoint came back without
// opening the form. The counts show that its lists are filled all the same, with one table row per
// curve name passed in.
TEST_F(StepDialogsTest, PointDialogOnAnInactivePointShowsNothingAndChangesNothing)
{
    TTestPoint point = ActivePoint();
    point.Active = false;
    bool shown = false;
    TScopedModalRunner runner([&](QDialog &) {
        shown = true;
        return int(QDialog::Accepted);
    });
    TfmPointDef form;
    EXPECT_EQ(form.ShowPoint(point, {QStringLiteral("C1"), QStringLiteral("C2")}), int(QDialog::Rejected));
    EXPECT_FALSE(shown);
    EXPECT_EQ(form.cbPType->count(), 4);
    EXPECT_EQ(form.sgNormals->rowCount(), 2);
    EXPECT_EQ(point.ID, QStringLiteral("P100"));
    EXPECT_FLOAT_EQ(point.TMin, 80.125f);
}

TEST_F(StepDialogsTest, PointDialogShowsThePointAndApplyWritesItBack)
{
    TTestPoint point = ActivePoint();
    TfmPointDef form;
    TScopedModalRunner runner([&](QDialog &) {
        EXPECT_EQ(form.edSMin->text(), QStringLiteral("80.13"));
        EXPECT_EQ(form.cbPType->currentText(), QStringLiteral("Maximum"));
        EXPECT_EQ(form.cbSymbol->currentText(), QStringLiteral("Vert. line / Cross"));
        // cbNpGS is the reverse of Normal.Common: Common is true here, so the box starts clear and
        // the per-curve table is disabled. The click below turns both round, and Apply then stores
        // Common as false.
        EXPECT_FALSE(form.cbNpGS->isChecked());
        EXPECT_FALSE(form.sgNormals->isEnabled());
        EXPECT_EQ(form.lbTNormal->text(), QStringLiteral("Normal code"));
        form.cbNpGS->click();
        EXPECT_EQ(form.lbTNormal->text(), QStringLiteral("N.-Code if \"per curve\" is empty"));
        EXPECT_EQ(form.sgNormals->item(1, 1)->text(), QStringLiteral("R2"));
        form.sgNormals->item(0, 1)->setText(QStringLiteral("L1"));
        // Texts that are no number fall back to fixed values and not to the point's old ones: TMin
        // 80.125 becomes 0, TMax 120 becomes 100 and VRef 3 becomes 0.
        form.edSMin->setText(QStringLiteral("abc"));
        form.edSMax->setText(QStringLiteral(""));
        form.edVRef->setText(QStringLiteral("x"));
        form.btnApplyPoint->click();
        return form.result();
    });
    EXPECT_EQ(form.ShowPoint(point, {QStringLiteral("C1"), QStringLiteral("C2")}), int(QDialog::Accepted));
    EXPECT_FLOAT_EQ(point.TMin, 0);
    EXPECT_FLOAT_EQ(point.TMax, 100);
    EXPECT_EQ(point.VRef, 0);
    EXPECT_FALSE(point.Normal.Common);
    EXPECT_EQ(point.Normal.ChanN[0], QStringLiteral("L1"));
    EXPECT_EQ(point.Normal.ChanN[1], QStringLiteral("R2"));
    EXPECT_EQ(point.Op, 1);
}

TEST_F(StepDialogsTest, PointDialogCancelChangesNothing)
{
    TTestPoint point = ActivePoint();
    TfmPointDef form;
    TScopedModalRunner runner([&](QDialog &) {
        form.edPointID->setText(QStringLiteral("other"));
        form.btnCancel->click();
        return form.result();
    });
    EXPECT_EQ(form.ShowPoint(point, {}), int(QDialog::Rejected));
    EXPECT_EQ(point.ID, QStringLiteral("P100"));
}

// The list runs from P1 to P12 and on from V1 to V8, so V1 has index 12 and V8 index 19. "P13"
// matches no entry: the box has index -1, and Apply leaves the stored reference alone. P1Ref does
// change, because index 2 is picked and that is P3.
TEST_F(StepDialogsTest, ValueDialogOffersPointsThenValuesAndKeepsUnlistedReferences)
{
    TTestValue value;
    value.P1Ref = QStringLiteral("V8");
    value.P2Ref = QStringLiteral("P13"); // beyond the twelve points
    value.VOp = 19;
    TfmValDef form;
    TScopedModalRunner runner([&](QDialog &) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Curve Value Definition"));
        EXPECT_EQ(form.cbVType->count(), 20);
        EXPECT_EQ(form.cbVType->currentText(), QStringLiteral("Free Formula"));
        EXPECT_EQ(form.cbP1Ref->count(), 20);
        EXPECT_EQ(form.cbP1Ref->itemText(0), QStringLiteral("P1"));
        EXPECT_EQ(form.cbP1Ref->itemText(11), QStringLiteral("P12"));
        EXPECT_EQ(form.cbP1Ref->itemText(12), QStringLiteral("V1"));
        EXPECT_EQ(form.cbP1Ref->currentText(), QStringLiteral("V8"));
        EXPECT_EQ(form.cbP2Ref->currentIndex(), -1);
        EXPECT_TRUE(form.edC1Ref->isHidden());
        form.cbP1Ref->setCurrentIndex(2);
        form.btnApplyVal->click();
        return form.result();
    });
    EXPECT_EQ(form.ShowValue(&value, nullptr, 8, 12, {QStringLiteral("C1")}), int(QDialog::Accepted));
    EXPECT_EQ(value.P1Ref, QStringLiteral("P3"));
    EXPECT_EQ(value.P2Ref, QStringLiteral("P13"));
}

// With a group passed instead of a value the same form edits curve numbers. The text "two" is no
// number and gives C1 = 1, not the former 2, while the untouched "3" comes back as C2 = 3.
TEST_F(StepDialogsTest, GroupValueDialogReadsReferenceCurves)
{
    TGrpValDef group;
    group.Op = 4;
    group.C1 = 2;
    group.C2 = 3;
    TfmValDef form;
    TScopedModalRunner runner([&](QDialog &) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Group Value Definition"));
        EXPECT_EQ(form.cbGrpVType->currentText(), QStringLiteral("Nonlinearity quotient 30Hz 1:1/1:2"));
        EXPECT_EQ(form.edC2Ref->text(), QStringLiteral("3"));
        form.edC1Ref->setText(QStringLiteral("two"));
        form.btnApplyVal->click();
        return form.result();
    });
    EXPECT_EQ(form.ShowValue(nullptr, &group, 0, 1, {}), int(QDialog::Accepted));
    EXPECT_EQ(group.C1, 1);
    EXPECT_EQ(group.C2, 3);
    EXPECT_EQ(group.Ref1, QStringLiteral("P0")); // no selection: kept
}

TEST_F(StepDialogsTest, ValueDialogWithoutValueClosesAtOnce)
{
    bool shown = false;
    TScopedModalRunner runner([&](QDialog &) {
        shown = true;
        return int(QDialog::Accepted);
    });
    TfmValDef form;
    EXPECT_EQ(form.ShowValue(nullptr, nullptr, 1, 1, {}), int(QDialog::Rejected));
    EXPECT_FALSE(shown);
}

TEST_F(StepDialogsTest, FixationDialogCyclesTypesAndSizes)
{
    struct TCase
    {
        int Type, Size;
        bool AllowPT;
        QString Symbols; // shown, then after each click
        QString SizeText;
        bool Bold;
    };
    // Type 5 is P when P and T are offered; without them the form shows x instead. The cycle then
    // has five symbols, so the fifth click returns to the first one shown, as in "x*+-ox". Size 10
    // without P and T appears as 5 with the bold box visible, which the other two cases keep
    // hidden.
    const TCase cases[] = {
        {5, 10, false, QStringLiteral("x*+-ox"), QStringLiteral("5"), true},
        {5, 10, true, QStringLiteral("PT-ox*"), QStringLiteral("10"), false},
        {3, 7, false, QStringLiteral("*+-ox*"), QStringLiteral("7"), false},
    };
    for (const TCase &c : cases) {
        TfmFixSel form;
        form.SetFixationMark(c.Type, c.Size, false, false, c.AllowPT);
        EXPECT_EQ(form.btnFixSz->text(), c.SizeText);
        EXPECT_EQ(!form.cbBold->isHidden(), c.Bold);
        EXPECT_TRUE(form.cbBlink->isHidden());
        QString seen = form.btnFixType->text();
        for (int i = 0; i < 5; ++i) {
            form.btnFixType->click();
            seen += form.btnFixType->text();
        }
        EXPECT_EQ(seen, c.Symbols) << c.Type << c.AllowPT;
    }
    TfmFixSel form;
    form.SetFixationMark(0, 1, false, false, true);
    QString sizes;
    for (int i = 0; i < 7; ++i) {
        form.btnFixSz->click();
        sizes += form.btnFixSz->text() + QLatin1Char(' ');
    }
    EXPECT_EQ(sizes, QStringLiteral("2 3 5 10 15 20 1 "));
}

TEST_F(StepDialogsTest, FavouritesOfferOffAndThirty)
{
    TfmSelFav form;
    EXPECT_EQ(form.rgFavButtons->buttons().size(), 31);
    EXPECT_EQ(form.rgFavButtons->button(0)->text(), QStringLiteral("off"));
    form.SetItemIndex(30);
    EXPECT_EQ(form.ItemIndex(), 30);
}

// The local QFile closes when SetUp ends, so the whole text is on disk before a test builds its
// frame. "bad=x" stands for an entry whose amplitude is no number.
class AepFrameTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        QFile file(BaseFile(QStringLiteral("AEP.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Pulse_A]\n60 dB=1000\n70 dB=2000\nbad=x\n[Noise_A]\n40 dB=500\n");
    }
    // setText alone does not emit editingFinished, so the signal is sent by hand to run what the
    // frame does when the operator leaves the field.
    static void Leave(QLineEdit &Edit, const QString &Text)
    {
        Edit.setText(Text);
        emit Edit.editingFinished();
    }
};

TEST_F(AepFrameTest, ListsComeFromTheIniAndFillTheFields)
{
    TfrmSetupAEP frame;
    frame.LoadAmplitudeLists();
    ASSERT_EQ(frame.cbAEPPAmpl->count(), 3);
    EXPECT_EQ(frame.cbAEPPAmpl->itemData(2).toInt(), 0);
    TAEPSettings aep;
    // The low twelve bits hold the noise amplitude, the next twelve the pulse amplitude, and the
    // side bits start at bit 24. Thus 500 finds "40 dB", 2000 finds "70 dB" and bit 24 checks
    // button 1.
    aep.Program = (1 << 24) | (2000 << 12) | 500;
    frame.LoadSettings(aep);
    EXPECT_EQ(frame.rgAEPSideButtons->checkedId(), 1);
    EXPECT_EQ(frame.cbAEPPAmpl->currentText(), QStringLiteral("70 dB"));
    EXPECT_EQ(frame.cbAEPNAmpl->currentText(), QStringLiteral("40 dB"));
    frame.cbAEPPAmpl->setCurrentIndex(0);
    EXPECT_EQ(frame.edAEPPAmpl->text(), QStringLiteral("1000"));
}

// An amplitude has twelve bits in the program word, so 4095 is the largest that fits. A negative
// number goes to that limit and not to 0, as does one too large for 32 bits; text that is no
// number gives 0.
TEST_F(AepFrameTest, AmplitudesAreLimitedWhenLeavingTheField)
{
    const struct
    {
        const char *Entered, *Shown;
    } cases[] = {{"5000", "4095"}, {"-1", "4095"}, {"abc", "0"}, {"99999999999", "4095"}, {"4095", "4095"}};
    TfrmSetupAEP frame;
    for (const auto &c : cases) {
        Leave(*frame.edAEPPAmpl, QLatin1String(c.Entered));
        EXPECT_EQ(frame.edAEPPAmpl->text(), QLatin1String(c.Shown)) << c.Entered;
    }
}

// The delay is that of sound at 343 m/s with the distance in millimetres. The sample count appears
// once a sample interval is set: 0.002 s / 0.0001 s = 20.
TEST_F(AepFrameTest, DistanceShowsTheCorrection)
{
    TfrmSetupAEP frame;
    Leave(*frame.edAEPDist, QStringLiteral("343"));
    EXPECT_EQ(frame.lbAEPCorr->text(), QStringLiteral("Correction: 1.000ms"));
    frame.SetSampleInterval(0.0001f); // 1 ms is 10 samples
    Leave(*frame.edAEPDist, QStringLiteral("686"));
    EXPECT_EQ(frame.lbAEPCorr->text(), QStringLiteral("Correction: 2.000ms, 20Samples"));
}

TEST_F(AepFrameTest, AWordShownAndSavedUnchangedStaysAsItIs)
{
    // Words whose side bits the two buttons cannot show exactly: none, the left bit alone, both
    // sides, a bit above the fields.
    const struct
    {
        int Program, Side;
    } cases[] = {{0, 0},
                 {1 << 24, 1},
                 {(1 << 24) | (1 << 25) | (1 << 26) | 7, 1},
                 {int(0x80000000u) | (1 << 25) | (300 << 12), 0}};
    for (const auto &c : cases) {
        TfrmSetupAEP frame;
        TAEPSettings aep;
        aep.Program = c.Program;
        frame.LoadSettings(aep);
        EXPECT_EQ(frame.rgAEPSideButtons->checkedId(), c.Side) << c.Program;
        // SaveSettings returns whether anything changed. It must not rebuild the side bits from
        // the buttons while the operator has left them alone, or a word of 0 would gain bit 25
        // just by being shown.
        EXPECT_FALSE(frame.SaveSettings(aep)) << c.Program;
        EXPECT_EQ(aep.Program, c.Program);

        // A side picked by the operator writes that side's bits.
        frame.rgAEPSideButtons->button(1 - c.Side)->click();
        EXPECT_TRUE(frame.SaveSettings(aep)) << c.Program;
        // Picking a side replaces bits 24 to 26 as a group: button 1 gives bits 24 and 26, button
        // 0 bit 25 alone. The amplitudes below them stay.
        EXPECT_EQ(aep.Program & 0x7000000, c.Side == 0 ? (1 << 24) | (1 << 26) : 1 << 25) << c.Program;
        EXPECT_EQ(aep.Program & 0xFFFFFF, c.Program & 0xFFFFFF);
    }
}

// The frame is not reloaded between the saves, so a save is compared with the word that the one
// before left in aep. The distance field goes to CorrLen, here from 10 to 20.
TEST_F(AepFrameTest, SaveWritesTheSideBitsAndTellsAChange)
{
    TfrmSetupAEP frame;
    TAEPSettings aep;
    aep.Program = (1 << 25) | (100 << 12) | 50;
    aep.CorrLen = 10;
    frame.LoadSettings(aep);
    EXPECT_FALSE(frame.SaveSettings(aep));
    frame.rgAEPSideButtons->button(1)->click();
    EXPECT_TRUE(frame.SaveSettings(aep));
    EXPECT_EQ(aep.Program, (1 << 24) | (1 << 26) | (100 << 12) | 50);
    Leave(*frame.edAEPDist, QStringLiteral("20"));
    frame.rgAEPSideButtons->button(0)->click();
    EXPECT_TRUE(frame.SaveSettings(aep));
    EXPECT_EQ(aep.Program, (1 << 25) | (100 << 12) | 50);
    EXPECT_EQ(aep.CorrLen, 20);
}

} // namespace
