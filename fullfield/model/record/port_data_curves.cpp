// The curves of the current group: numbering, split lists, ranges and labels.

#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>

// Numbers the curves of the current group and answers questions about them. The group's step list
// is walked in order, and the curves of each step follow one another, so a curve number holds only
// until the steps or their channels change. Name lists, reverse lookup and split lists rest on
// this numbering, while ranges, masks and the empty test walk the steps directly. Channel and Step
// are written only when the result is true, so callers must test it first.
bool TPortData::GetCurve(int N, int &Channel, TTestSet *&Step) const
{
    const TEvalGrp *group = CurrentGroup > 0 ? GetGroup(CurrentGroup) : nullptr;
    if (!group || N < 1 || N > GetGroupCurveCount()) return false;
    int curve = 0;
    for (int k = 0; k < group->StepCount; ++k) {
        TTestSet *step = GetStep(group->StepNo[size_t(k)]);
        if (!step) continue;
        for (int i = 1; i <= step->GetCurveCount(); ++i) {
            // With two curves in the first step and three in the second, N = 4 is reached at i = 2
            // of the second step. A step number that yields no step takes up no curve number.
            if (++curve != N) continue;
            Channel = step->GetCurveChannel(i);
            Step = step;
            return true;
        }
    }
    return false;
}

int TPortData::FindCurveNo(const TTestSet *Step, int Channel) const
{
    // The inverse of GetCurve, by trying each number in turn; 0 means that the pair is not a curve
    // of the current group.
    for (int n = 1; n <= GetGroupCurveCount(); ++n) {
        int channel = 0;
        TTestSet *step = nullptr;
        if (GetCurve(n, channel, step) && step == Step && channel == Channel) return n;
    }
    return 0;
}

void TPortData::GetGroupCurveNames(QStringList &List) const
{
    constexpr int kNameWidth = 11; // channel name and its blank
    List.clear();
    for (int n = 1; n <= GetGroupCurveCount(); ++n) {
        int channel = 0;
        TTestSet *step = nullptr;
        if (!GetCurve(n, channel, step)) continue;
        // Cut after the blank is added: a name of up to 10 characters keeps its blank, a longer
        // one is cut to 11 characters and runs into the step name.
        const QString name = (step->AmplChannel[size_t(channel - 1)].Name + QLatin1Char(' ')).left(kNameWidth);
        List << name + step->ShortName.trimmed() + QLatin1Char(' ') + step->DescModifier.trimmed();
    }
}

int TPortData::FindCurveSplitSide(int Curve, int &Position) const
{
    const TEvalGrp *group = CurrentGroup > 0 ? GetGroup(CurrentGroup) : nullptr;
    if (!group) return 0;
    const int count = GetGroupCurveCount();
    for (int p = 1; p <= count; ++p) {
        // Position is overwritten during the search, so it means something only when the result is
        // 1 or 2. With three curves, left {2, 0, 0} and right {1, 0, 0}, curve 1 gives 2 at
        // position 1, and curve 3 gives 1 at the free position 2.
        Position = p;
        if (group->SplitL[size_t(p - 1)] == Curve) return 1;
        if (group->SplitR[size_t(p - 1)] == Curve) return 2;
    }
    for (int p = 1; p <= count; ++p) {
        Position = p;
        if (group->SplitL[size_t(p - 1)] == 0) return 1;
    }
    return 0;
}

void TPortData::ValidateSplitLists()
{
    TEvalGrp *group = CurrentGroup > 0 ? GetGroup(CurrentGroup) : nullptr;
    if (!group) return;
    const int count = GetGroupCurveCount();
    // Entries beyond the present curve count go first; 0 marks a free position.
    for (auto *list : {&group->SplitL, &group->SplitR})
        for (int &c : *list)
            if (c > count) c = 0;
    // Each curve keeps its first place, going by position and left before right. With left {2, 0,
    // 2} and right {0, 2, 0}, only the 2 at left position 1 stays. A curve in neither list is not
    // added here.
    for (int c = 1; c <= count; ++c) {
        bool seen = false;
        for (int p = 0; p < TEvalGrp::MaxCurves; ++p) {
            for (int *entry : {&group->SplitL[size_t(p)], &group->SplitR[size_t(p)]}) {
                if (*entry != c) continue;
                if (seen) *entry = 0;
                seen = true;
            }
        }
    }
}

