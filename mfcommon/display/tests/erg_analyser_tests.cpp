/*
 * Checks the block-wise ERG analysis by an external library, using a test double in its place. The
 * fixture names the double in a temporary system configuration, from which the code under test
 * loads it, and opens a second handle to script the status of each call and to read back what
 * arrived. The tests then run RunExternalErgAnalysis directly, or ComputeBatchResult for the
 * messages and the fallback to the median. Scripts and records live in the double, so they are
 * reset before each test.
 */
#include "mfcommon/display/filters/batch_steps.h"
#include "mfcommon/display/filters/erg_analyser.h"
#include "mfcommon/display/filters/filter_types.h"

#include "common/config/general_data.h"
#include "common/testkit/config_ini_scope.h"
#include "platform/dynlib/dynamic_library.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

using Curve = std::vector<float>;

const QString kNotInstalled = QStringLiteral("ERG Analyser not installed, used median instead.");

// The analyser's double, configured as the library of the system configuration and steered
// through a handle of the test's own (which also keeps its records alive between the loads).
class ErgAnalyser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_steering.Load(QStringLiteral("libvexlora.so"), QStringLiteral(VEXLORA_DOUBLE)));
        Steer<void (*)()>("VxTest_Reset")();
        UseLibrary(QStringLiteral(VEXLORA_DOUBLE));
    }

    void UseLibrary(const QString &path)
    {
        // The old scope has to end before the new one begins. Assigning alone would build the new
        // one first and destroy the old one after it.
        m_ini.reset();
        m_ini = std::make_unique<TScopedConfigIni>(&TGeneralData::SysIni, m_dir.filePath("diroduro.ini"),
                                                   "[Libraries]\nVexlora.dll=" + path.toUtf8() + "\n");
    }

    // The cast is unchecked, so F must match the signature of the exported function exactly.
    template <typename F> F Steer(const char *name) { return reinterpret_cast<F>(m_steering.Symbol(name)); }
    // With INT_MIN the double leaves the used count as it was passed in, which makes all curves
    // count as used.
    void Script(int call, int32_t status, int32_t used = INT_MIN)
    {
        Steer<void (*)(int, int32_t, int32_t)>("VxTest_Script")(call, status, used);
    }
    int Calls() { return Steer<int (*)()>("VxTest_Calls")(); }

    struct TCall
    {
        Curve Data;
        int32_t Count, Length, UsedIn;
        const float *Result;
    };
    TCall CallAt(int i)
    {
        TCall c{};
        const float *data = Steer<const float *(*)(int, int32_t *, int32_t *, const float **, int32_t *)>(
            "VxTest_CallData")(i, &c.Count, &c.Length, &c.Result, &c.UsedIn);
        c.Data.assign(data, data + size_t(c.Count) * size_t(c.Length));
        return c;
    }

    // Three curves of 1000 samples: curve c holds 1000 c + i at sample i.
    std::vector<Curve> m_curves = [] {
        std::vector<Curve> curves(3, Curve(1000));
        for (size_t c = 0; c < 3; ++c)
            for (size_t i = 0; i < 1000; ++i)
                curves[c][i] = float(1000 * (c + 1) + i);
        return curves;
    }();
    // Takes its addresses from m_curves, which must therefore be declared before it.
    const float *m_pointers[3] = {m_curves[0].data(), m_curves[1].data(), m_curves[2].data()};
    Curve m_out = Curve(1000, 0);

private:
    // Members are destroyed in reverse order, so the configuration scope ends first and its folder
    // goes last.
    QTemporaryDir m_dir;
    TDynamicLibrary m_steering;
    std::unique_ptr<TScopedConfigIni> m_ini;
};

