/*
 * Drives TfrVCImg with a fake grabber in place of the camera, a test clock and a settings store.
 * Constructing the frame opens the camera and applies its stored parameters, Setup selects the
 * patient and starts the live timer, and the tests then call Timer1Timer themselves, one call per
 * tick. Cameras and stored parameters therefore have to be in place before the frame is built.
 * Results are read back from the widgets, the snapshot folder, the settings, the grabber's values
 * and the log.
 */
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "imaging/firewire/avt_camera.h"
#include "imaging/fundus/vc_img_form.h"
#include "imaging/tests/imaging_fixture.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/qstring_printer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class VCImgTest : public ImagingFixture
{
protected:
    // A fatal assertion in the base SetUp only leaves that function, so the wrapper is needed to
    // stop here before MakeModule runs on a half-built fixture.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ImagingFixture::SetUp());
        MakeModule();
    }
    // Must run before the frame is built. The ids 2, 10, 11 and 12 appear as Brightness, Shutter,
    // Gain and Iris; the numbers of FakeParam are minimum, maximum and running value, and the flag
    // after them offers automatic control.
    void OneCamera(const QString &Name = QStringLiteral("AVT Guppy"))
    {
        fg->Cameras = {{0x11, Name, false, 0}};
        fg->Params[2] = FakeParam(0, 255, 128, true);
        fg->Params[10] = FakeParam(1, 4095, 200);
        fg->Params[11] = FakeParam(5, 680, 100);
        fg->Params[12] = FakeParam(0, 1, 0);
        fg->Params[12].Available = 0;
    }
    // Ticks that each deliver one frame, the clock moving on by StepMs before each.
    void Ticks(TfrVCImg &Frame, int Count, int StepMs = 100)
    {
        for (int i = 0; i < Count; ++i) {
            m_clock.Advance(StepMs);
            // The picture's fill value is the index within this call, so it starts at 0 again with
            // each call of Ticks.
            fg->Frames.push_back({kFGFrameLast, uint8_t(i)});
            Frame.Timer1Timer();
        }
    }
    QStringList Snapshots() const { return QDir(SnapshotDir()).entryList(QDir::Files, QDir::Name); }
    // The default "-" lets a test tell a missing key from a stored value.
    QString Visucam(const QString &Key) const { return m_sysIni->ReadString(QStringLiteral("Visucam"), Key, "-"); }
};

TEST_F(VCImgTest, WithoutCameraTheFrameSaysSoAndNeverGoesLive)
{
    TfrVCImg frame(*dm);
    EXPECT_FALSE(frame.CameraOpen());
    // The running indicator doubles as the notice, so it is visible here although nothing runs.
    EXPECT_EQ(frame.opRunning->text(), "No Cam.");
    EXPECT_EQ(frame.opRunning->width(), 50);
    EXPECT_FALSE(frame.opRunning->isHidden());
    EXPECT_EQ(frame.lbCamID->text(), "No Camera found.");
    EXPECT_TRUE(frame.imGrab->isHidden());
    EXPECT_TRUE(frame.paFundus->text().isEmpty());
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, QStringLiteral("R"));
    EXPECT_FALSE(frame.Timer1->isActive());
}

TEST_F(VCImgTest, AMissingLibraryIsShownOnTheFundusPage)
{
    // The opener has to be replaced before the frame exists, because the constructor already loads
    // the library.
    TScopedFGLibraryOpener none([] { return std::unique_ptr<TFGLibrary>(); });
    TfrVCImg frame(*dm);
    EXPECT_EQ(frame.paFundus->text(), "VISCAM IR: firegrep dlls not found");
    EXPECT_EQ(frame.lbCamID->text(), "No Camera found.");
}

