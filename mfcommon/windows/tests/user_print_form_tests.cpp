// The user-page dialog on userprint.ini: layouts, the keys of the views it writes and keeps,
// stored values out of range, deleting, and the names it refuses.

#include "print_dialog_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/ini_values.h"
#include "mfcommon/windows/printing/user_print_form.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace mfwindows;
using namespace printtest;

namespace {

// Form writes an ini file, opens it and shows a dialog on it. The tests then work the controls as
// a user would and read the file back through Value, so they check what was really stored and not
// only what the boxes show.
class UserPrintForm : public PrintDialogFixture
{
protected:
    // To be called once per test: a second call would replace m_ini while the earlier dialog,
    // built on it, still exists.
    TfmDlgUserPrnt &Form(const QString &Ini)
    {
        // The file must be written before it is opened, and opened before the dialog is built on
        // it.
        WriteUserIni(Ini);
        m_ini = OpenExtIniFile(ProgramDir() + "/userprint.ini", 0);
        m_user = std::make_unique<TfmDlgUserPrnt>(*m_ini, Lists());
        m_user->show();
        return *m_user;
    }
    // The tests pick entries by position, so the order counts: with these lists PVT1=3 means
    // "Pseudo Colors" and 3DV1=2 means "Limit". The "&" in the first view name is there for the
    // check that the dialog shows it without the mark.
    static TUserPageLists Lists()
    {
        return {PrintViewKinds,
                {"Plots", "Numbers", "Values", "Pseudo Colors", "Normal Mean"},
                {"Amplitude P1", "Amplitude N1", "off"},
                {"2D/3D Normal &Reference Off", "2D/3D Relative To Normal ", "Limit", "Diff", "Normal only"}};
    }
    // Text pasted over the field's content, as a user pastes it, and the field left with Tab.
    static void Enter(QLineEdit *Edit, const QString &Text)
    {
        // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(ClickVisible(Edit));
        QTest::keySequence(Edit, QKeySequence::SelectAll);
        if (Text.isEmpty()) {
            QTest::keyClick(Edit, Qt::Key_Delete);
        } else {
            // Pasting also brings in characters that keys cannot: a typed tab would leave the
            // field instead of entering it.
            QGuiApplication::clipboard()->setText(Text);
            QTest::keySequence(Edit, QKeySequence::Paste);
        }
        // Checked before Tab, so that a paste that failed is not mistaken for something the dialog
        // does when the field is left.
        ASSERT_EQ(Edit->text(), Text);
        QTest::keyClick(Edit, Qt::Key_Tab);
    }
    QString Value(const QString &Section, const QString &Key) const
    {
        return IniValue(ProgramDir() + "/userprint.ini", Section, Key, "<none>");
    }
    // The dialog goes before the ini file it was built on, and the base fixture cleans up last.
    void TearDown() override
    {
        m_user.reset();
        m_ini.reset();
        PrintDialogFixture::TearDown();
    }

