// The filter batch dialog and the offline filter box on a filters.ini of the test's own, driven
// through their visible controls, and the box's window arithmetic as a table.

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/filters/filter_batch.h"
#include "mfcommon/windows/filters/dlg_filters_form.h"
#include "mfcommon/windows/filters/filter_box_form.h"
#include "mfcommon/windows/filters/filter_box_rules.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <numeric>
#include <vector>

using namespace mfwindows;

namespace {

// The Tp numbers count the filters from 1, while the list entries in the dialog carry indices from
// 0: PreTp_0=5 shows up as "Remove DC#4". "Clean" has a result step and a post-filter; "Raw" has
// ResTp=0, which means no result step, and so no post-filters.
const QByteArray kTwoBatches = "[Batches]\nClean=1\nRaw=1\n"
                               "[Batch_Clean]\nPreNm_0=Remove DC\nPreTp_0=5\nPreNm_1=Smooth (2x)\nPreTp_1=2\n"
                               "ResNm=Median\nResTp=2\nPostNm_0=Dewow\nPostTp_0=4\n"
                               "[Batch_Raw]\nPreNm_0=Smooth (1x)\nPreTp_0=1\nResNm=none\nResTp=0\n";

// Base of the dialog tests. It points the global BasePath at the temporary folder, so the forms
// read and write the filters.ini that a test puts there. A test has to write that file before it
// creates a form that depends on it.
class FilterForms : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // GeneralData() is shared by the whole process, so TearDown puts the old path back for the
        // tests that follow.
        m_savedBase = GeneralData().BasePath;
        GeneralData().BasePath = m_dir.path();
    }
    void TearDown() override { GeneralData().BasePath = m_savedBase; }

    QString FiltersIni() const { return Path(QStringLiteral("filters.ini")); }
    // Carriage returns are removed, so the expected texts can be written with "\n" whichever line
    // ends the file has.
    QString FileText() const { return QString::fromUtf8(ReadBytes(FiltersIni())).remove('\r'); }
    // Joins the visible text and the stored filter index, as in "Dewow#3", so one comparison
    // covers order, names and indices.
    static QStringList Entries(const QListWidget *List)
    {
        QStringList entries;
        for (int i = 0; i < List->count(); ++i)
            entries << List->item(i)->text() + QLatin1Char('#') + List->item(i)->data(Qt::UserRole).toString();
        return entries;
    }
    // The window must be on screen and active before clicks and keys are sent to it. A failed
    // ASSERT leaves this function only; the calling test goes on.
    static void Show(QWidget &Form)
    {
        Form.show();
        Form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    // Moves the selection by arrow keys, as a user would, so the form reacts to each step on the
    // way. Index must be an existing entry, since the loops end only when it is reached. At most
    // one of the two loops does anything.
    static void Choose(QComboBox *Box, int Index)
    {
        Box->setFocus();
        while (Box->currentIndex() < Index)
            QTest::keyClick(Box, Qt::Key_Down);
        while (Box->currentIndex() > Index)
            QTest::keyClick(Box, Qt::Key_Up);
    }
    // Saves a picture of the form to look at. The picture is not compared with anything, but a
    // failed save fails the test.
    static void Grab(QWidget &Form, const char *Name)
    {
        const QString file = QStringLiteral("/tmp/b83-") + QString::fromLatin1(Name) + QStringLiteral(".png");
        EXPECT_TRUE(Form.grab().save(file));
    }

    QString m_savedBase;
    TRecordingResponder m_boxes;
};

