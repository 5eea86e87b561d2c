/*
 * Drives the analysis page of the EOG main form with button clicks, graph clicks and message
 * boxes, and compares the record with what the tables and plots show. Marked() is the usual start:
 * it launches the form, fills its record with curves whose markers are known, shows it and begins
 * the marking. The form and the test share that one record, so a test can change a field and ask
 * the form to draw again. Answers to message boxes and the closing of modal windows have to be set
 * up before the click that opens them.
 */
#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace eogtest;

namespace {

// Closes the next modal window that shows and reports whether one did.
void RejectNextModal(bool &Shown)
{
    // A modal window runs its own event loop inside the click, so the test cannot go on until it
    // closes. The timer, started before the click, fires within that loop and rejects the window.
    // Shown is held by reference and has to live until then.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &Shown] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            Shown = true;
            dialog->reject();
        }
    });
    poll->start(5);
}

// One minute dark and one light at 1 s ticks and 10 s breaks: 10 blocks a phase of 250
// samples. The SO curves have their trough at block 4 (right) and 6 (left), their peak at
// block 15 (right) and 18 (left); raw sample n holds n volts.
void FillRecord(TEOGData &R)
{
    R.SaccadeTime = 1.0f;
    R.SOPause = 10;
    R.DarkTime = 1;
    R.LightTime = 1;
    R.DAdapt = 0;
    R.SetLAdapt(0);
    R.SetLPAdapt(0);
    R.SOEnabled = true;
    R.FOEnabled = false;
    R.SpikeFilter = R.NRFilter = false;
    R.AutoSmooth = 0;
    // Must come before the arrays are filled, as it sizes and zeroes them. 60 s less the 10 s
    // break are 50 ticks, so 10 blocks of 5 ticks a minute and 20 blocks for both minutes.
    R.RecalcSizes();
    for (int b = 0; b < R.BlockCount; ++b) {
        const bool light = b >= R.DarkBlocks;
        const auto amp = [&](int Trough, int Peak) {
            float a = light ? 500e-6f : 300e-6f;
            // Markers count blocks from 1, b from 0. The chosen values make the Arden ratio 700 /
            // 200 = 3.5 for both eyes.
            if (b + 1 == Trough) a = 200e-6f;
            if (b + 1 == Peak) a = 700e-6f;
            return a;
        };
        const float right = amp(4, 15), left = amp(6, 18);
        // The levels lie evenly about zero, so upper minus lower gives back the amplitude. The
        // second number is the level's position; the median tag test relies on the right lower one
        // being 0.
        R.HighLevelRight[size_t(b)] = {right / 2, 100};
        R.LowLevelRight[size_t(b)] = {-right / 2, 0};
        R.HighLevelLeft[size_t(b)] = {left / 2, 120};
        R.LowLevelLeft[size_t(b)] = {-left / 2, 30};
    }
    for (size_t i = 0; i < R.RawRight.size(); ++i) {
        R.RawRight[i] = float(i + 1);
        R.RawLeft[i] = -float(i + 1);
    }
    // A record marked empty takes no clicks, so this has to be cleared before the marking.
    R.Empty = false;
    R.ComputeSOCurves();
}

// Index counts from 1: point 4 of the right SO curve is BlockAmpRight[3].
float Channel1(TGraph2D *Plot, int Index)
{
    TGraph2D::TSample sample{};
    Plot->GetSample(Index, sample);
    return sample[0];
}

class EOGResultsPage : public OcumbraFixture
{
protected:
    TfmEOG &Start()
    {
        LayOutBase(SysIni());
        Launch();
        TfmEOG &form = Main();
        form.resize(1280, 1024);
        form.show();
        form.activateWindow();
        QApplication::processEvents();
        return form;
    }

    // The record filled as after a run, the markers found, the analysis page shown.
    TfmEOG &Marked()
    {
        TfmEOG &form = Start();
        FillRecord(*form.Record());
        form.ShowRecord();
        form.BeginResultMarking();
        QApplication::processEvents();
        return form;
    }

    static QString Cell(QTableWidget *Grid, int Row, int Col) { return Grid->item(Row, Col)->text(); }
};

} // namespace

