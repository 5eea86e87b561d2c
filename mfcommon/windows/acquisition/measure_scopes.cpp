// The Record page: the live and online-average scopes with their scale, time window, channel
// labels and popup menu, the artifact limits, and the test-ERG result plot.
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dialogs/range_checks.h"
#include "common/dialogs/wait_cursor.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/ini/ext_inifile.h"
#include "common/math/array_ops.h"
#include "common/math/averaging.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/core/acq_rules.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "platform/delphi/delphi_math.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace mfwindows {

namespace {
// InitScopes colours plot channels 1 to 8; the colour table is 0-based, so channel c takes entry c
// - 1.
constexpr int kLiveChannels = 8;
constexpr int kCaptionSize = 8;
constexpr int kTopLeft = 0;
constexpr int kBottomRight = 5;
// Starting value only: UpdateScopeScale, called at the end of InitScopes, replaces the grid step
// whenever its computed step is above 0.
constexpr float kGridY = 1024;
// Index into FScopeScales: slot 0 is the zoom of MScope, slot 1 that of AvgScope and slot 2 that
// of spCheckRes.
constexpr int kTestErgPlot = 2;
const char *const kChannelProperty = "ScopeChannel";

// Passes a scope label's presses and clicks to the window.
class TScopeLabelFilter : public QObject
{
public:
    TScopeLabelFilter(QObject *Parent, TfmMeasure *Window) : QObject(Parent), FWindow(Window) {}

    // MLabelClick relies on the button and modifiers that MLabelMouseDown stored, so the press has
    // to be forwarded before the release. A release outside the widget is dropped, which lets the
    // user cancel a click by dragging away. Events go on to the base class, so the label still
    // handles them itself.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(Event);
            FWindow->MLabelMouseDown(Watched, mouse->button(), mouse->modifiers());
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(Event);
            auto *widget = static_cast<QWidget *>(Watched);
            if (widget->rect().contains(mouse->position().toPoint())) FWindow->MLabelClick(Watched);
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    TfmMeasure *FWindow;
};

// The box layout below Root that holds Widget.
QBoxLayout *LayoutHolding(QLayout *Root, QWidget *Widget)
{
    // The search is depth first. An item that is a widget or a spacer has no layout, so the
    // recursive call arrives here with null and ends that branch.
    if (!Root) return nullptr;
    // A layout that holds the widget directly but is no box layout gives null here, and the
    // caller's loop then goes on with its next item.
    if (Root->indexOf(Widget) >= 0) return qobject_cast<QBoxLayout *>(Root);
    for (int i = 0; i < Root->count(); ++i)
        if (QBoxLayout *found = LayoutHolding(Root->itemAt(i)->layout(), Widget)) return found;
    return nullptr;
}

void ShowLimitTag(TGraph2D *Plot, int Tag, float Value, int Kind, TColor Color)
{
    Plot->SetTagValue(Tag, Value);
    Plot->SetTagColor(Tag, Color);
    Plot->SetTagKind(Tag, Kind);
}

// The range is kept symmetric around zero. A GridY of 0 or less leaves the present grid step as it
// is.
void SetPlotRange(TGraph2D *Plot, float Max, float GridY)
{
    Plot->SetSampleMax(Max);
    Plot->SetSampleMin(-Max);
    if (GridY > 0) Plot->SetGridSizeY(GridY);
}
} // namespace