TEST_F(FilterForms, AFileWithoutBatchesShowsNoneAndNoOutputGroup)
{
    WriteBytes(FiltersIni(), "[Batches]\n");
    TfmDlgFilters form;
    Show(form);
    // Without a batch the selection is -1 and the placeholder is what the user sees. The filter
    // and method boxes still stand on their first entries, ready for a new batch.
    EXPECT_EQ(form.cbBatches->currentIndex(), -1);
    EXPECT_EQ(form.cbBatches->placeholderText(), QStringLiteral("(none)"));
    EXPECT_FALSE(form.gbOutput->isVisible());
    EXPECT_FALSE(form.cbSingleOutput->isChecked());
    EXPECT_EQ(form.lbPre->count(), 0);
    EXPECT_EQ(form.cbF11pre->currentText(), QStringLiteral("Smooth (1x)"));
    EXPECT_EQ(form.cbResMeth->currentText(), QStringLiteral("Average"));
    ExpectLaidOut(form);
    Grab(form, "dlgfilters-empty");
}

TEST_F(FilterForms, ABatchShowsItsListsWithTheirFilterIndicesAndItsResultMethod)
{
    WriteBytes(FiltersIni(), kTwoBatches);
    TfmDlgFilters form;
    Show(form);
    EXPECT_EQ(form.cbBatches->currentText(), QStringLiteral("Clean"));
    // The indices are the Tp numbers of the file less one: 5 becomes 4 and 2 becomes 1.
    EXPECT_EQ(Entries(form.lbPre), (QStringList{"Remove DC#4", "Smooth (2x)#1"}));
    EXPECT_EQ(Entries(form.lbPost), (QStringList{"Dewow#3"}));
    EXPECT_TRUE(form.cbSingleOutput->isChecked());
    EXPECT_TRUE(form.gbOutput->isVisible());
    EXPECT_EQ(form.cbResMeth->currentText(), QStringLiteral("Median"));
    ExpectLaidOut(form);
    Grab(form, "dlgfilters-clean");

    // Changing to "Raw" must also clear what "Clean" left behind: its post-filter, the tick for
    // the single output and the visible group.
    Choose(form.cbBatches, 1);
    EXPECT_EQ(Entries(form.lbPre), (QStringList{"Smooth (1x)#0"}));
    EXPECT_TRUE(form.lbPost->count() == 0);
    EXPECT_FALSE(form.cbSingleOutput->isChecked());
    EXPECT_FALSE(form.gbOutput->isVisible());
}

TEST_F(FilterForms, FiltersAreAddedAndRemovedAndTheBatchIsSaved)
{
    WriteBytes(FiltersIni(), kTwoBatches);
    TfmDlgFilters form;
    Show(form);
    // Entry 3 is "Dewow", stored as type 4. A new filter goes to the end of the list.
    Choose(form.cbF11pre, 3);
    ASSERT_TRUE(ClickVisible(form.btnAddPre));
    EXPECT_EQ(Entries(form.lbPre), (QStringList{"Remove DC#4", "Smooth (2x)#1", "Dewow#3"}));
    // The click goes to the viewport, because list items are painted there and are no widgets of
    // their own. It selects the first filter for the removal that follows.
    ASSERT_TRUE(ClickVisible(form.lbPre->viewport(), form.lbPre->visualItemRect(form.lbPre->item(0)).center()));
    ASSERT_TRUE(ClickVisible(form.btnRemovePre));
    EXPECT_EQ(Entries(form.lbPre), (QStringList{"Smooth (2x)#1", "Dewow#3"}));
    Choose(form.cbResMeth, 0);
    Choose(form.cbF11post, 4);
    ASSERT_TRUE(ClickVisible(form.btnAddPost));
    ASSERT_TRUE(ClickVisible(form.btnSave));
    // Saving numbers the filters afresh from 0: "Smooth (2x)" was PreNm_1 and is now PreNm_0. The
    // text is searched as one piece, so an old key left between these lines would fail the test.
    // The method "Average" at index 0 is stored as type 1.
    EXPECT_TRUE(FileText().contains("[Batch_Clean]\nPreNm_0=Smooth (2x)\nPreTp_0=2\nPreNm_1=Dewow\nPreTp_1=4\n"
                                    "ResNm=Average\nResTp=1\nPostNm_0=Dewow\nPostTp_0=4\nPostNm_1=Remove DC\n"
                                    "PostTp_1=5\n"))
        << FileText().toStdString();
}

