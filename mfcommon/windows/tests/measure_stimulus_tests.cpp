/*
 * Drives the stimulus page of the measurement window as a user would, and checks the pure stimulus
 * rules without a window. Each window test prepares ini entries and files first, because they are
 * read while the window starts and opens, then opens it and works the controls with simulated
 * clicks and keys. The results are read back in several places: the widgets, the ini files, the
 * raw data record, the log and the stimulus block that reaches the peer as command 0x11. The
 * fixture carries the helpers for this, and its state lasts for one test only. Tests that look at
 * the changed flags program the window beforehand, so that the flag can only come from the step
 * under test.
 */
#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/geometry/siro_comb.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "devices/adc/ctrl/adc_drivers.h"
#include "devices/pattern/intensity_list.h"
#include "devices/pattern/stim_colors_form.h"
#include "devices/testkit/fake_adc_drivers.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "mfcommon/windows/acquisition/core/stimulus_rules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

using namespace measuretest;
using mfwindows::TAcqState;
using mfwindows::TFixType;

namespace {
// The page opens on this section when no other stimulator has been chosen, so tests can write to
// it before Open().
const QString kHexSection = QStringLiteral("mfERG:Monitor Hexagons");

// The window with every stimulator kind offered, on a "KB40-C2" board whose gate writes are
// logged: BNC input 2 carries the LED connector, input 3 the HRA one.
class MeasureStimulus : public MeasureFixture
{
protected:
    // Runs before any window exists, so a test can still add log bits, operation modes or ini
    // entries between this and Open().
    void SetUp() override
    {
        MeasureFixture::SetUp();
        TGeneralData &data = GeneralData();
        data.ConnectorBoard = TConnectorBoard::KB40C2;
        data.BncInputs[0].Kind = 0;
        data.BncInputs[1].Kind = 2;
        // The kinds differ on purpose: an LED stimulator and an HRA must each find their own
        // input, which shows in the trigger gate value that KindsRouteTheTriggerAndShapeTheBlock
        // compares.
        data.BncInputs[2].Kind = 1;
        data.LogMask |= 0x1000;
        data.BasePath = Path(QString());
        m_factories.emplace([](QObject *) { return std::make_unique<TFakePciBoard>(); }, nullptr);
    }

    // The base teardown comes first, so that it still runs with the fake board factory installed.
    // Resetting the optional afterwards ends the scoped override before the next test starts.
    void TearDown() override
    {
        MeasureFixture::TearDown();
        m_factories.reset();
    }

    // Starts the program with every kind offered and brings the stimulus page to the front. The
    // mask 0x3FF is the union of the flags listed in the kinds table: 0x0F, 0x10, 0x20, 0x40,
    // 0x80, 0x100 and 0x200. An ASSERT inside a helper only leaves that helper, so callers wrap
    // this in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Open()
    {
        ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 7500);
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan, {}, {QStringLiteral("--devflags"), QStringLiteral("0x3FF")}));
        Window->MClock->stop();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        ASSERT_TRUE(ClickVisible(Window->PageButton(2)));
    }

    // Picks Item of Box as a user does: opens the list, moves to the entry and takes it.
    static void Choose(QComboBox *Box, const QString &Item)
    {
        // findText() gives -1 when no entry matches exactly, which ends the helper before any key
        // is sent.
        const int index = Box->findText(Item);
        ASSERT_GE(index, 0) << Item.toStdString();
        ASSERT_TRUE(ClickVisible(Box));
        QAbstractItemView *view = Box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        // Home sets a known starting row, so the number of Down keys equals the index: entry 3
        // takes Home and three Downs. Going through the list also emits the signals of a user's
        // choice; setCurrentIndex() would not emit activated().
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_FALSE(view->window()->isVisible());
        ASSERT_EQ(Box->currentText(), Item);
    }

    // The page is brought forward first because the box has to be visible to be clicked.
    void SelectMode(const QString &Name)
    {
        ASSERT_TRUE(ClickVisible(Window->PageButton(2)));
        ASSERT_NO_FATAL_FAILURE(Choose(Window->rgModeSel, Name));
    }

    // The stimulus block the window programs now.
    QByteArray ProgrammedBlock()
    {
        // Marks the settings as changed so that TestInit() has something to program even if the
        // test altered nothing. Tests must therefore read SettingsChanged() or DataLost() before
        // they ask for the block; afterwards the window counts as programmed and the changed flag
        // is down.
        Window->SettingChanged();
        // Earlier blocks stay in the transcript, so the wait is for one more than the count so
        // far, not merely for any block.
        const qsizetype before = Received().count(0x11);
        // EXPECT is used here because the ASSERT macros need a function returning void. On failure
        // the test goes on, with an older block or an empty array.
        EXPECT_TRUE(Window->TestInit());
        EXPECT_TRUE(WaitReceived(0x11, before + 1));
        QByteArray last;
        // Goes through the whole transcript and keeps the latest match. The first four bytes of
        // the frame are dropped, so index 0 in the tests is the first byte of the block itself.
        for (const TTranscriptLine &line : Transcript())
            if (line.Incoming && line.Command == 0x11) last = line.Raw.mid(4);
        return last;
    }

    // The trigger gate texts logged since the mark.
    QStringList GateTextsSince(qsizetype Mark) const
    {
        // Mark is the size of LogTexts() taken before the action, so mid() leaves just the entries
        // added since then.
        return LogTexts().mid(Mark).filter(QStringLiteral("C2 board: Gate TRG"));
    }

    // Puts Text into the field as one edit (pasted over its content) and leaves it with Tab.
    static void Enter(QLineEdit *Edit, const QString &Text)
    {
        // Selecting everything first makes the paste replace the old text in one change, where
        // single keys would pass through half-typed values. A read-only field ignores the paste.
        // The Tab moves the focus on, which is what makes the field check and store its text. The
        // clipboard content is overwritten.
        Edit->setFocus();
        Edit->selectAll();
        QGuiApplication::clipboard()->setText(Text);
        QTest::keySequence(Edit, QKeySequence::Paste);
        QTest::keyClick(Edit, Qt::Key_Tab);
    }

    // Clicks a radio button on its indicator, where a user aims (its centre may lie beyond the text).
    static bool ClickRadio(QAbstractButton *Button)
    {
        QStyleOptionButton option;
        // initFrom() copies only the general widget state such as rectangle, font and palette, so
        // the text has to be added by hand before the style is asked for the indicator's
        // rectangle.
        option.initFrom(Button);
        option.text = Button->text();
        return ClickVisible(Button,
                            Button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, Button).center());
    }

    // Shown on its page, whichever page is in front.
    bool Shown(const QWidget *Widget) const
    {
        // Climbs to the ancestor directly below pcSettings and asks for visibility relative to it.
        // A control hidden by the stimulator logic gives false, while one whose page is merely
        // behind another still gives true; plain isVisible() would be false for both.
        const QWidget *page = Widget;
        while (page->parentWidget() && page->parentWidget() != static_cast<QWidget *>(Window->pcSettings))
            page = page->parentWidget();
        return Widget->isVisibleTo(page);
    }
    QString Stim(const QString &Section, const QString &Key)
    {
        // The default text makes a missing entry differ from one stored as empty.
        return ProgIni().ReadString(Section, Key, QStringLiteral("<none>"));
    }

    // Saves a picture only when MEASURE_SHOTS is set; its value is the directory, which has to
    // exist already, as save() does not create one and its result is not checked.
    void Shoot(const QString &Name)
    {
        if (qEnvironmentVariableIsSet("MEASURE_SHOTS"))
            Window->grab().save(QString::fromLocal8Bit(qgetenv("MEASURE_SHOTS")) + QLatin1Char('/') + Name +
                                QStringLiteral(".png"));
    }

