/*
 * Fills a record with computed values, moves it through memory buffers and compares two records,
 * so that a test can check the stream in both directions. FillCompact calls SetCompactProgram
 * first, because the arrays are then written by index and need the sizes that follow from the
 * program. The scoped classes change global settings and put them back when they go out of scope,
 * so one test does not affect the next.
 */
#pragma once

// What the EOG record tests share: the golden BLOBs of tests/data (made by make_fixtures.py
// from the layout tables alone) and the same compact record built here, the configured
// channel count and the program ini for one test.

#include "common/config/general_data.h"
#include "common/testkit/config_ini_scope.h"
#include "eog/record/eog_data.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace eogtest {

// A file that cannot be opened is reported as a failure, but the function goes on and returns an
// empty array, so the caller's own checks will fail as well.
inline QByteArray Fixture(const char *Name)
{
    QFile file(QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(Name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
    return file.readAll();
}

// The array values of make_fixtures.py, the same double expressions.
inline float Value(int Kind, int I)
{
    // Kind 5 at index 3 gives 5003e-7 = 0.0005003. Kinds stay apart as long as the index is below
    // 1000, so swapped arrays show up in a comparison.
    return static_cast<float>(double(Kind * 1000 + I) * 1e-7);
}

// A square wave that changes sign after three samples, with a small ripple and an offset. Sample 4
// is negative with ripple 148 % 11 = 5, so -(100 + 5) + 7 = -98 millionths for eye 0, and half of
// that for the other eye.
inline float RawValue(int Eye, int I)
{
    const int sign = (I / 3) % 2 == 0 ? 1 : -1;
    const double scale = Eye == 0 ? 1.0 : 0.5;
    return static_cast<float>(double(sign * (100 + (I * 37) % 11) + 7) * 1e-6 * scale);
}

// Writes the first Count entries and does not resize, so A must already hold that many. The paired
// index runs 1, 3, 5 and so differs from the position in the array.
inline void FillPairs(std::vector<TIndexedValue> &A, int Kind, int Count)
{
    for (int i = 0; i < Count; ++i)
        A[size_t(i)] = {Value(Kind, i), i * 2 + 1};
}

// Fills whatever length the vector has; an empty one stays empty.
inline void FillFloats(std::vector<float> &A, int Kind)
{
    for (size_t i = 0; i < A.size(); ++i)
        A[i] = Value(Kind, int(i));
}

// The program of every fixture: 20 blocks (10 dark), 100 ticks, 202 raw samples, 8 FO ticks.
inline void SetCompactProgram(TEOGData &R, bool FO)
{
    // The counts follow from these values: 2 + 2 minutes at 5 blocks a minute are 20 blocks, 5
    // ticks each make 100, and 2 cycles of 6 s at 1.5 s a tick are the 8 FO ticks.
    R.SaccadeTime = 1.5f;
    R.SOPause = 20;
    R.DarkTime = 2;
    R.LightTime = 2;
    R.DAdapt = 5;
    R.SetLAdapt(5);
    R.SetLPAdapt(10);
    R.SOEnabled = true;
    R.FOEnabled = FO;
    R.Cycles = 2;
    R.CycleTime = 6;
    R.Viewangle = 30;
    R.ShowVoltagePerDegree = true;
    R.Stim = 2;
    R.FixOnBreak = true;
    R.BKLight = 1;
    R.NRFilter = true;
    R.SpikeFilter = true;
    R.AutoSmooth = 3;
    R.RightChannel = 2;
    R.LeftChannel = 1;
    R.SamplesPerTick = 2;
    R.BlocksPerMinute = 5;
    R.TicksPerBlock = 5;
    // Comes after the fields that determine the sizes. SmoothCount is set afterwards, so its value
    // stands whatever the call does.
    R.RecalcSizes();
    R.SmoothCount = 4;
}

// Uses kinds 40 to 43, which no array uses, and different values for the two eyes, so that swapped
// eyes or fields are noticed.
inline TEOGResult CompactResult(int Eye)
{
    TEOGResult r;
    r.FOMin = Value(40 + Eye, 0);
    r.FOMax = Value(40 + Eye, 1);
    r.Reserved1 = Value(40 + Eye, 2);
    r.ArdenRatio = 1.5f + float(Eye);
    r.PeakTime = 600.0f + float(Eye);
    r.Peak = Value(42 + Eye, 1);
    r.Trough = Value(42 + Eye, 2);
    r.PeakIndex = Eye == 0 ? 15 : 16;
    r.TroughIndex = Eye == 0 ? 4 : 3;
    return r;
}

// The record of so_compact.bin (FO false) and so_fo.bin (FO true).
inline void FillCompact(TEOGData &R, bool FO)
{
    SetCompactProgram(R, FO);
    TAmplChannel &c = R.Channel(1);
    // The second letter lies outside ASCII, so the text encoding of the name is exercised too.
    c.Name = QStringLiteral("R\u00f6");
    c.Active = true;
    c.Range = 0.002f;
    c.HPass = 0.05f;
    c.LPass = 30.0f;
    c.RLCode = QStringLiteral("OD");
    R.ResultRight = CompactResult(0);
    R.ResultLeft = CompactResult(1);
    // Without FO these arrays stay as SetCompactProgram left them.
    if (FO) {
        FillFloats(R.FOTickRight, 1);
        FillFloats(R.FOTickLeft, 2);
        FillFloats(R.FOCurveRight, 3);
        FillFloats(R.FOCurveLeft, 4);
    }
    FillPairs(R.TickAmpRight, 5, R.BlockCount);
    FillPairs(R.TickAmpLeft, 6, R.BlockCount);
    FillPairs(R.BlockMedianRight, 7, R.BlockCount);
    FillPairs(R.BlockMedianLeft, 8, R.BlockCount);
    FillFloats(R.BlockAmpRight, 9);
    FillFloats(R.BlockAmpLeft, 10);
    for (int i = 0; i < R.RawSampleCount; ++i) {
        R.RawRight[size_t(i)] = RawValue(0, i);
        R.RawLeft[size_t(i)] = RawValue(1, i);
    }
    FillPairs(R.LowLevelRight, 11, R.BlockCount);
    FillPairs(R.LowLevelLeft, 12, R.BlockCount);
    FillPairs(R.HighLevelRight, 13, R.BlockCount);
    FillPairs(R.HighLevelLeft, 14, R.BlockCount);
    // Two different values, so an exchange of the reserved fields shows.
    R.ReservedB = 0x1234;
    R.ReservedA = 0xBEEF;
}

// Returns what was written even if saving fails; the failure is reported by the check.
inline QByteArray Save(TEOGData &R)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_TRUE(R.SaveDataStream(buffer, 1));
    return buffer.data();
}

// LoadDataStream's result, or its exception's text after "raised: ".
inline QString Load(TEOGData &R, const QByteArray &Bytes)
{
    QBuffer buffer;
    // QBuffer ignores setData while it is open, so the bytes go in first.
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    // Turns the three outcomes into one text a test can compare: empty for success, "false" for a
    // plain refusal, and the message of an Exception. Other exception types pass through.
    try {
        return R.LoadDataStream(buffer, 1) ? QString() : QStringLiteral("false");
    } catch (const Exception &e) {
        return QStringLiteral("raised: ") + e.Message();
    }
}

// The configured channel count for one scope.
class TScopedChannelCount
{
public:
    // Saves the old count in the initializer, before the body overwrites it.
    explicit TScopedChannelCount(int Count) : m_saved(GeneralData().ChannelCount)
    {
        GeneralData().ChannelCount = Count;
    }
    ~TScopedChannelCount() { GeneralData().ChannelCount = m_saved; }

private:
    int m_saved;
};

// The program ini with the two re-analysis switches of a load.
class TScopedProgIni
{
public:
    // Writes both switches explicitly as 1 or 0, so a test does not depend on their defaults.
    TScopedProgIni(bool ReAnalyse, bool ReAnalyseOldExams)
        : m_scope(&TGeneralData::ProgIni, m_dir.filePath(QStringLiteral("eogctrl.ini")),
                  QByteArray("[Controls]\nReAnalyse=") + (ReAnalyse ? "1" : "0") +
                      "\nReAnalyseOldExams=" + (ReAnalyseOldExams ? "1" : "0") + "\n")
    {
    }

private:
    // Must stay above m_scope: members are built in this order, the scope's path needs the
    // directory, and the directory has to outlive the scope.
    QTemporaryDir m_dir;
    TScopedConfigIni m_scope;
};

// Everything a load reads, compared field by field so a failure names the field.
inline void ExpectSameRecord(const TEOGData &A, const TEOGData &B)
{
// Expands to a non-fatal check, so one run lists all differing fields. Floats are compared
// exactly, without a tolerance.
#define EOG_SAME(f) EXPECT_EQ(A.f, B.f) << #f
    EOG_SAME(ProtocolVersion);
    EOG_SAME(SaccadeTime);
    EOG_SAME(SOPause);
    EOG_SAME(DarkTime);
    EOG_SAME(LightTime);
    EOG_SAME(DAdapt);
    EOG_SAME(AdaptTimes);
    EOG_SAME(SOEnabled);
    EOG_SAME(FOEnabled);
    EOG_SAME(Cycles);
    EOG_SAME(CycleTime);
    EOG_SAME(Viewangle);
    EOG_SAME(ShowVoltagePerDegree);
    EOG_SAME(Stim);
    EOG_SAME(FixOnBreak);
    EOG_SAME(BKLight);
    EOG_SAME(NRFilter);
    EOG_SAME(SpikeFilter);
    EOG_SAME(AutoSmooth);
    EOG_SAME(SmoothCount);
    EOG_SAME(RightChannel);
    EOG_SAME(LeftChannel);
    EOG_SAME(SamplesPerTick);
    EOG_SAME(BlocksPerMinute);
    EOG_SAME(TicksPerBlock);
    EOG_SAME(BlockCount);
    // Channel 1 is the one FillCompact describes; other channels are not compared.
    EOG_SAME(Channel(1).Name);
    EOG_SAME(Channel(1).Active);
    EOG_SAME(Channel(1).Range);
    EOG_SAME(Channel(1).HPass);
    EOG_SAME(Channel(1).LPass);
    EOG_SAME(Channel(1).RLCode);
    EOG_SAME(ResultRight);
    EOG_SAME(ResultLeft);
    EOG_SAME(FOTickRight);
    EOG_SAME(FOTickLeft);
    EOG_SAME(FOCurveRight);
    EOG_SAME(FOCurveLeft);
    EOG_SAME(TickAmpRight);
    EOG_SAME(TickAmpLeft);
    EOG_SAME(BlockMedianRight);
    EOG_SAME(BlockMedianLeft);
    EOG_SAME(BlockAmpRight);
    EOG_SAME(BlockAmpLeft);
    EOG_SAME(RawRight);
    EOG_SAME(RawLeft);
    EOG_SAME(LowLevelRight);
    EOG_SAME(LowLevelLeft);
    EOG_SAME(HighLevelRight);
    EOG_SAME(HighLevelLeft);
    EOG_SAME(ReservedA);
    EOG_SAME(ReservedB);
    EOG_SAME(DarkValidBlocks);
    EOG_SAME(LightValidBlocks);
#undef EOG_SAME
}

} // namespace eogtest
