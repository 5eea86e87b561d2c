// The menus, pop-ups and small controls of the analysis window, offscreen on records built in
// memory: the setup commands, the reference view, the help commands, the curve-plot and map
// pop-ups, the colour legends, the orientation labels, the channel name, resizing and F1.

#include "analysis_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/dialogs/program_start.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/analysis/col_range_form.h"
#include "mfcommon/windows/analysis/ed_chan_form.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Returns a copy of the texts, so a list taken before the box is refilled can be compared with the
// one after.
QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// The menu must already be open. The item is clicked at its place in the menu, and the wait for
// the menu to close shows that the click was taken. Failures are fatal in this helper alone, so
// callers wrap it in ASSERT_NO_FATAL_FAILURE.
void ClickMenuItem(QMenu *Menu, QAction *Item)
{
    ASSERT_TRUE(Menu->isVisible()) << Menu->objectName().toStdString();
    ASSERT_TRUE(Item->isVisible() && Item->isEnabled()) << Item->objectName().toStdString();
    const QRect r = Menu->actionGeometry(Item);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(Menu, Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Menu->isVisible(); }));
}

// Fixture for the menus. Its helpers open menus and pop-ups with real events and click their
// items, and the tests then read the state of the window, the record or the ini.
class AnalysisMenus : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        // Mode 0 starts the window with area-normalised output, and the N2 analysis starts off.
        // The tests build on both: "Normalized" is checked at first and the N2 entries are
        // missing.
        Ini().WriteInteger("Presets", "NormalizedStartMode", 0); // area-normalised
        Ini().WriteBool("Controls", "ERG_N2", false);
    }
    void TearDown() override
    {
        form.reset();
        // The legend table is shared and outlives the window, and tests here change it through the
        // ini. It is read again without an ini, so the ranges of one test do not reach the next.
        ReadColorLegendRanges(nullptr);
        AnalysisFixture::TearDown();
    }
    // Replaces any window opened before, which is how a test runs through several records.
    // Pointers into the earlier window end with it.
    void Open(std::unique_ptr<TScanData> Data)
    {
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        form->StartSelectorState = 2;
        form->SetData(std::move(Data));
        form->resize(1280, 1024);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->DisplayCheck(false);
    }
    void ClickTab(QWidget *Page)
    {
        QTabBar *bar = form->pcView->tabBar();
        ASSERT_TRUE(ClickVisible(bar, bar->tabRect(form->pcView->indexOf(Page)).center()));
    }
    // Opens a menu of the menu bar with a click on its title.
    void OpenMenu(QMenu *Menu)
    {
        QMenuBar *bar = form->menuBar();
        // The title is found through the menu's own action, whose rectangle in the bar is the
        // place to click.
        ASSERT_TRUE(ClickVisible(bar, bar->actionGeometry(Menu->menuAction()).center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Menu->isVisible(); }));
    }
    // Opens a pop-up menu with the context-menu event a right click gives.
    void OpenPopup(QWidget *Control, QMenu *Menu)
    {
        const QPoint at = Control->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Control->mapToGlobal(at));
        // sendEvent delivers the event at once and returns when it has been handled. The test can
        // go on to the wait because the handler shows the menu without blocking.
        QApplication::sendEvent(Control, &event);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Menu->isVisible(); }));
    }
    void PopupCommand(QWidget *Control, QMenu *Menu, QAction *Item)
    {
        // Each step returns on its own failure, so the macro keeps the click from going to a menu
        // that never opened.
        ASSERT_NO_FATAL_FAILURE(OpenPopup(Control, Menu));
        ASSERT_NO_FATAL_FAILURE(ClickMenuItem(Menu, Item));
    }
    QAction *Item(QMenu *Menu, const char *Name)
    {
        // Looks the item up by object name, not by its text. The function returns a value, which
        // rules out ASSERT, so a missing name is recorded as a failure and gives null.
        for (QAction *a : Menu->actions())
            if (a->objectName() == QLatin1String(Name)) return a;
        ADD_FAILURE() << "no item " << Name;
        return nullptr;
    }
    // The record on show, not a fixed one: while the reference view is active this is the
    // reference record.
    TScanData &D() { return form->Data(); }

    std::unique_ptr<TfmAnalysis> form;
};