TEST_F(FilterForms, SavingWithoutSingleOutputStoresResultStepZeroAndKeepsThePostFilters)
{
    WriteBytes(FiltersIni(), kTwoBatches);
    TfmDlgFilters form;
    Show(form);
    // A check box reacts on its mark and its text, which may be narrower than the widget, so the
    // click is aimed at the left edge instead of the centre.
    ASSERT_TRUE(ClickVisible(form.cbSingleOutput, QPoint(8, form.cbSingleOutput->height() / 2)));
    EXPECT_FALSE(form.gbOutput->isVisible());
    ASSERT_TRUE(ClickVisible(form.btnSave));
    EXPECT_TRUE(FileText().contains("[Batch_Clean]\nPreNm_0=Remove DC\nPreTp_0=5\nPreNm_1=Smooth (2x)\nPreTp_1=2\n"
                                    "ResNm=none\nResTp=0\n"))
        << FileText().toStdString();
    // The batch in memory still holds the post-filter after a save without the result step. It
    // stores type 4, as the file does, and not the list index 3.
    EXPECT_EQ(form.Batch().PostFilters(), (TCodedNames{{"Dewow", 4}}));
    // Switched on again, the kept post-filters are stored with the result step.
    ASSERT_TRUE(ClickVisible(form.cbSingleOutput, QPoint(8, form.cbSingleOutput->height() / 2)));
    ASSERT_TRUE(ClickVisible(form.btnSave));
    // "Median" comes back too, so switching the single output off did not lose the chosen method.
    EXPECT_TRUE(FileText().contains("ResNm=Median\nResTp=2\nPostNm_0=Dewow\nPostTp_0=4\n")) << FileText().toStdString();
}

TEST_F(FilterForms, BatchesAreCreatedAndDeleted)
{
    WriteBytes(FiltersIni(), kTwoBatches);
    TfmDlgFilters form;
    Show(form);
    form.edNewName->setFocus();
    QTest::keyClicks(form.edNewName, QStringLiteral("Fresh"));
    ASSERT_TRUE(ClickVisible(form.btnCreateBatch));
    EXPECT_EQ(form.cbBatches->currentText(), QStringLiteral("Fresh"));
    EXPECT_TRUE(form.edNewName->text().isEmpty());
    EXPECT_EQ(form.lbPre->count(), 0);
    // Creating a batch writes the file at once, without btnSave, and adds the name after the
    // existing ones.
    EXPECT_TRUE(FileText().contains("[Batches]\nClean=1\nRaw=1\nFresh=1\n")) << FileText().toStdString();

    // An empty name goes to the batch as it stands; the batch file refuses it.
    const QString before = FileText();
    // The name field is empty here because the creation above cleared it. The file stays the same,
    // but the selection falls back to the first batch.
    ASSERT_TRUE(ClickVisible(form.btnCreateBatch));
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(form.cbBatches->currentText(), QStringLiteral("Clean"));

    // Each deletion selects the first batch that remains: "Clean" goes and "Raw" is shown, then
    // "Fresh", then nothing.
    for (const char *expected : {"Raw", "Fresh", ""}) {
        ASSERT_TRUE(ClickVisible(form.btnDelBatch));
        EXPECT_EQ(form.cbBatches->currentText(), QString::fromUtf8(expected));
    }
    EXPECT_EQ(form.cbBatches->currentIndex(), -1);
    EXPECT_FALSE(form.gbOutput->isVisible());
    EXPECT_FALSE(FileText().contains("Batch_"));
    ASSERT_TRUE(ClickVisible(form.btnDone));
    // The value 1 is QDialog::Accepted.
    EXPECT_EQ(form.result(), 1);
}

