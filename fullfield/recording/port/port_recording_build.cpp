/*
 * Builds the widgets and context menus of the recording page in code and connects them to the
 * window's handlers. CreateRecordingPage fills panels that must exist already, such as paScopes,
 * tsCurves, paTCtrls and paTestCtrls. It then calls CreateRecordingMenus, which attaches a popup
 * to the four recording plots and so needs them made first. Last it sets a hook through which
 * other code can have the view and the red light applied again. Where several controls share a
 * handler, it is mostly given the control that was used, and many controls also carry a number of
 * their own.
 */
#include "common/controls/edge_layout.h"
#include "common/controls/named.h"
#include "common/plot/graph2d.h"
#include "fullfield/recording/port/port_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

namespace {
// The number goes into the dynamic property "Tag", the same name the favourite buttons of the
// program selector use. The parent owns the button, but the caller still has to put it into a
// layout.
QPushButton *Button(QWidget *Parent, const char *Name, const char *Caption, int Tag = 0)
{
    auto *button = Named(new QPushButton(QString::fromLatin1(Caption), Parent), Name);
    button->setProperty("Tag", Tag);
    return button;
}

// The menu creates and owns the action. Its number is kept in the action's data, not in a "Tag"
// property as for buttons.
QAction *Entry(QMenu *Menu, const char *Name, const char *Caption, int Tag = 0, bool Checkable = false)
{
    QAction *action = Named(Menu->addAction(QString::fromLatin1(Caption)), Name);
    action->setData(Tag);
    action->setCheckable(Checkable);
    return action;
}

// The step list draws its entries through the window's own routine (dark-room colours).
class TStepListDelegate : public QStyledItemDelegate
{
public:
    TStepListDelegate(TfmPort *Port, QObject *Parent) : QStyledItemDelegate(Parent), m_port(Port) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The base class isn't called, so the window's routine has to draw the whole entry,
        // background, selection and focus included. The row is passed counting from 0.
        m_port->clbTestsDrawItem(*Painter, Index.row(), Option.rect, Option.state & QStyle::State_Selected,
                                 Option.state & QStyle::State_HasFocus);
    }

private:
    // Not owned; the window must live at least as long as the delegate paints.
    TfmPort *m_port;
};
} // namespace