TEST_F(AnalysisMenus, AreaNormalisedOutputSwitchesScalesUnitsAndTotals)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_TRUE(form->miNormalized->isChecked());
    ASSERT_TRUE(form->miTotals->isEnabled() == false);
    // Triggers the command by object name. The item was checked at the start, so this first
    // trigger switches normalising off.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miNormalized"));
    EXPECT_FALSE(D().GetNormalized());
    EXPECT_TRUE(form->miTotals->isEnabled());
    // The scale turns volts into the unit shown: 1e6 for µV. Below, the normalised output uses 1e9
    // for nV/deg², while kind 17 has 1e9 in both modes.
    EXPECT_DOUBLE_EQ(form->KindScale[0], 1e6);
    EXPECT_EQ(form->KindUnit[0], QString::fromUtf8("µV"));
    EXPECT_DOUBLE_EQ(form->KindScale[3], 1000);
    EXPECT_DOUBLE_EQ(form->KindScale[17], 1e9);
    // Totals are switched on here so that the second normalising has something to clear. The
    // checks at the end show it cleared in the menu item, in the record and in the status text.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miTotals"));
    EXPECT_TRUE(D().GetGroupTotals());
    EXPECT_EQ(form->stTotals->text(), "Vals: Totals");

    ASSERT_TRUE(TriggerAction(form->menuBar(), "miNormalized"));
    EXPECT_TRUE(D().GetNormalized());
    EXPECT_DOUBLE_EQ(form->KindScale[0], 1e9);
    EXPECT_EQ(form->KindUnit[0], QString::fromUtf8("nV/deg²"));
    EXPECT_DOUBLE_EQ(form->KindScale[17], 1e9);
    EXPECT_FALSE(form->miTotals->isChecked());
    EXPECT_FALSE(form->miTotals->isEnabled());
    EXPECT_FALSE(D().GetGroupTotals());
    EXPECT_EQ(form->stTotals->text(), "Vals: Averages");
}

TEST_F(AnalysisMenus, AnalysisMethodFollowsTheBoxAndTheN2Analysis)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    // Kept to show later that switching N2 on and off again leaves the box exactly as it was.
    const QStringList before = Items(form->cbAnalyse);
    ASSERT_FALSE(before.contains("Amplitude N2"));

    // N2 on: "Amplitude N2" and "Peak Time N2" behind their partners.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "CWaveAnalysis1"));
    const QStringList withN2 = Items(form->cbAnalyse);
    // indexOf gives -1 for a missing text. If both texts were missing, -1 would be compared with
    // 0, so that case fails as well.
    ASSERT_EQ(withN2.indexOf("Amplitude N2"), withN2.indexOf("Amplitude N1") + 1);
    ASSERT_EQ(withN2.indexOf("Peak Time N2"), withN2.indexOf("Peak Time P1") + 1);

    // The menu is rebuilt as radio items, one per entry, the current one checked.
    ASSERT_NO_FATAL_FAILURE(OpenMenu(form->mnAnalysis));
    // Fetched after opening, because opening rebuilds the menu and earlier action pointers cannot
    // be relied on.
    QList<QAction *> kinds = form->mnAnalysis->actions();
    ASSERT_EQ(kinds.size(), withN2.size());
    for (int i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i]->text(), withN2[i]);
        // Each item carries its index in the box, which ties a click in the menu to the entry it
        // selects.
        EXPECT_EQ(kinds[i]->data().toInt(), i);
        EXPECT_EQ(kinds[i]->isChecked(), i == form->cbAnalyse->currentIndex());
    }
    ASSERT_NO_FATAL_FAILURE(ClickMenuItem(form->mnAnalysis, kinds[withN2.indexOf("Amplitude N2")]));
    EXPECT_EQ(form->cbAnalyse->currentText(), "Amplitude N2");
    EXPECT_EQ(D().GetAnalyseKind(), 2);

    // N2 off: the box as before, the removed selection falls back to the first entry.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "CWaveAnalysis1"));
    EXPECT_EQ(Items(form->cbAnalyse), before);
    // "Amplitude N2" was selected when its entry went away. Both the box and the record must move
    // to entry 0, so that they do not disagree.
    EXPECT_EQ(form->cbAnalyse->currentIndex(), 0);
    EXPECT_EQ(D().GetAnalyseKind(), 0);
    ASSERT_NO_FATAL_FAILURE(OpenMenu(form->mnAnalysis));
    EXPECT_EQ(form->mnAnalysis->actions().size(), before.size());
    EXPECT_TRUE(form->mnAnalysis->actions().first()->isChecked());
    // No item is clicked this time, so the menu has to be closed by hand.
    form->mnAnalysis->hide();
}

