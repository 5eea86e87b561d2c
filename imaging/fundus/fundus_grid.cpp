/*
 * Does the arithmetic of the grid placement and its storage, without any state of its own: callers
 * pass a placement in and get a changed one, a pixel rectangle or a stored one back.
 */
#include "imaging/fundus/fundus_grid.h"

#include "common/ini/ini_file.h"
#include "platform/delphi/delphi_math.h"

namespace {
// These keys are shared by reading and writing; a changed name would make placements already
// stored fall back to the defaults.
const QString kTop = QStringLiteral("gt");
const QString kLeft = QStringLiteral("gl");
const QString kSize = QStringLiteral("gs");
} // namespace

QRect GridRectOf(const TGridPlacement &Grid, int Width, int Height)
{
    // Size scales width and height separately, so the grid takes the proportions of the area: Left
    // 20, Top 10, Size 50 over 640 x 480 gives x 128, y 48, width 320, height 240.
    return QRect(int(Round(Grid.Left / 100.0 * Width)), int(Round(Grid.Top / 100.0 * Height)),
                 int(Round(Grid.Size / 100.0 * Width)), int(Round(Grid.Size / 100.0 * Height)));
}

TGridPlacement MovedGrid(TGridPlacement Grid, TGridMove Move, TGridGrowth Growth)
{
    // About the centre, Size changes by 2 and the corner by 1, which keeps the middle: 0 and 100
    // grow to -1 and 102, with the middle still at 50.
    const int corner = Growth == TGridGrowth::AboutCentre ? 1 : 0;
    switch (Move) {
    case TGridMove::Up: --Grid.Top; break;
    case TGridMove::Down: ++Grid.Top; break;
    case TGridMove::Left: --Grid.Left; break;
    case TGridMove::Right: ++Grid.Left; break;
    case TGridMove::Grow:
        Grid.Top -= corner;
        Grid.Left -= corner;
        Grid.Size += 1 + corner;
        break;
    case TGridMove::Shrink:
        Grid.Top += corner;
        Grid.Left += corner;
        Grid.Size -= 1 + corner;
        break;
    }
    return Grid;
}

TGridPlacement ReadGridPlacement(const TCustomIniFile &Ini, const QString &Section)
{
    // Each key falls back by itself, so a section with one value missing keeps the other two.
    const TGridPlacement defaults;
    return TGridPlacement{Ini.ReadInteger(Section, kTop, defaults.Top), Ini.ReadInteger(Section, kLeft, defaults.Left),
                          Ini.ReadInteger(Section, kSize, defaults.Size)};
}

void WriteGridPlacement(TCustomIniFile &Ini, const QString &Section, const TGridPlacement &Grid)
{
    Ini.WriteInteger(Section, kTop, Grid.Top);
    Ini.WriteInteger(Section, kLeft, Grid.Left);
    Ini.WriteInteger(Section, kSize, Grid.Size);
}
