/*
 * Shows the signals of a channel as source curves, filtered curves and an optional result curve,
 * and runs filter batches over them. Setup stores the signal length and the provider,
 * cbChannelsChange asks the provider for pointers to the channel's curves, and DrawSignals copies
 * the visible window from them into the plots. The zoom and position setters clamp their value,
 * store it and redraw. Filtering writes through the provider's pointers into buffers this dialog
 * doesn't own, so those must stay valid while the channel is shown.
 */
#include "mfcommon/windows/filters/filter_box_form.h"

#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/display/filters/filter_batch.h"
#include "mfcommon/windows/filters/dlg_filters_form.h"
#include "mfcommon/windows/filters/filter_box_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {

// The bytes run blue, green, red from the high end: blue FF, green FF and red 00 give aqua.
constexpr TColor kAqua = 0x00FFFF00;
constexpr int kCaptionSize = 8;

QPushButton *Button(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QString::fromLatin1(Name));
    return button;
}

QLabel *Label(QWidget *Parent, const char *Name)
{
    auto *label = new QLabel(Parent);
    label->setObjectName(QString::fromLatin1(Name));
    return label;
}

TGraph2D *Plot(QWidget *Parent, const char *Name)
{
    auto *plot = new TGraph2D(Parent);
    plot->setObjectName(QString::fromLatin1(Name));
    plot->SetGridEnabled(true);
    plot->SetFrameEnabled(true);
    plot->setMinimumHeight(60);
    return plot;
}

// Returns the group box and hands the plot inside it back through Plot_. The group is the plot's
// parent and so deletes it.
QGroupBox *PlotGroup(QWidget *Parent, const char *Name, const QString &Title, TGraph2D *&Plot_, const char *PlotName)
{
    auto *group = new QGroupBox(Title, Parent);
    group->setObjectName(QString::fromLatin1(Name));
    Plot_ = Plot(group, PlotName);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Plot_);
    return group;
}

// Limits drawing only. Signals beyond the plot's channel limit are still filtered, because the
// batch gets the full count.
int PlotChannels(int Count)
{
    return std::clamp(Count, 0, Graph2DMaxChannels);
}

} // namespace

