#pragma once

#include "common/config/hardware_kinds.h"
#include "common/version/version_info.h"

#include <QString>
#include <array>
#include <cstdint>

class TExtInifile;
class TStimDevs;

// One BNC trigger input of the "KB40-C2" connector board.
struct TBncInput
{
    uint8_t Kind = 0; // 0 FOOT, 1 HRA, 2 LED, 3 EXT, 4 N.C., 5 G380SC
    QString Name;     // identifier of an external input
    bool TriggerOnly = false;
};

// The system configuration, loaded once at start and read directly by every subsystem.
// It owns the two ini objects and the stimulator list (freed by FreeSystemConfig).
struct TGeneralData
{
    QString BasePath;
    QString UserRootPath;
    QString ModuleName;
    TExtInifile *ProgIni = nullptr;
    TExtInifile *SysIni = nullptr;
    int StepChannelMask = 0;
    int ChannelCount = 0;
    int ChannelMask = 0;
    float AduRange = 0;
    int AduDigits = 0;
    float AduScale = 0;
    float AduInvScale = 0;
    TAduKind AduKind = TAduKind::Simulation;
    TConnectorBoard ConnectorBoard = TConnectorBoard::None;
    uint8_t AmplType = 0;
    bool StimulatorPC = false;
    TFixedFileInfo VersionInfo;
    bool ErrorFlag = false;
    QString UserDBPath;
    bool DBOpen = false;
    float LineFrequency = 0;
    QString Language;
    std::array<TBncInput, 3> BncInputs; // inputs 1..3 at indices 0..2
    TStimDevs *StimDevs = nullptr;
    int LogMask = 0;
    QString ComToStim;
    bool ProgDirReadOnly = false;
    QString ImportedImageFile;
    bool OEMEnabled = false;
    bool SLOEnabled = false;
};

TGeneralData &GeneralData();

// The stimulator-device filter mask of the running program, given to InitSystemConfig and
// read when the stimulator list is built.
uint32_t &StimDevFilterMask();
