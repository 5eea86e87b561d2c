/*
 * Derives the simulated eye's stimulus and the amplifier band from a step. The stimulus code picks
 * the path: pattern codes return as soon as their kind is set, flash codes go on to strength,
 * light adaptation and kind, and other codes return with the default kind. Names and active
 * channels decide between a cortical and a retinal response for reversal and flash codes.
 */
#include "fullfield/recording/core/sim_stimulus.h"

#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double kStandardFlash = 3; // cd.s/m2 at 0 dB

bool IsCortical(const TTestSet &Step)
{
    // "VEP" counts anywhere in a text, the electrode names only as whole words: "Oz-Fz" matches,
    // "Foz" does not.
    static const QRegularExpression cortical(QStringLiteral("VEP|\\bO[z12]\\b|\\bCz\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList texts{Step.ShortName, Step.DescModifier};
    // The name of an inactive channel has no influence on the result.
    for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
        if (Step.IsChannelActive(c)) texts.append(Step.AmplChannel[size_t(c - 1)].Name);
    for (const QString &t : texts)
        if (cortical.match(t).hasMatch()) return true;
    return false;
}

double FlashStrength(const QString &Description)
{
    static const QRegularExpression db(QStringLiteral("([-+]?)\\s*(\\d+(?:[.,]\\d+)?)\\s*d[bB]"));
    const auto m = db.match(Description);
    if (!m.hasMatch()) return kStandardFlash;
    double value = QString(m.captured(2)).replace(u',', u'.').toDouble();
    if (m.captured(1) == QStringLiteral("-")) value = -value;
    // Ten dB are a factor of ten: "-10 dB" gives 0.3 and "10 dB" gives 30.
    return kStandardFlash * std::pow(10.0, value / 10);
}

} // namespace

TSimStimulus SimStimulusOf(const TTestSet &Step)
{
    TSimStimulus s;
    // Set before the switch so that each early return carries it too; 3600 gives 60.
    s.CheckMinutes = Step.PatternSecs / 60.0;
    switch (Step.StimCode()) {
    case StepCode::PatternReversal:
    case StepCode::DartboardReversal:
    case StepCode::HandPattern:
        s.Kind = IsCortical(Step) ? TSimResponseKind::PatternVep : TSimResponseKind::PatternErg;
        return s;
    case StepCode::PatternOn:
    case StepCode::PatternOff:
    case StepCode::DartboardOn:
    case StepCode::DartboardOff: s.Kind = TSimResponseKind::OnsetVep; return s;
    case StepCode::PatternFlash:
    case StepCode::DartboardFlash:
    case StepCode::FlashGoggles:
    case StepCode::GanzfeldIntensity:
    case StepCode::MiniGanzfeld:
    case StepCode::GanzfeldFlash:
    case StepCode::HighFlashGanzfeld:
    case StepCode::G380:
    case StepCode::Nidlux:
    case StepCode::HandFlash:
    case StepCode::MiniGanzfeld2:
    case StepCode::GoggleEyeLevel:
    case StepCode::Led:
    // The flash codes leave the switch here and continue below.
    case StepCode::GoggleEyeLevel2: break;
    default: return s;
    }
    const QString description = Step.GetStimulusDescription();
    s.FlashStrength = FlashStrength(description);
    s.LightAdapted = Step.BackLight > 0 || description.contains(QStringLiteral("Backgr"), Qt::CaseInsensitive);
    // The cortical test comes before the rate, so a 30 Hz flash on a step named "VEP" is a
    // FlashVep, not a flicker. A rate of exactly 15 still gives a FlashErg.
    if (IsCortical(Step))
        s.Kind = TSimResponseKind::FlashVep;
    else if (Step.StimRate() > 15)
        s.Kind = TSimResponseKind::Flicker;
    else
        s.Kind = TSimResponseKind::FlashErg;
    return s;
}

TSimBand SimBandOf(const TTestSet &Step, int Channel)
{
    // A channel outside the array gets a default band instead of an invalid index.
    if (Channel < 1 || Channel > TTestSet::MaxAmplChannels) return {};
    const TAmplChannel &amplifier = Step.AmplChannel[size_t(Channel - 1)];
    return {double(amplifier.HPass), double(amplifier.LPass)};
}
