/*
 * Turns a fraction into a colour by interpolating between neighbouring stops of a scale. The
 * coloured scale is one mutable table shared by the whole program, so new positions read from the
 * ini affect the next LegendColor call. The grey scale is constant.
 */
#include "mfcommon/display/fieldmap/legend_colors.h"

#include "common/ini/ini_file.h"
#include "platform/delphi/delphi_math.h"

#include <cmath>

const TLegendColors DefaultLegendColors = {{{0.0, 32, 32, 32},
                                            {0.05, 0, 0, 192},
                                            {0.2, 0, 192, 0},
                                            {0.4, 255, 255, 0},
                                            {0.6, 192, 0, 0},
                                            {1.0, 255, 255, 255},
                                            {0, 0, 0, 0},
                                            {0, 0, 0, 0}}};

const TLegendColors GreyLegendColors = {{{0.0, 32, 32, 32},
                                         {1.0, 255, 255, 255},
                                         {0, 0, 0, 0},
                                         {0, 0, 0, 0},
                                         {0, 0, 0, 0},
                                         {0, 0, 0, 0},
                                         {0, 0, 0, 0},
                                         {0, 0, 0, 0}}};

TLegendColors &LegendColorTable()
{
    static TLegendColors Table = DefaultLegendColors;
    return Table;
}

TColor LegendColor(bool Colored, double Fraction)
{
    double X = Fraction;
    if (X > 1) X = 1;
    // Written as a negation because every comparison with NaN is false, so a plain X < 0 would let
    // NaN through.
    if (!(X >= 0)) X = 0; // below 0 or not a number
    const TLegendColors &T = Colored ? LegendColorTable() : GreyLegendColors;
    for (size_t I = 1; I < T.size(); ++I) {
        // The first stop at or above X ends the interval; the search stops at position 1.0, before
        // the zero entries that pad the array.
        if (T[I].Position < X) continue;
        const TLegendColor &A = T[I - 1], &B = T[I];
        const double Span = B.Position - A.Position;
        // If stop 1 is set to 0 percent, X = 0 meets two stops at the same place; the colour of
        // the lower one is used instead of dividing by zero.
        const double F = Span == 0 ? 0 : (X - A.Position) / Span;
        // Trunc cuts towards zero. In the default scale 0.5 lies halfway between stops 0.4 and
        // 0.6: red 255 - 31 = 224, green 255 - 127 = 128, blue 0.
        auto Mix = [F](uint8_t From, uint8_t To) { return TColor(Trunc((double(To) - From) * F) + From); };
        return Mix(A.Blue, B.Blue) << 16 | Mix(A.Green, B.Green) << 8 | Mix(A.Red, B.Red);
    }
    return clBlack;
}

void ReadColorLegendRanges(const TCustomIniFile *Ini)
{
    static const char Section[] = "ColLeg";
    TLegendColors &T = LegendColorTable();
    if (!Ini || !Ini->SectionExists(QString::fromLatin1(Section))) {
        T = DefaultLegendColors;
        return;
    }
    for (int I = 1; I <= 4; ++I) {
        // A missing key falls back to its own default percent: 5, 20, 40 or 60. Only positions
        // change here, colours stay.
        const int Default = int(Round(DefaultLegendColors[size_t(I)].Position * 100));
        T[size_t(I)].Position =
            Ini->ReadInteger(QString::fromLatin1(Section), QStringLiteral("R%1").arg(I), Default) * 0.01;
    }
}

void WriteColorLegendRanges(TCustomIniFile &Ini)
{
    const TLegendColors &T = LegendColorTable();
    // Rounding keeps a product just below a whole percent from being stored one too low.
    for (int I = 1; I <= 4; ++I)
        Ini.WriteInteger(QStringLiteral("ColLeg"), QStringLiteral("R%1").arg(I),
                         int(Round(T[size_t(I)].Position * 100)));
}