TEST_F(ErgAnalyser, BlocksGoToTheLibraryCurveAfterCurve)
{
    Script(0, 0, 3);
    Script(1, 17, 2); // any status outside -200..-1 is success
    Script(2, 0, 2);
    TRecordingResponder boxes;
    // 1000 samples hold three whole blocks of 300. The blocks report 3, 2 and 2 used curves, and
    // the result is the whole-number mean, 7 / 3 = 2.
    EXPECT_EQ(RunExternalErgAnalysis(m_pointers, m_out.data(), 3, 300, 1000), 7 / 3);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    ASSERT_EQ(Calls(), 3);
    for (int b = 0; b < 3; ++b) {
        const TCall call = CallAt(b);
        EXPECT_EQ(call.Count, 3);
        EXPECT_EQ(call.Length, 300);
        // Each block starts again with all three curves, even after an earlier one reported 2.
        EXPECT_EQ(call.UsedIn, 3);
        EXPECT_EQ(call.Result, m_out.data() + 300 * b);
        // The step of 299 tests the first and the last sample of each curve in the block.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 300; i += 299)
                EXPECT_EQ(call.Data[size_t(300 * c + i)], float(1000 * (c + 1) + 300 * b + i)) << b << c << i;
        // The double writes the mean of the three curves: 2000 + i.
        EXPECT_EQ(m_out[size_t(300 * b + 5)], float(2000 + 300 * b + 5));
    }
    for (size_t i = 900; i < 1000; ++i)
        ASSERT_EQ(m_out[i], 0) << i; // after the last whole block
}

TEST_F(ErgAnalyser, UsedCountsOutsideTheCurvesAreClamped)
{
    // With three curves, 99 counts as 3 and -4 as 0, so the mean over two blocks is 3 / 2 = 1.
    Script(0, 0, 99);
    Script(1, 0, -4);
    EXPECT_EQ(RunExternalErgAnalysis(m_pointers, m_out.data(), 3, 500, 1000), (3 + 0) / 2);
}

TEST_F(ErgAnalyser, AnErrorStatusStopsTheBlocks)
{
    Script(1, -5);
    TRecordingResponder boxes;
    // The error comes from the second block. The batch step turns it into one message and the
    // result 0, whereas RunExternalErgAnalysis below returns the status itself.
    EXPECT_EQ(ComputeBatchResult(m_pointers, m_out.data(), 3, 1000, 3, 300, 1000, kResultVexlora), 0);
    EXPECT_EQ(boxes.Texts(), QStringList{"ERG Analyser error: -5"});
    EXPECT_EQ(Calls(), 2);
    EXPECT_EQ(m_out[700], 0); // the third block was not analysed

    Steer<void (*)()>("VxTest_Reset")();
    Script(0, -200);
    EXPECT_EQ(RunExternalErgAnalysis(m_pointers, m_out.data(), 3, 300, 1000), -200);
    Steer<void (*)()>("VxTest_Reset")();
    // -201 lies just outside the error range and counts as success.
    Script(0, -201);
    EXPECT_EQ(RunExternalErgAnalysis(m_pointers, m_out.data(), 3, 300, 1000), 3);
}

TEST_F(ErgAnalyser, WithoutLibraryOrEntryTheMedianStandsIn)
{
    for (const QString &path :
         {QStringLiteral("/nonexistent/folder/libvexlora.so"), QStringLiteral(VEXLORA_DOUBLE_WITHOUT_ENTRY)}) {
        UseLibrary(path);
        TRecordingResponder boxes;
        // Filled with 5 so that the median can be seen to replace every sample tested, including
        // the tail after the last whole block.
        std::fill(m_out.begin(), m_out.end(), 5.0f);
        EXPECT_EQ(ComputeBatchResult(m_pointers, m_out.data(), 3, 1000, 3, 300, 1000, kResultVexlora), 3)
            << path.toStdString();
        EXPECT_EQ(boxes.Texts(), QStringList{kNotInstalled});
        EXPECT_EQ(m_out[0], 2000); // the median of 1000, 2000, 3000
        EXPECT_EQ(m_out[999], 2999);
    }
    EXPECT_EQ(Calls(), 0);
}

TEST_F(ErgAnalyser, NoBlockLengthNoCall)
{
    TRecordingResponder boxes;
    // A length of 0 must end the work before blocks are counted, because no number of blocks
    // follows from it.
    EXPECT_EQ(ComputeBatchResult(m_pointers, m_out.data(), 3, 1000, 3, 0, 1000, kResultVexlora), 0);
    EXPECT_EQ(Calls(), 0);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(m_out, Curve(1000, 0));
}

} // namespace
