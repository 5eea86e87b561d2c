#pragma once

// The index checks of the scan records' accessors, each raising ERangeError with the text the
// analysis windows show, and the display range guard of a channel's maximum.

namespace ScanIndex {
// "Channel Index out of range (1..<Count>) : <Channel>"
void CheckChannel(int Channel, int Count);
// "Comb Index out of range (1..<Count>) : <Segment>"
void CheckComb(int Segment, int Count);
// "Sum array index out of range (1..<Count>) : <Group>"
void CheckGroup(int Group, int Count);
// "Marker Index out of range (0..<Count - 1>) : <Marker>"
void CheckMarker(int Marker, int Count);
// The same errors raised unconditionally, for checks made inline.
[[noreturn]] void RaiseChannel(int Channel, int Count);
[[noreturn]] void RaiseComb(int Segment, int Count);
[[noreturn]] void RaiseGroup(int Group, int Count);
[[noreturn]] void RaiseMarker(int Marker, int Count);
} // namespace ScanIndex

// Max times 1.001 when Min lies within 0.1 % of it, so that a display range never collapses.
float GuardFlatMaximum(float Min, float Max);
