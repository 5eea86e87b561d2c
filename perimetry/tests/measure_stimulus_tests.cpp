/*
 * Drives the controls of the measuring window and checks that an input reaches the widgets, the
 * ini file, the recorded data and the painted picture. The fixture opens a window before a test
 * and keeps the name of its monitor's ini section, where most of the stimulus keys are looked up.
 * Tests then show the page they need, act on a control and read back the stored key or the
 * window's flags. Download() brings the settings-changed flag back to false, so a test that wants
 * to see one action raise it has to download first.
 */
#include "perimetry/tests/measure_fixture.h"
#include "perimetry/tests/measure_user.h"

#include "mfcommon/windows/acquisition/core/stimulus_rules.h"

#include "mfcommon/windows/acquisition/controls/picture_item_delegate.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

using namespace measuretest;

namespace {
class MeasureStimulus : public MeasureFixture
{
protected:
    // The base set-up must run before Open(), and the section name can only be read from an open
    // window.
    void SetUp() override
    {
        MeasureFixture::SetUp();
        Open();
        ASSERT_FALSE(ApplicationTerminated());
        Monitor = Window->MonitorSection();
        ASSERT_FALSE(Monitor.isEmpty());
    }
    QString Key(const QString &Section, const QString &Name) { return ProgIni().ReadString(Section, Name, "<none>"); }

    // The window shown on the page a test works on.
    void ShowPage(QWidget *Page)
    {
        // A failed ASSERT leaves only this function, not the test, which is why callers wrap the
        // helpers in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ShowWindow(*Window));
        ASSERT_TRUE(OpenPage(*Window, Page));
    }
    QAbstractButton *FixType(const char *Name)
    {
        // The button id is the position of the name in FixTypeNames(), so that list and the ids in
        // the group must keep the same order. A name not in the list gives -1.
        return Window->FTypeButtons->button(int(mfwindows::FixTypeNames().indexOf(QLatin1String(Name))));
    }

    // The window of the test mode, which offers the hexagon monitor, on that monitor: the
    // pattern list shows there.
    void OpenOnHexagons()
    {
        // The old window is destroyed and the switch set before Open() builds the new one, so the
        // new window starts in test mode. Monitor still holds the section read in SetUp(), so a
        // test that calls this has to ask the new window for its section.
        Window.reset();
        Switches().TestMode = true;
        Open();
        ASSERT_NO_FATAL_FAILURE(ShowPage(Window->tsStimulus));
        ASSERT_NO_FATAL_FAILURE(Choose(Window->rgModeSel, QStringLiteral("PATTERN-LT")));
        ASSERT_EQ(Window->cbDeviceSel->itemText(0), QStringLiteral("CRT Hexagons"));
        ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("CRT Hexagons")));
        ASSERT_TRUE(Window->cbPatternType->isVisible()) << "a pattern mode";
        ASSERT_TRUE(Window->cbPattern->isVisible());
    }

    // The download of the next idle tick, on the test clock.
    void Download()
    {
        // The ready state is set before TestInit() is called.
        Window->SetStateForTest(mfwindows::TAcqState::asReady);
        TSteppingClock clock(50);
        // Declared after the clock it refers to, so it is destroyed first and never outlives that
        // clock.
        const TScopedClock scoped(clock);
        Window->TestInit();
    }

    // Ini section of the monitor that was current at SetUp(); it does not follow a later change of
    // monitor or window.
    QString Monitor;
};

// The colour a colour panel shows inside its frame.
QColor PanelColour(QLabel *Panel)
{
    // The image is in device pixels, so the offset of 4 is scaled: at a ratio of 1.5 the pixel
    // read is (6, 6), still inside the frame.
    const QImage image = Picture(Panel);
    return image.pixelColor(int(4 * image.devicePixelRatio()), int(4 * image.devicePixelRatio()));
}
} // namespace

// Loading also repairs the file: 150 is read as 0 and 0 is written back. The limit itself is
// valid, as -100 is kept.
TEST_F(MeasureStimulus, HraLineOffsetBeyond100IsRead0)
{
    ProgIni().WriteInteger(Monitor, QStringLiteral("HRALineOffset"), 150);
    Window->LoadStimulusSettings();
    EXPECT_EQ(Window->HraLineOffset(), 0);
    EXPECT_EQ(Key(Monitor, QStringLiteral("HRALineOffset")), QStringLiteral("0"));
    ProgIni().WriteInteger(Monitor, QStringLiteral("HRALineOffset"), -100);
    Window->LoadStimulusSettings();
    EXPECT_EQ(Window->HraLineOffset(), -100);
}

