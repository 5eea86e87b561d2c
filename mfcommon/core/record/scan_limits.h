#pragma once

// The capacities of a multifocal recording and its analysis.
inline constexpr int kScanChannels = 6;   // recorded channels 1..6
inline constexpr int kAmplChannels = 8;   // channel records 1..8
inline constexpr int kScanSegments = 241; // segment buffers per channel, whatever the resolution
inline constexpr int kScanGroups = 24;
inline constexpr int kScanMarkers = 4;
inline constexpr int kScanKinds = 20; // analysis kinds 0..19
inline constexpr int kKindOff = 19;
inline constexpr int kProcessingSteps = 12;
inline constexpr int kMainsTables = 4;
