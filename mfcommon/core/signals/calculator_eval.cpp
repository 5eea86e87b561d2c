#include "mfcommon/core/signals/calculator.h"

#include <cmath>

// The reduction of a token list: passes of six steps, each step once through the whole list
// from left to right, until one token is left or a pass removes no pair of parentheses.

namespace {
using TTokens = std::vector<TCalcToken>;

bool Is(const TTokens &t, int i, uint8_t kind)
{
    return i >= 0 && i < int(t.size()) && t[size_t(i)].Kind == kind;
}

bool IsOperator(const TTokens &t, int i)
{
    return Is(t, i, TCalcToken::kMulOp) || Is(t, i, TCalcToken::kAddOp);
}

void Erase(TTokens &t, int first, int count)
{
    t.erase(t.begin() + first, t.begin() + first + count);
}

// A function directly followed by its operand; false for one that cannot be applied here.
bool ApplyFunction(int16_t code, double x, double &y)
{
    switch (code) {
    case TCalcToken::kSqr: y = x * x; return true;
    case TCalcToken::kSqrt: y = x > 0 ? std::sqrt(x) : 0.0; return true;
    case TCalcToken::kCos: y = std::cos(x); return true;
    case TCalcToken::kSin: y = std::sin(x); return true;
    case TCalcToken::kAbs: y = std::fabs(x); return true;
    case TCalcToken::kSign: y = x < 0 ? -1.0 : 1.0; return true;
    default: return false;
    }
}

void ReduceSigns(TTokens &t)
{
    for (int i = 0; i < int(t.size()); ++i) {
        if (!Is(t, i, TCalcToken::kAddOp) || !Is(t, i + 1, TCalcToken::kOperand)) continue;
        if (Is(t, i - 1, TCalcToken::kOperand) || Is(t, i - 1, TCalcToken::kClose)) continue;
        if (t[size_t(i)].Code == TCalcToken::kMinus) t[size_t(i + 1)].Value = -t[size_t(i + 1)].Value;
        Erase(t, i, 1);
    }
}

// Operand, operator of the kind, operand; a chain reduces from the left. A left operand behind
// an operator of the same rank or a higher one still belongs to the term before it, which is
// not reduced yet (as in (8)/4/2 or (8)-4-2), so it waits for a later pass; so does a sum next
// to a product.
void ReduceBinary(TTokens &t, uint8_t kind)
{
    int i = 0;
    while (i + 2 < int(t.size())) {
        const bool additive = kind == TCalcToken::kAddOp;
        const bool waits =
            additive ? IsOperator(t, i - 1) || Is(t, i + 3, TCalcToken::kMulOp) : Is(t, i - 1, TCalcToken::kMulOp);
        const bool match =
            !waits && Is(t, i, TCalcToken::kOperand) && Is(t, i + 1, kind) && Is(t, i + 2, TCalcToken::kOperand);
        if (!match) {
            ++i;
            continue;
        }
        const double a = t[size_t(i)].Value, b = t[size_t(i + 2)].Value;
        double r = 0;
        switch (t[size_t(i + 1)].Code) {
        case TCalcToken::kTimes: r = a * b; break;
        case TCalcToken::kDivide: r = b == 0 ? 0.0 : a / b; break;
        case TCalcToken::kPlus: r = a + b; break;
        default: r = a - b; break;
        }
        t[size_t(i)].Value = r;
        t[size_t(i)].Code = TCalcToken::kConstant;
        Erase(t, i + 1, 2);
    }
}

bool ReduceParentheses(TTokens &t)
{
    bool removed = false;
    for (int i = 0; i + 2 < int(t.size()); ++i) {
        if (Is(t, i, TCalcToken::kOpen) && Is(t, i + 1, TCalcToken::kOperand) && Is(t, i + 2, TCalcToken::kClose)) {
            Erase(t, i + 2, 1);
            Erase(t, i, 1);
            removed = true;
        }
    }
    return removed;
}
} // namespace

double TCalculator::Reduce(TTokens Tokens, int SampleIndex, int &Errors) const
{
    TTokens &t = Tokens;
    for (TCalcToken &token : t) {
        if (token.Kind == TCalcToken::kOperand && token.Code != TCalcToken::kConstant) {
            token.Value = ChannelSample(token.Code, SampleIndex, Errors);
            token.Code = TCalcToken::kConstant;
        }
    }
    while (t.size() > 1) {
        // 1. Functions on the operand right behind them.
        for (int i = 0; i + 1 < int(t.size()); ++i) {
            if (!Is(t, i, TCalcToken::kFunction) || !Is(t, i + 1, TCalcToken::kOperand)) continue;
            const TCalcToken &f = t[size_t(i)];
            double y = 0;
            if (f.Code == TCalcToken::kBestVepResolved) {
                // A single argument has lost its parentheses in step 5.
                if (!BestVepValue(f, {t[size_t(i + 1)].Value}, y)) {
                    Errors |= kErrNoScores;
                    continue;
                }
            } else if (!ApplyFunction(f.Code, t[size_t(i + 1)].Value, y)) {
                Errors |= kErrCannotApply;
                continue;
            }
            t[size_t(i + 1)].Value = y;
            Erase(t, i, 1);
        }
        // 2. Leading and inner signs.
        ReduceSigns(t);
        // 3. and 4. Products and quotients, then sums and differences.
        ReduceBinary(t, TCalcToken::kMulOp);
        ReduceBinary(t, TCalcToken::kAddOp);
        // 5. A parenthesised operand.
        bool removed = ReduceParentheses(t);
        // 6. BESTVEPOF calls whose arguments are reduced.
        for (int i = 0; i + 1 < int(t.size()); ++i) {
            if (!Is(t, i, TCalcToken::kFunction) || !Is(t, i + 1, TCalcToken::kOpen)) continue;
            const TCalcToken &f = t[size_t(i)];
            if (f.Code == TCalcToken::kBestVep) {
                Errors |= kErrCannotApply;
                continue;
            }
            if (f.Code != TCalcToken::kBestVepResolved) continue;
            std::vector<double> args;
            int k = i + 2;
            for (; Is(t, k, TCalcToken::kOperand); k += 2) {
                args.push_back(t[size_t(k)].Value);
                if (!Is(t, k + 1, TCalcToken::kComma)) break;
            }
            if (!Is(t, k, TCalcToken::kOperand) || !Is(t, k + 1, TCalcToken::kClose)) continue;
            double y = 0;
            if (!BestVepValue(f, args, y)) {
                Errors |= kErrNoScores;
                continue;
            }
            t[size_t(i)] = TCalcToken{};
            t[size_t(i)].Value = y;
            Erase(t, i + 1, k + 1 - i);
            removed = true; // the call's parentheses are gone as well
        }
        if (!removed) break;
    }
    if (t.size() != 1 || t.front().Kind != TCalcToken::kOperand) {
        Errors |= kErrNotReduced;
        return 0;
    }
    return t.front().Value;
}
