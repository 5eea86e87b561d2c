// The user groups of the groups page with their stored sets, and the box "Filters" of the
// analysis window: the rules alone, then the window driven offscreen on records built in memory.

#include "analysis_fixture.h"

#include "common/controls/color_string_grid.h"
#include "common/dialogs/modal_runner.h"
#include "common/dsp/dsp_filters.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/core/groups_rules.h"
#include "mfcommon/windows/analysis/core/user_groups_rules.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Both ends belong to the set, so Range(1, 83) holds 83 segments. With First above Last the loop
// does not run and the set stays empty.
TCombSet Range(int First, int Last)
{
    TCombSet set;
    for (int s = First; s <= Last; ++s)
        set.Include(s);
    return set;
}

// Covers both directions between a set of segments and its stored text, then the keys and names
// the texts are stored under. No window is needed: the rules take and return plain values.
TEST(UserGroupsRules, StoredGroupTextsAndNames)
{
    EXPECT_EQ(StoredGroupText(TCombSet{7, 1, 2}, 61), "1;2;7;");
    EXPECT_EQ(StoredGroupText(TCombSet(), 61), "");
    // Segments beyond the record's count are not stored.
    EXPECT_EQ(StoredGroupText(TCombSet{3, 90}, 61), "3;");
    // Every segment of 241 does not fit: the text ends after the last whole number.
    const QString all = StoredGroupText(Range(1, 241), 241);
    // The numbers 1 to 9 take 2 characters each with their semicolon and 10 to 83 take 3: 9 * 2 +
    // 74 * 3 = 240. One more number would make it 243.
    EXPECT_EQ(all.size(), 240);
    EXPECT_TRUE(all.endsWith("82;83;"));
    EXPECT_EQ(ParseStoredGroupText(all), Range(1, 83));
    // "84;" would pass the limit: it is left out whole rather than cut.
    EXPECT_EQ(StoredGroupText(Range(1, 84), 241), all);

    // Damaged texts: what is no number above 0 within a set's range is skipped.
    const std::pair<const char *, TCombSet> texts[] = {{"1;2;7;", {1, 2, 7}},
                                                       {"", {}},
                                                       {"5", {5}},
                                                       {"1;x;;-3;0;4", {1, 4}},
                                                       {" 9 ;12;", {9, 12}},
                                                       {"3;99999;2.5;248;247", {3, 247}},
                                                       {"1\n2;", {1, 2}}};
    // The rows fix the edges of the parser: 247 is the last number taken and 248 is dropped,
    // blanks around a number do not matter, the closing semicolon may be missing and a line break
    // parts two numbers as a semicolon does. "1;x;;-3;0;4" leaves 1 and 4.
    for (const auto &[text, set] : texts)
        EXPECT_EQ(ParseStoredGroupText(QString::fromUtf8(text)), set) << text;

    // The number after the dollar sign counts from 0 while the user groups count from 1, so the
    // set of group 1 is under "$0" and that of group 8 under "$7".
    EXPECT_EQ(StoredGroupKey("Maps", 0), "Maps$0");
    EXPECT_EQ(StoredGroupKey("Maps", 7), "Maps$7");
    // Keys with a dollar sign belong to the groups of a set and are left out of the names, also
    // "x$" with no digit behind it. The names keep the order of the keys.
    EXPECT_EQ(StoredGroupNames({"A", "A$0", "A$7", "B", "x$", "Old"}), (QStringList{"A", "B", "Old"}));
    EXPECT_TRUE(CanStoreGroupSet("New", {"A"}));
    // A name already in the list is refused, so saving cannot replace a stored set; a new one
    // needs a name that is neither taken nor blank.
    EXPECT_FALSE(CanStoreGroupSet("A", {"A"}));
    EXPECT_FALSE(CanStoreGroupSet("", {}));
    EXPECT_FALSE(CanStoreGroupSet("   ", {}));
    // Blanks at the ends are replaced, not trimmed, so the text keeps its length.
    EXPECT_EQ(BlanksToUnderscores(" left right "), "_left_right_");
    EXPECT_EQ(BlanksToUnderscores("plain"), "plain");
}

// Picks an entry from the box's list as a user does, also the one it shows already.
void Choose(QComboBox *Box, const QString &Text)
{
    // A failing ASSERT returns from this helper alone. Callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or the test would go on with the wrong entry chosen.
    ASSERT_TRUE(Box->isVisible() && Box->isEnabled()) << Box->objectName().toStdString();
    const int target = Box->findText(Text);
    ASSERT_GE(target, 0) << Text.toStdString();
    ASSERT_TRUE(ClickVisible(Box));
    QAbstractItemView *list = Box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    // Home puts the cursor on the first entry, so the count of Down presses equals the index
    // wherever the list stood before. Setting the index from code would not do: Qt reports no
    // index change for the entry already shown, while Return in the open list counts as a choice
    // by the user.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // The list must be gone before the test goes on, or the next click could land on it instead of
    // the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
    ASSERT_EQ(Box->currentIndex(), target);
}

// Brings a page to the front through its tab, so that whatever the form does on a change of page
// runs as it does for a user. A page that is not in Tabs has the index -1, which Qt does not
// report as a visible tab, so the first check already fails.
void ClickTab(QTabWidget *Tabs, QWidget *Page)
{
    QTabBar *bar = Tabs->tabBar();
    ASSERT_TRUE(Tabs->isTabVisible(Tabs->indexOf(Page)));
    ASSERT_TRUE(ClickVisible(bar, bar->tabRect(Tabs->indexOf(Page)).center()));
    ASSERT_EQ(Tabs->currentWidget(), Page);
}