void TfmPort::CreateRecordingPage()
{
    auto *recRes = Named(new QFrame(paScopes), "paRecRes");
    auto *recBio = Named(new QFrame(paScopes), "paRecBio");
    for (QFrame *frame : {recRes, recBio})
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    paRecRes = recRes;
    paRecBio = recBio;
    spAvg1 = Named(new TGraph2D(paRecRes), "spAvg1");
    spAvg2 = Named(new TGraph2D(paRecRes), "spAvg2");
    spBio1 = Named(new TGraph2D(paRecBio), "spBio1");
    spBio2 = Named(new TGraph2D(paRecBio), "spBio2");
    // The split view shows the second plot of a panel beside the first.
    for (auto [panel, left, right] : {std::tuple{paRecRes, spAvg1, spAvg2}, std::tuple{paRecBio, spBio1, spBio2}}) {
        // A hidden plot takes no room in this layout, so the other one then fills the whole panel.
        auto *halves = new QHBoxLayout(panel);
        halves->setContentsMargins(0, 0, 0, 0);
        halves->setSpacing(6);
        halves->addWidget(left);
        halves->addWidget(right);
        // Both panels get stretch 1 and share the room equally while both are visible. The cast
        // isn't checked, so paScopes must have a box layout.
        static_cast<QBoxLayout *>(paScopes->layout())->addWidget(panel, 1);
    }

    // The analysis plots start on the "Curves" tab; the combined view moves them here.
    paEval = Named(new QWidget(tsCurves), "paEval");
    paEvalBott = Named(new QWidget(tsCurves), "paEvalBott");
    spEval = Named(new TGraph2D(paEval), "spEval");
    spEval2 = Named(new TGraph2D(paEval), "spEval2");
    grEvalRef = Named(new TGraph2D(paEval), "grEvalRef");
    auto *evalLayout = new QHBoxLayout(paEval);
    evalLayout->setContentsMargins(0, 0, 0, 0);
    // The casts give the braced list one element type, which the loop can't deduce from different
    // pointer types. The long list for the strip below needs them for the same reason.
    for (QWidget *w :
         {static_cast<QWidget *>(spEval), static_cast<QWidget *>(spEval2), static_cast<QWidget *>(grEvalRef)})
        evalLayout->addWidget(w);
    // On the Curves tab the controls take the bottom (5 pixels gap) and the plots the rest.
    auto *curvesLayout = new TEdgeLayout(tsCurves, 0, 5);
    // The panel gets no contents here, so without a minimum height nothing in this function would
    // keep its strip at the bottom open.
    paEvalBott->setMinimumHeight(120);
    curvesLayout->AddWidget(paEvalBott, TEdge::Bottom);
    curvesLayout->AddWidget(paEval, TEdge::Client);

    auto *strip = new QHBoxLayout(paTCtrls);
    strip->setContentsMargins(2, 2, 2, 2);
    paZoomRes = Named(new QWidget(paTCtrls), "paZoomRes");
    auto *zoomRes = new QHBoxLayout(paZoomRes);
    zoomRes->setContentsMargins(0, 0, 0, 0);
    // The buttons for the averages carry 1 and those for the biosignal 2. All six call
    // ScopeRangeChange with the button itself, so one routine can tell both the plot group and the
    // direction.
    btnAvgPlus = Button(paZoomRes, "btnAvgPlus", "+", 1);
    btnAvgMinus = Button(paZoomRes, "btnAvgMinus", "-", 1);
    btn11 = Button(paZoomRes, "btn11", "1:1", 1);
    paBioZoom = Named(new QWidget(paTCtrls), "paBioZoom");
    auto *zoomBio = new QHBoxLayout(paBioZoom);
    zoomBio->setContentsMargins(0, 0, 0, 0);
    btnBioPlus = Button(paBioZoom, "btnBioPlus", "+", 2);
    btnBioMinus = Button(paBioZoom, "btnBioMinus", "-", 2);
    btnBio11 = Button(paBioZoom, "btnBio11", "1:1", 2);
    for (QPushButton *b : {btnAvgPlus, btnAvgMinus, btn11}) {
        zoomRes->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, b] { ScopeRangeChange(b); });
    }
    for (QPushButton *b : {btnBioPlus, btnBioMinus, btnBio11}) {
        zoomBio->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, b] { ScopeRangeChange(b); });
    }
    lbAvgChan = Named(new QLabel(paTCtrls), "lbAvgChan");
    lbAvgCnt = Named(new QLabel(paTCtrls), "lbAvgCnt");
    lbAvgCnt2 = Named(new QLabel(paTCtrls), "lbAvgCnt2");
    lbArtCnt = Named(new QLabel(paTCtrls), "lbArtCnt");
    lbSEPCurr = Named(new QLabel(QStringLiteral("F5/F6: Change Current"), paTCtrls), "lbSEPCurr");
    cbAutoRange = Named(new QCheckBox(QStringLiteral("Auto Range"), paTCtrls), "cbAutoRange");
    paArtCtrl = Named(new QWidget(paTCtrls), "paArtCtrl");
    auto *art = new QHBoxLayout(paArtCtrl);
    art->setContentsMargins(0, 0, 0, 0);
    lbArtCtrl = Named(new QLabel(paArtCtrl), "lbArtCtrl");
    art->addWidget(lbArtCtrl);
    btnArtDown = Button(paArtCtrl, "btnArtDown", "F10");
    btnArtUp = Button(paArtCtrl, "btnArtUp", "F11");
    art->addWidget(btnArtDown);
    art->addWidget(btnArtUp);
    btnSetFix = Button(paTCtrls, "btnSetFix", "Fixation");
    btnCalImp = Button(paTCtrls, "btnCalImp", "Impedance");
    btnRL = Button(paTCtrls, "btnRL", "Redlight On");
    for (QWidget *w :
         {static_cast<QWidget *>(paZoomRes), static_cast<QWidget *>(paBioZoom), static_cast<QWidget *>(lbAvgChan),
          static_cast<QWidget *>(lbAvgCnt), static_cast<QWidget *>(lbAvgCnt2), static_cast<QWidget *>(lbArtCnt),
          static_cast<QWidget *>(lbSEPCurr), static_cast<QWidget *>(cbAutoRange), static_cast<QWidget *>(paArtCtrl),
          static_cast<QWidget *>(btnSetFix), static_cast<QWidget *>(btnCalImp), static_cast<QWidget *>(btnRL)})
        strip->addWidget(w);
    // The stretch takes the spare width, which keeps the controls together at the left. The three
    // hidden below leave no gap until they are shown.
    strip->addStretch();
    paArtCtrl->setVisible(false);
    lbSEPCurr->setVisible(false);
    lbAvgCnt2->setVisible(false);

    cbRepeats = Named(new QComboBox(paTestCtrls), "cbRepeats");
    // The box goes directly below the step list: with clbTests at position 2 it is inserted at 3.
    // If the list weren't in this layout, indexOf would give -1 and the box would land at the top.
    if (auto *testLayout = qobject_cast<QVBoxLayout *>(paTestCtrls->layout()))
        testLayout->insertWidget(testLayout->indexOf(clbTests) + 1, cbRepeats);
    cbRepeats->setVisible(false);
    // A Qt view doesn't take ownership of its delegate, so the list is also made its parent and
    // frees it.
    clbTests->setItemDelegate(new TStepListDelegate(this, clbTests));

    connect(btnArtDown, &QPushButton::clicked, this, [this] { btnArtDownClick(btnArtDown); });
    connect(btnArtUp, &QPushButton::clicked, this, [this] { btnArtDownClick(btnArtUp); });
    // The clicked signal comes from the operator only; setting the box from code doesn't run the
    // handler.
    connect(cbAutoRange, &QCheckBox::clicked, this, [this] { cbAutoRangeClick(); });
    connect(btnSetFix, &QPushButton::clicked, this, [this] { btnSetFixClick(); });
    connect(btnCalImp, &QPushButton::clicked, this, [this] { btnCalImpClick(btnCalImp); });
    connect(btnCallAmpl, &QPushButton::clicked, this, [this] { btnCallAmplClick(); });
    connect(btnRL, &QPushButton::clicked, this, [this] { btnRLClick(); });
    // Unlike clicked, this signal also comes when code changes the index or adds the first entry
    // to the empty box, so cbRepeatsChange runs while the box is being filled unless its signals
    // are blocked.
    connect(cbRepeats, &QComboBox::currentIndexChanged, this, [this] { cbRepeatsChange(); });

    CreateRecordingMenus();
    // The view code is read when the hook runs, not when it is set, so the view chosen last is
    // applied. The red light comes after the view.
    FPageHooks.RebuildRecordingView = [this] {
        ApplyRecordingView(FViewCode);
        ApplyRedlight();
    };
}