// Builds the widgets and menu that InitScopes, LoadScopeSettings and the handlers use, so it has
// to run before them. Signals are connected after ranges and items are set, so this setup does not
// write default values over the stored settings.
void TfmMeasure::CreateScopeControls()
{
    MScope->setToolTip(TranslateText(QStringLiteral("Biosignal window")));
    AvgScope->setToolTip(TranslateText(QStringLiteral("Online analysis window")));
    {
        const QSignalBlocker blocker(cbXRange);
        cbXRange->addItems(TimeWindowItems());
        cbXRange->setCurrentIndex(kTimeWindowDefault);
    }
    cbXRange->setToolTip(TranslateText(QStringLiteral("Select the time window displayed above.")));
    cbXRange->setMinimumWidth(140);
    connect(cbXRange, &QComboBox::currentIndexChanged, this, [this] { cbXRangeChange(cbXRange); });

    lbArtLvlMax = new QLabel(tbArtLvlMax->parentWidget());
    lbArtLvlMax->setObjectName(QStringLiteral("lbArtLvlMax"));
    lbArtLvlMin = new QLabel(tbArtLvlMin->parentWidget());
    lbArtLvlMin->setObjectName(QStringLiteral("lbArtLvlMin"));
    // Each label goes in at its slider's index, which pushes the slider one place back and puts
    // the label in front of it. If no box layout holds the slider, the labels remain plain
    // children of its parent.
    if (QBoxLayout *levels = LayoutHolding(tsScopes->layout(), tbArtLvlMax)) {
        levels->insertWidget(levels->indexOf(tbArtLvlMax), lbArtLvlMax);
        levels->insertWidget(levels->indexOf(tbArtLvlMin), lbArtLvlMin);
    }
    for (QSlider *slider : {tbArtLvlMax, tbArtLvlMin}) {
        slider->setRange(0, kArtLevelMax);
        slider->setTickPosition(QSlider::TicksLeft);
        slider->setTickInterval(10);
        connect(slider, &QSlider::valueChanged, this, [this, slider] { tbArtLvlChange(slider); });
    }
    cbChainArtLvls->setText(TranslateText(QStringLiteral("Linked")));
    ShowArtLevelLabel(tbArtLvlMax);
    ShowArtLevelLabel(tbArtLvlMin);

    SetExitHandler(edArtMax, [this](QObject *Sender) { edArtMaxExit(Sender); });
    connect(cbIRCamAuto, &QCheckBox::clicked, this, [this] { cbAutoIRCamClick(cbIRCamAuto); });

    ScopePopup = new QMenu(this);
    ScopePopup->setObjectName(QStringLiteral("ScopePopup"));
    // An action group is exclusive by default, so checking one zoom item unchecks the one before
    // it.
    auto *zooms = new QActionGroup(ScopePopup);
    for (int tag : kScopeZoomTags) {
        QAction *item = ScopePopup->addAction(QString::number(tag) + QLatin1Char('%'));
        item->setObjectName(QStringLiteral("ScpZ%1").arg(tag));
        item->setData(tag);
        item->setCheckable(true);
        zooms->addAction(item);
        ScpZoomItems << item;
        // QAction emits triggered when the user picks an item, not on setChecked, so
        // ScopePopupPopup can update the check marks without changing the zoom.
        connect(item, &QAction::triggered, this, [this, item] { ScpZ50Click(item); });
    }
    ScopePopup->addSeparator();
    auto *grids = new QActionGroup(ScopePopup);
    const char *const gridNames[] = {"None", "Lines", "Dots"};
    const char *const gridObjects[] = {"ScgNone", "ScgLines", "ScgDots"};
    // The tag is at once the item's data, its index in ScgGridItems and the value ScgNoneClick
    // tests: 0 none, 1 lines, 2 dots.
    for (int tag = 0; tag < 3; ++tag) {
        QAction *item = ScopePopup->addAction(TranslateText(QString::fromLatin1(gridNames[tag])));
        item->setObjectName(QString::fromLatin1(gridObjects[tag]));
        item->setData(tag);
        item->setCheckable(true);
        grids->addAction(item);
        ScgGridItems << item;
        connect(item, &QAction::triggered, this, [this, item] { ScgNoneClick(item); });
    }
    ScopePopup->addSeparator();
    cbPreprocessing = ScopePopup->addAction(TranslateText(QStringLiteral("Online Analysis")));
    cbPreprocessing->setObjectName(QStringLiteral("cbPreprocessing"));
    // The menu toggles the check mark itself.
    cbPreprocessing->setCheckable(true);
    // Hidden until ScopePopupPopup decides, for the plot that was clicked, whether the item
    // applies.
    cbPreprocessing->setVisible(false);
    connect(cbPreprocessing, &QAction::triggered, this, [this] { cbPreprocessingClick(cbPreprocessing); });
    ScpDSP = ScopePopup->addAction(TranslateText(QStringLiteral("Run DSP")));
    ScpDSP->setObjectName(QStringLiteral("ScpDSP"));
    connect(ScpDSP, &QAction::triggered, this, [this] { ScpDSPClick(ScpDSP); });
    for (TGraph2D *plot : {MScope, AvgScope, spCheckRes}) {
        plot->setContextMenuPolicy(Qt::CustomContextMenu);
        // ScopePopupPopup must come first: it records the plot the menu belongs to and sets the
        // check marks before the menu is shown.
        connect(plot, &QWidget::customContextMenuRequested, this, [this, plot](const QPoint &Pos) {
            ScopePopupPopup(plot);
            ScopePopup->popup(plot->mapToGlobal(Pos));
        });
    }
}

