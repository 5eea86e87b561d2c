#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "imaging/camera/camera_form.h"
#include "imaging/fundus/hra2_form.h"
#include "imaging/fundus/vc_img_form.h"
#include "imaging/slo/zivizud.h"
#include "imaging/slo/zqslo_form.h"
#include "imaging/tests/fake_fg_library.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/measure_camera_form.h"
#include "records/db/dm1.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace measuretest;
using mfwindows::TAcqState;
using mfwindows::TfmCamera;
using mfwindows::TOpKind;

namespace {

// The analysis window with its database module, which the fundus frames need.
class TModuleHost : public TFakeHost
{
public:
    TDM1 *Module() const override { return Dm.get(); }
    std::unique_ptr<TDM1> Dm;
};

class MeasureImages : public MeasureFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MeasureFixture::SetUp());
        // cameras.ini of the camera frame lies in the base folder.
        GeneralData().BasePath = Path(QString());
        // The module reads its database folder when it is made: made here, once the boxes it
        // may show are answered, on a folder of the test's own.
        GeneralData().UserDBPath = Path(QStringLiteral("db"));
        ImageHost.Dm = std::make_unique<TDM1>();
        Messages.clear();
    }

    void TearDown() override
    {
        Window.reset();
        ImageHost.Dm.reset();
        MeasureFixture::TearDown();
    }

    void Open(bool Shown = true)
    {
        ASSERT_NO_FATAL_FAILURE(StartPeer(TLink::Scan));
        MeasureFixture::Open(&ImageHost);
        ASSERT_TRUE(Window->StimAlive()) << Messages.join(QStringLiteral(" | ")).toStdString();
        Window->MClock->stop();
        if (Shown) Window->show();
    }

    void GoToPage(int Index) { ASSERT_TRUE(ClickVisible(Window->PageButton(Index))); }

    TModuleHost ImageHost;
};

// Without a special image source the Record page opens the floating camera window only when
// "Autostart IR Camera" asks for it; leaving the page closes it and keeps its slot.
TEST_F(MeasureImages, RecordPageStartsTheCameraWindowOnlyWhenAsked)
{
    ProgIni().WriteInteger(QStringLiteral("Controls"), QStringLiteral("IRCamIdx"), 3);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FALSE(Window->CameraWindow());
    EXPECT_FALSE(Window->cbIRCamera->isChecked());
    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    ASSERT_NO_FATAL_FAILURE(GoToPage(0));
    EXPECT_FALSE(Window->CameraWindow());
    EXPECT_FALSE(Window->cbIRCamera->isChecked());

    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    ASSERT_TRUE(ClickVisible(Window->cbIRCamAuto));
    ASSERT_NO_FATAL_FAILURE(GoToPage(0));
    TfmCamera *camera = Window->CameraWindow();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->isVisible());
    EXPECT_TRUE(Window->cbIRCamera->isChecked());
    EXPECT_EQ(camera->windowTitle(), QStringLiteral("Camera Image"));
    EXPECT_TRUE(camera->windowFlags() & Qt::WindowStaysOnTopHint);
    ExpectLaidOut(*Window);

    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    EXPECT_FALSE(Window->CameraWindow());
    EXPECT_FALSE(Window->cbIRCamera->isChecked());
    // No camera of slot 3 is configured here, so none was open.
    EXPECT_EQ(ProgIni().ReadInteger(QStringLiteral("Controls"), QStringLiteral("IRCamIdx"), -1), 0);

    // The box beside "IR Camera" opens and closes it too.
    ASSERT_NO_FATAL_FAILURE(GoToPage(0));
    ASSERT_TRUE(Window->CameraWindow());
    ASSERT_TRUE(ClickVisible(Window->cbIRCamera));
    EXPECT_FALSE(Window->CameraWindow());
    ASSERT_TRUE(ClickVisible(Window->cbIRCamera));
    EXPECT_TRUE(Window->CameraWindow());
}

// The camera window keeps its place in cameras.ini: 100, 100 on a first start.
TEST_F(MeasureImages, CameraWindowReopensWhereItWasClosed)
{
    std::unique_ptr<TfmCamera> camera(mfwindows::ShowCameraWindow(-1));
    ASSERT_TRUE(camera->Frame());
    EXPECT_EQ(camera->pos(), QPoint(100, 100));
    ExpectLaidOut(*camera, {{camera->size(), camera->size() + QSize(200, 150)}});
    camera->move(340, 220);
    camera.reset();
    TExtInifile cameras(Path(QStringLiteral("cameras.ini")));
    EXPECT_EQ(cameras.ReadInteger(QStringLiteral("FormPos"), QStringLiteral("Left"), 0), 340);
    EXPECT_EQ(cameras.ReadInteger(QStringLiteral("FormPos"), QStringLiteral("Top"), 0), 220);
    camera.reset(mfwindows::ShowCameraWindow(0));
    EXPECT_EQ(camera->pos(), QPoint(340, 220));
}

