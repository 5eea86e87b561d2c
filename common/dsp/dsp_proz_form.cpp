/*
 * Lets the operator shape an equalizer or a band-pass filter, see its effect on part of a curve,
 * and store or delete named filters. The caller adds curves and sets the sample rate before
 * ShowModal. From there cbDataChange cuts a window out of the chosen curve, the design methods
 * produce taps, and Button2Click filters the window, computes the spectra and redraws both charts.
 * Band gains, validated set-up values and the last designs are kept in members, so scrolling or
 * moving an equalizer slider does not repeat the design. m_loading holds back handlers while a
 * filter is loaded.
 */
#include "common/dsp/dsp_proz_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/dsp/dsp_analysis.h"
#include "common/dsp/dsp_filter_design.h"
#include "common/dsp/dsp_filter_store.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/delphi/format.h"
#include "platform/dsp/dsp_error.h"
#include "platform/dsp/frequency_analysis.h"
#include "platform/ui/message_dialogs.h"

#include <QActionGroup>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {
constexpr int kZeroPadding = 16;

// The order must follow TWindowKind: BuildPopups casts the index of a name to that type, and
// WindowClick does the same with the index stored in the menu action.
const char *const kWindowNames[WindowKindCount] = {"Rectangular",    "Hanning",  "Hamming",        "FlatTop",
                                                   "Bartlet",        "Blackman", "BlackmanHarris", "BlackmanExact",
                                                   "CosineTappered", "Kaiser",   "Chebyshev",      "Exponent"};

QString Fmt(const char *format, double value)
{
    return FormatFloat(QString::fromLatin1(format), value);
}

QLineEdit *NumberEdit(QWidget *parent, const char *name)
{
    QLineEdit *edit = NamedEdit(parent, name);
    edit->setMaximumWidth(80);
    return edit;
}

QValueAxis *AddAxis(QChart *chart, Qt::Alignment alignment)
{
    auto *axis = new QValueAxis(chart);
    chart->addAxis(axis, alignment);
    return axis;
}

QLineSeries *AddSeries(QChart *chart, const QString &name, const QColor &color, QValueAxis *x, QValueAxis *y)
{
    auto *series = new QLineSeries(chart);
    series->setName(name);
    series->setColor(color);
    // The chart must own the series before axes are attached; Qt refuses to attach an axis to a
    // series that is not in the same chart.
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    return series;
}

// Sets one pair of axes to cover the points of all given series. Without a point the ranges are 0
// to 1, and the 5 % margin makes the y axis run from -0.05 to 1.05.
void FitAxes(const QList<QLineSeries *> &series, QValueAxis *x, QValueAxis *y)
{
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    bool first = true;
    for (const QLineSeries *s : series)
        for (const QPointF &p : s->points()) {
            // The first point replaces the starting values; otherwise data between 5 and 6 would
            // be drawn on an axis that still reaches down to 0.
            if (first) {
                minX = maxX = p.x();
                minY = maxY = p.y();
                first = false;
            }
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    // A single x value needs some width: a lone point at 7 gives the range 7 to 8.
    if (maxX <= minX) maxX = minX + 1;
    // A flat curve at 3 is widened to 2.5 to 3.5, and the margin below turns that into 2.45 to
    // 3.55.
    if (maxY <= minY) {
        minY -= 0.5;
        maxY += 0.5;
    }
    x->setRange(minX, maxX);
    const double margin = (maxY - minY) * 0.05;
    y->setRange(minY - margin, maxY + margin);
}
} // namespace

// The controls are built before the store is opened, because ReadFilterList and LoadFilter write
// straight into them. A store without sections gets its default filter here, so the filter list
// has something to show on the first opening.
TfmDspProz::TfmDspProz(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDspProz"));
    setWindowTitle(QStringLiteral("DSP - Digital Signal Processing"));
    setMinimumSize(670, 540);
    // Holding Shift while the form is created unlocks positive gains. The key is read at this one
    // moment, and since the form is kept between calls the choice carries over to later openings.
    Amplify = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    // Unity gain for every band. BuildEqSliders derives the slider positions from these values, so
    // they have to be set before it first runs.
    m_gains.fill(1.0);

    BuildCharts();
    BuildControls();
    BuildPopups();
    InitForm(this);

    m_ini = OpenDspFilterIni();
    ReadFilterList();
    if (cbFilters->count() == 0) EnsureDefaultFilter();
}

TfmDspProz::~TfmDspProz()
{
    UnregisterForm(this);
}

void TfmDspProz::BuildCharts()
{
    auto *dataChart = new QChart;
    dataChart->legend()->hide();
    m_dataX = AddAxis(dataChart, Qt::AlignBottom);
    m_dataY = AddAxis(dataChart, Qt::AlignLeft);
    m_dataX->setTitleText(QStringLiteral("ms"));
    m_rawSeries = AddSeries(dataChart, QStringLiteral("Raw"), QColor(Qt::gray), m_dataX, m_dataY);
    m_filteredSeries = AddSeries(dataChart, QStringLiteral("Filtered"), QColor(Qt::blue), m_dataX, m_dataY);
    m_baseSeries = AddSeries(dataChart, QStringLiteral("Basewave"), QColor(Qt::red), m_dataX, m_dataY);
    CData = new QChartView(dataChart, this);
    CData->setObjectName(QStringLiteral("CData"));

    auto *freqChart = new QChart;
    freqChart->legend()->hide();
    m_freqX = AddAxis(freqChart, Qt::AlignBottom);
    m_freqY = AddAxis(freqChart, Qt::AlignLeft);
    m_freqX->setTitleText(QStringLiteral("Hz"));
    m_fftSeries = AddSeries(freqChart, QStringLiteral("FFT"), QColor(Qt::darkGreen), m_freqX, m_freqY);
    m_dftSeries = AddSeries(freqChart, QStringLiteral("DFT"), QColor(Qt::darkMagenta), m_freqX, m_freqY);
    CFreq = new QChartView(freqChart, this);
    CFreq->setObjectName(QStringLiteral("CFreq"));

    // A chart view receives its mouse events on the viewport, so the filter is installed there and
    // not on the view itself.
    CData->viewport()->installEventFilter(this);
    CFreq->viewport()->installEventFilter(this);
}