private:
    // Optional so that the override can begin in SetUp() and end in TearDown() at a chosen point,
    // rather than with the fixture object.
    std::optional<TScopedAdcFactories> m_factories;
};

// The cast matters because char may be signed: a byte 0xD6 would otherwise compare as -42 and not
// as 214. Index must lie inside the block.
uint8_t At(const QByteArray &Block, int Index)
{
    return uint8_t(Block.at(Index));
}
} // namespace

// The last hex digit is left out of the comparison. Against 0x3153, version 0x3150 passes because
// both give 0x315, 0x3204 passes as newer, and 0x3149 warns because 0x314 is smaller.
TEST(StimulusRules, VersionWarningComparesInTens)
{
    using mfwindows::StimVersionWarning;
    EXPECT_EQ(StimVersionWarning(0x3150, 0x3153, QStringLiteral("Monitor Hexagons"), true), QString());
    EXPECT_EQ(StimVersionWarning(0x3204, 0x3153, QStringLiteral("Monitor Hexagons"), true), QString());
    EXPECT_EQ(StimVersionWarning(0x3149, 0x3153, QStringLiteral("Monitor Hexagons"), true),
              QStringLiteral("Warning: Bad stimulator version (Monitor Hexagons).\r\nThe current version is 3.14.9.\r\n"
                             "You must update the stimulator device to version 3.15.3.\r\nRun following steps:\r\n"
                             "1. Please restart the computer\r\n2. Select \"Local Service\" from main-menu\r\n"
                             "3. Execute the command \"C:\\>UPDATE\""));
    // The last argument selects the closing advice: update steps for true, the dealer for false.
    EXPECT_TRUE(StimVersionWarning(0x3149, 0x3153, QStringLiteral("LED Stimulator"), false)
                    .endsWith(QStringLiteral(".\r\nPlease contact your dealer!")));
    // The two middle digits form one number without its leading zero, so 0x3053 reads 3, 05, 3 and
    // becomes "3.5.3", while 0x3149 above becomes "3.14.9".
    EXPECT_EQ(mfwindows::StimVersionParts(0x3053), QStringLiteral("3.5.3"));
}

// Stored coordinates are thousandths of the field: 250 and 750 give 0.25 and 0.75 with segment 0,
// meaning a free position. 1001 is the last value taken that way; from 1002 the mark sits on the
// centre segment instead. Off gives segment 255 whatever the coordinates are.
TEST(StimulusRules, StoredFixationAndCentre)
{
    using mfwindows::StoredFixation;
    const struct
    {
        TFixType Type;
        int FixX, FixY, Centre;
        int Segment;
        float X, Y;
    } cases[] = {
        {TFixType::Off, 250, 750, 31, 255, 0, 0},       {TFixType::Cross, 250, 750, 31, 0, 0.25f, 0.75f},
        {TFixType::Dot, 1001, 500, 4, 0, 1.001f, 0.5f}, {TFixType::Cross, 1002, 500, 4, 4, 0, 0},
        {TFixType::Lines, 2000, 0, 10, 10, 0, 0},
    };
    for (const auto &c : cases) {
        const mfwindows::TFixRecord record = StoredFixation(c.Type, c.FixX, c.FixY, c.Centre);
        EXPECT_EQ(record.Segment, c.Segment) << c.FixX;
        EXPECT_FLOAT_EQ(record.X, c.X);
        EXPECT_FLOAT_EQ(record.Y, c.Y);
    }
    // 999 lies outside the pattern and falls back to the middle segment, 31 of 61 and 121 of 241.
    // A centre that exists, such as 5 of 7, is kept.
    EXPECT_EQ(mfwindows::DistortionCentreOf(999, 61), 31);
    EXPECT_EQ(mfwindows::DistortionCentreOf(999, 241), 121);
    EXPECT_EQ(mfwindows::DistortionCentreOf(5, 7), 5);
    // Stored modes outside the list are pulled to its nearest end, 7 to item 2 and -1 to item 0.
    EXPECT_EQ(mfwindows::TimeShiftItem(7), 2);
    EXPECT_EQ(mfwindows::TimeShiftItem(-1), 0);
}

