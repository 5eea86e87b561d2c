/*
 * Draws a stored curve in a modal window, resampled to the time base of the display, and lists its
 * markers and values below. ShowTypicalCurve does the work: it fills the plot, copies grid steps
 * and captions from the display's plots, then goes through the text block once for markers and
 * once for values. One column counter serves the grid and the marker tags, so a tag number is the
 * grid column of its marker. The dialog class only builds the widgets and handles showing and F1.
 */
#include "common/typcurve/typical_curve_form.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/convert/text_convert.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/math/resampling.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "common/typcurve/ref_plot_data.h"
#include "platform/delphi/format.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {
// One heading column, 12 markers and 8 values: 1 + 12 + 8 = 21.
constexpr int kGridColumns = 21;
constexpr TColor kMarkerColor = 0x0000FF;
constexpr int kMarkerKind = 4; // plus sign
constexpr int kCaptionSize = 8;

void SetCell(QTableWidget *grid, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Neither selectable nor editable; the grid owns the item from setItem on and deletes the one
    // it replaces.
    item->setFlags(Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
}

// A marker's time in seconds: from its sample index on the curve's own time base when the
// block gives one, else from its "Time=" text, which holds only two digits.
double MarkerTime(const TRefPlotData &curve, int section)
{
    // section is the index of the "[Pn]" line, and curve.Lines must not be null. Index 51 of 101
    // samples over 10 s gives 50 * 10 / 100 = 5 s.
    bool ok = false;
    const int index = curve.GetEntryValue(section + 2).toInt(&ok);
    // The line is checked by its name too, since a block may lack "Indx=". Two samples are the
    // least that span a time; with one the division would be by zero.
    if (curve.Lines->value(section + 2).trimmed().startsWith(QStringLiteral("Indx=")) && ok && index >= 1 &&
        curve.SampleCount >= 2)
        return double(index - 1) * double(curve.PlotLength) / double(curve.SampleCount - 1);
    return StrToFloatAnySep(curve.GetEntryValue(section + 3));
}
} // namespace

TfmTypicalCurve::TfmTypicalCurve(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTypicalCurve"));
    setWindowTitle(QStringLiteral("Typical Curve"));

    grTypCurve = new TGraph2D(this);
    grTypCurve->setObjectName(QStringLiteral("grTypCurve"));
    grTypCurve->SetColor(0x400000);
    grTypCurve->SetGridEnabled(true);

    pnVP = new QWidget(this);
    pnVP->setObjectName(QStringLiteral("pnVP"));
    sgVP = new QTableWidget(2, kGridColumns, pnVP);
    sgVP->setObjectName(QStringLiteral("sgVP"));
    sgVP->horizontalHeader()->hide();
    sgVP->verticalHeader()->hide();
    sgVP->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgVP->setSelectionMode(QAbstractItemView::NoSelection);
    sgVP->setFocusPolicy(Qt::NoFocus);
    sgVP->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *panelLayout = new QVBoxLayout(pnVP);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(sgVP);
    // Two rows and room for the horizontal scroll bar of a long list.
    const int gridHeight = 2 * sgVP->verticalHeader()->defaultSectionSize() + 2 * sgVP->frameWidth() +
                           sgVP->horizontalScrollBar()->sizeHint().height();
    // The fixed height also becomes the minimum height, which ShowTypicalCurve adds to the window.
    pnVP->setFixedHeight(gridHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grTypCurve, 1);
    layout->addWidget(pnVP);

    InitForm(this);
}

TfmTypicalCurve::~TfmTypicalCurve()
{
    UnregisterForm(this);
}

void TfmTypicalCurve::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
}

void TfmTypicalCurve::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowTypicalCurve(const TRefPlotData &Curve, int Width, int Height, int N, float Amplitude, float Duration,
                      const TGraph2D *MainPlot, const TGraph2D *SecondPlot)
{
    TfmTypicalCurve form(QApplication::activeWindow());
    // Zero-filled, so a curve without samples shows as a line at zero; max keeps a negative N from
    // becoming a huge size.
    std::vector<float> buffer(size_t(std::max(N, 0)), 0.0f);
    // The smaller count keeps the resampling from reading beyond the vector when SampleCount
    // claims more.
    const int sourceCount = std::min(Curve.SampleCount, int(Curve.Samples.size()));
    if (sourceCount > 0 && N > 0)
        ResampleToTimeBase(Curve.Samples.data(), buffer.data(), sourceCount, Curve.PlotLength, Duration, N);

    const bool hasLines = Curve.Lines != nullptr;
    form.pnVP->setVisible(hasLines);
    form.resize(Width, Height + (hasLines ? form.pnVP->minimumHeight() : 0));

    TGraph2D *plot = form.grTypCurve;
    plot->SetSampleCount(N);
    plot->SetSampleMax(Amplitude);
    plot->SetSampleMin(-Amplitude);
    plot->SetChanEnabled(1, true);
    plot->SetValues(1, 1, N, buffer.data());
    plot->SetChanVisible(1, true);
    plot->SetCaption(2, Curve.Key + QStringLiteral(": ") + Curve.Description, clWhite, kCaptionSize);
    if (MainPlot) {
        plot->SetGridSizeY(MainPlot->GridSizeY());
        plot->SetGridSizeX(MainPlot->GridSizeX());
        plot->SetCaption(0, MainPlot->GetCaption(0), clWhite, kCaptionSize);
    }
    // Without a shown second plot, caption 5 falls back to MainPlot.
    const TGraph2D *captionPlot = SecondPlot && !SecondPlot->isHidden() ? SecondPlot : MainPlot;
    if (captionPlot) plot->SetCaption(5, captionPlot->GetCaption(5), clWhite, kCaptionSize);

    QTableWidget *grid = form.sgVP;
    grid->setColumnCount(kGridColumns);
    SetCell(grid, 0, 0, TranslateText(QStringLiteral("Name:")));
    SetCell(grid, 1, 0, TranslateText(QStringLiteral("Value:")));
    int column = 0;
    if (hasLines) {
        const float step = StepFromCount(N, Duration);
        for (int n = 1; n <= RefPlotMaxMarkers && column + 1 < kGridColumns; ++n) {
            const int p = Curve.FindPoint(n);
            // A missing number is skipped without leaving a gap: with only "[P1]" and "[P3]",
            // marker 3 takes column 2 and tag 2.
            if (p < 0) continue;
            const double t = MarkerTime(Curve, p);
            const QString name = Curve.GetEntryValue(p + 1);
            ++column;
            SetCell(grid, 0, column, name);
            SetCell(grid, 1, column, FormatSeconds(float(t)));
            plot->SetTagPlot(column, 1);
            plot->SetTagColor(column, kMarkerColor);
            // The tag is placed by time, not by the stored index, which counts the curve's own
            // samples and not the N shown here.
            plot->SetTagIndex(column, PointCountLimited(N, step, float(t)));
            plot->SetTagText(column, name);
            plot->SetTagKind(column, kMarkerKind);
        }
        for (int n = 1; n <= RefPlotMaxValues && column + 1 < kGridColumns; ++n) {
            const int p = Curve.FindValue(n);
            if (p < 0) continue;
            ++column;
            // Offsets within a value section: 1 name, 2 unit, 3 number.
            SetCell(grid, 0, column, Curve.GetEntryValue(p + 1));
            SetCell(grid, 1, column,
                    FloatToSIText(3, StrToFloatAnySep(Curve.GetEntryValue(p + 3))) + Curve.GetEntryValue(p + 2));
        }
    }
    // Drops the unused columns; the heading column and the filled ones remain.
    grid->setColumnCount(column + 1);

    RunModal(form);
}
