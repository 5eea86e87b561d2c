/*
 * Picks the LED configuration file that fits the capability word and converts intensities between
 * the program's values and the device's. Load reads the counts and ranges into memory, so
 * conversions need no file access. Step names and old model flags are read on request from the
 * file Load keeps open, and those reads add missing keys with their defaults.
 */
#include "devices/ganzfeld/g380_led_config.h"

#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "devices/ganzfeld/g380_protocol.h"

#include <QDir>
#include <algorithm>

TG380LedConfig::TG380LedConfig() = default;
TG380LedConfig::~TG380LedConfig() = default;

// The 393 bit wins when both bits are set.
int TG380LedConfig::NumberFor(uint32_t Capabilities)
{
    if (Capabilities & G380Caps::LedConfig393) return 393;
    if (Capabilities & G380Caps::LedConfig200) return 200;
    return 300;
}

// Compares without case, as file names on Linux may be spelt either way, and returns the spelling
// found. If 393 is wanted but only "g380_300.ini" and "G380_200.INI" exist, the second is taken as
// first in order. With no match the result is "g380.ini", whether it exists or not.
QString TG380LedConfig::ChooseFile(const QString &Folder, int Number)
{
    const QString folder = IncludeBackslash(NormalizeSlashes(Folder));
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    const QString wanted = QStringLiteral("g380_") + QString::number(Number) + QStringLiteral(".ini");
    for (const QString &entry : entries)
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return folder + entry;

    QString first;
    for (const QString &entry : entries) {
        const bool matches = entry.startsWith(QLatin1String("g38"), Qt::CaseInsensitive) &&
                             entry.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive);
        if (matches && (first.isEmpty() || entry.compare(first, Qt::CaseInsensitive) < 0)) first = entry;
    }
    return folder + (first.isEmpty() ? QStringLiteral("g380.ini") : first);
}

void TG380LedConfig::Load(const QString &Folder, uint32_t Capabilities)
{
    // Lets go of the previous file before opening the next, which may be the same one.
    m_file.reset();
    m_number = NumberFor(Capabilities);
    m_file = OpenExtIniFile(ChooseFile(Folder, m_number), ofMustWrite);
    const QString config = QStringLiteral("Config");
    m_programCount = std::clamp(m_file->ReadOrAddInteger(config, QStringLiteral("LEDProgramCnt"), 15), 1, 30);
    // Bounded by the count just read, so the order matters: a count of 8 turns the default 11 into
    // 8.
    m_onOffIndex = std::clamp(m_file->ReadOrAddInteger(config, QStringLiteral("LedOnOffIndex"), 11), 1, m_programCount);
    for (int kind = 0; kind < 2; ++kind) {
        for (int c = 0; c < 7; ++c) {
            const QChar letter = QLatin1Char(G380ColourLetters[c]);
            // Kind 1 with letter U reads section "CRange_U_O". The kind is also the index Range
            // uses.
            const QString section =
                QStringLiteral("CRange_") + letter + (kind == 0 ? QStringLiteral("_F") : QStringLiteral("_O"));
            TG380Range &range = m_ranges[size_t(kind)][size_t(c)];
            // The ultraviolet ranges came later: their keys are added to older files.
            const auto read = [&](const char *key) {
                return letter == QLatin1Char('U') ? m_file->ReadOrAddInteger(section, QLatin1String(key), 0)
                                                  : m_file->ReadInteger(section, QLatin1String(key), 0);
            };
            range.Min = read("Min");
            range.Max = read("Max");
            range.Step = read("Step");
        }
    }
}

QString TG380LedConfig::FileName() const
{
    return m_file ? m_file->FileName() : QString();
}

// Colours count from 1, the table from 0.
TG380Range TG380LedConfig::Range(TG380RangeKind Kind, int ColourIndex) const
{
    if (ColourIndex < 1 || ColourIndex > 7) return {};
    return m_ranges[size_t(Kind)][size_t(ColourIndex - 1)];
}

// With Step 5 and Min 20, 3 becomes 15 and so 0, while 4 becomes 20. Max is not applied here.
int TG380LedConfig::IntensityToDevice(TG380RangeKind Kind, int ColourIndex, int Value) const
{
    const TG380Range range = Range(Kind, ColourIndex);
    if (range.Step <= 1) return Value;
    const int device = Value * range.Step;
    return device < range.Min ? 0 : device;
}

// Whole division: with Step 5, 23 gives 4. Steps below 2 pass the value through, which also keeps
// 0 from being a divisor.
int TG380LedConfig::IntensityFromDevice(TG380RangeKind Kind, int ColourIndex, int Value) const
{
    const TG380Range range = Range(Kind, ColourIndex);
    return range.Step >= 2 ? Value / range.Step : Value;
}

QString TG380LedConfig::ReadXenonStepName(const QString &Section, int Step) const
{
    if (!m_file) return QString();
    return m_file->ReadOrAddString(Section, QStringLiteral("N") + QString::number(Step), QString());
}

QString TG380LedConfig::ReadLedStepName(QChar Letter, int Step, int Variant) const
{
    if (!m_file) return QString();
    // Keeps the key within the configured programs: step 40 of 15 reads "N15".
    const int step = std::clamp(Step, 1, m_programCount);
    const QString key = QStringLiteral("N") + QString::number(step);
    // Variant 1 uses the white section whatever the letter.
    if (Variant == 1)
        return m_file->ReadOrAddString(QStringLiteral("LEDFlash_W"), key,
                                       QStringLiteral("Name_") + QString::number(step));
    return m_file->ReadOrAddString(QStringLiteral("LEDFlash_") + Letter, key,
                                   QStringLiteral("Intens. ") + QString::number(step));
}

// Before a file is loaded the default is returned and nothing is stored.
bool TG380LedConfig::ReadOldModelFlag(const QString &Key, bool Default) const
{
    return m_file ? m_file->ReadOrAddBool(QStringLiteral("Config"), Key, Default) : Default;
}
