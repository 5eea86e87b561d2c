// The windows and dialogs the full-field program opens by itself, checked as they open on the
// 1280 x 1024 test screen and, in a run of their own, on a 1024 x 768 one.

#include "common/dialogs/modal_runner.h"
#include "common/testkit/laid_out.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/hexagon/sel_hexagon_form.h"
#include "fullfield/recording/maintenance/ini_edit_form.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "fullfield/recording/trigger/meas_trg_form.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The program as it starts on the demo's kind of installation, with an examination of one
// group whose steps the test adds.
class VantrelOpens : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n")));
        Launch();
    }

    void TearDown() override
    {
        m_runner.reset();
        Finish();
        VantrelFixture::TearDown();
    }

    TPortData &Rec() { return *Port().Record(); }

    // The delivered full-field ERG with a sine sweep on every channel of every step.
    void RecordDeliveredErg()
    {
        ASSERT_TRUE(Rec().LoadProgramFile(QStringLiteral(DELIVERED_PROGRAMS_DIR "/iscev_fferg.rpp")));
        Rec().Patient.Name = QStringLiteral("Miller");
        Rec().Patient.CName = QStringLiteral("Laura");
        for (int n = 1; n <= Rec().GetStepCount(); ++n) {
            TTestSet &step = *Rec().GetStep(n);
            std::vector<float> sweep(size_t(step.SampleCount()));
            for (size_t i = 0; i < sweep.size(); ++i)
                sweep[i] = float(1e-4 * std::sin(double(i) / 20));
            for (int c = 1; c <= TTestSet::MaxChannels; ++c)
                if (step.AmplChannel[size_t(c - 1)].Active) step.AddSweep(c, sweep.data());
        }
    }

    void ShowPage(const char *Name)
    {
        Child<QTabWidget>(Port(), "pcPort")->setCurrentWidget(Child<QWidget>(Port(), Name));
        QApplication::processEvents();
    }

    // Every dialog the program runs modally goes to Check, then is cancelled.
    void OnDialog(std::function<void(QDialog &)> Check)
    {
        m_runner.reset();
        m_runner.emplace([this, Check = std::move(Check)](QDialog &Dialog) {
            Opened << Dialog.objectName();
            Check(Dialog);
            Dialog.hide();
            return int(QDialog::Rejected);
        });
    }

    QStringList Opened;

private:
    std::optional<TScopedModalRunner> m_runner;
};

} // namespace

TEST_F(VantrelOpens, TheMainWindowOpensOnTheScreenWithEveryPageUsable)
{
    ExpectOpensLaidOut(Port());
    ExpectOpensLaidOut(Main());
}

TEST_F(VantrelOpens, TheAnalysisPageShowsEveryColumnOfItsValueTable)
{
    ASSERT_NO_FATAL_FAILURE(RecordDeliveredErg());
    ShowPage("tsEval");
    Port().UpdateAnalysisPage(0);
    ExpectOpensLaidOut(Port());
    // The value table under the curves shows every column without a scroll bar on the large
    // screen, also in the window made as large as the screen; on the small one it may scroll.
    auto *values = Child<QTableWidget>(Port(), "sgShortInfo");
    ASSERT_NE(values, nullptr);
    if (Port().screen()->size() != QSize(1280, 1024)) return;
    for (const bool maximised : {false, true}) {
        if (maximised) {
            Port().showMaximized();
            QApplication::processEvents();
        }
        EXPECT_LE(values->horizontalHeader()->length(), values->viewport()->width())
            << "the value table scrolls" << (maximised ? " in the maximised window: " : ": ")
            << values->horizontalHeader()->length() << " px of columns in " << values->viewport()->width();
    }
}