// Clicks an item of a shown menu where the user sees it.
void ClickMenuItem(QMenu *Menu, QAction *Item)
{
    ASSERT_TRUE(Menu->isVisible()) << Menu->objectName().toStdString();
    ASSERT_TRUE(Item->isVisible()) << Item->objectName().toStdString();
    // The rectangle is in the menu's own coordinates, which is also what mouseClick() expects. It
    // is empty for an item the menu has not laid out, and a click there would hit nothing.
    const QRect r = Menu->actionGeometry(Item);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(Menu, Qt::LeftButton, {}, r.center());
}

// Counts exact matches of the red, green and blue values; alpha is not compared. Pixels blended at
// the edge of an area do not count, which is why callers ask for a modest minimum and not for the
// size of an area.
int CountColor(const QImage &Image, const QColor &Color)
{
    int count = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            count += Image.pixelColor(x, y).rgb() == Color.rgb();
    return count;
}

// Holds the analysis form and the helpers that work it with mouse and keyboard. A test writes the
// settings it needs, calls Open() once with a record and only then uses the other helpers, since
// they all reach through the form.
class UserGroups : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        // Both settings are written before a test can create the form, so it starts from known
        // values; the tests rely on "Select to all channels" being off at the start.
        Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
        Ini().WriteBool("Display", "UGTOALLCHAN", false);
    }
    void TearDown() override
    {
        // The form has to go before the base takes down its surroundings. Left to the destructor
        // of the test object, it would outlive TearDown().
        form.reset();
        AnalysisFixture::TearDown();
    }
    // Takes over the record and hands it to the form, so from here on the test reaches it through
    // D(). With UserTab false the groups page is opened but its inner tab is left as the form
    // chose it, for tests that look at the other tabs.
    void Open(std::unique_ptr<TScanData> Data, bool UserTab = true)
    {
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        form->StartSelectorState = 2;
        form->SetData(std::move(Data));
        form->resize(1280, 1024);
        form->show();
        // The helpers click at visible places, so the window has to be on the screen before the
        // first of them runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->DisplayCheck(false);
        ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcView, form->tsGrps));
        if (UserTab) {
            ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsUserGroups));
        }
    }
    TScanData &D() { return form->Data(); }
    // Group counts from 1 as on the page, while the record keeps the user groups behind others
    // from kFirstUserGroup on: User(1, 1) reads group kFirstUserGroup and User(1, 8) the one seven
    // places further.
    TCombSet User(int Channel, int Group) { return D().GetGroupCombs(Channel, kFirstUserGroup + Group - 1); }
    // A left click on the segment's place in the groups map.
    void ClickSegment(int Segment)
    {
        // The middle of the points the map gives the segment for.
        TCombView &map = *form->cvGrps;
        // Sums up the points of a grid with a step of 2 pixels that the map assigns to the
        // segment; divided by their count this gives the middle. The points (10, 10), (12, 10),
        // (10, 12) and (12, 12) sum to (44, 44) and give (11, 11).
        QPoint sum;
        int count = 0;
        for (int y = 0; y < map.height(); y += 2)
            for (int x = 0; x < map.width(); x += 2)
                if (map.GetCombAt(x, y) == Segment) sum += QPoint(x, y), ++count;
        ASSERT_GT(count, 0) << Segment;
        const QPoint at = sum / count;
        // The middle of a curved or broken area can lie outside it. Checking the point again keeps
        // the test from toggling a neighbouring segment.
        ASSERT_EQ(map.GetCombAt(at.x(), at.y()), Segment);
        ASSERT_TRUE(ClickVisible(&map, at));
    }
    void TypeName(const QString &Text)
    {
        // The old text is deleted first, so an empty Text leaves the field empty. The focus stays
        // in the field afterwards: what the form does on leaving it happens with the next click
        // elsewhere.
        ASSERT_TRUE(ClickVisible(form->edSUG));
        form->edSUG->selectAll();
        QTest::keyClick(form->edSUG, Qt::Key_Delete);
        QTest::keyClicks(form->edSUG, Text);
    }
    // Opens the map's pop-up menu with a right click.
    void OpenPopup()
    {
        const QPoint at = form->cvGrps->rect().center();
        // On a real desktop the platform follows a right click with a context-menu event, but a
        // simulated click may bring mouse events alone. If no menu has appeared, the event is sent
        // by hand for the same point.
        QTest::mouseClick(form->cvGrps, Qt::RightButton, {}, at);
        if (!form->PopupUsrGrp->isVisible()) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, form->cvGrps->mapToGlobal(at));
            QApplication::sendEvent(form->cvGrps, &menu);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->PopupUsrGrp->isVisible(); }));
    }
    // A command of the map's pop-up menu, where the operator finds it.
    void PopupCommand(QAction *Item)
    {
        ASSERT_NO_FATAL_FAILURE(OpenPopup());
        ASSERT_NO_FATAL_FAILURE(ClickMenuItem(form->PopupUsrGrp, Item));
        // Waits until the menu has closed, so that a following click on the map reaches the map.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->PopupUsrGrp->isVisible(); }));
    }
    std::unique_ptr<TfmAnalysis> form;
};

