#pragma once

#include <QString>

// The maker's external ERG analyser, a vendor library bound at run time: from the absolute path
// under [Libraries] "Vexlora.dll" of the system configuration, else "libvexlora.so" from the
// system library folders. Loaded anew for every call.

inline constexpr const char *kVexloraLibraryKey = "Vexlora.dll";
inline constexpr const char *kVexloraLibraryName = "libvexlora.so";
inline constexpr const char *kVexloraEntry = "vx_AnalyseErgSet";

// Analyses the curves block by block (BlockLength samples each, TotalLength div BlockLength
// blocks) into Out, whose samples after the last whole block stay as they are. Returns the mean
// number of curves used per block, 0 when nothing was analysed (also for a BlockLength below 1,
// without a call), or the analyser's error status (-200..-1, shown to the operator). Without
// the library or its entry the operator is told, Out becomes the median of the curves and
// the number of curves in it is returned.
int RunExternalErgAnalysis(const float *const *Curves, float *Out, int Count, int BlockLength, int TotalLength);
