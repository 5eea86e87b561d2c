#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TProgramNameTables;
struct TProgramNameTable;

// Rules of the program editor's stimulator pages that do not depend on controls.

// The multiple-flash sequence of a step: the second and third flash in ms after the first,
// each cut to 10 ms, 0 beyond 99.5 % of the sweep (PlotTime in s), the earlier one first,
// and a third flash within 5 ms of the second dropped.
struct TMultipleFlash
{
    int Flash2 = 0;
    int Flash3 = 0;
    bool operator==(const TMultipleFlash &) const = default;
};
[[nodiscard]] TMultipleFlash ApplyMultipleFlashRules(int Flash2, int Flash3, float PlotTime);

// The portable pattern stimulator's pattern angle in whole minutes of arc.
[[nodiscard]] int PatternAngleMinutes(double Dimension, double Distance);

// The flash goggles keep their program in the low four bits.
[[nodiscard]] inline int GoggleProgram(int FlashProgram)
{
    return FlashProgram & 0xF;
}

// The contents of the Ganzfeld page for a step's stimulator: the page's caption (untranslated,
// none for a code the page does not know), the program list and which groups it shows.
// OnOffFlash is the mini-Ganzfeld's switch of its on/off flash, HighFlashCaption the
// stimulator list's name of a high-flash Ganzfeld.
struct TGanzfeldPage
{
    QString Caption;
    QStringList Programs;
    bool Backlight = true;
    bool DeviceControls = true;
    bool CameraIR = false;
    bool MultiFlash = true;
    bool DeviceMode = false;
    bool operator==(const TGanzfeldPage &) const = default;
};
[[nodiscard]] TGanzfeldPage GanzfeldPageFor(int StimCode, const TProgramNameTables &Tables, bool DualUnits,
                                            bool OnOffFlash, const QString &HighFlashCaption);
// The programs of the flash page: the goggles' table, else the flash unit's eyes and levels.
[[nodiscard]] QStringList FlashPagePrograms(int StimCode, const TProgramNameTables &Tables);
// The names of a program table in its order.
[[nodiscard]] QStringList ProgramTableNames(const TProgramNameTable &Table);
// A step's program in the list, the first for one the list does not hold.
[[nodiscard]] int FlashProgramIndex(int FlashProgram, int Count);

// The external devices' trigger source (1..5) and output (1..6), "Off" for any other.
[[nodiscard]] int ExternalSourceIndex(int ExtSrc);
[[nodiscard]] int ExternalOutIndex(int ExtOut);

// The portable pattern stimulator's entries in mm: text that is no number gives a 10 mm pattern
// at 300 mm, and the distance edit keeps 1..999 mm (10 mm when no number).
struct TPatternAngle
{
    int Dimension = 0;
    int Distance = 0;
    int Degrees = 0;
    int Minutes = 0;
    int Seconds = 0; // the whole angle
    bool operator==(const TPatternAngle &) const = default;
};
[[nodiscard]] TPatternAngle PatternAngleOfEntries(const QString &Dimension, const QString &Distance);
[[nodiscard]] int PatternDistanceOfEntry(const QString &Text);

// The infant flash unit's on/off times: 100 .. 500 ms by 50 ms.
[[nodiscard]] QStringList NidluxOnOffItems();
// The item of an on/off time, limited to the Count items of the list.
[[nodiscard]] int NidluxOnOffIndex(uint32_t OnOffTime, int Count);
// The time an item reads, 100 ms when it is no number.
[[nodiscard]] uint32_t NidluxOnOffTimeOfItem(const QString &Item);
// The unit's mode word: on/off in its low byte, else flash.
[[nodiscard]] inline bool NidluxOnOffMode(uint32_t Mode)
{
    return (Mode & 0xFF) != 0;
}
