/*
 * Exercises TAcqSession on ready-made samples, with no acquisition board. The fixture gives the
 * session three sample buffers at level 2048, which counts as zero, and keeps one float store per
 * channel. Most block tests put levels or a position into the session, call ProcessBlock and read
 * back the outcome, the position and the stores. Positions count from 1 and wrap at the bio length
 * of 100. Other tests step, rewind or read the session directly, or listen to its signals.
 */
#include "mfcommon/windows/acquisition/session/acq_session.h"

#include "mfcommon/core/hardware/art_eye.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace mfwindows;

namespace {
constexpr double kGain = 0.001;

// A session of three channels with every sample buffer at a level, without a board.
class AcqSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Session.AllocateBuffers(3, TAcqSession::kBlockSamples, 2048);
        for (int c = 1; c <= 3; ++c) {
            // A sample at level 2048 is stored as 0, so -1 marks an entry that was not written.
            Stored[size_t(c - 1)].assign(size_t(kBio), -1.0f);
            Settings.Gains[size_t(c - 1)] = kGain;
        }
        Settings.ReadMask = 1;
        Settings.ArtifactMask = 1;
        Settings.BioLength = kBio;
        Settings.ScopeQuarter = 1000;
        Session.ResetPositions();
    }

    void Fill(int Channel, int From, int Count, uint16_t Level)
    {
        std::vector<uint16_t> &buffer = Session.SampleBuffer(Channel);
        std::fill(buffer.begin() + From, buffer.begin() + From + Count, Level);
    }

    // Channels outside Mask get an empty store. The entries refer to the buffers in Stored, which
    // must keep their size while the result is in use.
    TAcqBlockStores Stores(uint32_t Mask)
    {
        TAcqBlockStores stores{};
        for (int c = 1; c <= 3; ++c)
            if (Mask & (1u << (c - 1))) stores[size_t(c - 1)] = Stored[size_t(c - 1)];
        return stores;
    }

    static constexpr int kBio = 100;
    TAcqSession Session;
    TAcqBlockSettings Settings;
    std::array<std::vector<float>, 3> Stored;
};
} // namespace

// Level 2148 is 2148 - 2048 = 100 digits, displayed as 100 and stored as 100 x 0.001 = 0.1.
TEST_F(AcqSession, ABlockIsScaledShownAndStoredFromItsPosition)
{
    Fill(1, 0, 10, 2148);
    Session.SetPosition(5);
    const TAcqBlockOutcome outcome = Session.ProcessBlock(Settings, Stores(1), 10);
    EXPECT_FALSE(outcome.Artifact);
    EXPECT_EQ(outcome.Rows, 10);
    EXPECT_EQ(outcome.StartPosition, 5);
    EXPECT_EQ(Session.Position(), 15);
    EXPECT_FLOAT_EQ(Session.DisplayBuffer(1)[0], 100.0f);
    // Position p goes to index p - 1: 5..14.
    EXPECT_FLOAT_EQ(Stored[0][3], -1.0f);
    for (int i = 4; i < 14; ++i)
        EXPECT_FLOAT_EQ(Stored[0][size_t(i)], float(100 * kGain)) << i;
    EXPECT_FLOAT_EQ(Stored[0][14], -1.0f);
}

// Five samples from position 98 go to 98, 99, 100, 1 and 2, which leaves 3 as the next position.
// The recorded length stays at 100 and does not follow the position back.
TEST_F(AcqSession, ThePositionWrapsAtTheBioLengthAndTheRecordedLengthIsKept)
{
    Settings.Storing = true;
    Session.SetPosition(kBio - 2);
    Session.ProcessBlock(Settings, Stores(1), 5);
    EXPECT_EQ(Session.Position(), 3);
    EXPECT_EQ(Session.RecordedSamples(), kBio);
    EXPECT_FLOAT_EQ(Stored[0][0], 0.0f);
    EXPECT_FLOAT_EQ(Stored[0][kBio - 1], 0.0f);
}