TEST_F(MeasureImages, CameraWindowOpensLaidOut)
{
    std::unique_ptr<TfmCamera> camera(mfwindows::ShowCameraWindow(-1));
    ExpectOpensLaidOut(*camera);
}

// A fixation moved in the fundus-camera picture during a recording is refused and the picture
// shows the window's fixation again; when idle with takes the operator is asked first.
TEST_F(MeasureImages, FundusFixationMovesOnlyWhenIdleAndAgreed)
{
    // A FireWire camera on the bus, so the picture with its grid is on the screen.
    auto fg = std::make_shared<TFakeFGState>();
    fg->Cameras = {{0x11, QStringLiteral("AVT Guppy"), false, 0}};
    const TScopedFGLibraryOpener opener([fg] { return std::make_unique<TFakeFGLibrary>(fg); });
    Switches().UseVisucam = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->lbIRCamera->text(), QStringLiteral("Visucam IR Image"));
    // The fundus camera opens with the Record page.
    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    ASSERT_NO_FATAL_FAILURE(GoToPage(0));
    TfrVCImg *frame = Window->VisucamFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Window->cbIRCamera->isChecked());
    EXPECT_EQ(frame->parentWidget(), Window->tsScopes);
    EXPECT_TRUE(frame->SingleFieldMode());
    ExpectLaidOut(*Window);
    ASSERT_TRUE(frame->CameraOpen());
    ASSERT_TRUE(frame->cvFundus->isVisible());
    const TCombFixation before = frame->cvFundus->GetFixation();
    const auto rightClick = [&] {
        QTest::mouseClick(frame->cvFundus, Qt::RightButton, {}, QPoint(frame->cvFundus->width() / 3, 20));
    };

    Messages.clear();
    Window->SetAcqStateForTest(TAcqState::asRunning, TOpKind::okRecord, QStringLiteral("Scan 1"));
    rightClick();
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Stop first to re-position fixation.")});
    EXPECT_EQ(frame->cvFundus->GetFixation(), before);

    Window->SetAcqStateForTest(TAcqState::asReady, TOpKind::okRecord, QString());
    TScanRawData &raw = Window->RawData();
    raw.SetCurrentTake(raw.AddTake());
    raw.MarkCurrentTakeValid();
    Messages.clear();
    Answers = {mrNo};
    rightClick();
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Changing fixation will clear recorded data - proceed?")});
    EXPECT_EQ(frame->cvFundus->GetFixation(), before);
    EXPECT_EQ(Window->FixRecord().Segment, before.Comb < 0 ? 255 : before.Comb);

    Answers = {mrYes};
    rightClick();
    EXPECT_EQ(Window->FixRecord().Segment, 0); // a free position
    EXPECT_GT(Window->FixRecord().X, 0.0f);
    EXPECT_TRUE(Window->DataLost());
    EXPECT_TRUE(Window->SettingsChanged());

    // Leaving the page closes the frame.
    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    EXPECT_FALSE(Window->VisucamFrame());
    EXPECT_FALSE(Window->cbIRCamera->isChecked());
}

// The HRA2 frame opens with the Record page at the page's bottom, laid out like the fundus
// camera's, and goes with the page.
TEST_F(MeasureImages, Hra2FrameOpensWithTheRecordPageAndIsLaidOut)
{
    Switches().UseHra2 = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    ASSERT_NO_FATAL_FAILURE(GoToPage(0));
    TfrHRA2 *frame = Window->HRA2Frame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Window->cbIRCamera->isChecked());
    EXPECT_EQ(frame->parentWidget(), Window->tsScopes);
    ExpectLaidOut(*Window);
    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    EXPECT_FALSE(Window->HRA2Frame());
    EXPECT_FALSE(Window->cbIRCamera->isChecked());
}

// The pages with the manual raw-signal tools shown, at the size of a larger analysis window.
TEST_F(MeasureImages, PagesAreLaidOutAtTheLargerSize)
{
    ImageHost.Place = QRect(0, 0, 1280, 1024);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Window->size(), QSize(1280, 1024));
    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    ASSERT_TRUE(ClickVisible(Window->cbManualBio));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(GoToPage(i));
        ExpectLaidOut(*Window, {{QSize(1280, 1024)}});
    }
    EXPECT_TRUE(Window->btnImportBio->isVisible());
}

TEST_F(MeasureImages, PatientPicturesNeedAPatient)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    Window->ManagePatientImages(nullptr);
    EXPECT_EQ(Messages,
              QStringList{QStringLiteral("Load patient or examination first to manage images for this patient!")});
}

