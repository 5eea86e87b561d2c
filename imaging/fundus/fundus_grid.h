#pragma once

#include <QRect>
#include <QString>

class TCustomIniFile;

// Grid position and size in percent of the picture.
struct TGridPlacement
{
    int Top = 0;
    int Left = 0;
    int Size = 100;

    friend bool operator==(const TGridPlacement &, const TGridPlacement &) = default;
};

// The grid's rectangle over a picture of Width x Height pixels, each edge rounded.
[[nodiscard]] QRect GridRectOf(const TGridPlacement &Grid, int Width, int Height);

// A step of one of the grid buttons: one percent, without limits.
enum class TGridMove { Up, Down, Left, Right, Grow, Shrink };

// The HRA2 grid grows from its top left corner, the Visucam grid about its centre.
enum class TGridGrowth { FromCorner, AboutCentre };

[[nodiscard]] TGridPlacement MovedGrid(TGridPlacement Grid, TGridMove Move, TGridGrowth Growth);

// A frame keeps its grid in its own section of the system configuration.
[[nodiscard]] TGridPlacement ReadGridPlacement(const TCustomIniFile &Ini, const QString &Section);
void WriteGridPlacement(TCustomIniFile &Ini, const QString &Section, const TGridPlacement &Grid);