TEST(FilterBoxRules, WindowStartOffsetsAndCaptions)
{
    struct WindowCase
    {
        int Window, Unit, Length, Expected;
    };
    // The window comes out in whole units and at least one unit wide: 150 and 50 both give 100,
    // and 20000 with a unit of 300 over 10000 samples gives 33 * 300 = 9900. It may be wider than
    // a short signal, as 5000 over 3000 samples shows. Zero for all arguments gives 1.
    for (const WindowCase &c : {WindowCase{10000, 100, 3000, 5000}, WindowCase{5000, 100, 3000, 5000},
                                WindowCase{150, 100, 3000, 100}, WindowCase{50, 100, 3000, 100},
                                WindowCase{20000, 300, 10000, 9900}, WindowCase{7, 1, 0, 7}, WindowCase{0, 0, 0, 1}})
        EXPECT_EQ(ClampViewWindow(c.Window, c.Unit, c.Length), c.Expected) << c.Window << " " << c.Unit;
    EXPECT_EQ(DefaultViewWindow(100, 10, 3000), 1000);
    // Wider doubles and narrower halves, and both results are then clamped: 4000 would become 8000
    // and ends at 5000, 150 would become 75 and ends at the unit of 100.
    EXPECT_EQ(WiderViewWindow(4000, 100, 3000), 5000);
    EXPECT_EQ(NarrowerViewWindow(150, 100, 3000), 100);

    // Positions count from 1, so the last start is 10000 - 2000 + 1 = 8001. Forward and back move
    // by half a window: 1 + 1000 = 1001, while 500 - 1000 falls below the first sample and gives
    // 1.
    EXPECT_EQ(MovedViewStart(TViewMove::Last, 1, 2000, 10000), 8001);
    EXPECT_EQ(MovedViewStart(TViewMove::Forward, 7001, 2000, 10000), 8001);
    EXPECT_EQ(MovedViewStart(TViewMove::Forward, 1, 2000, 10000), 1001);
    EXPECT_EQ(MovedViewStart(TViewMove::Back, 500, 2000, 10000), 1);
    EXPECT_EQ(MovedViewStart(TViewMove::First, 5000, 2000, 10000), 1);
    // A window of 5000 over 3000 samples leaves no room to move, so each direction ends at 1.
    for (const TViewMove move : {TViewMove::First, TViewMove::Back, TViewMove::Forward, TViewMove::Last})
        EXPECT_EQ(MovedViewStart(move, 1, 5000, 3000), 1);

    // "+" narrows over 1-2-5, "-" widens.
    std::vector<float> down{2e-5f};
    // Each step starts from the previous result, so rounding errors that add up along the way
    // would show as a skipped or repeated step.
    for (int i = 0; i < 4; ++i)
        down.push_back(ZoomedAmplitude(false, down.back()));
    const std::vector<float> expectedDown{2e-5f, 1e-5f, 5e-6f, 2e-6f, 1e-6f};
    for (size_t i = 0; i < down.size(); ++i)
        EXPECT_FLOAT_EQ(down[i], expectedDown[i]) << i;
    std::vector<float> up{2e-5f};
    for (int i = 0; i < 3; ++i)
        up.push_back(ZoomedAmplitude(true, up.back()));
    const std::vector<float> expectedUp{2e-5f, 5e-5f, 1e-4f, 2e-4f};
    for (size_t i = 0; i < up.size(); ++i)
        EXPECT_FLOAT_EQ(up[i], expectedUp[i]) << i;
    EXPECT_FLOAT_EQ(DefaultAmplitude(1e-5f), 2e-5f);
    // Zero has no neighbour in the 1-2-5 series and stays zero.
    EXPECT_EQ(ZoomedAmplitude(true, 0), 0.0f);
    EXPECT_FLOAT_EQ(AmplitudeGridStep(2e-5f), 1e-5f);

    // Three curves with a third argument of 4 lie at 1, 0 and -1, evenly spaced between plus and
    // minus a quarter of it. A single curve stays at 0, and so does any curve when the last
    // argument is false.
    EXPECT_EQ(CurveOffset(1, 1, 4, true), 0.0f);
    EXPECT_EQ(CurveOffset(1, 3, 4, true), 1.0f);
    EXPECT_EQ(CurveOffset(2, 3, 4, true), 0.0f);
    EXPECT_EQ(CurveOffset(3, 3, 4, true), -1.0f);
    EXPECT_EQ(CurveOffset(3, 3, 4, false), 0.0f);

    EXPECT_EQ(RangeMarker(1, 2000, 10000, 500).Left, 0);
    EXPECT_EQ(RangeMarker(1, 2000, 10000, 500).Width, 100);
    // The marker is scaled to the width of the overview: 8001 * 500 / 10000 is 400, and a window
    // of 2000 is 100 wide.
    EXPECT_EQ(RangeMarker(8001, 2000, 10000, 500).Left, 400);
    // An empty signal gives a marker without width; the length must not be divided by here.
    EXPECT_EQ(RangeMarker(1, 10, 0, 500).Width, 0);

    EXPECT_EQ(WindowCaption(1000, 100, "M-Step"), "10 M-Step(s)");
    EXPECT_EQ(DivisionCaption(100), "100 Samples/div");
    // The position is given in whole units: 8001 / 100 is 80.
    EXPECT_EQ(PositionCaption(8001, 100), "T0=Pos. 80");
}

