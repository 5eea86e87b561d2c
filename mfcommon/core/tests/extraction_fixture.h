#pragma once

// Modes set as the acquisition sets them, and channels recorded under the display rule: the
// segment at run step T shows sequence position (T + shift) mod L, and its wave starts at the
// first sample of every step whose position holds 1.

#include "mfcommon/core/tests/modes_fixture.h"

#include <gtest/gtest.h>

#include <vector>

class ExtractionFixture : public ModesFixture
{
protected:
    void SetUp() override
    {
        ModesFixture::SetUp();
        Gen().BuildModeList(Ini(), 75, -1);
    }

    // The mode as the acquisition selects it, samples per frame given.
    TMfMode ModeOf(const QString &Name, int Segments, double Rate, int SamplesPerFrame = 8)
    {
        const int index = Gen().IndexOfModeName(Name);
        EXPECT_EQ(Gen().GetModeName(index), Name);
        Gen().SetMode(index, Segments, Rate);
        Gen().SetModeSamplesPerFrame(kCurrentMode, SamplesPerFrame);
        return Gen().CurrentMode();
    }

    // Samples of a whole run plus one second, as the raw data holds them.
    static int RunLength(const TMfMode &Mode) { return Mode.RunSteps * Mode.SamplesPerStep + 1000; }

    static bool Shows(const TMfMode &Mode, int Segment, long long Step)
    {
        const int l = Mode.SeqLen;
        const long long pos = ((Step + Mode.Shifts[size_t(Segment - 1)]) % l + l) % l;
        return Mode.SeqBit(int(pos)) == 1;
    }

    // Waves[s - 1] is segment s's response to one step shown as 1.
    static std::vector<float> DisplayRuleRecording(const TMfMode &Mode, const std::vector<std::vector<float>> &Waves)
    {
        std::vector<float> data(size_t(RunLength(Mode)), 0.0f);
        for (int step = 0; step < Mode.RunSteps; ++step) {
            const size_t at = size_t(step) * size_t(Mode.SamplesPerStep);
            for (int s = 1; s <= int(Waves.size()); ++s) {
                if (!Shows(Mode, s, step)) continue;
                const std::vector<float> &wave = Waves[size_t(s - 1)];
                for (size_t j = 0; j < wave.size() && at + j < data.size(); ++j)
                    data[at + j] += wave[j];
            }
        }
        return data;
    }

    // A different wave per segment, in steps of 1/64 so that every sum is exact.
    static std::vector<std::vector<float>> DyadicWaves(int Segments, int Length)
    {
        std::vector<std::vector<float>> waves(static_cast<size_t>(Segments));
        for (int s = 0; s < Segments; ++s)
            for (int j = 0; j < Length; ++j)
                waves[size_t(s)].push_back(float(((s * 7 + j * 3) % 17) - 8) / 64.0f);
        return waves;
    }
};
