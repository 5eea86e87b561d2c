/*
 * Works out the text, geometry and plot range for showing a step's stimulus over a picture,
 * without drawing anything. The text follows from the stimulus code and the fixation fields, the
 * rectangle from percentages of the picture. The functions share no state and need no order of
 * calls.
 */
#include "fullfield/recording/core/fundus_overlay.h"

#include "fullfield/model/step/test_set.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kFlatRange = 1e-9;

// The fixation position in hundredths, padded with blanks as the original's "%03d" did.
QString FixationPosition(const TTestSet &Step)
{
    return Format(QStringLiteral("%03d/%03d"),
                  {int(Round(double(Step.FixPosX) * 100)), int(Round(double(Step.FixPosY) * 100))});
}
} // namespace

QString StepVariantText(const TTestSet &Step)
{
    switch (Step.StimCode()) {
    case kSpotHexagonCode: {
        const int count = ResToCombCount(Step.SpotRes);
        QString text = QStringLiteral("Hex") + QString::number(count);
        // FixComb counts from 1; a smaller value means fixation by position. The centre is the
        // middle number, 31 of 61 hexagons.
        if (Step.FixComb < 1)
            text += QStringLiteral(" Fix@Pos ") + FixationPosition(Step);
        else if (Step.FixComb == (count + 1) / 2)
            text += QStringLiteral(" Fix. central");
        else
            text += QStringLiteral(" Fix@Comb ") + QString::number(Step.FixComb);
        return text;
    }
    case kFreeSpotCode: return QStringLiteral("Free Fix@Pos ") + FixationPosition(Step);
    default: return {};
    }
}

QRect OverlayRectIn(const QRect &Image, int Size, int Left, int Top)
{
    const int W = Image.width();
    const int H = Image.height();
    const int w = int(Round(double(Size) * W / 100));
    const int h = int(Round(double(Size) * H / 100));
    // On an 800 by 600 picture at 0,0 with Size 50 and Left 10, w is 400 and left is 80 + 200 =
    // 280.
    const int left = Image.left() + int(Round(double(Left) * W / 100)) + (W - w) / 2;
    const int top = Image.top() + int(Round(double(Top) * H / 100)) + (H - h) / 2;
    return QRect(left, top, w, h);
}

void FitOverlayPlotRange(float Min, float &Max)
{
    if (double(Max) - double(Min) >= kFlatRange) return;
    // At a Min of 1 the sum rounds back to 1 as a float, so the check below has to step up.
    Max = float(double(Min) + kFlatRange);
    // Far from zero 1e-9 is below the float's resolution; the view needs Max above Min.
    if (!(Max > Min)) Max = std::nextafter(Min, std::numeric_limits<float>::infinity());
}