// Two signals of 3000 samples with their filtered copies and a result, as the acquisition
// window hands them over; channel 2 records nothing.
class FilterBoxFixture : public FilterForms
{
protected:
    static constexpr int kLength = 3000;

    void SetUp() override
    {
        FilterForms::SetUp();
        // The buffers get their full size here, before Provider() hands out pointers to them; a
        // later resize could move the data. A sine of period 500 fits six times into 3000 samples,
        // so its mean is practically zero and the offsets 8e-6 and -4e-6 remain as the means. They
        // differ, so a mean taken from the wrong signal would be noticed.
        for (int k = 0; k < 2; ++k) {
            m_sources[k].resize(kLength);
            m_filtered[k].assign(kLength, 0.0f);
            for (int i = 0; i < kLength; ++i)
                m_sources[k][size_t(i)] = float((k == 0 ? 8e-6 : -4e-6) + 5e-6 * std::sin(2 * M_PI * i / 500.0 + k));
        }
        m_result.assign(kLength, 0.0f);
    }

    // The box gets pointers into the fixture's vectors, so a filter run writes straight into
    // m_filtered and m_result, where the tests read it. The function captures this and must not be
    // used after the fixture is gone.
    TFilterBoxProvider Provider()
    {
        return [this](int Channel, TFilterBoxSignals &Signals) {
            // Noted before the early return, so that requests for the silent channel are counted
            // as well.
            m_asked << Channel;
            if (Channel != 1) return;
            Signals.Sources = {m_sources[0].data(), m_sources[1].data()};
            Signals.Filtered = {m_filtered[0].data(), m_filtered[1].data()};
            Signals.Result = m_result.data();
            Signals.Count = 2;
        };
    }

    void SetupBox(TfmFilterbox &Box)
    {
        // The unit of 100 and the 10 after it make the default window of 1000 samples, and 1e-5
        // leads to the default amplitude of 2e-5. The numbers in the tests below rest on these
        // values.
        Box.Setup({"C1", "C2"}, kLength, 100, 10, 5, 1e-5f, 1000.0f, Provider(), "M-Step");
    }

    static double Mean(const std::vector<float> &V)
    {
        // The start value 0.0 makes the sum a double; with a float start 3000 small values would
        // add up less exactly.
        return std::accumulate(V.begin(), V.end(), 0.0) / double(V.size());
    }

    std::vector<float> m_sources[2];
    std::vector<float> m_filtered[2];
    std::vector<float> m_result;
    QList<int> m_asked;
};

