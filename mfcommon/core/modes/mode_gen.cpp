/*
 * Generates the m-sequences, keeps the table of stimulation modes and works out timing and segment
 * offsets for the selected one. The constructor makes the sequences, BuildModeList fills the table
 * and selects the first mode, and SetMode then derives everything that depends on segment count
 * and frame rate. Mode indices are 1-based while the array behind them is 0-based. Modes share
 * their sequence through shared pointers, so reseeding swaps the pointer and leaves the old data
 * intact for whoever still holds it.
 */
#include "mfcommon/core/modes/mode_gen.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace {
struct TSeqParams
{
    int Length;
    uint32_t Mask;
};
// Entry i must have order i + 7, since Sequence() finds a sequence by order minus kMinMGrad.
constexpr std::array<TSeqParams, 7> kSeqParams{
    {{128, 0x3}, {256, 0x1D}, {512, 0x11}, {1024, 0x9}, {2048, 0x63}, {4096, 0x655}, {8192, 0x3B1}}};
// Feedback masks of the order-12 sequence per take of PATTERN-LT4, so that takes differ.
constexpr std::array<uint32_t, 6> kReseedMasks{0x655, 0x99, 0x659, 0xE67, 0xD89, 0x7BF};

constexpr int kNameLength = 18;
constexpr int kCycleSamplesPerFrame = 67;
constexpr uint32_t kCodeFOK = 0x1101, kCodeFOKLT = 0x1102, kCodeSOK = 0x1201, kCodeTable = 0x1401, kCodeSOKMC = 0x1501,
                   kCodePattern = 0x2001, kCodePatternLT = 0x2102, kCodePattern10 = 0x6002, kCodeFlicker30 = 0x4001,
                   kCodePatternLT4 = 0x2022;
constexpr int kReseedMGrad = 12;

// Not owned: TScopedModeGen holds the object and sets this pointer back when its scope ends.
TModeGen *g_modeGen = nullptr;

// Number of steps that begin within Window seconds, counting the one at time 0. With 5 frames at
// 60 Hz a step lasts 0.0833 s, so 0.16 s gives Trunc(1.92) + 1 = 2 and 0.32 s gives Trunc(3.84) +
// 1 = 4.
int KernelStepsFor(double Window, int StimBlockLen, double FrameRate)
{
    return int(Trunc(Window / (double(StimBlockLen) / FrameRate))) + 1;
}

// Steps of Seconds at the stored step duration; none for a step that has no length.
int StepsIn(double Seconds, float StepDuration)
{
    // Written as a negated comparison so that NaN is caught as well as zero and negative
    // durations.
    if (!(StepDuration > 0) || !std::isfinite(StepDuration)) return 0;
    return int(Round(Seconds / double(StepDuration)));
}

QString KeyName(const QString &Name)
{
    QString key = Name;
    return key.replace(QLatin1Char(' '), QLatin1Char('_'));
}

TMfMode TemplateMode()
{
    return TMfMode{};
}
} // namespace

TModeGen::TModeGen()
{
    MakeMSequences();
    m_modes.fill(TemplateMode());
}

// Runs a shift register whose new top bit is the parity of the masked bits, and stores its low
// byte after every eighth shift. Length is both the seed and the bit set by the feedback. For
// Length 128 this stores 16 bytes, and the Bits entries repeat them one bit at a time, lowest bit
// first.
void TModeGen::GenerateMSequence(TMSequence &Seq, int Length, uint32_t FeedbackMask)
{
    // The seed must not be zero, as a register of zeros would feed back only zeros.
    uint32_t reg = uint32_t(Length);
    // Starting at 7 makes the first shift deliver a byte at once: for Length 128 the register is
    // then 64, so byte 0 is 0x40.
    int phase = 7;
    int bitPos = 0;
    int bytePos = 0;
    while (bitPos <= Length - 2) {
        reg >>= 1;
        if (std::popcount(reg & FeedbackMask) & 1) reg |= uint32_t(Length);
        if (++phase == 8) {
            const uint8_t byte = uint8_t(reg & 0xFF);
            if (bytePos < kSeqCapacity) Seq.Bytes[size_t(bytePos)] = byte;
            ++bytePos;
            for (int k = 0; k < 8 && bitPos + k < kSeqCapacity; ++k)
                Seq.Bits[size_t(bitPos + k)] = (byte >> k) & 1;
            phase = 0;
            bitPos += 8;
        }
    }
}

