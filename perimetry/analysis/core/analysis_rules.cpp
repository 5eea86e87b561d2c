/*
 * Turns a record's mode words, device code and channel names into what the analysis window offers
 * and shows, and finds help documents and a calculator on disk. ComputeHiddenItems gathers what is
 * hidden as bits, and OfferedKinds and OfferedSteps list what is left in ascending order. The
 * functions keep no state between calls, so results depend on the arguments and, for the two
 * searches, on the file system.
 */
#include "perimetry/analysis/core/analysis_rules.h"

#include "common/convert/si_text.h"
#include "common/files/oem_picture.h"
#include "perimetry/record/kind_table.h"
#include "platform/delphi/format.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace perimetry {

// Bits are only set and never cleared, so the blocks may overlap and their order does not matter.
// With both words 0, the kinds 0, 1, 3, 4 and 6 remain of 0 to 19, and the steps 0, 1, 2, 4, 5 and
// 6.
THiddenItems ComputeHiddenItems(uint32_t OpModeWord, uint32_t ModeCode)
{
    THiddenItems h;
    h.Kinds.set(19);
    auto kinds = [&h](int From, int To) {
        for (int k = From; k <= To; ++k)
            h.Kinds.set(size_t(k));
    };
    if (!(OpModeWord & kOpModeHarmonics)) {
        kinds(10, 16);
        h.Steps.set(8);
    }
    if (!(ModeCode & kModeVep)) {
        h.Kinds.set(17);
        h.Steps.set(9);
    }
    // Together with the test before, kind 17 and step 9 are left only for a code with the VEP bit
    // and without the flicker bit.
    if (ModeCode & kModeFlicker) {
        h.Kinds.set(17);
        h.Steps.set(9);
    } else {
        kinds(7, 16);
        h.Steps.set(7);
        h.Steps.set(8);
    }
    // Compares the whole code, not a bit: 0x4811 with one more bit set hides kind 18 again.
    if (ModeCode != kModeNonLinearity) h.Kinds.set(18);
    // Hides the harmonics even when the harmonics bit is set.
    if (OpModeWord & kOpModeErgOnly) {
        kinds(10, 16);
        h.Steps.set(2);
        h.Steps.set(8);
        h.FormulaHidden = true;
    }
    // The N2 (c) kinds and the plain DSP step are never offered.
    h.Kinds.set(2);
    h.Kinds.set(5);
    h.Steps.set(3);
    return h;
}

std::vector<int> OfferedKinds(const THiddenItems &Hidden)
{
    std::vector<int> kinds;
    for (int k = 0; k < kKindCount; ++k)
        if (!Hidden.Kinds.test(size_t(k))) kinds.push_back(k);
    return kinds;
}

std::vector<int> OfferedSteps(const THiddenItems &Hidden)
{
    std::vector<int> steps;
    for (int s = 0; s < 10; ++s)
        if (!Hidden.Steps.test(size_t(s))) steps.push_back(s);
    return steps;
}

// Matches whole codes, where ParameterDeviceName tests bits: 48 (0x30) is "Unknown" here but "SLO
// Rodenstock" there. A negative code is "Unknown" here and "CRT Monitor" there.
THeaderDevice HeaderDeviceText(int DeviceCode)
{
    if (DeviceCode >= 0 && DeviceCode <= 15) return {QStringLiteral("CRT Monitor"), true};
    switch (DeviceCode) {
    case 16: return {QStringLiteral("SLO Rodenstock"), false};
    case 32: return {QStringLiteral("HRA Heidelberg"), false};
    case 64: return {QStringLiteral("LED Ganzfeld 1"), false};
    case 128: return {QStringLiteral("LED Stimulator"), false};
    case 256: return {QStringLiteral("CRT Dartboard"), false};
    case 512: return {QStringLiteral("LED Ganzfeld 2"), false};
    default: return {QStringLiteral("Unknown"), true};
    }
}

