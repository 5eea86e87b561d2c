/*
 * Supplies the short names and descriptions of the processing steps, both looked up by the same
 * zero-based step index. The descriptions are constant, while the short names sit in a table that
 * can be rewritten at run time, since two of them show the mains frequency in use. An index
 * outside the table gives an empty string.
 */
#include "mfcommon/core/record/scan_processing_names.h"

#include "mfcommon/core/record/scan_limits.h"
#include "platform/delphi/format.h"

#include <array>

namespace {

// Returned by non-const reference so that SetMainsProcessingNames can overwrite entries; there is
// one table per process, so a change shows in every later lookup.
std::array<QString, kProcessingSteps> &ShortNames()
{
    static std::array<QString, kProcessingSteps> names{
        QStringLiteral("Smooth"),   QStringLiteral("Neighb. Avg"), QStringLiteral("Ring neighb. avg"),
        QStringLiteral("50Hz"),     QStringLiteral("100Hz"),       QStringLiteral("DSP"),
        QStringLiteral("Invert"),   QStringLiteral("Mark < 20%"),  QStringLiteral("Check Peaks"),
        QStringLiteral("BaseWave"), QStringLiteral("BaseWave 1H"), QStringLiteral("VEP-Finder")};
    return names;
}

const std::array<const char *, kProcessingSteps> kDescriptions{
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

bool ValidStep(int Step)
{
    return Step >= 0 && Step < kProcessingSteps;
}

} // namespace

QString ProcessingShortName(int Step)
{
    return ValidStep(Step) ? ShortNames()[size_t(Step)] : QString();
}

QString ProcessingDescription(int Step)
{
    return ValidStep(Step) ? QString::fromLatin1(kDescriptions[size_t(Step)]) : QString();
}

void SetMainsProcessingNames(double Hz)
{
    // Entries 3 and 4 are the mains frequency and its double: 60 gives "60Hz" and "120Hz", 16.7
    // gives "16.7Hz" and "33.4Hz".
    ShortNames()[3] = FormatFloat(QStringLiteral("0.#"), Hz) + QStringLiteral("Hz");
    ShortNames()[4] = FormatFloat(QStringLiteral("0.#"), 2 * Hz) + QStringLiteral("Hz");
}