TEST_F(EOGResultsPage, BeginResultMarkingShowsTheFoundMarkersOnTheAnalysisPage)
{
    TfmEOG &form = Marked();
    const TEOGData &r = *form.Record();
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsResult);
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Analyze: Click left mouse button on trough, right on peak!"));
    EXPECT_TRUE(form.btnClear->isEnabled());
    EXPECT_EQ(r.ResultRight.TroughIndex, 4);
    EXPECT_EQ(r.ResultRight.PeakIndex, 15);
    EXPECT_EQ(r.ResultLeft.TroughIndex, 6);
    EXPECT_EQ(r.ResultLeft.PeakIndex, 18);
    for (TGraph2D *plot : {form.sscpR, form.sscpL}) {
        EXPECT_EQ(plot->GetTagKind(1), 7);
        EXPECT_EQ(plot->GetTagKind(2), 7);
        EXPECT_TRUE(bool(plot->OnGraphClick));
    }
    EXPECT_EQ(Cell(form.sgSORes, 1, 1), QString::fromUtf8("6.7µV/deg")); // 200 µV at 30 degrees
    EXPECT_EQ(Cell(form.sgSORes, 5, 1), QStringLiteral("3.5"));
    EXPECT_EQ(Cell(form.sgSORes, 5, 2), QStringLiteral("3.5"));
    EXPECT_TRUE(form.sgSORes->isVisible());
    EXPECT_FALSE(form.sgFORes->isVisible());
    // The default sizes are 1024 x 768 and 1280 x 1024.
    ExpectLaidOut(form);
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsResult);
    if (const QByteArray dir = qgetenv("OCUMBRA_GRAB_DIR"); !dir.isEmpty())
        (void)form.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/analysis_marked.png"));
}

TEST_F(EOGResultsPage, ClicksMoveOneMarkerOfOneEye)
{
    TfmEOG &form = Marked();
    TEOGData &r = *form.Record();
    const TEOGResult right = r.ResultRight;
    const QString rightTrough = Cell(form.sgSORes, 1, 1);

    // The handler is called directly with the block number in place of a mouse position. The left
    // button sets the trough, the right one the peak.
    form.sscpL->OnGraphClick(form.sscpL, Qt::LeftButton, 3, 0);
    EXPECT_EQ(r.ResultLeft.TroughIndex, 3);
    EXPECT_EQ(r.ResultLeft.PeakIndex, 18);
    // Block 3 has 300 µV: 300 / 30 = 10.0 per degree, and the ratio is 700 / 300, shown as 2.3.
    EXPECT_EQ(Cell(form.sgSORes, 1, 2), QString::fromUtf8("10.0µV/deg"));
    EXPECT_EQ(Cell(form.sgSORes, 5, 2), QStringLiteral("2.3"));
    // The left trough's saccades follow: block 3 is samples 501 to 750.
    EXPECT_EQ(Channel1(form.grLT, 1), -501.0f);
    EXPECT_EQ(Channel1(form.grLT, 250), -750.0f);

    form.sscpL->OnGraphClick(form.sscpL, Qt::RightButton, 12, 0);
    EXPECT_EQ(r.ResultLeft.TroughIndex, 3);
    EXPECT_EQ(r.ResultLeft.PeakIndex, 12);
    EXPECT_EQ(r.ResultRight, right);
    EXPECT_EQ(Cell(form.sgSORes, 1, 1), rightTrough);

    // A marker on a block without value leaves the ratio empty.
    r.BlockAmpLeft[4] = 0;
    form.sscpL->OnGraphClick(form.sscpL, Qt::LeftButton, 5, 0);
    EXPECT_EQ(Cell(form.sgSORes, 5, 2), QString());
    EXPECT_EQ(form.sscpL->GetTagKind(1), 7);

    form.sscpR->OnGraphClick(form.sscpR, Qt::RightButton, 11, 0);
    EXPECT_EQ(r.ResultRight.PeakIndex, 11);
    EXPECT_EQ(r.ResultLeft.PeakIndex, 12);
}

TEST_F(EOGResultsPage, AChangeAfterStoringAsksBeforeTheExaminationIsLeft)
{
    TfmEOG &form = Marked();
    TEOGData &r = *form.Record();
    const auto clickBlock = [](TGraph2D *Plot, Qt::MouseButton Button, int Block) {
        Plot->OnGraphClick(Plot, Button, Block, 0);
    };
    const std::function<void()> changes[] = {
        [&] { ClickVisible(form.btnSmooth); },
        [&] { clickBlock(form.sscpL, Qt::LeftButton, 3); },
        [&] { clickBlock(form.sscpR, Qt::RightButton, 12); },
    };
    for (size_t n = 0; n < std::size(changes); ++n) {
        SCOPED_TRACE(n);
        // As the database leaves it after "Save Examination".
        r.Stored = true;
        r.Modified = false;
        changes[n]();
        EXPECT_FALSE(r.Stored);
        EXPECT_TRUE(r.Modified);
        // Quitting asks, and Cancel keeps the program with its examination.
        ClearBoxes();
        // The answers are set before close(), which shows both boxes in turn. The start of a box's
        // text is enough to match it.
        Answer(QStringLiteral("Do you really want to quit?"), mrOk);
        Answer(QStringLiteral("Exam. data not written to database"), mrCancel);
        form.close();
        QApplication::processEvents();
        EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("Do you really want to quit?"),
                                        QStringLiteral("Exam. data not written to database, save first?")}));
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(ApplicationTerminated());
    }
    EXPECT_EQ(r.ResultLeft.TroughIndex, 3);
    EXPECT_EQ(r.ResultRight.PeakIndex, 12);
    // A click on the block that already holds the marker changes nothing.
    r.Stored = true;
    clickBlock(form.sscpL, Qt::LeftButton, 3);
    EXPECT_TRUE(r.Stored);
}