TEST_F(AcqSession, SamplesBelowTheStoreFromPositionStay)
{
    // An artifact in step 3 with h = 1 and 10 samples a step: stored again from step 3 only.
    Session.SetPosition(25);
    Session.SetLeadIn(8);
    ASSERT_FALSE(Session.AdvanceSteps(10, 99));
    EXPECT_EQ(Session.CurrentStep(), 3);
    EXPECT_EQ(Session.Rewind(10), 0);
    EXPECT_EQ(Session.Position(), 1);
    EXPECT_EQ(Session.StoreFrom(), 21);
    // The 30 rows run from position 1 again, but position 20 (index 19) keeps its -1, and position
    // 21 (index 20) is the first one written, with 2058 - 2048 = 10 digits.
    Fill(1, 0, 30, 2058);
    Session.ProcessBlock(Settings, Stores(1), 30);
    EXPECT_FLOAT_EQ(Stored[0][19], -1.0f);
    EXPECT_FLOAT_EQ(Stored[0][20], float(10 * kGain));
}

// In the last case position 95 is in step 10 and h = 10 - 2 = 8: restart at step 7, position 7 x
// 10 + 1 = 71, storing from 9 x 10 + 1 = 91.
TEST_F(AcqSession, TheRewindGoesBackToTheLastSafeStep)
{
    struct TCase
    {
        int Position, LeadIn, SamplesPerStep;
        int StartStep, RewoundTo, StoreFrom;
    };
    // Step 40 with 8 lead-in steps (h = 32): the stimulator restarts at step 31, the position
    // at the start of step 32, storing from the start of step 40.
    const TCase cases[] = {
        {395, 8, 10, 31, 311, 391},
        {25, 8, 10, 0, 1, 21},
        {5, 0, 10, 0, 1, 1},
        {95, 2, 10, 7, 71, 91},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Position << ' ' << c.LeadIn);
        // A session of its own for each case, so that the steps passed in one do not move the
        // restart point of the next.
        TAcqSession session;
        session.ResetPositions();
        session.SetLeadIn(c.LeadIn);
        // Every step up to the position passes clean.
        for (int p = 1; p <= c.Position; p += c.SamplesPerStep) {
            session.SetPosition(p);
            (void)session.AdvanceSteps(c.SamplesPerStep, 1000);
        }
        session.SetPosition(c.Position);
        (void)session.AdvanceSteps(c.SamplesPerStep, 1000);
        EXPECT_EQ(session.Rewind(c.SamplesPerStep), c.StartStep);
        EXPECT_EQ(session.Position(), c.RewoundTo);
        EXPECT_EQ(session.StoreFrom(), c.StoreFrom);
    }
}

// Position 91 is in step 10 of 11, so the take goes on; 101 is the first sample of step 11 and
// already reports the end.
TEST_F(AcqSession, TheTakeEndsWithItsLastStep)
{
    Session.SetPosition(91);
    EXPECT_FALSE(Session.AdvanceSteps(10, 11));
    Session.SetPosition(101);
    EXPECT_TRUE(Session.AdvanceSteps(10, 11));
}

// With 2048 as zero, 2148 is +100 and 1948 is -100: a value equal to a limit already counts.
// Channel 2 is read in all cases but can reject only when its bit is in ArtifactMask.
TEST_F(AcqSession, TheLimitsRejectAtAndBeyondThemOnTheArtifactChannelsOnly)
{
    struct TCase
    {
        uint16_t Level;
        int Channel;
        uint32_t ArtifactMask;
        bool Reject;
        bool Artifact;
    };
    // Limits +100 and -100 digits.
    const TCase cases[] = {
        {2147, 1, 1, true, false}, {2148, 1, 1, true, true}, {1948, 1, 1, true, true},   {1949, 1, 1, true, false},
        {2148, 2, 1, true, false}, {2148, 2, 3, true, true}, {2148, 1, 1, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Level << " on " << c.Channel << " mask " << c.ArtifactMask);
        // Starts each case with fresh buffers, stores and positions. The limits and
        // RejectArtifacts are not reset by it and are assigned below.
        SetUp();
        Settings.ReadMask = 3;
        Settings.ArtifactMask = c.ArtifactMask;
        Settings.UpperLimit = 100;
        Settings.LowerLimit = -100;
        Settings.RejectArtifacts = c.Reject;
        Session.SetPosition(10);
        Fill(c.Channel, 4, 1, c.Level);
        const TAcqBlockOutcome outcome = Session.ProcessBlock(Settings, Stores(3), 20);
        EXPECT_EQ(outcome.Artifact, c.Artifact);
        // An artifact ends the block after its row and puts the position back.
        EXPECT_EQ(outcome.Rows, c.Artifact ? 5 : 20);
        EXPECT_EQ(Session.Position(), c.Artifact ? 10 : 30);
        Fill(c.Channel, 4, 1, 2048);
    }
}