    std::unique_ptr<TExtInifile> m_ini;
    std::unique_ptr<TfmDlgUserPrnt> m_user;
};

TEST_F(UserPrintForm, ShowsTheStoredPages)
{
    // V, PVT and 3DV hold list positions while PT holds the entry's text. Zulu stands first in the
    // file, yet alpha must be listed first, which a case-sensitive sort would not give.
    TfmDlgUserPrnt &f = Form("[Zulu]\nStyle=2\n[Controls]\nPrintPlotValues=1\n[alpha]\nStyle=1\nV1=1\nPVT1=3\n"
                             "3DV1=2\nPT1=Amplitude N1\nV2=99\n3DV2=-4\nPT2=Unknown kind\n");
    EXPECT_EQ(f.cbDefs->count(), 2) << "no [Controls]";
    EXPECT_EQ(f.cbDefs->itemText(0), "alpha");
    EXPECT_EQ(f.cbDefs->itemText(1), "Zulu");
    EXPECT_EQ(f.edPageName->text(), "alpha");
    EXPECT_EQ(f.cbPageStyle->currentText(), "4 quarters");
    const char *labels[] = {"Upper left", "Upper right", "Lower left", "Lower right"};
    // Six view boxes exist in every layout. Style=1 has four views, so boxes 4 and 5 must be
    // hidden.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.cb[size_t(i)]->isVisibleTo(&f), i < 4) << i;
        if (i < 4) {
            EXPECT_EQ(f.lb[size_t(i)]->text(), labels[i]);
        }
    }
    EXPECT_EQ(f.cb[0]->currentText(), "Plots");
    EXPECT_TRUE(f.cbVT[0]->isEnabled());
    EXPECT_EQ(f.cbVT[0]->currentText(), "Pseudo Colors");
    EXPECT_EQ(f.cbV[0]->currentText(), "Limit");
    EXPECT_EQ(f.cbV[0]->itemText(0), "2D/3D Normal Reference Off");
    EXPECT_EQ(f.cbA[0]->currentText(), "Amplitude N1");
    // Out of the list: the last entry, below it the first; an unknown name selects nothing.
    EXPECT_EQ(f.cb[1]->currentText(), "Overlay");
    // The value type can be chosen for "Plots" in view 1 but not for "Overlay" in view 2.
    EXPECT_FALSE(f.cbVT[1]->isEnabled());
    EXPECT_EQ(f.cbV[1]->currentIndex(), 0);
    EXPECT_EQ(f.cbA[1]->currentIndex(), -1);
    // Without a "PT" key the list looks for "?", which it does not hold.
    EXPECT_EQ(f.cbA[2]->currentIndex(), -1);

    ASSERT_TRUE(ChooseVisible(f.cbDefs, 1));
    EXPECT_EQ(f.cbPageStyle->currentText(), "6 views (2 rows x 3 cols)");
    EXPECT_EQ(f.lb[4]->text(), "Lower middle");
}

TEST_F(UserPrintForm, SavingWritesTheViewsOfTheLayoutOnly)
{
    // Four views are stored, but only PT3 of the amplitude names and no PVT or 3DV key, so saving
    // has to fill the gaps.
    TfmDlgUserPrnt &f = Form("[Old]\nStyle=1\nV1=1\nV2=2\nV3=3\nV4=4\nPT3=off\n");
    ASSERT_TRUE(ChooseVisible(f.cb[0], 2));
    ASSERT_TRUE(ChooseVisible(f.cbV[0], 3));
    ASSERT_TRUE(ChooseVisible(f.cbA[1], 2));
    ASSERT_TRUE(ClickVisible(f.btnSave));
    EXPECT_EQ(Value("Old", "V1"), "2");
    EXPECT_EQ(Value("Old", "3DV1"), "3");
    EXPECT_EQ(Value("Old", "PT2"), "off");
    // PT1 was missing and nothing was chosen, so it is saved as an empty text, whereas the missing
    // PVT4 becomes position 0.
    EXPECT_EQ(Value("Old", "PT1"), "");
    EXPECT_EQ(Value("Old", "PVT4"), "0");
    // Two views now: those of views 3 and 4 stay as they were.
    ASSERT_TRUE(ChooseVisible(f.cbPageStyle, 0));
    EXPECT_FALSE(f.cb[2]->isVisibleTo(&f));
    EXPECT_EQ(f.lb[0]->text(), "left");
    ASSERT_TRUE(ClickVisible(f.btnSave));
    EXPECT_EQ(Value("Old", "Style"), "0");
    EXPECT_EQ(Value("Old", "V3"), "3");
    EXPECT_EQ(Value("Old", "V4"), "4");
    EXPECT_EQ(Value("Old", "PT3"), "off");
    // V1 belongs to the two views still shown and keeps the choice made before the first save.
    EXPECT_EQ(Value("Old", "V1"), "2");
}