// Builds the widgets and loads the filter names. There is nothing to draw until Setup supplies the
// signals.
TfmFilterbox::TfmFilterbox(QWidget *Parent, const QString &FileName) : QDialog(Parent), FFileName(FileName)
{
    setObjectName(QStringLiteral("fmFilterbox"));
    setWindowTitle(QStringLiteral("Filterbox"));

    gbSignalsSource = PlotGroup(this, "gbSignalsSource", QStringLiteral("Source signals"), grSource, "grSource");
    gbSignalsDest = PlotGroup(this, "gbSignalsDest", QStringLiteral("Filtered signals"), grDest, "grDest");
    gbResult = PlotGroup(this, "gbResult", QStringLiteral("Result Signal"), grResult, "grResult");
    grOverview = Plot(this, "grOverview");
    grOverview->setFixedHeight(60);
    grOverview->SetGridEnabled(false);
    // A child of the overview plot, so PlaceRangeMarker works in that plot's own pixel
    // coordinates.
    shRange = new QFrame(grOverview);
    shRange->setObjectName(QStringLiteral("shRange"));
    shRange->setFrameShape(QFrame::Box);
    shRange->setStyleSheet(QStringLiteral("QFrame#shRange { border: 2px solid yellow; }"));
    // Mouse events pass through the frame to the overview plot beneath it.
    shRange->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("paControls"));
    panel->setFixedWidth(230);
    cbChannels = new QComboBox(panel);
    cbChannels->setObjectName(QStringLiteral("cbChannels"));

    auto *gbNav = new QGroupBox(QStringLiteral("Position"), panel);
    gbNav->setObjectName(QStringLiteral("gbNavigation"));
    btnNavStart = Button(gbNav, "btnNavStart", QStringLiteral("<<"));
    btnNavPrev = Button(gbNav, "btnNavPrev", QStringLiteral("<"));
    btnNavNext = Button(gbNav, "btnNavNext", QStringLiteral(">"));
    btnNavEnd = Button(gbNav, "btnNavEnd", QStringLiteral(">>"));
    lbPosition = Label(gbNav, "lbPosition");
    auto *nav = new QGridLayout(gbNav);
    nav->addWidget(btnNavStart, 0, 0);
    nav->addWidget(btnNavPrev, 0, 1);
    nav->addWidget(btnNavNext, 0, 2);
    nav->addWidget(btnNavEnd, 0, 3);
    nav->addWidget(lbPosition, 1, 0, 1, 4);

    auto *gbX = new QGroupBox(QStringLiteral("X Zoom"), panel);
    gbX->setObjectName(QStringLiteral("gbXZoom"));
    btnXZoomOut = Button(gbX, "btnXZoomOut", QStringLiteral("-"));
    btnXZoomDefault = Button(gbX, "btnXZoomDefault", QStringLiteral("Default"));
    btnXZoomIn = Button(gbX, "btnXZoomIn", QStringLiteral("+"));
    lbXWindow = Label(gbX, "lbXWindow");
    lbXDiv = Label(gbX, "lbXDiv");
    auto *xz = new QGridLayout(gbX);
    xz->addWidget(btnXZoomOut, 0, 0);
    xz->addWidget(btnXZoomDefault, 0, 1);
    xz->addWidget(btnXZoomIn, 0, 2);
    xz->addWidget(lbXWindow, 1, 0, 1, 3);
    xz->addWidget(lbXDiv, 2, 0, 1, 3);

    auto *gbY = new QGroupBox(QStringLiteral("Y Zoom"), panel);
    gbY->setObjectName(QStringLiteral("gbYZoom"));
    btnYZoomIn = Button(gbY, "btnYZoomIn", QStringLiteral("+"));
    btnYZoomOut = Button(gbY, "btnYZoomOut", QStringLiteral("-"));
    btnYZoomDefault = Button(gbY, "btnYZoomDefault", QStringLiteral("1:1"));
    lbYDiv = Label(gbY, "lbYDiv");
    cbUnCompress = new QCheckBox(QStringLiteral("Curve Offsets"), gbY);
    cbUnCompress->setObjectName(QStringLiteral("cbUnCompress"));
    cbUnCompress->setChecked(true);
    auto *yz = new QGridLayout(gbY);
    yz->addWidget(btnYZoomIn, 0, 0);
    yz->addWidget(btnYZoomOut, 0, 1);
    yz->addWidget(btnYZoomDefault, 0, 2);
    yz->addWidget(lbYDiv, 1, 0, 1, 3);
    yz->addWidget(cbUnCompress, 2, 0, 1, 3);

    auto *gbF = new QGroupBox(QStringLiteral("Filter"), panel);
    gbF->setObjectName(QStringLiteral("gbFilter"));
    cbFilters = new QComboBox(gbF);
    cbFilters->setObjectName(QStringLiteral("cbFilters"));
    btnRunFilter = Button(gbF, "btnRunFilter", QStringLiteral("Run filter"));
    btnResetFilter = Button(gbF, "btnResetFilter", QStringLiteral("Reset filter"));
    btnDefineFilters = Button(gbF, "btnDefineFilters", QStringLiteral("Define filters"));
    auto *fl = new QVBoxLayout(gbF);
    fl->addWidget(cbFilters);
    fl->addWidget(btnRunFilter);
    fl->addWidget(btnResetFilter);
    fl->addWidget(btnDefineFilters);

    btnOK = Button(panel, "btnOK", QStringLiteral("&OK"));
    auto *side = new QVBoxLayout(panel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(cbChannels);
    side->addWidget(gbNav);
    side->addWidget(gbX);
    side->addWidget(gbY);
    side->addWidget(gbF);
    side->addStretch(1);
    side->addWidget(btnOK);

    auto *plots = new QVBoxLayout;
    plots->addWidget(gbSignalsSource, 1);
    plots->addWidget(gbSignalsDest, 1);
    plots->addWidget(gbResult, 1);
    plots->addWidget(grOverview);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(plots, 1);
    layout->addWidget(panel);
    setMinimumSize(800, 600);

    connect(cbChannels, &QComboBox::activated, this, [this] { cbChannelsChange(); });
    // The four position buttons differ only in the move they ask for. The lambdas read the members
    // at the time of the click, so they work with the current zoom, and SetViewStart clamps the
    // outcome.
    connect(btnNavStart, &QPushButton::clicked, this,
            [this] { SetViewStart(MovedViewStart(TViewMove::First, FStart, FWindow, FLength)); });
    connect(btnNavPrev, &QPushButton::clicked, this,
            [this] { SetViewStart(MovedViewStart(TViewMove::Back, FStart, FWindow, FLength)); });
    connect(btnNavNext, &QPushButton::clicked, this,
            [this] { SetViewStart(MovedViewStart(TViewMove::Forward, FStart, FWindow, FLength)); });
    connect(btnNavEnd, &QPushButton::clicked, this,
            [this] { SetViewStart(MovedViewStart(TViewMove::Last, FStart, FWindow, FLength)); });
    connect(btnXZoomOut, &QPushButton::clicked, this,
            [this] { SetViewWindow(WiderViewWindow(FWindow, FUnit, FLength)); });
    connect(btnXZoomDefault, &QPushButton::clicked, this,
            [this] { SetViewWindow(DefaultViewWindow(FUnit, FDefaultUnits, FLength)); });
    connect(btnXZoomIn, &QPushButton::clicked, this,
            [this] { SetViewWindow(NarrowerViewWindow(FWindow, FUnit, FLength)); });
    // The flag of ZoomedAmplitude is false for zooming in and true for zooming out.
    connect(btnYZoomIn, &QPushButton::clicked, this, [this] { SetAmplitude(ZoomedAmplitude(false, FAmplitude)); });
    connect(btnYZoomOut, &QPushButton::clicked, this, [this] { SetAmplitude(ZoomedAmplitude(true, FAmplitude)); });
    connect(btnYZoomDefault, &QPushButton::clicked, this,
            [this] { SetAmplitude(DefaultAmplitude(FDefaultAmplitude)); });
    // The curve offsets are worked out in DrawSignals, so a redraw is enough to apply the switch.
    connect(cbUnCompress, &QCheckBox::clicked, this, [this] { DrawSignals(); });
    connect(btnRunFilter, &QPushButton::clicked, this, [this] { btnRunFilterClick(); });
    connect(btnResetFilter, &QPushButton::clicked, this, [this] { btnResetFilterClick(); });
    connect(btnDefineFilters, &QPushButton::clicked, this, [this] { btnDefineFiltersClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });

    FBatch = std::make_unique<TFilterBatch>();
    FFilters = std::make_unique<TFilters>();
    FFilters->Load(FFileName);
    FillFilterNames();
    grResult->SetChanColor(1, kAqua);
}

