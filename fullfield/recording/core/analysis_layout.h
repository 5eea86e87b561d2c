#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The numbers of the analysis plots that need no widget: the tag numbering of the curve rows,
// the per-curve scales, the row offsets, the zoom steps and the plot arrangement.

constexpr int EvalMaxCurves = 24;
// Tags 1 .. EvalRowTagLimit belong to the row blocks.
constexpr int EvalRowTagLimit = 307;
constexpr int EvalTagThirdFlash = 307; // + row
constexpr int EvalTagStimulus = 331;   // + row
constexpr int EvalTagTimeZero = 355;   // + row
constexpr int EvalTagCommonZero = 356;
constexpr int EvalTagRangeStart = 380;
constexpr int EvalTagRangeEnd = 381;
constexpr int EvalTagRangeStartSymbol = 382;
constexpr int EvalTagRangeEndSymbol = 383;
constexpr int EvalTagZeroTail = 384;
// Row offsets and the zero-tail area count in twentieths of the plot's value range.
constexpr int EvalOffsetUnits = 20;
// The zoom a stored value is limited to.
constexpr float EvalMinZoom = 1e-9f;
constexpr float EvalMaxZoom = 1e6f;

// Tags per row: the label, one marker per point and the offset line.
inline int EvalTagBlock(int NumPoints)
{
    return NumPoints + 2;
}
inline int EvalLabelTag(int Block, int Row)
{
    return (Row - 1) * Block + 1;
}
inline int EvalMarkerTag(int Block, int Row, int Point)
{
    return (Row - 1) * Block + 1 + Point;
}
inline int EvalOffsetLineTag(int Block, int Row)
{
    return (Row - 1) * Block + Block;
}
// The point a tag of the row blocks marks, 0 for a label, an offset line or another tag.
int EvalTagPoint(int Block, int NumPoints, int Tag);
// The row a tag of the row blocks belongs to, 0 outside them.
int EvalTagRow(int Block, int Tag);

// Per curve 1..24 (index c - 1): the smallest amplifier range divided by the curve's range.
struct TCurveScales
{
    std::array<float, EvalMaxCurves> Scale;
    bool Differ = false;
};
// Ranges[c - 1] is curve c's amplifier range, empty for a curve that is not drawn; such a
// curve takes the smallest range met so far.
TCurveScales ComputeCurveScales(const std::vector<std::optional<float>> &Ranges);

// The offset of a row counted from the top (1) of RowsPerPlot rows of height H, shifted by
// Units twentieths of the plot range Max.
float EvalRowOffset(int RowsPerPlot, int Row, float H, float Max, float Units);

// The samples shown of a sweep for a share in per cent: 30..99 shows that share, any other
// the whole sweep.
int EvalShownSamples(int SampleCount, int Perc);
// The X grid step of ShownTime seconds shown at a share in per cent.
float EvalXGridStep(float ShownTime, int Perc);

// A range edge at sample S in whole milliseconds after the stimulus.
int EdgeTimeMs(int S, float SampleInterval, float TimeOffset);

// "+" (Smaller) and "-" one 1-2-5 step from Zoom.
float StepZoom(bool Smaller, float Zoom);
// A stored zoom limited to EvalMinZoom..EvalMaxZoom and put onto the 1-2-5 scale.
float LimitStoredZoom(float Zoom);
// The AZooms key of a group: the program's short name made safe for a key, "_" and the number.
QString ZoomKey(const QString &ShortName, int Group);

// The next entry with data after Selected (0-based), wrapping; -1 when no other has data.
int NextCurveWithData(const std::vector<bool> &HasData, int Selected);

// Left edge and width of each plot in a panel of width W; a width of 0 hides the plot.
struct TEvalArrangement
{
    int EvalLeft = 0, EvalWidth = 0;
    int Eval2Left = 0, Eval2Width = 0;
    int RefLeft = 0, RefWidth = 0;
};
TEvalArrangement ArrangeEvalPlots(int W, bool Typical, bool Split);