// The request takes effect on the very first row and is used up by it, so the second block runs
// without an artifact.
TEST_F(AcqSession, AReportedArtifactRejectsTheNextRow)
{
    Session.RequestArtifact();
    const TAcqBlockOutcome outcome = Session.ProcessBlock(Settings, Stores(1), 20);
    EXPECT_TRUE(outcome.Artifact);
    EXPECT_EQ(outcome.Rows, 1);
    EXPECT_FALSE(Session.ArtifactRequested());
    EXPECT_FALSE(Session.ProcessBlock(Settings, Stores(1), 20).Artifact);
}

TEST_F(AcqSession, TheArtificialSignalFallsOffByChannel)
{
    TArtEye &eye = Session.CreateArtEye();
    eye.NoiseAmplitude = 0.05;
    Settings.ReadMask = 7;
    Settings.ArtifactMask = 0;
    Settings.Artificial = true;
    Session.ProcessBlock(Settings, Stores(7), 50);
    int compared = 0;
    for (int i = 0; i < 50; ++i) {
        const float first = Stored[0][size_t(i)];
        // The tolerance is relative to the first channel, so values near zero are left out. The
        // count checked at the end makes sure that some rows were compared at all.
        if (std::fabs(first) < 1e-6f) continue;
        EXPECT_NEAR(Stored[1][size_t(i)], 0.9 * first, 1e-6 * std::fabs(first)) << i;
        EXPECT_NEAR(Stored[2][size_t(i)], 0.81 * first, 1e-6 * std::fabs(first)) << i;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// A signal goes out once more than Quarter rows are gathered, and the rest follows at the end of
// the block. Ten rows with a quarter of 3 give 4, 4 and 2; 50 rows with 19 give 20, 20 and 10,
// which the divisor 5 turns into 4, 4 and 2.
TEST_F(AcqSession, TheScopeGetsTheRowsInQuartersAndAFifthInTheDemo)
{
    struct TCase
    {
        int Rows, Quarter, Divisor;
        std::vector<int> Shown;
    };
    const TCase cases[] = {
        {10, 1000, 1, {10}},
        {10, 3, 1, {4, 4, 2}},
        {50, 19, 5, {4, 4, 2}},
        {0, 3, 1, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rows << ' ' << c.Quarter << ' ' << c.Divisor);
        Settings.ScopeQuarter = c.Quarter;
        Settings.ScopeDivisor = c.Divisor;
        QSignalSpy spy(&Session, &TAcqSession::RowsReady);
        Session.ProcessBlock(Settings, Stores(1), c.Rows);
        std::vector<int> shown;
        for (const QList<QVariant> &call : spy)
            shown.push_back(call.at(0).toInt());
        EXPECT_EQ(shown, c.Shown);
    }
}

// Mask 7 reads 40, 25 and 60 samples: the block is 25 long and one signal reports 40 - 25 = 15.
// Mask 4 reads channel 3 alone, and Drain adds up channels 1 and 3: 40 + 60 = 100.
TEST_F(AcqSession, TheBlockIsTheShortestChannelAndTheLossIsReported)
{
    const std::array<int, 3> delivered = {40, 25, 60};
    Session.SetSampleSource(
        [&](int Channel, uint16_t *, int Count) { return std::min(Count, delivered[size_t(Channel - 1)]); });
    QSignalSpy lost(&Session, &TAcqSession::SamplesLost);
    EXPECT_EQ(Session.ReadBlock(7), 25);
    ASSERT_EQ(lost.count(), 1);
    EXPECT_EQ(lost.at(0).at(0).toInt(), 15);
    EXPECT_EQ(Session.ReadBlock(0), 0);
    EXPECT_EQ(Session.ReadBlock(4), 60);
    EXPECT_EQ(Session.Drain(5), 100);
}