// The kinds are only selected here, never programmed, so even the LED stimulator must leave
// Messages empty. Its complaint about the brightness is expected in the next test, which programs
// each kind.
TEST_F(MeasureStimulus, PageIsLaidOutForEveryKind)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const char *kind : {"Monitor Hexagons", "Monitor Dartboard", "HRA Heidelberg", "LED Stimulator",
                             "LED Ganzfeld 1", "LED Ganzfeld 2"}) {
        SCOPED_TRACE(kind);
        ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QLatin1String(kind)));
        ExpectLaidOut(*Window);
        Shoot(QStringLiteral("stimulus_") + QString::fromLatin1(kind).replace(' ', '_'));
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
}

// Walks through all seven kinds in one window. The rows depend on their order, since the
// resolution left by one kind is still in force for the next, so moving a row changes the expected
// segment counts and distortions.
TEST_F(MeasureStimulus, KindsRouteTheTriggerAndShapeTheBlock)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->cbDeviceSel->count(), 7);
    const struct
    {
        const char *Name;
        const char *Gate; // the trigger register written
        // Block byte 2 carries only the low eight bits, so 0x100 and 0x200 both go out as 0. The
        // dartboard is told apart by pattern number 100 in byte 0.
        uint16_t Flag;
        int Segments;
        int MaxSamples;
        // Byte 18 holds the whole part and byte 19 the hundredths where a distortion is sent, so
        // 0400 is 4.0. The two rows that show the flash length carry 3C00 in this place.
        const char *Distortion; // bytes 18, 19
        bool FieldView, ResolutionGroup, Geometry, FlashLength;
    } kinds[] = {
        {"HRA Heidelberg", "3CH (= 60)", 0x20, 61, 50, "0100", true, true, false, false},
        {"Monitor Dartboard", "38H (= 56)", 0x100, 61, 20, "0100", false, false, true, false},
        {"SLO Rodenstock", "3CH (= 60)", 0x10, 61, 20, "0100", true, true, false, false},
        {"LED Ganzfeld 1", "3BH (= 59)", 0x40, 103, 80, "0400", false, false, false, false},
        {"LED Ganzfeld 2", "3BH (= 59)", 0x200, 103, 80, "3C00", false, false, false, true},
        // The Ganzfeld's layout was stored as the mode's resolution: the next kinds keep it.
        {"LED Stimulator", "3BH (= 59)", 0x80, 103, 50, "3C00", false, true, false, true},
        {"Monitor Hexagons", "38H (= 56)", 0x0F, 103, 20, "0400", true, true, true, false},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.Name);
        // Taken before the choice so that exactly one new gate entry can be demanded. The register
        // is written on each change of kind, even when the value stays the same, as from LED
        // Ganzfeld 1 to LED Ganzfeld 2.
        const qsizetype mark = LogTexts().size();
        ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QLatin1String(kind.Name)));
        EXPECT_EQ(GateTextsSince(mark),
                  QStringList{QStringLiteral("C2 board: Gate TRG  (10H): ") + QString::fromLatin1(kind.Gate)});
        EXPECT_EQ(Window->StimSection(), QStringLiteral("mfERG:") + QString::fromLatin1(kind.Name));
        EXPECT_EQ(Stim(Window->ModeSection(), QStringLiteral("StimDev")), QString::fromLatin1(kind.Name));
        EXPECT_EQ(Window->RawData().StimBlock.Device(), kind.Flag);
        EXPECT_EQ(Window->RawData().GetSegmentCount(), kind.Segments);
        EXPECT_EQ(Window->udSampleRate->maximum(), kind.MaxSamples);
        EXPECT_EQ(Shown(Window->cvFixSel), kind.FieldView);
        EXPECT_EQ(Shown(Window->ResGrp), kind.ResolutionGroup);
        EXPECT_EQ(Window->edEyeDist->isEnabled(), kind.Geometry);
        EXPECT_EQ(Shown(Window->cbBlitz), kind.FlashLength);
        EXPECT_EQ(Shown(Window->edFreq), kind.FlashLength);
        EXPECT_EQ(Window->edFreq->isEnabled(), true);
        const bool monitor = kind.Flag == 0x0F || kind.Flag == 0x100 || kind.Flag == 0x10 || kind.Flag == 0x20;
        EXPECT_EQ(Shown(Window->btnColorDlg), monitor);

        const QByteArray block = ProgrammedBlock();
        ASSERT_EQ(block.size(), 36);
        EXPECT_EQ(At(block, 0), kind.Flag == 0x100 ? 100 : 1);
        EXPECT_EQ(At(block, 1), Window->RawData().GetResolution());
        EXPECT_EQ(At(block, 2), kind.Flag & 0xFF);
        // Dartboard is the one kind with zeros in bytes 13 to 15.
        EXPECT_EQ(block.mid(13, 3), QByteArray::fromHex(kind.Flag == 0x100 ? "000000" : "FFFFFF"));
        EXPECT_EQ(block.mid(18, 2), QByteArray::fromHex(kind.Distortion));
        const bool led = kind.Flag == 0x80;
        // For the LED stimulator, B4 (180) in all three channels replaces white here and the red
        // of bytes 24 to 26. The raw data record below has to agree with what was sent.
        EXPECT_EQ(block.mid(7, 3), QByteArray::fromHex(led ? "B4B4B4" : "FFFFFF"));
        EXPECT_EQ(block.mid(24, 3), QByteArray::fromHex(led ? "B4B4B4" : "FF0000"));
        if (kind.FlashLength) {
            EXPECT_EQ(At(block, 20), 3);
        }
        EXPECT_EQ(Window->RawData().StimBlock.OnColor(), led ? 0xB4B4B4u : 0xFFFFFFu);
    }
    // No version warning; only the LED stimulator without a profile file says so.
    EXPECT_EQ(Messages, QStringList{QStringLiteral("LED brightness not defined")});
}