TEST_F(AnalysisMenus, AutoMarkAllAsksThenClearsEveryManualMarkerOfTheChannel)
{
    // The bit mask selects channels 1 and 2. The second channel is there to show that auto-marking
    // stays within the current one.
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 0b11)));
    // The first, a middle and the last of the 61 segments, so a loop that misses either end would
    // be noticed.
    for (int s : {1, 30, 61})
        D().SetCombMarkersManual(1, s, true);
    D().SetGroupMarkersManual(1, 3, true);
    D().SetGroupMarkersManual(2, 3, true);
    {
        // The responder answers the message box with the given button and records the request. The
        // block ends its life before the next one is set up with another answer.
        TRecordingResponder answers({mrCancel});
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miAutoMarkAll"));
        ASSERT_EQ(answers.Requests().size(), 1);
        EXPECT_EQ(answers.Requests()[0].Text,
                  "\"Auto-marking\" discards all your manual modified peak times.\rContinue?");
        EXPECT_EQ(answers.Requests()[0].Buttons, unsigned(mbOK | mbCancel));
        // Cancel must leave the markers alone; checking one of them is enough before the second
        // run clears them.
        EXPECT_TRUE(D().CombHasManualMarkers(1, 30));
    }
    TRecordingResponder answers({mrOk});
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miAutoMarkAll"));
    for (int s : {1, 30, 61})
        EXPECT_FALSE(D().CombHasManualMarkers(1, s)) << s;
    EXPECT_FALSE(D().GroupHasManualMarkers(1, 3));
    EXPECT_TRUE(D().GroupHasManualMarkers(2, 3)); // another channel keeps its own
}

