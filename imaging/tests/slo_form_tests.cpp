/*
 * Tests the scanning-laser frame TfrZQSLO on a simulated device: its stored settings, patient
 * change, shots and thumbnails, grid, spot, tracking and layout. Settings go through the section
 * "ZQSLO" of the system configuration, which a test fills before it makes the frame and reads back
 * from the file afterwards. The device link behind ZIVIzud() is shared: the first frame creates
 * it, and it outlives that frame together with its state. The simulator's control entry sets what
 * the device delivers and tells what the frame last sent to it.
 */
#include "imaging/slo/zqslo_form.h"
#include "imaging/tests/slo_fixture.h"

#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/testkit/laid_out.h"
#include "devices/spot/controls/spot_view.h"
#include "imaging/slo/controls/paint_box.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "platform/clock/clock.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/wait_until.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

namespace {
// Holds the frame under test and the simulator's control entry, and keeps the order between them:
// folder and configuration first, then the frame, which brings the link, and at the end the frame
// before the link.
class SloFrameTest : public SloFixture
{
protected:
    void SetUp() override
    {
        SloFixture::SetUp();
        // Set before a frame exists, so that the shots land in the test's own folder. The setting
        // is static and is therefore taken back in TearDown.
        TfrZQSLO::SetSnapshotBase(Dir());
    }

    void TearDown() override
    {
        // The frame works on the link, which the base class frees, so it has to go first.
        m_frame.reset();
        TfrZQSLO::SetSnapshotBase(QString());
        SloFixture::TearDown();
    }

    // The control entry can be fetched only after the frame is made, since SetUp leaves no link
    // behind. While an older frame is still held, the new one is constructed before the old one is
    // destroyed; tests that need the reverse order reset m_frame first.
    TfrZQSLO &MakeFrame()
    {
        m_frame = std::make_unique<TfrZQSLO>();
        m_control = Control(*ZIVIzud());
        // A short interval between simulated pictures keeps the waits short.
        if (m_control) m_control(zscPictureInterval, 5, 0, 0);
        return *m_frame;
    }

    // Only the number differs between two patients made here, so what the tests see as another
    // patient rests on PatNo alone.
    static TPatient Patient(int No)
    {
        TPatient p;
        p.Name = QStringLiteral("Muster");
        p.CName = QStringLiteral("Anna");
        p.BDate = EncodeDate(1961, 4, 9);
        p.Sex = QStringLiteral("F");
        p.PatNo = No;
        return p;
    }

    // Reads the file anew, which proves that a value was written and not just kept in memory. The
    // default text tells an absent key from an empty one.
    QString Key(const char *Name) const
    {
        TExtInifile reread(SysIniPath());
        return reread.ReadString(QStringLiteral("ZQSLO"), QLatin1String(Name), QStringLiteral("<missing>"));
    }

    void WaitForPicture()
    {
        const int before = m_pictures;
        ZIVIzud()->SetOnNewImage([this](TZIVIzud *) { ++m_pictures; });
        ASSERT_TRUE(WaitUntil([this, before] { return m_pictures > before; }));
    }

