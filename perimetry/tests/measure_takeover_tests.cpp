/*
 * Applies stored examinations to the open acquisition window through ApplyExamSettings and checks
 * what the window takes over, what it refuses and which message boxes tell the operator. Stored
 * builds the examination from the window's current raw data and changes single values, so a box
 * can be traced to that change. Expectations read the controls, the raw data and the program's ini
 * file. Within a test the window lives on from case to case, so the rows of a table depend on
 * their order.
 */
#include "perimetry/tests/measure_fixture.h"

#include "common/testkit/click_visible.h"
#include "mfcommon/core/record/scan_stim_block.h"
#include "perimetry/record/scan_data.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace measuretest;

namespace {
// Compared character for character with the box text, so spelling and line break have to match
// what the window writes.
const QString kStimError = QStringLiteral("ERROR: Cannot setup the requestet Stimulator-Settings because:\r\n");

// Brings the window into a known state: first stimulator chosen, settings downloaded, no change
// pending, message list empty. The helpers use ASSERT macros, which leave just the helper itself;
// callers wrap them in ASSERT_NO_FATAL_FAILURE to stop the test as well.
class MeasureTakeOver : public MeasureFixture
{
protected:
    void SetUp() override
    {
        MeasureFixture::SetUp();
        Open();
        ASSERT_FALSE(ApplicationTerminated());
        // With the timer stopped, a download happens when a test calls MClockHdlr and cannot slip
        // in between a change and its check.
        Window->MClock->stop();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        QApplication::setActiveWindow(Window.get());
        // The operator's mode and stimulator, as a recording has them.
        ASSERT_TRUE(ChooseVisible(Window->rgModeSel, Window->rgModeSel->currentIndex()));
        ASSERT_TRUE(ChooseVisible(Window->cbDeviceSel, 0));
        ASSERT_EQ(Window->GetRawData().StimBlock.Device(), 0x0100);
        // The download leaves the stimulus settings in the raw data.
        Window->MClockHdlr();
        // Tests that later expect this flag to be set rely on it being clear here.
        ASSERT_FALSE(Window->SettingsChangedFlag());
        Messages.clear();
    }

    // A stored examination made with the window's settings as they are, changed by Change.
    std::unique_ptr<perimetry::TScanData> Stored(const std::function<void(perimetry::TScanRawData &)> &Change = {})
    {
        // The copy is taken at the moment of the call, so a record built after a mode or colour
        // change carries that change.
        auto record = std::make_unique<perimetry::TScanData>();
        record->RawData() = Window->GetRawData();
        record->Empty = false;
        // Calling an empty std::function would throw, hence the test for the default argument.
        if (Change) Change(record->RawData());
        return record;
    }

    void Enter(QWidget *Page)
    {
        QTabBar *bar = Window->pcSettings->tabBar();
        ASSERT_TRUE(ClickVisible(bar, bar->tabRect(Window->pcSettings->indexOf(Page)).center()));
    }

    // Empties the edit first and ends with Return, which makes QLineEdit report the editing as
    // finished. The text passes through its partial states, so this suits values whose beginnings
    // the edit accepts too.
    void TypeInto(QLineEdit *Edit, const QString &Text)
    {
        ASSERT_TRUE(ClickVisible(Edit));
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }

    QString Prog(const QString &Section, const QString &Key) { return ProgIni().ReadString(Section, Key, "<none>"); }
};

// Adds bit 0x8 to the mode code without touching its other bits, and gives a name that the window
// cannot find; the error box quotes that name.
void MissingUserMode(perimetry::TScanRawData &Raw)
{
    Raw.ModeRecord().Code |= 0x8;
    Raw.ModeRecord().Name = QStringLiteral("Gone");
}
} // namespace

