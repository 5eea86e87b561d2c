/*
 * Moves the flash-unit settings of a step between TNidluxSettings and an ini section, and writes
 * them to XML. Only reading checks the numbers: a missing or out-of-range one becomes the default,
 * while both writers put the fields out as they are.
 */
#include "devices/nidlux/nidlux_settings.h"

#include "common/ini/ini_file.h"

namespace {
const QString kSection = QStringLiteral("NIDLUX");
constexpr int kOnOffStepMs = 50;

// The key's value when it lies in [Minimum, Maximum], else Default.
int ReadInRange(const TCustomIniFile &Ini, const char *Key, int Minimum, int Maximum, int Default)
{
    const int value = Ini.ReadInteger(kSection, QLatin1String(Key), Default);
    return (value < Minimum || value > Maximum) ? Default : value;
}
} // namespace

void ReadNidluxSettings(const TCustomIniFile &Ini, TNidluxSettings &Settings)
{
    // Any number other than 1 reads as 0, the flash program.
    Settings.Mode = Ini.ReadInteger(kSection, QStringLiteral("Mode"), 0) == 1 ? 1 : 0;
    Settings.Colour = uint32_t(ReadInRange(Ini, "Col", 1, 3, 1));
    Settings.BGColour = uint32_t(ReadInRange(Ini, "BGCol", 1, 3, 1));
    Settings.Program = uint32_t(ReadInRange(Ini, "Prog", 0, 30, 1));
    Settings.BGProgram = uint32_t(ReadInRange(Ini, "BGProg", 0, 10, 1));
    // The range check comes first, then the value is rounded down to a step of 50: 280 / 50 * 50 =
    // 250, while 90 is out of range and gives 100. Both limits are multiples of 50, so rounding
    // can't leave the range.
    Settings.OnOffTime = uint32_t(ReadInRange(Ini, "OnOffTime", 100, 500, 100) / kOnOffStepMs * kOnOffStepMs);
    Settings.ButtonActive = Ini.ReadBool(kSection, QStringLiteral("ButtonActive"), true);
}

void WriteNidluxSettings(TCustomIniFile &Ini, const TNidluxSettings &Settings)
{
    // Removes keys that the lines below don't write, so none survives from an earlier state.
    Ini.EraseSection(kSection);
    Ini.WriteInteger(kSection, QStringLiteral("Mode"), int(Settings.Mode));
    Ini.WriteInteger(kSection, QStringLiteral("Prog"), int(Settings.Program));
    Ini.WriteInteger(kSection, QStringLiteral("BGProg"), int(Settings.BGProgram));
    Ini.WriteInteger(kSection, QStringLiteral("Col"), int(Settings.Colour));
    Ini.WriteInteger(kSection, QStringLiteral("BGCol"), int(Settings.BGColour));
    Ini.WriteInteger(kSection, QStringLiteral("OnOffTime"), int(Settings.OnOffTime));
    Ini.WriteBool(kSection, QStringLiteral("ButtonActive"), Settings.ButtonActive);
}

void WriteNidluxSettingsXml(TXmlElement Parent, const TNidluxSettings &Settings)
{
    TXmlElement node = Parent.FindOrAddChild(QStringLiteral("Nidlux"));
    node.WriteIntegerDef(QStringLiteral("Mode"), Settings.Mode, 0);
    node.WriteIntegerDef(QStringLiteral("Prog"), Settings.Program, 0);
    node.WriteIntegerDef(QStringLiteral("BGProg"), Settings.BGProgram, 0);
    node.WriteIntegerDef(QStringLiteral("Col"), Settings.Colour, 0);
    node.WriteIntegerDef(QStringLiteral("BGCol"), Settings.BGColour, 0);
    node.WriteIntegerDef(QStringLiteral("OnOffTime"), Settings.OnOffTime, 0);
    node.WriteBoolDef(QStringLiteral("ButtonActive"), Settings.ButtonActive);
}