void TModeGen::MakeMSequences()
{
    for (size_t i = 0; i < kSeqParams.size(); ++i) {
        auto seq = std::make_shared<TMSequence>();
        GenerateMSequence(*seq, kSeqParams[i].Length, kSeqParams[i].Mask);
        m_seqs[i] = std::move(seq);
    }
}

// A negative StimFlags takes all built-in modes without looking at the operating-mode word.
// Otherwise ReadMfOpModes must have run before, because the filters would find a word of 0 and
// drop the modes that need a bit.
void TModeGen::BuildModeList(TExtInifile &Ini, double FrameRate, int StimFlags)
{
    m_count = 0;
    const bool all = StimFlags < 0;
    for (const TMfModeDef &def : BuiltInModeDefs()) {
        if (!all) {
            if ((def.Code & MfCode::Pattern) && !IsMfOpModeSet(MfOp::Pattern)) continue;
            if ((def.Code & MfCode::KernelMask) > MfCode::KernelFirst && !IsMfOpModeSet(MfOp::SOK)) continue;
            if ((def.Code & MfCode::Flicker) && !IsMfOpModeSet(MfOp::Flicker)) continue;
            if ((def.Code & MfCode::Cycle) && !(IsMfOpModeSet(MfOp::LedFlicker) && (StimFlags & (0x80 | 0x200))))
                continue;
        }
        // Built-in modes go in ahead of the user modes, so they hold the lower indices.
        AddModeDefinition(Ini, def, true);
    }
    ReadUserModes(Ini);
    m_current = 1;
    if (m_count > 0) SetMode(1, 19, FrameRate);
}

// Claims the next slot first and gives it back through RemoveLastMode if a check fails, so a
// refused definition leaves the count unchanged. User modes skip the Enable_ and Name_ keys; for
// built-in ones both values are written back, which makes the defaults visible in the ini.
bool TModeGen::AddModeDefinition(TExtInifile &Ini, const TMfModeDef &Def, bool EnabledByDefault)
{
    const QString section = QStringLiteral("Measure");
    const QString key = KeyName(Def.Name);
    const bool user = Def.Code & MfCode::User;
    bool enabled = true;
    if (!user) {
        enabled = Ini.ReadBool(section, QStringLiteral("Enable_") + key, EnabledByDefault);
        Ini.WriteBool(section, QStringLiteral("Enable_") + key, enabled);
    }
    // Tested after the ini access, so a disabled mode or one beyond the 20 slots still has its
    // Enable_ key written.
    if (m_count >= kMaxModes || !enabled) return false;

    TMfMode &mode = m_modes[size_t(m_count)];
    ++m_count;
    mode.DefName = Def.Name.left(kNameLength);
    if (user) {
        mode.Name = mode.DefName;
    } else {
        mode.Name = Ini.ReadString(section, QStringLiteral("Name_") + key, Def.Name).left(kNameLength);
        Ini.WriteString(section, QStringLiteral("Name_") + key, mode.Name);
    }
    mode.Code = Def.Code;

    // The new entry is Mode(m_count), so stopping before it avoids comparing it with itself. On a
    // clash the earlier mode stays.
    for (int i = 1; i < m_count; ++i) {
        const TMfMode &earlier = Mode(i);
        QString message;
        if (earlier.Name == mode.Name || earlier.DefName == mode.DefName)
            message = QStringLiteral("ERROR: Duplicate Mode-Name ignored: ");
        else if (earlier.Code == mode.Code)
            message = QStringLiteral("ERROR: Duplicate Mode-Code ignored: ");
        if (!message.isEmpty()) {
            // A copy is needed because RemoveLastMode resets the slot that mode refers to.
            const QString name = mode.Name;
            RemoveLastMode();
            ShowTranslatedMessage(message + name);
            return false;
        }
    }
    // These ranges protect later steps: the order must have a sequence in m_seqs, the frames must
    // fit the stimulus masks, and ExtraFrames is narrowed to 8 bits below.
    QString message;
    if (Def.RepCount < 1 || Def.RepCount > 19)
        message = QStringLiteral("ERROR: Bad Repeat-Count for: ");
    else if (Def.MGrad < kMinMGrad || Def.MGrad > kMaxMGrad)
        message = QStringLiteral("ERROR: Bad MGrad for: ");
    else if (Def.StimBlockLen < 1 || Def.StimBlockLen > kMaxStepFrames)
        message = QStringLiteral("ERROR: Bad Frame-Count for: ");
    else if (Def.ExtraFrames > kMaxExtraFrames)
        message = QStringLiteral("ERROR: Bad Extra-Frames for: ");
    if (!message.isEmpty()) {
        const QString name = mode.Name;
        RemoveLastMode();
        ShowTranslatedMessage(message + name);
        return false;
    }
    mode.RepCount = Def.RepCount;
    mode.StimBlockLen = Def.StimBlockLen;
    mode.StimS1 = Def.StimS1;
    mode.StimS0 = Def.StimS0;
    mode.MGrad = Def.MGrad;
    mode.ParamWord = Def.ParamWord;
    mode.ExtraFrames = uint8_t(Def.ExtraFrames);
    return true;
}

