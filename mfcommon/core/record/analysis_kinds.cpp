/*
 * Serves display texts for a scan record from constant tables, where the position in a table is
 * the number stored for the kind, step, stimulus or resolution. The lookups go through Entry,
 * which turns an index outside the table into null, and the callers turn null into an empty
 * QString. The two mains steps are the exception: their short names sit in a changeable pair that
 * SetMainsProcessingNames rewrites and ProcessingShortName reads.
 */
#include "mfcommon/core/record/analysis_kinds.h"

#include "mfcommon/core/record/scan_limits.h"
#include "platform/delphi/format.h"

#include <array>
#include <span>

namespace {

struct TKindNames
{
    const char *Name;
    const char *ShortName;
    // Both units are the same for kinds that area normalisation does not touch, such as the times
    // and phases.
    const char *UnitNormalized;
    const char *UnitPlain;
};

// UTF-8 texts: the units carry the degree, square and micro signs.
constexpr const char *kArea = "nV/deg\u00b2";
constexpr const char *kMicro = "\u00b5V";
constexpr const char *kDegree = "\u00b0";

// The row order is the kind number and must match the factor tables in kind_scale.h: moving a row
// here alone would pair a unit with the wrong factor.
constexpr std::array<TKindNames, kScanKinds> kKinds{{
    {"Amplitude P1", "Amp.P1", kArea, kMicro},
    {"Amplitude N1", "Amp.N1", kArea, kMicro},
    {"Amplitude N2", "Amp.N2", kArea, kMicro},
    {"Peak Time N1", "PeT.N1", "ms", "ms"},
    {"Peak Time P1", "PeT.P1", "ms", "ms"},
    {"Peak Time N2", "PeT.N2", "ms", "ms"},
    {"Scalar Prod.", "Scalar", kArea, kMicro},
    {"DFT 1H Ampl", "DFT 1H", kArea, kMicro},
    {"DFT 1H Phase", "DFT 1H P", kDegree, kDegree},
    {"DFT 1H Ph.", "DFT 1H PT", "ms", "ms"},
    {"DFT 2H Ampl", "DFT 2H", kArea, kMicro},
    {"DFT 2H Phase", "DFT 2H P", kDegree, kDegree},
    {"DFT 2H Ph.", "DFT 2H PT", "ms", "ms"},
    {"DFT 3H Ampl", "DFT 3H", kArea, kMicro},
    {"DFT 3H Phase", "DFT 3H P", kDegree, kDegree},
    {"DFT 3H Ph.", "DFT 3H PT", "ms", "ms"},
    {"Quot DFT 2H/1H", "Quot 2H/1H", "", ""},
    {"VEP-Maximum", "MaxVEP", "", ""},
    {"Non-Linearity", "NL", "%", "%"},
    {"off", "none", "", ""},
}};

// Entries 3 and 4 only hold the places of the mains steps; ProcessingShortName answers those from
// MainsStepNames instead.
constexpr std::array<const char *, kProcessingSteps> kStepNames{
    "Smooth", "Neighb. Avg", "Ring neighb. avg", "50Hz",     "100Hz",       "DSP",
    "Invert", "Mark < 20%",  "Check Peaks",      "BaseWave", "BaseWave 1H", "VEP-Finder"};

// Same order as kStepNames, so one step number fits both tables.
constexpr std::array<const char *, kProcessingSteps> kStepDescriptions{
    "Smooth curves of all segments.",
    "Average with neighbors",
    "Average with ring neighbors",
    "Eliminate mains interferences in curves.",
    "Eliminate mains harmonics interferences in curves.",
    "Digital Signal Prozessor",
    "Upside down curves of all segments (if electrodes were mistaken).",
    "Amplitudes with values lower than 20% of normal will be set to minimum.",
    "Amplitudes with peak times that differ more than 20% from mean value will be set to minimum.",
    "Create Basewave",
    "Create Basewave first Harmonie",
    "Create VEP-Finder-Curve"};

constexpr std::array<const char *, 4> kStimulusKinds{"Pattern reversal", "Pattern On", "Pattern Off", "Flash"};

constexpr std::array<const char *, 7> kResolutions{"1 Seg",   "7 Segs",   "19 Segs", "37 Segs",
                                                   "61 Segs", "103 Segs", "241 Segs"};

// Index of the first mains entry in both step tables; the second must follow directly.
constexpr int kFirstMainsStep = 3;

// The mains steps follow the configured frequency; every other name is fixed.
std::array<QString, 2> &MainsStepNames()
{
    // Built on the first call, so the defaults hold until SetMainsProcessingNames runs.
    static std::array<QString, 2> names{QStringLiteral("50Hz"), QStringLiteral("100Hz")};
    return names;
}

template <typename T> const T *Entry(std::span<const T> Table, int Index)
{
    // The sign is tested before the cast, since -1 as size_t would become a huge index.
    return Index >= 0 && Index < int(Table.size()) ? &Table[size_t(Index)] : nullptr;
}

QString Text(const char *const *Item)
{
    return Item ? QString::fromUtf8(*Item) : QString();
}

} // namespace

QString AnalysisKindName(int Kind)
{
    const TKindNames *k = Entry<TKindNames>(kKinds, Kind);
    return k ? QString::fromUtf8(k->Name) : QString();
}

QString AnalysisKindShortName(int Kind)
{
    const TKindNames *k = Entry<TKindNames>(kKinds, Kind);
    return k ? QString::fromUtf8(k->ShortName) : QString();
}

// Kind 0 gives "nV/deg²" or "µV" depending on Normalized, kind 3 gives "ms" either way.
QString AnalysisKindUnit(int Kind, bool Normalized)
{
    const TKindNames *k = Entry<TKindNames>(kKinds, Kind);
    if (!k) return QString();
    return QString::fromUtf8(Normalized ? k->UnitNormalized : k->UnitPlain);
}

QString ProcessingShortName(int Step)
{
    // Step 4 reads element 4 - 3 = 1, the doubled frequency.
    if (Step == kFirstMainsStep || Step == kFirstMainsStep + 1) return MainsStepNames()[size_t(Step - kFirstMainsStep)];
    return Text(Entry<const char *>(kStepNames, Step));
}

QString ProcessingDescription(int Step)
{
    return Text(Entry<const char *>(kStepDescriptions, Step));
}

void SetMainsProcessingNames(double Hz)
{
    // The format drops a zero decimal: 60 gives "60Hz" and "120Hz", 16.7 gives "16.7Hz" and
    // "33.4Hz". Texts fetched earlier are copies and keep the old name.
    MainsStepNames()[0] = FormatFloat(QStringLiteral("0.#"), Hz) + QStringLiteral("Hz");
    MainsStepNames()[1] = FormatFloat(QStringLiteral("0.#"), 2 * Hz) + QStringLiteral("Hz");
}

QString StimulusKindName(int Kind)
{
    return Text(Entry<const char *>(kStimulusKinds, Kind));
}

QString ResolutionName(int Resolution)
{
    return Text(Entry<const char *>(kResolutions, Resolution));
}
