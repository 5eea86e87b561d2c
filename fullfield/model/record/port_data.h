#pragma once

#include "records/exam/siro_data.h"

#include <memory>
#include <vector>

class TEvalGrp;
class TG380Ctrl;
class TTestSet;

// The full-field examination record: the patient part of every record, and the examination
// program as an ordered list of steps and a list of analysis groups. It creates, owns and frees
// its steps and groups, and carries what the steps read of their examination.
class TPortData : public TSIROdata
{
public:
    explicit TPortData(QObject *AOwner = nullptr);
    ~TPortData() override;

    void Clear() override;

    // Recording channels of the examination: the system's channel count at creation.
    int TechChans = 0;

    // Frame frequency of the stimulus monitor in Hz; the steps read it at each use.
    float FrameFrequency() const { return m_frameFrequency; }
    void SetFrameFrequency(float F);

    int GetStepCount() const { return int(m_steps.size()); }
    // nullptr outside 1 .. GetStepCount().
    TTestSet *GetStep(int N) const;
    QString GetStepName(int N) const;
    // Appends a new step in no group; an empty name becomes "Step" and the new count.
    TTestSet *AddStep(const QString &Name);

    int GetGroupCount() const { return int(m_groups.size()); }
    // nullptr outside 1 .. GetGroupCount().
    TEvalGrp *GetGroup(int N) const;
    // A negative position appends; one beyond the end inserts before the last group.
    TEvalGrp *AddGroup(const QString &Name, int Position);
    QString GetGroupName(int N) const;
    // Rebuilds every group's step list from the steps' group numbers.
    void ClearGroupAssignments();

    // The Ganzfeld control of the main window, which the steps ask about the device; none
    // while the program has no Ganzfeld.
    TG380Ctrl *GanzfeldCtrl = nullptr;

    int CurrentStep = 0;  // 1-based; 0 or less: none
    int CurrentGroup = 1; // 1-based; 0: none

private:
    struct TStepEntry
    {
        QString Name;
        std::unique_ptr<TTestSet> Step;
    };
    struct TGroupEntry
    {
        QString Name;
        std::unique_ptr<TEvalGrp> Group;
    };

    std::vector<TStepEntry> m_steps;
    std::vector<TGroupEntry> m_groups;
    float m_frameFrequency = 1.0f;
};