// Defined here, where TFilters and TFilterBatch are complete types, as their unique_ptr members
// need.
TfmFilterbox::~TfmFilterbox() = default;

// Takes over the signal geometry and shows the first channel. FLength, FUnit and FDefaultUnits
// have to be set before SetViewWindow, which clamps against them.
void TfmFilterbox::Setup(const QStringList &Channels, int Length, int UnitSamples, int DefaultUnits, int FurtherValue,
                         float DefaultAmplitude_, float SampleRate, const TFilterBoxProvider &Provider,
                         const QString &UnitName)
{
    // A negative length becomes 0, which the drawing and filter code treats as having no samples.
    // The unit sizes are at least 1.
    FLength = std::max(0, Length);
    FUnit = std::max(1, UnitSamples);
    FDefaultUnits = std::max(1, DefaultUnits);
    FFurther = FurtherValue;
    FDefaultAmplitude = DefaultAmplitude_;
    FSampleRate = SampleRate;
    FProvider = Provider;
    FUnitName = UnitName;
    cbChannels->clear();
    cbChannels->addItems(Channels);
    cbChannels->setCurrentIndex(Channels.isEmpty() ? -1 : 0);
    SetViewWindow(DefaultViewWindow(FUnit, FDefaultUnits, FLength));
    SetAmplitude(DefaultAmplitude(FDefaultAmplitude));
    // Setting the combo box index from code doesn't emit activated, so the first channel is loaded
    // by hand.
    cbChannelsChange();
}

// Selects the first batch again, whatever was chosen before, or nothing when the list is empty.
void TfmFilterbox::FillFilterNames()
{
    cbFilters->clear();
    FFilters->ReadBatchCount();
    cbFilters->addItems(FFilters->BatchNames());
    cbFilters->setCurrentIndex(cbFilters->count() > 0 ? 0 : -1);
}

