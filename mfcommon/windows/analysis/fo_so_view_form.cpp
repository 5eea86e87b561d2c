#include "mfcommon/windows/analysis/fo_so_view_form.h"

#include "common/controls/named_controls.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dialogs/modal_runner.h"
#include "common/math/array_ops.h"
#include "common/plot/graph2d.h"
#include "mfcommon/core/record/scan_dialog_record.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>

#include <algorithm>

namespace mfwindows {

namespace {

TGraph2D *CurvePlot(QWidget *Parent, QAnyStringView Name)
{
    auto *plot = new TGraph2D(Parent);
    plot->setObjectName(Name);
    // Wide enough for its time axis; the plots share what the dialog has beside the map.
    plot->setMinimumSize(200, 201);
    plot->SetGridEnabled(true);
    plot->SetColor(TColor(4194304));
    plot->SetLineWidth(2);
    plot->SetRollOver(false);
    plot->AutoYDivs = 4;
    plot->YUnit = QStringLiteral("V");
    return plot;
}

TRes ResolutionOf(int Index)
{
    return TRes(std::clamp(Index, 0, int(Res241)));
}

} // namespace

TfmFOSOView::TfmFOSOView(QWidget *Parent) : QDialog(Parent)
{
    setObjectName("fmFOSOView");
    setWindowTitle(QStringLiteral("Combined View"));
    auto *grid = new QGridLayout(this);
    cvPlots = new TCombView(this);
    cvPlots->setObjectName("cvPlots");
    cvPlots->setMinimumSize(240, 240);
    cvPlots->SetCombType(ct2D);
    cvPlots->SetShowFlags({csfOutlines, csfPeek, csfNumbers});
    cvPlots->SetBufferedDraw(true);
    cvPlots->setToolTip(QStringLiteral("Click left mouse button to select fixation position !"));
    cvPlots->OnCombClick = [this](QObject *, Qt::MouseButton, TComb Comb, int, int) { cvPlotsCombClick(Comb); };
    cbG1 = NamedCombo(this, "cbG1");
    cbG2 = NamedCombo(this, "cbG2");
    gr1 = CurvePlot(this, "gr1");
    gr2 = CurvePlot(this, "gr2");
    BitBtn1 = NamedButton(this, "BitBtn1", QStringLiteral("Close"));
    // Each list stands right above its plot; the close button sits at the bottom right.
    grid->addWidget(cvPlots, 0, 0, 3, 1);
    grid->addWidget(cbG1, 0, 1);
    grid->addWidget(cbG2, 0, 2);
    grid->addWidget(gr1, 1, 1);
    grid->addWidget(gr2, 1, 2);
    grid->addWidget(BitBtn1, 3, 2, Qt::AlignRight);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    resize(sizeHint().expandedTo(QSize(603, 287)));
    connect(cbG1, &QComboBox::activated, this, [this] { cbG1Change(cbG1); });
    connect(cbG2, &QComboBox::activated, this, [this] { cbG1Change(cbG2); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

TfmFOSOView::~TfmFOSOView() = default;

int TfmFOSOView::Execute(const QStringList &Names, const TScanDialogRecord &Record, int Index, int Channel)
{
    // The dialog switches response types on a record of its own: switching the caller's record
    // would extract its curves again and lose the operator's processing.
    FData = Record.CopyRecording();
    FStored = nullptr;
    setWindowTitle(QStringLiteral("Combined View"));
    return Show(Names, Record, Index, Channel);
}

int TfmFOSOView::ExecuteStored(const QString &Name, TScanDialogRecord &Record, int Channel)
{
    FData.reset();
    FStored = &Record;
    setWindowTitle(QStringLiteral("Combined View - stored curves (the takes are not stored)"));
    return Show({Name}, Record, 0, Channel);
}

int TfmFOSOView::Show(const QStringList &Names, const TScanDialogRecord &Record, int Index, int Channel)
{
    cvPlots->SetResolution(ResolutionOf(Record.RecordingResolution()));
    cvPlots->SetActiveComb(0);
    gr1->SetChanVisible(1, false);
    gr2->SetChanVisible(1, false);
    for (QComboBox *box : {cbG1, cbG2}) {
        box->clear();
        box->addItems(Names);
        box->setCurrentIndex(Index);
    }
    FChannel = Channel;
    return RunModal(*this);
}

void TfmFOSOView::cvPlotsCombClick(int Segment)
{
    ShowSegment(Segment);
}

void TfmFOSOView::cbG1Change(QObject *)
{
    ShowSegment(cvPlots->ActiveComb());
}

void TfmFOSOView::ShowSegment(int Segment)
{
    // A map of more fields than the record has segments offers fields without a curve.
    TScanDialogRecord *record = FData ? FData.get() : FStored;
    if (Segment <= 0 || !record || Segment > record->RecordingSegmentCount()) return;
    // The time grid of the record.
    const int n = record->RecordingPlotLen();
    const float step = NiceStepSize(4, record->RecordingCTime());
    const float period = record->RecordingSamplePeriod();
    const float gridWidth = period > 0 ? step / period : 0;
    cvPlots->SetActiveComb(Segment);
    // The curves of each plot's source and their common range.
    float lo = 0, hi = 0;
    bool first = true;
    for (auto [plot, box] : {std::pair{gr1, cbG1}, std::pair{gr2, cbG2}}) {
        if (FData) FData->SelectDataSource(box->currentIndex());
        plot->SetChanEnabled(1, true);
        plot->SetSampleCount(n);
        const std::span<const float> curve = record->SegmentCurve(FChannel, Segment);
        const int count = std::min(n, int(curve.size()));
        plot->SetValuesNoPaint(1, 1, count, curve.data()); // samples count from 1
        plot->SetChanVisible(1, true);
        plot->SetGridSizeX(gridWidth);
        plot->SetCaption(5, FloatToSIText(3, step) + QStringLiteral("s/div"), clWhite, 8);
        float mn = 0, mx = 0;
        int mnAt = 0, mxAt = 0;
        FindMinMax(curve.data(), count, mn, mx, mnAt, mxAt);
        lo = first ? mn : std::min(lo, mn);
        hi = first ? mx : std::max(hi, mx);
        first = false;
    }
    // Both plots on the common range, with a Y grid of four divisions in volts.
    for (TGraph2D *plot : {gr1, gr2}) {
        plot->SetSampleMin(lo);
        plot->SetSampleMax(hi);
        plot->Redraw();
    }
}

} // namespace mfwindows