TEST_F(AnalysisMenus, ShowReferenceRecordOnlyUsesASlotOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 0b11)));
    // Kept as a plain pointer because the test compares identities: the window has to bring back
    // this very record, not an equal one.
    TScanData *current = &D();
    // Without a reference the item does nothing but stay chosen: the current record shows.
    form->miReferenceOnly->setEnabled(true);
    form->miReferenceOnly->setChecked(true);
    // The item is set and its handler called directly, with the item as sender, to reach the case
    // in which no reference is loaded.
    form->miRelToNormClick(form->miReferenceOnly);
    EXPECT_EQ(&D(), current);
    EXPECT_FALSE(form->ReferenceShown());
    EXPECT_TRUE(form->btnMeas->isEnabled());

    // A preview keeps the record it was taken for; a reference is loaded over it.
    auto kept = Record(0x1101, 0b11);
    // The plain pointers are taken before the move, since the unique_ptr is empty afterwards and
    // the window owns the record.
    TScanData *keptRecord = kept.get();
    form->SetKeptData(std::move(kept));
    form->PreviewMode = true;
    auto ref = Record(0x1101, 0b11);
    TScanData *reference = ref.get();
    form->SetRefData(std::move(ref));
    form->DisplayCheck(false);
    // Channel 2 is chosen before the switch, so the checks below show that the reference opens on
    // the channel in use and not on the first.
    form->SetDataChannel(2);
    ASSERT_TRUE(form->miReferenceOnly->isEnabled());
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miReferenceOnly"));
    EXPECT_TRUE(form->ReferenceShown());
    EXPECT_EQ(&D(), reference);
    // Three records are now held apart: the reference on show, the current one behind it and the
    // one kept for the preview. None may take the slot of another.
    EXPECT_EQ(form->RecordBehindReference(), current);
    EXPECT_EQ(form->KeptData(), keptRecord);
    EXPECT_EQ(form->GetCurrentChannel(), 2);
    EXPECT_EQ(D().CurrentChannel, 2);
    EXPECT_TRUE(form->windowTitle().contains("View Of Reference Record")) << form->windowTitle().toStdString();
    // While the reference is on show, the controls for measuring, saving, loading, filtering and
    // renaming are off, so they cannot act on it in place of the current record.
    for (QWidget *control :
         std::initializer_list<QWidget *>{form->btnMeas, form->btnSave, form->btnLoad, form->btnDBServices,
                                          form->tvFilters, form->btnResetAll, form->edChanName})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    for (QAction *item :
         {form->miMeasure, form->miNew, form->miSave, form->miLoad, form->miDBMaintenance, form->miChannelsFormula})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_FALSE(form->mnFilters->isEnabled());
    // Choosing it again keeps the reference on show.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miReferenceOnly"));
    EXPECT_EQ(&D(), reference);
    // Unsaved changes are those of the record behind the reference.
    current->Modified = true;
    {
        TRecordingResponder answers({mrNo});
        // The question is asked although the flag was set on the hidden record. With the answer
        // No, AskSaveChanged returns false.
        EXPECT_FALSE(form->AskSaveChanged());
        EXPECT_EQ(answers.Texts(), QStringList{"Data has been changed!.\rSave first?"});
    }

    // Any other view brings the current record back, and the preview keeps its record.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miRelReference"));
    EXPECT_FALSE(form->ReferenceShown());
    EXPECT_EQ(&D(), current);
    // The reference goes back to its own slot and is not used up, so it can be shown again.
    EXPECT_EQ(form->RefData(), reference);
    EXPECT_EQ(form->KeptData(), keptRecord);
    EXPECT_TRUE(form->miRelReference->isChecked()); // the reference views stay chosen in their mode
    EXPECT_TRUE(form->btnMeas->isEnabled());
    EXPECT_TRUE(form->edChanName->isEnabled());
    // Leaving the reference view gives back what that view had locked. The formula item has a
    // second reason to be off, the preview mode, and so stays disabled.
    EXPECT_TRUE(form->miChannelsFormula->isEnabled() == false); // still a preview
}

TEST_F(AnalysisMenus, ViewItemsAreOneRadioGroup)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ASSERT_TRUE(form->agRelative->isExclusive());
    EXPECT_TRUE(form->miRelNormal->isChecked());
    EXPECT_FALSE(form->miNormalRefOff->isVisible());
    // Written after the window was opened, so the value can only reach the legend when the command
    // below reads the ini again.
    Ini().WriteInteger("ColLeg", "R1", 10);
    ClickTab(form->ts2D);
    // A click on the chosen item leaves it chosen; the legend takes the ranges of the ini.
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miRelNormal"));
    EXPECT_TRUE(form->miRelNormal->isChecked());
    EXPECT_TRUE(form->windowTitle().endsWith(" - 2D Relative To Internal Normal")) << form->windowTitle().toStdString();
    // The ini holds percent and the table fractions: 10 becomes 0.10.
    EXPECT_DOUBLE_EQ(LegendColorTable()[1].Position, 0.10);
    // Counting the whole group shows that exactly one item is chosen, which the check of a single
    // item could not.
    int checked = 0;
    for (QAction *item : form->agRelative->actions())
        checked += item->isChecked();
    EXPECT_EQ(checked, 1);
}

