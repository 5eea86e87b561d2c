// The auto-marker search-range dialog, opened from the analysis window's menu on a record built
// in memory and driven through its edits and buttons.

#include "analysis_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/windows/normals/search_ranges_form.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace mfwindows;
using namespace anatest;

namespace {

constexpr uint32_t kErgCode = 0x1101;
constexpr uint32_t kVepCode = 0x1102;
const QColor kAquaPixel(0, 255, 255);

TEST(SearchRangeRules, BoundsAndTagIndices)
{
    // 0.4 as a float lies just above 0.4, so 400 ms itself is refused.
    const std::pair<float, bool> bounds[] = {{0.0f, true}, {0.3999f, true}, {0.4f, false}, {-0.0001f, false}};
    for (auto [seconds, accepted] : bounds)
        EXPECT_EQ(RangeTimeAccepted(seconds), accepted) << seconds;

    struct Case
    {
        float Seconds, CTime;
        int Length;
        std::optional<int> Index;
    };
    const Case cases[] = {
        {0.0f, 0.05f, 6, 0},
        {0.02f, 0.05f, 6, 2},  // 2.4
        {0.05f, 0.05f, 6, 6},  // the end of the response window itself
        {0.025f, 0.05f, 5, 2}, // 2.5 goes to the even neighbour
        {0.025f, 0.05f, 7, 4}, // 3.5 too
        {0.06f, 0.05f, 6, std::nullopt},
        {-0.001f, 0.05f, 6, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RangeTagIndex(c.Seconds, c.CTime, c.Length), c.Index) << c.Seconds << " of " << c.Length;
}

class SearchRanges : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        // A box no test answers fails the test instead of waiting for a click.
        m_unexpected.emplace([](const TMessageRequest &Request) {
            ADD_FAILURE() << "unexpected box: " << Request.Text.toStdString();
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        form.reset();
        m_unexpected.reset();
        AnalysisFixture::TearDown();
    }
    void Open(std::unique_ptr<TScanData> Data)
    {
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        form->StartSelectorState = 2;
        form->SetData(std::move(Data));
        form->resize(1280, 1024);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->DisplayCheck(false);
        ASSERT_EQ(form->pcView->currentWidget(), form->tsPlots);
    }
    // Opens the dialog from the menu, lets Drive work it and gives its modal result; a dialog
    // that Drive leaves open is cancelled.
    int Run(const std::function<void(TfmSearchRanges &)> &Drive)
    {
        int result = -1;
        TScopedModalRunner runner([&](QDialog &Dialog) {
            auto *dialog = qobject_cast<TfmSearchRanges *>(&Dialog);
            EXPECT_NE(dialog, nullptr);
            Dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
            if (dialog) Drive(*dialog);
            if (dialog && Dialog.isVisible()) ClickVisible(dialog->btnCancel);
            result = Dialog.result();
            return result;
        });
        EXPECT_TRUE(TriggerAction(form->menuBar(), "miAutoMarkerLimits"));
        return result;
    }
    // Types Text over the edit's contents and leaves it with Tab.
    static void Enter(QLineEdit *Edit, const QString &Text)
    {
        ASSERT_TRUE(ClickVisible(Edit));
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Tab);
    }
    static QStringList Texts(const TfmSearchRanges &D)
    {
        QStringList texts;
        for (QLineEdit *e : {D.edStartA, D.edEndA, D.edStartB, D.edEndB, D.edStartC, D.edEndC, D.edDelta})
            texts << e->text();
        return texts;
    }
    TScanSearchRanges Ranges() { return form->Data().GetSearchRanges(); }
    static int AquaPixels(TGraph2D &Plot)
    {
        QApplication::processEvents();
        const QImage image = Plot.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).rgb() == kAquaPixel.rgb();
        return count;
    }
    std::unique_ptr<TfmAnalysis> form;

private:
    std::optional<TScopedMessageResponder> m_unexpected;
};

