// The one-line stimulus description of a step.

#include "fullfield/model/step/test_set.h"

#include "common/config/general_data.h"
#include "common/convert/time_texts.h"
#include "common/geometry/comb_layout.h"
#include "common/stimdevs/stim_programs.h"
#include "common/translate/translate.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/step_codes.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Builds the description shown for a step from its stimulus code. GetStimulusDescription chooses
// the wording, leaving monitor patterns to PatternStimulusText and the G380 to GanzfeldText, and
// takes program names from fixed or loaded tables. It then appends the stimulus rate with its
// unit. Calculated steps and G380 flicker return early without that rate, and a code with no
// wording gives an empty string.
constexpr double kSecondsPerDegree = 3600;
constexpr int kLastCombLayout = 6;
constexpr int kAEPAmplitudeMask = 0xFFF;
constexpr int kAEPPulseShift = 12;
constexpr int kAEPRightBit = 1 << 25;

// The name of entry Index of a fixed table; empty outside it.
template <size_t N> QString TableName(const std::array<TStimTableEntry, N> &Table, int Index)
{
    // The index is checked here because program and location numbers come from the step's settings
    // and need not fit the table; callers then simply show no name.
    return Index >= 0 && Index < int(N) ? QString::fromLatin1(Table[size_t(Index)].Name) : QString();
}

QString AngleText(double Degrees)
{
    return AngleToDegMinText(float(Degrees));
}

} // namespace

// PatternSecs is in arc seconds, so 1800 gives 0.5 degrees. The divisor is a double, which keeps
// the fraction.
QString TTestSet::GetCheckSizeText() const
{
    return AngleText(PatternSecs / kSecondsPerDegree);
}

// Starts with its own separator, so callers append it directly to a program name. A BackLight
// outside the list adds no name.
QString TTestSet::GetBackLightSuffix() const
{
    QString text = QStringLiteral(", ");
    if (FixType != 0) text += QStringLiteral("Fix On, ");
    if (BackLight >= 0 && BackLight < BackLightNames.size()) text += BackLightNames.at(BackLight);
    return text;
}

QString TTestSet::PatternStimulusText() const
{
    const QString size = GetCheckSizeText();
    const QString location = TableName(PatternLocationTable, PatternLocation);
    switch (StimCode()) {
    case StepCode::PatternReversal:
        if (CBFixDimEnbl) {
            const QString checks = QString::number(2 * qint64(CBFixDim)); // a file may hold any int
            // CBFixDim counts the checks in half the screen height, hence the doubled number in
            // the text. With 8 checks, a half height of 120 and a distance of 1000, the text says
            // 16x16 and the angle is atan(120 / 8000), about 0.86 degrees. Using atan2 means a
            // CBFixDim of 0 gives 90 degrees, not a division by zero.
            const double degrees = std::atan2(double(HalfHeight), double(Distance) * CBFixDim) * 180 / std::numbers::pi;
            return QStringLiteral("Mon. Patt. Rev. ") + checks + QLatin1Char('x') + checks + QStringLiteral(", ") +
                   AngleText(degrees);
        }
        return QStringLiteral("Mon. Patt. Rev., ") + size + QLatin1Char(' ') + location;
    case StepCode::PatternFlash: return QStringLiteral("Mon. Flash ") + size + QLatin1Char(' ') + location;
    case StepCode::PatternOn: return QStringLiteral("Mon. Patt. On ") + size + QLatin1Char(' ') + location;
    case StepCode::PatternOff: return QStringLiteral("Mon. Patt. Off ") + size + QLatin1Char(' ') + location;
    case StepCode::DartboardOn: return QStringLiteral("Mon. Patt. On DB ") + size + QLatin1Char(' ') + location;
    case StepCode::DartboardOff: return QStringLiteral("Mon. Patt. Off DB ") + size + QLatin1Char(' ') + location;
    case StepCode::SequenceStim: return QStringLiteral("Mon. Seq. Stim., ") + size;
    case StepCode::DartboardReversal: return QStringLiteral("Mon. Dartb.");
    case StepCode::DartboardFlash: return QStringLiteral("Mon. Flash DB ");
    default: return QString();
    }
}