void TModeGen::RemoveLastMode()
{
    --m_count;
    m_modes[size_t(m_count)] = TemplateMode();
}

// Closes the gap by moving later modes down: deleting 2 of 4 moves 3 and 4 to 2 and 3, then the
// fourth slot is reset.
void TModeGen::DeleteMode(int Index)
{
    if (Index < 1 || Index > m_count) return;
    std::move(m_modes.begin() + Index, m_modes.begin() + m_count, m_modes.begin() + Index - 1);
    RemoveLastMode();
}

// For 5 frames at 60 Hz, one repeat and order 9, a step lasts 0.0833 s. That gives 18 lead-in, 5
// tail and 6 half-second steps, and RunSteps = 18 + 511 + 5 + 2 x 6 + 1 = 547.
void CalcModeTiming(TMfMode &Mode)
{
    const int frames = Mode.StimBlockLen + Mode.ExtraFrames;
    Mode.SamplesPerStep = frames * Mode.SamplesPerFrame * Mode.RepCount;
    Mode.StepDuration = float(double(frames) * double(Mode.FramePeriod) * Mode.RepCount);
    Mode.LeadInSteps = StepsIn(1.5, Mode.StepDuration);
    Mode.TailSteps = StepsIn(0.4, Mode.StepDuration);
    Mode.HalfSecSteps = StepsIn(0.5, Mode.StepDuration);
    // A length set beforehand is kept, which is how cycle-coded modes bring their own.
    if (Mode.SeqLen == 0) Mode.SeqLen = (1 << Mode.MGrad) - 1;
    Mode.RunSteps = Mode.LeadInSteps + Mode.SeqLen + Mode.TailSteps + 2 * Mode.HalfSecSteps + 1;
}

