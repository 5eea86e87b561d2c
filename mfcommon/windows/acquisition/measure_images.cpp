// The eye image of the Record page: the fundus-camera, HRA2 or scanning-laser frame embedded
// below the scopes, or the floating camera window, with the frames' callbacks; the page's
// layout and the owner-drawn status panels.

#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "imaging/fundus/hra2_form.h"
#include "imaging/fundus/vc_img_form.h"
#include "imaging/slo/zqslo_form.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/measure_camera_form.h"
#include "mfcommon/windows/acquisition/measure_host.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/ui/message_dialogs.h"
#include "records/patient/db_picts_form.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>

#include <algorithm>

namespace mfwindows {

namespace {
// Screens taller than this get the HRA2 frame's large layout.
constexpr int kTallScreen = 1000;
// Between the scopes and a frame, and below the frame.
constexpr int kFrameGap = 5;
constexpr int kFrameBottom = 2;
// The status text's place in its panel.
constexpr int kPanelTextLeft = 3;
constexpr int kPanelTextTop = 1;
// Section and key of the camera slot in the program's ini file. CloseImageFrame writes it and
// OpenImageFrame reads it back, so both must use the same pair.
const QString kControls = QStringLiteral("Controls");
const QString kIRCamIdx = QStringLiteral("IRCamIdx");

// Qt reports the height in device-independent pixels, so 1440 physical pixels at a scale factor of
// 1.5 count as 960 and are not tall. Without a primary screen the answer is false.
bool TallScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry().height() > kTallScreen;
}

// The frames size themselves (their modes change it); one laid out by its own layout only
// has its size hint until then.
class TFrameItem : public QWidgetItem
{
public:
    // The alignment keeps a frame smaller than its cell at its own size in the bottom left corner
    // instead of stretching it.
    explicit TFrameItem(QWidget *Frame) : QWidgetItem(Frame) { setAlignment(Qt::AlignLeft | Qt::AlignBottom); }
    QSize sizeHint() const override { return Own(); }
    // Only the height is binding. A minimum width of 0 lets the page become narrower than the
    // frame.
    QSize minimumSize() const override { return QSize(0, Own().height()); }
    QSize maximumSize() const override { return Own(); }
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    QSize Own() const
    {
        const QWidget *frame = widget();
        // Until a widget has been resized, size() holds only Qt's default, so the hint is used.
        // The result is cut to the frame's maximum size, which carries the page width set in
        // OpenImageFrame.
        QSize size = frame->testAttribute(Qt::WA_Resized) ? frame->size() : frame->sizeHint();
        return size.boundedTo(frame->maximumSize());
    }
};

// Paints a status panel through the form's drawing routine.
class TStatusPanelPainter : public QObject
{
public:
    // The form is the parent, so the filter is deleted with it and m_form stays valid for the
    // filter's whole life.
    TStatusPanelPainter(TfmMeasure *Form, int Panel) : QObject(Form), m_form(Form), m_panel(Panel) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Returning false passes every other event on, so the panel still handles its own resizing
        // and mouse input.
        if (Event->type() != QEvent::Paint) return false;
        auto *panel = static_cast<QWidget *>(Watched);
        QPainter canvas(panel);
        m_form->sbStatusDrawPanel(canvas, m_panel, panel->rect());
        // True swallows the paint event. Otherwise the panel would paint itself over what the form
        // has just drawn.
        return true;
    }

private:
    TfmMeasure *m_form;
    int m_panel;
};

// The frames mark "no fixation" with comb -1, the recording with kNoFixation. The two conversions
// must stay inverse, or a fixation would change on its way to a frame and back.
TCombFixation FrameFixation(const TFixRecord &Fixation)
{
    return {Fixation.Segment == kNoFixation ? -1 : Fixation.Segment, Fixation.X, Fixation.Y};
}

