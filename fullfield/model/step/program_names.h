#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class TExtInifile;

// One program of a stimulator as lists show it: a name of at most 32 characters and the code
// sent to the device.
struct TProgramName
{
    QString Name;
    uint8_t Code = 0;
};

// A stimulator's program table. Entries beyond Count keep their last contents but are not offered.
struct TProgramNameTable
{
    std::vector<TProgramName> Entries;
    int Count = 0;

    // Empty and 0 outside 0 .. Count-1.
    QString Name(int Index) const;
    uint8_t Code(int Index) const;
};

// The program names of the stimulators whose programs the site may rename, shared by every step
// of the process. The built-ins stand until the program ini or the system configuration
// renames them.
class TProgramNameTables
{
public:
    static constexpr int MaxNameLength = 32;
    static constexpr int MaxGoggleEntries = 7;

    TProgramNameTables();

    TProgramNameTable HighFlash;   // high-flash Ganzfeld, program ini G370HF
    TProgramNameTable HandFlash;   // hand flash, program ini HHFlash
    TProgramNameTable MGF2;        // mini-Ganzfeld 2, program ini MGF2
    TProgramNameTable LedSystem;   // LED stimulator, diroduro.ini LED4WC2
    TProgramNameTable Led;         // LED stimulator, program ini LED4W
    TProgramNameTable FlashGoggle; // flash goggles, program ini FlashG2

    // Every table back to its built-in contents.
    void RestoreBuiltIns();
    // The refresh of every step reset: the tables from the two files, either of which may be
    // missing. Keys the site is expected to fill are added to the files, empty.
    void Refresh(TExtInifile *ProgIni, TExtInifile *SysIni);

private:
    void RefreshNumbered(TExtInifile &Ini, TProgramNameTable &Table, const QString &Section, const QString &KeyName,
                         int Last, bool DefaultIsKey, const QString &DefaultPrefix);
    void RefreshCounted(TExtInifile *Ini, TProgramNameTable &Table, const QString &Section, int Last);
    void RefreshLedSystem(TExtInifile *SysIni);
    void RefreshFlashGoggle(TExtInifile *ProgIni);
};

// The one set of tables of the process.
TProgramNameTables &ProgramNameTables();
