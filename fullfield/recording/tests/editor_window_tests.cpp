/*
 * Tests the parameter window as a whole: captions, step and group lists, which stimulus page is
 * shown, saving, group assignment and the locked states. Each test opens the window on the
 * fixture's program of three steps in two groups, acts through its controls and menu actions, and
 * then compares the controls with the record. Changes made directly in the record reach an open
 * window through ShowStep or RefreshAll. Message boxes are answered from a list given in advance,
 * and their texts are read back with Messages.
 */
#include "editor_fixture.h"

#include "common/testkit/click_visible.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/program_switches.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

namespace {
// Collects the texts in row order, so that one comparison checks content, order and length
// together.
QStringList Lines(const QListWidget &List)
{
    QStringList lines;
    for (int i = 0; i < List.count(); ++i)
        lines << List.item(i)->text();
    return lines;
}

// Hidden pages still count as tabs and have to be filtered out. Object names are used because the
// caption of a page can change with the stimulus code.
QStringList VisibleTabs(const QTabWidget &Tabs)
{
    QStringList names;
    for (int i = 0; i < Tabs.count(); ++i)
        if (Tabs.isTabVisible(i)) names << Tabs.widget(i)->objectName();
    return names;
}
} // namespace

using EditorWindowTest = EditorFixture;

TEST_F(EditorWindowTest, OpensWithCaptionListsAndStepLabels)
{
    TfmParams &form = Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Parameter of program \"EDIT\" (Editor sample)"));
    EXPECT_EQ(Lines(*form.lbTests), (QStringList{QStringLiteral("PERG large, G1"), QStringLiteral("PERG small, G1"),
                                                 QStringLiteral("FLASH single, G2")}));
    EXPECT_EQ(Lines(*form.lbGrps), (QStringList{QStringLiteral("1: Pattern"), QStringLiteral("2: Flash")}));
    EXPECT_EQ(form.pgTestSettings->tabText(0), QStringLiteral("Step 1 Controls"));
    EXPECT_EQ(form.pgTestSettings->currentWidget(), form.tsStepControls);
    EXPECT_EQ(form.cbClass->currentText(), QStringLiteral("ERG"));
    // 60 Hz from the program file: one frame lasts 16.7 ms.
    EXPECT_EQ(form.lbFrame->text(), QStringLiteral("(1Frame= 16.7 ms)"));
    // isVisibleTo asks whether the button would show along with the form, so the answer does not
    // depend on the state of the window itself.
    EXPECT_FALSE(form.btnProgram->isVisibleTo(&form));

    ClickStep(3);
    EXPECT_EQ(form.pgTestSettings->tabText(0), QStringLiteral("Step 3 Controls"));
    // Step 3 belongs to group 2, so choosing the step moves the current group along with it.
    EXPECT_EQ(Record().CurrentGroup, 2);
    EXPECT_EQ(form.edGShort->text(), QStringLiteral("Flash"));
}

TEST_F(EditorWindowTest, ViewOnlyMarksTheCaption)
{
    TfmParams &form = Open(true);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Parameter of program \"EDIT\" (Editor sample) -View only!"));
}