TEST_F(UserGroups, SpecialGroupsBoxOnlyOnTheUserTabAndLaidOut)
{
    // Opened without the user tab, since the box has to be seen hidden before the tab is chosen
    // and hidden again after it is left.
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101), false));
    EXPECT_FALSE(form->gbSpecialGroups->isVisible());
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsUserGroups));
    EXPECT_TRUE(form->gbSpecialGroups->isVisible());
    EXPECT_FALSE(form->btnGenNormals->isVisible());
    ExpectLaidOut(*form);
    // Both pages are put in front again, so the picture and the tab click below start from the
    // user groups whatever page the layout check left open.
    form->pcView->setCurrentWidget(form->tsGrps);
    form->pcBlocks->setCurrentWidget(form->tsUserGroups);
    // Writes a picture for looking at the page by eye. Without the environment variable no file is
    // written.
    if (qEnvironmentVariableIsSet("USER_GROUPS_GRAB")) form->grab().save("/tmp/user_groups_page.png");
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsRings));
    EXPECT_FALSE(form->gbSpecialGroups->isVisible());
}

TEST_F(UserGroups, SavedSetsAreWrittenListedLoadedAndDeleted)
{
    // Tests that look at the second channel pass 0x3 as the second argument; the others have 1
    // there or leave it out.
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 0x3)));
    // Clicked out of order on purpose: the stored text "1;2;7;" further down shows that the set is
    // written in ascending order.
    for (int s : {7, 1, 2})
        ASSERT_NO_FATAL_FAILURE(ClickSegment(s));
    EXPECT_EQ(User(1, 1), (TCombSet{1, 2, 7}));
    EXPECT_TRUE(User(2, 1).IsEmpty());
    // The table row and the map show the group.
    EXPECT_NE(form->sgUsers->Cells(0, 1), "");
    EXPECT_EQ(form->cvGrps->GetCombColor(7), GroupColor(1));

    // Leaving the field turns the blank into an underscore before the name is saved.
    ASSERT_NO_FATAL_FAILURE(TypeName("Upper half"));
    {
        TRecordingResponder boxes;
        ASSERT_TRUE(ClickVisible(form->btnSaveSUG));
        EXPECT_EQ(boxes.Texts(), QStringList{"Group saved"});
    }
    EXPECT_EQ(form->edSUG->text(), "Upper_half");
    // The bare name has a key of its own beside the keys of its groups; this is the key the list
    // of names is made from.
    EXPECT_TRUE(Ini().ValueExists("SUG", "Upper_half"));
    EXPECT_EQ(Ini().ReadString("SUG", "Upper_half$0", "?"), "1;2;7;");
    // Empty groups are stored too, as empty texts. The default "?" tells such a text from a
    // missing key, which would read as "?".
    for (int g = 1; g <= 7; ++g) {
        EXPECT_TRUE(Ini().ValueExists("SUG", StoredGroupKey("Upper_half", g))) << g;
        EXPECT_EQ(Ini().ReadString("SUG", StoredGroupKey("Upper_half", g), "?"), "") << g;
    }
    EXPECT_EQ(form->cbSUG->findText("Upper_half"), 0);

    // The same name again, or an empty field, does nothing and says nothing.
    {
        TRecordingResponder boxes;
        // The field still holds "Upper_half", which is now in the list, so this click tries a name
        // already taken; the second one tries an empty name.
        ASSERT_TRUE(ClickVisible(form->btnSaveSUG));
        ASSERT_NO_FATAL_FAILURE(TypeName(""));
        ASSERT_TRUE(ClickVisible(form->btnSaveSUG));
        EXPECT_TRUE(boxes.Texts().isEmpty());
        EXPECT_EQ(form->cbSUG->count(), 1);
        QStringList keys;
        Ini().ReadSection("SUG", keys);
        // One key for the name and eight for its groups make 9, the count left by the first save.
        EXPECT_EQ(keys.size(), 9);
    }

    // Loading fills the current channel only while "Select to all channels" is off.
    ASSERT_NO_FATAL_FAILURE(PopupCommand(form->UGClearAll));
    EXPECT_TRUE(User(1, 1).IsEmpty());
    ASSERT_FALSE(form->UGSelecttoallChannels->isChecked());
    // Moves the selection away from group 1, so that the checks below can see loading bring it
    // back there.
    form->GrpsSelectedUserGroup = 3;
    ASSERT_NO_FATAL_FAILURE(Choose(form->cbSUG, "Upper_half"));
    EXPECT_EQ(User(1, 1), (TCombSet{1, 2, 7}));
    EXPECT_TRUE(User(2, 1).IsEmpty());
    EXPECT_EQ(form->GrpsSelectedUserGroup, 1);
    EXPECT_EQ(form->sgUsers->currentRow(), 1);
    EXPECT_EQ(form->cvGrps->SelectedCombs(), (TCombSet{1, 2, 7}));
    form->UGSelecttoallChannels->setChecked(true);
    // The box already shows this entry. Choosing it again has to load the set once more, this time
    // into both channels.
    ASSERT_NO_FATAL_FAILURE(Choose(form->cbSUG, "Upper_half"));
    EXPECT_EQ(User(2, 1), (TCombSet{1, 2, 7}));

    // Deleting erases the name and its groups: the list read again does not hold it.
    ASSERT_TRUE(ClickVisible(form->btnDelSUG));
    EXPECT_EQ(form->cbSUG->count(), 0);
    // Looks at the keys of all eight groups, since a key left behind would be invisible: names
    // with a dollar sign are not listed. The name itself is checked through the list.
    for (int g = 0; g <= 7; ++g)
        EXPECT_FALSE(Ini().ValueExists("SUG", StoredGroupKey("Upper_half", g))) << g;
    // Leaving the tab and coming back makes the form fill the list from the settings again, so the
    // check does not rest on the entry merely being taken out of the box.
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsRings));
    ASSERT_NO_FATAL_FAILURE(ClickTab(form->pcBlocks, form->tsUserGroups));
    EXPECT_EQ(form->cbSUG->findText("Upper_half"), -1);
}

