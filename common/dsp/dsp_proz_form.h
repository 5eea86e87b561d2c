#pragma once

#include "common/dsp/dsp_filter_store.h"
#include "platform/dsp/frequency_analysis.h"
#include "platform/dsp/window_functions.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPainter;
class QPrinter;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QValueAxis;
class QWidget;
class TExtInifile;

// One curve handed to the form; the form never frees it.
struct TDspCurve
{
    float *Data = nullptr;
    int Count = 0;
    QString Name; // at most 10 characters
};

// "DSP - Digital Signal Processing": the operator designs FIR filters on recorded curves and
// looks at their spectra. The equalizer (3 to 12 bands, 2 accepted from the file) or the
// band-pass is the filter in effect; equalizer settings are stored by name in dsp_filt.ini.
// Callers fill Curves, CurveCount, CurrentCurve, Cyclic and SampleRate, then ShowModal() and
// read FilterName, FiltersChanged and Taps(); or LoadFilter and PrepareData without showing it.
class TfmDspProz : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxCurves = 300;
    static constexpr int MaxBands = MaxEqBands;

    // The page indices of the mode list (the "Signal" page is not offered).
    enum TMode { mdEqualizer = 0, mdBandpass, mdBasewave, mdSetup, mdDelete };

    explicit TfmDspProz(QWidget *parent = nullptr);
    ~TfmDspProz() override;

    // Caller-visible state.
    std::array<TDspCurve, MaxCurves> Curves;
    int CurveCount = 0;
    int CurrentCurve = 1;
    bool Cyclic = false;
    double SampleRate = 0;
    bool ShowScrollBars = false;
    bool ExitOnly = false;
    QString FilterName;
    bool FiltersChanged = false;
    bool Amplify = false;

    // Appends a curve (ignored beyond MaxCurves) / forgets every curve.
    void AddCurve(float *Data, int Count, const QString &Name);
    void ClearCurves();

    // Loads a stored filter; an empty name means "DSP", the name in effect does nothing.
    void LoadFilter(const QString &Name);
    // Makes the form ready for the current curve table and designs the filter.
    void PrepareData();
    // Stores the equalizer under Name and flushes the file.
    void SaveFilter(const QString &Name);
    // Prepares the data and shows the form modally; the modal result.
    int ShowModal();

    // The filter in effect.
    const std::vector<double> &Taps() const { return m_taps; }
    double Gain(int band) const { return m_gains[size_t(band)]; }
    int BandCount() const { return m_bandCount; }
    // The displayed data: the window of the current curve (display unit), its filtered form.
    const std::vector<double> &WindowData() const { return m_window; }
    const std::vector<double> &FilteredData() const { return m_filtered; }
    int AvailableSamples() const { return m_available; }
    TWindowKind SpectrumWindow() const { return m_spectrumWindow; }
    bool PhaseSpectrum() const { return m_phaseSpectrum; }

    // Draws a chart for print: white background, margins of 5 % left and right and 10 % at
    // top and bottom of the page.
    static void PaintChart(QPainter &painter, const QRectF &page, QChartView *chart);

    // Controls.
    QChartView *CData;
    QChartView *CFreq;
    QComboBox *cbData;
    QComboBox *cbUnit;
    QLabel *lbMult;
    QComboBox *cbMult;
    QScrollBar *sbZoom;
    QScrollBar *sbMove;
    QLabel *lbPoints;
    QComboBox *cbMode;
    QStackedWidget *pcModes;
    QComboBox *cbFilters;
    QPushButton *BitBtn2; // "Save as ..."
    QLabel *lbTaps;
    QPushButton *Button2; // display
    QListWidget *lbPeaks;
    QLabel *lbPeakInfo;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    // Equalizer page.
    QWidget *tsEqualizer;
    std::array<QSlider *, MaxBands> EqTracks{};
    std::array<QLabel *, MaxBands> EqLabels{};
    QLabel *lbEqTop;
    QLabel *lbEqBottom;
    QPushButton *EqReset;
    // Bandpass page.
    QLineEdit *EBpCfreq;
    QSlider *trBpFreq;
    QLineEdit *EBpTrans1;
    QLineEdit *EBpTrans2;
    QLineEdit *EBpBand;
    QSlider *trBpDb;
    QPushButton *bnBpStart;
    QLabel *lbBpInfo;
    // Basewave page.
    QComboBox *EBaseFreq;
    QPushButton *bnBaseStart;
    QLabel *lbBaseInfo;
    // Setup page.
    QSpinBox *EEqCount;
    QLineEdit *EFreqStart;
    QLineEdit *EFreqEnd;
    QSpinBox *EEqDb;
    QLineEdit *EFreqFrom;
    QLineEdit *EFreqTo;
    QLineEdit *ESteps;
    QLineEdit *EPeaks;
    QCheckBox *cbFFT;
    QCheckBox *cbDFT;
    // Delete page.
    QPushButton *BitBtn1; // "Delete Flt."
    // Popups of the charts.
    QMenu *pmFreq;
    QMenu *pmData;
    QAction *miAmplitude;
    QAction *miPhase;
    std::array<QAction *, WindowKindCount> miWindows{};
    QAction *miPrintFreq;
    QAction *miPrintData;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void cbDataChange();
    void cbModeChange();
    void cbFiltersChange();
    void Button2Click();
    void TrackBarChange();
    void EqResetClick();
    void trBpDbChange();
    void bnBaseStartClick();
    void BitBtn2Click();
    void BitBtn1Click();
    void lbPeaksClick(QListWidgetItem *item);
    void btnOkClick();
    void SpectrumTypeClick();
    void WindowClick(QAction *action);
    void PrintFreqClick();
    void PrintDataClick();