TEST_F(EditorWindowTest, ShowsOneStimulusPageByStimulusCode)
{
    const struct
    {
        uint8_t Code;
        const char *Page;
        // Index among all tabs, hidden ones included. 1 means that the page was moved to sit
        // directly behind the step controls.
        int Position;
        // Null skips the caption check; on the Ganzfeld page the caption depends on the code.
        const char *Caption;
    } cases[] = {
        {1, "tsScreenStim", 1, "Screen Stim."},
        {84, "tsScreenStim", 1, "Screen Stim."},
        {10, "tsFlash", 1, "Zirar Edoviri"},
        {101, "tsFlash", 1, "DEZ Ivi"},
        {103, "tsFlash", 1, "Zirar Edoviri"},
        {21, "tsGanzfeld", 1, nullptr},
        {45, "tsGanzfeld", 1, nullptr},
        {26, "tsG380", 1, "Ganzfeld G380"},
        {27, "tsNidlux", 1, "Nidlux"},
        {46, "tsPattHH", 1, "Patt.-Fl. HH"},
        {51, "tsAEP", 1, "AEP/A"},
        {60, "tsSEP", 1, "SEP"},
        {61, "tsSEP", 1, "SEP"},
    };
    TfmParams &form = Open();
    // One window serves all rows, so each pass also checks that the page of the previous code is
    // hidden again.
    for (const auto &c : cases) {
        Record().GetStep(1)->SetStimCode(c.Code);
        // The code was changed behind the window's back, so the pages have to be chosen anew.
        form.ShowStep();
        EXPECT_EQ(VisibleTabs(*form.pgTestSettings),
                  (QStringList{QStringLiteral("tsStepControls"), QLatin1String(c.Page)}))
            << int(c.Code);
        QWidget *page = form.pgTestSettings->findChild<QWidget *>(QLatin1String(c.Page));
        EXPECT_EQ(form.pgTestSettings->indexOf(page), c.Position) << int(c.Code);
        if (c.Caption) {
            EXPECT_EQ(form.pgTestSettings->tabText(c.Position), QLatin1String(c.Caption)) << int(c.Code);
        }
    }

    // The external stimulator keeps its place; a code of no page shows none.
    Record().GetStep(1)->SetStimCode(42);
    form.ShowStep();
    EXPECT_EQ(VisibleTabs(*form.pgTestSettings),
              (QStringList{QStringLiteral("tsStepControls"), QStringLiteral("tsExtDevices")}));
    // Unlike the pages in the table, this one is not moved to position 1.
    EXPECT_GT(form.pgTestSettings->indexOf(form.tsExtDevices), 1);
    Record().GetStep(1)->SetStimCode(40);
    form.ShowStep();
    EXPECT_EQ(VisibleTabs(*form.pgTestSettings), QStringList{QStringLiteral("tsStepControls")});
}

TEST_F(EditorWindowTest, EveryStimulusPageHasATabToClick)
{
    // Step 3 with the code of the page under test; steps 1 and 2 are monitor steps.
    const struct
    {
        int Code;
        const char *Page;
    } cases[] = {{StepCode::G380, "tsG380"}, {StepCode::Acoustic, "tsAEP"}, {StepCode::GanzfeldFlash, "tsGanzfeld"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Page);
        Record().GetStep(3)->SetStimCode(uint8_t(c.Code));
        // Set before the window is built, so that the first click below meets a page opened
        // directly rather than one reached from another step.
        Record().SetCurrentStep(3);
        TfmParams &form = Open();
        QTabBar *tabs = form.pgTestSettings->tabBar();
        // Clicks the page's tab and then the first tab again, so each call starts and ends on the
        // step controls. A failed ASSERT in here ends this call alone.
        const auto click = [&](const char *Name) {
            QWidget *page = form.pgTestSettings->findChild<QWidget *>(QLatin1String(Name));
            // Looked up on every call, because pages change position as steps with other codes are
            // shown.
            const int index = form.pgTestSettings->indexOf(page);
            ASSERT_TRUE(ClickVisible(tabs, tabs->tabRect(index).center())) << Name;
            EXPECT_EQ(form.pgTestSettings->currentWidget(), page) << Name;
            ASSERT_TRUE(ClickVisible(tabs, tabs->tabRect(0).center()));
            EXPECT_EQ(form.pgTestSettings->currentWidget(), form.tsStepControls) << Name;
        };
        // Opened on the step, after a monitor step, and back on the step.
        click(c.Page);
        // A monitor step brings its own page to the front position, so the return to step 3 has to
        // rearrange the tabs once more.
        ClickStep(1);
        click("tsScreenStim");
        ClickStep(3);
        click(c.Page);
    }
}