TEST_F(VCImgTest, TheCameraParametersComeFromItsSection)
{
    OneCamera(QStringLiteral("AVT [Guppy]"));
    // Brackets delimit section names in an ini file, so those of the camera name turn into
    // underscores.
    const QString section = QStringLiteral("AVT _Guppy_");
    m_sysIni->WriteBool(section, QStringLiteral("Brightness_Auto"), true);
    m_sysIni->WriteInteger(section, QStringLiteral("Shutter_Val"), 300);
    TfrVCImg frame(*dm);
    ASSERT_TRUE(frame.CameraOpen());
    EXPECT_EQ(frame.lbCamID->text(), "AVT [Guppy] Parameters");
    EXPECT_EQ(frame.opRunning->text(), "R");
    EXPECT_TRUE(frame.opRunning->isHidden());
    QStringList listed;
    for (int i = 0; i < frame.lbCamParams->count(); ++i)
        listed << frame.lbCamParams->item(i)->text();
    EXPECT_EQ(listed, QStringList({"Brightness", "Shutter", "Gain"}));
    // Automatic control reaches the grabber as the value -2, not as the running value 128.
    EXPECT_EQ(fg->Values[2], -2);
    EXPECT_EQ(fg->Values[10], 300);
    EXPECT_EQ(fg->Values[11], 5) << "the minimum without a stored value";
    EXPECT_TRUE(QFileInfo(SnapshotDir()).isDir());
    // The mask leaves the permission bits: 0700 gives access to the owner alone.
    EXPECT_EQ(FileMode(SnapshotDir()) & 0777, 0700);

    EXPECT_EQ(frame.lbCurrParam->text(), "Parameter value");
    // No row is selected yet, so the slider has no parameter to act on.
    EXPECT_FALSE(frame.tbCamParam->isEnabled());
    frame.lbCamParams->setCurrentRow(1);
    EXPECT_EQ(frame.lbCurrParam->text(), "Shutter (300)");
    EXPECT_EQ(frame.tbCamParam->maximum(), 4095);
    EXPECT_FALSE(frame.cbAutoParam->isEnabled());
    frame.tbCamParam->setValue(400);
    EXPECT_EQ(fg->Values[10], 400);
    EXPECT_EQ(frame.lbCurrParam->text(), "Shutter (400)");

    frame.lbCamParams->setCurrentRow(0);
    EXPECT_TRUE(frame.cbAutoParam->isChecked());
    frame.cbAutoParam->click();
    EXPECT_EQ(fg->Values[2], 128) << "the running value, set by hand";

    frame.btnSaveCParams->click();
    EXPECT_EQ(m_sysIni->ReadString(section, QStringLiteral("Brightness_Auto"), "-"), "0");
    EXPECT_EQ(m_sysIni->ReadString(section, QStringLiteral("Brightness_Val"), "-"), "128");
    EXPECT_EQ(m_sysIni->ReadString(section, QStringLiteral("Shutter_Val"), "-"), "400");
    EXPECT_EQ(m_sysIni->ReadString(section, QStringLiteral("Gain_Auto"), "-"), "0");
    EXPECT_EQ(m_sysIni->ReadString(section, QStringLiteral("Gain_Val"), "-"), "5");
    // Iris was made unavailable in OneCamera, so it is neither listed nor saved.
    EXPECT_EQ(m_sysIni->ReadString(section, QStringLiteral("Iris_Val"), "-"), "-");
    // The flag has to be written in both directions, so automatic control is switched on again and
    // saved once more.
    frame.lbCamParams->setCurrentRow(0);
    frame.cbAutoParam->click();
    frame.btnSaveCParams->click();
    EXPECT_EQ(m_sysIni->ReadString(section, QStringLiteral("Brightness_Auto"), "-"), "1");
}