// Brings the scopes to their starting state. CreateScopeControls must have run, and FRawData and
// FAmplCtrl must exist, because the scale, the time window and the online window are computed from
// them.
void TfmMeasure::InitScopes()
{
    for (TGraph2D *plot : {MScope, AvgScope}) {
        for (int c = 1; c <= kLiveChannels; ++c)
            plot->SetChanColor(c, Graph2DChannelColors[size_t(c - 1)]);
        plot->SetGridOffsX(1);
        plot->SetLineWidth(1);
        SetPlotRange(plot, kScopeSampleRange, kGridY);
        plot->SetGridOffsY(0);
        plot->SetGridEnabled(true);
    }
    MScope->SetRollOver(true);
    AvgScope->SetRollOver(false);
    ShowLimitTag(MScope, kTagFullUp, kScopeFullScale, kTagLine, clWhite);
    ShowLimitTag(MScope, kTagFullDown, -kScopeFullScale, kTagLine, clWhite);
    // Just the colour is set here; value and visibility of the artifact lines follow from the
    // slider positions in ShowArtifactLimits, which UpdateScopeScale calls below.
    MScope->SetTagColor(kTagArtUp, clRed);
    MScope->SetTagColor(kTagArtDown, clRed);
    ShowLimitTag(MScope, kTagZero, 0, kTagLine, clWhite);
    MScope->Redraw();

    UpdateScopeScale();
    LoadScopeSettings();
    cbPreprocessing->setChecked(true);
    // setChecked does not emit triggered, so the handler is called directly to size the online
    // buffers and the AvgScope axis.
    cbPreprocessingClick(nullptr);
}

// Restores the page's controls from the mode's section. Values that get corrected on the way are
// written back, so that the stored settings match what is shown.
void TfmMeasure::LoadScopeSettings()
{
    const TExtInifile &source = SettingsSource();
    const QString stored = source.ReadString(FModeSection, QStringLiteral("XRange"), QStringLiteral("_")).trimmed();
    // Stays -1 when the stored text matches no entry. ApplyTimeWindow then lets TimeWindowIndex
    // choose a replacement, and cbXRangeChange stores the text of the entry that is current
    // afterwards.
    int item = -1;
    for (int i = 0; i < cbXRange->count() && item < 0; ++i)
        if (cbXRange->itemText(i).trimmed() == stored) item = i;
    if (item != cbXRange->currentIndex()) {
        {
            // Blocked so that the handler runs once, through the explicit call below, and not a
            // second time from the signal.
            const QSignalBlocker blocker(cbXRange);
            cbXRange->setCurrentIndex(item);
        }
        cbXRangeChange(cbXRange);
    }

    // Unlinked while they are set, so that one stored position does not overwrite the other.
    {
        const QSignalBlocker blocker(cbChainArtLvls);
        cbChainArtLvls->setChecked(false);
    }
    tbArtLvlMax->setValue(source.ReadInteger(FModeSection, QStringLiteral("ArtifactLevelMax"), 5));
    tbArtLvlMin->setValue(source.ReadInteger(FModeSection, QStringLiteral("ArtifactLevelMin"), 5));
    // The link itself is not stored but derived: levels 5 and 5 come back linked, 7 and 5 come
    // back separate.
    cbChainArtLvls->setChecked(tbArtLvlMax->value() == tbArtLvlMin->value());
    // setValue emits nothing when the slider already has that value, so this call without a sender
    // labels and stores both sliders in any case and updates the limits.
    tbArtLvlChange(nullptr);

    FArtMax = ClampMaxArtifacts(source.ReadInteger(FModeSection, QStringLiteral("MaxAllowedArtifacts"), 1000));
    WriteProgIniString(FModeSection, QStringLiteral("MaxAllowedArtifacts"), QString::number(FArtMax));
    edArtMax->setText(QString::number(FArtMax));

    cbIRCamAuto->setChecked(source.ReadBool(FModeSection, QStringLiteral("AutoStartIRCam"), false));
}

