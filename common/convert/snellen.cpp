#include "common/convert/snellen.h"

#include <array>

namespace {

struct TSnellenRow
{
    float Limit;
    const char *Text;
};

// Limits are compared in single precision, so that an acuity stored as 0.63 or 0.39 reaches
// its own row.
constexpr std::array<TSnellenRow, 15> kRows{{
    {2.5f, "<6/3"},
    {1.99f, "6/3"},
    {1.58f, "6/3.75"},
    {1.25f, "6/4.8"},
    {1.0f, "6/6"},
    {0.79f, "6/7.5"},
    {0.63f, "6/10"},
    {0.5f, "6/12"},
    {0.39f, "6/15"},
    {0.316f, "6/20"},
    {0.25f, "6/24"},
    {0.199f, "6/30"},
    {0.158f, "6/38"},
    {0.125f, "6/48"},
    {0.1f, "6/60"},
}};

} // namespace

QString AcuityToSnellen(float Acuity)
{
    for (const TSnellenRow &row : kRows)
        if (Acuity >= row.Limit) return QString::fromLatin1(row.Text);
    return QStringLiteral(">6/60");
}