// Fills the combo boxes first and connects the signals at the end, so that setting up the lists
// does not start cbDataChange or cbModeChange on a half-built form.
void TfmDspProz::BuildControls()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnControl"));

    // Curve selection and the data window.
    cbData = new QComboBox(panel);
    cbData->setObjectName(QStringLiteral("cbData"));
    cbUnit = new QComboBox(panel);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    cbUnit->addItems(DspUnits());
    lbMult = new QLabel(QStringLiteral("Mult:"), panel);
    lbMult->setObjectName(QStringLiteral("lbMult"));
    cbMult = new QComboBox(panel);
    cbMult->setObjectName(QStringLiteral("cbMult"));
    for (const char *item : {"1x", "2x", "3x", "4x", "5x", "10x", "20x", "50x"})
        cbMult->addItem(QString::fromLatin1(item));
    // No selection marks the multiplier as not chosen yet; PrepareCurves recognises this and picks
    // 4x once.
    cbMult->setCurrentIndex(-1);
    lbPoints = new QLabel(panel);
    lbPoints->setObjectName(QStringLiteral("lbPoints"));
    sbZoom = new QScrollBar(Qt::Horizontal, panel);
    sbZoom->setObjectName(QStringLiteral("sbZoom"));
    // A provisional range, as for sbMove below; cbDataChange sets both from the length of the
    // curve.
    sbZoom->setRange(0, 6);
    sbMove = new QScrollBar(Qt::Horizontal, panel);
    sbMove->setObjectName(QStringLiteral("sbMove"));
    sbMove->setRange(1, 2);

    auto *dataBox = new QGridLayout;
    dataBox->addWidget(cbData, 0, 0, 1, 2);
    dataBox->addWidget(cbUnit, 1, 0);
    dataBox->addWidget(lbPoints, 1, 1);
    dataBox->addWidget(lbMult, 2, 0);
    dataBox->addWidget(cbMult, 2, 1);
    dataBox->addWidget(sbZoom, 3, 0, 1, 2);
    dataBox->addWidget(sbMove, 4, 0, 1, 2);
    dataBox->setRowStretch(5, 1);

    // Modes and their pages.
    cbMode = new QComboBox(panel);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    pcModes = new QStackedWidget(panel);
    pcModes->setObjectName(QStringLiteral("pcModes"));
    // The pages must be added in the order of the cbMode entries, because ShowModePage uses the
    // index of the entry as the page number.
    pcModes->addWidget(BuildEqualizerPage());
    pcModes->addWidget(BuildBandpassPage());
    pcModes->addWidget(BuildBasewavePage());
    pcModes->addWidget(BuildSetupPage());
    pcModes->addWidget(BuildDeletePage());
    for (const char *mode : {"Equalizer", "Bandpass", "Basewave", "Setup", "Delete Flt."})
        cbMode->addItem(QString::fromLatin1(mode));
    auto *modeBox = new QVBoxLayout;
    modeBox->addWidget(cbMode);
    modeBox->addWidget(pcModes, 1);

    // Filters, display and result.
    cbFilters = new QComboBox(panel);
    cbFilters->setObjectName(QStringLiteral("cbFilters"));
    BitBtn2 = new QPushButton(QStringLiteral("Save as ..."), panel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    lbTaps = new QLabel(panel);
    lbTaps->setObjectName(QStringLiteral("lbTaps"));
    Button2 = new QPushButton(QStringLiteral("Display"), panel);
    Button2->setObjectName(QStringLiteral("Button2"));
    lbPeaks = new QListWidget(panel);
    lbPeaks->setObjectName(QStringLiteral("lbPeaks"));
    lbPeaks->setMaximumHeight(70);
    lbPeakInfo = new QLabel(panel);
    lbPeakInfo->setObjectName(QStringLiteral("lbPeakInfo"));
    btnOk = new QPushButton(QStringLiteral("OK"), panel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *resultBox = new QVBoxLayout;
    resultBox->addWidget(cbFilters);
    resultBox->addWidget(BitBtn2);
    resultBox->addWidget(lbTaps);
    resultBox->addWidget(Button2);
    resultBox->addWidget(lbPeaks);
    resultBox->addWidget(lbPeakInfo);
    resultBox->addStretch();
    resultBox->addLayout(buttons);

    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(dataBox);
    panelLayout->addLayout(modeBox, 1);
    panelLayout->addLayout(resultBox);

    // The charts share the height above the panel in the ratio of their first heights.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CData, 5);
    layout->addWidget(CFreq, 4);
    layout->addWidget(panel, 0);

    connect(cbData, &QComboBox::currentIndexChanged, this, &TfmDspProz::cbDataChange);
    connect(cbUnit, &QComboBox::currentIndexChanged, this, &TfmDspProz::cbDataChange);
    connect(cbMult, &QComboBox::currentIndexChanged, this, &TfmDspProz::cbDataChange);
    connect(sbZoom, &QScrollBar::valueChanged, this, &TfmDspProz::cbDataChange);
    connect(sbMove, &QScrollBar::valueChanged, this, &TfmDspProz::cbDataChange);
    connect(cbMode, &QComboBox::currentIndexChanged, this, &TfmDspProz::cbModeChange);
    // The activated signal comes from the operator's choice alone, so the index changes made by
    // LoadFilter and ReadFilterList do not load a filter again.
    connect(cbFilters, &QComboBox::activated, this, &TfmDspProz::cbFiltersChange);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmDspProz::BitBtn2Click);
    connect(Button2, &QPushButton::clicked, this, &TfmDspProz::Button2Click);
    connect(lbPeaks, &QListWidget::itemClicked, this, &TfmDspProz::lbPeaksClick);
    connect(btnOk, &QPushButton::clicked, this, &TfmDspProz::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Holds the scale labels and the Reset button. The band sliders are placed later by BuildEqSliders
// at fixed positions on this page; the layout takes care of the button only.
QWidget *TfmDspProz::BuildEqualizerPage()
{
    tsEqualizer = new QWidget;
    tsEqualizer->setObjectName(QStringLiteral("tsEqualizer"));
    lbEqTop = new QLabel(tsEqualizer);
    lbEqTop->setObjectName(QStringLiteral("lbEqTop"));
    lbEqTop->setGeometry(0, 2, 27, 16);
    lbEqBottom = new QLabel(tsEqualizer);
    lbEqBottom->setObjectName(QStringLiteral("lbEqBottom"));
    lbEqBottom->setGeometry(0, 106, 27, 16);
    EqReset = new QPushButton(QStringLiteral("Reset"), tsEqualizer);
    EqReset->setObjectName(QStringLiteral("EqReset"));
    // Below the band labels (top 123, 16 high), where band 1's label leaves it free; the layout
    // keeps it as wide as its translated text.
    constexpr int resetTop = 141;
    auto *resetRow = new QVBoxLayout(tsEqualizer);
    resetRow->setContentsMargins(0, resetTop, 0, 0);
    resetRow->addWidget(EqReset, 0, Qt::AlignLeft | Qt::AlignTop);
    resetRow->addStretch();
    // Room for 12 sliders at the places of BuildEqSliders.
    tsEqualizer->setMinimumSize(28 + 50 * MaxBands, resetTop + EqReset->sizeHint().height() + 2);
    connect(EqReset, &QPushButton::clicked, this, &TfmDspProz::EqResetClick);
    return tsEqualizer;
}

QWidget *TfmDspProz::BuildBandpassPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsBandpass"));
    EBpCfreq = NumberEdit(page, "EBpCfreq");
    EBpCfreq->setText(QStringLiteral("60"));
    trBpFreq = new QSlider(Qt::Horizontal, page);
    trBpFreq->setObjectName(QStringLiteral("trBpFreq"));
    // Fine tuning in tenths of a hertz: the ends stand for 10 Hz below and above the value in the
    // centre field.
    trBpFreq->setRange(-100, 100);
    EBpTrans1 = NumberEdit(page, "EBpTrans1");
    EBpTrans1->setText(QStringLiteral("1"));
    EBpTrans2 = NumberEdit(page, "EBpTrans2");
    EBpTrans2->setText(QStringLiteral("1"));
    EBpBand = NumberEdit(page, "EBpBand");
    EBpBand->setText(QStringLiteral("1"));
    trBpDb = new QSlider(Qt::Vertical, page);
    trBpDb->setObjectName(QStringLiteral("trBpDb"));
    // The position counts attenuation, so 20 is shown as -20 DB in the info label. With the
    // inverted appearance larger positions lie lower. PrepareCurves raises the lower end to 0 when
    // Amplify is off.
    trBpDb->setRange(-BpDbRange, BpDbRange);
    trBpDb->setInvertedAppearance(true);
    bnBpStart = new QPushButton(QStringLiteral("Start"), page);
    bnBpStart->setObjectName(QStringLiteral("bnBpStart"));
    lbBpInfo = new QLabel(page);
    lbBpInfo->setObjectName(QStringLiteral("lbBpInfo"));

    auto *grid = new QGridLayout(page);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Center frequency")), 0, 0);
    grid->addWidget(EBpCfreq, 0, 1);
    grid->addWidget(trBpFreq, 1, 0, 1, 2);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Transition 1")), 2, 0);
    grid->addWidget(EBpTrans1, 2, 1);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Transition 2")), 3, 0);
    grid->addWidget(EBpTrans2, 3, 1);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Bandwidth")), 4, 0);
    grid->addWidget(EBpBand, 4, 1);
    grid->addWidget(trBpDb, 0, 2, 5, 1);
    grid->addWidget(bnBpStart, 5, 0);
    grid->addWidget(lbBpInfo, 5, 1, 1, 2);

    // Both sliders and the button share one slot. The text fields are not connected, so a typed
    // value takes effect with the next slider move, Start or refresh of the data.
    connect(trBpFreq, &QSlider::valueChanged, this, &TfmDspProz::trBpDbChange);
    connect(trBpDb, &QSlider::valueChanged, this, &TfmDspProz::trBpDbChange);
    connect(bnBpStart, &QPushButton::clicked, this, &TfmDspProz::trBpDbChange);
    return page;
}

QWidget *TfmDspProz::BuildBasewavePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsBasewave"));
    EBaseFreq = new QComboBox(page);
    EBaseFreq->setObjectName(QStringLiteral("EBaseFreq"));
    // Editable, so the operator can type a frequency or take one of the peaks that ShowPeaks puts
    // into the list.
    EBaseFreq->setEditable(true);
    EBaseFreq->setEditText(QStringLiteral("50"));
    bnBaseStart = new QPushButton(QStringLiteral("Start"), page);
    bnBaseStart->setObjectName(QStringLiteral("bnBaseStart"));
    lbBaseInfo = new QLabel(page);
    lbBaseInfo->setObjectName(QStringLiteral("lbBaseInfo"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Frequency")), 0, 0);
    grid->addWidget(EBaseFreq, 0, 1);
    grid->addWidget(bnBaseStart, 1, 0);
    grid->addWidget(lbBaseInfo, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    connect(bnBaseStart, &QPushButton::clicked, this, &TfmDspProz::bnBaseStartClick);
    return page;
}

// The fields have no signals connected on this page. SetupEqualizer reads them on the next data
// refresh or Reset, Button2Click reads the two check boxes, and SaveFilter reads them all. The
// starting texts stand until LoadFilter brings in an equalizer filter.
QWidget *TfmDspProz::BuildSetupPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsSetup"));
    EEqCount = new QSpinBox(page);
    EEqCount->setObjectName(QStringLiteral("EEqCount"));
    EEqCount->setRange(2, MaxBands);
    EEqCount->setValue(5);
    EFreqStart = NumberEdit(page, "EFreqStart");
    EFreqStart->setText(QStringLiteral("10"));
    EFreqEnd = NumberEdit(page, "EFreqEnd");
    EFreqEnd->setText(QStringLiteral("50"));
    EEqDb = new QSpinBox(page);
    EEqDb->setObjectName(QStringLiteral("EEqDb"));
    // The same limits as ReadParams uses for EqDb, so a loaded value is not clipped by the spin
    // box.
    EEqDb->setRange(3, 200);
    EEqDb->setValue(30);
    EFreqFrom = NumberEdit(page, "EFreqFrom");
    EFreqFrom->setText(QStringLiteral("0"));
    EFreqTo = NumberEdit(page, "EFreqTo");
    EFreqTo->setText(QStringLiteral("40"));
    ESteps = NumberEdit(page, "ESteps");
    ESteps->setText(QStringLiteral("400"));
    EPeaks = NumberEdit(page, "EPeaks");
    EPeaks->setText(QStringLiteral("3"));
    cbFFT = new QCheckBox(QStringLiteral("FFT"), page);
    cbFFT->setObjectName(QStringLiteral("cbFFT"));
    cbFFT->setChecked(true);
    cbDFT = new QCheckBox(QStringLiteral("DFT"), page);
    cbDFT->setObjectName(QStringLiteral("cbDFT"));

    auto *grid = new QGridLayout(page);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Count of Channels")), 0, 0);
    grid->addWidget(EEqCount, 0, 1);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Frequency Start")), 1, 0);
    grid->addWidget(EFreqStart, 1, 1);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Frequency End")), 2, 0);
    grid->addWidget(EFreqEnd, 2, 1);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Dynamic Range")), 3, 0);
    grid->addWidget(EEqDb, 3, 1);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Spectrum from")), 0, 2);
    grid->addWidget(EFreqFrom, 0, 3);
    grid->addWidget(CaptionLabel(page, QStringLiteral("to")), 1, 2);
    grid->addWidget(EFreqTo, 1, 3);
    grid->addWidget(CaptionLabel(page, QStringLiteral("DFT steps")), 2, 2);
    grid->addWidget(ESteps, 2, 3);
    grid->addWidget(CaptionLabel(page, QStringLiteral("Peaks")), 3, 2);
    grid->addWidget(EPeaks, 3, 3);
    grid->addWidget(cbFFT, 4, 2);
    grid->addWidget(cbDFT, 4, 3);
    return page;
}

QWidget *TfmDspProz::BuildDeletePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsDelete"));
    BitBtn1 = new QPushButton(QStringLiteral("Delete Flt."), page);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto *box = new QVBoxLayout(page);
    box->addWidget(BitBtn1);
    box->addStretch();
    connect(BitBtn1, &QPushButton::clicked, this, &TfmDspProz::BitBtn1Click);
    return page;
}

void TfmDspProz::BuildPopups()
{
    pmFreq = new QMenu(this);
    pmFreq->setObjectName(QStringLiteral("pmFreq"));
    QMenu *spectrum = pmFreq->addMenu(QStringLiteral("Spectrum"));
    auto *typeGroup = new QActionGroup(this);
    miAmplitude = spectrum->addAction(QStringLiteral("Amplitude"));
    miAmplitude->setObjectName(QStringLiteral("miAmplitude"));
    miPhase = spectrum->addAction(QStringLiteral("Phase"));
    miPhase->setObjectName(QStringLiteral("miPhase"));
    for (QAction *a : {miAmplitude, miPhase}) {
        a->setCheckable(true);
        typeGroup->addAction(a);
        // The triggered signal is not emitted by setChecked, so the initial check below does not
        // start a redraw.
        connect(a, &QAction::triggered, this, &TfmDspProz::SpectrumTypeClick);
    }
    miAmplitude->setChecked(true);

    QMenu *windows = pmFreq->addMenu(QStringLiteral("Window"));
    auto *windowGroup = new QActionGroup(this);
    for (int k = 0; k < WindowKindCount; ++k) {
        QAction *a = windows->addAction(QString::fromLatin1(kWindowNames[k]));
        a->setObjectName(QStringLiteral("miWindow") + QString::number(k));
        a->setCheckable(true);
        // WindowClick gets only the chosen action and reads the window kind back from this number.
        a->setData(k);
        a->setChecked(TWindowKind(k) == m_spectrumWindow);
        windowGroup->addAction(a);
        miWindows[size_t(k)] = a;
    }
    connect(windowGroup, &QActionGroup::triggered, this, &TfmDspProz::WindowClick);
    miPrintFreq = pmFreq->addAction(QStringLiteral("Print"));
    miPrintFreq->setObjectName(QStringLiteral("miPrintFreq"));
    connect(miPrintFreq, &QAction::triggered, this, &TfmDspProz::PrintFreqClick);

    pmData = new QMenu(this);
    pmData->setObjectName(QStringLiteral("pmData"));
    miPrintData = pmData->addAction(QStringLiteral("Print"));
    miPrintData->setObjectName(QStringLiteral("miPrintData"));
    connect(miPrintData, &QAction::triggered, this, &TfmDspProz::PrintDataClick);
}

// Opens the context menu of a chart on a left click. The press is remembered and judged at the
// release, so a shift of 2 pixels in x or y still counts as a click and 3 does not.
bool TfmDspProz::eventFilter(QObject *watched, QEvent *event)
{
    const bool data = watched == CData->viewport();
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if ((press || release) && (data || watched == CFreq->viewport())) {
        // Only a press or release is a mouse event; the viewports get every other kind too.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (press && mouse->button() == Qt::LeftButton) {
            m_pressPos = mouse->position().toPoint();
            m_pressed = true;
        } else if (release && mouse->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            // A drag is not a click: the popup opens only when the mouse stayed put.
            const QPoint moved = mouse->position().toPoint() - m_pressPos;
            if (std::abs(moved.x()) <= 2 && std::abs(moved.y()) <= 2)
                (data ? pmData : pmFreq)->popup(mouse->globalPosition().toPoint());
        }
    }
    // The event is passed on in every case, so the chart views go on handling their own mouse
    // events.
    return QDialog::eventFilter(watched, event);
}