QString ParameterDeviceName(int DeviceCode)
{
    if (DeviceCode <= 15) return QStringLiteral("CRT Monitor");
    // Searched in this order: a code with several bits takes the first row that shares one.
    static const std::array<std::pair<int, const char *>, 7> devices{{
        {0x000F, "CRT Hexagons"},
        {0x0100, "CRT Dartboard"},
        {0x0010, "SLO Rodenstock"},
        {0x0020, "HRA Heidelberg"},
        {0x0040, "LED Ganzfeld 1"},
        {0x0200, "LED Ganzfeld 2"},
        {0x0080, "LED Stimulator"},
    }};
    for (const auto &[mask, name] : devices)
        if (DeviceCode & mask) return QString::fromLatin1(name);
    return QStringLiteral("CRT Dartboard");
}

QString FixationTypeText(int Type)
{
    switch (Type) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Cross");
    case 2: return QStringLiteral("Dot");
    case 4: return QStringLiteral("Target lines");
    default: return QStringLiteral("Unknown");
    }
}

QString MarkedChannelName(const QString &Name)
{
    if (Name.contains(QLatin1String("OP$"))) return Name;
    // The mark takes three of the ten characters, so a longer name loses its end for good:
    // "R_Channel1" becomes "OP$R_Chann".
    return (QStringLiteral("OP$") + Name).left(kChannelNameChars);
}

std::optional<QString> UnmarkedChannelName(const QString &Name)
{
    if (!Name.startsWith(QLatin1String("OP$"))) return std::nullopt;
    return Name.mid(3);
}

// Expects the name without its mark: "OP$R_1" has "P" in second place and would count as having no
// prefix. A name shorter than two characters also gives right eye and prefix wanted.
TEyeOfName EyeOfChannelName(const QString &FirstName)
{
    if (FirstName.size() >= 2 && FirstName.at(1) == QLatin1Char('_'))
        return {FirstName.at(0) == QLatin1Char('R'), false};
    return {true, true};
}

QString ChannelMemoLine(const TChannelLine &Line)
{
    QString text = QString::number(Line.Channel) + QLatin1Char(' ') + Line.Name;
    // Thirteen characters bring "Yes" or "No" under "Active" in kChannelMemoHeading; a longer text
    // is not cut and moves the rest of its line to the right.
    if (text.size() < 13) text += QString(13 - text.size(), QLatin1Char(' '));
    if (!Line.Recorded) return text + QStringLiteral("No");
    return text + QStringLiteral("Yes    +/-") + FloatToSIText(0, Line.RangeVolts) + QStringLiteral("V ") +
           FormatFloat(QStringLiteral("0.###"), Line.LowHz) + QLatin1Char('-') +
           FormatFloat(QStringLiteral("0.#"), Line.HighHz) + QStringLiteral("Hz");
}

THelpDocument FindHelpDocument(const QString &ProgramFolder, const QString &Name, const QString &Value)
{
    THelpDocument doc;
    // An entry in the ini decides alone. If it leads to no file inside the folder, docs is not
    // tried, and Path, Stored and Missing all stay empty.
    if (!Value.trimmed().isEmpty()) {
        // Only a file inside the program folder: never a command, never a place outside.
        doc.Path = FileInsideFolder(ProgramFolder, Value);
        if (!doc.Path.isEmpty()) doc.Stored = Value.trimmed();
        return doc;
    }
    const QString base = QStringLiteral("docs/") + Name;
    // The order is the preference: for "manual", docs/manual.hlp wins over docs/manual.doc. Stored
    // keeps the relative form, so it can be passed in again as Value.
    for (const char *extension : {".hlp", ".doc", ".txt"}) {
        const QString stored = base + QLatin1String(extension);
        const QString path = FileInsideFolder(ProgramFolder, stored);
        if (!path.isEmpty()) {
            doc.Path = path;
            doc.Stored = stored;
            return doc;
        }
    }
    // Carries no extension, as it stands for all three files tried.
    doc.Missing = QDir(ProgramFolder).filePath(base);
    return doc;
}

QString FindCalculator(const QStringList &Candidates)
{
    // The order of the candidates is the preference; findExecutable gives an empty path for a
    // program it does not find.
    for (const QString &name : Candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) return path;
    }
    return QString();
}

} // namespace perimetry
