/*
 * Drives the stimulation colour form with mouse and keys and checks the three stages a colour goes
 * through. A colour is first selected, from the grid or as an own RGB value; a Set button then
 * makes it the pending colour of a target; Apply makes the pending colours current and marks those
 * that changed. Reading a current colour through its getter takes its mark away, so the order of
 * getters and ColorsChanged calls matters in these tests. Colours from the grid carry 0x02 in the
 * top byte, own colours do not.
 */
#include "common/testkit/scripted_choosers.h"
#include "devices/pattern/stim_colors_form.h"
#include "devices/testkit/devices_fixture.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <utility>

namespace {

using T = TfmStimColors;

class StimColors : public DevicesFixture
{
protected:
    // Panels lie row by row in one array, so row 2, column 3 is index 2 * 8 + 3 = 19.
    void ClickPanel(int Row, int Col)
    {
        QTest::mouseClick(Form.paGrid[size_t(Row * T::GridSize + Col)], Qt::LeftButton, {}, QPoint(9, 9));
    }
    // An empty text leaves its edit empty, which is a case of its own. The checks that follow a
    // call read the edits after Return, when the form has put back the values it understood.
    void SetOwn(const QString &R, const QString &G, const QString &B)
    {
        // Typed as a user types: each edit emptied and filled, Return in the last.
        const std::pair<QLineEdit *, QString> typed[] = {{Form.edRed, R}, {Form.edGreen, G}, {Form.edBlue, B}};
        for (const auto &[edit, text] : typed) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        }
        QTest::keyClick(Form.edBlue, Qt::Key_Return);
    }
    QString Labels(T::TTarget Target) const
    {
        const size_t t = size_t(Target);
        return Form.lbRed[t]->text() + ',' + Form.lbGreen[t]->text() + ',' + Form.lbBlue[t]->text();
    }
    // The colour a swatch or panel is filled with, as a colour value.
    static TColor Shown(const QFrame *Frame) { return QColorToTColor(Frame->palette().color(QPalette::Window)); }

    // Built with the fixture object, which GoogleTest makes anew for each test, and therefore
    // before SetUp runs: the form's constructor cannot count on anything prepared there.
    TfmStimColors Form;
};

TEST_F(StimColors, CreatedWithTheDefaultsAndTheNote)
{
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Stimulation Colors"));
    // Defaults are white, black, middle grey and red; the fixation reads 255,0,0 as text but
    // 0x0000FF as a value, since red is the lowest byte.
    EXPECT_EQ(Form.PendingColor(T::ctLight), 0xFFFFFFu);
    EXPECT_EQ(Form.PendingColor(T::ctDark), 0u);
    EXPECT_EQ(Labels(T::ctBackground), QStringLiteral("128,128,128"));
    EXPECT_EQ(Labels(T::ctFixation), QStringLiteral("255,0,0"));
    EXPECT_EQ(Form.SelectedColor(), 0u); // the own colour 0, 0, 0
    EXPECT_FALSE(Form.ColorsChanged());
    EXPECT_EQ(Form.mmNote->toPlainText().split('\n'),
              QStringList({"NOTE: ", "To set a color click the desired field of the color ",
                           "grid or define an own color with RGB values ",
                           "(Range 0..255)  Then push the Set button of the ", "target you want to change."}));
}

TEST_F(StimColors, GridPanelsCarryTheRowRule)
{
    // a = 136 (i mod 2) + 17 j: grey rows, then red, green and blue rows of 255 - a over a.
    struct Case
    {
        int Row, Col;
        TColor Colour; // 0x02BBGGRR
    };
    // Row 3, column 1 traced: a = 136 + 17 = 153 = 0x99, and 255 - a = 102 = 0x66 goes to red, a
    // to green and blue, which gives 0x02999966.
    const Case cases[] = {
        {0, 0, 0x02000000}, {0, 7, 0x02777777}, {1, 7, 0x02FFFFFF}, {2, 0, 0x020000FF},
        {3, 1, 0x02999966}, {4, 2, 0x0222DD22}, {5, 7, 0x02FF00FF}, {6, 3, 0x02CC3333},
        {7, 0, 0x02778888}, {7, 7, 0x0200FFFF}, // a = 255: B = 0, R = G = 255
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.Row) + "," + std::to_string(c.Col));
        EXPECT_EQ(T::GridColor(c.Row, c.Col), c.Colour);
        // A colour read back from the palette has no 0x02 in its top byte, so the expected value
        // is masked to its three channels.
        EXPECT_EQ(Shown(Form.paGrid[size_t(c.Row * 8 + c.Col)]), c.Colour & 0xFFFFFF);
        ClickPanel(c.Row, c.Col);
        EXPECT_EQ(Form.SelectedColor(), c.Colour);
        Form.btnSet[T::ctDark]->click();
        EXPECT_EQ(Form.PendingColor(T::ctDark), c.Colour);
        EXPECT_EQ(Shown(Form.shTarget[T::ctDark]), c.Colour & 0xFFFFFF);
    }
}

TEST_F(StimColors, ClickedPanelIsLoweredAndThePreviousRaised)
{
    // Index 19 is row 2, column 3, and index 41 is row 5, column 1.
    ClickPanel(2, 3);
    EXPECT_EQ(Form.paGrid[19]->frameShadow(), QFrame::Sunken);
    ClickPanel(5, 1);
    EXPECT_EQ(Form.paGrid[19]->frameShadow(), QFrame::Raised);
    EXPECT_EQ(Form.paGrid[41]->frameShadow(), QFrame::Sunken);
}