TEST_F(AnalysisMenus, HelpDocumentsOpenAsFilesAndNoIniTextRuns)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    QStringList opened;
    bool openerAnswer = true;
    // Stands in for the system's file opener, so the test starts no real program. It notes the
    // path and returns openerAnswer, which is captured by reference, so a later change makes the
    // same opener report a failure.
    TScopedShellOpener opener([&](const QUrl &Url) {
        opened << Url.toLocalFile();
        return openerAnswer;
    });
    const QString docs = Path("program/docs");
    {
        TRecordingResponder boxes;
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miManual"));
        EXPECT_EQ(boxes.Texts(), QStringList{"Cannot find:" + GetAppDir() + "docs/Manual"});
        EXPECT_EQ(boxes.Requests()[0].Type, TMsgDlgType::mtError);
        EXPECT_TRUE(opened.isEmpty());
        // A failed search must not be stored, or the document would not be looked for again once
        // it exists.
        EXPECT_FALSE(Ini().ValueExists("Docs", "Manual"));
    }
    // The first extension found, whatever its case; its path is kept and used from then on.
    const QString text = docs + "/MANUAL.TXT";
    WriteText(text, "manual");
    {
        TRecordingResponder boxes;
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miManual"));
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(opened, QStringList{text});
        EXPECT_EQ(Ini().ReadString("Docs", "Manual", ""), text);
    }
    // A second candidate appears, but the path stored by the first success is used without a new
    // search.
    WriteText(docs + "/Manual.hlp", "help");
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miManual"));
    EXPECT_EQ(opened.last(), text);

    // An older value with "start" names a file; the rest of it is never a command.
    const QString odd = Path("program/x.txt & calc");
    WriteText(odd, "x");
    // The leading "start" is dropped and the whole rest, "x.txt & calc", is taken as one file name
    // in the program folder. A file of exactly that name exists, so opening it shows that nothing
    // was split at the "&". The ini then holds the full path.
    Ini().WriteString("Docs", "Whatsnew", "start x.txt & calc");
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miWhatsNew"));
    EXPECT_EQ(opened.last(), odd);
    EXPECT_EQ(Ini().ReadString("Docs", "Whatsnew", ""), odd);
    {
        openerAnswer = false;
        TRecordingResponder boxes;
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miWhatsNew"));
        // The file exists here and the opener reports the failure, which gives a message other
        // than the one for a missing document.
        EXPECT_EQ(boxes.Texts(), QStringList{"Cannot execute:" + odd});
        openerAnswer = true;
    }
    // The built-in Windows help names no document here.
    {
        TRecordingResponder boxes;
        const int before = int(opened.size());
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miUsingWindows"));
        EXPECT_EQ(boxes.Texts(), QStringList{"Windows Manual not found!"});
        // The default text is written to the ini even though nothing was opened, so the entry is
        // there to be edited.
        EXPECT_EQ(Ini().ReadString("Help", "Windows", ""), "winhelp windows.hlp");
        EXPECT_EQ(opened.size(), before);
        Ini().WriteString("Help", "Windows", text);
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miUsingWindows"));
        // The same responder is still in place, so a count of 1 means that the second call brought
        // no further message.
        EXPECT_EQ(boxes.Texts().size(), 1);
        EXPECT_EQ(opened.last(), text);
    }
}