    // Declared before the frame and so destroyed after it: a message raised while the frame goes
    // away is still answered here.
    TRecordingResponder m_boxes;
    std::unique_ptr<TfrZQSLO> m_frame;
    TZIVIzudSimControl m_control = nullptr;
    int m_pictures = 0;
};

// The configuration holds none of these keys at first, so creating the frame has to write each one
// with its default.
TEST_F(SloFrameTest, CreationReadsItsDefaultsBeforeTheLinkAddsItsOwn)
{
    TfrZQSLO &frame = MakeFrame();
    const struct
    {
        const char *Key, *Value;
    } keys[] = {
        {"gs", "100"},          {"gl", "0"},          {"gt", "0"},
        {"XScanner", "50"},     {"IRDetGain", "255"}, {"AnDetGain", "255"},
        {"DeviceName", "Dev1"}, {"IRName", "ai0"},    {"AnName", "ai2"},
        {"VMinEnd", "2047"},    {"VMaxEnd", "2047"},  {"VMin", "0"},
        {"VMax", "2047"},       {"ImgAvgs", "0"},     {"Baudrate", "38400"},
    };
    for (const auto &k : keys)
        EXPECT_EQ(Key(k.Key), QLatin1String(k.Value)) << k.Key;
    EXPECT_DOUBLE_EQ(SysIni().ReadFloat(QStringLiteral("ZQSLO"), QStringLiteral("YScannerMin"), 0), -2.8);
    EXPECT_DOUBLE_EQ(SysIni().ReadFloat(QStringLiteral("ZQSLO"), QStringLiteral("YScannerMax"), 0), -0.5);
    // The simulator reports what reached the device: the same 50 and 255 that were stored above.
    EXPECT_EQ(m_control(zscLastXScanner, 0, 0, 0), 50);
    EXPECT_EQ(m_control(zscLastDetectorGain, 0, 0, 0), 255);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ZQmap: Trying to CreateSLO - Modus = 2")));
    EXPECT_EQ(frame.edXScanner->text(), QStringLiteral("50"));
    EXPECT_EQ(frame.edYScannerMin->text(), QStringLiteral("-2.8"));
    EXPECT_EQ(frame.tbMin->maximum(), 2046); // the maximum can always stay one above
    EXPECT_EQ(frame.tbMax->value(), 2047);
    EXPECT_EQ(ZIVIzud()->PixelMax(), 2047);
    EXPECT_EQ(frame.Mode(), 0);
    EXPECT_EQ(frame.SelectedShot(), -1);
    // The middle of the tracker overlay, which is 520 pixels wide and high.
    EXPECT_EQ(frame.TrackingCentre(), QPoint(260, 260));
    EXPECT_TRUE(QFileInfo(frame.SnapshotRoot()).isDir());
    EXPECT_FALSE(frame.tiShot->isActive());
}

// Out of range values are limited rather than refused: 300 becomes 255 and 999 becomes 400. The
// bar end of 900 limits both grey bars: the absent VMax, 2047 by default, becomes 900, and the
// stored minimum of 5000 becomes 899, one below it.
TEST_F(SloFrameTest, StoredValuesAreLimitedWhenRead)
{
    SysIni().WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("XScanner"), 300);
    SysIni().WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("IRDetGain"), 999);
    SysIni().WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("VMin"), 5000);
    SysIni().WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("VMaxEnd"), 900);
    TfrZQSLO &frame = MakeFrame();
    EXPECT_EQ(frame.XScannerZoom(), 255);
    EXPECT_EQ(frame.IRGain(), 400);
    EXPECT_EQ(frame.tbMax->maximum(), 900);
    EXPECT_EQ(frame.tbMin->value(), 899);
    EXPECT_EQ(frame.tbMax->value(), 900);
}

TEST_F(SloFrameTest, SetupKeepsTheShotsOfTheSamePatientAndClearsThoseOfAnother)
{
    TfrZQSLO &frame = MakeFrame();
    int cleared = 0;
    frame.OnShot = [&cleared](TfrZQSLO *, const QString &File, bool Deleted) {
        // A deletion without a file name stands for all shots at once; a single deleted shot comes
        // with its name.
        if (Deleted && File.isEmpty()) ++cleared;
    };
    // The first patient counts as another one: the shots are cleared, the number is stored and the
    // live picture starts.
    frame.Setup(Patient(5), QString(), 1);
    EXPECT_EQ(Key("LastPat"), QStringLiteral("5"));
    EXPECT_TRUE(frame.IsLive());
    EXPECT_EQ(frame.btnStartStop->text(), QStringLiteral("Stop SLO"));
    EXPECT_EQ(cleared, 1);
    // The mask covers the rights of the group and of others and leaves out those of the owner.
    EXPECT_EQ(QFile(frame.ShotFolder()).permissions() & 0x0077, 0); // nobody else reads the patient's shots

    // Put into the folder by hand, so the thumbnail seen after the next Setup can only come from
    // reading the folder.
    const QString shot = frame.ShotFolder() + QStringLiteral("/ZIVIzud_1.jpg");
    QImage grey(64, 64, QImage::Format_RGB888);
    grey.fill(Qt::gray);
    ASSERT_TRUE(SaveBitmapToFile(grey, shot, 100));

    // For the same patient the shots stay and are shown, and the live picture is stopped instead
    // of started.
    frame.Setup(Patient(5), QString(), 1);
    EXPECT_TRUE(QFile::exists(shot));
    EXPECT_FALSE(frame.IsLive());
    EXPECT_EQ(frame.btnStartStop->text(), QStringLiteral("Start SLO"));
    EXPECT_EQ(frame.Thumbnails().size(), 1u);
    EXPECT_EQ(frame.SelectedShot(), 0);

    frame.Setup(Patient(6), QString(), 1);
    EXPECT_FALSE(QFile::exists(shot));
    EXPECT_EQ(Key("LastPat"), QStringLiteral("6"));
    EXPECT_TRUE(frame.IsLive());
    EXPECT_TRUE(frame.Thumbnails().empty());
    EXPECT_EQ(cleared, 2);
}