TEST_F(FilterBoxFixture, TheBoxShowsTheChannelsSignalsWithZoomAndNavigation)
{
    WriteBytes(FiltersIni(), kTwoBatches);
    TfmFilterbox box;
    SetupBox(box);
    Show(box);
    // Channels count from 1, so the first entry of the box asks for channel 1, and it asks once.
    EXPECT_EQ(m_asked, QList<int>{1});
    EXPECT_EQ(box.cbFilters->currentText(), QStringLiteral("Clean"));
    EXPECT_TRUE(box.gbSignalsDest->isVisible());
    EXPECT_TRUE(box.gbResult->isVisible());
    EXPECT_EQ(box.grResult->GetChanColor(1), TColor(0x00FFFF00));
    EXPECT_EQ(box.ViewWindow(), 1000);
    EXPECT_EQ(box.lbXWindow->text(), QStringLiteral("10 M-Step(s)"));
    EXPECT_EQ(box.lbXDiv->text(), QStringLiteral("100 Samples/div"));
    EXPECT_EQ(box.grSource->SampleCount(), 1000);
    EXPECT_FLOAT_EQ(box.grSource->SampleMax(), 2e-5f);
    // GetValue counts curves and samples from 1, the vectors from 0.
    EXPECT_FLOAT_EQ(box.grSource->GetValue(2, 1), m_sources[1][0]);
    // Two curves spread by a quarter of the range up and down.
    EXPECT_FLOAT_EQ(box.grSource->GetChanOffset(1), 1e-5f);
    EXPECT_FLOAT_EQ(box.grSource->GetChanOffset(2), -1e-5f);
    // The overview is scaled to the signal's own peak, not to the chosen amplitude as grSource is.
    EXPECT_FLOAT_EQ(box.grOverview->SampleMax(), *std::max_element(m_sources[0].begin(), m_sources[0].end()));
    ExpectLaidOut(box);
    Grab(box, "filterbox");

    ASSERT_TRUE(ClickVisible(box.btnNavNext));
    // Half a window further: 1 + 500 = 501, shown as position 501 / 100 = 5. The first sample
    // drawn is then element 500 of the vector.
    EXPECT_EQ(box.ViewStart(), 501);
    EXPECT_EQ(box.lbPosition->text(), QStringLiteral("T0=Pos. 5"));
    EXPECT_FLOAT_EQ(box.grSource->GetValue(1, 1), m_sources[0][500]);
    ASSERT_TRUE(ClickVisible(box.btnNavEnd));
    // 3000 - 1000 + 1 = 2001; one step back from there gives 1501.
    EXPECT_EQ(box.ViewStart(), 2001);
    EXPECT_EQ(box.shRange->x(), 2001 * box.grOverview->width() / kLength);
    ASSERT_TRUE(ClickVisible(box.btnNavPrev));
    EXPECT_EQ(box.ViewStart(), 1501);
    // The window doubles from 1000 to 2000 and 4000, then stops at 5000 where 8000 would follow. A
    // further click changes nothing.
    for (const int window : {2000, 4000, 5000, 5000}) {
        ASSERT_TRUE(ClickVisible(box.btnXZoomOut));
        EXPECT_EQ(box.ViewWindow(), window);
    }
    // The window is now wider than the signal, so the start went back to 1 and the button for the
    // end cannot move it.
    EXPECT_EQ(box.ViewStart(), 1);
    ASSERT_TRUE(ClickVisible(box.btnNavEnd));
    EXPECT_EQ(box.ViewStart(), 1);
    EXPECT_EQ(box.lbXWindow->text(), QStringLiteral("50 M-Step(s)"));
    Grab(box, "filterbox-wide");
    ASSERT_TRUE(ClickVisible(box.btnXZoomIn));
    // Narrowing halves the window, so from the limit of 5000 it goes to 2500 and not back to 4000.
    EXPECT_EQ(box.ViewWindow(), 2500);
    ASSERT_TRUE(ClickVisible(box.btnXZoomDefault));
    EXPECT_EQ(box.ViewWindow(), 1000);

    for (const float a : {1e-5f, 5e-6f}) {
        ASSERT_TRUE(ClickVisible(box.btnYZoomIn));
        EXPECT_FLOAT_EQ(box.Amplitude(), a);
    }
    ASSERT_TRUE(ClickVisible(box.btnYZoomOut));
    EXPECT_FLOAT_EQ(box.Amplitude(), 1e-5f);
    ASSERT_TRUE(ClickVisible(box.btnYZoomDefault));
    EXPECT_FLOAT_EQ(box.Amplitude(), 2e-5f);
    EXPECT_FLOAT_EQ(box.grDest->SampleMin(), -2e-5f);

    // The click switches the spreading off, and the curves return to the common zero line.
    ASSERT_TRUE(ClickVisible(box.cbUnCompress));
    EXPECT_EQ(box.grSource->GetChanOffset(1), 0.0f);

    // A channel that records nothing: no filtered signals, no result.
    Choose(box.cbChannels, 1);
    // One more request, for channel 2. The provider returns without a signal count, so the box
    // must drop what it showed for channel 1.
    EXPECT_EQ(m_asked, (QList<int>{1, 2}));
    EXPECT_EQ(box.SignalCount(), 0);
    EXPECT_FALSE(box.gbSignalsDest->isVisible());
    EXPECT_FALSE(box.gbResult->isVisible());
    ExpectLaidOut(box);
}

