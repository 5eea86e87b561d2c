/*
 * Checks how the working bio signals of a recording are made from the raw ones, either by a filter
 * batch from filters.ini or by plain copying. SetUp writes the ini and fills three takes, with the
 * constant 7 in the working signals as a marker. After GenerateFilteredBio or RestoreRawBio the
 * valid takes must hold the new signal, while the invalid one must still show the marker.
 */
#include "mfcommon/core/record/scan_raw_data.h"

#include "mfcommon/core/tests/scan_fixture.h"
#include "platform/testkit/files.h"

#include <gtest/gtest.h>

namespace {

// Three takes of channels 1 and 3, the second invalid; the raw bio of take t and channel c is
// 10 c + t + (i mod 4), the working bio 7 throughout.
class ScanRawBio : public ScanFixture
{
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        // MinusDC gives every take a result of its own, while Mean gives one result shared by the
        // takes.
        WriteBytes(Path(QStringLiteral("filters.ini")), "[Batches]\nMinusDC=1\nMean=1\n"
                                                        "[Batch_MinusDC]\nPreNm_0=Remove DC\nPreTp_0=5\nResTp=0\n"
                                                        "[Batch_Mean]\nResTp=1\nResNm=Average\n");
        SmallRecording(m_raw, 0b101);
        for (int t = 0; t < 3; ++t) {
            m_raw.AddTake();
            TScanTake &take = m_raw.GetTake(t);
            take.Valid = true;
            for (int c : {0, 2}) {
                for (size_t i = 0; i < 160; ++i)
                    take.RawBio[size_t(c)][i] = float(10 * (c + 1) + t) + float(i % 4);
                take.WorkBio[size_t(c)].assign(160, 7.0f);
            }
        }
        m_raw.GetTake(1).Valid = false;
    }

    // Takes count from 0 and channels from 1, so only the channel is shifted for the index.
    float Raw(int Take, int Channel, size_t I) const { return m_raw.GetTake(Take).RawBio[size_t(Channel - 1)][I]; }
    float Work(int Take, int Channel, size_t I) const { return m_raw.GetTake(Take).WorkBio[size_t(Channel - 1)][I]; }

    TScanRawData m_raw;
};

TEST_F(ScanRawBio, ABatchFiltersEveryValidTake)
{
    // The mean of 0, 1, 2, 3 is 1.5, so removing a take's mean leaves i mod 4 - 1.5 whatever its
    // level 10 c + t.
    m_raw.GenerateFilteredBio(QStringLiteral("MinusDC"));
    for (int t : {0, 2})
        for (int c : {1, 3})
            for (size_t i = 0; i < 160; ++i)
                ASSERT_FLOAT_EQ(Work(t, c, i), float(i % 4) - 1.5f) << t << " " << c << " " << i;
    EXPECT_EQ(Work(1, 1, 0), 7.0f);
    EXPECT_FLOAT_EQ(Raw(2, 3, 1), 33); // the recording stays as it is
    // "Sets" counts the valid takes only.
    EXPECT_EQ(DebugLog().filter(QStringLiteral("Generate Filtered Bio: MinusDC, Sets: 2")).size(), 1);
}

TEST_F(ScanRawBio, ACommonResultGoesToEveryValidTake)
{
    // Takes 0 and 2 lie at 10 c and 10 c + 2, so their average is 10 c + 1: 11 plus the ramp for
    // channel 1 and 31 for channel 3.
    m_raw.GenerateFilteredBio(QStringLiteral("Mean"));
    for (int t : {0, 2})
        for (int c : {1, 3})
            for (size_t i = 0; i < 160; ++i)
                ASSERT_FLOAT_EQ(Work(t, c, i), float(10 * c + 1) + float(i % 4)) << t << " " << c << " " << i;
    EXPECT_EQ(Work(1, 3, 5), 7.0f);
}

TEST_F(ScanRawBio, WithoutTheBatchTheRawBioIsCopied)
{
    for (const QString &name : {QStringLiteral("Missing"), QString()}) {
        // The previous pass replaced the marker, so it is put back; otherwise the copy would go
        // unnoticed.
        m_raw.GetTake(0).WorkBio[0].assign(160, 7.0f);
        m_raw.GenerateFilteredBio(name);
        EXPECT_EQ(m_raw.GetTake(0).WorkBio[0], m_raw.GetTake(0).RawBio[0]);
        EXPECT_EQ(m_raw.GetTake(2).WorkBio[2], m_raw.GetTake(2).RawBio[2]);
        EXPECT_EQ(Work(1, 1, 0), 7.0f);
    }
    EXPECT_TRUE(DebugLog().filter(QStringLiteral("Generate Filtered Bio")).isEmpty());

    // A missing ini file ends in the same copy as an unknown batch.
    QFile::remove(Path(QStringLiteral("filters.ini")));
    m_raw.GetTake(0).WorkBio[0].assign(160, 7.0f);
    m_raw.GenerateFilteredBio(QStringLiteral("MinusDC"));
    EXPECT_EQ(m_raw.GetTake(0).WorkBio[0], m_raw.GetTake(0).RawBio[0]);
}

TEST_F(ScanRawBio, RestoringTheRawBio)
{
    // Filtering first makes the working signals differ from the raw ones, so the restore has
    // something to undo.
    m_raw.GenerateFilteredBio(QStringLiteral("MinusDC"));
    m_raw.RestoreRawBio();
    EXPECT_EQ(m_raw.GetTake(0).WorkBio[0], m_raw.GetTake(0).RawBio[0]);
    EXPECT_EQ(m_raw.GetTake(2).WorkBio[2], m_raw.GetTake(2).RawBio[2]);
    EXPECT_EQ(Work(1, 1, 0), 7.0f);
    EXPECT_EQ(DebugLog().filter(QStringLiteral("Restore Raw Bio, Cycles=2")).size(), 1);

    TScanRawData empty;
    // Clears the line logged by the restore above, which would match the filter below.
    ResetDebugLog();
    empty.RestoreRawBio();
    EXPECT_TRUE(DebugLog().filter(QStringLiteral("Restore Raw Bio")).isEmpty());
    // Restoring an empty recording does not create a take.
    EXPECT_EQ(empty.GetTakeCount(), 0);
}

} // namespace