TEST_F(SloFrameTest, GridButtonsMoveScaleAndRestoreTheGrid)
{
    // Starts one below the limit, so that the first of the two presses reaches 50 and the second
    // must change nothing.
    SysIni().WriteInteger(QStringLiteral("ZQSLO"), QStringLiteral("gl"), 49);
    TfrZQSLO &frame = MakeFrame();
    frame.Setup(Patient(1), QString(), 1);
    std::array<int, 3> reported{};
    frame.SetOnGridChange([&reported](TfrZQSLO *, std::array<int, 3> &Grid) { reported = Grid; });
    frame.btnMoveXp->click();
    frame.btnMoveXp->click(); // limited to 50
    frame.btnMoveYp->click();
    // The order is size, horizontal and vertical shift, in per cent. The button for the vertical
    // move lowers the value, which moves the grid up.
    EXPECT_EQ(reported, (std::array<int, 3>{100, 50, -1}));
    EXPECT_EQ(Key("gl"), QStringLiteral("50"));
    EXPECT_EQ(Key("gt"), QStringLiteral("-1"));
    // 100 % of 512 shifted by 50 % and -1 % (-5.12 rounds to -5).
    EXPECT_EQ(frame.cvFundus->geometry(), QRect(256, -5, 512, 512));

    frame.btnScaleRes->click();
    EXPECT_EQ(reported, (std::array<int, 3>{90, 0, 0}));
    // 90 % of 512 is 460.8, rounded 461, centred at (512 - 461) div 2 = 25.
    EXPECT_EQ(frame.cvFundus->geometry(), QRect(25, 25, 461, 461));
    EXPECT_EQ(frame.svStimulus->geometry(), QRect(25, 25, 461, 461));
    EXPECT_EQ(frame.gbGridPos->title(), QStringLiteral("Size/dX/dY [%]: 90/0/0"));
    EXPECT_EQ(Key("gs"), QStringLiteral("90"));
    // From 90, steps of one per cent would reach 5 after 85 presses; the size stops at 10.
    for (int i = 0; i < 85; ++i)
        frame.btnScaleM->click();
    EXPECT_EQ(frame.GridSize(), 10);
}

