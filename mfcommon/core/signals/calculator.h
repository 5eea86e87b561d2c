#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One element of a parsed channel formula.
struct TCalcToken
{
    enum TKind : uint8_t { kOpen = 1, kClose = 2, kMulOp = 3, kAddOp = 4, kFunction = 5, kOperand = 6, kComma = 7 };
    enum TCode : int16_t {
        kConstant = 0, // operand codes 1..6 are channels
        kMinus = 1,
        kPlus = 2,
        kTimes = 3,
        kDivide = 4,
        kSqr = 5,
        kSqrt = 6,
        kCos = 7,
        kSin = 8,
        kAbs = 9,
        kScp = 10,
        kSign = 11,
        kBestVep = 12,
        kBestVepResolved = 13,
    };

    uint8_t Kind = kOperand;
    int16_t Code = kConstant;
    int Table = -1; // the result table of a BESTVEPOF call, -1 for none
    double Value = 0;
};

// Evaluates a channel formula such as (C1-C2)/2 or BESTVEPOF(C1-C3,C2-C3) sample by sample
// over the curves of channels 1..6. The caller's order: Parse; sample interval and channel
// count; for every channel (the caller's curve sets, such as segments) its curves, sample
// count and current channel, then ComputeBestVep; ResolveBestVep once; then for every output
// curve its inputs, ExpandScp, Evaluate for sample 1..N and RestoreTokens. Nothing raises:
// errors accumulate in ErrorFlags, and an evaluation that fails gives 0.
class TCalculator
{
public:
    static constexpr int kMaxTokens = 41;
    static constexpr int kMaxChannels = 6;
    static constexpr int kMaxBestVepArgs = 10;
    static constexpr int kBestVepRow = kMaxBestVepArgs + 1; // the scores or factors, then the choice

    static constexpr int kErrUnknownName = 0x01;
    static constexpr int kErrNotReduced = 0x02;
    static constexpr int kErrBadChannel = 0x04; // also a channel without curve or sample
    static constexpr int kErrCannotApply = 0x08;
    static constexpr int kErrTooManyArgs = 0x10;
    static constexpr int kErrNoScores = 0x20;
    static constexpr int kErrTooLong = 0x40; // more than kMaxTokens tokens; the rest is not read

    // Builds the token table and the channel mask of the formula; clears the error flags and
    // every result of an earlier formula.
    void Parse(const QString &Formula);
    // Replaces every SCP(a, b, ...) by the mean of a x b x ... over samples 1..N of the curves
    // set now; the table before the expansion is kept for RestoreTokens.
    void ExpandScp();
    // Scores every argument of every BESTVEPOF call for the current channel.
    void ComputeBestVep();
    // Chooses, per channel, the argument of every BESTVEPOF call with the largest normalised
    // score and the factors that bring every argument to the smallest maximum.
    void ResolveBestVep();
    // The formula at the current sample index.
    double Evaluate();
    void RestoreTokens();
    void FreeTokens();

    QString Formula() const { return m_formula; }
    uint16_t ChannelMask() const { return m_mask; }
    int ErrorFlags() const { return m_errors; }
    int TokenCount() const { return int(m_tokens.size()); }

    // The curve of channel 1..6 with at least SampleCount samples; the caller keeps it alive.
    void SetCurve(int Channel, const float *Curve);
    void SetSampleIndex(int Index) { m_sampleIndex = Index; }           // 1-based
    void SetCurrentChannel(int Channel) { m_currentChannel = Channel; } // 1..channel count
    void SetChannelCount(int Count) { m_channelCount = Count; }
    void SetSampleCount(int Count) { m_sampleCount = Count; }
    void SetSampleInterval(double Seconds) { m_sampleInterval = Seconds; }
    // The BESTVEPOF table of the call at token Index: channel count rows of kBestVepRow values;
    // empty when there is none.
    std::vector<float> BestVepTable(int Index) const;

private:
    using TTokens = std::vector<TCalcToken>;

    void Add(const TCalcToken &Token);
    // The index of the ")" that closes the "(" at Open; -1 when it is missing.
    static int MatchingClose(const TTokens &Tokens, int Open);
    // The top-level arguments between the "(" at Open and the ")" at Close.
    static std::vector<TTokens> SplitArguments(const TTokens &Tokens, int Open, int Close);
    // Reduces a copy of a token list at one sample index; Errors receives what went wrong.
    double Reduce(TTokens Tokens, int SampleIndex, int &Errors) const;
    double EvaluateAt(const TTokens &Tokens, int SampleIndex);
    double ChannelSample(int Channel, int SampleIndex, int &Errors) const;
    // The value of a resolved BESTVEPOF call with these arguments for the current channel.
    bool BestVepValue(const TCalcToken &Call, const std::vector<double> &Args, double &Value) const;

    QString m_formula;
    uint16_t m_mask = 0;
    int m_errors = 0;
    bool m_full = false;
    TTokens m_tokens;
    TTokens m_saved;
    bool m_hasSaved = false;
    std::vector<std::vector<float>> m_tables;
    std::array<const float *, kMaxChannels> m_curves{};
    int m_sampleIndex = 1;
    int m_currentChannel = 1;
    int m_channelCount = 1;
    int m_sampleCount = 0;
    double m_sampleInterval = 0;
};