TEST_F(MeasureTakeOver, AnEmptyOrEqualRecordShowsNothing)
{
    // Mode and device would raise two boxes in a filled record, as the "both" case below shows.
    // Silence here therefore comes from the Empty mark alone.
    auto empty = Stored([](perimetry::TScanRawData &Raw) {
        MissingUserMode(Raw);
        Raw.StimBlock.SetDevice(0x0400);
    });
    empty->Empty = true;
    Window->ApplyExamSettings(*empty);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();

    // The same settings, other channels: copied without a word.
    auto same = Stored([](perimetry::TScanRawData &Raw) {
        Raw.ChannelRecord(2).Name = QStringLiteral("R_Oz");
        Raw.ChannelRecord(2).VMax = 5e-5f;
        Raw.ChannelRecord(3).Selected = 0;
        Raw.ChannelRecord(4).Selected = 0;
    });
    Window->ApplyExamSettings(*same);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Window->TakeOverReport().isEmpty());
    // Channel n is bit n-1 of the mask: with channels 3 and 4 deselected, channels 1 and 2 remain,
    // which is binary 11.
    EXPECT_EQ(Window->GetRawData().GetChannelMask(), 0b11u);
    // Channel records count from 1 and the rows from 0, so record 2 appears in row 1 and record 3
    // in row 2.
    EXPECT_EQ(Window->ChannelRows().at(1).Name->text(), QStringLiteral("R_Oz"));
    EXPECT_EQ(Window->ChannelRows().at(1).Range->currentIndex(), 1);
    EXPECT_FALSE(Window->ChannelRows().at(2).Active->isChecked());
    // A null override cursor means that a wait cursor set during the takeover has been restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MeasureTakeOver, WhatCannotBeTakenIsReported)
{
    const struct
    {
        const char *Name;
        std::function<void(perimetry::TScanRawData &)> Change;
        // The expected boxes in the order in which they appear.
        QStringList Boxes;
    } cases[] = {
        {"user mode gone", MissingUserMode, {"ERROR: Cannot select the Op-Mode: Gone\r\nOK"}},
        {"device not offered",
         [](perimetry::TScanRawData &Raw) { Raw.StimBlock.SetDevice(0x0010); },
         {kStimError + "The following Stimulator is not running: SLO Rodenstock"}},
        {"no device row",
         [](perimetry::TScanRawData &Raw) { Raw.StimBlock.SetDevice(0x0400); },
         {kStimError + "Cannot found the the StimDev $0400"}},
        {"both",
         [](perimetry::TScanRawData &Raw) {
             // The stimulator's box comes before the mode's. The mode summary now ends in Fail,
             // while the missing mode alone ends in OK.
             MissingUserMode(Raw);
             Raw.StimBlock.SetDevice(0x0400);
         },
         {kStimError + "Cannot found the the StimDev $0400", "ERROR: Cannot select the Op-Mode: Gone\r\nFail"}},
        {"a level beyond the bars",
         [](perimetry::TScanRawData &Raw) { Raw.ArtifactLvl = 120; },
         {"Warning: Cannot Change Artifact-Level to 120%\r\nOK"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        // The record is made anew from the window for each row, so it differs from the window by
        // that row's change alone.
        Window->ApplyExamSettings(*Stored(c.Change));
        EXPECT_EQ(Messages, c.Boxes);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // A refused 120% is not cut down to the nearest possible level: both bars keep the 5 they
    // started with.
    EXPECT_EQ(Window->tbArtLvlMax->value(), 5);
    EXPECT_EQ(Window->tbArtLvlMin->value(), 5);
}

TEST_F(MeasureTakeOver, TheArtifactLevelIsTheSumOfBothBars)
{
    ASSERT_EQ(Window->tbArtLvlMax->value() + Window->tbArtLvlMin->value(), 10);
    ASSERT_TRUE(Window->cbChainArtLvls->isChecked());
    const QString section = Window->ModeSection();
    // Rows build on each other, starting from 5 and 5. Linked bars share the level, the upper one
    // taking the odd point: 7 gives 4 and 3. Unlinked, 26 after 10 and 10 leaves the lower bar at
    // 10 and puts 16 on the upper. 80 after 0 and 0 fills the upper bar to 50 and gives the
    // remaining 30 to the lower. The second 20 is silent because the window already has that
    // level.
    const struct
    {
        bool Linked;
        int Level;
        int Upper;
        int Lower;
        bool Reported;
    } cases[] = {{true, 10, 5, 5, false},   {true, 20, 10, 10, true}, {true, 20, 10, 10, false},
                 {false, 26, 16, 10, true}, {true, 7, 4, 3, true},    {false, 0, 0, 0, true},
                 {false, 80, 50, 30, true}};
    ASSERT_NO_FATAL_FAILURE(Enter(Window->tsRecord));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Level);
        // A click toggles the box, so it is clicked only when its state differs. After the row
        // with 7 the link is already off, and the next row needs no click.
        if (Window->cbChainArtLvls->isChecked() != c.Linked) {
            // On the box's square.
            ASSERT_TRUE(ClickVisible(Window->cbChainArtLvls, QPoint(8, Window->cbChainArtLvls->height() / 2)));
        }
        Messages.clear();
        Window->ApplyExamSettings(*Stored([&](perimetry::TScanRawData &Raw) { Raw.ArtifactLvl = c.Level; }));
        EXPECT_EQ(Window->tbArtLvlMax->value(), c.Upper);
        EXPECT_EQ(Window->tbArtLvlMin->value(), c.Lower);
        EXPECT_EQ(Window->GetRawData().ArtifactLvl, c.Level) << "the window keeps the sum, not twice it";
        // Unequal halves cannot stay linked: 4 and 3 drop the link, 10 and 10 keep it.
        EXPECT_EQ(Window->cbChainArtLvls->isChecked(), c.Upper == c.Lower && c.Linked);
        EXPECT_EQ(Prog(section, QStringLiteral("ArtifactLevelMax")), QString::number(c.Upper));
        EXPECT_EQ(Prog(section, QStringLiteral("ArtifactLevelMin")), QString::number(c.Lower));
        if (c.Reported) {
            EXPECT_EQ(Messages, QStringList{QStringLiteral("Change Artifact-Level to %1%\r\nOK").arg(c.Level)});
        } else {
            EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
        }
    }
}

TEST_F(MeasureTakeOver, AFixationSizeWithin0_6DegreesIsKept)
{
    ASSERT_NO_FATAL_FAILURE(Enter(Window->tsControls));
    ASSERT_NO_FATAL_FAILURE(TypeInto(Window->edVAngle, QStringLiteral("30")));
    ASSERT_FLOAT_EQ(Window->ViewAngle(), 30.0f);
    // Typed key by key, "2." would already be refused: the whole text at once, as pasted.
    Window->edFixSize->setText(QStringLiteral("2.1"));
    // setText emits textChanged but not textEdited; the direct call makes the window take 2.1
    // whichever of them its handler listens to.
    Window->edFixSizeChange();
    Messages.clear();
    // The edit left by one row is what the next is compared with. 4% of 30 degrees is 1.2, which
    // is 0.9 away from 2.1, so the edit changes and shows the rounded 1. The same record again is
    // 0.2 away from 1 and stays silent. The dot's 1.8 is 0.8 away from 1, so it becomes 2, and
    // type and size share one box.
    const struct
    {
        uint8_t Type; // stored type code: 1 cross, 2 dot
        uint8_t Size; // percent of the view angle, of half of it for a dot
        QString Edit;
        QStringList Boxes;
    } cases[] = {
        // 5 % of 30 degrees: 1.5, exactly 0.6 below 2.1.
        {1, 5, "2.1", {}},
        {1, 4, "1", {"Change Fix-Size to 1°\r\nOK"}},
        {1, 4, "1", {}},
        // A dot's 3 is 3 % of 60 degrees: 1.8.
        {2, 3, "2", {"Change Fixations-Type to Dot\r\nChange Fix-Size to 2°\r\nOK"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Size));
        Messages.clear();
        Window->ApplyExamSettings(*Stored([&](perimetry::TScanRawData &Raw) {
            Raw.Fixation.FixType = c.Type;
            Raw.Fixation.FixSize = c.Size;
        }));
        EXPECT_EQ(Window->edFixSize->text(), c.Edit);
        EXPECT_EQ(Messages, c.Boxes);
    }
    // The ini file keeps the type by its name, not by the stored code 2.
    EXPECT_EQ(Prog(Window->MonitorSection(), QStringLiteral("FixType")), QStringLiteral("Dot"));
}

TEST_F(MeasureTakeOver, ChangesAreMadeAsTheOperatorMakesThem)
{
    ASSERT_GE(Window->rgModeSel->count(), 2);
    // The colours are taken over where they show: in colour mode.
    ASSERT_NO_FATAL_FAILURE(Enter(Window->tsStimulus));
    if (!Window->cbColored->isChecked()) {
        ASSERT_TRUE(ClickVisible(Window->cbColored, QPoint(8, Window->cbColored->height() / 2)));
    }
    ASSERT_TRUE(Window->cbColored->isChecked());
    // This tick downloads the colour mode into the raw data from which the record is copied below.
    Window->MClockHdlr();
    // A record of the second mode, with its own light colour and 75 Hz frames.
    const int own = Window->rgModeSel->currentIndex();
    const int other = own == 0 ? 1 : 0;
    // setCurrentIndex does not emit the activated signal that a user's choice does, so the handler
    // is called explicitly, here and on the way back.
    Window->rgModeSel->setCurrentIndex(other);
    Window->rgModeSelChange(Window->rgModeSel);
    const QString otherName = Window->rgModeSel->currentText();
    // Built while the other mode is selected, so the record belongs to that mode. The window then
    // returns to its own, which leaves a mode change for ApplyExamSettings to make.
    auto record = Stored([](perimetry::TScanRawData &Raw) {
        Raw.StimBlock.SetOnColor(0x00FF00);
        Raw.SetSyncFreq(75);
    });
    Window->rgModeSel->setCurrentIndex(own);
    Window->rgModeSelChange(Window->rgModeSel);
    Messages.clear();

    Window->ApplyExamSettings(*record);
    EXPECT_EQ(Window->rgModeSel->currentText(), otherName);
    EXPECT_EQ(Window->ModeSection(), otherName);
    EXPECT_EQ(Window->StimColors()[0], TColor(0x00FF00));
    EXPECT_EQ(ProgIni().ReadInteger(Window->MonitorSection(), QStringLiteral("ColorL"), 0), 0x00FF00);
    EXPECT_EQ(Window->lbLc->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_TRUE(Window->SettingsChangedFlag()) << "the next download takes the colour";
    // The frequency warning has a box of its own and comes first. The summary then lists mode,
    // frequency and colour in that order and still ends in OK, although the frequency was not
    // taken.
    EXPECT_EQ(Messages,
              (QStringList{QStringLiteral("Warning: The Current Sync-Frequence of 60.00Hz is different\r\n"
                                          "to the saved Sync-Frequence of 75.00Hz\r\nThe Stimulator is not the same!"),
                           QStringLiteral("Change Op-Mode to ") + otherName +
                               QStringLiteral("\r\nWarning: Different Sync-Frequence! Cannot Change to 75.00Hz\r\n"
                                              "Change Stim-Lightcolor to $00FF00\r\nOK")}));
    EXPECT_FLOAT_EQ(Window->GetRawData().GetSyncFreq(), 60.0f) << "the stimulator's frequency stays";
}