TEST_F(SloFrameTest, ShotCarriesTheOverlayAndBecomesAThumbnail)
{
    // The shot's file name is built from the clock, so a fixed time makes it predictable down to
    // the milliseconds.
    TTestClock clock(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 123));
    TScopedClock scoped(clock);
    TfrZQSLO &frame = MakeFrame();
    frame.Setup(Patient(7), QStringLiteral("OD"), 2); // spot mode: no grid painted into the shot
    // A live picture arriving later would replace the grey one set below.
    frame.StopLive();
    QImage grey(512, 512, QImage::Format_RGB888);
    grey.fill(QColor(100, 100, 100));
    frame.imGrab->SetPicture(grey);
    QStringList shots;
    frame.OnShot = [&shots](TfrZQSLO *, const QString &File, bool Deleted) {
        shots << (Deleted ? QStringLiteral("-") : QStringLiteral("+")) + QFileInfo(File).fileName();
    };

    // The press only asks for a shot and disables the button; the picture is saved when the
    // timer's slot runs.
    frame.btnShot->click();
    EXPECT_FALSE(frame.btnShot->isEnabled());
    // Calls the slot directly instead of waiting for the timer. It saves the shot and enables the
    // button again.
    QMetaObject::invokeMethod(&frame, "tiShotTimer");
    EXPECT_TRUE(frame.btnShot->isEnabled());
    EXPECT_EQ(frame.LastShot(), frame.ShotFolder() + QStringLiteral("/ZIVIzud_20240305-140709-123.jpg"));
    EXPECT_EQ(shots, QStringList{QStringLiteral("+ZIVIzud_20240305-140709-123.jpg")});
    QMetaObject::invokeMethod(&frame, "tiShotTimer"); // nothing wanted any more
    EXPECT_EQ(shots.size(), 1);

    QImage saved;
    ASSERT_TRUE(LoadPictureFile(saved, frame.LastShot()));
    ASSERT_EQ(saved.size(), QSize(512, 512));
    // White text on the top line and on the bottom line; the grey picture elsewhere.
    const auto brightIn = [&saved](int Top, int Bottom) {
        // Counts the pixels lighter than 200. The picture is 100 throughout, so only the white
        // text can count, and the columns from 2 on leave out the frame along the edge.
        int bright = 0;
        for (int y = Top; y < Bottom; ++y)
            for (int x = 2; x < 300; ++x)
                bright += qGray(saved.pixel(x, y)) > 200;
        return bright;
    };
    EXPECT_GT(brightIn(2, 20), 20);
    EXPECT_GT(brightIn(490, 510), 20);
    EXPECT_EQ(brightIn(200, 300), 0);
    EXPECT_LT(qGray(saved.pixel(0, 256)), 40); // the black frame along the edge
    // A tolerance is needed since JPEG does not keep grey values exactly.
    EXPECT_NEAR(qGray(saved.pixel(256, 256)), 100, 4);

    ASSERT_EQ(frame.Thumbnails().size(), 1u);
    EXPECT_EQ(frame.Thumbnails()[0]->geometry(), QRect(1, 1, 128, 128));
    EXPECT_EQ(frame.SelectedShot(), 0);
    frame.miDelShot->trigger();
    EXPECT_EQ(shots.last(), QStringLiteral("-ZIVIzud_20240305-140709-123.jpg"));
    EXPECT_FALSE(QFile::exists(frame.LastShot()));
    EXPECT_TRUE(frame.Thumbnails().empty());
    EXPECT_EQ(frame.SelectedShot(), -1);
}

// Thumbnails are 128 wide with a gap of 1, so the fourth starts at 1 + 3 * 129 = 388. The fifth
// begins a new row at 1 + 129 = 130.
TEST_F(SloFrameTest, ThumbnailsFillRowsOfFour)
{
    TfrZQSLO &frame = MakeFrame();
    frame.Setup(Patient(3), QString(), 1);
    QImage grey(32, 32, QImage::Format_RGB888);
    grey.fill(Qt::gray);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(SaveBitmapToFile(grey, frame.ShotFolder() + QStringLiteral("/s%1.jpg").arg(i), 100));
    // The same patient again, so the files are kept and read in; the last of them becomes the
    // selected one.
    frame.Setup(Patient(3), QString(), 1);
    ASSERT_EQ(frame.Thumbnails().size(), 5u);
    EXPECT_EQ(frame.Thumbnails()[3]->geometry().topLeft(), QPoint(388, 1));
    EXPECT_EQ(frame.Thumbnails()[4]->geometry().topLeft(), QPoint(1, 130));
    EXPECT_EQ(frame.SelectedShot(), 4);
    frame.miDeleteAllShots->trigger();
    EXPECT_TRUE(frame.Thumbnails().empty());
}

// The maximum stays at least one above the minimum. Whichever bar is moved pushes the other along,
// and both values are stored and passed to the link.
TEST_F(SloFrameTest, GreyBarsPushEachOtherAndStoreBoth)
{
    TfrZQSLO &frame = MakeFrame();
    frame.tbMax->setValue(1500);
    // Meets the maximum of 1500, which has to give way to 1501.
    frame.tbMin->setValue(1500);
    EXPECT_EQ(frame.tbMax->value(), 1501);
    EXPECT_EQ(Key("VMin"), QStringLiteral("1500"));
    EXPECT_EQ(Key("VMax"), QStringLiteral("1501"));
    EXPECT_EQ(frame.lbRange->text(), QStringLiteral("Curr. Range: 1500-1501"));
    EXPECT_EQ(ZIVIzud()->PixelMin(), 1500);
    EXPECT_EQ(ZIVIzud()->PixelMax(), 1501);

    // Falls below the minimum of 1500, which is pulled down to 399.
    frame.tbMax->setValue(400);
    EXPECT_EQ(frame.tbMin->value(), 399);
    EXPECT_EQ(Key("VMin"), QStringLiteral("399"));
    EXPECT_EQ(Key("VMax"), QStringLiteral("400"));

    frame.tbMax->setValue(2047);
    frame.tbMin->setValue(2047); // the bar ends one below: the maximum keeps its place
    EXPECT_EQ(frame.tbMin->value(), 2046);
    EXPECT_EQ(frame.tbMax->value(), 2047);
    // The range is 2047 - 2046 = 1: the limits of the bars keep it from becoming 0.
    EXPECT_EQ(ZIVIzud()->PixelRange(), 1);
}