TEST_F(VantrelOpens, TheProgramEditorOpensWithEveryPageShown)
{
    ASSERT_NO_FATAL_FAILURE(RecordDeliveredErg());
    // A monitor pattern, Ganzfeld, G380, infant flash unit, external, portable pattern,
    // acoustic, electrical stimulus and flash goggles: each code shows its stimulus page.
    for (const int code : {1, 20, 26, 27, 42, 46, 51, 60, 10}) {
        SCOPED_TRACE(code);
        Rec().GetCurrentStep()->SetStimCode(uint8_t(code));
        Answer(QStringLiteral("Changing of control parameters"), mrYes);
        OnDialog([](QDialog &Editor) {
            TOpensLaidOut options;
            // The checkerboard sizes grow with the pattern count and scroll inside their page.
            options.Scrolling = {QStringLiteral("tsPattCBScroll")};
            options.ScrollingOnSmallScreen = {QStringLiteral("*")};
            ExpectOpensLaidOut(Editor, options);
        });
        Opened.clear();
        Child<QPushButton>(Port(), "btnParams")->click();
        EXPECT_EQ(Opened, QStringList{QStringLiteral("fmParams")});
    }
}

TEST_F(VantrelOpens, ThePrintDialogAndItsPreviewOpenLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(RecordDeliveredErg());
    ShowPage("tsEval");
    Port().UpdateAnalysisPage(0);
    OnDialog([this](QDialog &Dialog) {
        if (Dialog.objectName() != QLatin1String("fmPrintQuery")) {
            ExpectOpensLaidOut(Dialog);
            return;
        }
        ExpectOpensLaidOut(Dialog);
        Child<QPushButton>(Dialog, "btnPreview")->click();
    });
    Child<QPushButton>(Port(), "btnPrint")->click();
    EXPECT_EQ(Opened, (QStringList{QStringLiteral("fmPrintQuery"), QStringLiteral("fmPreview")}));
}

TEST_F(VantrelOpens, TheSpectrumWindowOpensLaidOut)
{
    // The spectrum belongs to the steady-state response: the delivered ERG's flicker group.
    ASSERT_NO_FATAL_FAILURE(RecordDeliveredErg());
    ShowPage("tsEval");
    OnDialog([](QDialog &Dialog) { ExpectOpensLaidOut(Dialog); });
    auto *spectrum = Child<QPushButton>(Port(), "btnFreqSpec");
    ASSERT_NE(spectrum, nullptr);
    for (int g = 1; g <= Rec().GetGroupCount() && Opened.isEmpty(); ++g) {
        Rec().SetCurrentGroup(g);
        Port().UpdateAnalysisPage(0);
        if (spectrum->isEnabled()) spectrum->click();
    }
    EXPECT_EQ(Opened, QStringList{QStringLiteral("fmSpec")});
}

TEST_F(VantrelOpens, TheTriggerRateIniEditorAndHexagonWindowsOpenLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(RecordDeliveredErg());
    OnDialog([](QDialog &Dialog) { ExpectOpensLaidOut(Dialog); });
    double rate = 0;
    (void)MeasureTriggerRate(*Port().DevCtrl(), *Rec().GetCurrentStep(), rate, &Port());
    (void)EditTextFileInDialog(QDir::temp().filePath(QStringLiteral("ostrel-no-such.ini")), &Port());
    EXPECT_EQ(Opened, (QStringList{QStringLiteral("fmMeasTrg"), QStringLiteral("fmIniEdit")}));
    // The hexagon selection opens beside the main window, not modally, for a focal spot step.
    Rec().GetCurrentStep()->SetStimCode(81);
    Port().UpdateHexagonSelection();
    TfmSelHexagon *hexagon = Port().HexagonSelection();
    ASSERT_NE(hexagon, nullptr);
    ExpectOpensLaidOut(*hexagon);
}

TEST_F(VantrelOpens, ThePatientAndExaminationParameterDialogsOpenLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(RecordDeliveredErg());
    OnDialog([](QDialog &Dialog) { ExpectOpensLaidOut(Dialog); });
    ShowPage("tsEval");
    Port().UpdateAnalysisPage(0);
    for (const char *button : {"btnShowPat", "btnExamParams"}) {
        ASSERT_NE(Child<QPushButton>(Port(), button), nullptr) << button;
        Child<QPushButton>(Port(), button)->click();
    }
    EXPECT_EQ(Opened, (QStringList{QStringLiteral("fmPatient"), QStringLiteral("fmDlgPatParams")}));
}