TEST_F(MeasureStimulus, GreyValuesSetTheColours)
{
    ASSERT_NO_FATAL_FAILURE(ShowPage(Window->tsStimulus));
    ASSERT_TRUE(Window->cbColored->isChecked());
    EXPECT_EQ(PanelColour(Window->lbLc), QColor(Qt::white));
    // Check() clicks the box, so on a box that is already checked it switches the option off; the
    // second call further down switches it on again.
    ASSERT_TRUE(Check(Window->cbColored));
    EXPECT_TRUE(Window->paGrayEdits->isVisible());
    EXPECT_FALSE(Window->paCols->isVisible());
    EXPECT_FALSE(Window->btnColorDlg->isEnabled());
    EXPECT_EQ(Key(Monitor, QStringLiteral("Colored")), QStringLiteral("0"));
    EXPECT_EQ(Window->edLight->text(), QStringLiteral("255"));
    ASSERT_TRUE(Type(Window->edBK, QStringLiteral("128")));
    Leave(Window->edBK);
    // Grey 128 is 0x80 in the three colour bytes, giving 0x808080 whatever the byte order. Entry 2
    // belongs to edBK, the key ColorB and the panel lbBc.
    EXPECT_EQ(Window->StimColors()[2], 0x808080u);
    EXPECT_EQ(ProgIni().ReadInteger(Monitor, QStringLiteral("ColorB"), 0), 0x808080);
    EXPECT_TRUE(Window->DataLostFlag());
    // Outside 0..255: the range message, nothing taken, the focus stays.
    ASSERT_TRUE(Type(Window->edFixGray, QStringLiteral("256")));
    Leave(Window->edFixGray);
    // An ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Gray Value"))) << Messages.first().toStdString();
    // The colour from before the refused input. It is no grey: grey 255 would read 0xFFFFFF.
    EXPECT_EQ(Window->StimColors()[3], 0xFFu);
    EXPECT_TRUE(Window->edFixGray->hasFocus());
    ASSERT_TRUE(Type(Window->edFixGray, QStringLiteral("0")));
    Leave(Window->edFixGray);
    EXPECT_EQ(Window->StimColors()[3], 0u);
    // Back to colours: the panels show the grey values.
    ASSERT_TRUE(Check(Window->cbColored));
    EXPECT_TRUE(Window->paCols->isVisible());
    EXPECT_EQ(PanelColour(Window->lbBc), QColor(128, 128, 128));
    EXPECT_EQ(PanelColour(Window->lbFc), QColor(Qt::black));
}