TEST_F(AnalysisMenus, CalculatorFromThePathOrItsMessage)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    const QString bin = Path("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // The search path is cut down to one empty folder, so a calculator installed on the test
    // machine cannot be found. The guard puts the old value back at the end of the test.
    TEnvGuard path("PATH", QFile::encodeName(bin));
    {
        TRecordingResponder boxes;
        ASSERT_TRUE(TriggerAction(form->menuBar(), "miCalculator"));
        EXPECT_EQ(boxes.Texts(), QStringList{"Calculator not found!"});
        // The window must be usable again after either outcome, so this is checked for the failed
        // start as well as for the successful run.
        EXPECT_TRUE(form->isEnabled());
    }
    // A calculator found on the path runs with its own name and no arguments.
    const QString marker = Path("ran.txt");
    const QString script = bin + "/xcalc";
    WriteBytes(script, QByteArray("#!/bin/sh\necho \"$#\" > '") + QFile::encodeName(marker) + "'\n");
    SetFileMode(script, 0700);
    TRecordingResponder boxes;
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miCalculator"));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    // Read without any wait, so the command must not return before the program has ended. "0"
    // means that it was called without arguments.
    EXPECT_EQ(ReadBytes(marker).trimmed(), "0");
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(AnalysisMenus, ScopePopupZoomGridMarkersAndDsp)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ClickTab(form->tsPlots);
    QMenu *menu = form->ScopePopup;
    ASSERT_NO_FATAL_FAILURE(OpenPopup(form->scPlots, menu));
    // The checks of this menu are set when it opens, for the plot it opens on. That is why the
    // test opens it again to see the effect of a command.
    EXPECT_TRUE(Item(menu, "Z100")->isChecked());
    EXPECT_TRUE(Item(menu, "ZLines")->isChecked());
    EXPECT_TRUE(form->miAutomatic->isChecked());
    for (const char *name : {"AMarker", "BMarker", "CMarker"})
        EXPECT_FALSE(Item(menu, name)->isChecked()) << name;
    EXPECT_FALSE(Item(menu, "CMarker")->isEnabled()); // no N2 analysis
    ASSERT_NO_FATAL_FAILURE(ClickMenuItem(menu, Item(menu, "Z200")));
    EXPECT_FLOAT_EQ(form->PlotsZoom, 2);
    ASSERT_NO_FATAL_FAILURE(PopupCommand(form->scPlots, menu, Item(menu, "ZDots")));
    EXPECT_TRUE(form->scPlots->GridEnabled());
    EXPECT_EQ(form->scPlots->GridStyle(), gsDots);
    ASSERT_NO_FATAL_FAILURE(PopupCommand(form->scPlots, menu, Item(menu, "BMarker")));
    // Choosing a marker by hand ends the automatic choice; the two exclude each other in the menu.
    EXPECT_EQ(form->PlotsDragMarker, 2);
    EXPECT_FALSE(form->miAutomatic->isChecked());
    ASSERT_NO_FATAL_FAILURE(OpenPopup(form->scPlots, menu));
    EXPECT_TRUE(Item(menu, "Z200")->isChecked());
    EXPECT_TRUE(Item(menu, "ZDots")->isChecked());
    EXPECT_TRUE(Item(menu, "BMarker")->isChecked());
    EXPECT_FALSE(Item(menu, "AMarker")->isChecked());
    QStringList names;
    double rate = 0;
    {
        // Takes the place of the dialog's modal loop: the code looks at the dialog while it exists
        // and returns its result. Any other dialog is rejected and leaves the list empty, which
        // the size check below reports.
        TScopedModalRunner runner([&](QDialog &Dialog) {
            auto *dsp = qobject_cast<TfmDspProz *>(&Dialog);
            if (!dsp) return int(QDialog::Rejected);
            for (int i = 0; i < dsp->CurveCount; ++i)
                names << dsp->Curves[size_t(i)].Name;
            rate = dsp->SampleRate;
            return int(QDialog::Accepted);
        });
        ASSERT_NO_FATAL_FAILURE(ClickMenuItem(menu, Item(menu, "ZRunDSP1")));
    }
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[0], "Curve");
    EXPECT_EQ(names[1], "Sum");
    // The dialog works with a rate and the record stores a sample period, so one is the inverse of
    // the other.
    EXPECT_NEAR(rate, 1.0 / D().RawData().GetSamplePeriod(), 1e-6);

    // The groups page has its own zoom; the grid belongs to the plot that opened the menu.
    ClickTab(form->tsGrps);
    ASSERT_NO_FATAL_FAILURE(OpenPopup(form->scGrps, menu));
    // The same menu object now shows 100% and lines again, although the plots page was left at
    // 200% with dots.
    EXPECT_TRUE(Item(menu, "Z100")->isChecked());
    EXPECT_TRUE(Item(menu, "ZLines")->isChecked());
    EXPECT_TRUE(Item(menu, "AMarker")->isChecked()); // the groups page drags N1
    ASSERT_NO_FATAL_FAILURE(ClickMenuItem(menu, Item(menu, "Z500")));
    EXPECT_FLOAT_EQ(form->GroupsZoom, 5);
    EXPECT_FLOAT_EQ(form->PlotsZoom, 2);
    names.clear();
    {
        TScopedModalRunner runner([&](QDialog &Dialog) {
            if (auto *dsp = qobject_cast<TfmDspProz *>(&Dialog))
                for (int i = 0; i < dsp->CurveCount; ++i)
                    names << dsp->Curves[size_t(i)].Name;
            return int(QDialog::Accepted);
        });
        ASSERT_NO_FATAL_FAILURE(PopupCommand(form->scGrps, menu, Item(menu, "ZRunDSP1")));
    }
    // Needed because the loop below would pass without a single check on an empty list.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names)
        EXPECT_TRUE(name.startsWith("Group ")) << name.toStdString();
}