TEST_F(UserGroups, StoredRowsOfOtherFilesAndRecordsLoadAsStored)
{
    // A set of a 61-segment record, an emptied name of an older file and damaged rows.
    Ini().WriteString("SUG", "Small", "");
    Ini().WriteString("SUG", "Small$0", "1;2;61;");
    Ini().WriteString("SUG", "Small$1", "95;103;");
    Ini().WriteString("SUG", "Damaged", "x");
    // Of these entries 4 and 5 remain: the word, the empty entry, -1, 0 and 99999 are all skipped
    // and do not stop the reading.
    Ini().WriteString("SUG", "Damaged$0", "4;four;;-1;0;99999;5");
    Ini().WriteString("SUG", "Damaged$7", ";;;");
    // The last argument picks the layout: 5 gives the 103 segments asserted next, so the segments
    // 95 and 103 of "Small" exist in this record.
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 1, 15, 0, 2, 60, 0.05f, 5)));
    ASSERT_EQ(D().RawData().GetSegmentCount(), 103);
    // Six keys were written, but only the two without a dollar sign are names.
    EXPECT_EQ(form->cbSUG->count(), 2);
    ASSERT_NO_FATAL_FAILURE(Choose(form->cbSUG, "Small"));
    EXPECT_EQ(User(1, 1), (TCombSet{1, 2, 61}));
    EXPECT_EQ(User(1, 2), (TCombSet{95, 103}));
    ASSERT_NO_FATAL_FAILURE(Choose(form->cbSUG, "Damaged"));
    EXPECT_EQ(User(1, 1), (TCombSet{4, 5}));
    // Group 2 still held 95 and 103 from "Small", so this also shows that loading replaces what
    // was there. Group 8 has a key, but its text holds nothing but separators.
    for (int g = 2; g <= 8; ++g)
        EXPECT_TRUE(User(1, g).IsEmpty()) << g; // missing keys load empty groups
    // Cells() takes the column first and then the row, the other way round from index(row, column)
    // of the model. Row 2 belongs to group 2.
    EXPECT_EQ(form->sgUsers->Cells(0, 2), "");
}

TEST_F(UserGroups, SegmentsBeyondASmallerLayoutAreKeptAndNeverDrawn)
{
    Ini().WriteString("SUG", "Large", "");
    Ini().WriteString("SUG", "Large$0", "60;61;95;241;");
    Ini().WriteString("SUG", "Large$1", "103;");
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_NO_FATAL_FAILURE(Choose(form->cbSUG, "Large"));
    // The record has 61 segments, yet 95 and 241 stay in the set as loaded.
    EXPECT_EQ(User(1, 1), (TCombSet{60, 61, 95, 241}));
    EXPECT_EQ(User(1, 2), TCombSet{103});
    // Only 60 and 61 exist in this layout, so the count is 2 although the set has four members.
    EXPECT_EQ(D().GetGroupCombCount(1, kFirstUserGroup), 2);
    EXPECT_EQ(form->sgUsers->Cells(0, 1), "1");
    EXPECT_EQ(form->cvGrps->GetCombColor(61), GroupColor(1));
    QApplication::processEvents();
    EXPECT_GT(CountColor(form->cvGrps->grab().toImage(), TColorToQColor(GroupColor(1))), 20);
}

TEST_F(UserGroups, EverySegmentOf241StoresTheFirst83AndReadsThemBack)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 1, 15, 0, 2, 60, 0.05f, 6)));
    // This layout has the most segments of the records used here, enough for a full group to
    // exceed the length of a stored text.
    ASSERT_EQ(D().RawData().GetSegmentCount(), 241);
    ASSERT_NO_FATAL_FAILURE(PopupCommand(form->UGAddAllCombs));
    EXPECT_EQ(User(1, 1), Range(1, 241));
    ASSERT_NO_FATAL_FAILURE(TypeName("All"));
    {
        // Takes the message of the save; its text is checked in another test.
        TRecordingResponder boxes;
        ASSERT_TRUE(ClickVisible(form->btnSaveSUG));
    }
    const QString stored = Ini().ReadString("SUG", "All$0", "");
    EXPECT_EQ(stored.size(), 240);
    EXPECT_TRUE(stored.startsWith("1;2;3;"));
    EXPECT_TRUE(stored.endsWith(";83;"));
    // The group is emptied first, so what it holds after loading can come from the stored text
    // alone.
    ASSERT_NO_FATAL_FAILURE(PopupCommand(form->UGClearCurrent));
    EXPECT_TRUE(User(1, 1).IsEmpty());
    ASSERT_NO_FATAL_FAILURE(Choose(form->cbSUG, "All"));
    // Segments 84 to 241 did not fit into the text and are gone: saving and loading a large group
    // does not give it back whole.
    EXPECT_EQ(User(1, 1), Range(1, 83));
}