TEST_F(MeasureStimulus, FixationSizeAndType)
{
    ASSERT_NO_FATAL_FAILURE(ShowPage(Window->tsStimulus));
    ASSERT_TRUE(Type(Window->edFixSize, QStringLiteral("abc")));
    // The text is replaced before the field is left, and the key already holds the new size,
    // written with three decimals.
    EXPECT_EQ(Window->edFixSize->text(), QStringLiteral("1"));
    EXPECT_EQ(Key(Monitor, QStringLiteral("FixSize")), QStringLiteral("1.000"));
    // Pasted so that the field gets 0.6 as a whole; typed, it would first hold a lone 0, and input
    // is corrected while the field is still being edited.
    ASSERT_TRUE(Paste(Window->edFixSize, QStringLiteral("0.6")));
    EXPECT_EQ(Key(Monitor, QStringLiteral("FixSize")), QStringLiteral("0.600"));
    Leave(Window->edFixSize);
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_TRUE(Window->SettingsChangedFlag());
    // "Text" has no size.
    ASSERT_TRUE(Check(FixType("Text")));
    EXPECT_FALSE(Window->edFixSize->isEnabled());
    EXPECT_EQ(Key(Monitor, QStringLiteral("FixType")), QStringLiteral("Text"));
    ASSERT_TRUE(Check(FixType("Dot")));
    EXPECT_TRUE(Window->edFixSize->isEnabled());
    // Beyond the view angle the size is 1 at once: nothing is left to refuse on leaving.
    ASSERT_TRUE(Paste(Window->edFixSize, QStringLiteral("90")));
    EXPECT_EQ(Window->edFixSize->text(), QStringLiteral("1"));
    Leave(Window->edFixSize);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(MeasureStimulus, OptionsAreStoredAndDownloaded)
{
    ASSERT_NO_FATAL_FAILURE(ShowPage(Window->tsStimulus));
    struct TCase
    {
        QCheckBox *Box;
        const char *Key;
    };
    const TCase cases[] = {
        {Window->cbEnumerate, "Enumerate"},
        {Window->cbEdgeEnbl, "EdgeEnabled"},
        {Window->cbStillBio, "StillBio"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Key);
        ASSERT_NO_FATAL_FAILURE(Download());
        // Without a cleared flag here, the check after the click would pass on the change made by
        // the previous box.
        ASSERT_FALSE(Window->SettingsChangedFlag());
        ASSERT_TRUE(Check(c.Box));
        EXPECT_EQ(Key(Monitor, QLatin1String(c.Key)), QStringLiteral("1"));
        EXPECT_TRUE(Window->SettingsChangedFlag());
    }
    // Edges and numbers reach the recorded display flags.
    ASSERT_NO_FATAL_FAILURE(Download());
    // 3 is binary 11, so both low bits must be set. The boxes for numbers and edges were clicked
    // once and are still on; StillBio is not part of this mask.
    EXPECT_EQ(Window->GetRawData().StimBlock.DisplayFlags() & 3, 3);
}

TEST_F(MeasureStimulus, PatternAndTypeOnAHexagonMonitor)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnHexagons());
    // Read from the new window, since the member Monitor was filled from the window that
    // OpenOnHexagons() closed.
    const QString monitor = Window->MonitorSection();
    EXPECT_EQ(monitor, QStringLiteral("MVECP:CRT Hexagons"));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbPattern, QStringLiteral("1")));
    EXPECT_EQ(Window->LabPattern->text(), QStringLiteral("Flash:"));
    EXPECT_EQ(Key(monitor, QStringLiteral("IdxPatt")), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbPattern, QStringLiteral("7")));
    EXPECT_EQ(Window->LabPattern->text(), QStringLiteral("Pattern 7:"));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbPatternType, QStringLiteral("1")));
    EXPECT_EQ(Window->lbPatternType->text(), QStringLiteral("Pattern On-Stimulus"));
    EXPECT_EQ(Key(monitor, QStringLiteral("IdxPattType")), QStringLiteral("1"));
    EXPECT_TRUE(Window->DataLostFlag());
    // A stored number not in the list is the second entry.
    ProgIni().WriteString(monitor, QStringLiteral("IdxPatt"), QStringLiteral("42"));
    // Loading again stands in for a restart: the combo box shows 7 until the stored 42 is read and
    // falls back to entry "2".
    Window->LoadStimulusSettings();
    EXPECT_EQ(Window->cbPattern->currentText(), QStringLiteral("2"));
}

