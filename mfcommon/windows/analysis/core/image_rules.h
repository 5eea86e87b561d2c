#pragma once

#include <QRect>
#include <QString>

class TExtInifile;
class TScanRawData;

namespace mfwindows {

// Rules of the images page and the picture superposition that need no widget.

// Where the scanning-laser grid lies on a picture, in percent: the side of the square (of the
// picture's height) and the offsets from the centred place (of its width and height).
struct TSloGridPlace
{
    int Size = 100;
    int Left = 0;
    int Top = 0;
};

// The place stored with the recording; without one (a stored size of 0) the system
// configuration's [ZQSLO] gs, gl, gt (100, 0, 0 when absent or no configuration is given).
[[nodiscard]] TSloGridPlace SloGridPlaceOf(const TScanRawData &Raw, const TExtInifile *SysIni);

// The grid square on a picture whose corners are Left, Top, Right, Bottom with the height
// counted inclusively (Bottom - Top + 1). The result's width and height are the side s, so its
// right and bottom edges lie at left + s and top + s in those same coordinates.
[[nodiscard]] QRect SloGridRect(const TSloGridPlace &Place, int Left, int Top, int Right, int Bottom);

// The eye of a channel name: "OD" for names beginning with "R" or "OD", "OS" for "L" or "OS"
// (any case), else empty.
[[nodiscard]] QString EyeOfChannelName(const QString &Name);

// The key of the internal normals: "SLO_" or "MON_", then "DART" or "HX".
[[nodiscard]] QString InternalNormalKey(bool SloOption, bool Dartboard);

// A picture path split at its last "." into name and extension (with its dot); a dot at the
// first place, or none, leaves the whole path as the name.
void SplitPictureExtension(const QString &Path, QString &Name, QString &Extension);

} // namespace mfwindows