TEST_F(FilterBoxFixture, ABatchRunsOverBothSignalsAndIsResetAgain)
{
    // "Ghost" is listed but has no section of its own, for the failing run at the end.
    WriteBytes(FiltersIni(), "[Batches]\nDC=1\nGhost=1\n"
                             "[Batch_DC]\nPreNm_0=Remove DC\nPreTp_0=5\nResNm=Average\nResTp=1\n");
    TfmFilterbox box;
    SetupBox(box);
    Show(box);
    ASSERT_TRUE(ClickVisible(box.btnRunFilter));
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
    EXPECT_EQ(box.LastBatch(), QStringLiteral("DC"));
    for (int k = 0; k < 2; ++k) {
        // The filter takes away the mean of each signal separately. The first, a middle and the
        // last sample are checked, so an error at either end is seen too.
        const double mean = Mean(m_sources[k]);
        for (const int i : {0, 777, kLength - 1})
            EXPECT_NEAR(m_filtered[k][size_t(i)], m_sources[k][size_t(i)] - mean, 1e-10) << k << " " << i;
    }
    // Result type 1 is the average, taken from the filtered signals and not from the sources.
    for (const int i : {0, 777, kLength - 1})
        EXPECT_NEAR(m_result[size_t(i)], (m_filtered[0][size_t(i)] + m_filtered[1][size_t(i)]) / 2, 1e-10) << i;
    EXPECT_FLOAT_EQ(box.grDest->GetValue(1, 1), m_filtered[0][0]);
    Grab(box, "filterbox-run");

    ASSERT_TRUE(ClickVisible(box.btnResetFilter));
    EXPECT_TRUE(box.LastBatch().isEmpty());
    // A reset copies the sources back into the filtered buffers and averages them into the result
    // again, as if no batch had run.
    EXPECT_TRUE(m_filtered[0] == m_sources[0]);
    EXPECT_TRUE(m_filtered[1] == m_sources[1]);
    EXPECT_NEAR(m_result[10], (m_sources[0][10] + m_sources[1][10]) / 2, 1e-12);

    Choose(box.cbFilters, 1);
    ASSERT_TRUE(ClickVisible(box.btnRunFilter));
    // The missing batch is reported in a message box, and LastBatch stays empty as the reset left
    // it.
    EXPECT_EQ(m_boxes.Texts(), QStringList{"Filterbatch not found: Ghost"});
    EXPECT_TRUE(box.LastBatch().isEmpty());
}