TEST_F(UserPrintForm, AStyleOutOfRangeShowsTheFirstLayout)
{
    // Too high and too low a style both fall back to layout 0 with its two views, unlike a view
    // kind above its list, which takes the last entry. The rest of the page is still read: V1=3
    // gives "3D".
    TfmDlgUserPrnt &f = Form("[Seven]\nStyle=7\nV1=3\n[Minus]\nStyle=-2\n");
    EXPECT_EQ(f.cbDefs->currentText(), "Minus");
    EXPECT_EQ(f.cbPageStyle->currentIndex(), 0);
    ASSERT_TRUE(ChooseVisible(f.cbDefs, f.cbDefs->findText("Seven")));
    EXPECT_EQ(f.cbPageStyle->currentIndex(), 0);
    EXPECT_EQ(f.cb[0]->currentText(), "3D");
    EXPECT_TRUE(f.cb[1]->isVisibleTo(&f));
    EXPECT_FALSE(f.cb[2]->isVisibleTo(&f));
}

TEST_F(UserPrintForm, ANewPageAndDeleting)
{
    TfmDlgUserPrnt &f = Form("[B]\nStyle=3\n");
    ASSERT_NO_FATAL_FAILURE(Enter(f.cbDefs->lineEdit(), "A new one"));
    EXPECT_EQ(f.cbDefs->currentText(), "A new one");
    ASSERT_NO_FATAL_FAILURE(Enter(f.edPageName, "A new one"));
    // Layout 3 has three views, so V3 is written and V4 must not appear at all.
    ASSERT_TRUE(ChooseVisible(f.cbPageStyle, 3));
    ASSERT_TRUE(ClickVisible(f.btnSave));
    EXPECT_EQ(Value("A new one", "Style"), "3");
    EXPECT_EQ(Value("A new one", "V3"), "0");
    EXPECT_EQ(Value("A new one", "V4"), "<none>");
    EXPECT_EQ(f.cbDefs->currentText(), "A new one");
    // Deleting removes the section from the file and moves the selection on to the remaining page.
    ASSERT_TRUE(ClickVisible(f.btnClr));
    EXPECT_EQ(Value("A new one", "Style"), "<none>");
    EXPECT_EQ(f.cbDefs->count(), 1);
    EXPECT_EQ(f.cbDefs->currentText(), "B");
    // An empty name saves nothing.
    ASSERT_NO_FATAL_FAILURE(Enter(f.edPageName, ""));
    ASSERT_TRUE(ClickVisible(f.btnSave));
    // The one Style entry left is that of B; a page saved without a name would add a second.
    EXPECT_EQ(IniEntries(ProgramDir() + "/userprint.ini").filter("Style").size(), 1);
}

TEST_F(UserPrintForm, UnsafeAndReservedNames)
{
    TfmDlgUserPrnt &f = Form("[Controls]\nPrintPlotValues=0\n");
    EXPECT_EQ(f.cbDefs->count(), 0);
    TRecordingResponder boxes;
    // The lower-case "controls" shows that reserved names are matched whatever their case. Each
    // refusal brings one message, hence two texts.
    for (const char *reserved : {"$$STDERG", "controls"}) {
        ASSERT_NO_FATAL_FAILURE(Enter(f.edPageName, reserved));
        ASSERT_TRUE(ClickVisible(f.btnSave));
    }
    EXPECT_EQ(boxes.Texts().size(), 2);
    EXPECT_EQ(Value("Controls", "Style"), "<none>");
    EXPECT_EQ(Value("$$STDERG", "Style"), "<none>");
    // Each of the characters ; = [ ] and tab turns into one underscore, so "=[" gives two. The
    // page is then listed under the changed name.
    ASSERT_NO_FATAL_FAILURE(Enter(f.edPageName, "a;b=[c]\td"));
    ASSERT_TRUE(ClickVisible(f.btnSave));
    EXPECT_EQ(Value("a_b__c__d", "Style"), "0");
    EXPECT_EQ(f.cbDefs->currentText(), "a_b__c__d");
    EXPECT_EQ(Value("Controls", "PrintPlotValues"), "0");
    // [Controls] cannot be deleted through the dialog either.
    ASSERT_NO_FATAL_FAILURE(Enter(f.cbDefs->lineEdit(), "Controls"));
    ASSERT_TRUE(ClickVisible(f.btnClr));
    EXPECT_EQ(Value("Controls", "PrintPlotValues"), "0");
}

} // namespace
