/*
 * Turns a value-over-parameter definition into plain plot data: the normal band, an optional mean
 * line, one line per sequence, the value axis and the parameter labels. Every plotted value also
 * widens a running minimum and maximum, and the axis and the labels are derived from that range
 * last, once all lines are complete. Measured values come through the Variable callback; band and
 * mean come from the definition.
 */
#include "fullfield/recording/core/vop_diagram.h"

#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "fullfield/model/record/eval_grp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kAxisParts = 5;
} // namespace

TVoPDiagram ComputeVoPDiagram(const QString &Name, const TVoPDef &Def, const TCurveVariable &Variable)
{
    TVoPDiagram d;
    d.Title = Name;
    const double valueScale = std::pow(10.0, Def.VExp);
    d.LeftTitle = QString(GetSIPrefixChar(valueScale)) + Def.VUnit;
    d.BottomTitle = QString(GetSIPrefixChar(std::pow(10.0, Def.PExp))) + Def.PUnit;
    const int p = std::clamp(Def.ParCnt, 0, int(Def.Params.size()));
    d.XMax = p + 1;

    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -minimum;
    const auto take = [&](double Y) {
        minimum = std::min(minimum, Y);
        maximum = std::max(maximum, Y);
    };
    for (int i = 1; i <= p; ++i) {
        const TVoPDef::TParam &param = Def.Params[size_t(i - 1)];
        d.Minimum.push_back({double(i), double(param.VMin)});
        d.Maximum.push_back({double(i), double(param.VMax)});
        take(param.VMin);
        take(param.VMax);
    }
    // A zero mean at the first position means the definition has no mean line at all.
    d.HasMean = p > 0 && Def.Params.front().Mean != 0;
    if (d.HasMean) {
        d.Mean.Title = QStringLiteral("Mean");
        d.Mean.Color = clRed;
        for (int i = 1; i <= p; ++i) {
            const double mean = Def.Params[size_t(i - 1)].Mean;
            d.Mean.Points.push_back({double(i), mean});
            take(mean);
        }
    }
    for (int s = 0; s < std::max(Def.SerCnt, 0); ++s) {
        TVoPLine line;
        // The numbering starts at -1: the first sequence reads "Sequence -1".
        line.Title = QStringLiteral("Sequence ") + QString::number(s - 1);
        line.Color = s % 2 == 1 ? clBlue : clGreen;
        for (int i = 1; i <= p; ++i) {
            // The stride is the unclamped ParCnt, as the entries lie sequence after sequence: with
            // ParCnt = 4, s = 1 and i = 3 read entry 6. A short Series just ends the line early.
            const size_t entry = size_t(s) * size_t(Def.ParCnt) + size_t(i - 1);
            if (entry >= Def.Series.size()) break;
            const TVoPDef::TSeriesEntry &e = Def.Series[entry];
            // Only measured values are scaled: with VExp = -6, 0.000012 is plotted as 12. Band and
            // mean are plotted as stored.
            const double y = double(Variable ? Variable(e.Curve, e.Value) : 0.0f) / valueScale;
            line.Points.push_back({double(i), y});
            take(y);
        }
        d.Sequences.push_back(std::move(line));
    }
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) return d;

    // Values from 10 to 60 give h = 10, so the axis runs from 0 to 70.
    double h = (maximum - minimum) / kAxisParts;
    // One value alone still needs an axis of some height around it.
    if (!(h > 0)) h = (maximum != 0 ? std::fabs(maximum) : 1.0) / kAxisParts;
    d.HasRange = true;
    d.YStep = NiceStepSize(kAxisParts, float(maximum - minimum));
    if (!(d.YStep > 0)) d.YStep = h;
    d.YMin = minimum - h;
    d.YMax = maximum + h;
    for (int i = 1; i <= p; ++i)
        d.Labels.push_back({double(i), d.YMin + h / 3, FloatToText2(Def.Params[size_t(i - 1)].Para)});
    return d;
}
