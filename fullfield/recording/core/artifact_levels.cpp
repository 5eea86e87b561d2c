/*
 * Reads the pair ArtAbs and ArtLvl in two ways, as a voltage limit and as a caption. With ArtAbs
 * the level is in volts, otherwise it is a fraction of the input range.
 */
#include "fullfield/recording/core/artifact_levels.h"

#include "common/convert/si_text.h"
#include "common/translate/translate.h"
#include "platform/delphi/delphi_math.h"

#include <limits>

namespace {
constexpr int kLevelDigits = 3;
constexpr int kPercentOff = 100;
} // namespace

float ArtifactLimit(bool ArtAbs, float ArtLvl, float Range)
{
    if (ArtAbs) return ArtLvl;
    if (ArtLvl >= 1) return std::numeric_limits<float>::infinity();
    // A level of 0.5 on a range of 0.01 V gives 0.005 V.
    return float(double(ArtLvl) * Range);
}

QString ArtifactLevelText(bool ArtAbs, float ArtLvl)
{
    QString level;
    if (ArtAbs) {
        level = FormatValueWithUnit(kLevelDigits, QStringLiteral("V"), ArtLvl);
    } else {
        // Rounding, not truncation: 0.95 stored as a float lies slightly below 95 per cent and
        // would otherwise read 94%.
        const int64_t percent = Round(double(ArtLvl) * 100);
        level =
            percent == kPercentOff ? TranslateText(QStringLiteral("OFF")) : QString::number(percent) + QLatin1Char('%');
    }
    return TranslateText(QStringLiteral("Artif. detection level")) + QStringLiteral(": ") + level;
}
