#pragma once

#include "fullfield/model/normals/normal.h"
#include "records/exam/siro_data.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TAcuity;
class TCalcExpress;
class TDSXFastFourier;
class TEvalGrp;
class TExtMemInifile;
class TField;
class TG380Ctrl;
class TXProtocol;
class TTestSet;
class TSpecAnalyze;
struct TExNormal;

// The labels of a field view of one step channel: two pairs of texts, applied by the view.
struct TCombViewAxisLabels
{
    QString First1;
    QString First2;
    QString Second1;
    QString Second2;
};

// The full-field examination record: the patient part of every record, and the examination
// program as an ordered list of steps and a list of analysis groups, with the program-level
// settings of the program file and the normal-value table. It creates, owns and frees its
// steps and groups, and carries what the steps read of their examination.
//
// Steps, groups and curves are numbered from 1 in every call.
class TPortData : public TSIROdata
{
public:
    static constexpr int MaxNormals = 64;
    static constexpr int MaxCurveChannels = 6; // per-channel results; amplifier channels 7, 8 are only kept

    explicit TPortData(QObject *AOwner = nullptr);
    ~TPortData() override;

    void Clear() override;

    // The examination in the database: one check row per step, and the export streams.
    void ClearExamData() override;
    void WriteProtocolStream(QIODevice &Stream) override;
    void WriteDataStream(QIODevice &Stream) override;
    [[nodiscard]] bool ReadCheck(TDataSet &Checks) override;
    [[nodiscard]] bool WriteCheck(TDataSet &Checks) override;
    bool ShowCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines) override;
    bool HasCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines) override;
    // Ends a load that stopped before the last row (the program's second phase); false when
    // no load was open.
    bool FinishExamLoad();
    // The XML protocol of the examination.
    std::unique_ptr<TXProtocol> BuildProtocol();
    // The text of a blob field as an ini named after Path; written into the stored program
    // folder as well when the program ini asks for it.
    std::unique_ptr<TExtMemInifile> OpenBlobIni(const QString &Path, const TField &Blob);

    // Program-level settings.
    bool ReadOnly = false;
    bool ForceOfflineAveraging = false; // offered for a loaded examination, from the program ini
    int CurrentStep = 0;  // 1-based; 0 or less: none
    int CurrentGroup = 1; // 1-based; 0: none
    bool IsDefaultProgram = false;
    QStringList InfoLines;
    bool SlotsLoaded = false;
    bool LoadingProgram = false;
    bool CopyingMaster = false;
    int Favorite = 0;
    QString DeviceName;
    uint16_t DeviceVersion = 0;
    uint16_t MonResX = 0;
    uint16_t MonResY = 0;
    // The Ganzfeld control and the expression evaluator of the main window; not owned.
    TG380Ctrl *GanzfeldCtrl = nullptr;
    TCalcExpress *CalcExpress = nullptr;
    bool SaveRaw = false;
    int PrintSpaceBefore = 0; // 0..50
    QString ProgramFile;      // without folder
    QString ProgramDir;       // with trailing "/"
    QString DBProgsDir;       // with trailing "/"
    QString VersionText;
    QString ShortName;
    QString Description;
    QString ModifiedText; // date and time of the last change of the program
    // Recording channels of the examination: the system's channel count at creation.
    int TechChans = 0;
    QString NormalFile;
    QString OperationText;
    bool AutoRestart = false;
    int CyclePause = 0;
    int Cycles = 1;
    int AnalyseMode = 0;
    // Entry n at index n-1; NormalCount in use.
    std::array<TNormal, MaxNormals> Normals;
    int NormalCount = 0;
    // Present only for an acuity program.
    std::unique_ptr<TAcuity> Acuity;

    // Frame frequency of the stimulus monitor in Hz; the steps read it at each use.
    float FrameFrequency() const { return m_frameFrequency; }
    // A changed frequency goes to every step as well.
    void SetFrameFrequency(float F);
    // A frame count as " ms" text at the frame frequency; "? ms" for no whole number >= 0.
    QString FramesToMsText(const QString &Text) const;

    // Steps.
    int GetStepCount() const { return int(m_steps.size()); }
    // nullptr outside 1 .. GetStepCount().
    TTestSet *GetStep(int N) const;
    QString GetStepName(int N) const;
    void SetStepName(int N, const QString &Name);
    // Step 1 when none is current; nullptr for an empty program.
    TTestSet *GetCurrentStep();
    void SetCurrentStep(int N);
    void NextStep();
    // Appends a new step in no group; an empty name becomes "Step" and the new count.
    TTestSet *AddStep(const QString &Name);
    // An ordinary step goes before the trailing calculated steps. Number: the new step's.
    TTestSet *InsertStep(const QString &Name, bool Calculated, int &Number);
    bool DeleteStep(int N);
    // Exchanges step N with its neighbour N + Delta (-1 or 1); false past either end and for a
    // calculated step on either side, which keeps its place after the ordinary ones.
    bool MoveStep(int N, int Delta);
    // The step of a file name "Snn...", nullptr when the name does not give a step number.
    TTestSet *GetStepByFileName(const QString &Name) const;
    void CreateDefaultProgram();
    void ClearSteps();
    void RenumberSteps();
    void DeriveCheckClass();
    void UpdateEmptyFlag();
    bool StepsCompatible(int A, int B) const;
    void CopyMasterSettings();

    // Groups.
    int GetGroupCount() const { return int(m_groups.size()); }
    // nullptr outside 1 .. GetGroupCount().
    TEvalGrp *GetGroup(int N) const;
    QString GetGroupName(int N) const;
    // Group 1 when none is current; nullptr without groups.
    TEvalGrp *GetCurrentGroup() const;
    void SetCurrentGroup(int N);
    // A negative position appends; one beyond the end inserts before the last group.
    TEvalGrp *AddGroup(const QString &Name, int Position);
    bool AssignStepToGroup(int Step, int Group);
    bool RemoveStepFromGroup(int Step);
    // Frees group N; every step leaves every group. False outside 1 .. GetGroupCount().
    bool DeleteGroup(int N);
    // Every group loses its steps and every step its group.
    void RemoveAllGroupMembers();
    // Rebuilds every group's step list from the steps' group numbers.
    void ClearGroupAssignments();
    void ClearGroups();
    TTestSet *GetMasterStep() const;
    // Curves of group G, at most 24.
    int GroupCurveCount(int G) const;

    // The current group; neutral values when there is none.
    QString GetGroupName() const;
    void SetGroupName(const QString &Name);
    QString GetGroupDescription() const;
    void SetGroupDescription(const QString &Text);
    int GetGroupStepCount() const;
    TTestSet *GetGroupStep(int N) const;
    int GetGroupCurveCount() const;
    bool GetValueTableByRow() const;
    void SetValueTableByRow(bool ByRow);
    float GetGroupNormal() const;
    void SetGroupNormal(float V);
    float GetGroupYPrintGrid() const;
    float GetGroupViewScale() const;
    void SetGroupViewScale(float V);
    int GetGroupScaleType() const;
    int GetGroupPrintGrid() const;
    bool GetGroupEqualScale() const;
    int GetSplitLeftCurve(int N) const { return GetSplitCurve(CurrentGroup, N, true); }
    int GetSplitRightCurve(int N) const { return GetSplitCurve(CurrentGroup, N, false); }
    void SetSplitLeftCurve(int N, int C) { SetSplitCurve(CurrentGroup, N, C, true); }
    void SetSplitRightCurve(int N, int C) { SetSplitCurve(CurrentGroup, N, C, false); }
    bool HasRightSplit() const;
    int GetSplitCurve(int Group, int Position, bool Left) const;
    void SetSplitCurve(int Group, int Position, int Curve, bool Left);

    // Curves of the current group.
    bool GetCurve(int N, int &Channel, TTestSet *&Step) const;
    int FindCurveNo(const TTestSet *Step, int Channel) const;
    void GetGroupCurveNames(QStringList &List) const;
    // 1 left, 2 right with the position; a curve in neither list: the first free left position
    // with 1; 0 when none is free.
    int FindCurveSplitSide(int Curve, int &Position) const;
    void ValidateSplitLists();
    void ValidateAllSplitLists();
    float GetMaxChannelRange() const;
    int GetGroupChannelMaskOr() const;
    int GetGroupChannelMaskAnd() const;
    float GetMaxPeakToPeak() const;
    bool IsGroupEmpty() const;
    TCombViewAxisLabels SetCombViewAxisLabels(const TTestSet *Step, int Channel, bool MirrorX, bool MirrorY) const;

    // Calculated curves of group G.
    bool GroupHasCalculatedCurves(int G) const;
    TTestSet *FindCalculatedStep(int G, int &Number) const;
    void UpdateCalculatedStep(int G);
    void RemoveCalculatedStep(int G);
    // The calculated curves of the current group; formula errors are shown per channel.
    void ComputeCalculatedCurves();
    // Copies the raw average of a source step's channel into a target channel and filters it
    // with the named filter of dsp_filt.ini; false when the source channel does not exist.
    bool CopyFilteredCurve(TTestSet *Step, int Channel, const QString &Filter, int SourceChannel, int SourceStep);
    // The spectra of the current group's steady-state curves; a curve without averages or of a
    // step that is not steady-state loses its spectrum.
    void ComputeSpectra();
    // The spectrum of curve N of the current group; true when it exists and has been set up.
    bool GetCurveSpectrum(int N, TSpecAnalyze *&Spectrum) const;
    // A value formula of a step's channel, or without a step a group-value formula over the
    // curves of the current group. -99999.99 when it does not compile; 0 for a result that is
    // no finite number or without an evaluator.
    float EvaluateFormula(TTestSet *Step, int Channel, const QString &Formula);
    // "p", "t" or "v" and a number: a point amplitude, latency or value of group curve N.
    float GetCurveVariable(int N, const QString &Name) const;
    // The text of group value N of the current group.
    void GetGroupValueText(int N, QString &Text);

    // The program file and its step files.
    bool LoadProgramFile(const QString &Path);
    bool ReadProgramIni(TExtMemInifile &Ini);
    bool LoadStepFiles();
    void FinishProgramLoad();
    // Nothing for a read-only program; false when a file could not be written.
    bool SaveProgramFiles();
    [[nodiscard]] bool WriteProgramFile(const QString &Path);
    // The program file's text for Path, not written; nullptr when it could not be built.
    std::unique_ptr<TExtMemInifile> BuildProgramIni(const QString &Path);
    // The program text the first loading phase read, which the second phase reads again.
    const QStringList &ProgramText() const { return m_programText; }

    // Normal values.
    void ClearNormals();
    // FromProgram: the name a program file gives, looked for in the program folders only, so
    // that a program file cannot make any readable file the table.
    void LoadNormalFile(const QString &Name, bool FromProgram = false);
    [[nodiscard]] bool SaveNormalFile(const QString &Path);
    bool ParseNormalEntry(const QStringList &Fields);
    bool FindNormal(const QString &Key, TNormal &Entry) const;
    bool GetPointNormal(int N, int Curve, TNormal &Entry) const;
    bool GetValueNormal(int N, int Curve, TNormal &Entry) const;
    bool UsesChannelNormals() const;
    float GetGroupScaleFromNormals() const;
    // The folder "Normals" beside the program, with trailing "/".
    static QString NormalsDir();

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

    void ReadGroupKeys(const TExtMemInifile &Ini, int G, TEvalGrp &Group, int Steps);
    void ReadGroupSecondPhase(const TExtMemInifile &Ini, int G, TEvalGrp &Group);
    void CheckAcuityProgram(const TExtMemInifile &Ini);
    void WriteGroupSections(TExtMemInifile &Ini, int G, const TEvalGrp &Group) const;
    bool IsAcuityProgram() const;
    void LoadNormalIni(const QString &Path);
    void LoadNormalCsv(const QString &Path);
    bool GetNormalOf(const TExNormal &Link, int Curve, TNormal &Entry) const;

    std::vector<TStepEntry> m_steps;
    std::vector<TGroupEntry> m_groups;
    float m_frameFrequency = 1.0f;
    QStringList m_programText;
    // One transform for every spectrum of the record, made at the first computation.
    std::unique_ptr<TDSXFastFourier> m_fft;
};
