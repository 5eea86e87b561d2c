#include "common/testkit/laid_out.h"
#include "mfcommon/windows/startup/tests/mosquel_journey_fixture.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace mfwindows;

namespace {
const QString kDemoName = QStringLiteral("Demo");
const QString kDemoFirstName = QStringLiteral("Multifocal");

// The demo check is a normal eye's field: the P1 amplitude density falls from the centre to
// about a third at ring 5 (the demo tool records 1 / (1 + (ring - 1) / 2)), and P1 comes a
// little later outside (0.7 ms a ring on 30 ms).
void ExpectNormalField(TScanData &Data)
{
    const int channel = Data.CurrentChannel;
    std::array<double, 6> density{}, peak{};
    std::array<int, 6> members{};
    for (int s = 1; s <= Data.RawData().GetSegmentCount(); ++s) {
        const int ring = Data.FindRingOfComb(s);
        ASSERT_GE(ring, 1) << "segment " << s << " lies in no ring";
        ASSERT_LE(ring, 5);
        double amplitude = Data.GetCombResultOfKind(channel, s, 0);
        if (!Data.GetNormalized()) amplitude /= Data.GetCombArea(s);
        density[size_t(ring)] += amplitude;
        peak[size_t(ring)] += Data.GetCombResultOfKind(channel, s, 4);
        ++members[size_t(ring)];
    }
    // The 61 hexagons: the centre and rings of 6, 12, 18 and 24.
    EXPECT_EQ(members, (std::array<int, 6>{0, 1, 6, 12, 18, 24}));
    for (size_t r = 1; r <= 5; ++r) {
        density[r] /= std::max(members[r], 1);
        peak[r] /= std::max(members[r], 1);
    }
    for (size_t r = 2; r <= 5; ++r)
        EXPECT_LT(density[r], density[r - 1]) << "ring " << r;
    EXPECT_NEAR(density[5] / density[1], 1.0 / 3, 0.08);
    EXPECT_GT(peak[5], peak[1]);
    EXPECT_NEAR(peak[5] / peak[1], 1 + 2.8 / 30, 0.06);
}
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
    ExpectNormalField(analysis.Data());
    EXPECT_EQ(analysis.lbStimDevice->text(), QStringLiteral("Monitor Hexagons"));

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

// "Return to Main Menu" in the start selector ends the program through closing its windows,
// as every end does: it is not asked about again, so no Cancel can leave it open on an empty
// window.
TEST_F(MosquelJourney, ReturnToMainMenuEndsTheProgramWithoutAnotherQuestion)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    Answer(QStringLiteral("Do you really want to quit?"), mrCancel);
    OnForm(QStringLiteral("fmDecide"), [this](QDialog &Dialog) {
        ClickVisible(Control<QPushButton>(&Dialog, "btnTerminate"));
        return Dialog.result();
    });
    Launch();
    ASSERT_FALSE(m_program->Terminated()) << Boxes().join(QLatin1Char('|')).toStdString();
    // The program's own message loop, as the main block runs it; a loop still running after a
    // generous time is the fault.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(kStepMs);
    const int result = QApplication::exec();
    EXPECT_EQ(result, 0) << "the program stayed open";
    EXPECT_TRUE(m_program->Terminated());
    EXPECT_TRUE(Forms().contains(QStringLiteral("fmDecide")));
    EXPECT_FALSE(Boxes().contains(QStringLiteral("Do you really want to quit?")))
        << Boxes().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(m_program->Analysis()->isVisible());
}