// Fetches the curves of the selected channel, adapts the visible groups and the overview to them,
// and redraws. Zoom and position stay as they are.
void TfmFilterbox::cbChannelsChange()
{
    // Cleared first so that no pointers of the previous channel remain if the provider delivers
    // nothing. The provider counts channels from 1, so combo box index 0 asks for channel 1.
    FSignals = {};
    if (FProvider && cbChannels->currentIndex() >= 0) FProvider(cbChannels->currentIndex() + 1, FSignals);
    // Only what the caller really delivered counts.
    FSignals.Count = std::clamp(FSignals.Count, 0, int(FSignals.Sources.size()));
    // Later code uses one index for Sources and Filtered. With 4 sources but only 3 filtered
    // curves the filtered set is dropped as a whole, and its group is hidden.
    if (int(FSignals.Filtered.size()) < FSignals.Count) FSignals.Filtered.clear();
    gbSignalsDest->setVisible(!FSignals.Filtered.empty());
    gbResult->setVisible(FSignals.Result != nullptr);

    grOverview->SetSampleCount(std::max(1, FLength));
    grOverview->SetChanEnabled(1, true);
    grOverview->SetChanVisible(1, true);
    const float *first = FSignals.Count > 0 ? FSignals.Sources[0] : nullptr;
    if (first && FLength > 0) {
        // Reads FLength values, so each source buffer must hold at least that many. Only the first
        // source appears in the overview, over the full length and scaled to its own minimum and
        // maximum.
        const auto [lo, hi] = std::minmax_element(first, first + FLength);
        // A flat signal has no range to scale to, so the overview is cleared instead.
        if (double(*hi) - double(*lo) > 1e-20) {
            grOverview->SetSampleMin(*lo);
            grOverview->SetSampleMax(*hi);
            grOverview->SetValues(1, 1, FLength, first);
        } else {
            grOverview->ClearAll();
        }
    } else {
        grOverview->ClearAll();
    }
    // Goes through all plot channels, not just those present, to switch off what the previous
    // channel had on. With 3 signals, 1 to 3 are shown and the rest disabled.
    for (int k = 1; k <= Graph2DMaxChannels; ++k) {
        const bool present = k <= PlotChannels(FSignals.Count);
        grSource->SetChanEnabled(k, present);
        grSource->SetChanVisible(k, present);
        grDest->SetChanEnabled(k, present && !FSignals.Filtered.empty());
        grDest->SetChanVisible(k, present && !FSignals.Filtered.empty());
    }
    grResult->SetChanEnabled(1, FSignals.Result != nullptr);
    grResult->SetChanVisible(1, FSignals.Result != nullptr);
    DrawSignals();
}

// Copies the visible part of each curve into the plots. It expects FStart and FWindow to be
// clamped already.
void TfmFilterbox::DrawSignals()
{
    // FStart counts from 1. With a length of 1000, a window of 300 and a start of 801, min(300,
    // 200) leaves 200 samples to draw.
    const int count = FLength > 0 ? std::min(FWindow, FLength - FStart + 1) : 0;
    // The full height of the plot, twice the amplitude once SetAmplitude has run; CurveOffset
    // spreads the curves over it.
    const float range = grSource->SampleMax() - grSource->SampleMin();
    const int n = PlotChannels(FSignals.Count);
    const auto draw = [&](TGraph2D *Plot, int K, const float *Signal) {
        if (!Signal) return;
        Plot->SetChanOffset(K, CurveOffset(K, n, range, cbUnCompress->isChecked()));
        if (count > 0) Plot->SetValuesNoPaint(K, 1, count, Signal + (FStart - 1));
        // Wipes what an earlier drawing left behind the end of the signal: with 200 samples in a
        // window of 300 it clears from 201 on, with none from 1.
        if (count < FWindow) Plot->ClearChanFrom(K, std::max(1, count + 1), false);
    };
    for (int k = 1; k <= n; ++k) {
        draw(grSource, k, FSignals.Sources[size_t(k - 1)]);
        if (!FSignals.Filtered.empty()) draw(grDest, k, FSignals.Filtered[size_t(k - 1)]);
    }
    // The result is a single curve, so it stays at offset 0 whatever the offset check box says.
    if (FSignals.Result) {
        grResult->SetChanOffset(1, 0);
        if (count > 0) grResult->SetValuesNoPaint(1, 1, count, FSignals.Result + (FStart - 1));
        if (count < FWindow) grResult->ClearChanFrom(1, std::max(1, count + 1), false);
    }
    // The values were set without painting, so each plot repaints once instead of once per curve.
    for (TGraph2D *plot : {grSource, grDest, grResult})
        plot->Redraw();
    PlaceRangeMarker();
}

// All three plots get the same sample count and grid, which keeps them aligned in time.
void TfmFilterbox::SetViewWindow(int Window)
{
    FWindow = ClampViewWindow(Window, FUnit, FLength);
    for (TGraph2D *plot : {grSource, grDest, grResult}) {
        plot->SetSampleCount(FWindow);
        plot->SetGridSizeX(float(FUnit));
    }
    lbXWindow->setVisible(!FUnitName.isEmpty());
    lbXWindow->setText(WindowCaption(FWindow, FUnit, FUnitName));
    lbXDiv->setText(DivisionCaption(FUnit));
    // A start that suited the old window may not suit the new one, so it is clamped again. This
    // call also redraws.
    SetViewStart(FStart);
}