// Any negative comb counts as none, not just -1. Comb 5 becomes segment 5 with X and Y unchanged.
TFixRecord WindowFixation(const TCombFixation &Fixation)
{
    return {Fixation.Comb < 0 ? kNoFixation : int(Fixation.Comb), Fixation.X, Fixation.Y};
}
} // namespace

void TfmMeasure::CreateImageControls()
{
    // The signals clicked and activated come only from the operator. Code that sets a box or a
    // list entry does not run these handlers.
    connect(cbIRCamera, &QCheckBox::clicked, this, [this] { cbIRCameraClick(cbIRCamera); });
    connect(cbManualBio, &QCheckBox::clicked, this, [this] { cbManualBioClick(cbManualBio); });
    connect(btnExportBio, &QPushButton::clicked, this, [this] { btnExportBioClick(btnExportBio); });
    connect(btnImportBio, &QPushButton::clicked, this, [this] { btnImportBioClick(btnImportBio); });
    connect(btnShowBio, &QPushButton::clicked, this, [this] { btnSigFilterClick(btnShowBio); });
    connect(cbFilterBatches, &QComboBox::activated, this, [this] { cbFilterBatchesChange(cbFilterBatches); });
    connect(btnBatchSetup, &QPushButton::clicked, this, [this] { Button1Click(btnBatchSetup); });
    // The frame goes below the scopes and the progress line.
    FFrameSlot = new QVBoxLayout;
    FFrameSlot->setContentsMargins(0, 0, 0, 0);
    FFrameSlot->setSpacing(0);
    // The cast needs tsScopes to have a box layout already, so this must run after the page is
    // built. The outer layout takes ownership of the slot.
    static_cast<QBoxLayout *>(tsScopes->layout())->addLayout(FFrameSlot);
    for (int i = 0; i < int(sbPanels.size()); ++i)
        sbPanels[size_t(i)]->installEventFilter(new TStatusPanelPainter(this, i));
}

TfrVCImg *TfmMeasure::VisucamFrame() const
{
    // The three frame accessors share FImageFrame. Each returns null when no frame is open or when
    // it is of another kind, so callers can test the result instead of the switches.
    return qobject_cast<TfrVCImg *>(FImageFrame);
}

TfrHRA2 *TfmMeasure::HRA2Frame() const
{
    return qobject_cast<TfrHRA2 *>(FImageFrame);
}

TfrZQSLO *TfmMeasure::SLOFrame() const
{
    return qobject_cast<TfrZQSLO *>(FImageFrame);
}

TfmCamera *TfmMeasure::CameraWindow() const
{
    return FCameraWindow;
}

void TfmMeasure::cbIRCameraClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Opening and closing set the box themselves.
    if (FInCameraClick) return;
    // The flag stays set while a frame is opened or closed, so a further click handled in that
    // time returns at once and cannot start a second run.
    FInCameraClick = true;
    if (cbIRCamera->isChecked())
        OpenImageFrame();
    else
        CloseImageFrame();
    FInCameraClick = false;
}