// Checks that a layout forced by one kind does not stick: the dartboard sets 61 segments and
// distortion 1.0, LED Ganzfeld 2 sets 103 and 4.0, and returning to the hexagons must bring back
// each control the others had hidden or disabled.
TEST_F(MeasureStimulus, DartboardAndGanzfeldTwoForceTheirLayouts)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("Monitor Dartboard")));
    EXPECT_EQ(Window->RawData().GetSegmentCount(), 61);
    EXPECT_FALSE(Window->cbDistAllowed->isEnabled());
    EXPECT_FALSE(Window->cbDistAllowed->isChecked());
    EXPECT_FALSE(Window->edDist->isEnabled());
    EXPECT_FLOAT_EQ(Window->RawData().StimBlock.Distortion(), 1.0f);
    EXPECT_EQ(Window->cvTests->CombType(), ctDart);
    EXPECT_FALSE(Shown(Window->edCombDiff));
    EXPECT_TRUE(Shown(Window->btnEditFixText));
    // Its loader keeps the box off even when the section allows distortion.
    EXPECT_EQ(Stim(QStringLiteral("mfERG:Monitor Dartboard"), QStringLiteral("DistortionEnabled")),
              QStringLiteral("0"));

    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("LED Ganzfeld 2")));
    EXPECT_EQ(Window->RawData().GetSegmentCount(), 103);
    // The value is forced although its field is hidden, so it is checked in the text as well as in
    // the record.
    EXPECT_EQ(Window->edDist->text(), QStringLiteral("4.0"));
    EXPECT_FLOAT_EQ(Window->RawData().StimBlock.Distortion(), 4.0f);
    EXPECT_FALSE(Shown(Window->edDist));
    EXPECT_FALSE(Shown(Window->cbDistAllowed));
    EXPECT_TRUE(Shown(Window->cbBlitz) && Shown(Window->lbBlitz));
    EXPECT_TRUE(Shown(Window->edFreq) && Shown(Window->lbFreq));
    EXPECT_FALSE(Shown(Window->gbFixation));
    EXPECT_EQ(Window->cvTests->CombType(), ct2D);

    // Back on the hexagons every control of the page returns.
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("Monitor Hexagons")));
    for (QWidget *w : std::initializer_list<QWidget *>{Window->cvFixSel, Window->ResGrp, Window->cbEnumerate,
                                                       Window->cbEdgeEnbl, Window->edDist, Window->cbDistAllowed,
                                                       Window->gbFixation, Window->edCRTZoom, Window->lbFOV})
        EXPECT_TRUE(Shown(w)) << w->objectName().toStdString();
    EXPECT_TRUE(Window->cbDistAllowed->isEnabled());
    EXPECT_FALSE(Shown(Window->cbBlitz));
    EXPECT_EQ(Window->cbEnumerate->text(), QStringLiteral("Show Numbers"));
}

// The size field depends on both the kind and the fixation type. On the LED stimulator it stays
// off for each type offered; on the hexagons types 1 and 3 enable it, and the last click on type 4
// must switch it off again.
TEST_F(MeasureStimulus, LedStimulatorKeepsTheSizeFieldOff)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("LED Stimulator")));
    EXPECT_EQ(Window->cbEnumerate->text(), QStringLiteral("Pattern for Test"));
    EXPECT_FALSE(Shown(Window->FTypeButtons->button(int(TFixType::Text))));
    for (int type : {0, 1, 2, 3}) {
        ASSERT_TRUE(ClickRadio(Window->FTypeButtons->button(type)));
        EXPECT_FALSE(Window->edFixSize->isEnabled()) << type;
    }
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("Monitor Hexagons")));
    const struct
    {
        int Type;
        bool Size;
    } hexagons[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}};
    for (const auto &c : hexagons) {
        ASSERT_TRUE(ClickRadio(Window->FTypeButtons->button(c.Type)));
        EXPECT_EQ(Window->edFixSize->isEnabled(), c.Size) << c.Type;
        // The ini entry holds the name of the type, not its number, so the names in FixTypeNames()
        // have to stay in the order of the button ids.
        EXPECT_EQ(Stim(kHexSection, QStringLiteral("FixType")), mfwindows::FixTypeNames().at(c.Type));
    }
}

// The window going away while a field of the time-shift group has the focus is no exit of the
// group: nothing of the window runs once it is being destroyed.
TEST_F(MeasureStimulus, DestroyingTheWindowWithTheFocusInAGroupRunsNoExitHandler)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    ASSERT_TRUE(Window->cbTimeShift->isVisible());
    Window->cbTimeShift->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), Window->cbTimeShift);
    // A marker written after the field got the focus. An exit handler running during destruction
    // would store the field's own value over it, so the unchanged text proves that none ran.
    ProgIni().WriteString(QStringLiteral("Stimulator"), QStringLiteral("Shift"), QStringLiteral("kept"));
    Window.reset();
    EXPECT_EQ(ProgIni().ReadString(QStringLiteral("Stimulator"), QStringLiteral("Shift"), {}), QStringLiteral("kept"));
}