// Keeps the pointer and not the samples: the caller's buffer has to stay valid until ClearCurves.
// Curves beyond MaxCurves are dropped without a message.
void TfmDspProz::AddCurve(float *Data, int Count, const QString &Name)
{
    if (CurveCount >= MaxCurves) return;
    Curves[size_t(CurveCount)] = {Data, Count, Name.left(10)};
    ++CurveCount;
}

// Forgets the caller's pointers together with what was computed from them. With m_window empty
// Button2Click returns at once, and with CurveCount at 0 so does cbDataChange.
void TfmDspProz::ClearCurves()
{
    Curves.fill(TDspCurve{});
    CurveCount = 0;
    m_window.clear();
    m_filtered.clear();
    m_available = 0;
}

void TfmDspProz::ReadFilterList()
{
    QStringList names;
    m_ini->ReadSections(names);
    const QSignalBlocker block(cbFilters);
    cbFilters->clear();
    cbFilters->addItems(names);
    // A name that is not in the store gives index -1, which leaves the box without a selection.
    cbFilters->setCurrentIndex(int(names.indexOf(FilterName)));
}

// Loading comes first because SaveFilter writes what the controls hold: the section does not
// exist, so reading it fills them with default parameters. LoadFilter ignores the name already in
// effect, so a caller that needs the defaults again must clear FilterName beforehand.
void TfmDspProz::EnsureDefaultFilter()
{
    LoadFilter(QStringLiteral("DSP"));
    try {
        SaveFilter(QStringLiteral("DSP"));
    } catch (const EIniFileException &e) {
        // Without the file the defaults still serve; the reason goes to the log.
        WriteDebugLine(kLogCDT, e.Message());
    }
    ReadFilterList();
}

