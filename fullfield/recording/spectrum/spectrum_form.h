#pragma once

#include "platform/delphi/tcolor.h"

#include <QDialog>
#include <QMetaObject>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class TGraph2D;
class TPortData;
class TSpecAnalyze;
class TTestSet;

// "Spectrum": the spectrum of one curve of the current analysis group, computed before by the
// record. Above the resampled time curve that entered the transform, with a tick at every
// stimulus period; below the magnitude spectrum with the stimulus harmonics coloured; at the
// bottom amplitude, frequency and phase of the first three harmonics, the largest line and the
// signal-to-noise ratio. The window works on the caller's record in place.
class TfmSpec : public QDialog
{
    Q_OBJECT

public:
    // The modal result when the window is shown without a record.
    static constexpr int kNoRecordResult = 3;

    explicit TfmSpec(QWidget *Parent = nullptr);
    ~TfmSpec() override;

    // Takes the record and copies the captions and the checked item of the caller's plot
    // selector (a null selector keeps the window's own items); no handler runs.
    void SetRecord(TPortData *Record, const QButtonGroup *Selector);
    // Fills both plots and the values for the plot selected in rgSelChan.
    void ShowSpectrum();
    // Hides (NoData) or shows both plots and the values, so that the panels' captions show.
    void ShowNoData(bool NoData);

    // The plot number last shown (1-based), 0 before.
    int ShownPlot() const { return m_plot; }

    QLabel *Label5;
    QLabel *lbTVec;
    QLabel *Panel2;
    TGraph2D *grTime;
    QLabel *Label6;
    QLabel *Panel1;
    TGraph2D *grSpec;
    QGroupBox *rgSelChan;
    QButtonGroup *rgSelChanButtons;
    QFrame *paData;
    QLabel *lbH1;
    QLabel *lbP1;
    QLabel *lbMaxCap;
    QLabel *lbMax;
    QLabel *lbSNR;
    QLabel *lbFreq;
    QPushButton *btnClose;
    QFrame *paHarmonics;
    QLabel *lbH2;
    QLabel *lbP2;
    QLabel *lbH3;
    QLabel *lbP3;
    QGroupBox *rgVMode;
    QButtonGroup *rgVModeButtons;
    QGroupBox *rgPhase;
    QButtonGroup *rgPhaseButtons;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private slots:
    void rgSelChanClick();
    void rgVModeClick();
    void rgPhaseClick();

private:
    void BuildForm();
    void FormCreate();
    void FormDestroy();
    void FormShow();
    // True when the key was handled.
    bool FormKeyDown(QKeyEvent *Event);
    // Replaces the selector's buttons by one per caption.
    void SetSelectorItems(const QStringList &Captions);

    // ShowSpectrum from a handler: a failure is logged and shown, and the panels say no data.
    void GuardedShowSpectrum(const QString &Where);
    // The steps of ShowSpectrum.
    void ShowTimeCurve(const TTestSet &Step, const TSpecAnalyze &Spectrum);
    void ShowSpectrumCurve(const TTestSet &Step, const TSpecAnalyze &Spectrum);
    void ShowHarmonicLabels(bool TwoField);
    void SetSpectrumSegments(const TSpecAnalyze &Spectrum, bool TwoField);
    void ShowValues(const TSpecAnalyze &Spectrum, bool TwoField);
    // Amplitude, frequency and phase (in the mode of rgPhase) of one line.
    QString LineText(const TSpecAnalyze &Spectrum, float Magnitude, int Line) const;
    static void SetLabelColor(QLabel *Label, TColor Color);
    // The group's first step shows the two-field stimulus.
    bool IsTwoFieldStimulus() const;

    TPortData *m_record = nullptr;
    TTestSet *m_step = nullptr;
    int m_channel = 0;
    int m_plot = 0;
    QMetaObject::Connection m_selChanClick;
};