// Mixes valid entries with ones out of range and follows them into the controls, the record and
// the block. All are written before Open(), since the section is read while the window opens.
TEST_F(MeasureStimulus, StoredSectionIsLoaded)
{
    ProgIni().WriteInteger(QStringLiteral("Stimulator"), QStringLiteral("ShiftMode"), 7);
    ProgIni().WriteString(QStringLiteral("Stimulator"), QStringLiteral("Shift"), QStringLiteral("12.5"));
    ProgIni().WriteInteger(kHexSection, QStringLiteral("DCT"), 999);
    ProgIni().WriteInteger(kHexSection, QStringLiteral("FIXX"), 250);
    ProgIni().WriteInteger(kHexSection, QStringLiteral("FIXY"), 750);
    ProgIni().WriteString(kHexSection, QStringLiteral("Distortion"), QStringLiteral("3.75"));
    ProgIni().WriteInteger(kHexSection, QStringLiteral("ColorB"), 0x404040);
    ProgIni().WriteBool(kHexSection, QStringLiteral("EdgeEnabled"), true);
    SysIni().WriteInteger(QStringLiteral("HRASLO"), QStringLiteral("HRALine"), 250);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Window->StimSection(), kHexSection);
    EXPECT_EQ(Window->cbTimeShift->currentIndex(), 2);
    EXPECT_TRUE(Shown(Window->edTimeShift));
    EXPECT_EQ(Window->edTimeShift->text(), QStringLiteral("12.5"));
    EXPECT_EQ(Window->FixRecord().Segment, 0);
    EXPECT_FLOAT_EQ(Window->FixRecord().X, 0.25f);
    EXPECT_FLOAT_EQ(Window->FixRecord().Y, 0.75f);
    EXPECT_EQ(Window->DistortionCentre(), 31);
    EXPECT_EQ(Window->lbDistCentre->text(), QStringLiteral("distortion centre at seg: 31"));
    // 3.75 is rounded to one decimal for the field, and the block below carries the rounded 3.8,
    // not the stored value.
    EXPECT_EQ(Window->edDist->text(), QStringLiteral("3.8"));
    EXPECT_TRUE(Window->cbEdgeEnbl->isChecked());
    // An offset beyond 100 is taken as 0 and written back.
    EXPECT_EQ(Window->HraLineOffset(), 0);
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("HRASLO"), QStringLiteral("HRALine"), -1), 0);
    // No ColorL was written above, so loading must have stored the default white itself.
    EXPECT_EQ(Stim(kHexSection, QStringLiteral("ColorL")), QString::number(0xFFFFFF));

    const QByteArray block = ProgrammedBlock();
    EXPECT_EQ(block.mid(4, 3), QByteArray::fromHex("404040"));
    EXPECT_EQ(At(block, 16) & 1, 1);
    // 3 is the whole part and 0x50 is 80 hundredths.
    EXPECT_EQ(block.mid(18, 2), QByteArray::fromHex("0350")); // 3.8
    EXPECT_EQ(At(block, 27), 61);                             // a free position
    // Segments count from 0 in the block, so the centre 31 goes out as 30.
    EXPECT_EQ(At(block, 28), 30);
    // The free position as two 16-bit words, low byte first: 0x00FA is 250 and 0x02EE is 750, the
    // stored thousandths.
    EXPECT_EQ(block.mid(32, 4), QByteArray::fromHex("FA00EE02"));
    EXPECT_EQ(Window->RawData().StimBlock.BgColor(), 0x404040u);
    EXPECT_EQ(Window->RawData().StimBlock.DisplayFlags() & 1, 1);
}

// A click on a segment moves the fixation mark and the distortion centre together. This marks the
// settings as changed but loses no data, unlike a change of colour or pattern.
TEST_F(MeasureStimulus, ClickOnTheFieldViewMovesTheMark)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->FixRecord().Segment, 31);
    // Programs once so that the changed flag checked after the click is the click's own doing.
    Window->TestInit();
    const auto clickSegment = [&](int Segment) {
        const TSinglePoint centre = Window->cvFixSel->Comb().Point(Segment, 0);
        QTest::mouseClick(Window->cvFixSel, Qt::LeftButton, {}, QPoint(int(centre.X), int(centre.Y)));
    };
    clickSegment(5);
    EXPECT_EQ(Window->FixRecord().Segment, 5);
    EXPECT_EQ(Window->DistortionCentre(), 5);
    // 2000 lies beyond the 1001 that still counts as a free position, so the next load puts the
    // mark on the segment stored under DCT.
    EXPECT_EQ(Stim(kHexSection, QStringLiteral("FIXX")), QStringLiteral("2000"));
    EXPECT_EQ(Stim(kHexSection, QStringLiteral("DCT")), QStringLiteral("5"));
    EXPECT_EQ(Window->cvFixSel->GetFixation().Comb, 5);
    EXPECT_EQ(Window->lbDistCentre->text(), QStringLiteral("distortion centre at seg: 5"));
    EXPECT_TRUE(Window->SettingsChanged());
    EXPECT_FALSE(Window->DataLost());
    const QByteArray block = ProgrammedBlock();
    // Mark and centre are both segment 5, counted from 0 in the block.
    EXPECT_EQ(At(block, 27), 4);
    EXPECT_EQ(At(block, 28), 4);

    // The current segment again: only marked as changed.
    ProgIni().WriteInteger(kHexSection, QStringLiteral("FIXX"), 1234);
    // A second click that stored anything would replace 1234 with 2000.
    clickSegment(5);
    EXPECT_TRUE(Window->SettingsChanged());
    EXPECT_EQ(Stim(kHexSection, QStringLiteral("FIXX")), QStringLiteral("1234"));

    // "Off" removes the mark; "Dot" brings it back where it was.
    ASSERT_TRUE(ClickRadio(Window->FTypeButtons->button(int(TFixType::Off))));
    // 255 means no mark. The centre stays at 5 meanwhile, which is where "Dot" puts the mark
    // again.
    EXPECT_EQ(Window->FixRecord().Segment, 255);
    EXPECT_EQ(At(ProgrammedBlock(), 22), 0);
    ASSERT_TRUE(ClickRadio(Window->FTypeButtons->button(int(TFixType::Dot))));
    EXPECT_EQ(Window->FixRecord().Segment, 5);
    EXPECT_EQ(At(ProgrammedBlock(), 22), 2);
}

