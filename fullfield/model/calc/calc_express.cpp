/*
 * Compiles a formula into a list of nodes and evaluates it for given variable values. Compile runs
 * a recursive descent parser over the lower-case text: NextToken supplies one token ahead, the
 * Parse methods call each other by precedence, and AddNode appends a node once its operands are in
 * the list. That order is postfix, so Evaluate needs one pass and a stack. For 2+3*x the nodes are
 * 2, 3, x, *, +, and x = 4 gives 14. Errors unwind by exception to Compile, which then leaves no
 * nodes.
 */
#include "fullfield/model/calc/calc_express.h"

#include <cmath>
#include <numbers>

namespace {
// Unwinds the parser at the first error; the message is kept by SetError.
struct TParseError
{
};

struct TFunctionName
{
    const char *Name;
    int Kind;
};

// Names are in lower case because Compile lowers the formula. As pow yields the same token as ^,
// it is written between its operands, as in 2 pow 3.
constexpr TFunctionName kFunctions[] = {
    {"cos", TCalcExpress::kCos},
    {"sin", TCalcExpress::kSin},
    {"tan", TCalcExpress::kTan},
    {"cotan", TCalcExpress::kCotan},
    {"abs", TCalcExpress::kAbs},
    {"sgn", TCalcExpress::kSgn},
    {"sign", TCalcExpress::kSgn},
    {"sqrt", TCalcExpress::kSqrt},
    {"ln", TCalcExpress::kLn},
    {"exp", TCalcExpress::kExp},
    {"arcsin", TCalcExpress::kArcSin},
    {"arccos", TCalcExpress::kArcCos},
    {"arctg", TCalcExpress::kArcTg},
    {"arcctg", TCalcExpress::kArcCtg},
    {"sh", TCalcExpress::kSh},
    {"ch", TCalcExpress::kCh},
    {"th", TCalcExpress::kTh},
    {"cth", TCalcExpress::kCth},
    {"heaviside", TCalcExpress::kHeaviside},
    {"h", TCalcExpress::kHeaviside},
    {"pow", TCalcExpress::kPower},
};

// Relies on the order of the kinds: a new function must lie between kCos and kHeaviside, or
// ParseFactor rejects it.
bool IsFunction(int Kind)
{
    return Kind >= TCalcExpress::kCos && Kind <= TCalcExpress::kHeaviside;
}

// ASCII digits only; QChar::isDigit would also accept those of other scripts.
bool IsDigit(QChar C)
{
    return C >= QLatin1Char('0') && C <= QLatin1Char('9');
}

bool IsIdentifierStart(QChar C)
{
    return (C >= QLatin1Char('a') && C <= QLatin1Char('z')) || (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) ||
           C == QLatin1Char('_');
}

double Function(int Kind, double X)
{
    switch (Kind) {
    case TCalcExpress::kCos: return std::cos(X);
    case TCalcExpress::kSin: return std::sin(X);
    case TCalcExpress::kTan: return std::tan(X);
    case TCalcExpress::kCotan: return 1.0 / std::tan(X);
    case TCalcExpress::kAbs: return std::fabs(X);
    case TCalcExpress::kSgn: return X < 0 ? -1.0 : X > 0 ? 1.0 : 0.0;
    case TCalcExpress::kSqrt: return std::sqrt(X);
    case TCalcExpress::kLn: return std::log(X);
    case TCalcExpress::kExp: return std::exp(X);
    case TCalcExpress::kArcSin: return std::asin(X);
    case TCalcExpress::kArcCos: return std::acos(X);
    case TCalcExpress::kArcTg: return std::atan(X);
    // Written this way the result runs without a jump from pi down to 0: -1 gives 3/4 pi, 0 gives
    // pi/2.
    case TCalcExpress::kArcCtg: return std::numbers::pi / 2 - std::atan(X);
    case TCalcExpress::kSh: return (std::exp(X) - std::exp(-X)) / 2;
    case TCalcExpress::kCh: return (std::exp(X) + std::exp(-X)) / 2;
    case TCalcExpress::kTh: return (std::exp(X) - std::exp(-X)) / (std::exp(X) + std::exp(-X));
    case TCalcExpress::kCth: return (std::exp(X) + std::exp(-X)) / (std::exp(X) - std::exp(-X));
    // The step includes zero: 0 gives 1.
    case TCalcExpress::kHeaviside: return X >= 0 ? 1.0 : 0.0;
    default: return 0;
    }
}
} // namespace

// Returns 0 on success and 1 on an error. Blank text compiles as the constant 0. All parser state
// is reset first, so an object can be compiled again after a failure.
int TCalcExpress::Compile(const QString &Text)
{
    m_nodes.clear();
    m_hasError = false;
    m_errorText.clear();
    m_expression = Text.trimmed().isEmpty() ? QStringLiteral("0") : Text.toLower();
    m_depth = 0;
    m_prevKind = kEnd;
    m_token = TToken();
    m_pos = 0;
    try {
        NextToken();
        ParseExpression();
    } catch (const TParseError &) {
    }
    // A depth other than 0 means unbalanced parentheses: "(1" ends at 1, "1)" at -1. Neither
    // raises an error while parsing.
    if (m_hasError || m_depth != 0) {
        m_nodes.clear();
        return 1;
    }
    // A node pushes at most one value, so one place per node is enough and Evaluate needs no
    // bounds check.
    m_stack.resize(m_nodes.size());
    return 0;
}

