#pragma once

#include "records/print/check_print.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class QChartView;
class TGraph2D;
class TTestSet;
enum class TPrintGrid;
class TPortData;
class TPortPrintSource;

// Print modes, set by the main window before the dialog opens.
constexpr uint8_t pmNormal = 0;
constexpr uint8_t pmAcuity = 1;
constexpr uint8_t pmFundusOverlay = 2;

// The printout of a full-field examination, page by page onto any canvas: each selected
// analysis group passes a fixed run of sections (curves, tables, spectra, diagrams); a section
// that does not fit waits for the next page, long texts go on across pages. Each page starts
// from a saved state, so a page can be drawn again (the preview repaints).
class TPortPrint : public TCheckPrint
{
public:
    // Sections in the order a group passes them (the codes the page state keeps).
    enum TSection : uint8_t {
        secDiagnosis = 0,
        secCurves = 1,
        secValues = 2,
        secNormals = 3,
        secGroupValues = 4,
        secControlData = 5,
        secComments = 6,
        secSpectra = 7,
        secVoP = 8,
        secResult = 9,
        secAcuity = 10,
        secFundus = 11,
    };
    // Table feeding GetTableCell.
    enum TTableKind : uint8_t { tkNone = 0, tkControls = 1, tkGroupValues = 2, tkValues = 3, tkNormals = 4 };
    static constexpr int MaxPages = 40;
    // A group's print grid setting as the plot's grid style.
    static uint8_t MappedPrintGrid(int PrintGrid);

    explicit TPortPrint(QObject *Owner = nullptr);
    ~TPortPrint() override;

    // The analysis page the printout draws; not owned. Without one only the texts are printed.
    void SetSource(TPortPrintSource *Source) { m_source = Source; }
    // Sizes the group flags to the record's group count when it differs.
    void SetPortData(TPortData *Record);
    TPortData *GetPortData() const { return PortData; }

    void StartPrint();
    void PrintPage();
    void SavePageState(QObject *Dialog, bool &Done);
    // The preview's paint call-back: the page drawn for the screen into Rect.
    void PaintPreview(QObject *Painter, QPainter *Canvas, const QRect &Rect);
    void GetTableCell(TCheckPrint *Printer, int Row, int Col, QString &Text);

    int FindNextGroup() const;
    void NextGroup();
    void GetPlotArea(bool Spectral, int Rows, float &Height, float &Width) const;
    static QRect ScaleRect(const QRect &R, float Ha, float Wa, float Ta, float La);

    void PrintDiagnosis();
    void PrintCurves();
    void PrintValues();
    void PrintNormals();
    void PrintControlData();
    void PrintComments();
    void PrintGroupValues();
    void PrintSpectra();
    void PrintVoPDiagrams();
    void PrintResult();
    void PrintAcuity();
    void PrintFundusOverlay();

    // The extended export of every step and group, after the file header. Places the markers
    // of every step with averages anew and leaves the last group current.
    void WriteCsvBody() override;

    // True when the printout stopped at the page limit.
    bool StoppedAtPageLimit() const { return m_stoppedAtLimit; }

    // The text font the user chose. Setting a canvas puts the print font back to 8 pt, so
    // every page starts from this choice rather than from the print font.
    void SetPrintoutFont(const QString &Name, int Size);
    const QString &PrintoutFontName() const { return m_fontName; }
    int PrintoutFontSize() const { return m_fontSize; }

    TPortData *PortData = nullptr;
    std::vector<bool> GroupSelected; // group g at index g-1
    uint8_t PrintMode = pmNormal;
    bool FatCurves = false;
    bool MoreToPrint = false;
    bool SectionDone = false;
    int CurrentGroup = 0;
    int CurveCount = 0;
    uint8_t Section = secDiagnosis;
    uint8_t TableKind = tkNone;
    int TextLine = 0;
    int TextPos = 0;
    QStringList TextLines;
    std::array<int, 25> RowMap{}; // grid row of table row r at index r-1 (header and 24 curves)
    int VoPIndex = 1;
    int SavedCurrentGroup = 0;

private:
    struct TPageState
    {
        bool MoreToPrint = false;
        int PageNumber = 1;
        int CurrentGroup = 0;
        uint8_t Section = 0;
        int TextLine = 0;
        int TextPos = 0;
        QStringList TextLines;
        int VoPIndex = 1;
    };

    bool IsCsv() const { return CsvOpen; }
    // The extended export's sections.
    void WriteCsvSteps();
    void WriteCsvAmplifier();
    void WriteCsvGroups();
    void WriteCsvResults();
    void WriteCsvMarkers();
    void WriteCsvTraces();
    bool TracesAvailable() const;
    // The plain CSV's sections of the current group.
    void CsvCurves();
    void CsvRawData();
    void CsvValues();
    void CsvNormals();
    void CsvControlData();
    void CsvGridRows(const QString &Title, TPrintGrid Grid);
    // Channels 1 .. the configured channel count that a step records.
    std::vector<int> CsvChannels(const TTestSet &Step) const;
    void MakeGroupCurrent(int Group);
    // A wrapped text block under Title, continued across pages; true when it is done.
    bool PrintWrappedText(const QString &Text, const QString &Title, float X1, float X2);
    // Draws a plot of the page with the print settings and puts its own settings back.
    void PaintPlot(TGraph2D &Plot, const QRect &Rect, bool Colored);
    // A chart of the page on white, its own background put back afterwards.
    void PaintChartOnWhite(QChartView &Chart, const QRect &Rect);
    float LineHeightRel() const;
    int FreeLines() const { return GetLinesLeft(); }
    bool NormalTableWasPrinted() const;
    void BuildRowMap();

    TPortPrintSource *m_source = nullptr;
    TPageState m_pageStart;
    bool m_leftPageBreak = false;
    bool m_stoppedAtLimit = false;
    QString m_fontName = QStringLiteral("Arial");
    int m_fontSize = 7;
};