// Recomputes the selected mode from its code, the segment count and the frame rate. An Index
// outside the table keeps the current mode and sets that one up again. Order and frames must be
// final before CalcModeTiming, and the sequence length must be known before the segment offsets
// are spread over it.
void TModeGen::SetMode(int Index, int SegCount, double FrameRate)
{
    if (Index >= 1 && Index <= m_count) m_current = Index;
    TMfMode &m = Current();
    const int n = SegCount;
    const double rate = FrameRate;
    // Results of the previous set-up are cleared first, since several branches below assign only
    // some of them and later steps read 0 as "not chosen yet".
    m.SegCount = n;
    m.FrameRate = int(Round(rate));
    m.KernTabIdx = 0;
    m.SegDelta = 0;
    m.KernRows = {};
    m.SokShift = 0;
    m.SeqLen = 0;
    m.KernelSteps = 1;

    switch (m.Code) {
    case kCodeSOK:
        if (n > 103) {
            m.MGrad = 10;
            m.StimBlockLen = 8;
        } else {
            m.MGrad = 9;
            m.StimBlockLen = rate >= 80 ? 12 : 10;
        }
        // The masks also mark frames beyond the step; the stimulator reads the upper half
        // as the second-order slice.
        if (m.StimBlockLen == 10) {
            m.StimS1 = 0x600001;
            m.StimS0 = 0x200000;
            m.SokShift = 3;
        } else {
            m.StimS1 = 0xC00001;
            m.StimS0 = 0x400000;
            m.SokShift = 4;
        }
        // Index of the lowest set bit in the upper half: 0x600001 has 0x60 there and gives 5,
        // 0xC00001 has 0xC0 and gives 6.
        m.SokFrameIdx = (m.StimS1 >> 16) ? std::countr_zero(m.StimS1 >> 16) : 0;
        m.KernRows[1][0] = m.SokShift;
        break;
    case kCodeFOK:
    case kCodeFOKLT:
    case kCodePattern:
    case kCodePatternLT:
        m.MGrad = n >= 241 ? 10 : 9;
        // The frame count follows the rate to keep the step length similar: 5 frames at 60 Hz last
        // 83 ms, 4 frames at 50 Hz last 80 ms.
        m.StimBlockLen = rate < 30 ? 2 : rate >= 55 ? 5 : 4;
        m.StimS1 = 1;
        // The two LT codes use order 10 for any segment count and a window twice as long.
        if (m.Code == kCodeFOKLT || m.Code == kCodePatternLT) {
            m.KernelSteps = KernelStepsFor(0.32, m.StimBlockLen, rate);
            m.MGrad = 10;
        } else {
            m.KernelSteps = KernelStepsFor(0.16, m.StimBlockLen, rate);
        }
        break;
    case kCodePattern10: m.MGrad = n >= 241 ? 9 : 8; break;
    case kCodeFlicker30:
        m.MGrad = n >= 241 ? 9 : 8;
        // Two frames at 60 Hz and three at 90 Hz both give 30 steps per second.
        m.StimBlockLen = rate >= 75 ? 3 : 2;
        break;
    case kCodeTable:
        m.KernelSteps = 2;
        m.KernTabIdx = n < 62 ? 1 : n == 103 ? 3 : 5;
        break;
    // The fixed offsets set here bypass the even spacing below, along with its limit on
    // KernelSteps. Other segment counts leave SegDelta at 0 and get that spacing.
    case kCodeSOKMC:
        m.KernelSteps = 3;
        if (n == 1 || n == 7 || n == 19)
            m.SegDelta = 46;
        else if (n == 37 || n == 61)
            m.SegDelta = 9;
        else if (n == 103)
            m.SegDelta = 8;
        m.KernTabIdx = n < 62 ? 2 : n == 103 ? 4 : 6;
        break;
    // Modes without a case of their own keep the order and frame count of their definition.
    default:
        if (m.Code & MfCode::Cycle) {
            m.SeqLen = kCycleSeqLen;
            m.SamplesPerFrame = kCycleSamplesPerFrame;
        } else if (m.Code & MfCode::Flicker) {
            m.KernelSteps = 1;
        } else if (m.Code & MfCode::VEP) {
            m.KernelSteps = KernelStepsFor(0.32, m.StimBlockLen, rate);
        } else {
            m.KernelSteps = KernelStepsFor(0.16, m.StimBlockLen, rate);
        }
        break;
    }
    // The kernel set dictates order and step length, overriding the definition: Length 1024 with
    // FramesPerStepM1 2 gives order 10 and 3 frames.
    if (m.Code == kCodeTable || m.Code == kCodeSOKMC) {
        const TMSeqKernel &kernel = MSeqKernelTable()[m.KernTabIdx];
        m.MGrad = std::countr_zero(unsigned(kernel.Length));
        m.StimBlockLen = kernel.FramesPerStepM1 + 1;
    }

    m.FramePeriod = float(1.0 / rate);
    CalcModeTiming(m);
    m.Seq = Sequence(m.MGrad);
    // Copied only for a chosen set, so the single row entered for SOK above survives.
    if (m.KernTabIdx) m.KernRows = MSeqKernelTable()[m.KernTabIdx].Rows;
    // Spaces the segments evenly along the sequence, 511 / 61 = 8 steps apart for example.
    // KernelSteps is capped at that distance so that a segment's window does not run into the
    // offset of the next one.
    if (n >= 2 && m.SegDelta == 0) {
        m.SegDelta = m.SeqLen / n;
        m.KernelSteps = std::min(m.KernelSteps, m.SegDelta);
    }

    m.Shifts.assign(size_t(std::max(n, 0)), 0);
    if (!m.IsCycleCoded()) {
        CalcSegmentShifts();
        return;
    }
    // For cycle-coded modes Shifts holds cycle lengths instead of sequence offsets. Seven segments
    // have a fixed order; other counts get consecutive lengths around kCycleSeqLen, from 9 below
    // to 9 above for 19 segments.
    if (n == 7) {
        m.Shifts = {1052, 1047, 1049, 1050, 1051, 1053, 1048};
    } else {
        for (int i = 1; i <= n; ++i)
            m.Shifts[size_t(i - 1)] = int16_t(kCycleSeqLen - n / 2 + i - 1);
    }
    const TExtInifile *ini = GeneralData().ProgIni;
    // Every fifth segment runs in counter-phase so that neighbours do not flicker in step.
    if (!ini || ini->ReadBool(QStringLiteral("Controls"), QStringLiteral("ZyklInvert"), true)) {
        // The minus sign marks counter-phase, and the magnitude stays the cycle length. With 7
        // segments only the fifth changes, from 1051 to -1051.
        for (size_t i = 4; i < m.Shifts.size(); i += 5)
            m.Shifts[i] = int16_t(-m.Shifts[i]);
    }
}