void TfmMeasure::OpenImageFrame()
{
    // The first match decides: Visucam, then HRA2, then the scanning laser, and last the floating
    // camera window. With both UseVisucam and UseHra2 on, the Visucam frame is made.
    const TMfSwitches &switches = MfSwitches();
    TScanData *record = FHost ? FHost->CurrentData() : nullptr;
    const QString eye = FRawData->GetChannelNamesText();
    const TCombFixation fixation = FrameFixation(FFixation);
    // A factor of 1 means an undistorted grid, used whenever distortion is not allowed, whatever
    // value is entered.
    const float distortion = cbDistAllowed->isChecked() ? float(DistortionValue()) : 1.0f;
    const TRes resolution = TRes(FRawData->GetResolution());
    const int patNo = record ? record->GetPatNo() : 0;
    const QString patient = FHost ? FHost->PatientName() : QString();
    const auto checkBox = [this] {
        // The blocker keeps the tick from sending signals. The box is set here so that it also
        // matches when the image is opened by code and not by a click.
        const QSignalBlocker blocker(cbIRCamera);
        cbIRCamera->setChecked(true);
    };
    const int width = tsScopes->contentsRect().width();

    if (switches.UseVisucam || switches.UseHra2) {
        checkBox();
        TDM1 *module = FHost ? FHost->Module() : nullptr;
        // An open frame is kept and only set up again below. The camera frames take the database
        // module by reference, so without one none is made.
        if (!FImageFrame && module) {
            TFundusFrame *frame = nullptr;
            if (switches.UseVisucam) {
                auto *visucam = new TfrVCImg(*module, tsScopes);
                visucam->OnPatientImages = [this](QWidget *Sender) { ManagePatientImages(Sender); };
                frame = visucam;
            } else {
                frame = new TfrHRA2(*module, tsScopes);
            }
            frame->setMaximumWidth(width);
            frame->SetOnCombClick(nullptr);
            frame->SetOnFundusClick([this](QWidget *Sender, const TCombFixation &Fixation) {
                FrameFixationMoved(Sender, WindowFixation(Fixation));
            });
            // The frame changes its own size with its modes, and the slot takes its size from the
            // frame, so each change needs a new layout.
            frame->SetOnResize([this](QWidget *) { LayoutRecordPage(); });
            FImageFrame = frame;
        }
        if (auto *frame = qobject_cast<TFundusFrame *>(FImageFrame)) {
            // Grid and setup are renewed on each opening, also for a frame that already exists,
            // since patient, eye, resolution or fixation may have changed.
            frame->ShowFieldGrid(true, resolution, distortion, FDistCentre, fixation);
            if (auto *visucam = qobject_cast<TfrVCImg *>(frame))
                visucam->Setup(patNo, patient, true, eye);
            else if (auto *hra2 = qobject_cast<TfrHRA2 *>(frame))
                hra2->Setup(patNo, patient, TallScreen(), true, eye);
            frame->show();
        }
        LayoutRecordPage();
        return;
    }

    if (GeneralData().SLOEnabled) {
        checkBox();
        if (!FImageFrame) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("create SLO frame"));
            auto *slo = new TfrZQSLO(tsScopes);
            slo->setMaximumWidth(width);
            slo->SetOnCombClick(nullptr);
            slo->SetOnFundusClick([this](TfrZQSLO *Sender, const TCombFixation &Fixation) {
                FrameFixationMoved(Sender, WindowFixation(Fixation));
            });
            slo->OnSegmentsChange = [this](TfrZQSLO *Sender, const TCombSet &Dark) {
                FrameDarkSegmentsChanged(Sender, Dark.ToBytes());
            };
            slo->SetOnResize([this](TfrZQSLO *) { LayoutRecordPage(); });
            slo->SetOnGridChange([this](TfrZQSLO *Sender, std::array<int, 3> &Grid) {
                FrameScanGeometryChanged(Sender, Grid[0], Grid[1], Grid[2]);
            });
            slo->SetOnTrackingArtifact([this](TfrZQSLO *Sender) { FrameArtifact(Sender); });
            // Labels on a new frame are for channel 1. UpdateSloResults at the end sets them again
            // for the recorded channel.
            if (FHost) FHost->SetOrientationLabels(*slo->cvFundus, *FRawData, 1);
            FImageFrame = slo;
        }
        TfrZQSLO *slo = SLOFrame();
        // FImageFrame may hold a frame of another kind, which was not replaced above. There is
        // then nothing to set up.
        if (!slo) return;
        slo->show();
        LayoutRecordPage();
        slo->ShowFieldGrid(true, resolution, distortion, FDistCentre, fixation);
        slo->Setup(record ? record->Patient : TPatient{}, eye, 0);
        // Without a valid take there is no recording the frame's shots could belong to, so they
        // are dropped.
        if (FRawData->CountValidTakes() <= 0) slo->DeleteAllShots();
        UpdateSloResults();
        return;
    }

    checkBox();
    if (!FCameraWindow) {
        TExtInifile *ini = GeneralData().ProgIni;
        // The slot is -1 when there is no ini file or nothing has been stored yet.
        const int slot = ini ? ini->ReadInteger(kControls, kIRCamIdx, -1) : -1;
        FCameraWindow = ShowCameraWindow(slot, this);
    } else {
        FCameraWindow->show();
    }
}