// Fields treat bad input in two ways. The fixation size silently falls back to 1 for a value too
// small or not a number, while the comb distance shows a message, leaves the stored 50 alone and
// holds the focus. The refused case stands last because the focus check after the loop relies on
// it.
TEST_F(MeasureStimulus, FieldsCheckTheirRanges)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The table holds pointers to the window's fields, so it can only be built after Open().
    const struct
    {
        QLineEdit *Edit;
        const char *Typed;
        const char *Key;
        const char *Stored; // in the stimulus section after the change
        bool Message;
    } cases[] = {
        {Window->edFixSize, "0.5", "FixSize", "0.500", false}, {Window->edFixSize, "0.001", "FixSize", "1.000", false},
        {Window->edFixSize, "x", "FixSize", "1.000", false},   {Window->edCombDiff, "50", "CombDiff", "50", false},
        {Window->edCombDiff, "51", "CombDiff", "50", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Cleared for each row, or a message from an earlier one would count for this one.
        Messages.clear();
        Enter(c.Edit, QLatin1String(c.Typed));
        EXPECT_EQ(Stim(kHexSection, QLatin1String(c.Key)), QString::fromLatin1(c.Stored));
        EXPECT_EQ(!Messages.isEmpty(), c.Message) << Messages.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_EQ(Window->edFixSize->text(), QStringLiteral("1"));
    // The refused value keeps the focus until a valid one is typed.
    EXPECT_EQ(QApplication::focusWidget(), Window->edCombDiff);
    Enter(Window->edCombDiff, QStringLiteral("20"));
    EXPECT_EQ(At(ProgrammedBlock(), 30), 20);

    // The CRT zoom: outside 20..100 the field shows the zoom again, inside it is stored.
    ASSERT_TRUE(Shown(Window->edCRTZoom));
    // Editable as with the scanning-laser set-up that allows it.
    Window->edCRTZoom->setReadOnly(false);
    // 10 is refused, so the field returns to the 100 in force; 50 is accepted and ends up in the
    // system ini.
    for (const auto &typed : {std::pair{"10", 100}, std::pair{"50", 50}}) {
        Enter(Window->edCRTZoom, QLatin1String(typed.first));
        EXPECT_EQ(Window->CrtZoom(), typed.second);
        EXPECT_EQ(Window->edCRTZoom->text(), QString::number(typed.second));
    }
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("CRT"), QStringLiteral("SLOZoom"), 0), 50);
}

TEST_F(MeasureStimulus, HraLineOffsetIsKeptWhereItIsLoaded)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("HRA Heidelberg")));
    ASSERT_TRUE(Shown(Window->edHRAOffs));
    Enter(Window->edHRAOffs, QStringLiteral("-42"));
    EXPECT_EQ(Window->HraLineOffset(), -42);
    EXPECT_TRUE(Window->DataLost());
    EXPECT_EQ(Stim(QStringLiteral("mfERG:HRA Heidelberg"), QStringLiteral("HRALineOffset")), QStringLiteral("-42"));
    // The offset is sent as one byte in two's complement: 256 - 42 = 214 = 0xD6.
    EXPECT_EQ(At(ProgrammedBlock(), 29), 0xD6);
    // The next load keeps it.
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("Monitor Hexagons")));
    // Going to another kind and back makes the window load the HRA section afresh, so the value
    // has to come from the ini file.
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("HRA Heidelberg")));
    EXPECT_EQ(Window->edHRAOffs->text(), QStringLiteral("-42"));
    EXPECT_EQ(Window->HraLineOffset(), -42);
}

// The operation modes must be set before Open(), because they decide which modes, kinds and
// patterns the boxes are filled with.
TEST_F(MeasureStimulus, ErgSwitchOffersNoFlashAndNoPatternType)
{
    SetMfOpModes(kOpModes | MfOp::CmdERG);
    // Opened in the one pattern mode the ERG program offers, so that the first load of the
    // stimulus section gives the comb distance of pattern modes.
    ProgIni().WriteString(QStringLiteral("Measure"), QStringLiteral("mfERG:Mode"), QStringLiteral("PATTERN-4Hz"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->rgModeSel->currentText(), QStringLiteral("PATTERN-4Hz"));
    EXPECT_EQ(Window->cbDeviceSel->findText(QStringLiteral("Monitor Dartboard")), -1);
    EXPECT_TRUE(Shown(Window->cbPattern));
    EXPECT_EQ(Window->cbPattern->findText(QStringLiteral("1")), -1);
    EXPECT_FALSE(Shown(Window->cbPatternType));
    EXPECT_EQ(Window->edCombDiff->text(), QStringLiteral("5"));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbPattern, QStringLiteral("4")));
    EXPECT_EQ(Window->lbPattern->text(), QStringLiteral("Pattern 4:"));
    EXPECT_TRUE(Window->DataLost());
    const QByteArray block = ProgrammedBlock();
    // Byte 0 is the chosen pattern number and byte 30 the comb distance, here the 5 that the
    // section got on its first load.
    EXPECT_EQ(At(block, 0), 4);
    EXPECT_EQ(At(block, 30), 5);
}