TEST_F(EditorWindowTest, AStepOnADeviceOfNoItemTakesTheLastItem)
{
    // Only enabled devices and the current step's are listed.
    GeneralData().StimDevs->GetDev(kAcoustic)->Enabled = false;
    // Step 2 gets the disabled device while step 1 is the current one, so the list built on
    // opening leaves that device out.
    Record().GetStep(2)->SetStimDevice(kAcoustic);
    TfmParams &form = Open();
    // The rest of the test rests on the device being absent, so it stops here otherwise.
    ASSERT_EQ(form.cbStimDev->findData(int(kAcoustic)), -1);
    ClickStep(2);
    EXPECT_EQ(form.cbStimDev->currentIndex(), form.cbStimDev->count() - 1);
    // The step takes over the device of the item shown, so choosing such a step changes the
    // record.
    EXPECT_EQ(Record().GetStep(2)->StimDevice(), form.cbStimDev->currentData().toInt());

    // A disabled device of the step shown first is still listed and selected.
    Record().GetStep(1)->SetStimDevice(kAcoustic);
    // With the step current before opening, its device is part of the list from the start.
    Record().SetCurrentStep(1);
    TfmParams &again = Open();
    EXPECT_EQ(again.cbStimDev->currentData().toInt(), int(kAcoustic));
}

TEST_F(EditorWindowTest, SavingAsksAndWritesOnlyOnYes)
{
    const QString program = BaseFile(QStringLiteral("editor.rpp"));
    const QString step = BaseFile(QStringLiteral("editor_1.rpt"));
    // Returns the whole file, or an empty array if it cannot be opened.
    const auto bytes = [](const QString &Path) {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray programBefore = bytes(program);
    const QByteArray stepBefore = bytes(step);
    // Also reveals a file that was rewritten with the same bytes.
    const QDateTime stepTime = QFileInfo(step).lastModified();

    TfmParams &form = Open();
    // One answer for the one question expected; with No, neither file may be touched.
    Answer({mrNo});
    form.btnSaveStep->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Replace program files with current settings?")});
    EXPECT_EQ(bytes(program), programBefore);
    EXPECT_EQ(bytes(step), stepBefore);
    EXPECT_EQ(QFileInfo(step).lastModified(), stepTime);

    // Yes answers the question, and OK closes the notice that the program was saved.
    Answer({mrYes, mrOk});
    form.btnSaveStep->click();
    // Holds just the messages of the second attempt; the question from the first is no longer in
    // it.
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Replace program files with current settings?"),
                                       QStringLiteral("Program saved.")}));
    // Nothing was edited in the window, yet saving after Yes changes the contents of both files.
    EXPECT_NE(bytes(program), programBefore);
    EXPECT_NE(bytes(step), stepBefore);
}

TEST_F(EditorWindowTest, SavingRefusesAReadOnlyProgramAndAnEmptyClass)
{
    TfmParams &form = Open();
    // Both obstacles are set up at once, an empty class and a read-only program. The single
    // message shows that read-only is checked first.
    form.cbClass->setEditText(QString());
    Record().ReadOnly = true;
    form.btnSaveStep->click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("It is not allowed to save a read-only program back to disk.")});

    // With that obstacle gone, the empty class is what stops the save.
    Record().ReadOnly = false;
    Answer({mrOk});
    form.btnSaveStep->click();
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Examination \"Class\" (right top corner) must be set before save!")});
}

TEST_F(EditorWindowTest, LeavingTheClassStoresItWithBothMarks)
{
    TfmParams &form = Open();
    form.cbClass->setFocus();
    form.cbClass->setEditText(QStringLiteral("Free class"));
    // The class is stored when its box loses the focus, not while the text changes, so the focus
    // is moved to the step list.
    form.lbTests->setFocus();
    EXPECT_EQ(Record().CheckClass, QStringLiteral("Free class"));
    EXPECT_TRUE(Record().Modified);
    // The record and the window keep separate marks for a change, and both have to be set.
    EXPECT_TRUE(form.FChanged);
}