// Puts a stored filter into the controls and, for a band-pass, designs it at once. An equalizer is
// only prepared here; its bands are designed when SetupEqualizer runs.
void TfmDspProz::LoadFilter(const QString &Name)
{
    const QString name = Name.isEmpty() ? QStringLiteral("DSP") : Name;
    // Asking for the current filter again keeps the operator's unsaved settings in the controls.
    // To force a fresh read, FilterName has to be cleared first, as BitBtn1Click does.
    if (name == FilterName) return;
    WriteDebugLine(kLogCDT, QStringLiteral("Start: load DSP Params: ") + name);
    const TDspFilterParams p = ReadDspFilterParams(*m_ini, name);
    // Keeps cbDataChange, cbModeChange and trBpDbChange from acting on controls that hold half of
    // the old filter and half of the new one.
    m_loading = true;
    if (p.Type == DspFilterTypeBandpass) {
        const QSignalBlocker b1(trBpDb);
        // The fine-tuning slider keeps its position, so its offset is taken off the field and
        // DesignBandpass adds it back. With 60 stored and the slider at 15, the field shows 58.5
        // and the centre is again 60.
        EBpCfreq->setText(Fmt("0.##", p.BpCFreq - trBpFreq->value() / 10.0));
        EBpTrans1->setText(FloatToStr(p.BpTBW1));
        EBpTrans2->setText(FloatToStr(p.BpTBW2));
        EBpBand->setText(FloatToStr(p.BpTBand));
        trBpDb->setValue(p.BpDb.value_or(trBpDb->minimum()));
        // A stored band-pass is the filter in effect, not the equalizer behind it.
        cbMode->setCurrentIndex(mdBandpass);
        m_loading = false;
        // Without a sample rate no taps result yet. ApplyMode repeats the design once the data
        // window is built, and the rate is part of the design key, so a new rate is noticed.
        DesignBandpass();
    } else {
        const QSignalBlocker b1(EEqCount), b2(EEqDb), b3(cbUnit), b4(cbFFT), b5(cbDFT);
        EEqCount->setValue(p.EqCount);
        EFreqStart->setText(Fmt("0.###", p.EqFreq1));
        EFreqEnd->setText(Fmt("0.###", p.EqFreq2));
        EEqDb->setValue(p.EqDb);
        EFreqFrom->setText(Fmt("0.###", p.FreqFr));
        EFreqTo->setText(Fmt("0.###", p.FreqTo));
        ESteps->setText(QString::number(p.Steps));
        EPeaks->setText(QString::number(p.Peaks));
        // ReadParams replaced unknown units by V, so the lookup does not return -1.
        cbUnit->setCurrentIndex(int(DspUnits().indexOf(p.ME)));
        cbFFT->setChecked(p.FFT);
        cbDFT->setChecked(p.DFT);
        cbMode->setCurrentIndex(mdEqualizer);
        // Every band of the filter gets its slider before the positions are applied.
        BuildEqSliders(p.EqCount, p.EqDb);
        // The stored text is applied to copies seeded with the present positions and gains;
        // sliders and m_gains take over the result in the loop below.
        std::vector<int> positions;
        std::vector<double> gains;
        for (int i = 0; i < p.EqCount; ++i) {
            positions.push_back(EqTracks[size_t(i)]->value());
            gains.push_back(m_gains[size_t(i)]);
        }
        // Band 1 can stand for all, because BuildEqSliders gives every slider the same range, and
        // at least two bands exist after the read rules.
        const int low = EqTracks[0]->minimum();
        const int high = EqTracks[0]->maximum();
        ApplyEqTracks(p.EqTracks, positions, gains, low, high);
        for (int i = 0; i < p.EqCount; ++i) {
            // An open signal would run TrackBarChange after each slider, which recomputes every
            // gain from the positions, including those not set yet, and redraws.
            const QSignalBlocker b(EqTracks[size_t(i)]);
            EqTracks[size_t(i)]->setValue(positions[size_t(i)]);
            m_gains[size_t(i)] = gains[size_t(i)];
        }
        m_loading = false;
    }
    FilterName = name;
    {
        const QSignalBlocker block(cbFilters);
        cbFilters->setCurrentIndex(cbFilters->findText(name));
    }
    WriteDebugLine(kLogCDT, QStringLiteral("Done: load DSP Params: ") + name);
}

