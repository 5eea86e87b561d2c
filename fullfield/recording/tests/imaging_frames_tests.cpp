// The eye-imaging frames of the Recording page: when they open and close, what they get from
// the step and the patient, the scanning-laser frame's picture folder for the examination, the
// "Visucam" and "IR Camera" boxes and the tracking artifacts of the next sweep.

#include "common/dialogs/modal_runner.h"
#include "devices/spot/controls/spot_view.h"
#include "devices/spot/free_spot_form.h"
#include "fullfield/recording/tests/imaging_frame_fixture.h"
#include "imaging/firewire/fg_library.h"
#include "imaging/fundus/hra2_form.h"
#include "imaging/fundus/vc_img_form.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/testkit/files.h"
#include "records/patient/patient_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// With the scanning-laser switch on, the first code puts its frame in mode 1 and the second in
// mode 2. With no imaging switch set, the second opens the free-spot frame.
constexpr int kFocalSpot = 81;
constexpr int kFreeSpot = 84;
constexpr int kPatNo = 7;

class ImagingFrames : public ImagingFrameFixture
{
};

// Each case turns on one imaging switch and cancels the patient dialog, which must end in the same
// message and in no frame, whichever device was meant.
TEST_F(ImagingFrames, WithoutAPatientNothingOpens)
{
    struct Case
    {
        const char *Name;
        TProgramSwitches Switches;
    };
    const Case cases[] = {{"VISUCAM", {.Visucam = true}}, {"HRA2", {.HRA2 = true}}, {"ZQSLO", {.ZQSLO = true}}};
    // Yields no library, so the test does not depend on a camera driver being installed.
    const TScopedFGLibraryOpener noCameraLibrary([] { return std::unique_ptr<TFGLibrary>(); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        UseSwitches(c.Switches);
        int patientForms = 0;
        const TScopedModalRunner runner([&](QDialog &Dialog) {
            // Adds one only for a patient dialog; another kind of dialog would be closed as well
            // but leave the count short.
            patientForms += dynamic_cast<TfmPatient *>(&Dialog) != nullptr;
            return 2; // cancelled
        });
        // The whole list of messages is compared below, so those of the previous case must go
        // first.
        ClearBoxes();
        // setChecked() does not emit clicked(), so the click handler is called by hand afterwards.
        Child<QCheckBox>(Port(), "cbVisucam")->setChecked(true);
        Port().cbVisucamClick();
        EXPECT_EQ(patientForms, 1);
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Select patient first!")});
        EXPECT_FALSE(Port().VisucamFrame());
        EXPECT_FALSE(Port().HRA2Frame());
        EXPECT_FALSE(Port().SLOFrame());
        EXPECT_TRUE(Child<QCheckBox>(Port(), "cbVisucam")->isChecked()) << "as the operator left it";
    }
}

// Every case that runs first opens the frame under conditions that allow it and then changes one
// of them. A missing frame at the end therefore proves that it was closed, not that it never
// opened.
TEST_F(ImagingFrames, TheRecordingPageDecidesForAFreeSpotStep)
{
    const int other = OtherStimDevice();
    struct Case
    {
        const char *Name;
        std::function<void()> Change;
        bool Open;
    };
    const Case cases[] = {
        {"monitor step of a loaded program", [] {}, true},
        {"default program", [this] { Record().IsDefaultProgram = true; }, false},
        {"stored record", [this] { Record().Stored = true; }, false},
        {"another device", [this, other] { Step().SetStimDevice(other); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // When the device list holds only monitors, other is -1 and just the first case runs.
        if (other < 0 && !c.Open) continue;
        // The changes of a case stay on the shared record and step, so the starting conditions are
        // set again for the next one.
        Record().IsDefaultProgram = false;
        Record().Stored = false;
        Step().SetStimDevice(MonitorStimDevice());
        Step().SetStimCode(kFreeSpot);
        Port().UpdateRecordingPage();
        ASSERT_TRUE(Port().FreeSpotFrame());
        c.Change();
        Step().SetStimCode(kFreeSpot);
        Port().UpdateRecordingPage();
        EXPECT_EQ(Port().FreeSpotFrame() != nullptr, c.Open);
    }
    EXPECT_FALSE(Child<QCheckBox>(Port(), "cbVisucam")->isChecked());
}

// Geometry is compared here, so the window is shown, resized and given its events before anything
// is measured.
TEST_F(ImagingFrames, TheFreeSpotFrameShowsTheStepsSpotAboveTheControlStrip)
{
    Port().show();
    Port().SetActivePage(Child<QWidget>(Port(), "tsTest"));
    Port().resize(1280, 1000);
    QCoreApplication::processEvents();
    // Makes sure that there is room above the strip before positions are derived from it.
    ASSERT_GT(Child<QWidget>(Port(), "paTCtrls")->y(), 400);
    Step().SetStimCode(kFreeSpot);
    Step().FreeSpotX = 0.25f;
    Step().FreeSpotY = -0.5f;
    Step().FreeSpotRad = 0.1f;
    Port().UpdateRecordingPage();
    TfrFreeSpot *frame = Port().FreeSpotFrame();
    ASSERT_TRUE(frame);
    EXPECT_FLOAT_EQ(frame->svStimulus->PosX(), 0.25f);
    EXPECT_FLOAT_EQ(frame->svStimulus->PosY(), -0.5f);
    EXPECT_FLOAT_EQ(frame->svStimulus->Radius(), 0.1f);
    // Its bottom one pixel above the strip, the plots 5 pixels above its top.
    const int strip = Child<QWidget>(Port(), "paTCtrls")->y();
    EXPECT_EQ(frame->parentWidget(), Child<QWidget>(Port(), "paMLeft"));
    EXPECT_EQ(frame->x(), 0);
    // For example, with the strip at 700 and a frame 300 high, the frame starts at 399 and the
    // plots get 394. Closing the frame gives the plots 700 - 3 = 697.
    EXPECT_EQ(frame->y() + frame->height(), strip - 1);
    EXPECT_EQ(Child<QWidget>(Port(), "paScopes")->height(), frame->y() - 5);

    Port().CloseImagingFrame();
    EXPECT_FALSE(Port().FreeSpotFrame());
    EXPECT_EQ(Child<QWidget>(Port(), "paScopes")->height(), strip - 3);
}

// The page change alone must close the frame; CloseImagingFrame() is not called here.
TEST_F(ImagingFrames, LeavingTheRecordingPageClosesTheFrame)
{
    Step().SetStimCode(kFreeSpot);
    Port().ChangeToPage(Child<QWidget>(Port(), "tsTest"));
    Port().UpdateRecordingPage();
    ASSERT_TRUE(Port().FreeSpotFrame());
    Port().ChangeToPage(Child<QWidget>(Port(), "tsMainMenu"));
    EXPECT_FALSE(Port().FreeSpotFrame());
}

// Follows one frame through three updates of the page: creation, a repeat with the same step, and
// a change to a free spot.
TEST_F(ImagingFrames, ScanningLaserFrameShowsTheFocalSpotGrid)
{
    UseSwitches({.ZQSLO = true});
    SelectPatient(kPatNo);
    Step().SetStimCode(kFocalSpot);
    Step().SpotRes = 2; // 19 fields
    // Spot and FixComb reach the grid separately, as the active and the focus comb; different
    // numbers show up a mix-up of the two.
    Step().Spot = 3;
    Step().SpotDist = 1;
    Step().FixComb = 10;
    Port().UpdateRecordingPage();
    TfrZQSLO *frame = Port().SLOFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Mode(), 1);
    EXPECT_EQ(frame->cvFundus->Resolution(), Res19);
    EXPECT_EQ(frame->cvFundus->ActiveComb(), 3);
    EXPECT_EQ(frame->cvFundus->FocusComb(), 10);
    EXPECT_FALSE(frame->cvFundus->isHidden());
    EXPECT_TRUE(frame->OnTrackingArtifact && frame->OnGridChange && frame->OnSpotChange);
    EXPECT_FALSE(frame->OnShot);
    EXPECT_TRUE(Child<QCheckBox>(Port(), "cbVisucam")->isChecked());

    Port().UpdateRecordingPage();
    EXPECT_EQ(Port().SLOFrame(), frame) << "made once while open";
    // The log tells making from running: two updates create the frame once but execute it twice.
    EXPECT_EQ(LogTexts().filter(QStringLiteral("create SLO frame")).size(), 1);
    EXPECT_EQ(LogTexts().filter(QStringLiteral("execute SLO frame")).size(), 2);

    // A step with a free spot: the spot over the picture.
    Step().SetStimCode(kFreeSpot);
    Step().FreeSpotX = -0.25f;
    Step().FreeSpotY = 0.5f;
    Step().FreeSpotRad = 0.2f;
    Port().UpdateRecordingPage();
    // The open frame changes its mode in place, so the pointer taken earlier still serves.
    EXPECT_EQ(frame->Mode(), 2);
    EXPECT_FLOAT_EQ(frame->svStimulus->PosX(), -0.25f);
    EXPECT_FLOAT_EQ(frame->svStimulus->PosY(), 0.5f);
    EXPECT_FLOAT_EQ(frame->svStimulus->Radius(), 0.2f);
}

// Closing decides what the record keeps as its image folder: nothing when no picture was taken,
// otherwise the folder of the shots.
TEST_F(ImagingFrames, ClosingTheScanningLaserFrameKeepsTheFolderOfItsPictures)
{
    UseSwitches({.ZQSLO = true});
    SelectPatient(kPatNo);
    Step().SetStimCode(kFocalSpot);
    Child<QCheckBox>(Port(), "cbVisucam")->setChecked(true);
    Port().cbVisucamClick();
    ASSERT_TRUE(Port().SLOFrame());
    // Read while the frame is open, because the port no longer has one to ask after closing.
    const QString shots = Port().SLOFrame()->ShotFolder();

    // Without a picture the new examination has no picture folder.
    Record().ImageFolder = Root;
    // The record was given a folder just before, so finding it empty afterwards proves that
    // closing cleared it.
    Child<QCheckBox>(Port(), "cbVisucam")->setChecked(false);
    Port().cbVisucamClick();
    EXPECT_FALSE(Port().SLOFrame());
    EXPECT_TRUE(Record().ImageFolder.isEmpty());
    EXPECT_FALSE(Child<QCheckBox>(Port(), "cbVisucam")->isChecked());

    // The same patient again finds the picture taken meanwhile.
    WriteBytes(shots + QStringLiteral("/ZIVIzud_20260101-101010-000.jpg"), "jpeg");
    Port().OpenImagingFrame();
    ASSERT_TRUE(Port().SLOFrame());
    ASSERT_EQ(Port().SLOFrame()->ShotFiles().size(), 1);
    Port().CloseImagingFrame();
    // Canonical paths are compared, so that two spellings of the same directory count as equal.
    EXPECT_EQ(QDir(Record().ImageFolder).canonicalPath(), QDir(shots).canonicalPath());
}

// Unlike the scanning-laser frame, which is gone after closing, this one is only hidden, and the
// next opening shows the same object again.
TEST_F(ImagingFrames, TheFundusCameraFrameIsHiddenOnClosingAndKept)
{
    const TScopedFGLibraryOpener noCameraLibrary([] { return std::unique_ptr<TFGLibrary>(); });
    UseSwitches({.Visucam = true});
    SelectPatient(kPatNo);
    Step().SetStimCode(kFocalSpot);
    // The resolution number selects the grid, here 3 for Res37, and the fixation segment arrives
    // as its focus comb.
    Step().SpotRes = 3; // 37 fields
    Step().FixComb = 19;
    Port().OpenImagingFrame();
    TfrVCImg *visucam = Port().VisucamFrame();
    ASSERT_TRUE(visucam);
    EXPECT_FALSE(visucam->isHidden());
    EXPECT_EQ(visucam->PatNo(), kPatNo);
    EXPECT_FALSE(visucam->cvFundus->isHidden());
    EXPECT_EQ(visucam->cvFundus->Resolution(), Res37);
    EXPECT_EQ(visucam->cvFundus->FocusComb(), 19);
    EXPECT_TRUE(Child<QCheckBox>(Port(), "cbVisucam")->isChecked());

    Port().CloseImagingFrame();
    EXPECT_EQ(Port().VisucamFrame(), visucam);
    EXPECT_TRUE(visucam->isHidden());
    EXPECT_FALSE(Child<QCheckBox>(Port(), "cbVisucam")->isChecked());
    Port().OpenImagingFrame();
    EXPECT_EQ(Port().VisucamFrame(), visucam);
    EXPECT_FALSE(visucam->isHidden());
}

// Opening writes run.txt into the exchange folder and starts the timer; closing stops the timer
// and removes ctrl.txt, but keeps the hidden frame.
TEST_F(ImagingFrames, TheHRA2FrameStartsAndStopsTheExchange)
{
    const QString exchange = Root + QStringLiteral("/xchg");
    ASSERT_TRUE(QDir().mkpath(exchange));
    // Must be set before the frame opens, which writes its start file into this folder.
    GeneralData().SysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("XchgDir"), exchange);
    UseSwitches({.HRA2 = true});
    SelectPatient(kPatNo);
    Port().OpenImagingFrame();
    TfrHRA2 *hra2 = Port().HRA2Frame();
    ASSERT_TRUE(hra2);
    EXPECT_EQ(hra2->PatNo(), kPatNo);
    EXPECT_TRUE(hra2->cvFundus->isHidden()) << "its grid starts hidden";
    EXPECT_EQ(ReadBytes(exchange + QStringLiteral("/run.txt")), QByteArray("Run\r\n"));
    EXPECT_TRUE(hra2->Timer1->isActive());

    // Put there by the test, so that closing has a control file to clear away.
    WriteBytes(exchange + QStringLiteral("/ctrl.txt"), "stop");
    Port().CloseImagingFrame();
    EXPECT_EQ(Port().HRA2Frame(), hra2);
    EXPECT_TRUE(hra2->isHidden());
    EXPECT_FALSE(hra2->Timer1->isActive());
    EXPECT_FALSE(QFile::exists(exchange + QStringLiteral("/ctrl.txt")));
}

// The box shows the state of the camera, not the wish of the operator: a tick is taken back when
// no camera starts, and a report of 1 or 0 sets or clears it.
TEST_F(ImagingFrames, TheIRCameraBoxFollowsTheCamera)
{
    // Without a camera nothing starts, and the box says so.
    Child<QCheckBox>(Port(), "cbIRCamera")->setChecked(true);
    Port().cbIRCameraClick();
    EXPECT_FALSE(Child<QCheckBox>(Port(), "cbIRCamera")->isChecked());
    // The camera's own reports set the box without starting or stopping anything.
    Port().CameraChanged(nullptr, 1);
    EXPECT_TRUE(Child<QCheckBox>(Port(), "cbIRCamera")->isChecked());
    Port().CameraChanged(nullptr, 0);
    EXPECT_FALSE(Child<QCheckBox>(Port(), "cbIRCamera")->isChecked());
}

// A sweep marked by the tracker is counted twice over, once as rejected and once in the average,
// and the mark is used up by it.
TEST_F(ImagingFrames, ATrackingArtifactCountsTheNextSweepAsRejectedButAveragesIt)
{
    UseSwitches({.ZQSLO = true});
    SelectPatient(kPatNo);
    Step().SetStimCode(kFocalSpot);
    Step().ArtLvl = 1; // no level limit: only the tracker rejects
    // Comes after the change of ArtLvl, so that the session works with the new level.
    Port().Session().UpdateArtifactLevels();
    Port().OpenImagingFrame();
    TfrZQSLO *frame = Port().SLOFrame();
    ASSERT_TRUE(frame);
    // Calls the hook that the port installed on the frame, standing in for a report of the
    // tracker.
    frame->OnTrackingArtifact(frame);
    EXPECT_TRUE(Port().Session().FTrackingArtifact);

    // The run state is set by hand around ProcessSweep(), so one sweep is handled without a real
    // recording, and is put back to idle afterwards.
    Port().Session().FRunState = rsAcquiring;
    // A flat sweep of zeros has no amplitude that could be rejected, which leaves the tracking
    // mark as the only reason.
    for (auto &sweep : Port().Session().FSweep)
        std::fill(sweep.begin(), sweep.end(), 0.0f);
    Port().Session().ProcessSweep();
    Port().Session().FRunState = rsIdle;
    EXPECT_EQ(Step().Channel(1)->RejectCount, 1);
    EXPECT_EQ(Step().GetAverageCount(1), 1);
    EXPECT_FALSE(Port().Session().FTrackingArtifact) << "one sweep only";
}

// Starting a recording must switch the live picture on and arm a shot; the warning depends on
// whether the step shows numbers on the stimulator.
TEST_F(ImagingFrames, ARecordingStartRunsTheScanningLaserPictureAndItsWarning)
{
    UseSwitches({.ZQSLO = true});
    SelectPatient(kPatNo);
    Step().SetStimCode(kFocalSpot);
    Port().OpenImagingFrame();
    TfrZQSLO *frame = Port().SLOFrame();
    ASSERT_TRUE(frame);
    // Opening may leave the picture live, so it is stopped first; IsLive() below then speaks for
    // the recording start.
    frame->StopLive();

    for (const bool numbers : {true, false}) {
        SCOPED_TRACE(numbers);
        Step().SpotEnum = numbers;
        Port().btnStartClick(Child<QPushButton>(Port(), "btnStart"));
        ASSERT_EQ(Port().RunState(), rsAcquiring);
        EXPECT_TRUE(frame->IsLive());
        EXPECT_TRUE(frame->tiShot->isActive());
        EXPECT_FALSE(frame->btnShot->isEnabled()) << "a picture is armed";
        // isVisibleTo() asks whether the label would show inside its frame, which holds even
        // though the main window is not shown in this test.
        EXPECT_EQ(frame->lbWarning->isVisibleTo(frame), numbers);
        if (numbers) {
            EXPECT_EQ(frame->lbWarning->text(), QStringLiteral("Warning: numbers/grid visible on stimulator!"));
        }
        // The same button stops the run, which brings the state back to idle for the second round.
        Port().btnStartClick(Child<QPushButton>(Port(), "btnStart"));
        EXPECT_EQ(Port().RunState(), rsIdle);
        // Undoes what the start did to the frame, so the second round has to bring about the live
        // picture and the disabled button anew.
        frame->StopLive();
        frame->btnShot->setEnabled(true);
    }
}

} // namespace