private:
    void BuildControls();
    void BuildCharts();
    void BuildPopups();
    QWidget *BuildEqualizerPage();
    QWidget *BuildBandpassPage();
    QWidget *BuildBasewavePage();
    QWidget *BuildSetupPage();
    QWidget *BuildDeletePage();

    void ReadFilterList();
    void EnsureDefaultFilter();
    void PrepareCurves();
    // The equalizer sliders for count bands and range R; gains above count become 1.0.
    void BuildEqSliders(int count, int range);
    bool SetupEqualizer();
    bool DesignBands();
    void CombineEqualizerTaps();
    bool DesignBandpass();
    void ShowTapCount();
    // The page of the chosen mode; saving is offered for the equalizer only.
    void ShowModePage();
    void ApplyMode();
    void PrintChart(QChartView *chart);
    void ShowPeaks();
    QString UnitText() const;

    // A numeric field read as the failure rules say: a box captioned "Format-Error" for text
    // that is no number or lies outside min..max; false then.
    bool ReadField(QLineEdit *edit, double min, double max, double &value);
    bool ReadField(QComboBox *edit, double min, double max, double &value);
    bool CheckFieldText(const QString &text, double min, double max, double &value);

    // What a design was made from; the designs only change with these.
    struct TEqDesignKey
    {
        int Count = 0;
        double Freq1 = 0;
        double Freq2 = 0;
        double SampleRate = 0;
        bool operator==(const TEqDesignKey &) const = default;
    };
    struct TBpDesignKey
    {
        double Centre = 0;
        double Transition1 = 0;
        double Transition2 = 0;
        double Bandwidth = 0;
        int GainPosition = 0;
        double SampleRate = 0;
        bool operator==(const TBpDesignKey &) const = default;
    };

    std::unique_ptr<TExtInifile> m_ini;
    std::vector<double> m_taps;
    std::array<double, MaxBands> m_gains{};
    std::array<std::vector<double>, MaxBands> m_bandTaps;
    std::array<QString, MaxBands> m_bandLabels;
    std::optional<TEqDesignKey> m_bandsKey; // set while m_bandTaps holds its design
    std::vector<double> m_bpTaps;
    std::optional<TBpDesignKey> m_bpKey; // set while m_bpTaps holds its design
    int m_bandCount = 0;
    double m_freq1 = 10;
    double m_freq2 = 50;
    double m_freqFrom = 0;
    double m_freqTo = 40;
    int m_steps = 400;
    int m_peakCount = 3;

    std::vector<double> m_window;
    std::vector<double> m_filtered;
    int m_available = 0;
    std::vector<TSpectrumPeak> m_peaks;
    TWindowKind m_spectrumWindow = TWindowKind::Hanning;
    bool m_phaseSpectrum = false;

    QLineSeries *m_filteredSeries;
    QLineSeries *m_rawSeries;
    QLineSeries *m_baseSeries;
    QLineSeries *m_fftSeries;
    QLineSeries *m_dftSeries;
    QValueAxis *m_dataX;
    QValueAxis *m_dataY;
    QValueAxis *m_freqX;
    QValueAxis *m_freqY;

    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_loading = false;
};