TEST_F(MeasureStimulus, PatternTypeAndItemPictures)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("PATTERN")));
    ASSERT_TRUE(Shown(Window->cbPatternType));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbPatternType, QStringLiteral("1")));
    EXPECT_EQ(Window->lbPatternType->text(), QStringLiteral("Pattern On-Stimulus"));
    EXPECT_EQ(Stim(kHexSection, QStringLiteral("IdxPattType")), QStringLiteral("1"));
    // The pattern type is bit 1 of byte 16, next to the edge flag in bit 0, so the test masks it
    // out.
    EXPECT_EQ(At(ProgrammedBlock(), 16) & 2, 2);
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbPattern, QStringLiteral("1")));
    EXPECT_EQ(Window->lbPattern->text(), QStringLiteral("Flash:"));

    // Pattern 2 shows two by two checks, its right half reversed.
    QImage image(16, 16, QImage::Format_RGB32);
    // Red occurs nowhere in the picture, so a pixel the drawing missed fails the comparisons
    // below.
    image.fill(Qt::red);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        mfwindows::TfmMeasure::cbPatternDrawItem(painter, QRect(0, 0, 16, 16), 2);
    }
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    // The columns are four pixels wide and the rows eight high. Without the reversal of the right
    // half, x = 10 would be white like x = 2.
    EXPECT_EQ(image.pixelColor(6, 2), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(10, 2), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::black));
}

// One button starts and stops the calibration screen. The window is programmed first, and the test
// follows the button through commands 0x13 and 0xFE, the acquisition state and its own caption.
TEST_F(MeasureStimulus, CalibrationScreenRunsUntilReleased)
{
    GeneralData().LogMask |= 0x400;
    ASSERT_NO_FATAL_FAILURE(Open());
    ProgrammedBlock();
    ASSERT_TRUE(Window->sbCalibrate->isEnabled());
    // Stop commands may have been sent before, so the later checks count from here.
    const qsizetype stops = Received().count(0xFE);
    ASSERT_TRUE(ClickVisible(Window->sbCalibrate));
    ASSERT_TRUE(WaitReceived(0x13, 1));
    EXPECT_EQ(Window->AcqState(), TAcqState::asRunning);
    EXPECT_EQ(Window->sbCalibrate->text(), QStringLiteral("Stop Calibration"));
    // contains() on a string list compares whole entries, so this is the complete logged text.
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Acquire (calibrate")));
    ASSERT_TRUE(ClickVisible(Window->sbCalibrate));
    ASSERT_TRUE(WaitReceived(0xFE, stops + 1));
    EXPECT_EQ(Window->AcqState(), TAcqState::asReady);
    EXPECT_EQ(Window->sbCalibrate->text(), QStringLiteral("Show Calibration Pattern"));
    // The peer reads in order: once the next block has reached it, so has all sent before.
    ProgrammedBlock();
    EXPECT_EQ(Received().count(0xFE), stops + 1);
    EXPECT_EQ(Received().count(0x13), 1);
}

TEST_F(MeasureStimulus, IntensityEntriesSetTheColours)
{
    // Only the ini contrast file: the intensity file is made from it.
    TIntensityList defaults;
    // After this call the list holds the entries the window is expected to offer, which lets the
    // test take its colours from there instead of repeating them.
    ConvertContrastFile(defaults, Path(QStringLiteral("contrast.ini")));
    ASSERT_GT(defaults.Count(), 1);
    ASSERT_FALSE(QFile::exists(Path(QStringLiteral("contrast.xml"))));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("contrast.xml"))));
    // One more than the list, for the manual entry at index 0.
    ASSERT_EQ(Window->cbIntens->count(), defaults.Count() + 1);
    EXPECT_EQ(Window->cbIntens->itemText(0), QStringLiteral("Manual sel."));
    EXPECT_EQ(Window->cbIntens->currentIndex(), 0);

    Window->TestInit();
    const TColorEntry &entry = defaults.At(1);
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbIntens, entry.Id));
    // The order of StimColors(): on, off, background, fixation.
    const std::array<TColor, 4> expected{entry.OnColor, entry.OffColor, entry.BgColor, entry.FixColor};
    EXPECT_EQ(Window->StimColors(), expected);
    EXPECT_EQ(Stim(kHexSection, QStringLiteral("ColorL")), QString::number(int(entry.OnColor)));
    EXPECT_EQ(Stim(kHexSection, QStringLiteral("ColorF")), QString::number(int(entry.FixColor)));
    EXPECT_TRUE(Window->DataLost());
    const QByteArray block = ProgrammedBlock();
    // Colours go out low byte first, so the first byte of each triple is the low byte of the
    // colour value.
    EXPECT_EQ(At(block, 7), entry.OnColor & 0xFF);
    EXPECT_EQ(At(block, 4), entry.BgColor & 0xFF);

    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbIntens, QStringLiteral("Manual sel.")));
    EXPECT_EQ(Window->StimColors(), expected);
    // Returning to manual selection keeps the colours, so nothing needs programming. The check
    // works because ProgrammedBlock() has just cleared the flag.
    EXPECT_FALSE(Window->SettingsChanged());
}

// With neither file present the window must not create one, and the manual entry has to survive
// the refill after the set-up dialog.
TEST_F(MeasureStimulus, WithoutIntensityFilesOnlyManualSelection)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->cbIntens->count(), 1);
    EXPECT_EQ(Window->cbIntens->itemText(0), QStringLiteral("Manual sel."));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("contrast.xml"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("contrast.ini"))));

    // "Setup" opens the intensity dialog and reads the table again.
    QStringList shown;
    {
        // The runner stands in for modal execution while it is in scope, so the click below
        // returns instead of blocking. The 0 it hands back equals QDialog::Rejected.
        TScopedModalRunner runner([&](QDialog &Dialog) {
            shown << Dialog.objectName();
            return 0;
        });
        ASSERT_TRUE(ClickVisible(Window->btnSetupMonIntens));
    }
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(Window->cbIntens->count(), 1);
}