void TfmMeasure::cbAutoIRCamClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    WriteProgIniString(FModeSection, QStringLiteral("AutoStartIRCam"),
                       cbIRCamAuto->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// The window is applied first because that step may correct the selected index; the text saved
// afterwards is then the corrected one.
void TfmMeasure::cbXRangeChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    ApplyTimeWindow();
    WriteProgIniString(FModeSection, QStringLiteral("XRange"), cbXRange->currentText());
}

void TfmMeasure::ApplyTimeWindow()
{
    const int index = TimeWindowIndex(cbXRange->currentIndex());
    if (index != cbXRange->currentIndex()) {
        // Without the blocker, correcting the index would run cbXRangeChange again from inside
        // itself.
        const QSignalBlocker blocker(cbXRange);
        cbXRange->setCurrentIndex(index);
    }
    FLiveScopeSamples =
        ScopeSampleCount(FRawData->GetSamplesPerFrame(), FRawData->GetSyncFreq(), TimeWindowSeconds(index));
    SetScopeSampleCount(MScope, FLiveScopeSamples);
}

// N intervals need N + 1 points, and the grid splits them into ten divisions: N = 1000 gives 1001
// samples and a line every 100. A null plot or an N below 1 leaves the plot unchanged.
void TfmMeasure::SetScopeSampleCount(TGraph2D *Plot, int N)
{
    if (!Plot || N < 1) return;
    Plot->SetSampleCount(N + 1);
    Plot->SetGridSizeX(float(N) / 10);
}

// Takes the highest range index among the selected channels, so that one scale serves them all.
// With no channel selected the result is 1.
int TfmMeasure::ScopeRangeIndex() const
{
    int index = 1;
    for (int c = 1; c <= std::min(GeneralData().ChannelCount, kChannelBuffers); ++c) {
        const TAmplChanRec &record = FRawData->GetChannelRecord(c);
        if (record.Selected) index = std::max(index, FAmplCtrl->FindRangeIndex(record.VMax));
    }
    return index;
}

double TfmMeasure::ScopeVMax() const
{
    return double(FAmplCtrl->GetVMax(1, ScopeRangeIndex()));
}

// Recomputes everything that depends on the amplifier range or on the live and online zooms. Call
// it again after either has changed.
void TfmMeasure::UpdateScopeScale()
{
    const TScopeScale scale = ScopeScale(ScopeVMax(), FScopeScales[0]);
    for (TGraph2D *plot : {MScope, AvgScope, spCheckRes})
        plot->SetCaption(kTopLeft, scale.Caption, clWhite, kCaptionSize);
    SetPlotRange(MScope, scale.SampleMax, scale.GridY);
    MScope->SetTagValue(kTagFullUp, kScopeFullScale);
    MScope->SetTagValue(kTagFullDown, -kScopeFullScale);
    // The online plot starts from the live plot's range and divides it by its own factor. Range
    // and grid step shrink together, so a factor of 2 halves both and the number of divisions
    // stays the same.
    const float online = float(FScopeScales[1]);
    SetPlotRange(AvgScope, scale.SampleMax / online, scale.GridY / online);
    ShowArtifactLimits();
}

// Sets the zoom of the test-ERG plot: a factor of 2 shows half of the amplifier's range, 0.5 shows
// twice of it. Factors of 0 or less are rejected before the division. The caption names the grid
// step, not the full range.
void TfmMeasure::SetScopeScale(double Factor)
{
    if (Factor <= 0) return;
    FScopeScales[kTestErgPlot] = Factor;
    const double range = ScopeVMax() / Factor;
    const double step = double(NiceStepSize(4, float(range)));
    const QString caption = FormatVolts(3, step) + QStringLiteral("/Div");
    for (TGraph2D *plot : {MScope, AvgScope, spCheckRes})
        plot->SetCaption(kTopLeft, caption, clWhite, kCaptionSize);
    SetPlotRange(spCheckRes, float(range), float(step));
}