TEST_F(StimColors, OwnColourWrapsAndReadsUnreadableAs128)
{
    struct Case
    {
        const char *R, *G, *B;
        const char *Shown; // the edits afterwards
        TColor Colour;
    };
    // Readable numbers keep their lowest byte: 300 - 256 = 44, 256 and 512 give 0, -1 gives 255.
    // Eleven nines are too large for an int and count as unreadable, hence 128, and $10 is read as
    // hex 16. The last column has blue first: 44,0,255 becomes 0xFF002C.
    const Case cases[] = {
        {"10", "20", "30", "10,20,30", 0x1E140A},
        {"abc", "", "  ", "128,128,128", 0x808080},
        {"300", "256", "-1", "44,0,255", 0xFF002C},
        {"99999999999", "$10", "512", "128,16,0", 0x001080},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Shown);
        SetOwn(QLatin1String(c.R), QLatin1String(c.G), QLatin1String(c.B));
        EXPECT_EQ(Form.edRed->text() + ',' + Form.edGreen->text() + ',' + Form.edBlue->text(), QLatin1String(c.Shown));
        EXPECT_EQ(Form.SelectedColor(), c.Colour);
        EXPECT_EQ(Shown(Form.shOwnColor), c.Colour);
        Form.btnSet[T::ctBackground]->click();
        EXPECT_EQ(Labels(T::ctBackground), QLatin1String(c.Shown));
    }
}

TEST_F(StimColors, DefineTakesTheColourDialogsChoice)
{
    TScriptedColorChooser chooser;
    SetOwn("1", "2", "3");
    chooser.Answers = {0x00302010};
    Form.btnDefine->click();
    // The dialog opens on the own colour 1, 2, 3, which is 0x030201 as a value.
    EXPECT_EQ(chooser.Opened, QList<TColor>({0x030201}));
    EXPECT_EQ(Form.edRed->text() + ',' + Form.edGreen->text() + ',' + Form.edBlue->text(), QStringLiteral("16,32,48"));
    // 0x302010 has red 0x10 = 16, green 0x20 = 32 and blue 0x30 = 48, as the edits show.
    EXPECT_EQ(Form.SelectedColor(), 0x302010u);

    Form.btnDefine->click(); // cancelled: nothing changes
    EXPECT_EQ(Form.SelectedColor(), 0x302010u);
}

TEST_F(StimColors, DefaultsThenApplyMarksTheChangedColours)
{
    // The setters change the current colours, so that the defaults differ from them everywhere but
    // in the dark colour.
    Form.SetLightColor(0x111111);
    Form.SetDarkColor(0x000000); // already the default
    Form.SetBackgroundColor(0x222222);
    Form.SetFixationColor(0x333333);
    Form.btnDefaults->click();
    EXPECT_EQ(Form.GetLightColor(), 0x111111u); // pending only until Apply
    Form.btnApply->click();
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    ASSERT_TRUE(Form.ColorsChanged());

    // These three reads leave the fixation as the one changed colour not yet fetched, which keeps
    // ColorsChanged true until the last getter.
    EXPECT_EQ(Form.GetDarkColor(), 0u);
    EXPECT_EQ(Form.GetLightColor(), 0xFFFFFFu);
    EXPECT_EQ(Form.GetBackgroundColor(), 0x808080u);
    EXPECT_TRUE(Form.ColorsChanged()); // the fixation has not been read back
    EXPECT_EQ(Form.GetFixationColor(), 0x0000FFu);
    EXPECT_FALSE(Form.ColorsChanged());
}

TEST_F(StimColors, ApplyWithoutChangesAndCancel)
{
    Form.btnApply->click();
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_FALSE(Form.ColorsChanged());

    // This colour stays pending: Cancel does not carry it over, so the light colour is still the
    // default white.
    ClickPanel(4, 4);
    Form.btnSet[T::ctLight]->click();
    Form.btnCancel->click();
    EXPECT_EQ(Form.result(), QDialog::Rejected);
    EXPECT_FALSE(Form.ColorsChanged());
    EXPECT_EQ(Form.GetLightColor(), 0xFFFFFFu);
}

TEST_F(StimColors, ShowingClearsTheMaskAndActivatingReshowsTheCurrentColoursOnce)
{
    ClickPanel(2, 0);
    Form.btnSet[T::ctLight]->click();
    Form.btnApply->click();
    ASSERT_TRUE(Form.ColorsChanged());
    // Called directly, as the form is not really shown in this test. It clears the marks but keeps
    // the applied light colour, and it prepares the next activation to reload the pending colours.
    Form.FormShow();
    EXPECT_FALSE(Form.ColorsChanged());

    ClickPanel(6, 6);
    Form.btnSet[T::ctDark]->click();
    Form.FormActivate();
    // The first activation after FormShow has dropped the pending grid colour and put back the
    // current black; the light colour shows the one applied above.
    EXPECT_EQ(Form.PendingColor(T::ctDark), 0u);
    EXPECT_EQ(Form.PendingColor(T::ctLight), 0x020000FFu);

    // Coming back from the colour dialog activates the form again: the pending colour stays.
    Form.btnSet[T::ctDark]->click();
    // Panel 6, 6 was still selected, so Set alone made it pending again; this second activation
    // must not reload.
    Form.FormActivate();
    EXPECT_EQ(Form.PendingColor(T::ctDark), T::GridColor(6, 6));
}

} // namespace