// Runs the four ready-made sets one after the other on a record with two channels and compares all
// eight groups with the table.
TEST_F(UserGroups, DartboardSetsFromThePopupMenu)
{
    struct TCase
    {
        const char *Item;
        // Groups[0] is user group 1. An empty entry is a demand as well: the sets R1 and R2 define
        // six groups, so 7 and 8, filled by S2 before, have to come out empty.
        std::array<TCombSet, 8> Groups;
    };
    const TCase cases[] = {
        {"Dartboard S1",
         {{{53, 54, 59},
           {51, 52, 58},
           {32, 33, 44, 45},
           {30, 31, 42, 43},
           {28, 29, 40, 41},
           {8, 9, 20, 21},
           {6, 7, 18, 19},
           {4, 5, 16, 17}}}},
        {"Dartboard S2",
         {{{49, 50, 57},
           {55, 56, 60},
           {26, 27, 38, 39},
           {25, 36, 37, 48},
           {34, 35, 46, 47},
           {2, 3, 14, 15},
           {1, 12, 13, 24},
           {10, 11, 22, 23}}}},
        {"Dartboard R1",
         {{{2, 3, 14, 15}, {1, 12, 13, 24}, {10, 11, 22, 23}, {8, 9, 20, 21}, {6, 7, 18, 19}, {4, 5, 16, 17}, {}, {}}}},
        {"Dartboard R2",
         {{{26, 27, 38, 39},
           {25, 36, 37, 48},
           {34, 35, 46, 47},
           {32, 33, 44, 45},
           {30, 31, 42, 43},
           {28, 29, 40, 41},
           {},
           {}}}},
    };
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 0x3, 15, 256)));
    ASSERT_TRUE(form->DartLayout);
    form->UGSelecttoallChannels->setChecked(true);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Item);
        // Selects group 4 before each set, so that the return to group 1 afterwards is a visible
        // change.
        ASSERT_TRUE(ClickVisible(form->sgUsers->viewport(),
                                 form->sgUsers->visualRect(form->sgUsers->model()->index(4, 1)).center()));
        ASSERT_EQ(form->GrpsSelectedUserGroup, 4);
        ASSERT_NO_FATAL_FAILURE(OpenPopup());
        ASSERT_TRUE(form->UGSpecialGroups->menuAction()->isVisible());
        // The object name follows from the text: "Dartboard S1" loses its blank and becomes
        // "UGDartboardS1". Renaming an item or its object has to keep the two in step.
        QAction *item = form->UGSpecialGroups->findChild<QAction *>(
            QString(c.Item).remove(' ').replace("Dartboard", "UGDartboard"));
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->text(), c.Item);
        // The submenu opens from its entry in the parent menu, and the item can be clicked only
        // once the submenu is on the screen.
        ASSERT_NO_FATAL_FAILURE(ClickMenuItem(form->PopupUsrGrp, form->UGSpecialGroups->menuAction()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->UGSpecialGroups->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(ClickMenuItem(form->UGSpecialGroups, item));
        for (int channel = 1; channel <= 2; ++channel)
            for (int g = 1; g <= 8; ++g)
                EXPECT_EQ(User(channel, g), c.Groups[size_t(g - 1)]) << channel << " " << g;
        EXPECT_EQ(form->GrpsSelectedUserGroup, 1);
        EXPECT_EQ(form->sgUsers->currentRow(), 1);
        EXPECT_EQ(form->cvGrps->SelectedCombs(), c.Groups[0]);
        // Group 6 has four segments in all four sets, for S1 8, 9, 20 and 21, so it can stand for
        // the colours of the groups beyond the first.
        for (int s = 1; s <= 60; ++s)
            if (c.Groups[5].Contains(s)) {
                EXPECT_EQ(form->cvGrps->GetCombColor(s), GroupColor(6)) << s;
            }
    }
    // The map shows the group colours.
    QApplication::processEvents();
    // The map still holds the last set, R2, in which groups 1 and 6 both have segments to be
    // painted.
    const QImage map = form->cvGrps->grab().toImage();
    EXPECT_GT(CountColor(map, TColorToQColor(GroupColor(1))), 20);
    EXPECT_GT(CountColor(map, TColorToQColor(GroupColor(6))), 20);
}

TEST_F(UserGroups, SpecialGroupsHiddenForHexagonRecords)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_FALSE(form->DartLayout);
    // The menu stays open after this, and the click on "Add all combs" below uses it.
    ASSERT_NO_FATAL_FAILURE(OpenPopup());
    EXPECT_FALSE(form->UGSpecialGroups->menuAction()->isVisible());
    EXPECT_TRUE(form->UGAddAllCombs->isVisible());
    // "Add all combs" from the menu fills the selected group with the layout's segments.
    ASSERT_NO_FATAL_FAILURE(ClickMenuItem(form->PopupUsrGrp, form->UGAddAllCombs));
    EXPECT_EQ(User(1, 1), Range(1, 61));
    EXPECT_EQ(form->sgUsers->Cells(0, 1), "1");
}

