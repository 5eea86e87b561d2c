// Which response the simulated eye gives to a step.

#include "fullfield/recording/core/sim_stimulus.h"

#include "fullfield/model/step/step_codes.h"
#include "fullfield/recording/tests/step_fixture.h"

#include <cmath>

namespace {

class SimStimulusTest : public StepFixture
{
};

} // namespace

// Rows that share a flash program differ in channel, rate or background, so they show which of
// these picks the response: program 6 on OD at 2 Hz is a flash ERG, at 29.41 Hz flicker, and on Oz
// a flash VEP. The mini-Ganzfeld row expects light adaptation with BackLight 0.
TEST_F(SimStimulusTest, StepsGiveTheResponseOfTheirStimulus)
{
    struct TCase
    {
        const char *Name;
        int Code, FlashProgram, BackLight;
        float Rate;
        const char *Channel;
        TSimResponseKind Kind;
        double Strength; // cd.s/m2, 0 when not a flash
        bool Light;
    } cases[] = {
        {"DA 0.01", StepCode::GanzfeldFlash, 1, 0, 0.5f, "OD", TSimResponseKind::FlashErg, 0.0095, false},
        {"DA 3", StepCode::GanzfeldFlash, 6, 0, 0.1f, "OD", TSimResponseKind::FlashErg, 3, false},
        {"DA -5 dB", StepCode::GanzfeldFlash, 5, 0, 0.1f, "OD", TSimResponseKind::FlashErg, 0.95, false},
        {"LA 3", StepCode::GanzfeldFlash, 6, 1, 2, "OD", TSimResponseKind::FlashErg, 3, true},
        {"LA 30 Hz", StepCode::GanzfeldFlash, 6, 1, 29.41f, "OD", TSimResponseKind::Flicker, 3, true},
        {"mini-Ganzfeld with background", StepCode::MiniGanzfeld, 3, 0, 2, "OD", TSimResponseKind::FlashErg, 3, true},
        {"flash VEP", StepCode::GanzfeldFlash, 6, 0, 1, "Oz", TSimResponseKind::FlashVep, 3, false},
        {"PERG", StepCode::PatternReversal, 0, 0, 4, "OD", TSimResponseKind::PatternErg, 0, false},
        {"VEP", StepCode::PatternReversal, 0, 0, 2, "Oz-Fz", TSimResponseKind::PatternVep, 0, false},
        {"onset VEP", StepCode::PatternOn, 0, 0, 1, "Oz", TSimResponseKind::OnsetVep, 0, false},
        {"acoustic", StepCode::Acoustic, 0, 0, 1, "C1", TSimResponseKind::None, 0, false},
        {"electrical", StepCode::SEP5, 0, 0, 1, "C1", TSimResponseKind::None, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh step per row, so no setting carries over from the row before.
        TTestSet &step = NewStep(c.Code);
        step.FlashProgram = c.FlashProgram;
        step.BackLight = c.BackLight;
        step.SetStimRate(c.Rate);
        // Index 0 here and number 1 in SetChannelName below mean the same channel.
        step.AmplChannel[0].Active = true;
        step.SetChannelName(1, QString::fromLatin1(c.Channel));
        const TSimStimulus s = SimStimulusOf(step);
        EXPECT_EQ(s.Kind, c.Kind);
        // Rows with Strength 0 are no flashes; their Light column is not compared.
        if (c.Strength > 0) {
            // Comparing logarithms makes the tolerance relative: 0.01 log units is about 2.3 %,
            // for 0.0095 as for 3 cd.s/m2.
            EXPECT_NEAR(std::log10(s.FlashStrength), std::log10(c.Strength), 0.01);
            EXPECT_EQ(s.LightAdapted, c.Light);
        }
    }
}

TEST_F(SimStimulusTest, CheckSizeInMinutes)
{
    TTestSet &step = NewStep(StepCode::PatternReversal);
    step.PatternSecs = 900;
    // 900 seconds of arc / 60 = 15 minutes of arc.
    EXPECT_DOUBLE_EQ(SimStimulusOf(step).CheckMinutes, 15);
}