void TCalcExpress::SetError(const QString &Message)
{
    // Only the first message is kept, even if it is empty.
    if (!m_hasError) m_errorText = Message;
    m_hasError = true;
}

void TCalcExpress::Fail(const QString &Message)
{
    SetError(Message);
    throw TParseError();
}

// Replaces m_token by the next token and remembers the kind before it, which ParseTerm needs to
// recognise a sign. At the end of the text the default token remains, which the parser takes as
// kEnd.
void TCalcExpress::NextToken()
{
    const QString &s = m_expression;
    const int n = int(s.size());
    m_prevKind = m_token.Kind;
    const int before = m_token.Kind;
    while (m_pos < n && s[m_pos].isSpace())
        ++m_pos;
    m_token = TToken();
    if (m_pos >= n) return;
    const QChar c = s[m_pos];
    switch (c.unicode()) {
    case '(': m_token.Kind = kOpen; break;
    case ')': m_token.Kind = kClose; break;
    case '+': m_token.Kind = kPlus; break;
    case '*': m_token.Kind = kTimes; break;
    case '/': m_token.Kind = kDivide; break;
    case '^': m_token.Kind = kPower; break;
    case '-':
        // A negative number only where no operand stands before it.
        if (m_pos + 1 < n && IsDigit(s[m_pos + 1]) && (before == kEnd || before == kOpen)) {
            // Start is the position of the minus, while m_pos already stands on the digit, so the
            // sign becomes part of the text. In 3-2 the token before is a number, so the minus
            // stays an operator.
            ReadNumber(m_pos++);
            return;
        }
        m_token.Kind = kMinus;
        break;
    default:
        if (IsDigit(c)) {
            ReadNumber(m_pos);
            return;
        }
        if (IsIdentifierStart(c)) {
            ReadIdentifier();
            return;
        }
        Fail(); // no token
    }
    // Reached only by the one-character tokens; numbers and identifiers have moved m_pos
    // themselves.
    ++m_pos;
}

void TCalcExpress::ReadNumber(int Start)
{
    const QString &s = m_expression;
    const int n = int(s.size());
    const auto digits = [&] {
        while (m_pos < n && IsDigit(s[m_pos]))
            ++m_pos;
    };
    digits();
    // Either separator, so that a formula written where "," is the decimal separator compiles.
    if (m_pos < n && (s[m_pos] == QLatin1Char('.') || s[m_pos] == QLatin1Char(','))) {
        ++m_pos;
        digits();
    }
    // A lower-case e is enough, as the text was lowered. The exponent needs a digit: 1.5e-3 is a
    // number, 2e fails.
    if (m_pos < n && s[m_pos] == QLatin1Char('e')) {
        ++m_pos;
        if (m_pos < n && (s[m_pos] == QLatin1Char('+') || s[m_pos] == QLatin1Char('-'))) ++m_pos;
        if (m_pos >= n || !IsDigit(s[m_pos])) Fail(QStringLiteral("Wrong number."));
        digits();
    }
    m_token.Kind = kNumber;
    m_token.Text = s.mid(Start, m_pos - Start);
}

void TCalcExpress::ReadIdentifier()
{
    const QString &s = m_expression;
    const int start = m_pos;
    while (m_pos < int(s.size()) && (IsIdentifierStart(s[m_pos]) || IsDigit(s[m_pos])))
        ++m_pos;
    m_token.Text = s.mid(start, m_pos - start);
    // Function names are looked up before the variables and must match whole, so a variable called
    // h cannot be reached, while sinx is an ordinary variable name.
    for (const TFunctionName &f : kFunctions)
        if (m_token.Text == QLatin1String(f.Name)) {
            m_token.Kind = f.Kind;
            return;
        }
    m_token.Kind = kVariable;
    int index = -1;
    for (int i = 0; i < int(Variables.size()) && index < 0; ++i)
        if (Variables[i].compare(m_token.Text, Qt::CaseInsensitive) == 0) index = i;
    // Nothing may be read outside the value array, so a name not listed does not compile.
    if (index < 0) Fail(QStringLiteral("Unknown variable: ") + m_token.Text);
    // From here on the token carries the variable's index as text, which AddNode turns back into a
    // number.
    m_token.Text = QString::number(index);
}

// Returns the index of the new node. Operands must have been added before, since Evaluate goes by
// the order of the list and not by Left and Right.
int TCalcExpress::AddNode(int Kind, int Left, int Right, const QString &Text)
{
    TNode node;
    node.Kind = Kind;
    node.Text = Text;
    node.Left = Left;
    node.Right = Right;
    if (Kind == kNumber) {
        QString number = Text;
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        node.Number = number.toDouble(&ok);
        if (!ok) Fail(QStringLiteral("Wrong number."));
    } else if (Kind == kVariable) {
        node.Number = Text.toInt();
    }
    m_nodes.push_back(node);
    return int(m_nodes.size()) - 1;
}