// Collects the equalizer settings from the controls and writes them under the given name.
// Band-pass fields are not included, which is why ShowModePage enables the save button on the
// equalizer page only.
void TfmDspProz::SaveFilter(const QString &Name)
{
    TDspFilterParams p;
    p.EqCount = EEqCount->value();
    // A field that does not parse is replaced by the last value SetupEqualizer accepted. Limits
    // are not checked here; ReadParams applies them when the filter is loaded again.
    double value = 0;
    p.EqFreq1 = TryStrToFloat(EFreqStart->text(), value) ? value : m_freq1;
    p.EqFreq2 = TryStrToFloat(EFreqEnd->text(), value) ? value : m_freq2;
    p.EqDb = EEqDb->value();
    p.FreqFr = TryStrToFloat(EFreqFrom->text(), value) ? value : m_freqFrom;
    p.FreqTo = TryStrToFloat(EFreqTo->text(), value) ? value : m_freqTo;
    int number = 0;
    p.Steps = TryStrToInt(ESteps->text(), number) ? number : m_steps;
    p.Peaks = TryStrToInt(EPeaks->text(), number) ? number : m_peakCount;
    p.ME = UnitText();
    p.FFT = cbFFT->isChecked();
    p.DFT = cbDFT->isChecked();
    std::vector<int> positions;
    for (int i = 0; i < p.EqCount; ++i)
        positions.push_back(EqTracks[size_t(i)] ? EqTracks[size_t(i)]->value() : PositionFromGain(m_gains[size_t(i)]));
    p.EqTracks = FormatEqTracks(positions);
    WriteDspFilterParams(*m_ini, Name, p);
    // Brings the change into the file, where direct runs read it through an ini object of their
    // own.
    m_ini->UpdateFile();
}

int TfmDspProz::ShowModal()
{
    PrepareData();
    return RunModal(*this);
}

// Clears the change flag once per opening. PrepareCurves is kept apart because it also runs within
// a session, where the flag has to survive.
void TfmDspProz::PrepareData()
{
    FiltersChanged = false;
    PrepareCurves();
}

// Brings the controls in line with the public settings and the curves of this call, then draws
// through cbDataChange. It runs on opening, on a change of filter and after the filter in effect
// was deleted.
void TfmDspProz::PrepareCurves()
{
    if (FilterName.isEmpty()) LoadFilter(QStringLiteral("DSP"));
    lbMult->setVisible(Cyclic);
    cbMult->setVisible(Cyclic);
    // Applies to the first opening only; afterwards the operator's own choice is kept.
    if (cbMult->currentIndex() < 0) {
        const QSignalBlocker block(cbMult);
        cbMult->setCurrentIndex(cbMult->findText(QStringLiteral("4x")));
    }
    sbZoom->setVisible(ShowScrollBars);
    sbMove->setVisible(ShowScrollBars);
    btnCancel->setVisible(!ExitOnly);
    btnOk->setText(TranslateText(ExitOnly ? QStringLiteral("Exit") : QStringLiteral("OK")));

    {
        const QSignalBlocker block(cbData);
        cbData->clear();
        // Without curves or a sample rate there is nothing to design on: the form stays empty.
        if (CurveCount > 0 && SampleRate > 0)
            for (int i = 0; i < CurveCount; ++i)
                cbData->addItem(Curves[size_t(i)].Name);
        // CurrentCurve counts from 1 and the combo box from 0. A number outside the added curves
        // falls back to the first one.
        if (CurrentCurve < 1 || CurrentCurve > CurveCount) CurrentCurve = 1;
        cbData->setCurrentIndex(cbData->count() > 0 ? CurrentCurve - 1 : -1);
    }
    // The negated comparison also catches a sample rate that is not a number, which a test for <=
    // 0 would let through.
    if (CurveCount < 1 || !(SampleRate > 0)) {
        WriteDebugLine(kLogCDT, QStringLiteral("DSP form: no curves or no sample rate"));
        ClearCurves();
        for (QLineSeries *s : {m_rawSeries, m_filteredSeries, m_baseSeries, m_fftSeries, m_dftSeries})
            s->clear();
    } else {
        cbDataChange();
    }
    // Without amplification the band-pass slider covers attenuation only. If it stood below 0, Qt
    // moves it to 0 and its change signal designs the filter again.
    if (!Amplify) trBpDb->setMinimum(0);
}

// The central refresh: every change of curve, unit, multiplier, zoom or position ends here. It
// rebuilds m_window, designs what the new situation requires and redraws. It does nothing while a
// filter is being loaded or when there is no curve to show.
void TfmDspProz::cbDataChange()
{
    if (m_loading || cbData->currentIndex() < 0 || CurveCount < 1 || !(SampleRate > 0)) return;
    CurrentCurve = cbData->currentIndex() + 1;
    const TDspCurve &curve = Curves[size_t(CurrentCurve - 1)];
    if (!curve.Data || curve.Count < 1) return;

    // The curves are in volts and each step in the unit list is a factor of 1000: index 1 (mV)
    // gives 1000, so 0.002 V is shown as 2, and index 3 (nV) gives 1e9.
    const double unitFactor = std::pow(10.0, 3 * std::max(0, cbUnit->currentIndex()));
    const int repeat = Cyclic ? RepeatFactor(cbMult->currentText()) : 1;
    // A cyclic curve is treated as if it followed itself: 500 samples with a repeat factor of 4
    // give 2000 available points.
    m_available = repeat * curve.Count;

    const int zoomMax = ZoomMaximum(m_available);
    int n = 0;
    {
        // Both scroll bars are connected to this method, so changing them unblocked would call it
        // again from within.
        const QSignalBlocker b1(sbZoom), b2(sbMove);
        sbZoom->setMaximum(zoomMax);
        if (sbZoom->value() > zoomMax) sbZoom->setValue(zoomMax);
        n = DataWindowLength(zoomMax, sbZoom->value(), m_available);
        // The position counts from 1. A shorter curve may pull the present value back, which is
        // why BuildDataWindow reads it only after the range is set.
        sbMove->setRange(1, m_available + 1);
        sbMove->setPageStep(n);
        sbMove->setSingleStep(std::max(1, n / 2));
    }
    lbPoints->setText(TranslateText(QStringLiteral("Points: ")) + QString::number(n));
    m_dataY->setTitleText(UnitText() + QStringLiteral("/ms"));
    m_freqY->setTitleText(UnitText() + QStringLiteral("/Hz"));
    m_window = BuildDataWindow(curve.Data, curve.Count, m_available, n, sbMove->value(), unitFactor);

    // Long windows switch from the DFT to the FFT, starting at 513 points. The check boxes
    // themselves are changed, so a filter saved afterwards stores this choice too.
    if (n > 512 && cbDFT->isChecked()) {
        cbFFT->setChecked(true);
        cbDFT->setChecked(false);
    }
    // ApplyMode goes first, so band-pass taps exist before the redraw. SetupEqualizer follows in
    // every mode, because it also takes over the spectrum range, the steps and the peak count that
    // Button2Click needs.
    ApplyMode();
    // A base wave was fitted to the previous window and would otherwise stay in the chart and in
    // its scaling.
    m_baseSeries->clear();
    if (SetupEqualizer()) Button2Click();
}

