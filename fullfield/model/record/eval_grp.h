#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TPortData;

// A calculated curve of one channel of a group: the mean of the selected group curves, a
// filtered copy of a step's curve ("DSP(step, chan, FILTER)") or an expression over c1, c2, ...
struct TCalcPlotData
{
    QString Name; // empty: no calculated curve on this channel
    QString Formula;
    int ChanMask = 1; // bit s-1 selects group curve s
};

// A value derived from two curves of a group, a normal range, a noise level or a formula.
struct TGrpValDef
{
    bool Active = false;
    QString ID;
    QString Ref1 = QStringLiteral("P0"); // at most 3 characters
    QString Ref2 = QStringLiteral("P0");
    int C1 = 0;
    int C2 = 0;
    uint8_t Op = 0; // 0 latencies, 1 values, 2 both, 3 normal range, 4 noise, 5 formula
    QString Normal;
    QString Formula;
    QString Unit = QStringLiteral("V");
};

// One value-over-parameter diagram: a value plotted over a stimulus parameter with a normal
// range per parameter.
class TVoPDef
{
public:
    static constexpr int MaxUnitLength = 10;
    // Parameters and series, as many as the program editor offers.
    static constexpr int MaxCount = 50;

    struct TParam
    {
        float Para = 0;
        float VMin = 0;
        float VMax = 0;
        float Mean = 0;
    };
    // Series s at parameter p: the value identifier and the group curve number.
    struct TSeriesEntry
    {
        QString Value;
        int Curve = 0;
    };

    int ParCnt = 0;
    int SerCnt = 0;
    QString PName;
    QString PUnit;
    int PExp = -6;
    std::vector<TParam> Params;
    // Entry (s-1) * ParCnt + (p-1).
    std::vector<TSeriesEntry> Series;
    QString VUnit;
    int VExp = -6;
    bool Print = false;

    // A changed parameter count reallocates the parameters; a changed entry count refills the
    // series with "1", "2", ... and curve 0. Both counts are held to 0..MaxCount.
    void SetCount(int AParCnt, int ASerCnt);
};

// One analysis group of an examination: up to 16 steps whose curves are analysed, shown and
// printed together, led by a master step whose settings the group shares.
class TEvalGrp
{
public:
    static constexpr int MaxSteps = 16;
    static constexpr int MaxCurves = 24;
    static constexpr int MaxGroupValues = 8;
    static constexpr int MaxCalcPlots = 6;
    static constexpr int MaxDiagrams = 50; // as many as the program editor offers
    static constexpr int MinViewPerc = 30;
    static constexpr int MaxViewPerc = 100;
    static constexpr int DefaultPrintColour = 0xFF0000;

    explicit TEvalGrp(TPortData *Owner);
    ~TEvalGrp();
    TEvalGrp(const TEvalGrp &) = delete;
    TEvalGrp &operator=(const TEvalGrp &) = delete;

    // Curve numbers by display position; 0 = empty. Arrays hold number n at index n-1.
    std::array<int, MaxCurves> SplitR{};
    std::array<int, MaxCurves> SplitL{};
    std::array<int, MaxCurves> PCol;
    std::array<QString, MaxCurves> TypCurve;
    bool ValTabByRow = true;
    float GroupNormal = 0;   // V
    float YPrintGrid = 0;    // V
    float SpecPrintVMax = 0; // V
    int ScaleType = 2;       // 0 from the normals, 1 fixed GroupNormal, 2 neither
    int DimX = 0;
    int DimY = 0;
    int SDimX = 0;
    int SDimY = 0;
    float ViewScale = 0;   // not stored
    uint8_t PhaseMode = 2; // 0 radians, 1 degrees, 2 time
    QString Description;
    // Step numbers packed from index 0; 0 = empty.
    std::array<int, MaxSteps> StepNo{};
    int StepCount = 0;
    QString LeftColNm;
    QString RightColNm;
    int MasterStep = -1; // -1 or 0: none
    bool PrintFFT = false;
    int PrintGrid = 0;
    int SpecLayout = 0;
    bool PrintNormVals = false;
    bool PrintParams = false;
    bool PageBreak = false;
    bool RefPlots = false;
    bool RefTags = false;
    bool ShowSNR = false;
    bool EqualScale = false;
    std::array<TGrpValDef, MaxGroupValues> GroupVal;
    std::array<TCalcPlotData, MaxCalcPlots> CalcPlots;
    bool SpecView = true;
    bool SpecPrint = false;
    int SelectedDiagram = -1; // 0-based; -1 none
    std::array<bool, MaxCurves> Hide{};
    int EvalViewPerc = MaxViewPerc;
    int PrintViewPerc = MaxViewPerc;
    TPortData *Owner = nullptr;

    // Adds N to the first free slot, or removes it (N = 0 removes all); the list is packed
    // afterwards and its first step becomes the master step.
    void SetStepMember(int N, bool Remove);

    int GetDiagCount() const { return int(m_diagrams.size()); }
    // nullptr outside 0 .. GetDiagCount()-1.
    TVoPDef *GetDiagram(int Index) const;
    QString GetDiagramName(int Index) const;
    void SetDiagramName(int Index, const QString &Name);
    TVoPDef *AddDiagram(const QString &Name);
    void SetDiagCount(int N);
    void ClearDiagrams();

private:
    struct TDiagramEntry
    {
        QString Name;
        std::unique_ptr<TVoPDef> Diagram;
    };
    std::vector<TDiagramEntry> m_diagrams;
};