// A displacement that is no number, or one far beyond the overlay, is drawn without raising
// out of the paint: the first counts as a failed comparison, the second as outside.
TEST_F(SloFrameTest, TrackedPointOutsideTheRadiusOrUnusableIsAnArtifact)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct
    {
        // The radius is 100 and still belongs to the inside, so 100 gives no artifact and 101
        // does. Each case is painted twice, hence 2 and not 1. Values such as 3e9 exceed the range
        // of a 32-bit int, so they must be judged before they are converted to pixels.
        double Dx, Dy;
        int Artifacts;
    } cases[] = {{101, 0, 2},   {100, 0, 0},  {kNaN, 0, 2},  {0, kNaN, 2}, {kInf, 0, 2},
                 {0, -kInf, 2}, {1e30, 0, 2}, {0, -1e30, 2}, {3e9, 3e9, 2}};
    int patient = 20;
    for (const auto &c : cases) {
        m_frame.reset();
        // The link outlives the frame and would still be tracking from the previous case; the
        // click below would then switch tracking off.
        if (ZIVIzud()) ZIVIzud()->SetTracking(false);
        TfrZQSLO &frame = MakeFrame();
        frame.Setup(Patient(++patient), QString(), 1); // another patient: the picture starts
        frame.show();
        ASSERT_TRUE(WaitUntil([] { return !ZIVIzud()->LastPicture().isNull(); }));
        m_control(zscFixedDisplacement, 1, c.Dx, c.Dy);
        int artifacts = 0;
        frame.SetOnTrackingArtifact([&artifacts](TfrZQSLO *) { ++artifacts; });
        frame.cbTrackArts->setChecked(true);
        frame.cbTracking->click();
        ASSERT_TRUE(ZIVIzud()->IsTracking());
        // Painting before a result has come in would not yet show the fixed displacement.
        ASSERT_TRUE(WaitUntil([] { return ZIVIzud()->TrackingResult().Succeeded(); }));
        frame.StopLive();
        // Artifacts reported while the picture was live are dropped. With it stopped, the two
        // grabs below account for the whole count.
        artifacts = 0;
        // Grabbing paints the overlay at once, without waiting for the event loop.
        frame.pbTracker->grab();
        const bool shown = !frame.opRunning->isHidden();
        frame.pbTracker->grab();
        EXPECT_EQ(artifacts, c.Artifacts) << c.Dx << ", " << c.Dy;
        // "TA" blinks with every artifact and stays hidden without one.
        EXPECT_EQ(frame.opRunning->isHidden(), c.Artifacts ? shown : true) << c.Dx << ", " << c.Dy;
        if (!c.Artifacts) {
            EXPECT_FALSE(shown);
        }
    }
}

