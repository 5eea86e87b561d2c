#pragma once

#include <QDialog>

class QTableWidget;
class QWidget;
class TGraph2D;
class TRefPlotData;

// "Typical Curve": a stored reference curve on the display's time base, with its markers as
// tags and its markers and values listed in the grid below.
class TfmTypicalCurve : public QDialog
{
    Q_OBJECT

public:
    explicit TfmTypicalCurve(QWidget *parent = nullptr);
    ~TfmTypicalCurve() override;

    TGraph2D *grTypCurve;
    QWidget *pnVP;
    QTableWidget *sgVP;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Shows Curve modally in a client area of Width x Height (plus the grid panel when the curve
// has text), resampled to N samples over Duration seconds, values -Amplitude..Amplitude. The
// grid steps and captions follow MainPlot, caption 5 SecondPlot while that is visible; either
// may be null. Markers are placed from their sample index ("Indx=") where the curve knows it.
void ShowTypicalCurve(const TRefPlotData &Curve, int Width, int Height, int N, float Amplitude, float Duration,
                      const TGraph2D *MainPlot, const TGraph2D *SecondPlot);