TEST_F(SearchRanges, SwappedPairIsAppliedAndShownOnBothPlots)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(kErgCode))); // response window 50 ms over 6 samples
    form->SetAnalyse(0, true);
    TGraph2D &plots = *form->scPlots;
    TGraph2D &grps = *form->scGrps;
    const int aquaBefore = AquaPixels(plots);
    const int result = Run([&](TfmSearchRanges &d) {
        EXPECT_EQ(d.windowTitle(), "Auto-marker limits ERG");
        EXPECT_EQ(Texts(d), QStringList({"10.0", "30.0", "20.0", "50.0", "80.0", "160.0", "5.0"}));
        EXPECT_FALSE(d.paCSets->isVisible()); // no N2 analysis
        EXPECT_TRUE(d.gbSingle->isVisible());
        EXPECT_TRUE(d.Memo2->isVisible());
        EXPECT_TRUE(d.rbNormalizedPreset[2]->isChecked()); // the default preset
        for (TGraph2D *g : {&plots, &grps}) {
            EXPECT_EQ(g->GridStyle(), gsDots);
            for (int tag = 381; tag <= 384; ++tag)
                EXPECT_EQ(g->GetTagKind(tag), 1) << tag;
            EXPECT_EQ(g->GetTagKind(380), 0);
            EXPECT_EQ(g->GetTagKind(379), 0);
            EXPECT_EQ(g->GetTagColor(381), 0xFFFF00u);
            EXPECT_EQ(g->GetTagColor(382), 0xFFFF00u);
            EXPECT_EQ(g->GetTagColor(383), 0x00FFFFu);
            EXPECT_EQ(g->GetTagColor(384), 0x00FFFFu);
            EXPECT_EQ(g->GetTagIndex(381), 1); // 1.2 samples
            EXPECT_EQ(g->GetTagIndex(384), 6);
        }
        EXPECT_GT(AquaPixels(plots), aquaBefore + 50); // two aqua lines over the plot's height

        // 20 as the maximum, then 60 as the minimum: the pair is put in order on leaving.
        TRecordingResponder answers({mrOk});
        ASSERT_NO_FATAL_FAILURE(Enter(d.edEndA, "20"));
        EXPECT_FLOAT_EQ(Ranges().EndA, 0.02f);
        ASSERT_NO_FATAL_FAILURE(Enter(d.edStartA, "60"));
        EXPECT_EQ(d.edStartA->text(), "20.0");
        EXPECT_EQ(d.edEndA->text(), "60.0");
        EXPECT_FLOAT_EQ(Ranges().StartA, 0.02f);
        EXPECT_FLOAT_EQ(Ranges().EndA, 0.06f);
        EXPECT_EQ(d.WorkingRanges(), Ranges());
        // 60 ms lies beyond the response window: its tag goes, the one at 20 ms stays.
        for (TGraph2D *g : {&plots, &grps}) {
            EXPECT_EQ(g->GetTagKind(381), 1);
            EXPECT_EQ(g->GetTagIndex(381), 2); // 2.4 samples
            EXPECT_EQ(g->GetTagKind(382), 0);
            EXPECT_EQ(g->GetTagKind(383), 1);
        }
        // The analysis window shows the new P1 window at once.
        ASSERT_NO_FATAL_FAILURE(Enter(d.edStartB, "25"));
        EXPECT_EQ(form->lbAnalyse->text(), "Find Maximum in Range: 25 - 50ms");
        EXPECT_TRUE(answers.Requests().isEmpty());
        EXPECT_TRUE(ClickVisible(d.btnOk));
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_FLOAT_EQ(Ranges().StartA, 0.02f);
    EXPECT_FLOAT_EQ(Ranges().EndA, 0.06f);
    EXPECT_FLOAT_EQ(Ranges().StartB, 0.025f);
    // Confirmed ranges are kept in the recording kind's section.
    EXPECT_EQ(Ini().ReadString("Search_ERG", "StartA", ""), "0.0200");
    EXPECT_EQ(Ini().ReadString("Search_ERG", "EndA", ""), "0.0600");
    EXPECT_EQ(Ini().ReadString("Search_ERG", "StartB", ""), "0.0250");
    EXPECT_EQ(Ini().ReadString("Search_ERG", "EndC", ""), "0.1600");
    // Closing hides the tags and gives the plots their grid back.
    for (TGraph2D *g : {&plots, &grps}) {
        EXPECT_EQ(g->GridStyle(), gsLines);
        for (int tag = 379; tag <= 384; ++tag)
            EXPECT_EQ(g->GetTagKind(tag), 0) << tag;
    }
}

TEST_F(SearchRanges, BoundsAreCheckedWithTheirNamesAndTheFocusOnTheEdit)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(kErgCode)));
    Run([&](TfmSearchRanges &d) {
        struct Case
        {
            QLineEdit *Edit;
            const char *Text;
            const char *Error; // empty: accepted
            bool IsA;
            float Start, End; // the edit's window afterwards
            const char *Mend; // typed after an error, accepted
        };
        const Case cases[] = {
            {d.edEndB, "0", "", false, 0.0f, 0.02f, ""},
            {d.edEndB, "399.9", "", false, 0.0f, 0.3999f, ""},
            {d.edEndB, "400", "Bad max Time Range b value!\rPlease enter valid time.", false, 0.0f, 0.3999f, "50"},
            {d.edStartA, "-0.1", "Bad min Time Range a value!\rPlease enter valid time.", true, 0.01f, 0.03f, "10"},
            {d.edEndA, "abc", "Bad max Time Range a value!\rPlease enter valid time.", true, 0.01f, 0.03f, "30"},
            {d.edStartA, "0", "", true, 0.0f, 0.03f, ""},
        };
        for (const Case &c : cases) {
            TRecordingResponder answers({mrOk});
            ASSERT_NO_FATAL_FAILURE(Enter(c.Edit, c.Text));
            const TScanSearchRanges r = Ranges();
            EXPECT_FLOAT_EQ(c.IsA ? r.StartA : r.StartB, c.Start) << c.Text;
            EXPECT_FLOAT_EQ(c.IsA ? r.EndA : r.EndB, c.End) << c.Text;
            if (!*c.Error) {
                EXPECT_TRUE(answers.Requests().isEmpty()) << c.Text;
                continue;
            }
            ASSERT_EQ(answers.Requests().size(), 1) << c.Text;
            EXPECT_EQ(answers.Texts()[0], c.Error);
            EXPECT_EQ(answers.Requests()[0].Type, TMsgDlgType::mtError);
            EXPECT_EQ(answers.Requests()[0].Buttons, TMsgDlgButtons(mbOK));
            EXPECT_EQ(QApplication::focusWidget(), c.Edit) << c.Text;
            EXPECT_EQ(c.Edit->text(), c.Text); // left for the operator to mend
            ASSERT_NO_FATAL_FAILURE(Enter(c.Edit, c.Mend));
            EXPECT_EQ(answers.Requests().size(), 1) << c.Mend;
        }
        // Delta has no range: a negative one is taken, text that is no number is refused.
        TRecordingResponder answers({mrOk});
        ASSERT_NO_FATAL_FAILURE(Enter(d.edDelta, "-2"));
        EXPECT_FLOAT_EQ(Ranges().Delta, -0.002f);
        EXPECT_TRUE(answers.Requests().isEmpty());
        ASSERT_NO_FATAL_FAILURE(Enter(d.edDelta, "x"));
        EXPECT_EQ(answers.Texts(), QStringList{"Bad value for Delta!\rPlease enter valid time."});
        EXPECT_EQ(QApplication::focusWidget(), d.edDelta);
        EXPECT_FLOAT_EQ(Ranges().Delta, -0.002f);
        ASSERT_NO_FATAL_FAILURE(Enter(d.edDelta, "5"));
        EXPECT_FLOAT_EQ(Ranges().Delta, 0.005f);
        EXPECT_EQ(answers.Requests().size(), 1);
    });
}

