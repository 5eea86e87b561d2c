/*
 * Builds the "Visual Acuity" tab, draws the record's TAcuity in two charts with a result text, and
 * passes the manual fit buttons on to it. The controls are made at once, the charts only when
 * first needed, so code that touches a chart or series calls EnsureAcuityCharts first. ShowAcuity
 * calculates and then draws; DrawAcuity only draws the present state. The fit buttons change the
 * TAcuity in place and call DrawAcuity, without a new Calculate. When there is no record or it has
 * no TAcuity, the drawing and fit methods return without doing anything.
 */
#include "common/controls/named.h"
#include "common/dialogs/quiet_selection.h"
#include "common/translate/translate.h"
#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/controls/diagram_chart.h"
#include "fullfield/recording/core/acuity_diagram.h"
#include "fullfield/recording/port/port_form.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <functional>

namespace {
constexpr int kPointSize = 8;
// These three are the ids of the "Show Values" buttons and must follow the order of the captions
// in CreateAcuityControls.
constexpr int kShowOff = 0;
constexpr int kShowAmplitudePhase = 1;
constexpr int kShowNoise = 2;
// The phase axis runs from -180 to 180 in steps of 90, which gives marks at -180, -90, 0, 90 and
// 180.
constexpr double kPhaseLimit = 180;
constexpr double kPhaseStep = 90;
// Qt Charts replaces @yPoint with the y value of the point, so a phase of 90 is labelled "90°".
const QString kValueMarks = QStringLiteral("@yPoint");
const QString kPhaseMarks = QStringLiteral("@yPoint°");
// Each fit button carries its kAcuity... code under this property name; sbOkulatMouseDown reads it
// back.
constexpr const char *kTagProperty = "Tag";

// A speed button that reports every mouse button pressed on it, not only the left one.
class TOkulatButton : public QToolButton
{
public:
    using QToolButton::QToolButton;
    void SetOnDown(std::function<void(Qt::MouseButton)> OnDown) { m_onDown = std::move(OnDown); }

protected:
    void mousePressEvent(QMouseEvent *Event) override
    {
        // The handler needs the press itself, because the clicked signal of a button comes from
        // the left mouse button only. The base class is still called, so the button keeps its
        // normal look and behaviour.
        if (m_onDown) m_onDown(Event->button());
        QToolButton::mousePressEvent(Event);
    }

private:
    std::function<void(Qt::MouseButton)> m_onDown;
};

// Works for any series class with a default constructor and setColor; used here for scatter and
// line series.
template <class TSeries> TSeries *NewSeries(const TDiagramChart &Chart, const QString &Title, const QColor &Color)
{
    auto *series = new TSeries;
    AttachSeries(Chart, series, Title);
    series->setColor(Color);
    return series;
}
} // namespace