// Offsets are i x SegDelta, except for layouts with small corrections at fixed positions. With
// order 9 and 19 segments the last offset is 26 x 18 + 3 = 471; with order 10 and 241 segments it
// is 960 - 240 / 19 = 948. SetMode must have sized Shifts and set SegDelta before.
void TModeGen::CalcSegmentShifts()
{
    TMfMode &m = Current();
    const int n = int(m.Shifts.size());
    for (int i = 0; i < n; ++i) {
        int shift;
        if (m.MGrad == 9 && n == 19)
            shift = 26 * i + (i >= 5) + (i >= 10) + (i >= 15);
        else if (m.MGrad == 9 && n == 37)
            shift = 13 * i + (i >= 10) + (i >= 20) + (i >= 30);
        else if (m.MGrad == 9 && n == 61)
            shift = 8 * i - (i >= 16) - (i >= 32) - 2 * (i >= 48);
        else if (m.MGrad == 9 && n == 103)
            shift = 4 * i - (i >= 32) - (i >= 64) - (i >= 96);
        else if (m.MGrad == 10 && n == 241)
            shift = 4 * i - i / 19;
        else
            shift = i * m.SegDelta;
        m.Shifts[size_t(i)] = int16_t(shift);
    }
}

// Applies only to PATTERN-LT4 at order 12. The new sequence also replaces the stored one, so a
// later SetMode on any order-12 mode picks it up.
bool TModeGen::ReseedSequence(int Cycle)
{
    const TMfMode &current = CurrentMode();
    if (current.Code != kCodePatternLT4 || current.MGrad != kReseedMGrad) return false;
    auto seq = std::make_shared<TMSequence>();
    // The second modulo keeps negative cycles in range: -1 gives entry 5, and 6 wraps to 0.
    const size_t entry = size_t(((Cycle % 6) + 6) % 6);
    GenerateMSequence(*seq, 1 << kReseedMGrad, kReseedMasks[entry]);
    m_seqs[size_t(kReseedMGrad - kMinMGrad)] = seq;
    // Every mode that reads the order-12 sequence follows; copies handed out keep theirs.
    for (TMfMode &mode : m_modes)
        if (mode.Seq && mode.MGrad == kReseedMGrad) mode.Seq = seq;
    return true;
}

void TModeGen::GetCurrentMode(TMfMode &Mode) const
{
    Mode = CurrentMode();
}

void TModeGen::SetSamplesPerFrameAll(int SamplesPerFrame)
{
    for (int i = 1; i <= m_count; ++i)
        SetModeSamplesPerFrame(i, SamplesPerFrame);
}