TEST_F(VCImgTest, ASeriesSavesEveryGapthPictureUnderOnePrefix)
{
    OneCamera();
    TfrVCImg frame(*dm);
    frame.Setup(3, QStringLiteral("Smith, Anna"), false, QStringLiteral("R"));
    ASSERT_TRUE(frame.Timer1->isActive());
    frame.edShots->setText(QStringLiteral("3"));
    frame.edGap->setText(QStringLiteral("5"));
    frame.btnShot->click();
    EXPECT_FALSE(frame.btnShot->isEnabled());
    // With a gap of 5 the three pictures fall on ticks 5, 10 and 15, so four ticks must save
    // nothing.
    Ticks(frame, 4);
    EXPECT_TRUE(Snapshots().isEmpty());
    Ticks(frame, 1);
    // The prefix is the time of the fifth tick: 14:07:00 and 500 ms.
    EXPECT_EQ(Snapshots(), QStringList{"210305-140700-500_1.bmp"});
    // The later pictures keep the prefix of the first although the clock has moved on; only the
    // number at the end rises.
    Ticks(frame, 10);
    EXPECT_EQ(Snapshots(),
              QStringList({"210305-140700-500_1.bmp", "210305-140700-500_2.bmp", "210305-140700-500_3.bmp"}));
    EXPECT_TRUE(frame.btnShot->isEnabled());
    QImage third;
    ASSERT_TRUE(third.load(SnapshotDir() + QStringLiteral("/210305-140700-500_3.bmp")));
    EXPECT_EQ(third.size(), QSize(640, 480));
    // The last call of Ticks counted its fill value from 0 to 9, so the red value 9 identifies its
    // tenth picture.
    EXPECT_EQ(third.pixelColor(1, 1).red(), 9) << "the fifteenth frame";

    frame.edShots->setText(QStringLiteral("1"));
    frame.edGap->setText(QStringLiteral("0"));
    frame.btnShot->click();
    Ticks(frame, 1);
    EXPECT_EQ(Snapshots().size(), 4) << "a gap below 1 counts as 1";
    EXPECT_TRUE(frame.btnShot->isEnabled());
}

TEST_F(VCImgTest, TheRateIsMeasuredOverTwentyPicturesOnTheClock)
{
    OneCamera();
    TfrVCImg frame(*dm);
    frame.Setup(0, QString(), false, QString());
    // Unlike isHidden, isVisible is true only when the parents are shown too, so the blinking
    // can't be checked without this.
    frame.show();
    Ticks(frame, 19, 40);
    EXPECT_EQ(frame.lbStat->text(), "fps: 00.0");
    // The twentieth picture completes the measurement: 20 pictures in 20 * 40 = 800 ms are 25 per
    // second.
    Ticks(frame, 1, 40);
    EXPECT_EQ(frame.lbStat->text(), "fps: 25.00");
    EXPECT_EQ(frame.lbFrames->text(), "Frames: 20");
    EXPECT_TRUE(frame.opRunning->isVisible()) << "the indicator blinks";
    m_clock.Advance(100);
    frame.Timer1Timer(); // nothing waiting: no picture, no count
    EXPECT_EQ(frame.FrameCounter(), 20);
    // The idle 100 ms above belong to this measurement: 20 pictures in 100 + 20 * 30 = 700 ms are
    // 28.57 per second.
    Ticks(frame, 20, 30);
    EXPECT_EQ(frame.lbStat->text(), "fps: 28.57");
    EXPECT_FALSE(frame.opRunning->isVisible());
}

TEST_F(VCImgTest, TheScaleIsLimitedAndSizesTheFrame)
{
    // The sizes are those of a 640 x 480 picture plus 8 in width and 58 in height. At 57 percent,
    // 364.8 rounds to 365 and gives 373, while 273.6 rounds to 274 and gives 332. Input under 50
    // or without a number becomes 50, input over 100 becomes 100.
    struct Case
    {
        const char *Typed;
        int Scale, Height, Left;
    } cases[] = {{"120", 100, 538, 648}, {"49", 50, 298, 328}, {"57", 57, 332, 373}, {"x", 50, 298, 328}};
    TfrVCImg frame(*dm);
    // Wide enough that the right page's minimum does not cut the left page: 1000 - 329 - 1 = 670,
    // and the widest case needs 648.
    frame.setMaximumWidth(1000);
    int resized = 0;
    frame.SetOnResize([&](QWidget *) { ++resized; });
    for (const Case &c : cases) {
        frame.edScale->setText(QLatin1String(c.Typed));
        frame.Button1->click();
        EXPECT_EQ(frame.edScale->text(), QString::number(c.Scale)) << c.Typed;
        EXPECT_EQ(frame.height(), c.Height) << c.Typed;
        EXPECT_EQ(frame.width(), 1000);
        EXPECT_EQ(frame.pcIRImg->width(), c.Left) << c.Typed;
        EXPECT_EQ(frame.pcVCam->x(), c.Left + 1);
        EXPECT_EQ(Visucam(QStringLiteral("Scale")), QString::number(c.Scale));
    }
    EXPECT_EQ(resized, 4);
    // At 100 percent the left page would take 648, but a total of 653 leaves it only 323.
    frame.setMaximumWidth(653);
    frame.SetScale(100);
    EXPECT_EQ(frame.pcIRImg->width(), 653 - 329 - 1) << "the right page keeps its minimum beside the gap";
}

