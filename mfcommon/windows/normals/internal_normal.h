#pragma once

#include "mfcommon/core/record/scan_limits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class TXmlDocument;

namespace mfwindows {

inline constexpr int kResolutions = 7; // 1, 7, 19, 37, 61, 103, 241 segments
inline constexpr int kRings = 6;
inline constexpr int kStoredKinds = 19; // kinds 0..18; "off" is not stored
inline constexpr float kDefaultDistortion = 4.0f;

// One age range of age-related normals: from AgeFrom to the next range's start - 1 (999 for the
// last).
struct TNormAgeRange
{
    QString ID;
    int32_t AgeFrom = 0;
    int32_t AgeTo = 999;
};

// The internal reference normals of one stimulator, resolution and age range, as read from
// mfnormals.xml: the normal range of every analysis kind in area-normalised and absolute values
// (volts, seconds or the kind's own unit), the plot scale, and the P1 ring normals of one
// distortion factor.
class TInternalNormal
{
public:
    std::array<float, kScanKinds> AbsMax{};
    std::array<float, kScanKinds> AbsMin{};
    std::array<float, kScanKinds> RelMax{};
    std::array<float, kScanKinds> RelMin{};
    std::array<float, kResolutions> PlotMax{}; // volts, per resolution index
    // Rings 1..6 at their own numbers; index 0 is unused.
    std::array<float, kRings + 1> RingRelMin{}, RingRelMax{}; // V/deg²
    std::array<float, kRings + 1> RingRTMin{}, RingRTMax{};   // ms
    std::array<float, kRings + 1> RingRatioMin{}, RingRatioMax{};
    bool AgeRelated = false;
    QList<TNormAgeRange> AgeRanges;
};

// The element of an analysis kind 0..18 ("Amp.P1", "DFT_1H_P", ...); empty for other kinds.
QString KindElementName(int Kind);
// "Res_" and the segment count of a resolution index.
QString ResElementName(int Res);
// "DIST_" and the factor in hundredths: 4 gives DIST_400, 2.5 DIST_250.
QString DistElementName(float Factor);
// A factor as the dialog shows it ("##0.##").
QString FactorText(double Factor);

// The numbers of the file: "." and six significant digits ("1.3E-7", "1E-5", "0.1"); read with
// either separator, ".1" included. Default when the text is empty or no finite number.
QString NormalNumberText(double Value);
double ReadNormalNumber(const QString &Text, double Default);

// The full name: the program folder and "mfnormals.xml" for an empty name, else the program
// folder and the name (with ".xml" appended when it holds none).
QString NormalFileName(const QString &Name);
// The file's document, root "mfNormals"; an empty root when it is missing, unreadable or has no
// root element.
std::unique_ptr<TXmlDocument> LoadNormalFile(const QString &FullName);

// "R" and i + 1.
QString AgeKey(int i);
// The age element for an age: none for -1 or without ranges, "R1" for -2, else the key of the
// last range starting at or before the age (none when every range starts later).
QString AgeKeyForAge(const TInternalNormal &Normal, int Age);
// The age table of the document into Normal (the flag stays as it was without a table).
void ReadAgeTable(TInternalNormal &Normal, const TXmlDocument &Doc);
void LoadAgeTable(TInternalNormal &Normal, const QString &Name);
// PlotMax of the resolution and the ranges of kinds 0..18 (19: 0..1e-6), defaults where the file
// has none. A missing file is written with the elements read (logged when that fails).
void LoadNormal(const QString &Key, int Res, int Age, const QString &Name, TInternalNormal &Normal);
// The ring normals of the factor; Factors (when given) gets the factors the file holds.
void LoadRingNormals(const QString &Key, int Res, int Age, const QString &Name, QStringList *Factors,
                     TInternalNormal &Normal, float Factor);

// The writers of the dialog. AgeIndex -1 writes without an age level, i >= 0 under AgeKey(i).
// Each saves the file and gives false with Error on a failure.
[[nodiscard]] bool SaveNormal(const QString &Key, int Res, int AgeIndex, const QString &Name, TInternalNormal &Normal,
                              QString &Error);
[[nodiscard]] bool SaveRingNormals(const QString &Key, int Res, int AgeIndex, const QString &Name, float Factor,
                                   const TInternalNormal &Normal, QString &Error);
// The age table element rebuilt from Normal.AgeRanges.
[[nodiscard]] bool SaveAgeTable(const QString &Name, const TInternalNormal &Normal, QString &Error);
// The root's AgeRelated flag; only into a file that exists (true and nothing written otherwise).
[[nodiscard]] bool SaveAgeRelated(const QString &Name, bool AgeRelated, QString &Error);

// The built-in default file.
QByteArray DefaultNormalsText();

} // namespace mfwindows