void TfmMeasure::ShowArtLevelLabel(QSlider *Slider)
{
    const bool upper = Slider == tbArtLvlMax;
    QLabel *label = upper ? lbArtLvlMax : lbArtLvlMin;
    label->setText(
        ArtLevelCaption(TranslateText(upper ? QStringLiteral("Upper") : QStringLiteral("Lower")), Slider->value()));
}

// A slider as sender updates that slider; a null sender, as LoadScopeSettings passes, updates
// both. When linked, moving the upper one to 7 sets the lower to 7, whose own signal sets the
// upper to 7 again. That changes nothing, so no further signal follows and the recursion ends.
void TfmMeasure::tbArtLvlChange(QObject *Sender)
{
    QSlider *moved = Sender == tbArtLvlMin ? tbArtLvlMin : tbArtLvlMax;
    QSlider *other = moved == tbArtLvlMax ? tbArtLvlMin : tbArtLvlMax;
    // Moving the other slider runs this handler for it, which labels and stores it.
    if (cbChainArtLvls->isChecked()) other->setValue(moved->value());
    for (QSlider *slider : {moved, other}) {
        if (slider == other && Sender) continue;
        ShowArtLevelLabel(slider);
        WriteProgIniString(FModeSection,
                           slider == tbArtLvlMax ? QStringLiteral("ArtifactLevelMax")
                                                 : QStringLiteral("ArtifactLevelMin"),
                           QString::number(slider->value()));
    }
    // Read from both sliders after the linked one has followed, so the sum holds the final
    // positions.
    FRawData->ArtifactLvl = tbArtLvlMax->value() + tbArtLvlMin->value();
    ShowArtifactLimits();
}

void TfmMeasure::ShowArtifactLimits()
{
    FArtLimits = ArtifactThresholds(tbArtLvlMax->value(), tbArtLvlMin->value());
    // The lines are switched off only when both sliders stand at 0; a single slider at 0 keeps
    // both lines on.
    const int kind = tbArtLvlMax->value() + tbArtLvlMin->value() != 0 ? kTagLine : kTagOff;
    ShowLimitTag(MScope, kTagArtUp, float(FArtLimits.Upper), kind, clRed);
    ShowLimitTag(MScope, kTagArtDown, float(FArtLimits.Lower), kind, clRed);
}

void TfmMeasure::edArtMaxExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    // On a failed check FSettingsValid stays false, while FArtMax and the stored setting keep
    // their last accepted value.
    FSettingsValid = CheckIntEditRange(edArtMax, 0, kMaxArtifactsLimit, QStringLiteral("Maximum Artifact Count"));
    if (!FSettingsValid) return;
    FArtMax = edArtMax->text().trimmed().toInt();
    WriteProgIniString(FModeSection, QStringLiteral("MaxAllowedArtifacts"), QString::number(FArtMax));
}

bool TfmMeasure::OnlineAnalysis() const
{
    return cbPreprocessing->isChecked();
}

// Channels count from 1. A channel outside the range gets a shared empty vector, so callers have
// to check the size before indexing and must not fill it, since the next such call would return
// the same object.
std::vector<float> &TfmMeasure::OnlineBuffer(int Channel)
{
    static std::vector<float> none;
    if (Channel < 1 || Channel > int(FAverageBuffers.size())) return none;
    return FAverageBuffers[size_t(Channel - 1)];
}

// Sizes the online buffers and the plot for the present sample period and step length. The check
// mark is not read here; OnlineAnalysis reports it.
void TfmMeasure::cbPreprocessingClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const TOnlineWindow window = OnlineWindow(FRawData->GetSamplePeriod(), FRawData->GetModeRecord().SamplesPerStep);
    // A window without samples leaves the previous buffers, caption and sample count in place.
    if (window.Samples < 1) return;
    FOnlineSamples = window.Samples;
    AvgScope->SetSampleCount(window.Samples);
    for (std::vector<float> &buffer : FAverageBuffers)
        buffer.resize(size_t(window.Samples));
    AvgScope->SetCaption(kBottomRight, window.Caption, clWhite, kCaptionSize);
    if (window.GridX > 0) AvgScope->SetGridSizeX(window.GridX);
    // resize keeps old values at the front of a buffer, so the averages of the selected channels
    // are zeroed to keep data of two window lengths apart.
    ClearOnlineAverage();
}

