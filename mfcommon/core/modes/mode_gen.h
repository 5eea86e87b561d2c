#pragma once

#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/modes/mode_defs.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class TExtInifile;

constexpr int kMaxModes = 20;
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