TEST_F(EOGResultsPage, AnEmptyRecordTakesNoClicks)
{
    TfmEOG &form = Start();
    FillRecord(*form.Record());
    form.Record()->Empty = true;
    form.ShowResultCurves();
    EXPECT_FALSE(bool(form.sscpR->OnGraphClick));
    EXPECT_FALSE(bool(form.sscpL->OnGraphClick));
    // Calls the form's method directly, since the plots have no handler now; the method itself
    // ignores the click on an empty record and the trough stays at 4.
    form.SOGraphClick(form.sscpR, Qt::LeftButton, 3, 0);
    EXPECT_EQ(form.Record()->ResultRight.TroughIndex, 4);
}

TEST_F(EOGResultsPage, SmoothResetAndTheFilterSwitch)
{
    TfmEOG &form = Marked();
    TEOGData &r = *form.Record();
    const std::vector<float> unsmoothed = r.BlockAmpRight;
    ClickVisible(form.btnSmooth);
    EXPECT_EQ(r.SmoothCount, 1);
    EXPECT_NE(r.BlockAmpRight, unsmoothed);
    ClickVisible(form.btnSmooth);
    EXPECT_EQ(r.SmoothCount, 2);
    EXPECT_EQ(Channel1(form.sscpR, 4), r.BlockAmpRight[3]);

    // Smoothing overwrites BlockAmpRight; the restore brings back the exact values and sets the
    // count to 0, as AutoSmooth is 0 here.
    ClickVisible(form.btnRestore);
    EXPECT_EQ(r.SmoothCount, 0);
    EXPECT_EQ(r.BlockAmpRight, unsmoothed);

    // A click toggles the box, so it is first put into a known state. The one box drives both
    // filters.
    form.cbNRFilter->setChecked(false);
    ClickVisible(form.cbNRFilter);
    EXPECT_TRUE(r.NRFilter);
    EXPECT_TRUE(r.SpikeFilter);
    ClickVisible(form.cbNRFilter);
    EXPECT_FALSE(r.NRFilter);
    EXPECT_FALSE(r.SpikeFilter);

    // An entry outside the range or not a number becomes 0; it is not clamped, so 25 does not turn
    // into 20.
    for (const auto &[entry, stored] : {std::pair{"25", 0}, {"x", 0}, {"-1", 0}, {"20", 20}, {"2", 2}}) {
        SCOPED_TRACE(entry);
        form.edAutoSmooths->setText(QLatin1String(entry));
        // A text set by code does not emit editingFinished, so the signal is sent by hand as if
        // the user had left the field.
        emit form.edAutoSmooths->editingFinished();
        EXPECT_EQ(form.edAutoSmooths->text(), QString::number(stored));
        EXPECT_EQ(r.AutoSmooth, stored);
    }
    // Only the next restore smooths.
    EXPECT_EQ(r.SmoothCount, 0);
    // The restore starts from the unsmoothed curve and smooths AutoSmooth times, here twice.
    ClickVisible(form.btnRestore);
    EXPECT_EQ(r.SmoothCount, 2);
}

TEST_F(EOGResultsPage, SaccadeLevelsAndMedianTagsFollowTheCheckBoxes)
{
    TfmEOG &form = Marked();
    form.cbSaccAmpl->setChecked(true);
    form.cbShowMedTags->setChecked(false);
    ClickVisible(form.cbSaccAmpl);
    EXPECT_EQ(form.grRT->GetTagKind(1), 0);
    // The default passed is the opposite of the expected value, so a missing entry fails the
    // check.
    EXPECT_EQ(GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("SaccAmpl"), true), false);
    ClickVisible(form.cbSaccAmpl);
    EXPECT_EQ(form.grRT->GetTagKind(1), 3);
    EXPECT_EQ(form.grRT->GetTagKind(2), 3);
    EXPECT_EQ(GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("SaccAmpl"), false), true);

    ASSERT_TRUE(form.cbShowMedTags->isEnabled());
    ClickVisible(form.cbShowMedTags);
    EXPECT_EQ(GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("MedianTags"), false), true);
    // The right eye's lower level stands at position 0: no tag for it.
    EXPECT_EQ(form.grRT->GetTagKind(3), 6);
    EXPECT_EQ(form.grRT->GetTagKind(4), 0);
    EXPECT_EQ(form.grLT->GetTagKind(3), 6);
    EXPECT_EQ(form.grLT->GetTagKind(4), 7);
}

