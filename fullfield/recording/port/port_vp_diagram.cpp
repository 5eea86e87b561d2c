#include "common/controls/named.h"
#include "common/dialogs/quiet_selection.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/controls/diagram_chart.h"
#include "fullfield/recording/core/vop_diagram.h"
#include "fullfield/recording/port/port_form.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
constexpr int kTriangleSize = 11;
constexpr int kPointerSize = 5; // a pointer of half-width 2
// "Maximum", "Minimum" and the label series stay; the mean and the sequences come and go.
constexpr int kFixedSeries = 3;

QLineSeries *AddLine(const TDiagramChart &Chart, const TVoPLine &Line)
{
    auto *series = new QLineSeries;
    AttachSeries(Chart, series, Line.Title);
    series->setColor(TColorToQColor(Line.Color));
    SetSeriesPoints(series, Line.Points);
    return series;
}
} // namespace

// The "V/P diagrams" tab: the diagram chart and the selector of the group's diagrams.
void TfmPort::CreateVoPControls()
{
    tsVOP = Named(new QWidget(pcTabs), "tsVOP");
    pcTabs->addTab(tsVOP, TranslateText(QStringLiteral("V/P diagrams")));
    pcTabs->setTabVisible(pcTabs->indexOf(tsVOP), false);
    rgVOP = Named(new QGroupBox(TranslateText(QStringLiteral("Select Diagram")), tsVOP), "rgVOP");
    auto *items = new QVBoxLayout(rgVOP);
    items->addStretch();
    rgVOPButtons = Named(new QButtonGroup(rgVOP), "rgVOPButtons");
    auto *layout = new QHBoxLayout(tsVOP);
    layout->addWidget(rgVOP);
    connect(rgVOPButtons, &QButtonGroup::idClicked, this, [this] { rgVOPClick(); });
    // A diagram is drawn when its tab comes up, not only by the page refresh.
    connect(pcTabs, &QTabWidget::currentChanged, this, [this] {
        if (pcTabs->currentWidget() == tsVOP) rgVOPClick();
    });
}

void TfmPort::EnsureVoPChart()
{
    if (ctVoP) return;
    const TDiagramChart chart = NewDiagramChart(tsVOP, "ctVoP");
    ctVoP = chart.View;
    FVoPMaximum = new QScatterSeries;
    FVoPMinimum = new QScatterSeries;
    FVoPLabels = new QScatterSeries;
    AttachSeries(chart, FVoPMaximum, QStringLiteral("Maximum"));
    AttachSeries(chart, FVoPMinimum, QStringLiteral("Minimum"));
    AttachSeries(chart, FVoPLabels, QString());
    SetTriangleMarker(FVoPMaximum, true, Qt::red, kTriangleSize);
    SetTriangleMarker(FVoPMinimum, false, Qt::red, kTriangleSize);
    // The label series only carries the positions of its texts.
    FVoPLabels->setColor(Qt::transparent);
    FVoPLabels->setBorderColor(Qt::transparent);
    HideFromLegend(chart.Chart, FVoPLabels);
    FVoPLabelTexts = new TChartTexts(chart.Chart, FVoPLabels);
    static_cast<QBoxLayout *>(tsVOP->layout())->insertWidget(0, ctVoP, 1);
    // Tab goes from the chart to the selector, as it did before the chart came late.
    QWidget *previous = ctVoP;
    for (QAbstractButton *button : rgVOPButtons->buttons()) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

const TPortDiagramState &TfmPort::DiagramState()
{
    EnsureVoPChart();
    EnsureAcuityCharts();
    return *this;
}

void TfmPort::rgVOPClick()
{
    DrawVoPDiagram(GetRadioGroupIndex(rgVOPButtons));
}

void TfmPort::DrawVoPDiagram(int Index)
{
    EnsureVoPChart();
    TPortData *record = Record();
    TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    const TVoPDef *def = group ? group->GetDiagram(Index) : nullptr;
    if (!def) return;
    group->SelectedDiagram = Index;
    const TVoPDiagram d =
        ComputeVoPDiagram(group->GetDiagramName(Index), *def,
                          [record](int Curve, const QString &Name) { return record->GetCurveVariable(Curve, Name); });

    // The titles and the X axis.
    const TDiagramChart chart = DiagramChartOf(ctVoP);
    chart.Chart->setTitle(d.Title);
    chart.YAxis->setTitleText(d.LeftTitle);
    chart.XAxis->setTitleText(d.BottomTitle);
    SetAxisRange(chart.XAxis, 0, d.XMax, 1);
    // The lines of the previous drawing go; the fixed series stay.
    const QList<QAbstractSeries *> series = chart.Chart->series();
    for (qsizetype k = kFixedSeries; k < series.size(); ++k) {
        chart.Chart->removeSeries(series[k]);
        delete series[k];
    }
    // The normal band's edges.
    SetSeriesPoints(FVoPMinimum, d.Minimum);
    SetSeriesPoints(FVoPMaximum, d.Maximum);
    // The mean line.
    if (d.HasMean) {
        QLineSeries *mean = AddLine(chart, d.Mean);
        mean->setPointsVisible(true);
        mean->setMarkerSize(kPointerSize);
    }
    // One line per sequence.
    for (const TVoPLine &sequence : d.Sequences)
        SetSquareMarker(AddLine(chart, sequence), TColorToQColor(sequence.Color), kPointerSize);
    // The Y axis when the diagram defines its range.
    if (d.HasRange) SetAxisRange(chart.YAxis, d.YMin, d.YMax, d.YStep);
    // The point labels.
    std::vector<TChartPoint> anchors;
    for (const TChartLabel &label : d.Labels)
        anchors.push_back({label.X, label.Y});
    SetSeriesPoints(FVoPLabels, anchors);
    FVoPLabelTexts->SetTexts(d.Labels);
}

QChartView *TfmPort::ShowVoPDiagram(int Index)
{
    TPortData *record = Record();
    TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    if (!group || !group->GetDiagram(Index)) return nullptr;
    SetRadioGroupIndexQuiet(rgVOPButtons, Index);
    DrawVoPDiagram(Index);
    return ctVoP;
}

void TfmPort::UpdateDiagramTabs()
{
    TPortData *record = Record();
    TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    const int diagrams = group ? group->GetDiagCount() : 0;
    // The selector takes the group's diagram names.
    for (QAbstractButton *button : rgVOPButtons->buttons()) {
        rgVOPButtons->removeButton(button);
        delete button;
    }
    auto *items = static_cast<QVBoxLayout *>(rgVOP->layout());
    for (int k = 0; k < diagrams; ++k) {
        auto *button = new QRadioButton(group->GetDiagramName(k), rgVOP);
        rgVOPButtons->addButton(button, k);
        items->insertWidget(k, button);
    }
    if (diagrams > 0) SetRadioGroupIndexQuiet(rgVOPButtons, ClampIndex(group->SelectedDiagram, diagrams));

    const auto showTab = [this](QWidget *Tab, bool Shown) {
        if (!Shown && pcTabs->currentWidget() == Tab) pcTabs->setCurrentWidget(tsCurves);
        pcTabs->setTabVisible(pcTabs->indexOf(Tab), Shown);
    };
    showTab(tsVOP, diagrams > 0);
    if (diagrams > 0 && pcTabs->currentWidget() == tsVOP) rgVOPClick();
    const bool acuity = record && record->Acuity;
    showTab(tsAcuity, acuity);
    if (acuity)
        ShowAcuity();
    else
        mmVAResult->clear(); // no result of an earlier record reaches a printout
}
