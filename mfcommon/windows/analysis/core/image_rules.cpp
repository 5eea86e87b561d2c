/*
 * Works out where a laser grid sits on a picture and derives eye, key and file-name parts from
 * strings. SloGridPlaceOf supplies the percentages that SloGridRect turns into pixels; the other
 * functions stand alone.
 */
#include "mfcommon/windows/analysis/core/image_rules.h"

#include "common/ini/ext_inifile.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "platform/delphi/delphi_math.h"

namespace mfwindows {

TSloGridPlace SloGridPlaceOf(const TScanRawData &Raw, const TExtInifile *SysIni)
{
    // A nonzero stored size decides for all three values; stored offsets are never mixed with
    // configured ones.
    if (Raw.SloScale != 0) return {Raw.SloScale, Raw.SloDx, Raw.SloDy};
    if (!SysIni) return {};
    const QString section = QStringLiteral("ZQSLO");
    return {SysIni->ReadInteger(section, QStringLiteral("gs"), 100),
            SysIni->ReadInteger(section, QStringLiteral("gl"), 0),
            SysIni->ReadInteger(section, QStringLiteral("gt"), 0)};
}

QRect SloGridRect(const TSloGridPlace &Place, int Left, int Top, int Right, int Bottom)
{
    const int H = Bottom - Top + 1;
    const int W = Right - Left + 1;
    const int dy = int(Round(Place.Top / 100.0 * H));
    const int dx = int(Round(Place.Left / 100.0 * W));
    // Size 50 and Left 10 on a picture 640 wide and 480 high give s = 240 and dx = 64, so left is
    // 200 + 64 = 264.
    const int s = int(Round(Place.Size / 100.0 * H));
    // Integer division cuts toward zero, as the grid was always placed.
    const int top = (H - s) / 2 + Top + dy;
    const int left = (W - s) / 2 + Left + dx;
    return QRect(left, top, s, s);
}

QString EyeOfChannelName(const QString &Name)
{
    const QString upper = Name.toUpper();
    if (upper.startsWith(u'R') || upper.startsWith(QLatin1String("OD"))) return QStringLiteral("OD");
    if (upper.startsWith(u'L') || upper.startsWith(QLatin1String("OS"))) return QStringLiteral("OS");
    return {};
}

QString InternalNormalKey(bool SloOption, bool Dartboard)
{
    return QString::fromLatin1(SloOption ? "SLO_" : "MON_") + QString::fromLatin1(Dartboard ? "DART" : "HX");
}

void SplitPictureExtension(const QString &Path, QString &Name, QString &Extension)
{
    const qsizetype dot = Path.lastIndexOf(u'.');
    // Covers both no dot (-1) and a leading dot (0), so Name is never empty for a nonempty path.
    if (dot <= 0) {
        Name = Path;
        Extension.clear();
        return;
    }
    Name = Path.left(dot);
    Extension = Path.mid(dot);
}

} // namespace mfwindows
