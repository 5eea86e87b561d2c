#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

// A typical (reference) curve of an examination program, as the typical-curves table keeps it:
// the samples and the marker-and-value text block. The block is ini-style: for each defined
// marker n "[Pn]", "Name=", "Indx=" (1-based sample index) and "Time=" (seconds); for each
// defined value n "[Vn]", "Name=", "Unit=" and "Valu=".
class TRefPlotData
{
public:
    QString Key;          // at most 10 characters, upper case
    QString Description;  // at most 30 characters
    float PlotLength = 0; // seconds from the first to the last sample
    int SampleCount = 0;
    std::vector<float> Samples;
    std::unique_ptr<QStringList> Lines; // null when the curve has no text

    // The text after the first "=" of line n (0-based), trimmed; the whole line trimmed
    // without "="; empty beyond the list.
    QString GetEntryValue(int n) const;
    // The index of the line "[Pn]" / "[Vn]", -1 when missing.
    int FindPoint(int n) const;
    int FindValue(int n) const;

private:
    int FindSection(const QString &Section) const;
};

constexpr int RefPlotMaxMarkers = 12;
constexpr int RefPlotMaxValues = 8;
constexpr int RefPlotKeyLength = 10;
constexpr int RefPlotDescriptionLength = 30;

// A step's marker and value definitions, as far as the text block needs them.
struct TRefPlotMarkerDef
{
    bool Defined = false;
    QString Name;
};

struct TRefPlotValueDef
{
    bool Defined = false;
    QString Name;
    QString Unit;
};

// The text block of a step's 12 markers (with their sample indices) and 8 values; marker n is
// element n - 1. Empty Markers or Indices write no marker lines, empty Values or Numbers no
// value lines. Times and values are short value texts.
std::unique_ptr<QStringList> BuildRefPlotText(std::span<const TRefPlotMarkerDef> Markers,
                                              std::span<const TRefPlotValueDef> Values, std::span<const int> Indices,
                                              float SampleInterval, std::span<const float> Numbers);

// A keyword as it is stored: upper case, at most 10 characters.
QString NormalizeRefPlotKey(const QString &Key);