// Numbers out of range are limited and texts that are no number fall back to the value in force,
// -2.8 or 255, without a message. The device is then created again with the new values.
TEST_F(SloFrameTest, ReProgramStoresTheBoxesAndCreatesTheDeviceAgain)
{
    TfrZQSLO &frame = MakeFrame();
    frame.Setup(Patient(2), QString(), 1);
    ASSERT_TRUE(frame.IsLive());
    const struct
    {
        QLineEdit *Box;
        const char *Text;
        const char *Key;
        const char *Stored;
    } boxes[] = {
        {frame.edXScanner, "300", "XScanner", "255"}, // one byte would wrap it to 44
        {frame.edYScannerMin, "abc", "YScannerMin", "-2.8"},
        {frame.edYScannerMax, "-1.25", "YScannerMax", "-1.25"},
        {frame.edIRGain, "70000", "IRDetGain", "400"}, // 16 bits would wrap it to 4464
        {frame.edAnGain, "x", "AnDetGain", "255"},
        {frame.edDeviceName, "Dev2", "DeviceName", "Dev2"},
        {frame.edIRName, "ai1", "IRName", "ai1"},
        {frame.edAnName, "ai3", "AnName", "ai3"},
    };
    for (const auto &b : boxes)
        b.Box->setText(QLatin1String(b.Text));
    // Making the frame has already created the device, so only the difference is compared.
    const int creates = m_control(zscCreateCount, 0, 0, 0);
    frame.btnReProgram->click();
    for (const auto &b : boxes)
        EXPECT_EQ(Key(b.Key), QLatin1String(b.Stored)) << b.Key;
    EXPECT_EQ(m_control(zscCreateCount, 0, 0, 0), creates + 1);
    EXPECT_EQ(m_control(zscLastXScanner, 0, 0, 0), 255);
    EXPECT_EQ(m_control(zscLastDetectorGain, 0, 0, 0), 400);
    EXPECT_TRUE(ZIVIzud()->IsInitialised());
    // Programming the device anew ends the live picture that Setup had started.
    EXPECT_FALSE(frame.IsLive());
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
}

TEST_F(SloFrameTest, SpotModeMovesAndSizesTheSpot)
{
    TfrZQSLO &frame = MakeFrame();
    frame.cbEnbl->setChecked(true);
    // Mode 2 is the spot mode: the spot view takes the place of the grid and the size buttons
    // appear.
    frame.Setup(Patient(4), QString(), 2);
    frame.show();
    EXPECT_TRUE(frame.cvFundus->isHidden());
    EXPECT_FALSE(frame.svStimulus->isHidden());
    EXPECT_FALSE(frame.gbDotSize->isHidden());
    EXPECT_EQ(frame.cbNumbers->text(), QStringLiteral("Show Angle"));
    QList<std::array<float, 4>> changes;
    frame.OnSpotChange = [&changes](TfrZQSLO *, Qt::MouseButton B, float X, float Y, float R) {
        changes << std::array<float, 4>{float(B == Qt::LeftButton), X, Y, R};
    };
    // 512 x 512 view of an 800 x 600 screen: drawn 512 x 384 from y 64; its square is the view.
    QTest::mouseClick(frame.svStimulus, Qt::RightButton, {}, QPoint(0, 256));
    QTest::mouseClick(frame.svStimulus, Qt::LeftButton, {}, QPoint(0, 20)); // above the drawn screen
    // Only the right click counts: at the left edge and half the height it gives X = -1 and Y = 0.
    // The left click at y 20 lies above the drawn screen, which begins at 64, and reports nothing.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0], 0.0f);
    EXPECT_FLOAT_EQ(changes[0][1], -1.0f);
    EXPECT_FLOAT_EQ(changes[0][2], 0.0f);
    frame.btnDotPlus->click();
    EXPECT_TRUE(changes.size() == 1); // sizing alone sends nothing
    frame.btnDotSend->click();
    ASSERT_EQ(changes.size(), 2);
    // Sending reports like a left click and carries the radius that the plus button had changed
    // before.
    EXPECT_EQ(changes[1][0], 1.0f);
    EXPECT_FLOAT_EQ(changes[1][3], 0.075f);
    // More presses than needed, to show that the radius stops at 0.5.
    for (int i = 0; i < 30; ++i)
        frame.btnDotPlus->click();
    EXPECT_NEAR(frame.svStimulus->Radius(), 0.5, 1e-5);
    frame.cbNumbers->click();
    EXPECT_TRUE(frame.svStimulus->ShowFlags().Contains(ssfAngle));

    frame.ShowWarning(true, QStringLiteral("Warning: numbers/grid visible on stimulator!"));
    EXPECT_FALSE(frame.lbWarning->isHidden());
    frame.ShowWarning(false, QString());
    EXPECT_TRUE(frame.lbWarning->isHidden());
}