void TfmMeasure::ClearOnlineAverage()
{
    for (int c = 1; c <= int(FAverageBuffers.size()); ++c)
        if (FRawData->IsChannelSelected(c))
            std::fill(FAverageBuffers[size_t(c - 1)].begin(), FAverageBuffers[size_t(c - 1)].end(), 0.0f);
    AvgScope->ClearAll();
}

// The filter is a child of the label and is deleted with it. Hook a label once: with a second
// filter each click would be handled twice, and a plain click would undo itself.
void TfmMeasure::HookScopeLabel(QLineEdit *Label, int Channel)
{
    if (!Label) return;
    Label->setProperty(kChannelProperty, Channel);
    Label->installEventFilter(new TScopeLabelFilter(Label, this));
}

void TfmMeasure::MLabelMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Sender);
    FLabelButton = Button;
    FLabelShift = Shift;
}

// Acts on the button and modifiers saved at the press, not on those held at the release. Alt is
// tested first, so Alt with Shift resets the offset instead of moving the curve.
void TfmMeasure::MLabelClick(QObject *Sender)
{
    auto *label = qobject_cast<QLineEdit *>(Sender);
    if (!label || FLabelButton != Qt::LeftButton) return;
    const int channel = label->property(kChannelProperty).toInt();
    if (channel < 1 || channel > Graph2DMaxChannels) return;
    if (FLabelShift & Qt::AltModifier) {
        for (TGraph2D *plot : {MScope, AvgScope})
            plot->SetChanOffset(channel, 0);
    } else if (FLabelShift & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // Shift moves the curve up and Ctrl down by a tenth of each plot's own maximum: with a
        // maximum of 2000 the offset changes by 200. The step therefore follows the zoom.
        const float sign = FLabelShift & Qt::ShiftModifier ? 1.0f : -1.0f;
        for (TGraph2D *plot : {MScope, AvgScope})
            plot->SetChanOffset(channel, plot->GetChanOffset(channel) + sign * plot->SampleMax() / 10);
    } else {
        QFont font = label->font();
        // The underline is the channel's on/off state: it is toggled first, and both plots then
        // take their visibility from it.
        font.setUnderline(!font.underline());
        label->setFont(font);
        for (TGraph2D *plot : {MScope, AvgScope})
            plot->SetChanVisible(channel, font.underline());
        // Takes the keyboard focus away from the line edit that was just clicked.
        btnStop->setFocus();
    }
    ShowLimitTag(MScope, kTagZero, 0, kTagLine, clWhite);
}

// Prepares the shared menu for one plot and keeps that plot in FPopupPlot, which the zoom, grid
// and DSP handlers use to find their target.
void TfmMeasure::ScopePopupPopup(TGraph2D *Plot)
{
    FPopupPlot = Plot;
    const int index = Plot == spCheckRes ? kTestErgPlot : Plot == AvgScope ? 1 : 0;
    // The exact comparison works because ScpZ50Click stores the same quotient, tag / 100.0. A
    // factor that matches no item leaves the zooms unchecked.
    for (QAction *item : ScpZoomItems)
        item->setChecked(item->data().toInt() / 100.0 == FScopeScales[size_t(index)]);
    for (QAction *item : ScgGridItems)
        item->setChecked(false);
    if (!Plot->GridEnabled())
        ScgGridItems.at(0)->setChecked(true);
    else if (Plot->GridStyle() == gsLines)
        ScgGridItems.at(1)->setChecked(true);
    else if (Plot->GridStyle() == gsDots)
        ScgGridItems.at(2)->setChecked(true);
    cbPreprocessing->setVisible(Plot != spCheckRes);
    ScpDSP->setEnabled(FSession->State() != TAcqState::asRunning && FSession->State() != TAcqState::asStopping);
}