// Every change of position ends here. The clamp uses FWindow, so the window has to be set first.
void TfmFilterbox::SetViewStart(int Start)
{
    FStart = ClampViewStart(Start, FWindow, FLength);
    ShowPosition();
    DrawSignals();
}

// Without a unit name the position label is hidden, as is the window label in SetViewWindow.
void TfmFilterbox::ShowPosition()
{
    lbPosition->setVisible(!FUnitName.isEmpty());
    lbPosition->setText(PositionCaption(FStart, FUnit));
}

// Sets the same symmetric scale on all three plots: an amplitude of 50 gives -50 to 50.
void TfmFilterbox::SetAmplitude(float A)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // isfinite stops infinity. The old scale then stays.
    if (!(A > 0) || !std::isfinite(A)) return;
    FAmplitude = A;
    const float step = AmplitudeGridStep(A);
    for (TGraph2D *plot : {grSource, grDest, grResult}) {
        plot->SetSampleMin(-A);
        plot->SetSampleMax(A);
        plot->SetGridSizeY(step);
        plot->SetCaption(0, AmplitudeCaption(A), clWhite, kCaptionSize);
    }
    lbYDiv->setText(AmplitudeCaption(A) + QStringLiteral("/div"));
    // The curve offsets depend on the plot range, so a new scale needs the curves placed again.
    DrawSignals();
}

// Loads the batch from the ini data on each run instead of reusing the one in FBatch. If that
// fails, the curves and the remembered name stay unchanged.
void TfmFilterbox::btnRunFilterClick()
{
    const QString name = cbFilters->currentText();
    if (!FFilters->Ini() || !FBatch->LoadFromIni(*FFilters->Ini(), name)) {
        ShowMessageText(TranslateText(QStringLiteral("Filterbatch not found: ")) + name);
        return;
    }
    if (FSignals.Count > 0 && !FSignals.Filtered.empty() && FLength > 0) {
        TWaitCursor busy;
        // Works on the whole length and on all signals, not just the visible window. Result is
        // null when the channel has no result curve.
        FBatch->Execute(FSignals.Sources.data(), FSignals.Filtered.data(), FSignals.Result, FSignals.Count, FLength,
                        FFurther, FUnit, FSampleRate);
    }
    // ShowFilterBox returns this name to its caller.
    FLastBatch = name;
    DrawSignals();
}

// Has CopyCurves put the source curves back into the filtered buffers and forgets the batch name,
// so ShowFilterBox returns an empty string unless another batch is run.
void TfmFilterbox::btnResetFilterClick()
{
    if (FSignals.Count > 0 && !FSignals.Filtered.empty() && FLength > 0)
        FBatch->CopyCurves(FSignals.Sources.data(), FSignals.Filtered.data(), FSignals.Result, FSignals.Count, FLength);
    FLastBatch.clear();
    DrawSignals();
}

void TfmFilterbox::btnDefineFiltersClick()
{
    {
        // The dialog works with its own TFilters on the same file. The inner block destroys it
        // before the names are read again.
        TfmDlgFilters dialog(this, FFilters->Ini() ? FFilters->Ini()->FileName() : FFileName);
        RunModal(dialog);
    }
    FillFilterNames();
}

void TfmFilterbox::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    PlaceRangeMarker();
}

// Frames the part of the overview that the plots show. It has to run after each change of start,
// window or width; DrawSignals and resizeEvent see to that.
void TfmFilterbox::PlaceRangeMarker()
{
    const TRangeMarker marker = RangeMarker(FStart, FWindow, FLength, grOverview->width());
    // In a long recording the window may shrink to 0 or 1 pixel, so the frame is kept at least 2
    // wide to stay visible.
    shRange->setGeometry(marker.Left, 0, std::max(2, marker.Width), grOverview->height());
    shRange->raise();
}

// Runs the box and returns the name of the batch last applied, however the box was closed. An
// empty string means that no batch was run, that the last one was reset, or that the box wasn't
// opened for lack of a provider or channels.
QString ShowFilterBox(const QStringList &Channels, int Length, int UnitSamples, int DefaultUnits, int FurtherValue,
                      float DefaultAmplitude, float SampleRate, float /*Unused*/, const TFilterBoxProvider &Provider,
                      const QString &UnitName, QWidget *Parent)
{
    if (!Provider || Channels.isEmpty()) return {};
    TfmFilterbox box(Parent);
    box.Setup(Channels, Length, UnitSamples, DefaultUnits, FurtherValue, DefaultAmplitude, SampleRate, Provider,
              UnitName);
    RunModal(box);
    return box.LastBatch();
}

} // namespace mfwindows