TEST_F(VCImgTest, TheButtonsMoveAndScaleTheGridInPercent)
{
    m_sysIni->WriteInteger(QStringLiteral("Visucam"), QStringLiteral("gt"), 10);
    m_sysIni->WriteInteger(QStringLiteral("Visucam"), QStringLiteral("gl"), 1);
    m_sysIni->WriteInteger(QStringLiteral("Visucam"), QStringLiteral("gs"), 50);
    TfrVCImg frame(*dm);
    frame.imGrab->resize(400, 300);
    frame.btnMoveXm->click();
    frame.btnMoveXm->click();
    EXPECT_EQ(Visucam(QStringLiteral("gl")), "-1") << "no lower limit";
    // Enlarging by 2 percent also moves both offsets by -1, so the centre stays where it was. In
    // the 400 x 300 picture, -2 percent gives x = -8, 9 percent gives y = 27 and 52 percent gives
    // 208 x 156.
    frame.btnScaleP->click();
    EXPECT_EQ(frame.cvFundus->geometry(), QRect(-8, 27, 208, 156)); // gl -2, gt 9, gs 52
    // Yp moves up, taking the top offset from 9 to 8, and Xp moves right, taking the left one from
    // -2 to -1. Shrinking then adds 1 to both, which ends at 9 and 0.
    frame.btnMoveYp->click();
    frame.btnMoveXp->click();
    frame.btnScaleM->click();
    EXPECT_EQ(Visucam(QStringLiteral("gt")), "9");
    EXPECT_EQ(Visucam(QStringLiteral("gl")), "0");
    EXPECT_EQ(Visucam(QStringLiteral("gs")), "50");
    EXPECT_EQ(frame.cvFundus->geometry(), QRect(0, 27, 200, 150));
    frame.btnMoveYm->click();
    EXPECT_EQ(frame.cvFundus->geometry(), QRect(0, 30, 200, 150));
    frame.cbEnbl->click();
    EXPECT_TRUE(frame.cvFundus->isHidden());
}

TEST_F(VCImgTest, ClicksOnTheGridReachTheOwner)
{
    TfrVCImg frame(*dm);
    frame.imGrab->resize(400, 300);
    frame.PlaceGrid(false);
    QList<int> segments;
    TCombFixation fundus;
    frame.SetOnCombClick([&](QWidget *, int Segment) { segments << Segment; });
    frame.SetOnFundusClick([&](QWidget *, const TCombFixation &F) { fundus = F; });
    // Calling the handler directly names the segment itself, with no pixel position to be hit.
    frame.cvFundus->OnCombClick(frame.cvFundus, Qt::LeftButton, 5, 0, 0);
    EXPECT_EQ(frame.cvFundus->ActiveComb(), 5);
    frame.Setup(1, QStringLiteral("Smith, Anna"), true, QStringLiteral("L"));
    frame.cvFundus->OnCombClick(frame.cvFundus, Qt::LeftButton, 7, 0, 0);
    EXPECT_EQ(frame.cvFundus->GetFixation(), (TCombFixation{7, 0, 0}));
    EXPECT_EQ(frame.cvFundus->FocusComb(), 7);
    // The right button on a segment must not reach the segment callback, so the list stays at 5
    // and 7.
    frame.cvFundus->OnCombClick(frame.cvFundus, Qt::RightButton, 9, 0, 0);
    EXPECT_EQ(segments, QList<int>({5, 7}));
    // A real right click on the widget takes the other callback: it delivers segment 0 with two
    // coordinates, and the grid adopts the same fixation.
    QTest::mouseClick(frame.cvFundus, Qt::RightButton, {}, QPoint(100, 75));
    EXPECT_EQ(fundus, (TCombFixation{0, 0.25f, 0.25f}));
    EXPECT_EQ(frame.cvFundus->GetFixation(), fundus);
}

