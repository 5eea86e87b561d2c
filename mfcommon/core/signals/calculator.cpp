/*
 * Turns a formula over channel curves into a flat token list and evaluates it sample by sample.
 * Parse builds the list, and ExpandScp replaces each complete SCP call by a constant. BESTVEPOF
 * needs two passes: ComputeBestVep scores the arguments for one current channel at a time, then
 * ResolveBestVep turns all scores into a choice and weights, which BestVepValue applies. The steps
 * share the token list, the score tables and m_errors, where faults gather as bits instead of
 * being thrown.
 */
#include "mfcommon/core/signals/calculator.h"

#include "mfcommon/core/signals/vep_template.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>

namespace {
struct TName
{
    const char *Text;
    int16_t Code;
};
// Tried in this order at every position; the first whose letters match wins, so SQRT comes
// before SQR.
const TName kFunctionNames[] = {
    {"SQRT", TCalcToken::kSqrt}, {"SQR", TCalcToken::kSqr}, {"BESTVEPOF", TCalcToken::kBestVep},
    {"ABS", TCalcToken::kAbs},   {"SCP", TCalcToken::kScp}, {"SIN", TCalcToken::kSin},
    {"SIGN", TCalcToken::kSign}, {"COS", TCalcToken::kCos},
};

// Channel numbers read beyond this are wrong anyway; the cap keeps the sum in range.
constexpr int kChannelNumberCap = 100000;

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

TCalcToken Token(uint8_t kind, int16_t code = 0, double value = 0)
{
    TCalcToken t;
    t.Kind = kind;
    t.Code = code;
    t.Value = value;
    return t;
}

// A minus becomes an add operator even at the start of a formula; Parse makes no signed constants.
bool SingleCharacterToken(QChar c, TCalcToken &token)
{
    switch (c.unicode()) {
    case '(': token = Token(TCalcToken::kOpen); return true;
    case ')': token = Token(TCalcToken::kClose); return true;
    case '*': token = Token(TCalcToken::kMulOp, TCalcToken::kTimes); return true;
    case '/': token = Token(TCalcToken::kMulOp, TCalcToken::kDivide); return true;
    case '+': token = Token(TCalcToken::kAddOp, TCalcToken::kPlus); return true;
    case '-': token = Token(TCalcToken::kAddOp, TCalcToken::kMinus); return true;
    case ',': token = Token(TCalcToken::kComma); return true;
    default: return false;
    }
}
} // namespace

