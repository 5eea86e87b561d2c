#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

// Compiles a formula once into an expression tree and evaluates it many times with different
// variable values: calculated curves over c1..cN, value formulas over points and values.
//
// The caller fills Variables before Compile; an identifier becomes the index of its name in
// that list, which is its index in the value array handed to Evaluate.
class TCalcExpress
{
public:
    // Node and token kinds.
    enum TKind {
        kEnd = 0,
        kOpen = 1,
        kClose = 2,
        kPlus = 3,
        kMinus = 4,
        kTimes = 5,
        kDivide = 6,
        kNumber = 7,
        kVariable = 8,
        kNegate = 9, // tree only
        kCos = 10,
        kSin,
        kTan,
        kCotan,
        kAbs,
        kSgn,
        kSqrt,
        kLn,
        kExp,
        kArcSin,
        kArcCos,
        kArcTg,
        kArcCtg,
        kSh,
        kCh,
        kTh,
        kCth,
        kHeaviside = 27,
        kPower = 31,
    };

    // A tree node; operands are indices into the node list, -1 for none. Every node stands
    // after its operands, so the list read in order is the formula in postfix form.
    struct TNode
    {
        int Kind = kEnd;
        QString Text; // the number as written, or the variable's index
        int Left = -1;
        int Right = -1;
        double Number = 0; // the number, or the variable's index
    };

    static constexpr int MaxDepth = 200; // parentheses and function calls nested

    QStringList Variables;

    // 0 on success, 1 on failure (an error reported, or unbalanced parentheses).
    int Compile(const QString &Text);
    // The value of the tree; 0 without one. Variables beyond the array read 0. Arithmetic
    // faults are not caught: they come back as infinities or NaN.
    double Evaluate(std::span<const double> Values) const;

    QString GetExpression() const { return m_expression; }
    // Parsing goes on after an error; only the first message is kept.
    void SetError(const QString &Message);
    bool HasError() const { return m_hasError; }
    QString ErrorText() const { return m_errorText; }
    // -1 before a successful compile.
    int Root() const { return m_nodes.empty() ? -1 : int(m_nodes.size()) - 1; }
    const std::vector<TNode> &Nodes() const { return m_nodes; }

private:
    struct TToken
    {
        int Kind = kEnd;
        QString Text;
    };

    void NextToken();
    void ReadNumber(int Start);
    void ReadIdentifier();
    int AddNode(int Kind, int Left, int Right, const QString &Text = QString());
    int ParseExpression();
    int ParseTerm();
    int ParseFactor();
    int ParseExponent();
    void Fail(const QString &Message = QString());

    QString m_expression = QStringLiteral("0");
    std::vector<TNode> m_nodes;
    bool m_hasError = false;
    QString m_errorText;
    int m_depth = 0;
    int m_prevKind = kEnd;
    TToken m_token;
    int m_pos = 0; // 0-based
    mutable std::vector<double> m_stack;
};