TEST_F(UserGroups, MapClickTogglesPerChannelAndTheSwitchIsStoredOnlyWhenClicked)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 0x3)));
    // Gives channel 2 segment 5 from the start, so that the two channels differ when 5 is clicked
    // at the end.
    D().SetGroupCombs(2, kFirstUserGroup, TCombSet{5});
    // Reset after the direct write to the record, so that a true value below comes from the click
    // on the map.
    D().Modified = false;
    // Off: the current channel only.
    ASSERT_NO_FATAL_FAILURE(ClickSegment(9));
    EXPECT_EQ(User(1, 1), TCombSet{9});
    EXPECT_EQ(User(2, 1), TCombSet{5});
    EXPECT_TRUE(D().Modified);

    // Code switching it writes nothing; the operator's click does.
    form->UGSelecttoallChannels->setChecked(true);
    EXPECT_FALSE(Ini().ReadBool("Display", "UGTOALLCHAN", false));
    ASSERT_NO_FATAL_FAILURE(OpenPopup());
    ASSERT_NO_FATAL_FAILURE(ClickMenuItem(form->PopupUsrGrp, form->UGSelecttoallChannels));
    EXPECT_FALSE(form->UGSelecttoallChannels->isChecked());
    // The default is the opposite of the value expected, so a missing key would fail the check
    // instead of passing unnoticed.
    EXPECT_FALSE(Ini().ReadBool("Display", "UGTOALLCHAN", true));
    ASSERT_NO_FATAL_FAILURE(OpenPopup());
    ASSERT_NO_FATAL_FAILURE(ClickMenuItem(form->PopupUsrGrp, form->UGSelecttoallChannels));
    EXPECT_TRUE(form->UGSelecttoallChannels->isChecked());
    EXPECT_TRUE(Ini().ReadBool("Display", "UGTOALLCHAN", false));

    // On: each channel toggles, removing the segment where it is and adding it where it is not.
    ASSERT_NO_FATAL_FAILURE(ClickSegment(5));
    // Channel 1 had {9} and gains 5, channel 2 had {5} and loses it. The two are toggled one by
    // one and not made equal.
    EXPECT_EQ(User(1, 1), (TCombSet{5, 9}));
    EXPECT_TRUE(User(2, 1).IsEmpty());
    EXPECT_EQ(form->cvGrps->GetCombColor(5), GroupColor(1));
}

TEST_F(UserGroups, ClearCommandsEmptyTheirGroupsAndTableRows)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_NO_FATAL_FAILURE(ClickSegment(3));
    ASSERT_TRUE(ClickVisible(form->sgUsers->viewport(),
                             form->sgUsers->visualRect(form->sgUsers->model()->index(2, 1)).center()));
    // The click on row 2 of the table makes group 2 the target of the map clicks and of the
    // command for the current group.
    ASSERT_EQ(form->GrpsSelectedUserGroup, 2);
    ASSERT_NO_FATAL_FAILURE(ClickSegment(4));
    EXPECT_EQ(User(1, 2), TCombSet{4});
    EXPECT_EQ(form->sgUsers->Cells(0, 2), "2");
    ASSERT_NO_FATAL_FAILURE(PopupCommand(form->UGClearCurrent));
    EXPECT_TRUE(User(1, 2).IsEmpty());
    // Group 1 keeps segment 3: the command empties the selected group and leaves its neighbour
    // alone.
    EXPECT_EQ(User(1, 1), TCombSet{3});
    EXPECT_EQ(form->sgUsers->Cells(0, 2), "");
    ASSERT_NO_FATAL_FAILURE(PopupCommand(form->UGClearAll));
    EXPECT_TRUE(User(1, 1).IsEmpty());
    EXPECT_EQ(form->sgUsers->Cells(0, 1), "");
    EXPECT_EQ(form->GrpsSelectedUserGroup, 1);
}

TEST_F(UserGroups, NameFieldTurnsBlanksIntoUnderscoresOnLeaving)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_NO_FATAL_FAILURE(TypeName(" two words "));
    // The text stands as typed while the field has the focus, so blanks are not replaced key by
    // key.
    EXPECT_EQ(form->edSUG->text(), " two words ");
    // A click on the table is enough to leave the field; no save is involved.
    ASSERT_TRUE(ClickVisible(form->sgUsers->viewport()));
    EXPECT_EQ(form->edSUG->text(), "_two_words_");
}

// Adds helpers for the filter tree and the filter menu to the form handling of UserGroups.
class FilterBox : public UserGroups
{
protected:
    // Looks a node up by the step number stored in it, as its row need not equal that number.
    // Gives nullptr for a step the tree does not offer, and searches afresh on each call, so no
    // pointer is kept over a change of the tree.
    QTreeWidgetItem *Node(int Step)
    {
        for (int i = 0; i < form->tvFilters->topLevelItemCount(); ++i)
            if (form->tvFilters->topLevelItem(i)->data(0, Qt::UserRole).toInt() == Step)
                return form->tvFilters->topLevelItem(i);
        return nullptr;
    }
    void ClickNode(int Step)
    {
        QTreeWidgetItem *node = Node(Step);
        ASSERT_NE(node, nullptr) << Step;
        // A node scrolled out of view has no place to click, so it is brought into view before its
        // rectangle is taken.
        form->tvFilters->scrollToItem(node);
        ASSERT_TRUE(ClickVisible(form->tvFilters->viewport(), form->tvFilters->visualItemRect(node).center()));
    }
    std::vector<float> Curve(int Segment)
    {
        // Copies the values of channel 1 out of the record. A span kept from before would show the
        // new values if a filter worked in place.
        const std::span<float> c = D().GetCombCurve(1, Segment);
        return {c.begin(), c.end()};
    }
    // Opens the menu "&Filters" from the menu bar and closes it again.
    QList<QAction *> OpenFilterMenu()
    {
        QMenuBar *bar = form->menuBar();
        const QRect title = bar->actionGeometry(form->mnFilters->menuAction());
        // EXPECT is used in this helper since it returns a value, and ASSERT works only in
        // functions returning void.
        EXPECT_FALSE(title.isEmpty());
        QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->mnFilters->isVisible(); }));
        // Read after opening, as the menu is brought into line with the tree by then; the list
        // outlives the closing of the menu.
        const QList<QAction *> items = form->mnFilters->actions();
        form->mnFilters->close();
        return items;
    }
};