// Renders an expected picture per list entry with the drawing function itself and compares it with
// what the open list shows. As both sides use the same function, a last check makes sure that two
// entries differ.
TEST_F(MeasureStimulus, PatternListsShowTheirPictures)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnHexagons());
    struct TCase
    {
        QComboBox *Box;
        std::function<void(QPainter &, const QRect &, int)> Draw;
    };
    const TCase cases[] = {{Window->cbPattern, mfwindows::DrawPatternPicture},
                           {Window->cbPatternType, mfwindows::DrawPatternTypePicture}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Box->objectName().toStdString());
        ASSERT_TRUE(ClickVisible(c.Box));
        QAbstractItemView *view = c.Box->view();
        // The open list is a window of its own and has to be on screen before its picture is
        // taken.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QImage shown = Picture(view->viewport());
        const qreal scale = shown.devicePixelRatio();
        QList<QImage> pictures;
        for (int row = 0; row < c.Box->count(); ++row) {
            const QRect item = view->visualRect(view->model()->index(row, 0));
            // Rows scrolled out of view or cut off are skipped, as their picture is not complete
            // in the image.
            if (!view->viewport()->rect().contains(item)) continue;
            // The picture sits 2 pixels inside the item. Item positions are logical and the image
            // is in device pixels: with left 0 and a scale of 1.5 the copy starts at 3.
            const QRect at(int((item.left() + 2) * scale), int((item.top() + 2) * scale),
                           int(mfwindows::kItemPicture * scale), int(mfwindows::kItemPicture * scale));
            QImage expected(mfwindows::kItemPicture, mfwindows::kItemPicture, QImage::Format_ARGB32_Premultiplied);
            // Magenta shows up what Draw leaves unpainted: those pixels will not match the
            // background of the list.
            expected.fill(Qt::magenta);
            {
                QPainter painter(&expected);
                // The number to draw comes from the text of the entry, not from its row.
                c.Draw(painter, expected.rect(), c.Box->itemText(row).toInt());
            }
            const QImage drawn =
                shown.copy(at).scaled(expected.size()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            int same = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    same += expected.pixelColor(x, y) == drawn.pixelColor(x, y) ? 1 : 0;
            // Nine tenths is enough, because scaling back from device pixels can change edges. The
            // product is taken before the division, so 10 by 10 pixels need 90 matches.
            EXPECT_GE(same, expected.width() * expected.height() * 9 / 10) << "item " << row;
            pictures << drawn;
        }
        // Rows may have been skipped above, and at(1) needs two pictures.
        ASSERT_GE(pictures.size(), 2);
        EXPECT_NE(pictures.at(0), pictures.at(1));
        c.Box->hidePopup();
    }
}

TEST_F(MeasureStimulus, DarkSegmentsAreMarkedOnTheBoard)
{
    ASSERT_NO_FATAL_FAILURE(ShowPage(Window->tsTests));
    TDartView *board = Window->dvTest;
    EXPECT_EQ(RedPixels(Picture(board)).Count, 0);
    ASSERT_TRUE(ClickSegment(board, 5));
    // Segment n is bit n of the set. The 1 is widened before the shift because segment numbers go
    // up to 58, beyond a 32-bit int.
    EXPECT_EQ(Window->DarkSet(), uint64_t(1) << 5);
    const TRed marked = RedPixels(Picture(board));
    EXPECT_GT(marked.Count, 0);
    const QPointF label(board->Segs[5].X, board->Segs[5].Y);
    // The centre of the red pixels must lie near the label of the segment, within an eighth of the
    // board's width: 50 pixels on a board 400 wide.
    EXPECT_LT(QLineF(marked.Centre, label).length(), board->width() / 8.0)
        << marked.Centre.x() << ", " << marked.Centre.y();
    ASSERT_NO_FATAL_FAILURE(Download());
    ASSERT_FALSE(Window->SettingsChangedFlag());
    // Clicked twice: the set as before, still a download.
    ASSERT_TRUE(ClickSegment(board, 7));
    ASSERT_TRUE(ClickSegment(board, 7));
    EXPECT_EQ(Window->DarkSet(), uint64_t(1) << 5);
    // The flag records that clicks were made; it does not compare the set with the one last
    // downloaded.
    EXPECT_TRUE(Window->SettingsChangedFlag());
    EXPECT_TRUE(Window->DataLostFlag());
    EXPECT_EQ(RedPixels(Picture(board)).Count, marked.Count);
    // Segment 5 alone is 1 << 5 = 0x20, which appears as the third byte.
    EXPECT_EQ(perimetry::OffListData(Window->DarkSet()), QByteArray::fromHex("08002000000000000000"));
    ASSERT_TRUE(ClickVisible(Window->btnSelAll));
    EXPECT_EQ(board->Selected().Count(), 58);
    // 58 marks against one; the factor of 20 leaves room for marks of different sizes.
    EXPECT_GT(RedPixels(Picture(board)).Count, 20 * marked.Count);
    ASSERT_TRUE(ClickVisible(Window->btnClrAll));
    EXPECT_EQ(Window->DarkSet(), 0u);
    EXPECT_EQ(RedPixels(Picture(board)).Count, 0);
}

