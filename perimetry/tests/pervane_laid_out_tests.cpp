// The perimetry analysis window as the program opens it on the 1280 x 1024 and on the
// 1024 x 768 screen, with a recorded examination: every page readable, every control on it.

#include "common/testkit/laid_out.h"
#include "perimetry/tests/pervane_fixture.h"
#include "perimetry/tests/record_fixture.h"

#include <gtest/gtest.h>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

float Wave(int Channel, int Segment, int Sample0)
{
    const float scale = 1e-6f * float(Channel) * (1.0f + float(Segment) / 58.0f);
    const int i = Sample0 + 1;
    if (i >= 36 && i <= 44) return -scale * float(5 - std::abs(i - 40));
    if (i >= 90 && i <= 110) return 2 * scale * float(11 - std::abs(i - 100)) / 11;
    return 0;
}

class PervaneLaidOut : public PervaneFixture
{
protected:
    void SetUp() override
    {
        PervaneFixture::SetUp();
        Answer(QStringLiteral("Save as new patient?"), mrYes);
    }
};

} // namespace

TEST_F(PervaneLaidOut, TheAnalysisWindowWithARecordedExamination)
{
    Launch();
    OnForm(QStringLiteral("fmPatient"),
           [this](QDialog &Dialog) { return EnterPatient(Dialog, QStringLiteral("Miller"), QStringLiteral("Laura")); });
    OnForm(QStringLiteral("fmMeasure"), [](QDialog &Dialog) {
        auto &measure = static_cast<TfmMeasure &>(Dialog);
        measure.GetRawData() = *MakeDartboardRaw(MakeMode(0x2), 4, Wave);
        return int(TfmMeasure::kAccepted);
    });
    // The measure button is pressed before the window is shown, as the start selector does.
    Analysis().btnMeasClick(Analysis().btnMeas);
    ASSERT_FALSE(Analysis().Data().Empty);
    ExpectOpensLaidOut(Analysis());
}
