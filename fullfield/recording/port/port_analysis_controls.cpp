/*
 * Builds the selectors, check boxes and buttons below the analysis plots and connects them, the
 * plots' mouse events and the popup menu to the handlers of the window. The plots, paEvalBott,
 * cbSplit, pmEvalPlot and miSaveTypicalCurve are used but not created here, so they have to exist
 * before the call. Lists and check boxes are connected through their click signals, which code
 * does not trigger by changing a selection or a tick; such code has to call the handler itself. At
 * the end a page hook is set that refreshes the analysis view.
 */
#include "common/controls/named_controls.h"
#include "common/plot/graph2d.h"
#include "fullfield/recording/port/port_form.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

// The controls of the Curves tab below the plot panel: the curve and marker selectors and the
// editing controls; the plots themselves come with the recording page, which borrows them.
void TfmPort::CreateAnalysisControls()
{
    // The custom policy makes Qt emit customContextMenuRequested on a right click, which is
    // connected below to the shared popup.
    for (TGraph2D *plot : {spEval, spEval2, grEvalRef}) {
        plot->SetGridEnabled(true);
        plot->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // Only spEval shows at the start; the second plot and the reference plot stay hidden until
    // other code shows them.
    spEval2->setVisible(false);
    grEvalRef->setVisible(false);

    auto *bottom = new QHBoxLayout(paEvalBott);
    bottom->setContentsMargins(0, 0, 0, 0);
    paEvalCurveCtrls = Named(new QWidget(paEvalBott), "paEvalCurveCtrls");
    bottom->addWidget(paEvalCurveCtrls);
    auto *side = new QHBoxLayout(paEvalCurveCtrls);
    side->setContentsMargins(0, 0, 0, 0);
    auto *checks = new QVBoxLayout;
    rgSelChan = Named(new QListWidget(paEvalCurveCtrls), "rgSelChan");
    rgSelMarker = Named(new QListWidget(paEvalCurveCtrls), "rgSelMarker");
    cbManual = NamedCheck(paEvalCurveCtrls, "cbManual", QStringLiteral("Manual"));
    cbNoMarker = NamedCheck(paEvalCurveCtrls, "cbNoMarker", QStringLiteral("Curve Not Evaluated"));
    cbShowRanges = NamedCheck(paEvalCurveCtrls, "cbShowRanges", QStringLiteral("Marker Ranges"));
    cbZTM = NamedCheck(paEvalCurveCtrls, "cbZTM", QStringLiteral("Zero-Tail Start Marker"));
    auto *zoom = new QHBoxLayout;
    btnEPlus = NamedButton(paEvalCurveCtrls, "btnEPlus", QStringLiteral("+"));
    btnEMinus = NamedButton(paEvalCurveCtrls, "btnEMinus", QStringLiteral("-"));
    btnZoomReset = NamedButton(paEvalCurveCtrls, "btnZoomReset", QStringLiteral("1:1"));
    udEvalPlots = Named(new QSpinBox(paEvalCurveCtrls), "udEvalPlots");
    // The value itself has no meaning, as only the direction of a change is used. The wide range
    // keeps the arrows from reaching a stop in normal use.
    udEvalPlots->setRange(-1000000, 1000000);
    // The casts give the braced list one element type, without which the loop does not compile.
    for (QWidget *w : {static_cast<QWidget *>(btnEPlus), static_cast<QWidget *>(btnEMinus),
                       static_cast<QWidget *>(btnZoomReset), static_cast<QWidget *>(udEvalPlots)})
        zoom->addWidget(w);
    btnNextEPlot = NamedButton(paEvalCurveCtrls, "btnNextEPlot", QStringLiteral("Next"));
    btnNextGrp = NamedButton(paEvalCurveCtrls, "btnNextGrp", QStringLiteral("Next Group"));
    btnPrint = NamedButton(paEvalCurveCtrls, "btnPrint", QStringLiteral("Printout"));
    btnCalcPlots = NamedButton(paEvalCurveCtrls, "btnCalcPlots", QStringLiteral("Calc. Plots"));
    btnFreqSpec = NamedButton(paEvalCurveCtrls, "btnFreqSpec", QStringLiteral("Spectrum"));
    btnOfflineAvg = NamedButton(paEvalCurveCtrls, "btnOfflineAvg", QStringLiteral("Offline Averaging"));
    // The selectors are as wide as their entries (step/channel, channel name and modifier;
    // marker names of four letters): the value table beside them takes the rest.
    const QFontMetrics metrics(rgSelChan->font());
    // Room beside the text: the frame on both sides, a vertical scroll bar and 8 pixels to spare.
    const int listExtra = 2 * rgSelChan->frameWidth() + rgSelChan->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    // The sample text has the form LoadAnalysisCurves gives an entry: step, slash, channel, name
    // and modifier. A change of that form needs a new sample here, or long entries are cut off.
    rgSelChan->setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("00/0 OD-Fpz Left")) + listExtra);
    rgSelMarker->setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("WWWW")) + listExtra);
    // The zoom buttons are as narrow as their captions, and the value table keeps room for a
    // few columns.
    for (QPushButton *b : {btnEPlus, btnEMinus, btnZoomReset})
        b->setMaximumWidth(metrics.horizontalAdvance(QStringLiteral("1:1")) + 24);
    // The curve list gets twice the stretch of the marker list, up to the maximum widths set
    // above.
    side->addWidget(rgSelChan, 2);
    side->addWidget(rgSelMarker, 1);
    for (QWidget *w : {static_cast<QWidget *>(cbManual), static_cast<QWidget *>(cbNoMarker),
                       static_cast<QWidget *>(cbShowRanges), static_cast<QWidget *>(cbZTM)})
        checks->addWidget(w);
    checks->addLayout(zoom);
    side->addLayout(checks);
    auto *buttons = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(btnNextEPlot), static_cast<QWidget *>(btnNextGrp),
                       static_cast<QWidget *>(btnPrint), static_cast<QWidget *>(btnCalcPlots),
                       static_cast<QWidget *>(btnFreqSpec), static_cast<QWidget *>(btnOfflineAvg)})
        buttons->addWidget(w);
    side->addLayout(buttons);

    // One popup on the analysis plots: the grid entries and these.
    pmEvalGraphs = pmEvalPlot;
    // Both names now point to the same menu, so what is added here also appears in pmEvalPlot.
    pmEvalGraphs->addSeparator();
    miShowTypicalCurve = Named(new QAction(QStringLiteral("Show typical curve details"), this), "miShowTypicalCurve");
    miAllTypicalCurves = Named(new QAction(QStringLiteral("Show all typical curves"), this), "miAllTypicalCurves");
    miAllTypicalCurves->setCheckable(true);
    miAllTypicalCurves->setEnabled(false);
    // Stays disabled until rgSelChanClick finds a typical curve for the selected curve.
    miShowTypicalCurve->setEnabled(false);

    // The plots ask the window for their normal boxes; the tags take the scheme's text colour.
    for (TGraph2D *plot : {spEval, spEval2, grEvalRef}) {
        // The plot passes itself as Sender, so GetNormalBand can serve all three plots.
        plot->OnGetNTagVals = [this](TGraph2D *Sender, int Index, TNormalTagVals &Data) {
            GetNormalBand(Sender, Index, Data);
        };
        // Tag numbers start at 1, so the last one is Graph2DMaxTags itself.
        for (int t = 1; t <= Graph2DMaxTags; ++t)
            plot->GetTagFont(t)->SetColor(SchemeColor(clWhite));
    }
    // Marker editing with the mouse is wired for the two curve plots and not for grEvalRef. Each
    // lambda copies its own plot pointer, which tells the shared handler where the event came
    // from.
    for (TGraph2D *plot : {spEval, spEval2}) {
        plot->SetTagSize(10);
        plot->OnMouseDown = [this, plot](QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
            spEvalMouseDown(plot, Button, X, Y);
        };
        plot->OnMouseMove = [this, plot](QObject *, Qt::MouseButtons, Qt::KeyboardModifiers, int X, int Y) {
            spEvalMouseMove(plot, X, Y);
        };
        plot->OnMouseUp = [this, plot](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
            spEvalMouseUp(plot, X, Y);
        };
        plot->OnDblClick = [this](QObject *) { spEvalDblClick(); };
    }
    for (TGraph2D *plot : {spEval, spEval2, grEvalRef})
        connect(plot, &QWidget::customContextMenuRequested, this,
                [this, plot](const QPoint &At) { pmEvalGraphs->popup(plot->mapToGlobal(At)); });
    connect(rgSelChan, &QListWidget::itemClicked, this, [this] { rgSelChanClick(); });
    connect(rgSelMarker, &QListWidget::itemClicked, this, [this] { rgSelMarkerClick(); });
    connect(cbManual, &QCheckBox::clicked, this, [this] { cbManualClick(); });
    connect(cbNoMarker, &QCheckBox::clicked, this, [this] { cbNoMarkerClick(); });
    connect(cbShowRanges, &QCheckBox::clicked, this, [this] { cbShowRangesClick(); });
    connect(cbZTM, &QCheckBox::clicked, this, [this] { cbZTMClick(); });
    connect(cbSplit, &QCheckBox::clicked, this, [this] { cbSplitClick(); });
    for (QPushButton *b : {btnEPlus, btnEMinus, btnZoomReset})
        connect(b, &QPushButton::clicked, this, [this, b] { ZoomEval(b); });
    // The handler gets the direction only: going from 4 to 5 passes true, from 5 to 4 false. A
    // typed jump from 0 to 10 also counts as one step up. The old position is replaced after the
    // comparison, otherwise the direction would be lost.
    connect(udEvalPlots, &QSpinBox::valueChanged, this, [this](int Value) {
        udEvalPlotsClick(Value > m_evalPlotsPosition);
        m_evalPlotsPosition = Value;
    });
    connect(btnNextEPlot, &QPushButton::clicked, this, [this] { btnNextEPlotClick(); });
    connect(miSaveTypicalCurve, &QAction::triggered, this, [this] { miSaveTypicalCurveClick(); });
    connect(miShowTypicalCurve, &QAction::triggered, this, [this] { miShowTypicalCurveClick(); });
    connect(miAllTypicalCurves, &QAction::triggered, this, [this] { miAllTypicalCurvesClick(); });
    // The actions follow the separator in the order they are added.
    pmEvalGraphs->addAction(miSaveTypicalCurve);
    pmEvalGraphs->addAction(miShowTypicalCurve);
    pmEvalGraphs->addAction(miAllTypicalCurves);
    CreateVoPControls();
    CreateAcuityControls();
    // Leaving the Recording page or coming to this one shows what was recorded meanwhile.
    FPageHooks.RefreshAnalysisPage = [this] { RefreshAnalysisView(0); };
}