void TfmMeasure::ScpZ50Click(QObject *Sender)
{
    auto *item = qobject_cast<QAction *>(Sender);
    if (!item) return;
    const double factor = item->data().toInt() / 100.0;
    if (factor <= 0) return;
    // MScope and AvgScope are zoomed together, whichever of them was clicked; only the test-ERG
    // plot has a zoom of its own.
    if (FPopupPlot != spCheckRes) {
        FScopeScales[0] = factor;
        FScopeScales[1] = factor;
        UpdateScopeScale();
        return;
    }
    FScopeScales[kTestErgPlot] = factor;
    const double range = double(FAmplCtrl->GetVMax(1, ScopeRangeIndex())) / factor;
    const double step = double(NiceStepSize(4, float(range)));
    SetPlotRange(spCheckRes, float(range), float(step));
    const QString caption = FormatVolts(3, step) + QStringLiteral("/Div");
    for (TGraph2D *plot : {MScope, AvgScope, spCheckRes})
        plot->SetCaption(kTopLeft, caption, clWhite, kCaptionSize);
}

// Choosing no grid leaves the grid style untouched and just disables the drawing. Without a
// remembered plot the choice applies to MScope.
void TfmMeasure::ScgNoneClick(QObject *Sender)
{
    auto *item = qobject_cast<QAction *>(Sender);
    TGraph2D *plot = FPopupPlot ? FPopupPlot : MScope;
    if (!item) return;
    const int tag = item->data().toInt();
    plot->SetGridEnabled(tag != 0);
    if (tag == 1) plot->SetGridStyle(gsLines);
    if (tag == 2) plot->SetGridStyle(gsDots);
}

// Gathers curves from the plot the menu was opened on: the averaged test-ERG curves for
// spCheckRes, otherwise the recorded raw channels. The dialog is shown only if at least one curve
// was added.
void TfmMeasure::ScpDSPClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    auto hourglass = std::make_unique<TWaitCursor>();
    TfmDspProz form(this);
    std::vector<std::vector<float>> copies;
    if (FPopupPlot == spCheckRes) {
        std::array<float *, Graph2DMaxChannels> buffers{};
        spCheckRes->GetChanBuffers(buffers);
        // The form is handed pointers into these vectors, so they have to live until the dialog
        // has closed. Reserving the full channel count keeps the vector from reallocating while
        // curves are added.
        copies.reserve(Graph2DMaxChannels);
        for (int c = 1; c <= Graph2DMaxChannels; ++c) {
            const float *data = buffers[size_t(c - 1)];
            if (!spCheckRes->GetChanEnabled(c) || !data) continue;
            std::vector<float> &copy = copies.emplace_back(data, data + spCheckRes->SampleCount());
            form.AddCurve(copy.data(), int(copy.size()), QStringLiteral("Curve ") + QString::number(c));
        }
        form.Cyclic = (FRawData->GetModeCode() & MfCode::Flicker) != 0;
    } else if (FSession->RecordedSamples() > 0) {
        // Limited to what has been recorded, so the unfilled rest of the buffer is not analysed.
        const int length = std::min(FSession->RecordedSamples(), FRawData->GetBioLength());
        for (int c = 1; c <= std::min(GeneralData().ChannelCount, kChannelBuffers); ++c) {
            if (!FRawData->IsChannelSelected(c)) continue;
            if (float *bio = FRawData->GetRawBio(c))
                form.AddCurve(bio, length, (QStringLiteral("Chan ") + QString::number(c)).left(10));
        }
    }
    const float period = FRawData->GetSamplePeriod();
    // A period of 0 gives a rate of 0 instead of a division by zero.
    form.SampleRate = period > 0 ? 1.0 / double(period) : 0;
    // Released before the modal dialog opens, so the wait cursor does not last while the user
    // works in it.
    hourglass.reset();
    if (form.CurveCount > 0) form.ShowModal();
    // copies is declared after form and is destroyed before it, so the curves are dropped while
    // their data still exists.
    form.ClearCurves();
}

void TfmMeasure::SetTestErgFramesPerSweep(int Frames)
{
    FTestErgFramesPerSweep = Frames;
}