// A bad value when OK is clicked: one box, and the dialog closes as cancelled.
TEST_F(SearchRanges, BadValueOnOkIsShownOnceAndCancels)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(kErgCode)));
    const TScanSearchRanges initial = Ranges();
    TRecordingResponder answers({mrOk});
    const int result = Run([&](TfmSearchRanges &d) {
        ASSERT_NO_FATAL_FAILURE(Enter(d.edStartB, "30"));
        ASSERT_TRUE(ClickVisible(d.edEndB));
        QTest::keyClick(d.edEndB, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.edEndB, "400");
        EXPECT_TRUE(ClickVisible(d.btnOk));
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(answers.Texts(), QStringList{"Bad max Time Range b value!\rPlease enter valid time."});
    EXPECT_EQ(Ranges(), initial);
    EXPECT_EQ(Ini().ReadString("Search_ERG", "StartB", ""), "0.0200");
}

TEST_F(SearchRanges, CancelRestoresRangesGridsAndTagsAndKeepsThePreset)
{
    Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
    ASSERT_NO_FATAL_FAILURE(Open(Record(kErgCode)));
    form->scGrps->SetGridStyle(gsCross);
    form->SetAnalyse(0, true);
    const QString description = form->lbAnalyse->text();
    const TScanSearchRanges initial = Ranges();
    const int aquaBefore = AquaPixels(*form->scPlots);
    const int result = Run([&](TfmSearchRanges &d) {
        EXPECT_TRUE(d.rbNormalizedPreset[1]->isChecked());
        EXPECT_EQ(form->scGrps->GridStyle(), gsDots);
        ASSERT_NO_FATAL_FAILURE(Enter(d.edStartB, "30"));
        ASSERT_NO_FATAL_FAILURE(Enter(d.edDelta, "7"));
        EXPECT_FLOAT_EQ(Ranges().StartB, 0.03f);
        EXPECT_FLOAT_EQ(Ranges().Delta, 0.007f);
        EXPECT_NE(form->lbAnalyse->text(), description);
        ASSERT_TRUE(ClickVisible(d.rbNormalizedPreset[0]));
        EXPECT_EQ(Ini().ReadInteger("Presets", "NormalizedStartMode", -1), 0); // at once
        ASSERT_TRUE(ClickVisible(d.btnCancel));
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(Ranges(), initial);
    EXPECT_EQ(form->lbAnalyse->text(), description); // the results were recomputed
    EXPECT_EQ(Ini().ReadString("Search_ERG", "StartB", ""), "0.0200");
    EXPECT_EQ(Ini().ReadInteger("Presets", "NormalizedStartMode", -1), 0);
    EXPECT_EQ(form->scPlots->GridStyle(), gsLines);
    EXPECT_EQ(form->scGrps->GridStyle(), gsCross);
    for (TGraph2D *g : {form->scPlots, form->scGrps})
        for (int tag = 379; tag <= 384; ++tag)
            EXPECT_EQ(g->GetTagKind(tag), 0) << tag;
    EXPECT_EQ(AquaPixels(*form->scPlots), aquaBefore); // the plot looks as before
}

// Without the N2 analysis its edits are hidden: a window there the dialog would refuse neither
// blocks the other edits nor turns OK into Cancel, and the record keeps it.
TEST_F(SearchRanges, HiddenN2WindowDoesNotBlockTheOthers)
{
    Ini().WriteString("Search_ERG", "EndC", "0.5000");
    ASSERT_NO_FATAL_FAILURE(Open(Record(kErgCode)));
    ASSERT_FLOAT_EQ(Ranges().EndC, 0.5f);
    TRecordingResponder answers({mrOk});
    const int result = Run([&](TfmSearchRanges &d) {
        EXPECT_FALSE(d.paCSets->isVisible());
        EXPECT_EQ(d.edEndC->text(), "500.0");
        ASSERT_NO_FATAL_FAILURE(Enter(d.edStartA, "15"));
        EXPECT_FLOAT_EQ(Ranges().StartA, 0.015f);
        EXPECT_TRUE(ClickVisible(d.btnOk));
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(answers.Requests().isEmpty());
    EXPECT_FLOAT_EQ(Ranges().StartA, 0.015f);
    EXPECT_FLOAT_EQ(Ranges().EndC, 0.5f);
    EXPECT_EQ(Ini().ReadString("Search_ERG", "StartA", ""), "0.0150");
    EXPECT_EQ(Ini().ReadString("Search_ERG", "EndC", ""), "0.5000");
}

// With it, the N2 window is edited, checked and drawn in white like the N2 marker.
TEST_F(SearchRanges, N2WindowWithTheFlag)
{
    Ini().WriteBool("Controls", "ERG_N2", true);
    Ini().WriteString("Search_ERG", "EndC", "0.5000");
    ASSERT_NO_FATAL_FAILURE(Open(Record(kErgCode, 1, 15, 0, 2, 60, 0.2f))); // 200 ms over 24 samples
    TRecordingResponder answers({mrOk});
    Run([&](TfmSearchRanges &d) {
        EXPECT_TRUE(d.paCSets->isVisible());
        for (TGraph2D *g : {form->scPlots, form->scGrps}) {
            EXPECT_EQ(g->GetTagKind(380), 1);
            EXPECT_EQ(g->GetTagIndex(380), 10); // 80 ms
            EXPECT_EQ(g->GetTagColor(380), 0xFFFFFFu);
            EXPECT_EQ(g->GetTagColor(379), 0xFFFFFFu);
            EXPECT_EQ(g->GetTagKind(379), 0); // 500 ms lies beyond the response window
        }
        ASSERT_NO_FATAL_FAILURE(Enter(d.edStartA, "15"));
        EXPECT_EQ(answers.Texts(), QStringList{"Bad max Time Range c value!\rPlease enter valid time."});
        EXPECT_EQ(QApplication::focusWidget(), d.edEndC);
        EXPECT_FLOAT_EQ(Ranges().StartA, 0.01f); // nothing applied
        ASSERT_NO_FATAL_FAILURE(Enter(d.edEndC, "120"));
        EXPECT_FLOAT_EQ(Ranges().StartA, 0.015f);
        EXPECT_FLOAT_EQ(Ranges().EndC, 0.12f);
        EXPECT_EQ(form->scPlots->GetTagKind(379), 1);
        EXPECT_EQ(form->scPlots->GetTagIndex(379), 14); // 14.4 samples
        EXPECT_EQ(answers.Requests().size(), 1);
    });
}

TEST_F(SearchRanges, VepRecordHidesTheSegmentGroupAndIsLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(Open(Record(kVepCode)));
    Run([&](TfmSearchRanges &d) {
        EXPECT_EQ(d.windowTitle(), "Auto-marker limits VECP");
        EXPECT_EQ(Texts(d), QStringList({"50.0", "90.0", "70.0", "120.0", "80.0", "160.0", "5.0"}));
        EXPECT_TRUE(d.paCSets->isVisible()); // a VEP always analyses N2
        EXPECT_FALSE(d.gbSingle->isVisible());
        EXPECT_FALSE(d.Memo2->isVisible());
        ExpectLaidOut(d);
    });
    ASSERT_NO_FATAL_FAILURE(Open(Record(kErgCode)));
    Run([&](TfmSearchRanges &d) {
        EXPECT_TRUE(d.gbSingle->isVisible());
        ExpectLaidOut(d);
        if (qEnvironmentVariableIsSet("RANGES_GRAB")) d.grab().save("/tmp/search_ranges.png");
    });
}

} // namespace