TEST_F(MeasureStimulus, ColourDialogChangesTheColours)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->TestInit();
    int runs = 0;
    {
        TScopedModalRunner runner([&](QDialog &Dialog) {
            ++runs;
            // The cast to a reference throws if another dialog comes up, which fails the test
            // instead of clicking in the wrong form.
            auto &colors = dynamic_cast<TfmStimColors &>(Dialog);
            // The dialog takes its colours again when it is first activated: click only after that.
            Dialog.show();
            Dialog.activateWindow();
            // qWaitForWindowActive counts a dialog over an active owner as active at once.
            EXPECT_TRUE(QTest::qWaitFor([&Dialog] { return QApplication::activeWindow() == &Dialog; }, 10000));
            EXPECT_TRUE(ClickVisible(colors.paGrid[9]));
            EXPECT_TRUE(ClickVisible(colors.btnSet[TfmStimColors::ctDark]));
            EXPECT_TRUE(ClickVisible(colors.btnApply));
            return Dialog.result();
        });
        ASSERT_TRUE(ClickVisible(Window->btnColorDlg));
    }
    // Row 1, column 1 is the panel with index 9 clicked above, at eight panels to a row.
    const TColor dark = TfmStimColors::GridColor(1, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Window->StimColors()[1], dark);
    // Only the dark colour was set, so the on colour must still be white.
    EXPECT_EQ(Window->StimColors()[0], 0xFFFFFFu);
    EXPECT_EQ(Stim(kHexSection, QStringLiteral("ColorD")), QString::number(int(dark)));
    EXPECT_TRUE(Window->DataLost());
    // Taken apart low byte first, the order in which bytes 10 to 12 of the block carry the dark
    // colour.
    const char rgb[] = {char(dark & 0xFF), char(dark >> 8 & 0xFF), char(dark >> 16 & 0xFF)};
    EXPECT_EQ(ProgrammedBlock().mid(10, 3), QByteArray(rgb, 3));

    // "Edit Fix.Text" opens the fixation text editor.
    QStringList editors;
    {
        TScopedModalRunner runner([&](QDialog &Dialog) {
            editors << QString::fromLatin1(Dialog.metaObject()->className());
            return 0;
        });
        ASSERT_TRUE(ClickVisible(Window->btnEditFixText));
    }
    EXPECT_EQ(editors, QStringList{QStringLiteral("mfwindows::TfmEditFixText")});
}

// Open() is not used because this set-up offers the LED stimulator alone, flag 0x80. The mode, the
// port entry and the profile file must all be in place before the start, as the profile box is
// filled on opening.
TEST_F(MeasureStimulus, LedVariantTakesTheDistortionFromItsProfiles)
{
    SetMfOpModes(kOpModes | MfOp::CmdLED);
    SysIni().WriteString(QStringLiteral("USBVCP_2"), QStringLiteral("Ruri"), QStringLiteral("COM9"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(QStringLiteral("zqled.ini"),
                                      "[Info]\r\nText=x\r\n[Narrow]\r\nDist=2.5\r\nRes=4\r\nFix=200\r\n"
                                      "[Wide]\r\nDist=6\r\n"));
    ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), 7500);
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan, {}, {QStringLiteral("--devflags"), QStringLiteral("0x80")}));
    Window->MClock->stop();
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_TRUE(ClickVisible(Window->PageButton(2)));
    ASSERT_EQ(Window->cbDeviceSel->currentText(), QStringLiteral("LED Stimulator"));
    EXPECT_TRUE(Window->LedProfileMode());
    EXPECT_TRUE(Shown(Window->cbLDist) && Shown(Window->btnLEDSetup));
    // The file has three sections, but [Info] is not offered as a profile.
    ASSERT_EQ(Window->cbLDist->count(), 2);
    EXPECT_EQ(Window->cbLDist->itemText(0), QStringLiteral("Narrow"));
    EXPECT_EQ(Window->edDist->text(), QStringLiteral("2.5"));
    EXPECT_FALSE(Window->edDist->isEnabled());
    EXPECT_TRUE(Window->cbDistAllowed->isChecked());
    EXPECT_TRUE(Shown(Window->cvFixSel));
    ExpectLaidOut(*Window);
    Shoot(QStringLiteral("stimulus_led_variant"));

    // Its field view takes no clicks.
    const int before = Window->FixRecord().Segment;
    const TSinglePoint centre = Window->cvFixSel->Comb().Point(2, 0);
    QTest::mouseClick(Window->cvFixSel, Qt::LeftButton, {}, QPoint(int(centre.X), int(centre.Y)));
    EXPECT_EQ(Window->FixRecord().Segment, before);

    QByteArray block = ProgrammedBlock();
    // Here the bytes do carry the distortion: 2 and 0x32, which is 50 hundredths, for 2.5.
    EXPECT_EQ(block.mid(18, 2), QByteArray::fromHex("0232"));
    // The profile's Fix=200 is not sent as it stands; the block has 60, which is segment 61
    // counted from 0.
    EXPECT_EQ(At(block, 28), 60);
    ASSERT_TRUE(WaitReceived(0x32, 1));

    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbLDist, QStringLiteral("Wide")));
    EXPECT_EQ(Window->edDist->text(), QStringLiteral("6"));
    EXPECT_EQ(Stim(QStringLiteral("mfERG:LED Stimulator"), QStringLiteral("LEDDist")), QStringLiteral("Wide"));
    EXPECT_TRUE(Window->DataLost());
    // This also programs the window, so the final check shows that the set-up dialog and the
    // refill of the box leave the settings unchanged.
    EXPECT_EQ(ProgrammedBlock().mid(18, 2), QByteArray::fromHex("0600"));

    // The profile set-up: the box is filled again afterwards.
    int runs = 0;
    {
        TScopedModalRunner runner([&](QDialog &) {
            ++runs;
            return 0;
        });
        ASSERT_TRUE(ClickVisible(Window->btnLEDSetup));
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Window->cbLDist->count(), 2);
    EXPECT_FALSE(Window->SettingsChanged());
}