TEST_F(EditorWindowTest, AppendingAGroupNeedsASpareStep)
{
    TfmParams &form = Open();
    // Group 1 holds steps 1 and 2, and group 2 holds step 3 alone. Group 1 is therefore the one
    // that can give a step away, and its step 2 becomes the first of group 3.
    form.miAppGroup->trigger();
    ASSERT_EQ(Record().GetGroupCount(), 3);
    EXPECT_EQ(Record().GetGroup(3)->StepNo[0], 2) << "the last step of the last group with more than one";
    EXPECT_EQ(Record().GetGroup(1)->StepCount, 1);
    EXPECT_EQ(Record().CurrentGroup, 3);
    EXPECT_EQ(form.lbGrps->count(), 3);
    EXPECT_TRUE(Messages().isEmpty());

    // Now three groups hold one step each. Taking one would leave a group empty, so the request is
    // refused with a message.
    form.miAppGroup->trigger();
    EXPECT_EQ(Record().GetGroupCount(), 3);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No free step found to use as group master.")});
}

TEST_F(EditorWindowTest, DeletingGroupsAndAnEmptyGroupBlockClosing)
{
    TfmParams &form = Open();
    form.miDelGroup->trigger();
    ASSERT_EQ(Record().GetGroupCount(), 1);
    // Deleting one group clears the group number of all three steps, not just those of the deleted
    // group.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(Record().GetStep(n)->GroupNo(), -1) << n;
    // The last group has to stay, so the count remains 1.
    form.miDelGroup->trigger();
    EXPECT_EQ(Record().GetGroupCount(), 1);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("At least one group must exist, cannot delete!")});

    // A second group left empty by the assignment keeps the window open.
    form.miAppGroup->trigger();
    ASSERT_EQ(Record().GetGroupCount(), 1) << "no group holds a spare step";
    // Added directly to the record, since the menu action cannot do it without a spare step;
    // RefreshAll then brings the window up to date.
    Record().AddGroup(QString(), -1);
    form.RefreshAll();
    form.pcParams->setCurrentWidget(form.tsAssign);
    // Column 0 and row 0 hold headings, so entries start at 1. Row 1 gets steps 1, 2 and 3, and
    // row 2 stays blank, which leaves group 2 empty.
    for (int c = 1; c < form.sgGroups->columnCount(); ++c) {
        form.sgGroups->setItem(1, c, new QTableWidgetItem(c <= 3 ? QString::number(c) : QString()));
        form.sgGroups->setItem(2, c, new QTableWidgetItem(QString()));
    }
    form.btnProcess->click();
    EXPECT_TRUE(form.FGroupsIncomplete);
    Answer({mrOk});
    form.btnClose->click();
    // Tries the other way out of the dialog too; neither the button nor reject may close the
    // window while the assignment is incomplete.
    form.reject();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Assign steps to analysis groups first!"),
                                       QStringLiteral("You must first correctly assign steps to analysis groups!")}));

    // Moves step 3 from group 1 to group 2. The table owns its items, and setItem deletes the one
    // it replaces.
    form.sgGroups->setItem(1, 3, new QTableWidgetItem(QString()));
    form.sgGroups->setItem(2, 1, new QTableWidgetItem(QStringLiteral("3")));
    form.btnProcess->click();
    EXPECT_FALSE(form.FGroupsIncomplete);
    form.btnClose->click();
    // Closing through the button ends the dialog as accepted once each group has a step.
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(EditorWindowTest, AssignmentTakesEachStepOnceAndPutsTheRestIntoGroupOne)
{
    TfmParams &form = Open();
    form.pcParams->setCurrentWidget(form.tsAssign);
    // One heading column plus one column for each of the three steps.
    ASSERT_EQ(form.sgGroups->columnCount(), 4);
    EXPECT_EQ(form.sgGroups->item(0, 1)->text(), QStringLiteral("GS1"));
    EXPECT_EQ(form.sgGroups->item(2, 0)->text(), QStringLiteral("GRP2"));
    EXPECT_EQ(form.sgGroups->item(1, 2)->text(), QStringLiteral("2"));
    // Row 1 names step 2 before step 1, row 2 names step 1 again, and step 3 is named nowhere.
    const char *rows[2][3] = {{"2", "1", ""}, {"1", "", ""}};
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 3; ++c)
            form.sgGroups->setItem(g + 1, c + 1, new QTableWidgetItem(QLatin1String(rows[g][c])));
    form.btnProcess->click();
    EXPECT_EQ(Record().GetStep(1)->GroupNo(), 1);
    EXPECT_EQ(Record().GetStep(2)->GroupNo(), 1);
    // The first step entered for a group becomes its master, so the order within a row matters: 2
    // comes before 1.
    EXPECT_EQ(Record().GetGroup(1)->MasterStep, 2);
    EXPECT_EQ(Record().GetStep(3)->GroupNo(), 1) << "a step entered nowhere joins group 1";
    EXPECT_TRUE(form.FGroupsIncomplete) << "group 2 only named a step already taken";
    EXPECT_EQ(Record().CurrentGroup, 1);
}

