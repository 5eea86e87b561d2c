#include "common/testkit/laid_out.h"
#include "mfcommon/windows/startup/tests/mosquel_journey_fixture.h"

#include <gtest/gtest.h>

using namespace mfwindows;

namespace {
const QString kDemoName = QStringLiteral("Demo");
const QString kDemoFirstName = QStringLiteral("Multifocal");
} // namespace

// A newcomer on the demo folder: the start selector's "Load Examination", the demo patient and
// its check in the database dialog, the pages of the analysis window; the check stored again
// and loaded once more is the same check.
TEST_F(MosquelJourney, LoadsStoresAndReloadsTheDemoCheck)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    ASSERT_NO_FATAL_FAILURE(MakeDemoCheck());
    OnForm(QStringLiteral("fmDecide"), [this](QDialog &Dialog) {
        Shot(Dialog, QStringLiteral("start_selector"));
        ClickVisible(Control<QPushButton>(&Dialog, "btnLoad"));
        return Dialog.result();
    });
    OnForm(QStringLiteral("fmDBRead"),
           [this](QDialog &Dialog) { return ChooseCheck(Dialog, kDemoName, kDemoFirstName); });
    Launch();
    ASSERT_FALSE(m_program->Terminated()) << Boxes().join(QLatin1Char('|')).toStdString();
    TfmAnalysis &analysis = *m_program->Analysis();
    const QSize start = analysis.size();
    ASSERT_TRUE(WaitUntil([&] { return !analysis.Data().Empty; }, kStepMs))
        << Forms().join(QLatin1Char('|')).toStdString() << " " << Boxes().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Forms().mid(0, 2), (QStringList{QStringLiteral("fmDecide"), QStringLiteral("fmDBRead")}));
    EXPECT_EQ(analysis.Data().Patient.Name, kDemoName);
    EXPECT_EQ(analysis.pcView->currentWidget(), analysis.tsPlots);
    Shot(analysis, QStringLiteral("demo_plots"));
    EXPECT_GT(ColouredPixels(Picture(*analysis.cvPlots)), 200) << "the plots page shows no curves";
    ASSERT_NO_FATAL_FAILURE(ExpectPagesFilled(analysis, QStringLiteral("SOK"), QStringLiteral("demo")));
    EXPECT_EQ(BoxesBesideTheGreeting(), QStringList());

    const TCheckSnapshot first = Snapshot(analysis.Data());
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(analysis.btnSave));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Examination saved ok.")))
        << Boxes().join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(ClickVisible(analysis.btnLoad));
    EXPECT_EQ(Forms().count(QStringLiteral("fmDBRead")), 2);
    ASSERT_FALSE(analysis.Data().Empty);
    ExpectSameCheck(first, analysis.Data());
    ASSERT_NO_FATAL_FAILURE(ExpectPagesFilled(analysis, QStringLiteral("SOK"), QStringLiteral("demo_reloaded")));
    // The size the window starts at, and the layout check's sizes.
    ExpectLaidOut(analysis, {{start, QSize(1024, 768), QSize(1280, 1024)}});
}
