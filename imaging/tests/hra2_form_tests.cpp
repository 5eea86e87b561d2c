/*
 * Drives the HRA2 frame against an exchange folder in which the test plays the device. The frame
 * writes run.txt to start the live picture, then a timer polls a snap file that is shown and,
 * during a series, saved as a numbered snapshot; a saved picture can then be taken over for the
 * patient. The tests write the snap file and call the timer handler themselves, so no test waits
 * for real time. Layout, controls panel and grid buttons are checked on the same frame.
 */
#include "common/images/image_view.h"
#include "imaging/fundus/hra2_form.h"
#include "imaging/tests/imaging_fixture.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/qstring_printer.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Setup of the frame reads the exchange folder from the Visucam section, so the key has to be
// there before a test calls it.
class HRA2Test : public ImagingFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ImagingFixture::SetUp());
        MakeModule();
        m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("XchgDir"), Xchg);
    }
    // The device leaves its current picture; the poll a second later.
    void Poll(TfrHRA2 &Frame, int Grey, const QString &Ext = QStringLiteral("bmp"))
    {
        WritePicture(Xchg + QStringLiteral("/snap.") + Ext, Grey, 80, 60);
        // The fixture's clock moves on by the timer interval, because the names of snapshots carry
        // the time. The handler is called directly instead of waiting for the timer.
        m_clock.Advance(1000);
        Frame.Timer1Timer();
    }
    // Sorted by name, which puts the shots of a short series in the order they were taken.
    QStringList Snapshots() const { return QDir(SnapshotDir()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(HRA2Test, LiveWritesTheRunFileAndStopDeletesTheControlFile)
{
    TfrHRA2 frame(*dm);
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, false, QStringLiteral("R"));
    EXPECT_EQ(ReadBytes(Xchg + QStringLiteral("/run.txt")), QByteArray("Run\r\n"));
    EXPECT_TRUE(frame.Timer1->isActive());
    EXPECT_EQ(frame.Timer1->interval(), 1000);
    // Written by the test so that StopLive has a control file to delete.
    WriteBytes(Xchg + QStringLiteral("/ctrl.txt"), "stop");
    frame.StopLive();
    EXPECT_FALSE(QFile::exists(Xchg + QStringLiteral("/ctrl.txt")));
    EXPECT_FALSE(frame.Timer1->isActive());
}

TEST_F(HRA2Test, WithoutExchangeFolderNothingHappens)
{
    const QString missing = m_dir.filePath("no-xchg");
    // Replaces the folder set in SetUp by one that does not exist. The frame must neither start
    // polling nor create it.
    m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("XchgDir"), missing);
    TfrHRA2 frame(*dm);
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, false, QStringLiteral("R"));
    EXPECT_FALSE(frame.Timer1->isActive());
    frame.StopLive();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(HRA2Test, PollsTheSnapFileOfTheConfiguredExtension)
{
    TfrHRA2 frame(*dm);
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, false, QStringLiteral("R"));
    Poll(frame, 50);
    EXPECT_EQ(frame.imGrab->Picture().size(), QSize(80, 60)) << "snap.bmp without FExt";
    // There is no new Setup after this, so the extension has to be read again at each poll. The
    // old snap.bmp is still in the folder; the different size of 90 x 70 proves which file was
    // shown.
    m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("FExt"), QStringLiteral("jpg"));
    WritePicture(Xchg + QStringLiteral("/snap.jpg"), 50, 90, 70);
    frame.Timer1Timer();
    EXPECT_EQ(frame.imGrab->Picture().size(), QSize(90, 70));
}