// The right press itself changes no segment; it only names the one the menu entry will act on,
// with Enable or Disable by its present state. The entry then reports the whole set of dark
// segments, which is empty again after the second time.
TEST_F(SloFrameTest, RightPressInModeZeroTogglesADarkSegment)
{
    TfrZQSLO &frame = MakeFrame();
    frame.Setup(Patient(8), QString(), 0);
    TCombSet reported;
    frame.OnSegmentsChange = [&reported](TfrZQSLO *, const TCombSet &Dark) { reported = Dark; };
    // Calls the grid's handler as the control would on a press, so the test needs no pixel
    // position of segment 10.
    frame.cvFundus->OnCombClick(frame.cvFundus, Qt::RightButton, 10, 0, 0);
    EXPECT_EQ(frame.miOnOffSeg->text(), QStringLiteral("Disable seg. 10"));
    frame.miOnOffSeg->trigger();
    EXPECT_TRUE(reported.Contains(10));
    frame.cvFundus->OnCombClick(frame.cvFundus, Qt::RightButton, 10, 0, 0);
    EXPECT_EQ(frame.miOnOffSeg->text(), QStringLiteral("Enable seg. 10"));
    frame.miOnOffSeg->trigger();
    EXPECT_TRUE(reported.IsEmpty());
}

// Destroying the frame stops the capture but keeps the link, so the same pointer is found
// afterwards.
TEST_F(SloFrameTest, DestructionLeavesTheLinkRunningWithoutTheFrame)
{
    MakeFrame().Setup(Patient(11), QString(), 1);
    TZIVIzud *link = ZIVIzud();
    m_frame.reset();
    EXPECT_EQ(ZIVIzud(), link);
    EXPECT_FALSE(link->IsCapturing());
    TfrZQSLO &again = MakeFrame(); // a second frame takes the same link over
    EXPECT_EQ(ZIVIzud(), link);
    // Still one creation in the log: the second frame found the device ready and did not create it
    // again.
    EXPECT_EQ(LogTexts().count(QStringLiteral("ZQmap: Trying to CreateSLO - Modus = 2")), 1);
    again.Setup(Patient(12), QString(), 1);
    EXPECT_TRUE(again.IsLive());
}
TEST_F(SloFrameTest, FieldGridShowsTheLayoutAndTheGroupsFollowTheDeviceControls)
{
    // The null case leaves the key unwritten and so tests the default, which shows both groups. It
    // has to come first, since the second case writes the key and the configuration keeps it.
    const struct
    {
        const char *Shown;
        bool Visible;
    } cases[] = {{nullptr, true}, {"0", false}};
    int patient = 30;
    for (const auto &c : cases) {
        // The old frame goes before the key is written, and the new one then reads it as it is
        // made.
        m_frame.reset();
        if (c.Shown)
            SysIni().WriteString(QStringLiteral("ZQSLO"), QStringLiteral("ShowREVEVidOdezidas"),
                                 QLatin1String(c.Shown));
        TfrZQSLO &frame = MakeFrame();
        frame.Setup(Patient(++patient), QString(), 1);
        frame.ShowFieldGrid(true, Res61, 1.0f, 31, TCombFixation{5, 0, 0});
        EXPECT_FALSE(frame.cvFundus->isHidden());
        EXPECT_EQ(frame.cvFundus->Resolution(), Res61);
        EXPECT_EQ(frame.cvFundus->ActiveComb(), 5); // mode 1: the fixation's segment is the active one
        EXPECT_EQ(frame.gbZivizud->isHidden(), !c.Visible);
        EXPECT_EQ(frame.gbGridPos->isHidden(), !c.Visible);
        EXPECT_EQ(Key("EnableGridPositioner"), QStringLiteral("0"));
        frame.ShowFieldGrid(false, Res61, 1.0f, 31, TCombFixation{});
        EXPECT_TRUE(frame.cvFundus->isHidden());
        EXPECT_TRUE(frame.cbEnbl->isHidden());
    }
    EXPECT_EQ(Key("ShowREVEVidOdezidas"), QStringLiteral("0"));
}