TEST_F(AnalysisMenus, FullScaleZoomOnlyOnTheRelativeThreeDPage)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    // Both maps share this pop-up, so which items are visible depends on the page and the view at
    // the time it opens.
    QMenu *menu = form->PopupMenu3D;
    ClickTab(form->ts2D);
    ASSERT_NO_FATAL_FAILURE(OpenPopup(form->cv2DComb, menu));
    EXPECT_FALSE(form->miFullScaleZoom->isVisible());
    menu->hide();
    ClickTab(form->ts3D);
    ASSERT_NO_FATAL_FAILURE(OpenPopup(form->cv3DComb, menu));
    EXPECT_TRUE(form->miFullScaleZoom->isVisible());
    EXPECT_FALSE(form->miRelative->isVisible());
    EXPECT_FALSE(form->miDifference->isVisible());
    ASSERT_NO_FATAL_FAILURE(ClickMenuItem(menu, form->miFullScaleZoom));
    EXPECT_TRUE(form->miFullScaleZoom->isChecked());
    // With the reference off the view is no longer relative, so the item must go away even on the
    // 3D page.
    form->miNormalRefOff->setChecked(true);
    ASSERT_NO_FATAL_FAILURE(OpenPopup(form->cv3DComb, menu));
    EXPECT_FALSE(form->miFullScaleZoom->isVisible());
    menu->hide();
}

TEST_F(AnalysisMenus, LegendDoubleClickWritesTheRanges)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    ClickTab(form->ts2D);
    int shown = 0;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto *range = qobject_cast<TfmColRange *>(&Dialog);
        if (!range) return int(QDialog::Rejected);
        ++shown;
        // The runner replaces the modal loop, so the dialog has to be shown and hidden by hand
        // around the input.
        range->show();
        for (int r = 1; r <= 4; ++r) {
            // The four limits become 13, 23, 33 and 43, in rising order. setText moves no focus,
            // so the exit handler is called directly to take over each value.
            range->edTo[size_t(r - 1)]->setText(QString::number(10 * r + 3));
            range->ed1Exit(r);
        }
        range->BitBtn1->click();
        range->hide();
        return range->result();
    });
    QTest::mouseDClick(form->cl2D, Qt::LeftButton, {}, form->cl2D->rect().center());
    ASSERT_EQ(shown, 1);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(Ini().ReadInteger("ColLeg", QString("R%1").arg(r), 0), 10 * r + 3) << r;
    // Range 2 was set to 23 percent, which the table holds as 0.23. The legend must have taken it
    // over without the window being opened again.
    EXPECT_DOUBLE_EQ(LegendColorTable()[2].Position, 0.23);
}

struct OrientationCase
{
    const char *Name;
    bool Mirrored;
    // In the order of TCombView::CornerLabels, since the test compares the entries index by index.
    std::array<const char *, 4> Corners;
};

TEST_F(AnalysisMenus, OrientationLabelsFollowTheEyeAndTheMirror)
{
    // A left eye is the mirror image of a right one, and the retina view swaps N and T once more:
    // "OS" in retina view therefore has the labels of "OD" in static perimetry. A name that tells
    // no eye, such as "C1", leaves the corners empty.
    const OrientationCase cases[] = {
        {"OD", false, {"N / S", "T / S", "N / I", "T / I"}},
        {"OD", true, {"T / S", "N / S", "T / I", "N / I"}},
        {"Left", false, {"T / S", "N / S", "T / I", "N / I"}},
        {"OS", true, {"N / S", "T / S", "N / I", "T / I"}},
        {"C1", false, {"", "", "", ""}},
        {"C1", true, {"", "", "", ""}},
    };
    for (const OrientationCase &c : cases) {
        auto data = Record(0x1101);
        // The name is set before Open, because the record then moves into the window and this
        // pointer is empty.
        data->RawData().SetChannelName(1, c.Name);
        ASSERT_NO_FATAL_FAILURE(Open(std::move(data)));
        ASSERT_TRUE(TriggerAction(form->menuBar(), c.Mirrored ? "miRetinaView" : "miStaticPerimetry"));
        for (TCombView *map : {form->cvPlots, form->cv2DComb, form->cv3DComb})
            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ(map->CornerLabels()[i], QString(c.Corners[i])) << c.Name << c.Mirrored << i;
        EXPECT_EQ(form->lbResView->text(), c.Mirrored ? "Result view: Retina view" : "Result view: Static perimetry");
        EXPECT_EQ(form->cvGrps->MirroredVertical(), c.Mirrored);
    }
}