TEST_F(HRA2Test, ASeriesIsNumberedFromZeroUnderOnePrefix)
{
    TfrHRA2 frame(*dm);
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, false, QStringLiteral("R"));
    EXPECT_FALSE(frame.btnImgTake->isEnabled()) << "nothing taken yet";
    // Two shots are asked for. The button counts finished ones as "1/2" and gets its caption back
    // after the last.
    frame.edShots->setText(QStringLiteral("2"));
    frame.btnShot->click();
    EXPECT_FALSE(frame.btnShot->isEnabled());
    Poll(frame, 50);
    EXPECT_EQ(frame.btnShot->text(), "1/2");
    Poll(frame, 60);
    // The polls are a second apart, yet both files carry the same time. The prefix is fixed once
    // for a series and just the number after the underscore changes.
    EXPECT_EQ(Snapshots(), QStringList({"210305-140701-000_0.jpg", "210305-140701-000_1.jpg"}));
    EXPECT_EQ(frame.btnShot->text(), "Shot");
    EXPECT_TRUE(frame.btnShot->isEnabled());
    EXPECT_TRUE(frame.btnImgTake->isEnabled());
    Poll(frame, 70);
    EXPECT_EQ(Snapshots().size(), 2) << "no series, no picture";

    // Snapshots still exist from the series above, but patient number 0 keeps the takeover
    // disabled.
    frame.Setup(0, QString(), false, false, QString());
    EXPECT_FALSE(frame.btnImgTake->isEnabled()) << "no patient to take pictures over for";
}

TEST_F(HRA2Test, APictureStillBeingWrittenIsSkipped)
{
    TfrHRA2 frame(*dm);
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, false, QStringLiteral("R"));
    frame.btnShot->click();
    WritePicture(m_dir.filePath("whole.bmp"), 50, 80, 60);
    // Even at one byte a pixel, 80 x 60 needs 4800 bytes, so 3000 bytes are a file the device has
    // not finished writing.
    WriteBytes(Xchg + QStringLiteral("/snap.bmp"), ReadBytes(m_dir.filePath("whole.bmp")).left(3000));
    frame.Timer1Timer();
    EXPECT_TRUE(Snapshots().isEmpty());
    EXPECT_EQ(frame.imGrab->Picture().size(), QSize(640, 480)) << "the picture stays";

    m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("FExt"), QStringLiteral("jpg"));
    WritePicture(m_dir.filePath("whole.jpg"), 50, 80, 60);
    const QByteArray jpeg = ReadBytes(m_dir.filePath("whole.jpg"));
    // A JPEG ends with a two-byte end marker. Many decoders still return a picture without it, so
    // successful loading is not enough to know that the file is complete.
    WriteBytes(Xchg + QStringLiteral("/snap.jpg"), jpeg.left(jpeg.size() - 2));
    frame.Timer1Timer();
    EXPECT_TRUE(Snapshots().isEmpty());
    WriteBytes(Xchg + QStringLiteral("/snap.jpg"), jpeg);
    frame.Timer1Timer();
    // The shot button was clicked once, at the start. The skipped polls must not use up the shot,
    // so it is still pending when the whole file arrives.
    EXPECT_EQ(Snapshots().size(), 1);
}

TEST_F(HRA2Test, TheLargeLayoutIsAppliedOnce)
{
    TfrHRA2 frame(*dm);
    int resized = 0;
    // Counts over the whole test. Three calls of Setup and two clicks on the controls button may
    // add up to just one call.
    frame.SetOnResize([&](QWidget *) { ++resized; });
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, false, QStringLiteral("R"));
    EXPECT_FALSE(frame.HasLargeImage());
    EXPECT_EQ(frame.width(), 324) << "picture width + 4 with the controls closed";
    frame.Setup(3, QStringLiteral("Smith, Anna"), true, false, QStringLiteral("R"));
    EXPECT_TRUE(frame.HasLargeImage());
    EXPECT_EQ(frame.height(), 543);
    EXPECT_EQ(frame.Panel1->height(), 516);
    EXPECT_EQ(frame.imGrab->width(), 512);
    EXPECT_EQ(frame.btnShowControls->x() + frame.btnShowControls->width(), 512);
    // The large picture follows the same rule as the small one: 512 + 4 = 516.
    EXPECT_EQ(frame.width(), 516);
    frame.btnShowControls->click();
    EXPECT_EQ(frame.paControls->width(), 512);
    frame.btnShowControls->click();
    // A second Setup with the large picture must find the layout already applied and not enlarge
    // it again.
    frame.Setup(3, QStringLiteral("Smith, Anna"), true, false, QStringLiteral("R"));
    EXPECT_EQ(frame.imGrab->width(), 512);
    EXPECT_EQ(resized, 1);
}