void TfmMeasure::CloseImageFrame()
{
    if (QWidget *frame = FImageFrame) {
        // Live display is stopped while the frame is still in place, before it is detached and
        // queued for deletion.
        if (TfrZQSLO *slo = SLOFrame()) slo->StopLive();
        // Cleared first, so that LayoutRecordPage below finds no frame and leaves the slot empty.
        FImageFrame = nullptr;
        FreeImageFrame(frame);
        LayoutRecordPage();
    }
    if (TfmCamera *camera = FCameraWindow) {
        // The slot must be read before the window is deleted. It is the one reopened next time.
        if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteInteger(kControls, kIRCamIdx, camera->CurrentSlot());
        FCameraWindow = nullptr;
        delete camera;
    }
    const QSignalBlocker blocker(cbIRCamera);
    cbIRCamera->setChecked(false);
}

void TfmMeasure::FreeImageFrame(QWidget *Frame)
{
    Frame->hide();
    // A frame may close the source from inside one of its own events.
    Frame->setParent(nullptr);
    // The deletion waits for the event loop, so a frame that is still running one of its own
    // handlers can return from it first.
    Frame->deleteLater();
}

void TfmMeasure::LayoutRecordPage()
{
    if (!FFrameSlot) return;
    // Deleting an item removes only the layout's wrapper and leaves the frame itself alive. The
    // slot is rebuilt from empty each time, so gaps and items never pile up.
    while (QLayoutItem *item = FFrameSlot->takeAt(0))
        delete item;
    if (FImageFrame) {
        FFrameSlot->addSpacing(kFrameGap);
        FFrameSlot->addItem(new TFrameItem(FImageFrame));
        FFrameSlot->addSpacing(kFrameBottom);
    }
    // The layout caches its size hints. Invalidating discards them, and activating applies the new
    // frame size at once instead of at the next event.
    tsScopes->layout()->invalidate();
    tsScopes->layout()->activate();
}

void TfmMeasure::FormResize()
{
    LayoutRecordPage();
}

void TfmMeasure::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    FormResize();
}

// The frames report the operator's changes.

void TfmMeasure::ShowFrameFixation(QObject *Frame)
{
    // Puts the stored fixation back on the frame. FrameFixationMoved uses it to undo a move it
    // refuses.
    const TCombFixation fixation = FrameFixation(FFixation);
    if (auto *fundus = qobject_cast<TFundusFrame *>(Frame))
        fundus->cvFundus->SetFixation(fixation);
    else if (auto *slo = qobject_cast<TfrZQSLO *>(Frame))
        slo->cvFundus->SetFixation(fixation);
}

void TfmMeasure::FrameFixationMoved(QObject *Sender, const TFixRecord &Fixation)
{
    // A move is accepted only while the session is ready. During a run the recorded fixation must
    // not change.
    if (FSession->State() != TAcqState::asReady) {
        ShowTranslatedMessage(QStringLiteral("Stop first to re-position fixation."));
        ShowFrameFixation(Sender);
        return;
    }
    // The question appears only if there are valid takes to lose. Any answer but yes restores the
    // old fixation.
    if (FRawData->CountValidTakes() > 0 &&
        ConfirmYesNo(QStringLiteral("Changing fixation will clear recorded data - proceed?")) != mrYes) {
        ShowFrameFixation(Sender);
        return;
    }
    FFixation = Fixation;
    ApplyFixation();
    FSettingsChanged = true;
}

