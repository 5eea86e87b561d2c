#pragma once

#include "common/config/hardware_kinds.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// One stimulator of the list.
struct TStimDev
{
    uint8_t TypeCode = 0;
    int DevId = 0;
    bool Enabled = false;   // chosen by the operator in diroduro.ini Stimulators
    bool Available = false; // the configured hardware can drive it
    uint32_t ProgramMask = 0;
    uint8_t Flag = 0;
    uint8_t TriggerMode = 0; // 1 with a USB data logger or the "KB40-C2" board, else 2
};

// The stimulators the running program offers, by name in insertion order, each with its
// device object, which the list owns.
class TStimDevs
{
public:
    TStimDevs() = default;
    ~TStimDevs() = default;
    TStimDevs(const TStimDevs &) = delete;
    TStimDevs &operator=(const TStimDevs &) = delete;

    // Fills the list for the hardware in GeneralData() and the program's StimDevFilterMask().
    void LoadFromConfig();
    void LoadDevs(bool AllDevices, uint32_t ProgramFilter, int FilterMask, uint8_t TriggerMode);
    static int GetFilterMask(bool AllGroups, bool StimulatorPC, TAduKind AduKind, TConnectorBoard ConnectorBoard);

    void AddDev(uint32_t ProgramFilter, const QString &Name, uint8_t TypeCode, int DevId, int HwGroup, int FilterMask,
                bool Enabled, uint32_t ProgramMask, uint8_t Flag, uint8_t TriggerMode);
    // Row 1..28 of DefDCTable; other rows add nothing.
    void AddDefDev(int Row, uint32_t ProgramFilter, int FilterMask, bool Enabled, uint8_t TriggerMode);
    void ClearDevs();

    int Count() const { return int(m_devs.size()); }
    // Empty outside 0 .. Count-1.
    QString Strings(int Index) const;
    int IndexOf(const QString &Name) const;
    // nullptr outside 0 .. Count-1.
    TStimDev *GetDev(int Index) const;

    // Pattern index of the code (or -1); the monitor for a pattern code, else the first
    // device of that type code; Count-1 with pattern index -1 when nothing fits.
    int IndexOfStimCode(uint8_t Code, int &PatternIndex) const;
    // Code of device Index (the last one when outside); for the monitor the pattern's code
    // with PatternIndex clamped to the table, else PatternIndex -1. Returns the index used.
    int GetStimCode(int Index, uint8_t &Code, int &PatternIndex) const;
    bool IsDevEnabled(int DevId) const;

    bool AllDevices() const { return m_allDevices; }
    bool TFTMonitor() const { return m_tftMonitor; }

private:
    struct TEntry
    {
        QString Name;
        std::unique_ptr<TStimDev> Dev;
    };

    std::vector<TEntry> m_devs;
    bool m_allDevices = false;
    bool m_tftMonitor = false;
};

// Name of device Index of the global list (GeneralData().StimDevs), empty outside it.
QString GetStimDevName(int Index);