TEST_F(HRA2Test, TheControlsPanelAndThePatientPictureShareTheRightSide)
{
    const QString picture = m_dir.filePath("patient.jpg");
    WritePicture(picture, 90);
    TfrHRA2 frame(*dm);
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, false, QStringLiteral("R"));
    EXPECT_FALSE(frame.cbFundus->isEnabled()) << "no patient picture yet";
    frame.btnShowControls->click();
    EXPECT_TRUE(frame.ControlsOpen());
    EXPECT_EQ(frame.width(), 646);
    EXPECT_EQ(frame.btnShowControls->text(), "Hide Controls");
    EXPECT_FALSE(frame.cbFundus->isEnabled());
    // The frame is not told of the new picture. It looks again when the click closes the controls,
    // which is when the check box becomes available.
    CurrentPatientPicture() = picture;
    frame.btnShowControls->click();
    EXPECT_EQ(frame.btnShowControls->text(), "Show Controls");
    EXPECT_TRUE(frame.cbFundus->isEnabled());
    frame.cbFundus->click();
    EXPECT_FALSE(frame.imFundus->isHidden());
    EXPECT_EQ(frame.imFundus->Picture().size(), QSize(64, 48));
    EXPECT_EQ(frame.width(), 646);
    QFile::remove(picture);
    // The handler is called directly with the box still ticked and the file gone. It must notice
    // this, untick the box and hide the picture.
    frame.cbFundusClick();
    EXPECT_FALSE(frame.cbFundus->isChecked());
    EXPECT_TRUE(frame.imFundus->isHidden());
    EXPECT_EQ(frame.width(), 644);
}

TEST_F(HRA2Test, TheGridButtonsStepByOnePercent)
{
    // Stored before the frame is built, because Grid() must give 80 without a call of Setup.
    m_sysIni->WriteInteger(QStringLiteral("HRA2"), QStringLiteral("gs"), 80);
    TfrHRA2 frame(*dm);
    EXPECT_EQ(frame.Grid().Size, 80);
    // Each click writes the placement back at once. The size goes from 80 to 81 with top and left
    // unchanged by it, so this frame grows its grid from the corner; the -1 in both offsets comes
    // from the two moves.
    frame.btnScaleP->click();
    frame.btnMoveXm->click();
    frame.btnMoveYp->click();
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("HRA2"), QStringLiteral("gs"), "-"), "81");
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("HRA2"), QStringLiteral("gl"), "-"), "-1");
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("HRA2"), QStringLiteral("gt"), "-"), "-1");
    // 320 x 240: left -3.2, top -2.4, 259.2 x 194.4, each rounded.
    EXPECT_EQ(frame.cvFundus->geometry(), QRect(-3, -2, 259, 194));
}

TEST_F(HRA2Test, ASeriesPictureIsTakenOverForThePatient)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A stored patient is needed here, since the takeover adds a row to the patient's pictures.
    const int patNo =
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    TfrHRA2 frame(*dm);
    frame.Setup(patNo, QStringLiteral("Smith, Anna"), false, false, QStringLiteral("OS"));
    frame.btnShot->click();
    Poll(frame, 50);
    ASSERT_TRUE(frame.btnImgTake->isEnabled());
    // Opened so that the check below can show that the takeover closes the controls again to make
    // room for the picture.
    frame.btnShowControls->click();
    // Has to be in place before the click: the takeover runs inside it, and the lines after it
    // already rely on the result.
    TScopedModalRunner runner(TakeFirstFile);
    frame.btnImgTake->click();
    // The patient was stored a minute after the start of the clock.
    EXPECT_EQ(CurrentPatientPicture(), dm->ImageDir + QStringLiteral("/210305-140801-000_0.jpg"));
    EXPECT_TRUE(frame.cbFundus->isEnabled());
    EXPECT_FALSE(frame.ControlsOpen());
    TFolderTable picts(Work(), QStringLiteral("picts.db"), QStringLiteral("PNum"));
    EXPECT_EQ(Column(*picts, QStringLiteral("Desc")), QStringList{"HRA2 macula img"});
    EXPECT_EQ(Column(*picts, QStringLiteral("Eye")), QStringList{"L"}) << "one letter, as the choice shows it";
}

} // namespace
