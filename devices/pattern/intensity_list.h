#pragma once

#include "platform/delphi/tcolor.h"

#include <QList>
#include <QString>

// Colours of the grid and of converted grey levels carry this flag: the stimulator takes the
// nearest colour of its palette. Painting ignores it.
constexpr TColor PaletteColorFlag = 0x02000000;

// A grey level as a colour with the palette flag.
constexpr TColor GrayPaletteColor(int Gray)
{
    return TColor(Gray & 0xFF) * 0x010101u | PaletteColorFlag;
}

// One named colour set of a pattern stimulator.
struct TColorEntry
{
    QString Id;
    int Contrast = -1; // -1: none
    TColor OnColor = clWhite;
    TColor OffColor = clBlack;
    TColor BgColor = GrayPaletteColor(128);
    TColor FixColor = clRed;
};

// The colour sets by identifier, kept in the order of their identifiers compared without
// case; an identifier is held once.
class TIntensityList
{
public:
    // Adds in order; false, with the list unchanged, when the identifier is present already.
    bool Add(const TColorEntry &Entry);
    // -1 when no entry has that identifier (case ignored).
    int IndexOf(const QString &Id) const;
    void Delete(int Index);
    void Clear() { m_entries.clear(); }

    int Count() const { return int(m_entries.size()); }
    bool IsEmpty() const { return m_entries.isEmpty(); }
    const TColorEntry &At(int Index) const { return m_entries.at(Index); }
    TColorEntry &At(int Index) { return m_entries[Index]; }
    QList<TColorEntry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<TColorEntry>::const_iterator end() const { return m_entries.cend(); }

private:
    QList<TColorEntry> m_entries;
};

// "Contrast %2.2d": the identifier of a converted contrast.
QString ContrastEntryName(int Contrast);

// Reads an intensity file (found whatever the case of its name): the entries below the first
// element "cols", those with an empty "id" left out. When the file is missing, the ini contrast file of the same name
// with ".ini" is converted (and made with the default contrasts when missing too), and the result is saved as the
// intensity file. A file that cannot be read gives an empty list and the reason in Error (empty otherwise); it is
// logged as well.
TIntensityList LoadIntensityList(const QString &FileName, QString *Error = nullptr);
// Writes root "Intensities", element "cols" and one child "C1".."Cn" per entry in list order,
// indented. False, with the reason logged, when the file cannot be written.
[[nodiscard]] bool SaveIntensityList(const QString &FileName, const TIntensityList &List);
// Adds one entry per defined contrast of the ini contrast file (made with the defaults when
// missing): its grey levels as colours with the palette flag, fixation red.
void ConvertContrastFile(TIntensityList &List, const QString &IniFile);

// The name with its extension replaced by Ext (".ini"), or Ext appended when it has none.
QString ChangeFileExt(const QString &FileName, const QString &Ext);
