#pragma once

#include "common/xml/xml_document.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The seven values of one current source of a step, in the order of the program file.
enum TVQTRValue : int { vqFore, vqBack, vqPWOn, vqPWOff, vqPulseCnt, vqBurstCnt, vqBurstDly, vqValueCount };
using TVQTRSource = std::array<int32_t, vqValueCount>;

constexpr int VQTRMaxSources = 8;
constexpr int VQTRMaxSteps = 100;

// One step of a current-source program: up to eight sources driven together.
struct TVQTRStep
{
    explicit TVQTRStep(const QString &StepName = QString());

    QString Name;
    std::array<TVQTRSource, VQTRMaxSources> Sources;

    static const TVQTRSource DefaultSource;
};

// A program group of one VQTR device as loaded from the program file.
class TVQTRProg
{
public:
    int DeviceId = 0;
    int GroupId = 0;
    QString Name;
    int SourceCount = 0;

    int StepCount() const { return int(m_steps.size()); }
    // From 0; nullptr outside the list.
    TVQTRStep *GetStep(int Index) const;
    // Limited to 1..100 steps; new steps are named after their number.
    void SetStepCount(int Count);
    void ClearSteps() { m_steps.clear(); }
    TVQTRStep &AddStep(const QString &StepName);

private:
    std::vector<std::unique_ptr<TVQTRStep>> m_steps;
};

// The read-only view of the current-source programs in vqtrprogs.xml of the base folder. The
// programs are defined outside the system, so the file is never written back.
class TVQTR : public TXmlDocument
{
public:
    explicit TVQTR(QObject *Owner = nullptr);

    // Stimulator type codes 53..56 stand for VQTR devices 10..13; every other code for none (0).
    static int DeviceIdOfStimType(int TypeCode);
    // Bits 16-31 device ID, bits 8-15 step number (from 1), bits 0-7 group ID.
    static void SplitProgramWord(uint32_t Word, int &DeviceId, int &StepNo, int &GroupId);

    // The last "Devices" entry with the ID wins, as later entries override earlier ones.
    TXmlElement FindDevice(int DeviceId) const;
    int CurrentSourceCount(int DeviceId) const;
    // An empty name leaves the group's name as it is.
    TXmlElement FindProgramGroup(int DeviceId, int GroupId, bool Create, const QString &Name = QString());

    TVQTRProg &LoadProgram(int DeviceId, int GroupId, TVQTRProg &Program);
    std::unique_ptr<TVQTRProg> LoadProgram(int DeviceId, int GroupId);

    static QString FileName();
};

TVQTR &GetVQTR();
void FreeVQTR();