void TfmPort::CreateRecordingMenus()
{
    pmRecPlot = Named(new QMenu(this), "pmRecPlot");
    miShowAvg = Entry(pmRecPlot, "miShowAvg", "Show Average window", 1, true);
    miShowBio = Entry(pmRecPlot, "miShowBio", "Show Biosignal window", 2, true);
    miShowBoth = Entry(pmRecPlot, "miShowBoth", "Show both Avg. and Biosignal", 3, true);
    // An action group is exclusive by default, so choosing one view takes the mark from the other
    // two.
    auto *views = new QActionGroup(pmRecPlot);
    for (QAction *a : {miShowAvg, miShowBio, miShowBoth}) {
        views->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { miShowBioClick(a); });
    }
    pmRecPlot->addSeparator();
    // These four aren't in a group, so Qt doesn't clear the old mark when another grid is chosen;
    // code has to move it. Lines is the one marked at the start.
    miGridLines = Entry(pmRecPlot, "miGridLines", "Grid = Lines", 0, true);
    miGridDots = Entry(pmRecPlot, "miGridDots", "Grid = Dots", 1, true);
    miGridCross = Entry(pmRecPlot, "miGridCross", "Grid = Crosses", 2, true);
    miGridAxis = Entry(pmRecPlot, "miGridAxis", "Grid = Axis only", 3, true);
    miGridLines->setChecked(true);
    miOffsetLine = Entry(pmRecPlot, "miOffsetLine", "Show Offset Line", 0, true);
    pmRecPlot->addSeparator();
    miMuteChans = Named(pmRecPlot->addMenu(QStringLiteral("Temp. disable channels")), "miMuteChans");

    pmEvalPlot = Named(new QMenu(this), "pmEvalPlot");
    MenuItem1 = Entry(pmEvalPlot, "MenuItem1", "Grid = Lines", 0);
    MenuItem2 = Entry(pmEvalPlot, "MenuItem2", "Grid = Dots", 1);
    MenuItem3 = Entry(pmEvalPlot, "MenuItem3", "Grid = Crosses", 2);
    MenuItem4 = Entry(pmEvalPlot, "MenuItem4", "Grid = Axis only", 3);
    miEOffsetLine = Entry(pmEvalPlot, "miEOffsetLine", "Show offset line", 0, true);

    // The grid entries of both menus lead to the same four handlers, which get no argument. The
    // offset line differs: its handler receives the action, because each menu has its own check
    // mark.
    connect(miGridLines, &QAction::triggered, this, [this] { miGridLinesClick(); });
    connect(MenuItem1, &QAction::triggered, this, [this] { miGridLinesClick(); });
    connect(miGridDots, &QAction::triggered, this, [this] { miGridDotsClick(); });
    connect(MenuItem2, &QAction::triggered, this, [this] { miGridDotsClick(); });
    connect(miGridCross, &QAction::triggered, this, [this] { miGridCrossClick(); });
    connect(MenuItem3, &QAction::triggered, this, [this] { miGridCrossClick(); });
    connect(miGridAxis, &QAction::triggered, this, [this] { miGridAxisClick(); });
    connect(MenuItem4, &QAction::triggered, this, [this] { miGridAxisClick(); });
    connect(miOffsetLine, &QAction::triggered, this, [this] { miOffsetLineClick(miOffsetLine); });
    connect(miEOffsetLine, &QAction::triggered, this, [this] { miOffsetLineClick(miEOffsetLine); });
    // The submenu is still empty here. Its triggered signal reports whichever entry was chosen, so
    // entries added later need no connection of their own.
    connect(miMuteChans, &QMenu::triggered, this, [this](QAction *a) { miMuteChansClick(a); });

    // The four recording plots share one menu. The plot is captured because the position is
    // relative to it, and popup returns at once instead of waiting for a choice.
    for (TGraph2D *plot : {spAvg1, spAvg2, spBio1, spBio2}) {
        plot->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(plot, &QWidget::customContextMenuRequested, this,
                [this, plot](const QPoint &At) { pmRecPlot->popup(plot->mapToGlobal(At)); });
    }
}