TEST_F(AnalysisMenus, RenamingTheChannelMarksTheRecordChanged)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 0b11)));
    // Cleared first, so that the flag found below can only come from the typing.
    D().Modified = false;
    ASSERT_TRUE(ClickVisible(form->edChanName));
    form->edChanName->selectAll();
    QTest::keyClicks(form->edChanName, "OD right");
    // No Enter is pressed and the field still has the focus, so the name reaches the record while
    // it is typed. The reminder to save comes later, when the field is left.
    EXPECT_EQ(D().RawData().GetChannelRecord(1).Name, "OD right");
    EXPECT_TRUE(D().Modified);
    TRecordingResponder boxes;
    ASSERT_TRUE(ClickVisible(form->edDescTestResult));
    EXPECT_EQ(boxes.Texts(), QStringList{"Store check to save new channel name!"});
    // Unchanged, leaving says nothing.
    ASSERT_TRUE(ClickVisible(form->edChanName));
    ASSERT_TRUE(ClickVisible(form->edDescTestResult));
    // The responder still holds the first message, so a count of 1 means that leaving the
    // unchanged field brought no second one.
    EXPECT_EQ(boxes.Texts().size(), 1);
}

TEST_F(AnalysisMenus, ChannelFormulaDialogComputesAChannelAndShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101, 0b11)));
    D().Modified = false;
    int shown = 0;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto *dialog = qobject_cast<TfmEdChan *>(&Dialog);
        if (!dialog) return int(QDialog::Rejected);
        ++shown;
        dialog->show();
        // Rows count from 0 and channels from 1, so row 4 is channel 5. The record starts with
        // channels 1 and 2 alone, so channel 5 can only come from the formula.
        dialog->Rows[4].cbFormula->setEditText("E1-E2");
        dialog->btnOK->click();
        dialog->hide();
        return dialog->result();
    });
    ASSERT_TRUE(TriggerAction(form->menuBar(), "miChannelsFormula"));
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(D().RawData().IsChannelSelected(5));
    EXPECT_EQ(D().ChannelFormula[4], "E1-E2");
    EXPECT_TRUE(D().Modified);
    // The new channel becomes the current one both in the selector and in the record; the two must
    // agree.
    EXPECT_EQ(form->cbChanSelect->currentText(), "5");
    EXPECT_EQ(D().CurrentChannel, 5);
}

TEST_F(AnalysisMenus, ResizingBelowTheSmallestSizeSnapsBackAndF1AsksForHelp)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(0x1101)));
    form->showNormal();
    // Qt itself would hold the window to its minimum size. With that limit removed, the window's
    // own reaction to the resize is what gets tested.
    form->setMinimumSize(0, 0);
    form->resize(800, 600);
    // The snap back is a resize of its own that may arrive in a later round of events, so one pass
    // might not be enough.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    EXPECT_GE(form->width(), 1024);
    EXPECT_GE(form->height(), 768);

    TRecordingResponder boxes;
    // Far outside the screen, so that no control of the window lies under the pointer when F1 is
    // pressed.
    QCursor::setPos(-5000, -5000);
    form->activateWindow();
    form->cbAnalyse->setFocus();
    QTest::keyClick(form->cbAnalyse, Qt::Key_F1);
    EXPECT_EQ(boxes.Texts(), QStringList{"No help files found for this context!"});
}

} // namespace