TEST_F(FilterBoxFixture, ShowFilterBoxReturnsTheLastAppliedBatchAndDefinesFilters)
{
    WriteBytes(FiltersIni(), "[Batches]\nDC=1\n[Batch_DC]\nPreNm_0=Remove DC\nPreTp_0=5\nResNm=none\nResTp=0\n");
    // Without channel names or without a provider there is nothing to show: the result is empty
    // and the provider is not asked.
    EXPECT_TRUE(ShowFilterBox({}, kLength, 100, 10, 5, 1e-5f, 1000, 0, Provider(), "M-Step").isEmpty());
    EXPECT_TRUE(ShowFilterBox({"C1"}, kLength, 100, 10, 5, 1e-5f, 1000, 0, {}, "M-Step").isEmpty());
    EXPECT_TRUE(m_asked.isEmpty());

    QStringList filtersOffered;
    // The runner handles both dialogs. The click on btnDefineFilters opens the second one while
    // the call for the box is still waiting, so this function is entered again and tells the two
    // apart by their type.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        if (auto *dialog = qobject_cast<TfmDlgFilters *>(&Dialog)) {
            Show(*dialog);
            ExpectLaidOut(*dialog);
            dialog->edNewName->setFocus();
            QTest::keyClicks(dialog->edNewName, QStringLiteral("Second"));
            EXPECT_TRUE(ClickVisible(dialog->btnCreateBatch));
            EXPECT_TRUE(ClickVisible(dialog->btnDone));
            return dialog->result();
        }
        auto *box = qobject_cast<TfmFilterbox *>(&Dialog);
        // EXPECT with a return of its own, because ASSERT returns no value and cannot stand in a
        // function that returns an int.
        EXPECT_NE(box, nullptr);
        if (!box) return 0;
        Show(*box);
        EXPECT_TRUE(ClickVisible(box->btnRunFilter));
        EXPECT_TRUE(ClickVisible(box->btnDefineFilters));
        // Read after the inner dialog has closed, so "Second" in the list shows that the box
        // loaded the batches again.
        for (int i = 0; i < box->cbFilters->count(); ++i)
            filtersOffered << box->cbFilters->itemText(i);
        EXPECT_TRUE(ClickVisible(box->btnOK));
        return box->result();
    });
    // The answer is the batch that was run, "DC", although a newer one was created before the box
    // was closed.
    EXPECT_EQ(ShowFilterBox({"C1", "C2"}, kLength, 100, 10, 5, 1e-5f, 1000, 0, Provider(), "M-Step"),
              QStringLiteral("DC"));
    EXPECT_EQ(filtersOffered, (QStringList{"DC", "Second"}));
}

TEST_F(FilterBoxFixture, ASingleSignalIsNeverOffset)
{
    TfmFilterbox box;
    box.Setup(
        {"C1"}, kLength, 100, 10, 5, 1e-5f, 1000.0f,
        [this](int, TFilterBoxSignals &Signals) {
            // Only sources are given. Without filtered buffers the group for the filtered signals
            // stays hidden.
            Signals.Sources = {m_sources[0].data()};
            Signals.Count = 1;
        },
        QString());
    Show(box);
    EXPECT_EQ(box.grSource->GetChanOffset(1), 0.0f);
    EXPECT_FALSE(box.gbSignalsDest->isVisible());
    // The captions for position and window are hidden here, where Setup gets no unit name such as
    // "M-Step".
    EXPECT_FALSE(box.lbPosition->isVisible());
    EXPECT_FALSE(box.lbXWindow->isVisible());
    ExpectLaidOut(box);
}

TEST_F(FilterBoxFixture, MoreSignalsThanThePlotHoldsShowTheFirst32)
{
    // All forty entries point to the same samples, which is enough for a test that only reads
    // them. The vector is declared before the box and so outlives it.
    std::vector<float *> sources(40, m_sources[0].data());
    TfmFilterbox box;
    box.Setup(
        {"C1"}, kLength, 100, 10, 5, 1e-5f, 1000.0f,
        [&](int, TFilterBoxSignals &Signals) {
            Signals.Sources = sources;
            Signals.Count = 40;
        },
        "M-Step");
    Show(box);
    EXPECT_TRUE(box.grSource->GetChanEnabled(32));
    // Curve 32 lies at the lowest place, so the spreading counts the 32 curves shown. Spread over
    // all 40 it would lie at about -0.59 of half the amplitude.
    EXPECT_FLOAT_EQ(box.grSource->GetChanOffset(32), -box.Amplitude() / 2);
    EXPECT_FLOAT_EQ(box.grSource->GetValue(32, 1), m_sources[0][0]);
}

} // namespace
