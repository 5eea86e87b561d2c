#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class TExtInifile;

// One intensity range of an LED colour.
struct TG380Range
{
    int Min = 0;
    int Max = 0;
    int Step = 0;
};

// The two ranges of every colour: flash ("F") and on/off ("O").
enum TG380RangeKind : int { g380FlashRange = 0, g380OnOffRange = 1 };

// The LED configuration file of the base folder: the LED program count, the on/off index,
// the intensity ranges of the seven colours and the names of the intensity steps.
class TG380LedConfig
{
public:
    TG380LedConfig();
    ~TG380LedConfig();

    // 393 for capability bit 7, else 200 for bit 8, else 300.
    static int NumberFor(uint32_t Capabilities);
    // "g380_<number>.ini" when it exists, else the first "g38*.ini" in name order, else
    // "g380.ini"; names compared without case.
    static QString ChooseFile(const QString &Folder, int Number);

    // Frees the previous file, then opens and reads the one for Capabilities in Folder.
    void Load(const QString &Folder, uint32_t Capabilities);

    int Number() const { return m_number; }
    int ProgramCount() const { return m_programCount; }
    int OnOffIndex() const { return m_onOffIndex; }
    // Colour index 1..7; a range of zeros for any other.
    TG380Range Range(TG380RangeKind Kind, int ColourIndex) const;
    TExtInifile *File() const { return m_file.get(); }
    QString FileName() const;

    // Value x Step when Step is above 1 (0 when that is below Min), else the value.
    int IntensityToDevice(TG380RangeKind Kind, int ColourIndex, int Value) const;
    // Value div Step when Step is 2 or more, else the value.
    int IntensityFromDevice(TG380RangeKind Kind, int ColourIndex, int Value) const;

    // [Section] N<step>; a missing key is added empty.
    QString ReadXenonStepName(const QString &Section, int Step) const;
    // [LEDFlash_<letter>] N<step>, default "Intens. " + step; for variant 1 [LEDFlash_W] with
    // "Name_" + step. Step is limited to 1..program count.
    QString ReadLedStepName(QChar Letter, int Step, int Variant) const;
    // [Config] of old models, each read-or-add.
    bool ReadOldModelFlag(const QString &Key, bool Default) const;

private:
    std::unique_ptr<TExtInifile> m_file;
    int m_number = 300;
    int m_programCount = 15;
    int m_onOffIndex = 11;
    std::array<std::array<TG380Range, 7>, 2> m_ranges{};
};