// All three clicks are reported but not with the same result. On the distorted grid the fixation
// stays at segment 3, on the flat one it moves to the clicked 7, and with the free fixation
// checked it belongs to no segment and gives 0.
TEST_F(SloFrameTest, LeftClickMovesTheFixationOnlyOnAFlatGrid)
{
    TfrZQSLO &frame = MakeFrame();
    frame.Setup(Patient(40), QString(), 0);
    QList<TCombFixation> reported;
    frame.SetOnFundusClick([&reported](TfrZQSLO *, const TCombFixation &F) { reported << F; });
    frame.cvFundus->SetFixation(TCombFixation{3, 0, 0});
    frame.cvFundus->SetDistortion(4.0f);
    frame.cvFundus->OnCombClick(frame.cvFundus, Qt::LeftButton, 7, 10, 10);
    frame.cvFundus->SetDistortion(1.0f);
    frame.cvFundus->OnCombClick(frame.cvFundus, Qt::LeftButton, 7, 10, 10);
    frame.cbFreeFix->setChecked(true);
    frame.cvFundus->OnCombClick(frame.cvFundus, Qt::LeftButton, 7, 10, 10);
    ASSERT_EQ(reported.size(), 3);
    EXPECT_EQ(reported[0].Comb, 3);
    EXPECT_EQ(reported[1].Comb, 7);
    EXPECT_EQ(reported[2].Comb, 0); // a free point
}

TEST_F(SloFrameTest, CurvesShowTheRangeLegendAndHideTheNumbers)
{
    TfrZQSLO &frame = MakeFrame();
    frame.Setup(Patient(41), QString(), 1);
    // Checked first, so that the curves have numbers to switch off.
    frame.cbNumbers->setChecked(true);
    frame.ShowCurves(true);
    EXPECT_TRUE(frame.cvFundus->ShowFlags().Contains(csfPlots));
    EXPECT_FALSE(frame.rlFundus->isHidden());
    EXPECT_TRUE(frame.rlFundus->Text().endsWith(QLatin1Char('V')));
    EXPECT_FALSE(frame.cbNumbers->isChecked());
    frame.ShowCurves(false);
    EXPECT_FALSE(frame.cvFundus->ShowFlags().Contains(csfPlots));
    EXPECT_TRUE(frame.rlFundus->isHidden());
}

// The picture's layers lie each inside the one below, so nothing covers a sibling with the grid,
// its curves' legend or the tracker on; while tracking a press on the grid moves the tracker's
// centre, and afterwards the grid takes the presses again.
TEST_F(SloFrameTest, PictureLayersAreLaidOutAndTrackingTakesThePresses)
{
    TfrZQSLO &frame = MakeFrame();
    frame.Setup(Patient(42), QString(), 1);
    frame.ShowFieldGrid(true, Res61, 1.0f, 31, TCombFixation{5, 0, 0});
    frame.ShowCurves(true);
    frame.show();
    ASSERT_TRUE(WaitUntil([] { return !ZIVIzud()->LastPicture().isNull(); }));
    const QSize size = frame.sizeHint();
    // Checked at the frame's preferred size, with grid, curves and legend all on, the state in
    // which the layers could cover each other.
    ExpectLaidOut(frame, {{size}});
    EXPECT_EQ(frame.imGrab->DestRect(), QRect(0, 0, 512, 512));
    EXPECT_EQ(frame.pbTracker->size(), QSize(520, 520));
    // Mapped to the picture, since the legend lies inside other layers. It keeps 4 pixels from the
    // left and the bottom edge: 472 + 36 = 508 = 512 - 4.
    EXPECT_EQ(QRect(frame.rlFundus->mapTo(frame.imGrab, QPoint()), frame.rlFundus->size()), QRect(4, 472, 120, 36));

    frame.cbTracking->click();
    ASSERT_TRUE(ZIVIzud()->IsTracking());
    ExpectLaidOut(frame, {{size}});
    QList<TCombFixation> reported;
    frame.SetOnFundusClick([&reported](TfrZQSLO *, const TCombFixation &F) { reported << F; });
    const QPoint press(200, 240);
    // Sent to the window and not to the grid, so that Qt itself decides which layer gets the
    // press.
    QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, frame.cvFundus->mapTo(&frame, press));
    EXPECT_EQ(frame.TrackingCentre(), press);
    EXPECT_TRUE(reported.isEmpty());

    // The second click switches tracking off; the press after it reaches the grid and reports a
    // fixation, while the tracker's centre stays where it was put.
    frame.cbTracking->click();
    ASSERT_FALSE(ZIVIzud()->IsTracking());
    QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, frame.cvFundus->mapTo(&frame, QPoint(256, 256)));
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(frame.TrackingCentre(), press);
    frame.StopLive();
}
} // namespace
