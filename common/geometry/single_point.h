#pragma once

// A point of the field maps. Coordinates are kept in single precision, y pointing up.
struct TSinglePoint
{
    float X = 0;
    float Y = 0;
};

inline bool operator==(const TSinglePoint &A, const TSinglePoint &B)
{
    return A.X == B.X && A.Y == B.Y;
}