// Information and activity light on dark, an alert red on yellow while it holds text.
TEST_F(MeasureImages, StatusPanelsAreDrawnByTheirKind)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->SetStatusText(1, QStringLiteral("Idle"));
    Window->SetStatusText(2, QStringLiteral("Stimulator Offline!"));
    const QColor dark = Window->sbStatus->palette().color(QPalette::Dark);
    struct TCase
    {
        int Panel;
        QColor Background;
        QColor Text;
    };
    for (const TCase &c : {TCase{1, dark, Qt::white}, TCase{2, Qt::yellow, Qt::red}}) {
        SCOPED_TRACE(c.Panel);
        const QImage image = Window->sbPanels[size_t(c.Panel)]->grab().toImage();
        // The palette's colours carry more than the 8 bits a pixel holds.
        EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), c.Background.rgb());
        // Some pixel of the text in its colour, whatever the smoothing of the glyphs.
        bool text = false;
        for (int y = 0; y < image.height() && !text; ++y)
            for (int x = 0; x < image.width() && !text; ++x) {
                const QColor p = image.pixelColor(x, y);
                text = std::abs(p.red() - c.Text.red()) < 40 && std::abs(p.green() - c.Text.green()) < 40 &&
                       std::abs(p.blue() - c.Text.blue()) < 40;
            }
        EXPECT_TRUE(text);
    }
    Window->SetStatusText(2, QString());
    const QImage cleared = Window->sbPanels[2]->grab().toImage();
    EXPECT_EQ(cleared.pixel(0, 0), dark.rgb());
}

// The second Pause key while a pause is pending acts as Enter on the focused control.
TEST_F(MeasureImages, SecondPauseKeyActsAsEnter)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Window->SetAcqStateForTest(TAcqState::asRunning, TOpKind::okRecord, QStringLiteral("Scan 1"));
    Window->edCycleCnt->setFocus();
    int enters = 0;
    struct TEnterCounter : QObject
    {
        int *Count;
        explicit TEnterCounter(int *C) : Count(C) {}
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Return) ++*Count;
            return false;
        }
    } counter(&enters);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    focus->installEventFilter(&counter);
    QKeyEvent pause(QEvent::KeyPress, Qt::Key_Pause, Qt::NoModifier);
    Window->FormKeyDown(&pause);
    EXPECT_TRUE(Window->PauseRequest());
    EXPECT_EQ(enters, 0);
    Window->FormKeyDown(&pause);
    EXPECT_TRUE(Window->PauseRequest());
    EXPECT_EQ(enters, 1);
    focus->removeEventFilter(&counter);
    Window->SetAcqStateForTest(TAcqState::asReady, TOpKind::okRecord, QString());
}

} // namespace

namespace {

// The scanning-laser option on the simulated device, the window as large as the option needs.
class MeasureSlo : public MeasureImages
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MeasureImages::SetUp());
        FreeZIVIzud();
        SysIni().WriteString(QStringLiteral("Libraries"), QLatin1String(kZIVIzudLibraryKey),
                             QStringLiteral(ZIVIZUD_SIM));
        TfrZQSLO::SetSnapshotBase(Path(QStringLiteral("prog")));
        GeneralData().SLOEnabled = true;
        // The device's own controls with the grid buttons, which the window's default hides.
        SysIni().WriteBool(QStringLiteral("ZQSLO"), QStringLiteral("ShowREVEVidOdezidas"), true);
        ImageHost.Place = QRect(0, 0, 1280, 1024);
        ImageHost.Record.Patient.PatNo = 7;
        ImageHost.Record.Patient.Name = QStringLiteral("Doe");
    }

    void TearDown() override
    {
        Window.reset();
        FreeZIVIzud();
        TfrZQSLO::SetSnapshotBase(QString());
        MeasureImages::TearDown();
    }

    void OpenOnRecordPage()
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_EQ(Window->lbIRCamera->text(), QStringLiteral("SLO Image"));
        QCheckBox *box = Window->ChannelRows().at(0).Active;
        if (!box->isChecked()) box->click();
        ASSERT_TRUE(Window->TestInit());
        Window->Session().SetSampleSource([](int, uint16_t *Dest, int Count) {
            if (!Dest) return 0;
            const int n = std::min(Count, 200);
            std::fill_n(Dest, n, uint16_t(2058));
            return n;
        });
        Window->AdcClock->setInterval(1000000);
        Window->SampleTOUT->setInterval(1000000);
        ASSERT_NO_FATAL_FAILURE(GoToPage(1));
        ASSERT_NO_FATAL_FAILURE(GoToPage(0));
        ASSERT_TRUE(Window->SLOFrame());
    }

    static bool HasRed(const QImage &Image)
    {
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x) {
                const QColor c = Image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
            }
        return false;
    }
};