void TModeGen::SetModeSamplesPerFrame(int Index, int SamplesPerFrame)
{
    if (Index != kCurrentMode && (Index < 1 || Index > kMaxModes)) return;
    // The extraction steps through the recording by this many samples.
    if (SamplesPerFrame < 1) {
        WriteDebugLine(kLogADU, QStringLiteral("Samples per frame %1 refused, kept as they were").arg(SamplesPerFrame));
        return;
    }
    TMfMode &m = Index == kCurrentMode ? Current() : m_modes[size_t(Index - 1)];
    // Cycle-coded modes keep the fixed value that SetMode gave them.
    if (m.SamplesPerFrame == SamplesPerFrame || m.IsCycleCoded()) return;
    m.SamplesPerFrame = SamplesPerFrame;
    // Must match the formula in CalcModeTiming. The step duration depends on frames, not samples,
    // so the other timing values stay valid.
    m.SamplesPerStep = (m.StimBlockLen + m.ExtraFrames) * SamplesPerFrame * m.RepCount;
}

// An unknown name gives the current mode, so the caller cannot tell a miss from a hit;
// IndexOfModeCode returns -1 instead.
int TModeGen::IndexOfModeName(const QString &Name) const
{
    for (int i = 1; i <= m_count; ++i)
        if (Mode(i).Name == Name) return i;
    return m_current;
}

int TModeGen::IndexOfModeCode(uint32_t Code) const
{
    for (int i = 1; i <= m_count; ++i)
        if ((Mode(i).Code & 0xFFFF) == (Code & 0xFFFF)) return i;
    return -1;
}

QString TModeGen::GetModeName(int Index) const
{
    if (Index < 1 || Index > m_count) return QString();
    return Mode(Index).Name;
}

// Appends to List without clearing it. Any OpType other than "mfVEP" is treated as mfERG, and the
// CmdERG bit then narrows the choice to four codes.
void TModeGen::ListModeNames(QStringList &List, const QString &OpType) const
{
    const bool vep = OpType == QStringLiteral("mfVEP");
    const bool ergOnly = IsMfOpModeSet(MfOp::CmdERG);
    for (int i = 1; i <= m_count; ++i) {
        const TMfMode &m = Mode(i);
        if (vep) {
            if (m.Code & MfCode::VEP) List << m.Name;
        } else if (m.Code & MfCode::ERG) {
            if (ergOnly && m.Code != kCodeFOK && m.Code != kCodeSOK && m.Code != kCodeFlicker30 && m.Code != 0x6011)
                continue;
            List << m.Name;
        }
    }
}

// Tries the most specific source first: a user mode's given name, the mode table, the built-in
// definitions, then Name. Only when all of these fail is a text put together from the code bits.
QString TModeGen::ModeCodeToText(uint32_t Code, const QString &Name) const
{
    QString text = (Code & MfCode::OpTypeMask) == MfCode::ERG ? QStringLiteral("mfERG ") : QStringLiteral("mfVEP ");
    if ((Code & MfCode::User) && !Name.isEmpty()) return text + Name;
    const int index = IndexOfModeCode(Code);
    if (index > 0) {
        if (Code != kCodeFOK) text += Mode(index).Name;
        return text;
    }
    // Reached for built-in modes that are not in the table, for example because the ini disabled
    // them.
    for (const TMfModeDef &def : BuiltInModeDefs())
        if (def.Code == Code) return text + def.Name;
    if (!Name.isEmpty()) return text + Name;
    if (Code & MfCode::User) text += QStringLiteral(" USR") + QString::number((Code & 0xF8) >> 4);
    if ((Code & MfCode::KernelMask) == MfCode::KernelSecond) text += QStringLiteral(" SOK");
    switch (Code & 0x7800) {
    case MfCode::Pattern: text += QStringLiteral(" PATT"); break;
    case MfCode::Flicker: text += QStringLiteral(" FLICK"); break;
    case MfCode::Flash: text += QStringLiteral(" FLASH"); break;
    case MfCode::Cycle: text += QStringLiteral(" ZYKL"); break;
    default: break;
    }
    return text;
}

TModeGen &ModeGen()
{
    if (!g_modeGen) throw std::logic_error("The mode generator is used before the program created it");
    return *g_modeGen;
}

// m_previous takes the old pointer before the body replaces it, so scopes can be nested and must
// end in reverse order.
TScopedModeGen::TScopedModeGen() : m_gen(std::make_unique<TModeGen>()), m_previous(g_modeGen)
{
    g_modeGen = m_gen.get();
}

TScopedModeGen::~TScopedModeGen()
{
    // Runs before m_gen is destroyed, so the global pointer does not outlive the generator it
    // referred to.
    g_modeGen = m_previous;
}