// Flicker has no case here because GetStimulusDescription returns before calling this for that
// mode.
QString TTestSet::GanzfeldText() const
{
    switch (G380Mode) {
    case G380StepMode::FullColour:
        if (FullColFlash == 2) return QStringLiteral("GF Two Colors");
        return FullColFlash == 1 ? QStringLiteral("GF Fullcol. On/Off") : QStringLiteral("GF Fullcol. Flash");
    case G380StepMode::MultiFlash: return QStringLiteral("GF Multi flash");
    case G380StepMode::LILS: return QStringLiteral("GF LILS");
    case G380StepMode::MultiStep: return QStringLiteral("GF Multistep");
    default: {
        // Only the device knows the names of its programs.
        const TG380Ctrl *ganzfeld = m_owner ? m_owner->GanzfeldCtrl : nullptr;
        // Without an owner or its device the text is just the prefix, which is still non-empty, so
        // the caller adds the rate.
        return QStringLiteral("GF ") + (ganzfeld ? ganzfeld->DescribeFlash(uint32_t(FlashProgram)) : QString());
    }
    }
}

QString TTestSet::GetStimulusDescription() const
{
    if (IsCalculated) return QStringLiteral("Calculated");
    const int code = StimCode();
    // Tested before the switch because flicker shows FlickerFreq, not the step's stimulus rate,
    // and must skip the rate added at the end.
    if (code == StepCode::G380 && G380Mode == G380StepMode::Flicker)
        return QStringLiteral("Flimmer %1Hz").arg(FlickerFreq);

    const TProgramNameTables &tables = ProgramNameTables();
    // A negative Contrast means there is none to show, while 0 is shown as 0%. The text is used
    // for the monitor patterns below and ignored for other codes.
    const QString contrast =
        Contrast >= 0 ? QStringLiteral(", Ctr:") + QString::number(Contrast) + QLatin1Char('%') : QString();
    QString text;
    switch (code) {
    case StepCode::PatternReversal:
    case StepCode::PatternFlash:
    case StepCode::PatternOn:
    case StepCode::PatternOff:
    case StepCode::DartboardOn:
    case StepCode::DartboardOff:
    case StepCode::SequenceStim:
    case StepCode::DartboardReversal:
    // The contrast follows the whole pattern text and precedes the rate, as in "Mon. Dartb.,
    // Ctr:90% 2rps".
    case StepCode::DartboardFlash: text = PatternStimulusText() + contrast; break;
    case StepCode::FlashGoggles: text = QStringLiteral("Zirar Edoviri ") + tables.FlashGoggle.Name(FlashProgram); break;
    case StepCode::GanzfeldIntensity:
        text = QStringLiteral("GF  ") + TableName(GanzfeldIntensityTable, FlashProgram) + GetBackLightSuffix();
        break;
    case StepCode::MiniGanzfeld:
        text = QStringLiteral("MGF ") + TableName(MiniGanzfeldTable, FlashProgram) + GetBackLightSuffix();
        break;
    case StepCode::GanzfeldFlash:
        text = QStringLiteral("GF ") + TableName(GanzfeldFlashTable, FlashProgram) + GetBackLightSuffix();
        break;
    case StepCode::HighFlashGanzfeld:
        text = QStringLiteral("GF ") + tables.HighFlash.Name(FlashProgram) + GetBackLightSuffix();
        break;
    case StepCode::G380: text = GanzfeldText(); break;
    case StepCode::Nidlux:
        // The low byte alone selects the mode, so 0x0201 still counts as 1 and adds On/Off.
        text = QStringLiteral("Nidlux") + ((NidluxSettings.Mode & 0xFF) == 1 ? QStringLiteral(" On/Off") : QString());
        break;
    case StepCode::ExternalFirst:
    case StepCode::ExternalFirst + 1:
    case StepCode::ExternalOutput: text = QStringLiteral("Extrn.Trigg."); break;
    case StepCode::HandFlash: text = QStringLiteral("HH Flash ") + tables.HandFlash.Name(FlashProgram); break;
    case StepCode::HandPattern:
        text = QStringLiteral("Pattern HH ") + QString::number(HPFInt) + QStringLiteral("cd/m2, ") + GetCheckSizeText();
        break;
    case StepCode::AcousticOld: text = QStringLiteral("AEP n/a"); break;
    case StepCode::Acoustic: {
        // Program packs two 12-bit numbers and a side flag: bits 0 to 11 hold the noise, bits 12
        // to 23 the signal, and bit 25 set means right. For example, 327720 is 80 * 4096 + 40, so
        // noise 40, signal 80, left.
        const int noise = AEPSettings.Program & kAEPAmplitudeMask;
        const int pulse = (AEPSettings.Program >> kAEPPulseShift) & kAEPAmplitudeMask;
        const QString side = (AEPSettings.Program & kAEPRightBit) ? QStringLiteral("Right") : QStringLiteral("Left");
        // The side is the one part passed through TranslateText; the rest of the wording is fixed.
        text = QStringLiteral("AEP/A Noise :") + QString::number(noise) + QStringLiteral(" Signal:") +
               QString::number(pulse) + QStringLiteral(", ") + TranslateText(side);
        break;
    }
    case StepCode::SEP5: text = m_sep5->GetSummary(); break;
    case StepCode::SEP100: text = m_sep100->GetSummary(); break;
    case StepCode::DartboardMovie:
        text = QStringLiteral("Mon. Movie DB ") + TableName(MovieModeTable, FlashProgram);
        break;
    case StepCode::FocalSpot: {
        // SpotRes is an index into the layouts, and the text shows that layout's segment count
        // instead. Clamping to 0..6 keeps a stray setting inside the table.
        const int segments = CombLayouts[size_t(std::clamp(int(SpotRes), 0, kLastCombLayout))].Count;
        text = QStringLiteral("Focal Spot at Seg. %1, Res=%2, Dist=%3").arg(Spot).arg(segments).arg(SpotDist);
        break;
    }
    case StepCode::FreeSpot: text = QStringLiteral("Free stimulus spot"); break;
    case StepCode::MiniGanzfeld2: text = QStringLiteral("MGF ") + tables.MGF2.Name(FlashProgram); break;
    case StepCode::GoggleEyeLevel:
    case StepCode::GoggleEyeLevel2: text = TableName(GoggleEyeLevelTable, FlashProgram); break;
    case StepCode::Led:
        // The same LED code stands for different program tables depending on the configured
        // acquisition unit, so a step's text can change with the configuration. Just the USB
        // logger branch names a side.
        if (GeneralData().AduKind == TAduKind::UsbLogger) {
            static const char *const sides[] = {"LED FL. ", "LED FL. R ", "LED FL. L ", "LED FL. R/L "};
            const QString side =
                PatternLocation >= 0 && PatternLocation <= 3 ? QString::fromLatin1(sides[PatternLocation]) : QString();
            text = side + tables.Led.Name(FlashProgram);
        } else {
            text = QStringLiteral("LED4W ") + tables.LedSystem.Name(FlashProgram);
        }
        break;
    default: break;
    }
    // Stops before the rate is added, so a code without wording does not show up as a bare
    // frequency.
    if (text.isEmpty()) return text;
    // Reversing patterns are counted in reversals per second, the other stimuli in hertz. The
    // format keeps up to three decimals and drops trailing zeros: 7.142857 becomes 7.143Hz, and 2
    // becomes 2Hz.
    const QString unit = code == StepCode::PatternReversal || code == StepCode::DartboardReversal
                             ? QStringLiteral("rps")
                             : QStringLiteral("Hz");
    return text + QLatin1Char(' ') + FormatFloat(QStringLiteral("0.###"), StimRate()) + unit;
}