TEST_F(MeasureSlo, FrameShowsTheGridAndTheResponsesOfOneChannel)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnRecordPage());
    TfrZQSLO *slo = Window->SLOFrame();
    EXPECT_EQ(Window->size(), QSize(1280, 1024));
    EXPECT_EQ(int(slo->cvFundus->Resolution()), Window->RawData().GetResolution());
    EXPECT_TRUE(slo->cbEnbl->isChecked());
    EXPECT_FALSE(slo->cvFundus->ShowFlags().Contains(csfPlots));

    // One take whose every segment answers.
    TScanRawData &raw = Window->RawData();
    raw.SetCurrentTake(raw.AddTake());
    for (int s = 1; s <= raw.GetSegmentCount(); ++s)
        if (float *curve = SegmentBuffer(raw.GetCurrentTakeData(), 1, s))
            for (int i = 0; i < raw.GetRawLength(); ++i)
                curve[i] = float(4e-7 * std::sin(i * 0.3));
    raw.MarkCurrentTakeValid();
    Window->UpdateSloResults();
    EXPECT_TRUE(slo->cvFundus->ShowFlags().Contains(csfPlots));
    EXPECT_GE(ImageHost.Redisplays, 1);
    EXPECT_TRUE(HasRed(slo->cvFundus->grab().toImage()));

    // Two channels show no curves.
    QCheckBox *second = Window->ChannelRows().at(1).Active;
    if (!second->isChecked()) second->click();
    ASSERT_EQ(raw.GetChannelCount(), 2);
    Window->UpdateSloResults();
    EXPECT_FALSE(slo->cvFundus->ShowFlags().Contains(csfPlots));
}

// The scanning-laser option needs the larger screen: the window is checked at that size.
TEST_F(MeasureSlo, RecordPageWithTheFrameIsLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnRecordPage());
    ExpectLaidOut(*Window, {{QSize(1280, 1024)}});
    EXPECT_TRUE(Window->SLOFrame()->cvFundus->isVisible());
}

// What the frame reports goes into the recording: the grid geometry, dark segments to the
// stimulator while idle, a tracking artifact into the next block.
TEST_F(MeasureSlo, FrameReportsReachTheRecording)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnRecordPage());
    TfrZQSLO *slo = Window->SLOFrame();
    ASSERT_TRUE(ClickVisible(slo->btnScaleP));
    EXPECT_EQ(Window->RawData().SloScale, slo->GridSize());
    EXPECT_EQ(Window->RawData().SloDx, slo->GridX());
    EXPECT_EQ(Window->RawData().SloDy, slo->GridY());

    const qsizetype masks = Received().count(0x31);
    slo->cvFundus->OnCombClick(slo->cvFundus, Qt::RightButton, 10, 0, 0);
    slo->miOnOffSeg->trigger();
    EXPECT_TRUE(WaitReceived(0x31, masks + 1));

    ASSERT_TRUE(ClickVisible(Window->btnStartTest));
    ASSERT_EQ(Window->AcqState(), TAcqState::asRunning);
    Window->AdcClockTimer();
    EXPECT_EQ(Window->Session().ArtifactCount(), 0);
    const int position = Window->Session().Position();
    slo->OnTrackingArtifact(slo);
    EXPECT_TRUE(Window->Session().ArtifactRequested());
    Window->AdcClockTimer();
    EXPECT_EQ(Window->Session().ArtifactCount(), 1);
    EXPECT_FALSE(Window->Session().ArtifactRequested());
    EXPECT_LE(Window->Session().Position(), position);
    ASSERT_TRUE(ClickVisible(Window->btnStop));
}

// Without takes the frame starts with no shots, and leaving for analysis keeps no folder.
TEST_F(MeasureSlo, WithoutTakesTheShotsAreCleared)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnRecordPage());
    const QString folder = Window->SLOFrame()->ShotFolder();
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    QImage(8, 8, QImage::Format_RGB32).save(folder + QStringLiteral("/old.jpg"));
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/old.jpg")));
    ASSERT_NO_FATAL_FAILURE(GoToPage(1));
    EXPECT_FALSE(Window->SLOFrame());
    ASSERT_NO_FATAL_FAILURE(GoToPage(0));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/old.jpg")));
    Window->RawData().SloImageFolder = folder;
    Window->btnGoAnalyse->setFocus();
    ASSERT_TRUE(ClickVisible(Window->btnGoAnalyse));
    EXPECT_TRUE(Window->RawData().SloImageFolder.isEmpty());
    EXPECT_FALSE(Window->SLOFrame());
}

} // namespace