TEST_F(VCImgTest, TheFieldGridFollowsTheStep)
{
    TfrVCImg frame(*dm);
    frame.ShowFieldGrid(true, Res19, 2.5f, 10, TCombFixation{3, 0, 0});
    EXPECT_EQ(frame.cvFundus->Resolution(), Res19);
    EXPECT_EQ(frame.cvFundus->Distortion(), 2.5f);
    EXPECT_EQ(frame.cvFundus->FocusComb(), 10);
    EXPECT_EQ(frame.cvFundus->GetFixation(), (TCombFixation{3, 0, 0}));
    frame.Setup(1, QStringLiteral("Smith, Anna"), true, QStringLiteral("R"));
    frame.ShowFieldGrid(true, Res19, 2.5f, 10, TCombFixation{4, 0, 0});
    EXPECT_EQ(frame.cvFundus->ActiveComb(), 4) << "single-field mode";
    // Hiding the grid has to take its check box and position buttons along, or they would act on
    // something unseen.
    frame.ShowFieldGrid(false, Res19, 2.5f, 10, TCombFixation{});
    EXPECT_TRUE(frame.cvFundus->isHidden());
    EXPECT_TRUE(frame.cbEnbl->isHidden());
    EXPECT_TRUE(frame.gbGridPos->isHidden());
}

TEST_F(VCImgTest, ThePatientPictureIsShownWhenItExists)
{
    const QString picture = m_dir.filePath("patient.jpg");
    WritePicture(picture, 90);
    CurrentPatientPicture() = picture;
    TfrVCImg frame(*dm);
    frame.Setup(4, QStringLiteral("Smith, Anna"), false, QStringLiteral("R"));
    EXPECT_FALSE(frame.imFundus->isHidden());
    EXPECT_EQ(frame.imFundus->Picture().size(), QSize(64, 48));
    EXPECT_TRUE(frame.btnImgTake->isEnabled());
    CurrentPatientPicture() = m_dir.filePath("gone.jpg");
    // Two things change at once: the missing file hides the picture, and patient number 0 disables
    // the button.
    frame.Setup(0, QString(), false, QString());
    EXPECT_TRUE(frame.imFundus->isHidden());
    EXPECT_FALSE(frame.btnImgTake->isEnabled());
}

TEST_F(VCImgTest, ACameraFailureRunsTheSetUpAgainOnce)
{
    OneCamera();
    fg->StartError = -11;
    TfrVCImg frame(*dm);
    frame.Setup(0, QString(), false, QString());
    // One entry comes from the constructor and one from the new set-up after the failed start.
    // Exactly two also shows that the retry does not repeat itself.
    EXPECT_EQ(Logged("FGRAB: opened camera").size(), 2);
    EXPECT_TRUE(frame.CameraOpen());
    frame.StopLive();
    EXPECT_FALSE(frame.Timer1->isActive());
    EXPECT_TRUE(fg->Calls.contains("StopDevice"));
}

TEST_F(VCImgTest, AnExchangedPictureIsTakenOverAndShown)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const int patNo =
        StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
    m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("XchgDir"), Xchg);
    WritePicture(Xchg + QStringLiteral("/fundus.jpg"), 90);
    TfrVCImg frame(*dm);
    frame.Setup(patNo, QStringLiteral("Smith, Anna"), false, QStringLiteral("R"));
    EXPECT_TRUE(frame.imFundus->isHidden());
    // The click returns only after its modal dialog has closed, so the runner that answers the
    // dialog must be in place first.
    TScopedModalRunner runner(TakeFirstFile);
    frame.btnImgTake->click();
    // The current picture now has to name the file in the image folder, not the one in the
    // exchange folder.
    EXPECT_EQ(CurrentPatientPicture(), dm->ImageDir + QStringLiteral("/fundus.jpg"));
    EXPECT_FALSE(frame.imFundus->isHidden());
    TFolderTable picts(Work(), QStringLiteral("picts.db"), QStringLiteral("PNum"));
    EXPECT_EQ(Column(*picts, QStringLiteral("Desc")), QStringList{"VISUCAM fundus"});
}

} // namespace