// Reads terms joined by + and -, from left to right, so 5-2-1 is 2. It ends at the end of the text
// or at a closing parenthesis, which it consumes; the caller has consumed the opening one and
// raised m_depth.
int TCalcExpress::ParseExpression()
{
    int node = ParseTerm();
    for (;;) {
        const int kind = m_token.Kind;
        if (kind == kPlus || kind == kMinus) {
            NextToken();
            const int right = ParseTerm();
            node = AddNode(kind, node, right);
        } else if (kind == kEnd) {
            return node;
        } else if (kind == kClose) {
            --m_depth;
            NextToken();
            return node;
        } else {
            // Two operands without an operator end here, as in 2x.
            Fail();
        }
    }
}

int TCalcExpress::ParseTerm()
{
    bool negate = false;
    // A sign is accepted only at the start of the formula or after an opening parenthesis: 2*(-x)
    // compiles, 2*-x does not.
    if ((m_token.Kind == kMinus || m_token.Kind == kPlus) && (m_prevKind == kEnd || m_prevKind == kOpen)) {
        negate = m_token.Kind == kMinus;
        NextToken();
    }
    int node = ParseFactor();
    while (m_token.Kind == kTimes || m_token.Kind == kDivide) {
        const int kind = m_token.Kind;
        NextToken();
        const int right = ParseFactor();
        node = AddNode(kind, node, right);
    }
    // The sign is applied to the finished term, so -x*y negates the product.
    return negate ? AddNode(kNegate, node, -1) : node;
}

int TCalcExpress::ParseFactor()
{
    int node = -1;
    const int kind = m_token.Kind;
    if (kind == kOpen) {
        // Limits the recursion, since each parenthesis, also that of a function, adds a level of
        // nested calls.
        if (++m_depth > MaxDepth) Fail(QStringLiteral("Formula nested too deeply."));
        NextToken();
        node = ParseExpression();
    } else if (kind == kNumber || kind == kVariable) {
        node = AddNode(kind, -1, -1, m_token.Text);
        NextToken();
    } else if (IsFunction(kind)) {
        NextToken();
        if (m_token.Kind != kOpen) Fail();
        if (++m_depth > MaxDepth) Fail(QStringLiteral("Formula nested too deeply."));
        NextToken();
        // The argument is parsed before AddNode runs, so its nodes stand before the function's.
        node = AddNode(kind, ParseExpression(), -1);
    } else {
        Fail();
    }
    // Powers chain to the left: a^b^c is (a^b)^c.
    while (m_token.Kind == kPower) {
        NextToken();
        const int exponent = ParseExponent();
        node = AddNode(kPower, node, exponent);
    }
    return node;
}

// Takes a single number or variable, with or without parentheses: x^(-2) compiles, x^(a+1) does
// not. The parentheses are consumed here in pairs and so do not touch m_depth.
int TCalcExpress::ParseExponent()
{
    const bool parenthesised = m_token.Kind == kOpen;
    if (parenthesised) NextToken();
    if (m_token.Kind != kNumber && m_token.Kind != kVariable) Fail();
    const int node = AddNode(m_token.Kind, -1, -1, m_token.Text);
    NextToken();
    if (parenthesised) {
        if (m_token.Kind != kClose) Fail();
        NextToken();
    }
    return node;
}

// Returns 0 when nothing is compiled. The stack belongs to the object even though the method is
// const, so two threads must not evaluate the same object at once.
double TCalcExpress::Evaluate(std::span<const double> Values) const
{
    if (m_nodes.empty()) return 0;
    // The nodes stand in postfix order: each operand is on the stack when its node comes.
    double *stack = m_stack.data();
    int top = -1;
    for (const TNode &node : m_nodes) {
        switch (node.Kind) {
        case kNumber: stack[++top] = node.Number; break;
        case kVariable: {
            const size_t index = size_t(node.Number);
            // The names were checked at compile time, but Values may be shorter; a missing value
            // counts as 0.
            stack[++top] = index < Values.size() ? Values[index] : 0.0;
            break;
        }
        // Binary operators drop the right operand and write the result over the left one: 7 and 2
        // with kMinus leave 5.
        case kPlus: --top, stack[top] += stack[top + 1]; break;
        case kMinus: --top, stack[top] -= stack[top + 1]; break;
        case kTimes: --top, stack[top] *= stack[top + 1]; break;
        case kDivide: --top, stack[top] /= stack[top + 1]; break;
        case kPower: --top, stack[top] = std::pow(stack[top], stack[top + 1]); break;
        case kNegate: stack[top] = -stack[top]; break;
        default: stack[top] = Function(node.Kind, stack[top]); break;
        }
    }
    return stack[top];
}
