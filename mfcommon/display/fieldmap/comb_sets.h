#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"

#include <array>
#include <vector>

class TSiroComb;

// The segment sets of the field maps: rings, quadrants and the clusters of the dartboard.

// Every hexagon whose ring distance (steps between neighbours) from Start lies in Min..Max;
// empty for a start outside the layout.
TCombSet HexagonsInRingRange(const TSiroComb &Comb, int Start, int Min, int Max);
// The quadrants 1..4 (index 0..3) of the hexagons round their layout's middle, y growing
// downward; Center belongs to none, nor do hexagons in the middle square or on its lines.
std::array<TCombSet, 4> HexagonQuadrants(const TSiroComb &Comb, int Center);

// The fixed rings 1..6 and quadrants 1..4 of the dartboard and of GF1; other numbers give the
// empty set.
TCombSet DartRing(int Ring);
TCombSet GF1Ring(int Ring);
TCombSet DartQuadrant(int Quadrant);
TCombSet GF1Quadrant(int Quadrant);
// The first dartboard cluster holding the field, empty when none does.
TCombSet DartClusterOf(int Field);

// One statement of the spread of 60 dartboard values over the 241 hexagons: a copy of a
// dartboard value, the mean of hexagons, or a line of hexagons between two of them split in
// thirds or quarters.
enum TExpandStepKind { esCopy, esMean, esThirds, esQuarters };
struct TExpandStep
{
    TExpandStepKind Kind;
    std::array<int, 3> Targets; // hexagons, 0 = unused
    std::array<int, 4> Sources; // the dartboard field for esCopy, else hexagons; 0 = unused
};
// The statements in the order they run; each hexagon is the target of exactly one.
const std::vector<TExpandStep> &ExpandSteps();
// Fills Hexagons[0..240] from Dart[0..59].
void ExpandDartValues(const float *Dart, float *Hexagons);