TEST_F(EOGResultsPage, TheResultTextMarksTheRecordModifiedOnlyWhenChanged)
{
    TfmEOG &form = Marked();
    TEOGData &r = *form.Record();
    r.Modified = false;
    // The text is taken over when the field loses the focus. This first visit types nothing and
    // has to leave Modified alone.
    form.mmRes->setFocus();
    form.btnSmooth->setFocus();
    EXPECT_FALSE(r.Modified);
    form.mmRes->setFocus();
    QTest::keyClicks(form.mmRes, QStringLiteral("normal"));
    form.btnSmooth->setFocus();
    EXPECT_EQ(r.Diagnosis, QStringLiteral("normal"));
    EXPECT_TRUE(r.Modified);
}

TEST_F(EOGResultsPage, TablesWithoutSOOrFO)
{
    TfmEOG &form = Marked();
    TEOGData &r = *form.Record();
    r.FOEnabled = true;
    form.ShowResultCurves();
    EXPECT_TRUE(form.sgFORes->isVisible());
    EXPECT_EQ(Cell(form.sgFORes, 3, 1), QStringLiteral("0"));
    r.SOEnabled = false;
    form.ShowResultCurves();
    EXPECT_FALSE(form.sgSORes->isVisible());
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(Cell(form.sgSORes, row, 2), QString()) << row;
    // With SO off the saccade plot shows zeros; with the trough at block 4 it would begin at raw
    // sample 3 * 250 + 1 = 751.
    EXPECT_EQ(Channel1(form.grRT, 1), 0.0f);
}

TEST_F(EOGResultsPage, SaccadeTitlesFollowTheActiveLogMask)
{
    TfmEOG &form = Marked();
    // With a mask of 0 the title stands in caption 1; with the mask used below it moves to caption
    // 0, and caption 2 gets the block and its value.
    GeneralData().LogMask = 0;
    form.ShowSaccades();
    EXPECT_EQ(form.grRT->GetCaption(1), QStringLiteral("Right Trough"));
    EXPECT_EQ(form.grLP->GetCaption(1), QStringLiteral("Left Peak"));
    EXPECT_EQ(form.grRT->GetCaption(2), QString());
    EXPECT_EQ(form.grRP->GetCaption(5), QStringLiteral("1 sec/div "));
    EXPECT_EQ(form.grRT->GetCaption(5), QString());

    GeneralData().LogMask = 0x8000;
    form.ShowSaccades();
    EXPECT_EQ(form.grRT->GetCaption(0), QStringLiteral("Right Trough"));
    EXPECT_EQ(form.grRT->GetCaption(1), QString());
    // Gives "4:6.7µV/deg" from 200 µV at 30 degrees; the left peak of 700 µV reads
    // "18:23.3µV/deg".
    EXPECT_EQ(form.grRT->GetCaption(2), QStringLiteral("4:") + Cell(form.sgSORes, 1, 1));
    EXPECT_EQ(form.grLP->GetCaption(2), QStringLiteral("18:") + Cell(form.sgSORes, 3, 2));

    // A marker cleared empties its view.
    form.Record()->SetSOResult(TEOGEye::Left, 6, 0);
    form.ShowSaccades();
    EXPECT_EQ(form.grLP->GetCaption(2), QString());
    EXPECT_EQ(Channel1(form.grLP, 1), 0.0f);
}

TEST_F(EOGResultsPage, PrintAsksForAnEmptyPatient)
{
    TfmEOG &form = Marked();
    form.Session().Printed = false;
    ClearBoxes();
    Answer(QStringLiteral("Patient still empty"), mrYes);
    bool patientForm = false;
    RejectNextModal(patientForm);
    // RejectNextModal closes one window and then stops, so a further dialog after this one would
    // hold up the test.
    ClickVisible(form.btnPrint);
    EXPECT_TRUE(patientForm);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Patient still empty - fill data first and then retry?")});
    EXPECT_FALSE(form.Session().Printed);

    // No prints anyway: the print dialog opens; closed without an output, nothing is printed.
    ClearBoxes();
    Answer(QStringLiteral("Patient still empty"), mrNo);
    bool printDialog = false;
    RejectNextModal(printDialog);
    ClickVisible(form.btnPrint);
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(printDialog);
    EXPECT_FALSE(form.Session().Printed);

    form.Record()->Patient.Name = QStringLiteral("Smith");
    ClearBoxes();
    // Still true from the previous click; reset so that the check below counts for this one.
    printDialog = false;
    RejectNextModal(printDialog);
    ClickVisible(form.btnPrint);
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_TRUE(printDialog);
}