TEST_F(MeasureStimulus, TheEyeMovesTheExtensionAndRenamesTheChannels)
{
    ASSERT_NO_FATAL_FAILURE(ShowPage(Window->tsTests));
    TDartView *board = Window->dvTest;
    EXPECT_EQ(board->DartMode(), dmRExt);
    (void)Picture(board);
    const int middle = board->width() / 2;
    // The picture taken just before is thrown away; the board is painted so that the positions in
    // Segs match the current mode. Segment 57 belongs to the extension, which lies right of the
    // middle for the right eye.
    EXPECT_GT(board->Segs[57].X, middle);
    Window->GetRawData().SetChannelName(1, QStringLiteral("R_Oz"));
    ASSERT_NO_FATAL_FAILURE(Download());
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbEye, QStringLiteral("Left")));
    EXPECT_EQ(board->DartMode(), dmLExt);
    (void)Picture(board);
    EXPECT_LT(board->Segs[57].X, middle);
    EXPECT_LT(board->Segs[58].X, middle);
    // Only the prefix for the eye changes, R_ to L_, and the rest of the name stays. Choosing the
    // right eye again restores it.
    EXPECT_EQ(Window->GetRawData().GetChannelRecord(1).Name, QStringLiteral("L_Oz"));
    EXPECT_TRUE(Window->DataLostFlag());
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbEye, QStringLiteral("Right")));
    EXPECT_EQ(board->DartMode(), dmRExt);
    EXPECT_EQ(Window->GetRawData().GetChannelRecord(1).Name, QStringLiteral("R_Oz"));
}

TEST_F(MeasureStimulus, TimeShiftIsReadBackAfterARestart)
{
    // Only without saved values the older sections count.
    for (const QString &older : {QStringLiteral("0"), QStringLiteral("5")}) {
        ProgIni().WriteInteger(older, QStringLiteral("ShiftMode"), 1);
        ProgIni().WriteString(older, QStringLiteral("Shift"), QStringLiteral("33"));
    }
    Window->LoadStimulusSettings();
    EXPECT_EQ(Window->cbTimeShift->currentIndex(), 1);
    EXPECT_EQ(Window->edTimeShift->text(), QStringLiteral("33"));
    // isHidden() and not isVisible(), because the page is not shown yet and isVisible() would be
    // false whatever the state of the panel.
    EXPECT_FALSE(Window->paTimeShift->isHidden());

    ASSERT_NO_FATAL_FAILURE(ShowPage(Window->tsStimulus));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbTimeShift, QStringLiteral("Receive values from stimulator s/w")));
    EXPECT_FALSE(Window->paTimeShift->isVisible());
    // The choice is stored under Stimulator as the index in the list, and not in the older
    // sections filled above.
    EXPECT_EQ(Key(QStringLiteral("Stimulator"), QStringLiteral("ShiftMode")), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(Choose(Window->cbTimeShift, QStringLiteral("Values from stim. plus fix shift")));
    ASSERT_TRUE(Window->paTimeShift->isVisible());
    ASSERT_TRUE(Type(Window->edTimeShift, QStringLiteral("25")));
    Leave(Window->edTimeShift);
    EXPECT_EQ(Key(QStringLiteral("Stimulator"), QStringLiteral("ShiftMode")), QStringLiteral("2"));
    EXPECT_EQ(Key(QStringLiteral("Stimulator"), QStringLiteral("Shift")), QStringLiteral("25"));
    // 0..500 ms through the shared range check; 500 itself is taken.
    ASSERT_TRUE(Type(Window->edTimeShift, QStringLiteral("501")));
    Leave(Window->edTimeShift);
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Window->edTimeShift->hasFocus());
    // The refused 501 leaves the stored 25 untouched.
    EXPECT_EQ(Key(QStringLiteral("Stimulator"), QStringLiteral("Shift")), QStringLiteral("25"));
    ASSERT_TRUE(Type(Window->edTimeShift, QStringLiteral("500")));
    Leave(Window->edTimeShift);
    // Still the one message from 501, so 500 was accepted without another.
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(Key(QStringLiteral("Stimulator"), QStringLiteral("Shift")), QStringLiteral("500"));
    // The new window can only know the values from the ini file. It must find 2 and 500 under
    // Stimulator, although the older sections still hold 1 and 33.
    Window.reset();
    Open();
    EXPECT_EQ(Window->cbTimeShift->currentIndex(), 2);
    EXPECT_EQ(Window->edTimeShift->text(), QStringLiteral("500"));
}
