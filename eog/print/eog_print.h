#pragma once

#include "common/plot/graph2d_types.h"
#include "records/print/check_print.h"

class QPainter;
class TEOGData;
class TEOGPrintSource;
class TGraph2D;

// The one-page report of an EOG examination, a snapshot of the main window's analysis page:
// the FO and SO curves with their phase bars, the saccades at the markers, the Arden tables,
// the run settings, the diagnosis and the result. With a CSV file open the same call writes
// the EOG CSV export instead.
class TEOGPrint : public TCheckPrint
{
public:
    explicit TEOGPrint(QObject *Owner = nullptr);

    // Neither is owned; the dialog points them at the main window's record each time it shows.
    void SetRecord(TEOGData *Record) { m_record = Record; }
    TEOGData *GetRecord() const { return m_record; }
    void SetSource(TEOGPrintSource *Source) { m_source = Source; }

    void PrintPage();
    // The preview's paint call-back: the page drawn for the screen into Rect.
    void PaintPreview(QObject *Sender, QPainter *Canvas, const QRect &Rect);
    void GetFOCellText(TCheckPrint *Sender, int Row, int Col, QString &Text);

    // The texts of the controls block, shared by the page and the CSV.
    QString AdaptionLine(bool Translated) const;
    QString AmplifierLine() const;

private:
    void Prepare();
    void PrintFastOscillations(int XR, int XL, int W);
    void PrintSlowOscillations(int XR, int XL, int W);
    void PrintArdenTables(int XR, int XL, int W);
    void PrintControls();
    void WriteCsv();
    // The grid of the curves that carry an amplitude scale.
    [[nodiscard]] TGridStyle ScaleGridStyle() const;
    void PaintPlot(TGraph2D *Plot, const QRect &Rect, bool WithScale = false);
    void PaintSOPlot(TGraph2D *Plot, const QRect &Rect);
    void SetLine(int Y);
    QString SOCell(int Col, int Row) const;

    TEOGData *m_record = nullptr;
    TEOGPrintSource *m_source = nullptr;
};
