#pragma once

#include <QString>

#include <cstdint>

namespace mfwindows {

// The program-wide switches of the multifocal program: set once at start from the command line,
// only read afterwards. The scanning-laser option is GeneralData().SLOEnabled.
struct TMfSwitches
{
    bool UseVisucam = false;
    bool UseHra2 = false;
    bool LockedMode = false;    // "LOCK", or the program ini in a study mode
    bool UseScanMsgLink = true; // cleared by "SYNCCMDS"
    uint8_t StudyMode = 0;      // 1 STUDY_C, 2 STUDY_N, 3 STUDY_MC, 4 STUDY_MN
    QString ProgramLongName;

    bool IsStudyMode() const { return StudyMode != 0; }
    bool IsStudyModeM() const { return StudyMode == 3 || StudyMode == 4; }
    bool IsStudyModeN() const { return StudyMode == 2 || StudyMode == 4; }
    bool IsStudyModeC() const { return StudyMode == 1 || StudyMode == 3; }
    // Settings locked in a study mode other than the "M" ones.
    bool StudyLocked() const { return IsStudyMode() && LockedMode && !IsStudyModeM(); }
};

TMfSwitches &MfSwitches();

// Sets the switches for the lifetime of the object; the previous ones come back after it.
class TScopedMfSwitches
{
public:
    explicit TScopedMfSwitches(const TMfSwitches &Switches);
    ~TScopedMfSwitches();
    TScopedMfSwitches(const TScopedMfSwitches &) = delete;
    TScopedMfSwitches &operator=(const TScopedMfSwitches &) = delete;

private:
    TMfSwitches m_previous;
};

} // namespace mfwindows
