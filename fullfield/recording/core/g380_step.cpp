// The Ganzfeld G380 programmed in the mode of a step.

#include "fullfield/recording/core/g380_step.h"

#include "common/ini/ext_inifile.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"

#include <algorithm>

namespace {
constexpr int kForceBit = 0x200;
// Offsets of the sets of seven colours in the full-colour table.
constexpr int kFullColourBackground = 2, kFullColourFlash = 9, kFullColourBackground2 = 16, kFullColourFlash2 = 23;
} // namespace

TG380FlickerSettings G380FlickerOf(const TTestSet &Step)
{
    TG380FlickerSettings settings;
    settings.Frequency = Step.FlickerFreq;
    // The loop runs over the size of Values, so Texts and the step's FlickerT and FlickerC must be
    // at least as long.
    for (size_t i = 0; i < settings.Values.size(); ++i) {
        settings.Values[i] = Step.FlickerT[i];
        settings.Texts[i] = Step.FlickerC[i];
    }
    return settings;
}

TG380FullColourTable G380FullColourOf(const TTestSet &Step)
{
    TG380FullColourTable table;
    table.Values[0] = Step.FullColFlash;
    table.Values[1] = Step.FullColPulse;
    // Entries 0 and 1 hold flash and pulse; four blocks of seven follow, from 2, 9, 16 and 23.
    // Colour index 3 therefore lands in entries 5, 12, 19 and 26. An eighth colour would run into
    // the next block, and the other three arrays must be as long as FullColBG.
    for (size_t c = 0; c < Step.FullColBG.size(); ++c) {
        table.Values[kFullColourBackground + c] = Step.FullColBG[c];
        table.Values[kFullColourFlash + c] = Step.FullColFL[c];
        table.Values[kFullColourBackground2 + c] = Step.FullColBG2[c];
        table.Values[kFullColourFlash2 + c] = Step.FullColFL2[c];
    }
    return table;
}

TG380MultiflashTable G380MultiflashOf(const TTestSet &Step)
{
    TG380MultiflashTable table;
    for (size_t i = 0; i < table.Entries.size(); ++i) {
        table.Entries[i].Enabled = Step.MultiFlashUsed[i];
        // A negative signed word keeps its bit pattern as unsigned, so the top bit that marks a
        // xenon flash survives.
        table.Entries[i].FlashWord = uint32_t(Step.MultiFlashProg[i]);
        table.Entries[i].Interval = uint32_t(Step.MultiFlashDist[i]);
    }
    return table;
}

TG380LILSSettings G380LILSOf(const TTestSet &Step)
{
    TG380LILSSettings settings;
    settings.FlashWord = uint32_t(Step.LILSColor);
    settings.Intensity = Step.LILSLuminance;
    settings.Duration = Step.LILSDuration;
    settings.Flag = Step.LILSFix ? 1 : 0;
    return settings;
}

TG380MultistepTable G380MultistepOf(const TTestSet &Step)
{
    TG380MultistepTable table;
    // The count is limited to what the table holds, but the loop below fills every entry,
    // including those past StepCount.
    table.StepCount = std::clamp(Step.MStepCount, 0, int(table.Steps.size()));
    for (size_t i = 0; i < table.Steps.size(); ++i) {
        const TMultiStep &from = Step.MStep[i];
        TG380MultistepStep &to = table.Steps[i];
        // Only the first character of the colour counts, and an empty text becomes white, so
        // Letter is set even for an unused step.
        to.Letter = from.Colour.isEmpty() ? 'W' : from.Colour.at(0).toLatin1();
        to.Intensity = uint32_t(from.Luminance);
        to.Code = from.Log ? 1 : 0;
        to.Value = uint32_t(from.Duration);
    }
    return table;
}

bool ProgramG380StepMode(TG380Ctrl &Ganzfeld, const TTestSet &Step, bool Force)
{
    // Any other stimulus leaves before the device is touched, so false can also mean that nothing
    // was sent.
    if (Step.StimCode() != StepCode::G380) return false;
    const bool force = Force || (Step.FlashProgram & kForceBit) != 0;
    switch (Step.G380Mode) {
    case G380StepMode::Flicker: return Ganzfeld.ProgramFlicker(G380FlickerOf(Step), force, false);
    case G380StepMode::FullColour: return Ganzfeld.ProgramFullColour(G380FullColourOf(Step), force, false);
    // The multi-flash mode sends the step's flash word along with the table, unchanged, and passes
    // the force request separately.
    case G380StepMode::MultiFlash:
        return Ganzfeld.ProgramMultiflash(uint32_t(Step.FlashProgram), G380MultiflashOf(Step), force, false);
    case G380StepMode::LILS: return Ganzfeld.ProgramLILS(G380LILSOf(Step), force, false);
    case G380StepMode::MultiStep: return Ganzfeld.ProgramMultistep(G380MultistepOf(Step), force, false);
    default:
        // ProgramFlash gets no force argument, so the request goes into the word: 0x1000 with
        // Force becomes 0x1200. A bit that is already set stays as it is.
        return Ganzfeld.ProgramFlash(uint32_t(Step.FlashProgram) | (force ? uint32_t(kForceBit) : 0), Step.FlashOnTime);
    }
}

std::optional<TG380Notice> G380UltravioletNotice(const TG380Ctrl &Ganzfeld)
{
    // Connection and ultraviolet use are tested first, so the message about missing UV LEDs
    // appears only when the setting really asks for ultraviolet.
    if (!Ganzfeld.IsConnected() || !Ganzfeld.UsesUVLight()) return std::nullopt;
    if (!Ganzfeld.HasUVLed())
        return TG380Notice{QStringLiteral("Notification"),
                           QStringLiteral("Your GF G380 does not support this UV program!"), clGreen};
    const QString warning = QStringLiteral("UV Light is on - please use glasses!");
    // Without a configuration file the built-in English warning is shown; with one, the same text
    // is the default for the entry.
    const TExtInifile *ini = Ganzfeld.LedConfig().File();
    return TG380Notice{
        QString(), ini ? ini->ReadString(QStringLiteral("Messages"), QStringLiteral("UV"), warning) : warning, clRed};
}