// The "Visual Acuity" tab: amplitude and phase over spatial frequency, the marks switch, the
// buttons of the manual fit and the result lines.
void TfmPort::CreateAcuityControls()
{
    tsAcuity = Named(new QWidget(pcTabs), "tsAcuity");
    pcTabs->addTab(tsAcuity, TranslateText(QStringLiteral("Visual Acuity")));
    // The tab starts hidden, but its controls exist from now on, so AcuityResultText can read the
    // result field before any chart is made.
    pcTabs->setTabVisible(pcTabs->indexOf(tsAcuity), false);

    rgShowVAVals = Named(new QGroupBox(TranslateText(QStringLiteral("Show Values")), tsAcuity), "rgShowVAVals");
    auto *values = new QVBoxLayout(rgShowVAVals);
    rgShowVAValsButtons = Named(new QButtonGroup(rgShowVAVals), "rgShowVAValsButtons");
    const char *captions[] = {"Off", "Amplitude + Phase", "Noise"};
    for (int k = 0; k < 3; ++k) {
        auto *button = new QRadioButton(TranslateText(QString::fromLatin1(captions[k])), rgShowVAVals);
        // The ids 0, 1 and 2 are those that DrawAcuity compares with kShowAmplitudePhase and
        // kShowNoise.
        rgShowVAValsButtons->addButton(button, k);
        values->addWidget(button);
    }
    SetRadioGroupIndexQuiet(rgShowVAValsButtons, kShowOff);

    gbManualEval = Named(new QGroupBox(TranslateText(QStringLiteral("Manual Evaluation")), tsAcuity), "gbManualEval");
    auto *manual = new QGridLayout(gbManualEval);
    const auto okulatButton = [this](const char *Name, const QString &Caption, int Tag) {
        auto *button = Named(new TOkulatButton(gbManualEval), Name);
        button->setText(Caption);
        button->setProperty(kTagProperty, Tag);
        // The handler is stored in the button it captures, so the pointer stays valid as long as
        // the handler can be called.
        button->SetOnDown([this, button](Qt::MouseButton Button) { sbOkulatMouseDown(button, Button); });
        return button;
    };
    sbXMinus = okulatButton("sbXMinus", QStringLiteral("X -"), kAcuityXMinus);
    sbXPlus = okulatButton("sbXPlus", QStringLiteral("X +"), kAcuityXPlus);
    sbYMinus = okulatButton("sbYMinus", QStringLiteral("Y -"), kAcuityYMinus);
    sbYPlus = okulatButton("sbYPlus", QStringLiteral("Y +"), kAcuityYPlus);
    // A plain button is enough here, since it makes no difference between mouse buttons.
    sbAuto = Named(new QToolButton(gbManualEval), "sbAuto");
    sbAuto->setText(TranslateText(QStringLiteral("Auto")));
    // The buttons form a cross around "Auto": X to the left and right, Y plus above, Y minus
    // below.
    manual->addWidget(sbXMinus, 1, 0);
    manual->addWidget(sbXPlus, 1, 2);
    manual->addWidget(sbYPlus, 0, 1);
    manual->addWidget(sbYMinus, 2, 1);
    manual->addWidget(sbAuto, 1, 1);
    mmVAResult = Named(new QPlainTextEdit(tsAcuity), "mmVAResult");
    mmVAResult->setReadOnly(true);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    mmVAResult->setFont(fixed);

    // The empty box added next has to stay the first item of this layout, because
    // EnsureAcuityCharts finds it with itemAt(0). Its stretch gives the charts the width that the
    // side column leaves.
    auto *layout = new QHBoxLayout(tsAcuity);
    // The charts join it with EnsureAcuityCharts.
    layout->addLayout(new QVBoxLayout, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(rgShowVAVals);
    side->addWidget(gbManualEval);
    side->addWidget(mmVAResult, 1);
    layout->addLayout(side);

    connect(sbAuto, &QToolButton::clicked, this, [this] { sbAutoClick(); });
    connect(rgShowVAValsButtons, &QButtonGroup::idClicked, this, [this] { rgShowVAValsClick(); });
    connect(pcTabs, &QTabWidget::currentChanged, this, [this] {
        // Opening the tab creates the charts even if nothing has been drawn yet.
        if (pcTabs->currentWidget() == tsAcuity) EnsureAcuityCharts();
    });
}

void TfmPort::EnsureAcuityCharts()
{
    // ctVAAmpl doubles as the mark that the charts exist. Both charts and all series are made in
    // one go, so later calls return here.
    if (ctVAAmpl) return;
    const TDiagramChart amplitude = NewDiagramChart(tsAcuity, "ctVAAmpl");
    ctVAAmpl = amplitude.View;
    FVAAmplitude = NewSeries<QScatterSeries>(amplitude, QStringLiteral("Amplitude"), Qt::blue);
    FVANoise = NewSeries<QScatterSeries>(amplitude, QStringLiteral("Noise"), Qt::gray);
    FVARegression = NewSeries<QLineSeries>(amplitude, QStringLiteral("Linear Regression"), Qt::red);
    FVARange = NewSeries<QScatterSeries>(amplitude, QStringLiteral("Range for calcul."), Qt::darkGreen);
    // The regression is a line without markers and is left out.
    for (QScatterSeries *series : {FVAAmplitude, FVANoise, FVARange})
        series->setMarkerSize(kPointSize);
    // This sets only the form of the labels; DrawAcuity switches them on and off.
    FVAAmplitude->setPointLabelsFormat(kValueMarks);
    FVANoise->setPointLabelsFormat(kValueMarks);
    const TDiagramChart phase = NewDiagramChart(tsAcuity, "ctVAPhase");
    ctVAPhase = phase.View;
    phase.Chart->legend()->hide();
    FVAPhase = NewSeries<QScatterSeries>(phase, QStringLiteral("Phase"), Qt::blue);
    FVAPhase->setMarkerSize(kPointSize);
    FVAPhase->setPointLabelsFormat(kPhaseMarks);
    // The phase range is the same for every record and is set once. The other axis ranges depend
    // on the data and are set at each draw.
    SetAxisRange(phase.YAxis, -kPhaseLimit, kPhaseLimit, kPhaseStep);

    // Relies on CreateAcuityControls having put a box layout first; the cast does not check it.
    // The stretches 3 and 2 share the height: of 500 pixels the amplitude gets about 300 and the
    // phase 200.
    auto *charts = static_cast<QBoxLayout *>(tsAcuity->layout()->itemAt(0)->layout());
    charts->addWidget(ctVAAmpl, 3);
    charts->addWidget(ctVAPhase, 2);
    // Tab goes from the charts to the controls beside them, as it did before they came late.
    QWidget *previous = ctVAPhase;
    QList<QWidget *> side;
    for (QAbstractButton *button : rgShowVAValsButtons->buttons())
        side << button;
    side << QList<QWidget *>{sbXMinus, sbXPlus, sbYMinus, sbYPlus, sbAuto, mmVAResult};
    // setTabOrder links just one pair, so the list is walked in order and each control becomes the
    // start of the next pair.
    for (QWidget *next : side) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void TfmPort::ShowAcuity()
{
    TPortData *record = Record();
    TAcuity *acuity = record ? record->Acuity.get() : nullptr;
    if (!acuity) return;
    // Must come before the phase points are set, as FVAPhase does not exist until then.
    EnsureAcuityCharts();
    acuity->Calculate();
    // The phase points are set only here, after Calculate. DrawAcuity leaves them alone, so a
    // manual fit step or another choice of labels does not set them again.
    SetSeriesPoints(FVAPhase, ComputeAcuityDiagram(*acuity).Phase);
    DrawAcuity();
}

// Draws everything but the phase points from the present state of the TAcuity, which it does not
// change.
void TfmPort::DrawAcuity()
{
    TPortData *record = Record();
    const TAcuity *acuity = record ? record->Acuity.get() : nullptr;
    if (!acuity) return;
    EnsureAcuityCharts();
    const TAcuityDiagram d = ComputeAcuityDiagram(*acuity);
    // Off labels nothing, choice 1 labels amplitude and phase, choice 2 the noise points alone.
    const int marks = GetRadioGroupIndex(rgShowVAValsButtons);
    // The phase chart.
    const TDiagramChart phase = DiagramChartOf(ctVAPhase);
    phase.YAxis->setTitleText(TranslateText(QStringLiteral("Phase (deg)")));
    phase.XAxis->setTitleText(d.BottomTitle);
    // Both charts get the same X range and step, so a spatial frequency can be compared between
    // them.
    SetAxisRange(phase.XAxis, d.XMin, d.XMax, d.XStep);
    FVAPhase->setPointLabelsVisible(marks == kShowAmplitudePhase);
    // The amplitude chart with its axes.
    const TDiagramChart amplitude = DiagramChartOf(ctVAAmpl);
    amplitude.Chart->setTitle(TranslateText(QStringLiteral("Visual Acuity")));
    amplitude.YAxis->setTitleText(TranslateText(QStringLiteral("Amplitude (uV)")));
    amplitude.XAxis->setTitleText(d.BottomTitle);
    SetAxisRange(amplitude.XAxis, d.XMin, d.XMax, d.XStep);
    SetAxisRange(amplitude.YAxis, 0, d.AmplitudeMax, 0);
    // The amplitude, noise, regression and range points.
    SetSeriesPoints(FVAAmplitude, d.Amplitude);
    SetSeriesPoints(FVANoise, d.Noise);
    SetSeriesPoints(FVARegression, d.Regression);
    SetSeriesPoints(FVARange, d.Range);
    // Values on the points as chosen.
    FVAAmplitude->setPointLabelsVisible(marks == kShowAmplitudePhase);
    FVANoise->setPointLabelsVisible(marks == kShowNoise);
    amplitude.Chart->setTitle(d.Title);
    // The acuity result text.
    mmVAResult->setPlainText(d.ResultLines.join(QLatin1Char('\n')));
}

void TfmPort::sbOkulatMouseDown(QToolButton *Sender, Qt::MouseButton Button)
{
    // The direction is kept in FOkulatTag and only the step size is passed on. A right click on "X
    // +" stores kAcuityXPlus and moves by kAcuityFineStep; the left button takes the coarse step.
    FOkulatTag = Sender->property(kTagProperty).toInt();
    AdjustAcuityFit(Button == Qt::LeftButton ? kAcuityCoarseStep : kAcuityFineStep);
}

// The direction is the one stored last in FOkulatTag, so a caller other than sbOkulatMouseDown has
// to set it first.
void TfmPort::AdjustAcuityFit(float Step)
{
    TPortData *record = Record();
    TAcuity *acuity = record ? record->Acuity.get() : nullptr;
    if (!acuity) return;
    StepAcuityFit(*acuity, FOkulatTag, Step);
    DrawAcuity();
}

void TfmPort::sbAutoClick()
{
    TPortData *record = Record();
    TAcuity *acuity = record ? record->Acuity.get() : nullptr;
    if (!acuity) return;
    // Changes the record's TAcuity itself, so the redraw must follow for the charts and the text
    // to match it.
    acuity->ResetManualFit();
    DrawAcuity();
}

void TfmPort::rgShowVAValsClick()
{
    DrawAcuity();
}

// Returns null without acuity data. Otherwise the chart is created if need be, even when the tab
// was never opened, but it is not filled: ShowAcuity or DrawAcuity must have run for it to show
// the points.
QChartView *TfmPort::AcuityChart()
{
    const TPortData *record = Record();
    if (!record || !record->Acuity) return nullptr;
    EnsureAcuityCharts();
    return ctVAAmpl;
}

QString TfmPort::AcuityResultText() const
{
    // This is the text of the last DrawAcuity, read from the field without a new calculation.
    return mmVAResult->toPlainText();
}