TEST_F(EditorWindowTest, LockedAndViewOnlyDisableEveryEditingControl)
{
    const struct
    {
        bool Lock;
        bool ViewOnly;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto &c : cases) {
        // Lives for one pass of the loop, so a lock set here does not carry over into the next
        // case.
        TScopedProgramSwitches switches({.LockedMode = c.Lock});
        TfmParams &form = Open(c.ViewOnly);
        // The braces need one common pointer type, hence the casts for the last three controls.
        for (QWidget *w : {form.tsStepControls,
                           form.tsScreenStim,
                           form.tsGanzfeld,
                           form.tsG380,
                           form.tsAEP,
                           form.tsFlash,
                           form.tsExtDevices,
                           form.tsPattHH,
                           form.tsSEP,
                           form.tsNidlux,
                           form.tsPrintCtrls,
                           form.tsPointsValues,
                           form.tsCalcCurves,
                           form.tsSplit,
                           form.tsVOP,
                           form.tsAssign,
                           form.tsAutomat,
                           form.tsPatParams,
                           static_cast<QWidget *>(form.gbGroupId),
                           static_cast<QWidget *>(form.cbClass),
                           static_cast<QWidget *>(form.btnCallAmpl)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString() << c.Lock << c.ViewOnly;
        // The two states differ here: a lock hides the save button, while view only leaves it
        // visible but disabled.
        EXPECT_EQ(form.btnSaveStep->isVisibleTo(&form), !c.Lock);
        EXPECT_FALSE(form.btnSaveStep->isEnabled());
        EXPECT_EQ(form.lbGrps->contextMenuPolicy(), Qt::NoContextMenu);
        // Triggered directly, because removing the context menu alone would not prove that the
        // action is blocked. Both groups must still be there.
        form.miDelGroup->trigger();
        EXPECT_EQ(Record().GetGroupCount(), 2);

        // Navigation stays.
        EXPECT_TRUE(form.lbTests->isEnabled());
        EXPECT_TRUE(form.btnClose->isEnabled());
        // Choosing a step and turning pages must keep working in both states, as they change no
        // settings.
        ClickStep(3);
        EXPECT_EQ(Record().CurrentStep, 3);
        form.pcParams->setCurrentWidget(form.tsGrpParams);
        EXPECT_EQ(form.pcParams->currentWidget(), form.tsGrpParams);
        // The record is shared by all passes, so the current step is put back for the next one.
        ClickStep(1);
    }
}

TEST_F(EditorWindowTest, AnEmptyProgramOpensWithoutStepPages)
{
    Record().ClearSteps();
    // Steps count from 1, so 0 stands for no current step, and opening the window must cope
    // without one.
    Record().CurrentStep = 0;
    TfmParams &form = Open();
    EXPECT_EQ(form.lbTests->count(), 0);
    // With no step there is no stimulus code to choose a page by, so just the step controls
    // remain, disabled and with empty entries.
    EXPECT_EQ(VisibleTabs(*form.pgTestSettings), QStringList{QStringLiteral("tsStepControls")});
    EXPECT_FALSE(form.paStepCtrls->isEnabled());
    EXPECT_EQ(form.edSShort->text(), QString());
}