void TPortData::ValidateAllSplitLists()
{
    const int current = CurrentGroup;
    for (int g = 1; g <= GetGroupCount(); ++g) {
        // ValidateSplitLists and the curve count work on CurrentGroup, so it is switched for each
        // group and put back afterwards.
        CurrentGroup = g;
        ValidateSplitLists();
    }
    CurrentGroup = current;
}

float TPortData::GetMaxChannelRange() const
{
    float range = 0;
    for (int k = 1; k <= GetGroupStepCount(); ++k) {
        const TTestSet *step = GetGroupStep(k);
        if (!step) continue;
        for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
            if (step->AmplChannel[size_t(c - 1)].Active)
                range = std::max(range, step->AmplChannel[size_t(c - 1)].Range);
    }
    return range;
}

int TPortData::GetGroupChannelMaskOr() const
{
    int mask = 0;
    for (int k = 1; k <= GetGroupStepCount(); ++k)
        if (const TTestSet *step = GetGroupStep(k)) mask |= step->GetChannelMask();
    return mask;
}

int TPortData::GetGroupChannelMaskAnd() const
{
    // Starts with all bits set so that the first step's mask passes unchanged; a group without
    // steps therefore returns all bits set, not 0.
    int mask = ~0;
    for (int k = 1; k <= GetGroupStepCount(); ++k)
        if (const TTestSet *step = GetGroupStep(k)) mask &= step->GetChannelMask();
    return mask;
}

float TPortData::GetMaxPeakToPeak() const
{
    constexpr float kFlat = 1e-9f;
    float range = 0;
    // Only channels that were recorded and can have per-channel results are looked at.
    const int channels = std::min(TechChans, int(MaxCurveChannels));
    for (int k = 1; k <= GetGroupStepCount(); ++k) {
        const TTestSet *step = GetGroupStep(k);
        if (!step) continue;
        for (int c = 1; c <= channels; ++c) {
            const float *curve = step->IsChannelActive(c) ? step->Curve(c) : nullptr;
            if (!curve || step->SampleCount() <= 0) continue;
            const auto [low, high] = std::minmax_element(curve, curve + step->SampleCount());
            range = std::max(range, *high - *low);
        }
    }
    // Never 0, so the result can serve as a divisor when scaling flat or missing curves.
    return range > 0 ? range : kFlat;
}

bool TPortData::IsGroupEmpty() const
{
    // One step with averages is enough; a group without steps counts as empty.
    for (int k = 1; k <= GetGroupStepCount(); ++k)
        if (const TTestSet *step = GetGroupStep(k); step && step->HasAverages()) return false;
    return true;
}

TCombViewAxisLabels TPortData::SetCombViewAxisLabels(const TTestSet *Step, int Channel, bool MirrorX,
                                                     bool MirrorY) const
{
    TCombViewAxisLabels labels;
    if (CheckClass != QLatin1String("ERG") || !Step) return labels;
    QString h1;
    QString h2;
    if (Step->IsChannelActive(Channel)) {
        const QString name = Step->AmplChannel[size_t(Channel - 1)].Name.toUpper();
        // The side comes from the start of the channel name, compared in upper case. An unmirrored
        // channel "R1" gets "T / I" and "N / I" as the first pair, "T / S" and "N / S" as the
        // second.
        if (name.startsWith(QLatin1Char('R')) || name.startsWith(QLatin1String("OD"))) {
            h1 = QStringLiteral("T");
            h2 = QStringLiteral("N");
        } else if (name.startsWith(QLatin1Char('L')) || name.startsWith(QLatin1String("OS"))) {
            h1 = QStringLiteral("N");
            h2 = QStringLiteral("T");
        }
        if (MirrorX) std::swap(h1, h2);
    }
    QString v1 = QStringLiteral("I");
    QString v2 = QStringLiteral("S");
    if (MirrorY) std::swap(v1, v2);
    if (!h1.isEmpty()) {
        const QString join = QStringLiteral(" / ");
        labels.First1 = h1 + join + v1;
        labels.First2 = h2 + join + v1;
        labels.Second1 = h1 + join + v2;
        labels.Second2 = h2 + join + v2;
    } else {
        // Without a known side only the first text of each pair is filled; the others stay empty.
        labels.First1 = v1;
        labels.Second1 = v2;
    }
    return labels;
}