// Choosing the band-pass page designs and shows that filter at once. The other entries only change
// the page; the next Button2Click then works with the equalizer bands.
void TfmDspProz::cbModeChange()
{
    ShowModePage();
    if (!m_loading && cbMode->currentIndex() == mdBandpass && !m_window.empty()) trBpDbChange();
}

void TfmDspProz::ShowModePage()
{
    pcModes->setCurrentIndex(cbMode->currentIndex());
    BitBtn2->setEnabled(cbMode->currentIndex() == mdEqualizer);
}

// Produces band-pass taps without drawing; cbDataChange draws once all values are in place.
void TfmDspProz::ApplyMode()
{
    ShowModePage();
    if (cbMode->currentIndex() == mdBandpass) DesignBandpass();
}

void TfmDspProz::cbFiltersChange()
{
    LoadFilter(cbFilters->currentText());
    // Choosing another filter keeps what was saved or deleted in this session.
    PrepareCurves();
}

// Parses a field and checks it against limits that are themselves allowed. On failure a message
// box appears and value stays untouched, so callers can keep their old setting. For 5000 in a
// field from 0.1 to 1000 the text reads "5000 is out of Range 0.1...1000".
bool TfmDspProz::CheckFieldText(const QString &text, double min, double max, double &value)
{
    double v = 0;
    QString message;
    if (!TryStrToFloat(text.trimmed(), v))
        message = TranslateText(QStringLiteral("Not a valid number")) + QStringLiteral(": ") + text;
    else if (v < min || v > max)
        message = text + QLatin1Char(' ') + TranslateText(QStringLiteral("is out of Range")) + QLatin1Char(' ') +
                  FloatToStr(min) + QStringLiteral("...") + FloatToStr(max);
    if (!message.isEmpty()) {
        MessageDlg(message, TMsgDlgType::mtError, mbOK | mbCancel, TranslateText(QStringLiteral("Format-Error")));
        return false;
    }
    value = v;
    return true;
}

bool TfmDspProz::ReadField(QLineEdit *edit, double min, double max, double &value)
{
    return CheckFieldText(edit->text(), min, max, value);
}

bool TfmDspProz::ReadField(QComboBox *edit, double min, double max, double &value)
{
    return CheckFieldText(edit->currentText(), min, max, value);
}

// Brings the number of sliders to count and their range to the given dB value, reusing sliders
// that already exist. m_gains is the leading value here; positions are derived from it.
void TfmDspProz::BuildEqSliders(int count, int range)
{
    count = std::clamp(count, 0, int(MaxBands));
    // Going from 7 bands to 5 deletes sliders 6 and 7 and resets their gains, so a band added
    // again later starts at unity.
    for (int i = count; i < MaxBands; ++i) {
        delete EqTracks[size_t(i)];
        delete EqLabels[size_t(i)];
        EqTracks[size_t(i)] = nullptr;
        EqLabels[size_t(i)] = nullptr;
        m_gains[size_t(i)] = 1.0;
    }
    for (int i = 0; i < count; ++i) {
        QSlider *&track = EqTracks[size_t(i)];
        QLabel *&label = EqLabels[size_t(i)];
        // Bands are 50 pixels apart: band 3 starts at 28 + 100 = 128. Its label is 50 wide and the
        // slider 26, so starting 12 pixels further left centres it.
        const int left = 28 + 50 * i;
        if (!label) {
            label = new QLabel(tsEqualizer);
            label->setObjectName(QStringLiteral("EqLabel") + QString::number(i + 1));
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(left - 12, 123, 50, 16);
            // A child created after its parent became visible stays hidden until it is shown
            // explicitly.
            label->show();
        }
        if (!track) {
            track = new QSlider(Qt::Vertical, tsEqualizer);
            track->setObjectName(QStringLiteral("EqTrack") + QString::number(i + 1));
            track->setTickPosition(QSlider::NoTicks);
            // Position 0 (no attenuation) at the top, as the scale labels read.
            track->setInvertedAppearance(true);
            track->setGeometry(left, 2, 26, 120);
            track->show();
            connect(track, &QSlider::valueChanged, this, &TfmDspProz::TrackBarChange);
        }
        // Changing the range or the value would otherwise call TrackBarChange, which overwrites
        // the gains that are still needed for the sliders to come.
        const QSignalBlocker block(track);
        // The range has to be set before the value, or the position would be clipped to the old
        // limits.
        track->setRange(Amplify ? -range : 0, range);
        track->setValue(PositionFromGain(m_gains[size_t(i)]));
    }
    lbEqTop->setText(Amplify ? QStringLiteral("+") + QString::number(range) : QStringLiteral("+0"));
    lbEqBottom->setText(QStringLiteral("-") + QString::number(range));
}

// Takes over the set-up page and designs the bands. The two band frequencies must be valid before
// anything is stored; sliders and labels are built before DesignBands, which writes the labels.
bool TfmDspProz::SetupEqualizer()
{
    double f1 = 0, f2 = 0;
    const int count = EEqCount->value();
    if (!ReadField(EFreqStart, 0.1, 10000, f1)) return false;
    // The limit depends on the start just read: with 10 in the first field, the end must be at
    // least 11.
    if (!ReadField(EFreqEnd, f1 + 1, 10000, f2)) return false;
    const int range = EEqDb->value();
    m_freq1 = f1;
    m_freq2 = f2;
    BuildEqSliders(count, range);

    // A failing spectral-analyser field keeps its old value.
    double v = 0;
    if (ReadField(EFreqFrom, 0, 10000, v)) m_freqFrom = v;
    // Checked against m_freqFrom, which is the new value or, if that field failed, the previous
    // one.
    if (ReadField(EFreqTo, m_freqFrom + 1, 10000, v)) m_freqTo = v;
    // The fraction is cut off, so 400.7 gives 400 steps.
    if (ReadField(ESteps, 1, 10000, v)) m_steps = int(v);
    if (ReadField(EPeaks, 1, 100, v)) m_peakCount = int(v);
    return DesignBands();
}

// Designs the filter bank, or keeps the present one when band count, frequencies and sample rate
// are unchanged. False means that the design failed and no bands are left.
bool TfmDspProz::DesignBands()
{
    // Every scroll or zoom passes here: the bank is designed again only for a new set-up.
    const TEqDesignKey key{EEqCount->value(), m_freq1, m_freq2, SampleRate};
    if (m_bandsKey != key) {
        // Cleared before the attempt and set again only after success. If the old key stayed after
        // a failure, returning to the old values would look like a valid design while the taps are
        // gone.
        m_bandsKey.reset();
        try {
            const std::vector<TEqualizerBand> bands = DesignEqualizerBands(key.Count, key.Freq1, key.Freq2, SampleRate);
            m_bandCount = int(bands.size());
            // Runs over all places, so taps and labels of bands no longer used are emptied as
            // well.
            for (int i = 0; i < MaxBands; ++i) {
                const bool used = i < m_bandCount;
                m_bandTaps[size_t(i)] = used ? bands[size_t(i)].Taps : std::vector<double>();
                m_bandLabels[size_t(i)] = used ? bands[size_t(i)].Label : QString();
            }
            m_bandsKey = key;
        } catch (const EDspError &e) {
            m_bandCount = 0;
            for (auto &taps : m_bandTaps)
                taps.clear();
            ShowErrorMessage(QStringLiteral("Filter design failed"), e.Message());
            return false;
        }
    }
    // Done for a kept design too, since BuildEqSliders may have created new, empty labels in the
    // meantime.
    for (int i = 0; i < m_bandCount; ++i)
        if (EqLabels[size_t(i)]) EqLabels[size_t(i)]->setText(m_bandLabels[size_t(i)]);
    lbTaps->setText(TranslateText(QStringLiteral("Filter taps")) + QStringLiteral(": ") +
                    QString::number(m_bandTaps[0].size()));
    return true;
}

