#pragma once

#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/modes/mode_defs.h"
#include "mfcommon/core/modes/response_extraction.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TExtInifile;

constexpr int kMaxModes = 20;
// Frames of one m-step as the stimulus masks hold them, and the extra frames a mode may add.
constexpr int kMaxStepFrames = 16;
constexpr int kMaxExtraFrames = 255;
constexpr int kMinMGrad = 7;
constexpr int kMaxMGrad = 13;
// Modal result of the mode set-up dialog that deletes the user mode.
constexpr int kModeSetupDelete = 12;
// SetModeSamplesPerFrame: the current mode.
constexpr int kCurrentMode = 0;

// The stimulation-mode generator of the multifocal programs: the seven m-sequences, the table
// of built-in and user modes and, for the current mode, its timing and segment offsets.
class TModeGen
{
public:
    TModeGen();

    // The register for a sequence of Length = 2^n positions with FeedbackMask: Length / 8
    // bytes and Length bit entries.
    static void GenerateMSequence(TMSequence &Seq, int Length, uint32_t FeedbackMask);

    void BuildModeList(TExtInifile &Ini, double FrameRate, int StimFlags);
    // False when the definition was refused or is disabled.
    bool AddModeDefinition(TExtInifile &Ini, const TMfModeDef &Def, bool EnabledByDefault);
    void SetMode(int Index, int SegCount, double FrameRate);
    // True when the sequence of the current mode was made anew for the cycle.
    bool ReseedSequence(int Cycle);
    void GetCurrentMode(TMfMode &Mode) const;
    void SetSamplesPerFrameAll(int SamplesPerFrame);
    void SetModeSamplesPerFrame(int Index, int SamplesPerFrame);
    int IndexOfModeName(const QString &Name) const;
    int IndexOfModeCode(uint32_t Code) const;
    QString GetModeName(int Index) const;
    void ListModeNames(QStringList &List, const QString &OpType) const;
    QString ModeCodeToText(uint32_t Code, const QString &Name) const;

    void ReadUserModes(TExtInifile &Ini);
    void WriteUserModes(TExtInifile &Ini) const;
    // Opens the mode set-up dialog on the current mode; "MVECP" makes a new mode an mfVEP mode.
    void EditMode(const QString &OpType);

    // One segment's (1-based) response of a channel by the direct sum, into Curve (CurveLen
    // values); Offset moves every read by that many samples (the stimulus delay). The result
    // is CurveLen, or 0 when the request cannot be served (logged, curve zeroed): a segment
    // outside the mode, lengths that do not fit the kind, reads outside the recording. The
    // caller removes the mean. Without a mode: the current one.
    int ExtractResponse(int Segment, int Offset, int RespLen, int CurveLen, float *Curve,
                        std::span<const float> Data) const;
    static int ExtractResponse(const TMfMode &Mode, int Segment, int Offset, int RespLen, int CurveLen, float *Curve,
                               std::span<const float> Data);
    // Every segment of a channel, by the fast transform unless the batch asks for the direct
    // sum; per segment the result of ExtractResponse.
    std::vector<int> ExtractResponses(const TResponseBatch &Batch) const;
    static std::vector<int> ExtractResponses(const TMfMode &Mode, const TResponseBatch &Batch);
    // The direct kernel sum K_a,c of a segment into Values (Len entries, cleared first); false
    // with Values zeroed when it would read outside Data.
    static bool CorrelateKernel(const TMfMode &Mode, int Segment, int Offset, std::span<const float> Data, int A, int C,
                                int Len, float *Values);
    // The chain of sub-kernels from Key of the mode's kernel rows: RespLen - (Depth - 1) x
    // samples per step values. The root (key 0) hands its child's array to KeptSubKernel.
    static std::vector<float> CorrelateKernelTree(const TMfMode &Mode, TKernelSums &Sums, int RespLen, int Key,
                                                  int Depth, std::vector<float> *KeptSubKernel = nullptr);
    // A cycle-coded segment's response: the channel folded at the segment's cycle length into
    // three cycles of samples per frame values. Points must be 3 x samples per frame and, with
    // Flags AND 2 (second half), CurveLen 2 x Points, else EAssertionFailed. The result is
    // CurveLen, or 0 (curve zeroed) for a segment without cycles or a fold outside the
    // recording.
    int FoldCycles(int Segment, std::span<const float> Data, int Flags, int Points, int CurveLen, float *Curve) const;
    static int FoldCycles(const TMfMode &Mode, int Segment, std::span<const float> Data, int Flags, int Points,
                          int CurveLen, float *Curve);

    int ModeCount() const { return m_count; }
    int CurrentIndex() const { return m_current; }
    // Index 1..20.
    const TMfMode &Mode(int Index) const { return m_modes[size_t(Index - 1)]; }
    const TMfMode &CurrentMode() const { return Mode(m_current); }
    // The sequence of an order 7..13 as it stands now.
    std::shared_ptr<const TMSequence> Sequence(int MGrad) const
    {
        return MGrad >= kMinMGrad && MGrad <= kMaxMGrad ? m_seqs[size_t(MGrad - kMinMGrad)] : nullptr;
    }

private:
    void MakeMSequences();
    void CalcSegmentShifts();
    void RemoveLastMode();
    void DeleteMode(int Index);
    TMfMode &Current() { return m_modes[size_t(m_current - 1)]; }

    std::array<std::shared_ptr<const TMSequence>, kMaxMGrad - kMinMGrad + 1> m_seqs;
    std::array<TMfMode, kMaxModes> m_modes;
    int m_count = 0;
    int m_current = 1;
};

// The step timing of a mode from StimBlockLen, the extra frames, RepCount, the samples per
// frame and the frame period: samples per step, step duration, lead-in, tail, half-second and
// run steps; the sequence length becomes 2^order - 1 when it is still 0.
void CalcModeTiming(TMfMode &Mode);

// The one generator of the program; creating a scope installs a new one, which the main block
// does before the start window and tests do to start afresh. The previous one comes back
// at the end of the scope.
TModeGen &ModeGen();

class TScopedModeGen
{
public:
    TScopedModeGen();
    ~TScopedModeGen();
    TScopedModeGen(const TScopedModeGen &) = delete;
    TScopedModeGen &operator=(const TScopedModeGen &) = delete;

    TModeGen &Gen() { return *m_gen; }

private:
    std::unique_ptr<TModeGen> m_gen;
    TModeGen *m_previous;
};
