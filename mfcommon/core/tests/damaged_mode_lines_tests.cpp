// Damaged user-mode lines of the program ini, from the fixed corpus of mutated files: the mode
// list is built without a crash, every mode it keeps can be selected and extracted from.

#include "mfcommon/core/tests/modes_fixture.h"

#include "platform/testkit/mutations.h"

#include <gtest/gtest.h>

#include <vector>

TEST_F(ModesFixture, DamagedUserModeLines)
{
    const QByteArray good = "[Measure]\n"
                            "OP_USER_CNT=3\n"
                            "OP_USER1=MYMODE;$0109;9;5;$0001;1;$0000;$0000;\n"
                            "OP_USER2=FLICK;$4119;8;4;$0003;3;$0001;$0002;\n"
                            "OP_USER3=VEP;$0122;10;2;$0001;1;$0000;$0000;\n"
                            "[DSTEPS]\nMYMODE=0\nFLICK=2\nVEP=1\n"
                            "[Controls]\nZyklInvert=1\n";
    const std::vector<float> data(4096, 0.5f);
    std::vector<float> curve(64);
    for (const TMutation &m : MutatedVariants(good, 300, 67)) {
        SCOPED_TRACE(QStringLiteral("variant %1 (%2)").arg(m.Index).arg(QLatin1String(m.Kind)).toStdString());
        SetIni(m.Bytes);
        TScopedModeGen scope;
        TModeGen &gen = scope.Gen();
        ASSERT_NO_THROW(gen.BuildModeList(Ini(), 75, -1));
        ASSERT_LE(gen.ModeCount(), kMaxModes);
        for (int i = 1; i <= gen.ModeCount(); ++i) {
            ASSERT_NO_THROW(gen.SetMode(i, 19, 75));
            gen.SetModeSamplesPerFrame(kCurrentMode, 2);
            const TMfMode &mode = gen.CurrentMode();
            EXPECT_GE(mode.StimBlockLen, 1);
            EXPECT_GE(mode.SamplesPerStep, 1);
            ASSERT_NO_THROW((void)TModeGen::ExtractResponse(mode, 1, 0, 8, 16, curve.data(), data));
        }
    }
}