// One slot for all sliders: it does not look for the one that moved but recomputes every gain. The
// band taps stay as they are, only their combination changes.
void TfmDspProz::TrackBarChange()
{
    for (int i = 0; i < MaxBands; ++i)
        if (EqTracks[size_t(i)]) m_gains[size_t(i)] = GainFromPosition(EqTracks[size_t(i)]->value());
    Button2Click();
}

// The sliders follow through BuildEqSliders with their signals blocked, so the whole reset leads
// to a single redraw. Changed fields of the set-up page are taken over on the way.
void TfmDspProz::EqResetClick()
{
    m_gains.fill(1.0);
    if (SetupEqualizer()) Button2Click();
}

// Merges the designed bands, weighted by their gains, into the one set of taps used for the
// preview. The leading :: selects the free function; without it the name would mean this method.
void TfmDspProz::CombineEqualizerTaps()
{
    std::vector<std::vector<double>> bands(m_bandTaps.begin(), m_bandTaps.begin() + m_bandCount);
    m_taps = ::CombineEqualizerTaps(bands, std::vector<double>(m_gains.begin(), m_gains.begin() + m_bandCount));
    ShowTapCount();
}

void TfmDspProz::ShowTapCount()
{
    lbTaps->setText(TranslateText(QStringLiteral("Filter taps")) + QStringLiteral(": ") +
                    QString::number(m_taps.size()));
}

// Reads the band-pass fields and makes the result the current taps, drawing nothing. Design is
// skipped when fields, sliders and sample rate equal those of the last success.
bool TfmDspProz::DesignBandpass()
{
    double field = 0, tw1 = 0, tw2 = 0, band = 0;
    // The chain stops at the first bad field, so the operator gets one message and not four.
    if (!ReadField(EBpCfreq, 0.1, 1000, field) || !ReadField(EBpTrans1, 0.1, 1000, tw1) ||
        !ReadField(EBpTrans2, 0.1, 1000, tw2) || !ReadField(EBpBand, 0.1, 1000, band))
        return false;
    if (!(SampleRate > 0)) return false;
    // With 60 in the field and the slider at -25 the centre is 57.5 Hz.
    const double centre = field + trBpFreq->value() / 10.0;
    // Loading a filter and showing its data both ask for the same design.
    const TBpDesignKey key{centre, tw1, tw2, band, trBpDb->value(), SampleRate};
    if (m_bpKey != key) {
        m_bpKey.reset();
        try {
            m_bpTaps = DesignBandpassTaps(centre, tw1, tw2, band, key.GainPosition, SampleRate);
        } catch (const EDspError &e) {
            // Both copies are dropped, so the preview cannot go on using taps that do not match
            // the fields.
            m_bpTaps.clear();
            m_taps.clear();
            ShowErrorMessage(QStringLiteral("Filter design failed"), e.Message());
            return false;
        }
        m_bpKey = key;
    }
    // Needed for a kept design as well, because the equalizer may have put its own taps into
    // m_taps since.
    m_taps = m_bpTaps;
    lbBpInfo->setText(QStringLiteral("Taps ") + QString::number(m_taps.size()) + QStringLiteral(" DB ") +
                      QString::number(-trBpDb->value()) + QStringLiteral(" Freq: ") + Fmt("0.##", centre) +
                      QStringLiteral("Hz"));
    ShowTapCount();
    return true;
}

// Ignored during loading; afterwards a failed design leaves the charts as they were.
void TfmDspProz::trBpDbChange()
{
    if (m_loading) return;
    if (DesignBandpass()) Button2Click();
}

// Filters the data window with the current taps and redraws spectra, curves and peak list. It
// relies on cbDataChange for m_window and on the design methods for the taps, and does not read
// the frequency fields again.
void TfmDspProz::Button2Click()
{
    if (!(SampleRate > 0) || m_window.empty()) return;
    TWaitCursor hourglass;
    // On the band-pass page DesignBandpass has already filled m_taps. In all other modes the
    // equalizer is the filter in effect and its taps are combined afresh from the gains.
    if (cbMode->currentIndex() != mdBandpass) CombineEqualizerTaps();

    const int n = int(m_window.size());
    const std::vector<double> block = FilterPreviewBlock(m_window, m_taps);
    // The block serves the DFT below as well; the part for the chart has the n points of the
    // window, so raw and filtered values can be drawn by the same index.
    m_filtered = FilteredWindow(block, int(m_taps.size()), n);
    m_peaks.clear();

    m_fftSeries->clear();
    m_dftSeries->clear();
    if (cbFFT->isChecked()) {
        const int l = SpectrumLength(n);
        const TSpectrum s = AmplitudeSpectrum(m_filtered.data(), l, SampleRate, m_spectrumWindow, kZeroPadding);
        QList<QPointF> points;
        for (size_t k = 0; k < s.Amplitude.size(); ++k) {
            // The bin number times the bin width gives the frequency: with bins of 0.5 Hz, bin 100
            // lies at 50 Hz. Bins outside the chosen range are not drawn.
            const double f = double(k) * s.BinHz;
            if (f < m_freqFrom || f > m_freqTo) continue;
            points.append({f, m_phaseSpectrum ? WrapPhase(s.PhaseDeg[k]) : s.Amplitude[k]});
        }
        m_fftSeries->replace(points);
        // With both spectra switched on the peaks are left to the DFT, otherwise the same peak
        // could be listed twice.
        if (!cbDFT->isChecked()) m_peaks = FindSpectrumPeaks(s, m_peakCount, m_freqFrom, m_freqTo);
    }
    if (cbDFT->isChecked()) {
        // The DFT starts after as many samples as the filter has taps. The minimum keeps the start
        // inside the block, leaving a length of 0 when the block is no longer than that.
        const size_t first = std::min(m_taps.size(), block.size());
        const TDftResult dft = ExecDFT(block.data() + first, int(block.size() - first), SampleRate, m_freqFrom,
                                       m_freqTo, m_steps, m_peakCount);
        QList<QPointF> points;
        for (const TSpectrumPeak &p : dft.Points)
            points.append({p.Frequency, m_phaseSpectrum ? WrapPhase(p.PhaseDeg) : p.Amplitude});
        m_dftSeries->replace(points);
        m_peaks.insert(m_peaks.end(), dft.Peaks.begin(), dft.Peaks.end());
    }
    // A series that is switched off is empty and does not affect the scaling.
    FitAxes({m_fftSeries, m_dftSeries}, m_freqX, m_freqY);

    QList<QPointF> raw, filtered;
    for (int j = 0; j < n; ++j) {
        // Time counts from the start of the window and not of the curve: at 500 Hz, sample 250 is
        // drawn at 500 ms.
        const double ms = j * 1000.0 / SampleRate;
        raw.append({ms, m_window[size_t(j)]});
        filtered.append({ms, m_filtered[size_t(j)]});
    }
    m_rawSeries->replace(raw);
    m_filteredSeries->replace(filtered);
    FitAxes({m_rawSeries, m_filteredSeries, m_baseSeries}, m_dataX, m_dataY);
    ShowPeaks();
}

