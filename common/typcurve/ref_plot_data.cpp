/*
 * Reads and writes the text block of a typical curve. BuildRefPlotText writes the sections, and
 * FindPoint and FindValue return the index of a section line, from which a caller reaches the
 * fields by fixed offsets through GetEntryValue. The order of the lines within a section is
 * therefore part of the format.
 */
#include "common/typcurve/ref_plot_data.h"

#include "common/convert/si_text.h"
#include "platform/delphi/format.h"

#include <algorithm>

QString TRefPlotData::GetEntryValue(int n) const
{
    if (!Lines || n < 0 || n >= Lines->size()) return QString();
    const QString &line = Lines->at(n);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.mid(eq + 1)).trimmed();
}

int TRefPlotData::FindSection(const QString &Section) const
{
    // The whole line must match, so "[P1]" is not found in "[P12]".
    return Lines ? int(Lines->indexOf(Section)) : -1;
}

int TRefPlotData::FindPoint(int n) const
{
    return FindSection(QStringLiteral("[P") + IntToStr(n) + QLatin1Char(']'));
}

int TRefPlotData::FindValue(int n) const
{
    return FindSection(QStringLiteral("[V") + IntToStr(n) + QLatin1Char(']'));
}

std::unique_ptr<QStringList> BuildRefPlotText(std::span<const TRefPlotMarkerDef> Markers,
                                              std::span<const TRefPlotValueDef> Values, std::span<const int> Indices,
                                              float SampleInterval, std::span<const float> Numbers)
{
    auto lines = std::make_unique<QStringList>();
    const size_t markers = std::min({Markers.size(), Indices.size(), size_t(RefPlotMaxMarkers)});
    for (size_t i = 0; i < markers; ++i) {
        // Numbers count definitions, not written sections: with marker 2 undefined, "[P3]" follows
        // "[P1]".
        if (!Markers[i].Defined) continue;
        const int index = Indices[i];
        lines->append(QStringLiteral("[P") + IntToStr(int64_t(i) + 1) + QLatin1Char(']'));
        lines->append(QStringLiteral("Name=") + Markers[i].Name);
        lines->append(QStringLiteral("Indx=") + IntToStr(index));
        // The index is 1-based: index 5 at 0.5 s per sample gives 4 * 0.5 = 2 s.
        lines->append(QStringLiteral("Time=") + FloatToText2(double(index - 1) * double(SampleInterval)));
    }
    const size_t values = std::min({Values.size(), Numbers.size(), size_t(RefPlotMaxValues)});
    for (size_t i = 0; i < values; ++i) {
        if (!Values[i].Defined) continue;
        lines->append(QStringLiteral("[V") + IntToStr(int64_t(i) + 1) + QLatin1Char(']'));
        lines->append(QStringLiteral("Name=") + Values[i].Name);
        lines->append(QStringLiteral("Unit=") + Values[i].Unit);
        lines->append(QStringLiteral("Valu=") + FloatToText2(double(Numbers[i])));
    }
    return lines;
}

QString NormalizeRefPlotKey(const QString &Key)
{
    // Upper case comes first because it can lengthen a text ("ß" becomes "SS"); cutting afterwards
    // keeps the limit.
    return Key.toUpper().left(RefPlotKeyLength);
}