void TfmMeasure::FrameScanGeometryChanged(QObject *Sender, int Scale, int XOffset, int YOffset)
{
    Q_UNUSED(Sender);
    // The grid arrives as scale, X offset, Y offset and is kept with the raw data, so it belongs
    // to the recording and not to the frame.
    FRawData->SloScale = Scale;
    FRawData->SloDx = XOffset;
    FRawData->SloDy = YOffset;
}

void TfmMeasure::FrameArtifact(QObject *Sender)
{
    Q_UNUSED(Sender);
    FSession->RequestArtifact();
}

void TfmMeasure::ManagePatientImages(QObject *Sender)
{
    Q_UNUSED(Sender);
    TScanData *record = FHost ? FHost->CurrentData() : nullptr;
    TDM1 *module = FHost ? FHost->Module() : nullptr;
    // A patient number of 0 or less counts as no patient. All three checks come before the dialog,
    // which takes the module and the record by reference.
    if (!record || record->GetPatNo() <= 0 || !module) {
        ShowTranslatedMessage(QStringLiteral("Load patient or examination first to manage images for this patient!"));
        return;
    }
    TfmDBPicts pictures(*module, this);
    pictures.ShowPatientPictures(*record);
}

// The response curves of the recording on the scanning-laser picture, for a single channel.
void TfmMeasure::UpdateSloResults()
{
    TfrZQSLO *slo = SLOFrame();
    if (!slo) return;
    TScanData *record = FHost ? FHost->CurrentData() : nullptr;
    const QList<TScanChannelEntry> &channels = FRawData->GetChannelList();
    const int channel = channels.isEmpty() ? 1 : channels.first().Channel;
    // Curves need exactly one channel, at least one valid take and a record to compute them in. A
    // record also implies a host, so FHost is used below without a test.
    if (channels.size() != 1 || FRawData->CountValidTakes() <= 0 || !record) {
        slo->ShowCurves(false);
    } else {
        // The curves are computed from the host's record, not from FRawData. The cyclic adjustment
        // is made on the record's data, and the host redisplays because its current record has
        // changed.
        record->AssignRawData(*FRawData);
        record->RawData().AdjustCyclicMode();
        FHost->Redisplay();
        TCombView &view = *slo->cvFundus;
        const float range = FHost->AmplitudeRange();
        // The range is centred on zero: an amplitude range of 200 gives a plot from -100 to 100.
        view.SetPlotMin(-range / 2);
        view.SetPlotMax(range / 2);
        view.SetPlotCount(record->RawData().GetPlotLen());
        // The smaller count wins, so neither side is indexed beyond its end. With 61 segments and
        // 103 combs, combs 1 to 61 get a curve. Both count from 1.
        const int segments = std::min(FRawData->GetSegmentCount(), view.GetCombCount());
        for (int s = 1; s <= segments; ++s) {
            view.SetCombPlot(1, s, record->GetCombCurve(channel, s).data());
            view.SetCombPlotColor(s, clRed);
        }
        slo->ShowCurves(true);
    }
    if (FHost) FHost->SetOrientationLabels(*slo->cvFundus, *FRawData, channel);
}

// Status panels: information and activity light on dark, alerts red on yellow.
void TfmMeasure::sbStatusDrawPanel(QPainter &Canvas, int Panel, const QRect &Rect)
{
    const QString text = StatusText(Panel);
    const QPalette &palette = sbStatus->palette();
    QColor background = palette.color(QPalette::Button);
    QColor foreground = Qt::black;
    // Panel 2 must be tested first. With text it is an alert; empty, it falls through to the dark
    // colours of panels 0 and 1. Panels above 2 keep the button colour with black text.
    if (Panel == 2 && !text.isEmpty()) {
        background = Qt::yellow;
        foreground = Qt::red;
    } else if (Panel <= 2) {
        background = palette.color(QPalette::Dark);
        foreground = Qt::white;
    }
    Canvas.fillRect(Rect, background);
    Canvas.setPen(foreground);
    Canvas.drawText(Rect.adjusted(kPanelTextLeft, kPanelTextTop, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace mfwindows