// Lists the peaks in the order of m_peaks, which lbPeaksClick relies on to find the entry for a
// row, and offers the same frequencies for the base wave.
void TfmDspProz::ShowPeaks()
{
    lbPeaks->clear();
    lbPeakInfo->clear();
    // Clearing and refilling the editable box changes its text, so the operator's entry is saved
    // here and put back at the end.
    const QString baseText = EBaseFreq->currentText();
    EBaseFreq->clear();
    for (const TSpectrumPeak &p : m_peaks) {
        lbPeaks->addItem(Fmt("0.#", p.Frequency) + QStringLiteral("/") + Fmt("0.###", p.Amplitude));
        EBaseFreq->addItem(Fmt("0.##", p.Frequency));
    }
    EBaseFreq->setEditText(baseText);
}

void TfmDspProz::lbPeaksClick(QListWidgetItem *item)
{
    const int row = lbPeaks->row(item);
    if (row < 0 || row >= int(m_peaks.size())) return;
    const TSpectrumPeak &p = m_peaks[size_t(row)];
    lbPeakInfo->setText(QStringLiteral("F ") + Fmt("0.##", p.Frequency) + QStringLiteral("Hz\nA ") +
                        Fmt("0.##", p.Amplitude) + UnitText() + QStringLiteral("\nP ") +
                        Fmt("0.#", WrapPhase(p.PhaseDeg)) + QStringLiteral("\u00b0"));
}

// Measures one frequency in the filtered window and draws the matching sine over the curve. The
// field is checked first, so a bad entry is reported even when there is no data.
void TfmDspProz::bnBaseStartClick()
{
    double f = 0;
    if (!ReadField(EBaseFreq, 0.1, 10000, f) || m_filtered.empty() || !(SampleRate > 0)) return;
    const int n = int(m_filtered.size());
    // The number of waves in the window: 1000 samples at 2000 Hz last half a second, so 50 Hz
    // gives 25.
    const double cycles = n * f / SampleRate;
    const TSingleFreq sf = SingleFreqDFT(m_filtered.data(), n, cycles);
    lbBaseInfo->setText(QStringLiteral("Waves ") + Fmt("0.####", cycles) + QStringLiteral(" Len ") +
                        QString::number(n) + QStringLiteral(" Amp ") + Fmt("0.####", sf.Amplitude) +
                        QStringLiteral(" Phase ") + Fmt("0.####", WrapPhase(sf.Phase * 180 / M_PI)));
    QList<QPointF> wave;
    // With cycles = n * f / SampleRate the angle grows by 2 * pi * f / SampleRate per sample.
    // sf.Phase is used in radians here and shown in degrees above.
    for (int j = 0; j < n; ++j)
        wave.append({j * 1000.0 / SampleRate, sf.Amplitude * std::sin(2 * M_PI * cycles * j / n + sf.Phase)});
    // The axes are left as they are; a later Button2Click includes this series when it fits them.
    m_baseSeries->replace(wave);
}

// Saves the present equalizer settings under a name asked from the operator, with the current name
// as the proposal. Cancelling, an empty or invalid name, or a refused overwrite leaves everything
// unchanged.
void TfmDspProz::BitBtn2Click()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("dlgFilterName"));
    ask.setInputMode(QInputDialog::TextInput);
    ask.setLabelText(TranslateText(QStringLiteral("Enter new filter name")));
    ask.setTextValue(FilterName);
    if (RunModal(ask) != QDialog::Accepted) return;
    const QString name = ask.textValue().trimmed();
    if (name.isEmpty()) return;
    // A bracket or a line break would split the section header of the file.
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\n'))) {
        ShowTranslatedMessage(QStringLiteral("Invalid filter name"));
        return;
    }
    if (m_ini->SectionExists(name) &&
        ConfirmOkCancel(QStringLiteral("Filter exists - overwrite with new parameters?")) != mrOk)
        return;
    // Saving comes first because it can raise EIniFileException; the name and the change flag are
    // then still the old ones. FilterName has to be set before ReadFilterList, which selects it in
    // the box.
    SaveFilter(name);
    FilterName = name;
    ReadFilterList();
    FiltersChanged = true;
}

// Removes the filter selected in the box. Afterwards the form still has a filter to work with: a
// store left empty gets the default one, and a deleted current filter is replaced.
void TfmDspProz::BitBtn1Click()
{
    const QString name = cbFilters->currentText();
    if (name.isEmpty()) return;
    m_ini->EraseSection(name);
    FiltersChanged = true;
    m_ini->UpdateFile();
    ReadFilterList();
    if (cbFilters->count() == 0) {
        // If DSP itself was deleted, LoadFilter would take it for the current filter and return
        // early, and the old settings would be saved as the defaults.
        FilterName.clear();
        EnsureDefaultFilter();
    } else if (name == FilterName) {
        // The filter in effect is gone: the first one left takes its place.
        FilterName.clear();
        LoadFilter(cbFilters->itemText(0));
        PrepareCurves();
    }
}

void TfmDspProz::btnOkClick()
{
    // In this mode the only button left is labelled Exit, and it closes the form with the result
    // of a cancel.
    if (ExitOnly)
        reject();
    else
        accept();
}

// The flag is only evaluated while drawing, so the spectra are computed again in Button2Click.
void TfmDspProz::SpectrumTypeClick()
{
    m_phaseSpectrum = miPhase->isChecked();
    Button2Click();
}

// The window applies to the FFT curve; the DFT call does not receive it.
void TfmDspProz::WindowClick(QAction *action)
{
    m_spectrumWindow = TWindowKind(action->data().toInt());
    Button2Click();
}

void TfmDspProz::PrintFreqClick()
{
    PrintChart(CFreq);
}

void TfmDspProz::PrintDataClick()
{
    PrintChart(CData);
}

// Draws a chart into the middle of a page, leaving 5 % free at the sides and 10 % at top and
// bottom: a page of 1000 by 700 gives an area of 900 by 560 starting at 50, 70.
void TfmDspProz::PaintChart(QPainter &painter, const QRectF &page, QChartView *chart)
{
    const QRectF target(page.left() + page.width() * 0.05, page.top() + page.height() * 0.10, page.width() * 0.90,
                        page.height() * 0.80);
    QChart *c = chart->chart();
    // The chart on the screen is the one being rendered, so its own background is saved and put
    // back after the white one used for paper.
    const QBrush background = c->backgroundBrush();
    c->setBackgroundBrush(Qt::white);
    painter.fillRect(page, Qt::white);
    chart->scene()->render(&painter, target, chart->scene()->sceneRect(), Qt::KeepAspectRatio);
    c->setBackgroundBrush(background);
}

// The printer is declared before the preview, which keeps a pointer to it, and is therefore
// destroyed after it.
void TfmDspProz::PrintChart(QChartView *chart)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("dlgChartPreview"));
    // The preview may ask for the page more than once, on opening, after a change of layout and
    // for the print itself, so the chart is rendered anew for the printer it passes in.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [chart](QPrinter *target) {
        QPainter painter(target);
        // The size is the printable area in device pixels. The origin is 0, 0 because the painter
        // already starts at the corner of that area and not at the edge of the paper.
        PaintChart(painter, QRectF(QPointF(0, 0), target->pageLayout().paintRectPixels(target->resolution()).size()),
                   chart);
    });
    RunModal(preview);
}

// Falls back to volts when nothing is selected, which agrees with the factor of 1 that
// cbDataChange uses for index -1.
QString TfmDspProz::UnitText() const
{
    return cbUnit->currentIndex() >= 0 ? cbUnit->currentText() : DspUnits().front();
}
