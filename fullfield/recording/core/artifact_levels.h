#pragma once

#include <QString>

// The amplitude limit of the artifact rejection in volts: ArtLvl itself with an absolute level,
// else that fraction of the channel's input range; +infinity (no rejection) for a relative
// level of 1 or more.
float ArtifactLimit(bool ArtAbs, float ArtLvl, float Range);

// "Artif. detection level: " and the level: volts with an SI prefix, "OFF", or a percentage.
QString ArtifactLevelText(bool ArtAbs, float ArtLvl);