TEST_F(FilterBox, SmoothingTwiceCountsAndResetRecomputes)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101), false));
    const std::vector<float> before = Curve(31);
    ASSERT_EQ(Node(0)->text(0), "Smooth");
    ASSERT_NO_FATAL_FAILURE(ClickNode(0));
    // The counters are indexed by channel and step, both from 0: [0][0] is step 0 of channel 1.
    EXPECT_EQ(D().ProcessingCounters[0][0], 1);
    EXPECT_EQ(Node(0)->text(0), "Smooth");
    EXPECT_EQ(Node(0)->data(0, kFilterImageRole).toInt(), 1);
    EXPECT_NE(Curve(31), before);
    ASSERT_NO_FATAL_FAILURE(ClickNode(0));
    // The count appears in the text from the second run on, while the picture is 1 however often
    // the step ran.
    EXPECT_EQ(Node(0)->text(0), "2*Smooth");
    EXPECT_EQ(Node(0)->data(0, kFilterImageRole).toInt(), 1);
    // The page shows the smoothed curve.
    EXPECT_FLOAT_EQ(form->cvGrps->GetCombPlot(1, 31)[3], Curve(31)[3]);

    ASSERT_TRUE(ClickVisible(form->btnResetAll));
    EXPECT_EQ(Node(0)->text(0), "Smooth");
    EXPECT_EQ(Node(0)->data(0, kFilterImageRole).toInt(), 0);
    EXPECT_EQ(D().ProcessingCounters[0][0], 0);
    // An exact comparison of floats is meant here: after the reset the curve must have the very
    // values it began with, not similar ones.
    EXPECT_EQ(Curve(31), before);
    EXPECT_EQ(form->cbDSPFilters->currentIndex(), -1);
}

TEST_F(FilterBox, CountedStepsChangeNoCurveAndShowAsApplied)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 0x3), false));
    ASSERT_NE(Node(7), nullptr);
    const std::vector<float> before = Curve(12);
    ASSERT_NO_FATAL_FAILURE(ClickNode(7));
    // This step is counted and shown as applied, but the stored curve must stay as it is.
    EXPECT_EQ(Curve(12), before);
    EXPECT_EQ(D().ProcessingCounters[0][7], 1);
    EXPECT_EQ(D().ProcessingCounters[1][7], 0); // the current channel's counter only
    EXPECT_EQ(Node(7)->data(0, kFilterImageRole).toInt(), 1);
    const QList<QAction *> items = OpenFilterMenu();
    auto step = std::find_if(items.begin(), items.end(), [](QAction *a) { return a->data() == QVariant(7); });
    ASSERT_NE(step, items.end());
    EXPECT_TRUE((*step)->isChecked());
    EXPECT_EQ((*step)->text(), "Mark < 20%");
    EXPECT_EQ((*step)->statusTip(), "Amplitudes with values lower than 20% of normal will be set to minimum.");
    // The actions must not share a group: an exclusive one would leave a single step checked,
    // while several steps can be applied at the same time.
    EXPECT_EQ((*step)->actionGroup(), nullptr);
}

TEST_F(FilterBox, ClicksBesideTheNodesRunNothingAndKeysRunTheSelectedNode)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101), false));
    QTreeWidget *tree = form->tvFilters;
    const QTreeWidgetItem *last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    const QRect below = tree->visualItemRect(last);
    // A point 5 pixels below the last node. The two checks that follow make sure it lies inside
    // the view and on no node; otherwise the click would prove nothing.
    const QPoint empty(below.center().x(), below.bottom() + 5);
    ASSERT_LT(empty.y(), tree->viewport()->height()) << "the tree shows no room below its nodes";
    ASSERT_EQ(tree->itemAt(empty), nullptr);
    ASSERT_TRUE(ClickVisible(tree->viewport(), empty));
    for (int s = 0; s < 12; ++s)
        EXPECT_EQ(D().ProcessingCounters[0][size_t(s)], 0) << s;

    tree->setCurrentItem(Node(6));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Space);
    // Exactly 1 shows that making the node current ran nothing and that the key ran the step once.
    EXPECT_EQ(D().ProcessingCounters[0][6], 1);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(D().ProcessingCounters[0][6], 0); // inverting twice toggles back
    tree->setCurrentItem(Node(0));
    QTest::keyClick(tree, Qt::Key_Enter);
    EXPECT_EQ(D().ProcessingCounters[0][0], 1);
    QTest::keyClick(tree, Qt::Key_A);
    // The count stays at 1, so a letter key does not run the node.
    EXPECT_EQ(D().ProcessingCounters[0][0], 1);
}

