#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"

#include <cmath>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace measuretest;

namespace {
QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

class MeasureControls : public MeasureFixture
{
protected:
    void Open(int SyncCentiHz = 7500)
    {
        ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), SyncCentiHz);
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan));
        Window->MClock->stop();
    }

    void SelectMode(const QString &Name)
    {
        const int index = Window->rgModeSel->findText(Name);
        ASSERT_GE(index, 0) << Items(Window->rgModeSel).join(',').toStdString();
        Window->rgModeSel->setCurrentIndex(index);
        Window->rgModeSelChange(Window->rgModeSel);
    }

    QAbstractButton *Resolution(int Index) { return Window->ResButtons->button(Index); }
};
} // namespace

// The stimulator reports 60 Hz, which the window takes over from its alive answer.
TEST_F(MeasureControls, FokOffersItsFrameCountsAndTiming)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    const TMfMode &mode = Window->RawData().GetModeRecord();
    ASSERT_EQ(mode.RepCount, 1);
    const QStringList items = Items(Window->cbCTimeSelect);
    ASSERT_EQ(items.size(), mode.KernelSteps * mode.StimBlockLen - 1);
    EXPECT_EQ(items.first(), QStringLiteral("2 Frames = 33ms"));
    EXPECT_EQ(
        items.last(),
        QStringLiteral("%1 Frames = %2ms").arg(items.size() + 1).arg(std::nearbyint((items.size() + 1) * 1000.0 / 60)));
    EXPECT_EQ(Window->lbVFrameFreq->text(), QStringLiteral("60.00 Hz"));
    EXPECT_EQ(Window->lbPowerlinefreq->text(), QStringLiteral("50"));
    const TScanRawData &raw = Window->RawData();
    EXPECT_EQ(Window->TotalTime(), int(std::nearbyint(raw.GetBioLength() * double(raw.GetSamplePeriod()))));
    EXPECT_EQ(Window->lbVCycleTime->text(), QString::number(Window->TotalTime()) + QStringLiteral(" s"));
    EXPECT_TRUE(Window->lbTotal->text().startsWith(QStringLiteral("Total: ")));
    EXPECT_TRUE(Window->meModeSel->toPlainText().startsWith(QStringLiteral("MERG/FOK\nSeq.: ")))
        << Window->meModeSel->toPlainText().toStdString();
    EXPECT_TRUE(Window->cbEye->isVisibleTo(Window.get()));
    EXPECT_TRUE(Window->PageButton(4)->isVisibleTo(Window.get()));
    EXPECT_TRUE(Window->DataLost());
    EXPECT_EQ(Window->lbProposedCycles->text(), QString::number(raw.GetProposedCycles()));
}

TEST_F(MeasureControls, SokDisables241AndMovesTo103)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    ASSERT_TRUE(Resolution(6)->isEnabled());
    ASSERT_TRUE(ClickVisible(Resolution(6)));
    EXPECT_EQ(Window->RawData().GetSegmentCount(), 241);
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("Resolution"), {}), QStringLiteral("241"));
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("SOK")));
    EXPECT_FALSE(Resolution(6)->isEnabled());
    EXPECT_EQ(Window->ResButtons->checkedId(), 5);
    EXPECT_EQ(Window->RawData().GetSegmentCount(), 103);
    EXPECT_EQ(ModeGen().CurrentMode().SegCount, 103);
}

TEST_F(MeasureControls, UserVepModeHidesTheEyeAndTheTestErgPage)
{
    ProgIni().WriteString(QStringLiteral("Measure"), QStringLiteral("OP_USER1"),
                          QStringLiteral("MYVEP;$010A;9;5;$0001;1;$0000;$0000;"));
    ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("OP_USER_CNT"), 1);
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->cbOpType->setCurrentIndex(1);
    Window->cbOpTypeChange(Window->cbOpType);
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("MYVEP")));
    EXPECT_TRUE(Window->meModeSel->toPlainText().startsWith(QStringLiteral("**** Usermode ****\nVECP/MYVEP\n")))
        << Window->meModeSel->toPlainText().toStdString();
    EXPECT_FALSE(Window->cbEye->isVisibleTo(Window.get()));
    EXPECT_FALSE(Window->lbEye->isVisibleTo(Window.get()));
    EXPECT_FALSE(Window->PageButton(4)->isVisibleTo(Window.get()));
    EXPECT_FALSE(Window->paOnline->isVisibleTo(Window.get()));
}

TEST_F(MeasureControls, CurveLengthAnsweredNoKeepsThePreviousItem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    TScanRawData &raw = Window->RawData();
    // Items 4 and 7 are 6 and 9 frames of 1/60 s.
    Window->cbCTimeSelect->setCurrentIndex(4);
    Window->cbCTimeSelectChange(Window->cbCTimeSelect);
    EXPECT_NEAR(raw.GetCTime(), 0.1, 1e-6);
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("DefCorrTime"), {}), QStringLiteral("100"));
    EXPECT_EQ(Window->lbCurvesSet->text(), QStringLiteral("Curves set to %1 points / 100 ms").arg(raw.GetPlotLen()));

    raw.SetCurrentTake(raw.AddTake());
    raw.MarkCurrentTakeValid();
    Messages.clear();
    Answers = {mrNo};
    Window->cbCTimeSelect->setCurrentIndex(7);
    Window->cbCTimeSelectChange(Window->cbCTimeSelect);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("This Change will clear already measured cycles - Change ?")});
    EXPECT_EQ(Window->cbCTimeSelect->currentIndex(), 4);
    EXPECT_NEAR(raw.GetCTime(), 0.1, 1e-6);

    Answers = {mrYes};
    Window->cbCTimeSelect->setCurrentIndex(7);
    Window->cbCTimeSelectChange(Window->cbCTimeSelect);
    EXPECT_NEAR(raw.GetCTime(), 0.15, 1e-6);
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("DefCorrTime"), {}), QStringLiteral("150"));
}

TEST_F(MeasureControls, RestTimeCountsDownFromTheTotal)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->ShowRestTime(-1);
    EXPECT_EQ(Window->lbTRest->text(), QStringLiteral("Rest: 00:00"));
    const int total = Window->TotalTime();
    Window->ShowRestTime(Window->RawData().GetBioLength());
    EXPECT_EQ(Window->lbTRest->text(), QStringLiteral("Rest: %1:%2")
                                           .arg(total / 60, 2, 10, QLatin1Char('0'))
                                           .arg(total % 60, 2, 10, QLatin1Char('0')));
}