// Works on an upper case copy, so letter case does not matter. A fault sets its bit and parsing
// goes on behind it, until the end or until the token table is full. m_mask collects the channels
// that the formula names, with C3 setting bit 2.
void TCalculator::Parse(const QString &Formula)
{
    FreeTokens();
    m_formula = Formula;
    m_mask = 0;
    m_errors = 0;
    m_full = false;
    const QString s = Formula.toUpper();
    const int n = int(s.size());
    int i = 0;
    while (i < n && !m_full) {
        const QChar c = s[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        TCalcToken single;
        if (SingleCharacterToken(c, single)) {
            Add(single);
            ++i;
            continue;
        }
        if (IsDigit(c)) {
            // A "." or "," directly between digits is the decimal separator.
            QString number;
            while (i < n && IsDigit(s[i]))
                number += s[i++];
            // "1,5" becomes the constant 1.5, while "1, 5" gives 1, a comma and 5. In "C1,2" the
            // comma still separates, because channel digits are read in their own branch below.
            if (i + 1 < n && (s[i] == QLatin1Char('.') || s[i] == QLatin1Char(',')) && IsDigit(s[i + 1])) {
                number += QLatin1Char('.');
                ++i;
                while (i < n && IsDigit(s[i]))
                    number += s[i++];
            }
            Add(Token(TCalcToken::kOperand, TCalcToken::kConstant, number.toDouble()));
            continue;
        }
        bool named = false;
        // Names are tried before channel letters; otherwise COS would be taken for a channel C
        // without a number.
        for (const TName &f : kFunctionNames) {
            const QLatin1String name(f.Text);
            if (QStringView(s).mid(i).startsWith(name)) {
                Add(Token(TCalcToken::kFunction, f.Code));
                i += int(name.size());
                named = true;
                break;
            }
        }
        if (named) continue;
        // C and E are equal here: C3 and E3 give the same token.
        if (c == QLatin1Char('C') || c == QLatin1Char('E')) {
            ++i;
            int channel = 0;
            bool digits = false;
            while (i < n && IsDigit(s[i])) {
                channel = std::min(kChannelNumberCap, channel * 10 + (s[i++].unicode() - '0'));
                digits = true;
            }
            if (digits && channel >= 1 && channel <= kMaxChannels) {
                Add(Token(TCalcToken::kOperand, int16_t(channel)));
                m_mask |= uint16_t(1u << (channel - 1));
            } else {
                m_errors |= kErrBadChannel;
            }
            continue;
        }
        // Skips a single character, so in "XC1" the X sets the error and C1 is still read.
        m_errors |= kErrUnknownName;
        ++i;
    }
}

// Refuses tokens beyond kMaxTokens, and m_full then ends the loop in Parse.
void TCalculator::Add(const TCalcToken &Token)
{
    if (int(m_tokens.size()) >= kMaxTokens) {
        m_errors |= kErrTooLong;
        m_full = true;
        return;
    }
    m_tokens.push_back(Token);
}

// Open must be the index of an opening parenthesis. For the tokens ( a ( b ) ) and Open 0 the
// result is 5; without a partner it is -1.
int TCalculator::MatchingClose(const TTokens &Tokens, int Open)
{
    int depth = 0;
    for (int i = Open; i < int(Tokens.size()); ++i) {
        if (Tokens[size_t(i)].Kind == TCalcToken::kOpen) ++depth;
        if (Tokens[size_t(i)].Kind == TCalcToken::kClose && --depth == 0) return i;
    }
    return -1;
}

// Splits only at commas outside inner parentheses, so C1,SCP(C2,C3) gives two arguments. There is
// always at least one, which is empty for an empty call.
std::vector<TCalculator::TTokens> TCalculator::SplitArguments(const TTokens &Tokens, int Open, int Close)
{
    std::vector<TTokens> args(1);
    int depth = 0;
    for (int i = Open + 1; i < Close; ++i) {
        const TCalcToken &t = Tokens[size_t(i)];
        if (t.Kind == TCalcToken::kOpen) ++depth;
        if (t.Kind == TCalcToken::kClose) --depth;
        if (t.Kind == TCalcToken::kComma && depth == 0)
            args.emplace_back();
        else
            args.back().push_back(t);
    }
    return args;
}

// Replaces SCP(a,b,...) by the mean over all samples of the product of its arguments. With C1 = 1,
// 2 and C2 = 3, 4 the constant is (3 + 8) / 2 = 5.5. A call without a complete pair of parentheses
// stays as it is.
void TCalculator::ExpandScp()
{
    // A second expansion without RestoreTokens starts from the parsed table again, so that no
    // mean of the curves before is kept.
    if (m_hasSaved)
        m_tokens = m_saved;
    else
        m_saved = m_tokens;
    m_hasSaved = true;
    // From the right, so that an SCP inside the arguments of another is a constant by the time
    // the outer one is expanded.
    for (int i = int(m_tokens.size()) - 2; i >= 0; --i) {
        const TCalcToken &t = m_tokens[size_t(i)];
        if (t.Kind != TCalcToken::kFunction || t.Code != TCalcToken::kScp) continue;
        if (m_tokens[size_t(i + 1)].Kind != TCalcToken::kOpen) continue;
        const int close = MatchingClose(m_tokens, i + 1);
        if (close < 0) continue;
        // The product gets its own storage: it is longer than the call it replaces.
        TTokens product;
        for (const TTokens &arg : SplitArguments(m_tokens, i + 1, close)) {
            if (!product.empty()) product.push_back(Token(TCalcToken::kMulOp, TCalcToken::kTimes));
            // The parentheses keep an argument such as C1+C2 together as one factor.
            product.push_back(Token(TCalcToken::kOpen));
            product.insert(product.end(), arg.begin(), arg.end());
            product.push_back(Token(TCalcToken::kClose));
        }
        double sum = 0;
        for (int k = 1; k <= m_sampleCount; ++k)
            sum += EvaluateAt(product, k);
        const double mean = m_sampleCount > 0 ? sum / m_sampleCount : 0.0;
        // Removes both parentheses and all between them, and the function token itself becomes the
        // constant. Indexes left of i stay valid for the rest of the loop.
        m_tokens.erase(m_tokens.begin() + i + 1, m_tokens.begin() + close + 1);
        m_tokens[size_t(i)] = Token(TCalcToken::kOperand, TCalcToken::kConstant, mean);
    }
}

void TCalculator::RestoreTokens()
{
    if (!m_hasSaved) return;
    m_tokens = m_saved;
    m_hasSaved = false;
}

void TCalculator::FreeTokens()
{
    m_tokens.clear();
    m_saved.clear();
    m_hasSaved = false;
    m_tables.clear();
}

// Only the pointer is kept, so the curve must stay alive while formulas are evaluated and must
// hold m_sampleCount samples.
void TCalculator::SetCurve(int Channel, const float *Curve)
{
    if (Channel >= 1 && Channel <= kMaxChannels) m_curves[size_t(Channel - 1)] = Curve;
}

std::vector<float> TCalculator::BestVepTable(int Index) const
{
    if (Index < 0 || Index >= int(m_tokens.size())) return {};
    const int table = m_tokens[size_t(Index)].Table;
    if (table < 0 || table >= int(m_tables.size())) return {};
    return m_tables[size_t(table)];
}

// Fills just the row of the current channel, so it has to run once for each channel before
// ResolveBestVep compares them.
void TCalculator::ComputeBestVep()
{
    if (m_currentChannel < 1 || m_currentChannel > m_channelCount) return;
    const double sampleRate = m_sampleInterval > 0 ? 1 / m_sampleInterval : 0.0;
    for (int i = 0; i + 1 < int(m_tokens.size()); ++i) {
        TCalcToken &t = m_tokens[size_t(i)];
        if (t.Kind != TCalcToken::kFunction || t.Code != TCalcToken::kBestVep) continue;
        if (m_tokens[size_t(i + 1)].Kind != TCalcToken::kOpen) continue;
        const int close = MatchingClose(m_tokens, i + 1);
        if (close < 0) continue;
        // The table is created on the first run and found again through the token on later ones.
        // The resize never shrinks it, so rows of channels already scored are kept.
        if (t.Table < 0) {
            t.Table = int(m_tables.size());
            m_tables.emplace_back();
        }
        std::vector<float> &table = m_tables[size_t(t.Table)];
        table.resize(std::max(table.size(), size_t(m_channelCount) * kBestVepRow), 0.0f);

        const std::vector<TTokens> args = SplitArguments(m_tokens, i + 1, close);
        std::vector<float> curve(size_t(std::max(0, m_sampleCount)));
        for (int j = 1; j <= int(args.size()); ++j) {
            if (j > kMaxBestVepArgs) {
                m_errors |= kErrTooManyArgs;
                break;
            }
            for (int k = 1; k <= m_sampleCount; ++k)
                curve[size_t(k - 1)] = float(EvaluateAt(args[size_t(j - 1)], k));
            // m_errors also holds faults from earlier steps, and with any of them set no score is
            // stored.
            if (m_errors != 0) continue;
            const double score = VepTemplateScore(curve.data(), m_sampleCount, sampleRate);
            table[size_t(m_currentChannel - 1) * kBestVepRow + size_t(j - 1)] = float(score);
        }
    }
}

// Scales the arguments to a common size and picks the strongest for each channel. With scores 4
// and 1 in the first channel and -2 and -2 in the second, the largest are 4 and 2, so the weights
// are 0.5 and 1. The first channel gets choice 1; the second compares 0.5 with 1 and gets -2, the
// sign marking a negative score.
void TCalculator::ResolveBestVep()
{
    for (TCalcToken &t : m_tokens) {
        if (t.Kind != TCalcToken::kFunction || t.Code != TCalcToken::kBestVep) continue;
        if (t.Table < 0) {
            m_errors |= kErrNoScores;
            continue;
        }
        std::vector<float> &table = m_tables[size_t(t.Table)];
        const int channels = int(table.size()) / kBestVepRow;
        auto at = [&](int channel, int arg) -> float & {
            return table[size_t(channel) * kBestVepRow + size_t(arg - 1)];
        };
        // The largest magnitude of every argument over all channels; the list ends before the
        // first argument that never scored.
        std::vector<double> largest;
        for (int j = 1; j <= kMaxBestVepArgs; ++j) {
            double m = 0;
            for (int c = 0; c < channels; ++c)
                m = std::max(m, double(std::fabs(at(c, j))));
            if (m == 0) break;
            largest.push_back(m);
        }
        if (largest.empty()) {
            m_errors |= kErrNoScores;
            continue;
        }
        const double smallest = *std::min_element(largest.begin(), largest.end());
        const int argCount = int(largest.size());
        for (int c = 0; c < channels; ++c) {
            int choice = 1;
            // Starting below 0 lets a channel without scores still get choice 1. On equal ratios
            // the earlier argument stays.
            double best = -1;
            for (int j = 1; j <= argCount; ++j) {
                const double ratio = std::fabs(at(c, j)) / largest[size_t(j - 1)];
                if (ratio > best) {
                    best = ratio;
                    choice = at(c, j) < 0 ? -j : j;
                }
            }
            // The weights overwrite the scores, so the choice must be made first. It goes into the
            // last cell of the row, which has to be the one that BestVepValue reads at
            // kMaxBestVepArgs.
            for (int j = 1; j <= kMaxBestVepArgs; ++j)
                at(c, j) = j <= argCount ? float(smallest / largest[size_t(j - 1)]) : 0.0f;
            at(c, kBestVepRow) = float(choice);
        }
        // The new code keeps a later call here or of ComputeBestVep from treating the weights as
        // scores.
        t.Code = TCalcToken::kBestVepResolved;
    }
}

double TCalculator::Evaluate()
{
    return EvaluateAt(m_tokens, m_sampleIndex);
}

// Errors are counted locally first, so a fault in this evaluation gives 0, while one left from an
// earlier step does not suppress the value.
double TCalculator::EvaluateAt(const TTokens &Tokens, int SampleIndex)
{
    int errors = 0;
    const double value = Reduce(Tokens, SampleIndex, errors);
    m_errors |= errors;
    return errors ? 0.0 : value;
}

// Samples are numbered from 1. A channel without a curve and a sample outside the range report the
// same error bit.
double TCalculator::ChannelSample(int Channel, int SampleIndex, int &Errors) const
{
    const float *curve = Channel >= 1 && Channel <= kMaxChannels ? m_curves[size_t(Channel - 1)] : nullptr;
    if (!curve || SampleIndex < 1 || SampleIndex > m_sampleCount) {
        Errors |= kErrBadChannel;
        return 0;
    }
    return curve[SampleIndex - 1];
}

// Applies the resolved row: choice -2 takes the second argument times its weight and negates it,
// so 3 with weight 1 gives -3. Before ResolveBestVep the choice cell is 0 and the result is false,
// as it is for a choice beyond the arguments given.
bool TCalculator::BestVepValue(const TCalcToken &Call, const std::vector<double> &Args, double &Value) const
{
    if (Call.Table < 0 || Call.Table >= int(m_tables.size())) return false;
    const std::vector<float> &table = m_tables[size_t(Call.Table)];
    if (m_currentChannel < 1 || size_t(m_currentChannel) * kBestVepRow > table.size()) return false;
    const float *row = table.data() + size_t(m_currentChannel - 1) * kBestVepRow;
    const int64_t choice = Round(row[kMaxBestVepArgs]);
    const int64_t arg = choice < 0 ? -choice : choice;
    if (arg < 1 || arg > int64_t(Args.size())) return false;
    Value = Args[size_t(arg - 1)] * row[arg - 1];
    if (choice < 0) Value = -Value;
    return true;
}