TEST_F(FilterBox, MenuFollowsTheTreeReusingInsertingAndDeletingItems)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101), false));
    const int nodes = form->tvFilters->topLevelItemCount();
    ASSERT_GT(nodes, 3);
    QList<QAction *> items = OpenFilterMenu();
    // One item for each node, then the separator and "&Reset", hence nodes + 2.
    ASSERT_EQ(items.size(), nodes + 2);
    EXPECT_TRUE(items[nodes]->isSeparator());
    EXPECT_EQ(items.last(), form->miResetFilters);
    for (int i = 0; i < nodes; ++i) {
        EXPECT_EQ(items[i]->text(), form->tvFilters->topLevelItem(i)->text(0)) << i;
        EXPECT_EQ(items[i]->data(), form->tvFilters->topLevelItem(i)->data(0, Qt::UserRole)) << i;
        EXPECT_FALSE(items[i]->isChecked()) << i;
    }
    // A QPointer turns null when its object is deleted. That lets the test tell an item that was
    // reused from one that was removed.
    const QPointer<QAction> first = items[0];
    const QPointer<QAction> surplus = items[nodes - 1];

    // One node fewer: the items are reused and the surplus one deleted.
    delete form->tvFilters->takeTopLevelItem(nodes - 1);
    items = OpenFilterMenu();
    EXPECT_EQ(items.size(), nodes + 1);
    EXPECT_EQ(items[0], first.data());
    EXPECT_TRUE(surplus.isNull());
    EXPECT_EQ(items.last(), form->miResetFilters);

    // Two more nodes: the missing items are inserted before the separator.
    for (int step : {4, 11}) {
        auto *node = new QTreeWidgetItem(form->tvFilters, QStringList(QStringLiteral("Step %1").arg(step)));
        node->setData(0, Qt::UserRole, step);
    }
    items = OpenFilterMenu();
    // One node was taken away and two were added, so there are nodes + 1 steps, and with the
    // separator and "&Reset" nodes + 3 items. The last step has the index nodes.
    ASSERT_EQ(items.size(), nodes + 3);
    EXPECT_EQ(items[nodes]->text(), "Step 11");
    EXPECT_TRUE(items[nodes + 1]->isSeparator());
    EXPECT_EQ(items.last(), form->miResetFilters);

    // An item runs its step; "&Reset" resets.
    items[0]->trigger();
    EXPECT_EQ(D().ProcessingCounters[0][size_t(items[0]->data().toInt())], 1);
    // Opened again before the check mark is read, because the marks are updated with the menu.
    items = OpenFilterMenu();
    EXPECT_TRUE(items[0]->isChecked());
    form->miResetFilters->trigger();
    EXPECT_EQ(D().ProcessingCounters[0][size_t(items[0]->data().toInt())], 0);
}

TEST_F(FilterBox, DspFiltersNeedAFilterAndDefiningOneSelectsIt)
{
    const QString base = GeneralData().BasePath;
    // The filter saved below goes under the test's own path. The former path is put back at the
    // end, as GeneralData() is shared beyond this test.
    GeneralData().BasePath = Path("");
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101), false));
    // With no entries nothing can be selected, which is the state that brings up the request for a
    // filter.
    form->cbDSPFilters->clear();
    {
        TRecordingResponder boxes;
        ASSERT_TRUE(ClickVisible(form->btnApplyDSP));
        EXPECT_EQ(boxes.Texts(), QStringList{"Select DSP filter first!"});
    }
    // The operator saves a new filter in the signal-processing form.
    {
        TRecordingResponder boxes;
        int curves = 0;
        QString label;
        // One function answers both dialogs and tells them apart by type: the question for a name
        // gets "Mine", the signal-processing form is worked and accepted.
        TScopedModalRunner runner([&](QDialog &Dialog) {
            if (auto *ask = qobject_cast<QInputDialog *>(&Dialog)) {
                ask->setTextValue(QStringLiteral("Mine"));
                return int(QDialog::Accepted);
            }
            auto *dsp = qobject_cast<TfmDspProz *>(&Dialog);
            EXPECT_NE(dsp, nullptr);
            // A dialog of another type is rejected, so it closes and the test goes on to report
            // the failure.
            if (!dsp) return int(QDialog::Rejected);
            // Copied out while the form exists; the checks on them run after the click has
            // returned.
            curves = dsp->CurveCount;
            label = dsp->Curves[0].Name;
            // Moves one track before saving, as the filter has to change a curve at the end of the
            // test.
            dsp->EqTracks[1]->setValue(6);
            dsp->BitBtn2->click();
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(ClickVisible(form->btnDefineDSP));
        EXPECT_EQ(curves, 61);
        EXPECT_TRUE(label.startsWith("Seg."));
    }
    EXPECT_EQ(form->cbDSPFilters->currentText(), "Mine");
    EXPECT_GE(form->cbDSPFilters->findText("Mine"), 0);

    // Applying it filters the current channel's curves and recomputes.
    const std::vector<float> before = Curve(31);
    {
        TRecordingResponder boxes;
        ASSERT_TRUE(ClickVisible(form->btnApplyDSP));
        EXPECT_TRUE(boxes.Texts().isEmpty());
    }
    EXPECT_NE(Curve(31), before);
    GeneralData().BasePath = base;
}

} // namespace