// A positive count set through SetTestErgFramesPerSweep wins; with 0 or less the count is derived
// from the cycle time and the mode.
int TfmMeasure::ShownErgFramesPerSweep() const
{
    if (FTestErgFramesPerSweep > 0) return FTestErgFramesPerSweep;
    const TMfMode &mode = FRawData->GetModeRecord();
    return TestErgFramesPerSweep(FRawData->GetCTime(), mode.FramePeriod, mode.IsCycleCoded());
}

// The sweeps the last test ERG recorded; before any, as many as the count field asks for.
int TfmMeasure::ShownErgSweepCount() const
{
    const int sweep = FRawData->GetSamplesPerFrame() * ShownErgFramesPerSweep();
    if (sweep <= 0) return 0;
    int sweeps = TestErgSweepsDone();
    if (sweeps <= 0) {
        bool ok = false;
        // A count of 0 or less becomes 1, while text that is no number gives 10.
        const int wanted = std::max(edERGcnt->text().trimmed().toInt(&ok), 1);
        sweeps = ok ? wanted : 10;
    }
    // Limited to the whole sweeps the buffer can hold: 100 samples a frame and 5 frames make a
    // sweep of 500, so with a length of 2100 a wish for 10 sweeps gives 4.
    return std::min(sweeps, FRawData->GetBioLength() / sweep);
}

// Cuts each selected channel's raw data into sweeps of equal length, averages them point by point
// and shows the mean-free result.
void TfmMeasure::ShowTestErgResult()
{
    lbCheckType->setText(rgModeSel->currentText());
    for (const char *name : {"btnBaseWave", "btnFH"})
        if (auto *button = tsFERG->findChild<QPushButton *>(QLatin1String(name))) button->setEnabled(true);
    // Has to come before the settings below, which replace sample count, grid and scale with those
    // of the test ERG.
    spCheckRes->Assign(MScope);
    const int sweep = FRawData->GetSamplesPerFrame() * ShownErgFramesPerSweep();
    if (sweep < 3) return;
    spCheckRes->SetSampleCount(sweep);
    const float cTime = FRawData->GetCTime();
    const float step = NiceStepSize(4, cTime);
    const float period = FRawData->GetSamplePeriod();
    // Converts the step from seconds to samples: 0.05 s at a period of 0.001 s puts a grid line
    // every 50 samples.
    if (period > 0 && step > 0) spCheckRes->SetGridSizeX(step / period);
    lbXCheck->setText(FloatToSIText(3, double(step)) + QStringLiteral("s/div (Total ") +
                      FloatToSIText(3, double(cTime)) + QStringLiteral("s)"));
    SetScopeScale(1.0);
    const int sweeps = ShownErgSweepCount();
    std::vector<float> average(size_t(sweep), 0.0f);
    for (int c = 1; c <= std::min(GeneralData().ChannelCount, kChannelBuffers); ++c) {
        if (!FRawData->IsChannelSelected(c)) continue;
        const float *bio = FRawData->GetRawBio(c);
        if (!bio) continue;
        std::fill(average.begin(), average.end(), 0.0f);
        // Sweep k starts k * sweep samples into the channel. ShownErgSweepCount keeps the last
        // sweep within the buffer length; with 0 sweeps the average stays a flat zero line.
        for (int k = 0; k < sweeps; ++k)
            AccumulateAverage(bio + size_t(k) * size_t(sweep), average.data(), 1, sweep, k);
        RemoveMean(average.data(), sweep);
        spCheckRes->SetChanEnabled(c, true);
        spCheckRes->SetChanVisible(c, true);
        spCheckRes->SetValues(c, 1, sweep, average.data());
    }
}

// Takes over the selected stimulator's limit for samples per frame. An unknown device or an
// unchanged limit leaves the field alone.
void TfmMeasure::ApplySampleRateMaximum()
{
    const TMfStimKind *kind = FindMfStimKind(cbDeviceSel->currentText());
    if (!kind || kind->MaxSamplesPerFrame == udSampleRate->maximum()) return;
    {
        // Lowering the maximum can also lower the value and emit a change. That signal is held
        // back, and the handler is called once below with the new limit in place.
        const QSignalBlocker blocker(udSampleRate);
        udSampleRate->setMaximum(kind->MaxSamplesPerFrame);
    }
    udSampleRateClick(nullptr);
}

} // namespace mfwindows
