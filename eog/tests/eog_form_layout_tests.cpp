/*
 * Runs the real main form and checks its geometry, colours, zoom, biosignal display and dialogs
 * through the widgets an operator uses. Most tests get the form from Start, bring a page to the
 * front with ShowPage, and then click or resize. Both Settle and ShowPage drain the event queue,
 * because positions are valid only after the layouts have run. Changes to the examination types go
 * through the record, followed by RecalcSizes and ShowRecord where sizes and views depend on them.
 * Message boxes are answered and collected by the fixture, so no test waits for a user.
 */
#include "common/config/general_data.h"
#include "common/controls/ostrel_logo.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "eog/core/clocked_timer.h"
#include "eog/core/eog_run.h"
#include "eog/core/form_layout_rules.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace eogtest;

namespace {

// The control's rectangle in the coordinates of Page, whatever panels lie between. Page must be an
// ancestor of Control, as mapTo requires.
QRect InPage(QWidget *Control, QWidget *Page)
{
    return QRect(Control->mapTo(Page, QPoint(0, 0)), Control->size());
}

// Saves a picture for viewing when OCUMBRA_GRAB_DIR is set and otherwise does nothing. The result
// of saving is dropped on purpose: a picture that cannot be written does not fail a test.
void Grab(QWidget &Form, const char *Name)
{
    if (const QByteArray dir = qgetenv("OCUMBRA_GRAB_DIR"); !dir.isEmpty())
        (void)Form.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(Name) +
                               QStringLiteral(".png"));
}

class EOGFormLayout : public OcumbraFixture
{
protected:
    // Launches the program on a freshly laid out base and returns its main form, shown at 1280 x
    // 1024. The form is activated because the keyboard tests need the focus.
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

    // Brings the form to a given size. showNormal comes first, as a maximized window would not
    // keep the new size. Several rounds of events are processed because one layout pass can post
    // another.
    static void Settle(TfmEOG &Form, QSize Size)
    {
        Form.showNormal();
        Form.resize(Size);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }

    // Makes a page current and lets its layout finish. Controls on a page that is not current are
    // not visible, so they can be neither clicked nor reliably measured.
    static void ShowPage(TfmEOG &Form, QWidget *Page)
    {
        Form.pcEOG->setCurrentWidget(Page);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST_F(EOGFormLayout, TheFirstLayoutAtTheStartSizeIsTheFinalOne)
{
    // Opened at 1024 x 768 and never resized, as on a small screen; an SO examination.
    LayOutBase(SysIni());
    Launch();
    TfmEOG &form = Main();
    // The examination type is set before the form is first shown, so the first layout already has
    // to do without the FO plots.
    TEOGData &record = *form.Record();
    record.FOEnabled = false;
    record.SOEnabled = true;
    record.RecalcSizes();
    form.resize(1024, 768);
    form.show();
    form.ShowRecord();
    // Collects the heights of the visible plots from both pages in a fixed order. Hidden plots are
    // skipped, so a plot that appears or vanishes changes the length of the list and fails the
    // comparison too.
    const auto heights = [&form] {
        std::vector<int> h;
        for (QWidget *page : {form.tsTest, form.tsResult}) {
            ShowPage(form, page);
            for (TGraph2D *plot : {form.BioR, form.BioL, form.sscpR, form.sscpL, form.fscpR, form.grRT})
                if (plot->isVisible()) h.push_back(plot->height());
        }
        return h;
    };
    // Has to be taken before any resize, since a second layout pass could repair a wrong first one
    // and hide the error.
    const std::vector<int> first = heights();
    ShowPage(form, form.tsTest);
    // The live traces and the SO curves the operator clicks get their share at once.
    EXPECT_GE(form.BioR->height(), 150);
    ShowPage(form, form.tsResult);
    EXPECT_GE(form.sscpR->height(), 250);
    // A resize to another size and back changes nothing.
    Settle(form, QSize(1280, 1024));
    Settle(form, QSize(1024, 768));
    EXPECT_EQ(heights(), first);
}

TEST_F(EOGFormLayout, TheTimeBaseListSetsTheLiveTraces)
{
    TfmEOG &form = Start();
    TEOGData &record = *form.Record();
    // With these values a tick of 1.5 s holds 50 samples, which gives the 33 points a second used
    // below.
    record.SaccadeTime = 1.5f;
    record.SamplesPerTick = 50;
    ShowPage(form, form.tsTest);
    form.cbXRes->setFocus();
    // "10": 33 points a second.
    form.cbXRes->setCurrentIndex(1);
    QTest::keyClick(form.cbXRes, Qt::Key_Up);
    ASSERT_EQ(form.cbXRes->currentText(), QStringLiteral("10"));
    for (TGraph2D *plot : {form.BioR, form.BioL}) {
        EXPECT_EQ(plot->SampleCount(), 330);
        EXPECT_FLOAT_EQ(plot->GridSizeX(), 66.0f);
        EXPECT_EQ(plot->GetCaption(5), QStringLiteral("2s/Div "));
        EXPECT_EQ(plot->GetCaptionColor(5), clWhite);
    }
    QTest::keyClick(form.cbXRes, Qt::Key_Down);
    ASSERT_EQ(form.cbXRes->currentText(), QStringLiteral("30"));
    // 33 points times 30 s are 990 samples, and a fifth of the 30 s gives the 6 s per division.
    EXPECT_EQ(form.BioL->SampleCount(), 990);
    EXPECT_EQ(form.BioL->GetCaption(5), QStringLiteral("6s/Div "));
    // Nothing selected: back to the first entry.
    form.cbXRes->setCurrentIndex(-1);
    // Calls the handler by name, so the empty selection is handled for certain and before the next
    // line runs.
    QMetaObject::invokeMethod(&form, "cbXResChange", Qt::DirectConnection);
    EXPECT_EQ(form.cbXRes->currentIndex(), 0);
    EXPECT_EQ(form.BioR->SampleCount(), 330);
}

// Signal zoom and result zoom are separate values in the session. After each click the test also
// looks at the other group's zoom or scale, because a handler on the wrong group would still pass
// a check of its own traces.
TEST_F(EOGFormLayout, EachZoomGroupRescalesOnlyItsOwnTraces)
{
    TfmEOG &form = Start();
    ShowPage(form, form.tsTest);
    // The scales at zoom 1 are read from the plots and not written as numbers, so the test holds
    // for any configured range.
    const float bioMax = form.BioR->SampleMax();
    const float resultMax = form.sscpR->SampleMax();
    // Each click halves the zoom: 1, 0.5, 0.25, 0.125. The scale maximum shrinks with it, which
    // enlarges the trace.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ClickVisible(form.btnEnlargeBio));
    EXPECT_FLOAT_EQ(form.Session().SignalZoom, 0.125f);
    EXPECT_FLOAT_EQ(form.Session().ResultZoom, 1.0f);
    EXPECT_FLOAT_EQ(form.BioR->SampleMax(), bioMax * 0.125f);
    EXPECT_FLOAT_EQ(form.BioL->SampleMax(), bioMax * 0.125f);
    EXPECT_FLOAT_EQ(form.sscpR->SampleMax(), resultMax);
    ASSERT_TRUE(ClickVisible(form.btn11Bio));
    EXPECT_FLOAT_EQ(form.Session().SignalZoom, 1.0f);
    EXPECT_FLOAT_EQ(form.BioR->SampleMax(), bioMax);
    // The result group, on the result plots of the recording page.
    ASSERT_TRUE(ClickVisible(form.btnReduce));
    EXPECT_FLOAT_EQ(form.Session().ResultZoom, 2.0f);
    EXPECT_FLOAT_EQ(form.Session().SignalZoom, 1.0f);
    EXPECT_FLOAT_EQ(form.sscpL->SampleMax(), resultMax * 2);
    EXPECT_FLOAT_EQ(form.BioR->SampleMax(), bioMax);
    // Two halvings from 2 pass through 1 and reach 0.5, which shows that the steps build on the
    // current zoom.
    ASSERT_TRUE(ClickVisible(form.btnEnlarge));
    ASSERT_TRUE(ClickVisible(form.btnEnlarge));
    EXPECT_FLOAT_EQ(form.Session().ResultZoom, 0.5f);
    ASSERT_TRUE(ClickVisible(form.btn11));
    EXPECT_FLOAT_EQ(form.Session().ResultZoom, 1.0f);
    EXPECT_FLOAT_EQ(form.sscpR->SampleMax(), resultMax);
}

// One button starts and stops the display. The test follows the run state, the caption, the status
// text and the sample clock together, since they have to change in step.
TEST_F(EOGFormLayout, TheBiosignalDisplayRunsOnlyFromIdle)
{
    TfmEOG &form = Start();
    ShowPage(form, form.tsTest);
    TEOGData &record = *form.Record();
    ASSERT_TRUE(ClickVisible(form.btnBioSig));
    EXPECT_EQ(form.Session().RunState, esBiosignal);
    EXPECT_EQ(form.btnBioSig->text(), QStringLiteral("Stop"));
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Measure Biosignal"));
    EXPECT_TRUE(form.SampleClk->isActive());
    // A tick and its acquisition draw the signal and record nothing.
    const int written = form.BioR->WriteIndex();
    // Plays one timer tick and the arrival of its data by hand, in the order of a real run. The
    // write index has to move while the tick counter and the record's Empty flag stay as they
    // were.
    form.Run().GoTimerEvnt();
    form.HandleDataReady();
    EXPECT_NE(form.BioR->WriteIndex(), written);
    EXPECT_EQ(form.Run().TickCounter, 0);
    EXPECT_TRUE(record.Empty);
    // A start is refused while it runs.
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Stop biosignal first!")});
    ASSERT_TRUE(ClickVisible(form.btnBioSig));
    EXPECT_EQ(form.Session().RunState, esIdle);
    EXPECT_EQ(form.btnBioSig->text(), QStringLiteral("Biosi&gnal"));
    EXPECT_EQ(form.StatusText(0), QStringLiteral("idle"));
    EXPECT_FALSE(form.SampleClk->isActive());
    // While a recording runs or pauses, the button does nothing.
    for (const uint8_t state : {uint8_t(esRunning), uint8_t(esPaused)}) {
        // Sets the state directly in place of starting a recording. The button must then leave
        // state, caption and clock alone.
        form.Session().RunState = state;
        ASSERT_TRUE(ClickVisible(form.btnBioSig));
        EXPECT_EQ(form.Session().RunState, state);
        EXPECT_EQ(form.btnBioSig->text(), QStringLiteral("Biosi&gnal"));
        EXPECT_FALSE(form.SampleClk->isActive());
    }
    // No recording stands behind the forced state, so the form is put back to idle before the test
    // ends.
    form.Session().RunState = esIdle;
}

// Switches the mode on and off by its button and checks window frame, hidden controls, palettes
// and plot colours both times. A colour or control missed on the way back would otherwise stay in
// the normal view.
TEST_F(EOGFormLayout, RedLightModeOnAndOff)
{
    TfmEOG &form = Start();
    ShowPage(form, form.tsTest);
    const std::array<TGraph2D *, 6> plots{form.fscpR, form.fscpL, form.sscpR, form.sscpL, form.BioR, form.BioL};
    ASSERT_TRUE(ClickVisible(form.btnSetRL));
    // Changing the window flags makes Qt hide the window, and it has to be shown again. The events
    // of that change must be through before visibility is checked.
    QApplication::processEvents();
    EXPECT_TRUE(form.Session().RedLightOn);
    EXPECT_EQ(form.btnSetRL->text(), QStringLiteral("Disable Redlight"));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form.isMaximized());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.pcEOG->tabBar()->isVisible());
    EXPECT_FALSE(form.sbStatus->isVisible());
    EXPECT_FALSE(form.lbXAxis->isVisible());
    EXPECT_FALSE(form.cbXRes->isVisible());
    // Hiding the tab bar must not move the operator to another page.
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsTest);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form.btnMCtrl->palette().color(QPalette::Button), QColor(Qt::black));
    EXPECT_EQ(form.btnEnlargeBio->palette().color(QPalette::Button), QColor(Qt::black));
    EXPECT_EQ(form.tsTest->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form.btnMCtrl->palette().color(QPalette::ButtonText), QColor(Qt::red));
    for (QLabel *label : {form.lbRTime, form.lbRestTm, form.lbXDiv, form.lbSettings})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red)) << label->objectName().toStdString();
    for (TGraph2D *plot : plots) {
        EXPECT_EQ(plot->Color(), clBlack);
        EXPECT_EQ(plot->GridStyle(), gsAxis);
        EXPECT_EQ(plot->GetCaptionColor(0), clRed);
    }
    EXPECT_EQ(form.BioR->GetCaptionColor(5), clRed);
    // The colour of plot channel 2 is darkened as well; after switching off it has to be 0x808080
    // again.
    EXPECT_EQ(form.sscpR->GetChanColor(2), TColor(0x404040));
    // The red screen with its traces, for a look.
    Grab(form, "red_light");
    ASSERT_TRUE(ClickVisible(form.btnSetRL));
    QApplication::processEvents();
    EXPECT_FALSE(form.Session().RedLightOn);
    EXPECT_EQ(form.btnSetRL->text(), QStringLiteral("Enable Redlight"));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The frame returns, but the window stays maximized and does not fall back to its earlier
    // size.
    EXPECT_TRUE(form.isMaximized());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.pcEOG->tabBar()->isVisible());
    EXPECT_TRUE(form.sbStatus->isVisible());
    EXPECT_TRUE(form.cbXRes->isVisible());
    // The normal colours depend on the style in use, so the test asks only that black and red are
    // gone.
    EXPECT_NE(form.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_NE(form.lbRTime->palette().color(QPalette::WindowText), QColor(Qt::red));
    for (TGraph2D *plot : plots) {
        EXPECT_EQ(plot->Color(), TColor(0x400000));
        EXPECT_EQ(plot->GridStyle(), gsLines);
        EXPECT_EQ(plot->GetCaptionColor(0), clWhite);
    }
    EXPECT_EQ(form.sscpL->GetChanColor(2), TColor(0x808080));
}

// Changing to the analysis page itself has to end the mode. Since that rebuilds the window, the
// test also makes sure that the page just chosen is still the current one.
TEST_F(EOGFormLayout, EnteringTheAnalysisPagePutsTheRedLightOutAndStaysThere)
{
    TfmEOG &form = Start();
    ShowPage(form, form.tsTest);
    // Set through the form's method, as the button is not what this test is about.
    form.SetRedLight(true);
    ASSERT_TRUE(form.Session().RedLightOn);
    // The tabs are hidden: the end of a run switches the page, as BeginResultMarking does.
    ShowPage(form, form.tsResult);
    EXPECT_FALSE(form.Session().RedLightOn);
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsResult);
    EXPECT_TRUE(form.pcEOG->tabBar()->isVisible());
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(EOGFormLayout, AutoRedLightIsKeptInTheProgramIni)
{
    TfmEOG &form = Start();
    ShowPage(form, form.tsTest);
    // The starting state is read, not assumed, and the second click restores it.
    const bool before = form.cbAutoRed->isChecked();
    ASSERT_TRUE(ClickVisible(form.cbAutoRed));
    // The default passed to ReadBool is the opposite of the expected value, so a key that was not
    // written fails the check and cannot pass by its default.
    EXPECT_EQ(GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("AutoRed"), before), !before);
    ASSERT_TRUE(ClickVisible(form.cbAutoRed));
    EXPECT_EQ(GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("AutoRed"), !before), before);
}

// Checks the layout with and without the FO plots, because the result panels divide their height
// differently. RecalcSizes and ShowRecord follow the changed type, so that both record and form
// know about it.
TEST_F(EOGFormLayout, EveryPageIsLaidOutAtBothSizes)
{
    TfmEOG &form = Start();
    form.Record()->FOEnabled = true;
    form.Record()->SOEnabled = true;
    form.Record()->RecalcSizes();
    form.ShowRecord();
    ExpectLaidOut(form);
    // Without FO plots too.
    form.Record()->FOEnabled = false;
    form.Record()->RecalcSizes();
    form.ShowRecord();
    ExpectLaidOut(form);
}

// Compares the recording page with its layout rules, with and without camera panel and at two
// sizes. QRect::right and bottom give the last pixel inside, so a right edge at width - 3 means a
// margin of 2 pixels. Heights and widths that come from a division are allowed one pixel of
// rounding.
TEST_F(EOGFormLayout, TheRecordingPageAsTheResizeComputesIt)
{
    TfmEOG &form = Start();
    form.Record()->FOEnabled = true;
    form.Record()->SOEnabled = true;
    form.Record()->RecalcSizes();
    form.ShowRecord();
    ShowPage(form, form.tsTest);
    for (const bool camera : {false, true})
        for (const QSize size : {QSize(1280, 1024), QSize(1024, 768)}) {
            SCOPED_TRACE(testing::Message() << camera << " " << size.width() << "x" << size.height());
            // No camera is attached in the tests: the panel itself stands in for one.
            form.paIRCam->setVisible(camera);
            Settle(form, size);
            QWidget *page = form.tsTest;
            const int cameraHeight = camera ? EOGCameraPanelSize(page->height()).height() : 0;
            if (camera) {
                EXPECT_EQ(form.paIRCam->size(), EOGCameraPanelSize(page->height()));
                EXPECT_EQ(InPage(form.paIRCam, page).top(), 2);
                EXPECT_EQ(InPage(form.paIRCam, page).right(), page->width() - 3);
            }
            const QRect buttons = InPage(form.paTestBtns, page);
            // With a camera panel 120 high the buttons start at 128: the panel begins at 2 and
            // ends at 122, and 6 pixels stay free. Without it they begin at the top margin.
            EXPECT_EQ(buttons.top(), camera ? cameraHeight + 8 : 2);
            EXPECT_EQ(buttons.bottom(), page->height() - 3);
            EXPECT_EQ(buttons.right(), page->width() - 3);
            // The right column is as wide as the wider of button panel and camera panel; the
            // recording area gets the rest less 8 pixels.
            const int column = std::max(TfmEOG::kButtonPanelWidth, camera ? form.paIRCam->width() : 0);
            EXPECT_EQ(form.paRecord->width(), page->width() - column - 8);
            EXPECT_EQ(InPage(form.btnEOGEnd, form.paTestBtns).bottom(), form.paTestBtns->height() - 5);
            // The live traces: a quarter of the height above the time base, halves less 3 each.
            const int above = form.paTestX->y();
            // The traces share the space above the time base row, not the whole page. With 800
            // pixels above it they get 200, and the results take what is left below the labels.
            EXPECT_NEAR(form.paTestBio->height(), above / 4, 1);
            EXPECT_EQ(form.paTestBio->geometry().bottom() + 1, form.paTestX->y());
            EXPECT_EQ(form.paTestRes->y(), form.paTopLabels->geometry().bottom() + 2);
            EXPECT_EQ(form.paTestRes->geometry().bottom() + 1, form.paTestBio->y());
            EXPECT_NEAR(form.BioR->width(), form.paTestBio->width() / 2 - 3, 1);
            EXPECT_EQ(form.BioR->width(), form.BioL->width());
            EXPECT_EQ(InPage(form.paBioZoom, form.BioL).top(), 3);
            EXPECT_EQ(InPage(form.paBioZoom, form.BioL).right(), form.BioL->width() - 4);
            // The result panels on the recording page: halves less 3, FO and SO halves less 2.
            EXPECT_NEAR(form.paResR->width(), form.paTestRes->width() / 2 - 3, 1);
            EXPECT_EQ(form.paResR->width(), form.paResL->width());
            EXPECT_NEAR(form.fscpR->height(), form.paResR->height() / 2 - 2, 1);
            EXPECT_EQ(form.sscpR->geometry().bottom(), form.paResR->height() - 1);
            EXPECT_EQ(InPage(form.paZoom, form.sscpL).top(), 3);
            EXPECT_EQ(InPage(form.paZoom, form.sscpL).right(), form.sscpL->width() - 4);
            Grab(form, camera ? "recording_camera" : "recording");
        }
    form.paIRCam->setVisible(false);
    // Without FO the SO plots fill their panels.
    form.Record()->FOEnabled = false;
    form.Record()->RecalcSizes();
    form.ShowRecord();
    Settle(form, QSize(1280, 1024));
    EXPECT_FALSE(form.fscpR->isVisible());
    // The full panel, starting at its origin: no gap may remain where the FO plot was.
    EXPECT_EQ(form.sscpR->geometry(), QRect(QPoint(0, 0), form.paResR->size()));
}

// Measures the analysis page from top to bottom at two sizes, then the tables with one examination
// type switched off. The expected values are worked out from neighbouring panels, so the checks
// hold at either size.
TEST_F(EOGFormLayout, TheAnalysisPageAsTheResizeComputesIt)
{
    TfmEOG &form = Start();
    TEOGData &record = *form.Record();
    record.FOEnabled = true;
    record.SOEnabled = true;
    record.RecalcSizes();
    form.ShowRecord();
    ShowPage(form, form.tsResult);
    for (const QSize size : {QSize(1280, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        Settle(form, size);
        EXPECT_EQ(form.paEval->geometry().right() + 6, form.paEvalCtrls->x());
        const int above = form.paEvalBott->y();
        // With 700 pixels above the bottom row the curves get 420. The saccade panel starts 10
        // pixels below them and takes the remainder.
        EXPECT_NEAR(form.paResGraph->height(), EOGSixtyPercent(above), 1);
        EXPECT_EQ(form.paBioSaccs->y(), form.paResGraph->height() + 10);
        EXPECT_EQ(form.paBioSaccs->geometry().bottom() + 5, form.paEvalBott->y());
        EXPECT_EQ(form.paBioSaccs->width(), form.paResGraph->width());
        // Two thirds and one third less 3, as far as the complete responses' minimum allows.
        const int saccs = form.paBioSaccs->height();
        // With 300 pixels, a third less 3 is 97, but the group box cannot go below its minimum
        // height. On the small screen the minimum may win, and the saccade views above then give
        // up the difference.
        const int complete = std::max(saccs / 3 - 3, form.gbComplRes->minimumSizeHint().height());
        EXPECT_NEAR(form.gbComplRes->height(), complete, 2);
        EXPECT_EQ(form.gbResSaccs->height() + 3 + form.gbComplRes->height(), saccs);
        // The saccade views side by side in marker order, the complete responses in halves.
        EXPECT_LT(form.grRT->x(), form.grRP->x());
        EXPECT_LT(form.grRP->x(), form.grLT->x());
        // The next plot starts at right() + 2, which leaves one free pixel between them.
        EXPECT_EQ(form.grLT->geometry().right() + 2, form.grLP->x());
        // Inside the group boxes' frames.
        const int saccWidth = form.gbResSaccs->layout()->contentsRect().width();
        for (TGraph2D *plot : {form.grRT, form.grRP, form.grLT, form.grLP})
            EXPECT_NEAR(plot->width(), saccWidth / 4 - 1, 1) << plot->objectName().toStdString();
        EXPECT_NEAR(form.grRespR->width(), form.gbComplRes->layout()->contentsRect().width() / 2 - 2, 1);
        EXPECT_NEAR(form.grRespR->width(), form.grRespL->width(), 1);
        EXPECT_EQ(form.paEvalBottL->x(), form.paEvalBottR->geometry().right() + 11);
        EXPECT_EQ(form.paEvalBottL->geometry().right(), form.paEvalBott->width() - 3);
        // The phase labels: a quarter less 4 each, the left eye's at the right edge.
        const int label = EOGPhaseLabelWidth(form.paResGraph->width());
        for (QLabel *phase : {form.paDR, form.paLR, form.paDL, form.paLL})
            EXPECT_NEAR(phase->width(), label, 1) << phase->objectName().toStdString();
        EXPECT_EQ(form.paDR->x(), 0);
        EXPECT_EQ(form.paLR->x(), form.paDR->width());
        EXPECT_EQ(form.paLL->geometry().right(), form.paPhases->width() - 1);
        EXPECT_EQ(form.paDL->geometry().right() + 1, form.paLL->x());
        EXPECT_EQ(form.paEvalRes->geometry().bottom() + 1, form.paPhases->y());
        // The result panels in the analysis page's host: halves less 2.
        EXPECT_EQ(form.paResR->parentWidget(), form.paEvalRes);
        EXPECT_NEAR(form.paResR->width(), form.paEvalRes->width() / 2 - 2, 1);
        EXPECT_NEAR(form.sscpR->height(), form.paResR->height() / 2 - 2, 1);
        // The FO table beside the SO table.
        EXPECT_EQ(form.sgSORes->x(), 0);
        EXPECT_EQ(form.sgFORes->x(), 288);
        EXPECT_TRUE(form.sgFORes->isVisible());
        Grab(form, size.width() == 1280 ? "analysis_1280" : "analysis_1024");
    }
    // FO only: the FO table at the left edge.
    record.SOEnabled = false;
    // Just the view is refreshed, which is enough to move the table to the place the SO table
    // leaves free.
    form.ShowResultCurves();
    EXPECT_FALSE(form.sgSORes->isVisible());
    EXPECT_TRUE(form.sgFORes->isVisible());
    EXPECT_EQ(form.sgFORes->x(), 0);
    // Switching SO back on checks that the shift is undone and not kept.
    record.SOEnabled = true;
    form.ShowResultCurves();
    EXPECT_EQ(form.sgFORes->x(), 288);
}

TEST_F(EOGFormLayout, ASmallerFormIsEnlargedToTheSmallestSize)
{
    TfmEOG &form = Start();
    form.showNormal();
    // Lifts the minimum size, since Qt would otherwise refuse 800 x 600 by itself and the form's
    // own enlarging would not be tested.
    form.setMinimumSize(0, 0);
    form.resize(800, 600);
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    EXPECT_GE(form.width(), 1024);
    EXPECT_GE(form.height(), 768);
}

TEST_F(EOGFormLayout, F1AsksTheContextHelp)
{
    TfmEOG &form = Start();
    ShowPage(form, form.tsTest);
    ClearBoxes();
    // Moves the pointer far off the form, so that no control lies under it when F1 arrives and the
    // focused button is what counts.
    QCursor::setPos(-5000, -5000);
    form.btnMCtrl->setFocus();
    QTest::keyClick(form.btnMCtrl, Qt::Key_F1);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("No help files found for this context!")});
}

// Clicks the logo and closes the box that opens. The box is modal, so the click does not return
// until it is closed, and the closing has to be arranged beforehand.
TEST_F(EOGFormLayout, TheLogoShowsTheAboutBoxLikeItsButton)
{
    TfmEOG &form = Start();
    // The start window has gone once the main window shows.
    Invoke(&About(), "TimerTimer");
    ASSERT_FALSE(About().isVisible());
    ShowPage(form, form.tsPrograms);
    bool modal = false;
    auto *poll = new QTimer(qApp);
    // Fires inside the modal loop and waits until the About box is the active modal window. It
    // then removes itself, notes that the box was modal and presses OK, which lets the click below
    // return.
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (QApplication::activeModalWidget() == &About()) {
            poll->deleteLater();
            modal = true;
            ClickVisible(About().btnOk);
        }
    });
    poll->start(5);
    ASSERT_TRUE(ClickVisible(form.logo));
    EXPECT_TRUE(modal);
    EXPECT_FALSE(About().isVisible());
}

TEST_F(EOGFormLayout, BothEndButtonsAskBeforeClosing)
{
    TfmEOG &form = Start();
    // Cancel keeps the program running, so the second button can be tried on the same form.
    Answer(QStringLiteral("Do you really want to quit?"), mrCancel);
    const std::pair<QWidget *, QPushButton *> buttons[] = {{form.tsTest, form.btnEOGEnd},
                                                           {form.tsPrograms, form.btnLeaveProg}};
    for (const auto &[page, button] : buttons) {
        ShowPage(form, page);
        // Emptied for each button, so one question per click is proved.
        ClearBoxes();
        ASSERT_TRUE(ClickVisible(button));
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Do you really want to quit?")});
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(ApplicationTerminated());
    }
}

TEST_F(EOGFormLayout, DeleteAsksAndOnlyOKClears)
{
    TfmEOG &form = Start();
    ShowPage(form, form.tsTest);
    TEOGData &record = *form.Record();
    // Marks the record as filled and enables the button by hand, which saves making a recording
    // first.
    record.Empty = false;
    form.btnClear->setEnabled(true);
    // Cancel is tried first because the data must survive it; OK would leave nothing to check
    // afterwards.
    Answer(QStringLiteral("Really clear data?"), mrCancel);
    ASSERT_TRUE(ClickVisible(form.btnClear));
    EXPECT_EQ(Boxes().last(), QStringLiteral("Really clear data?"));
    EXPECT_FALSE(form.Record()->Empty);
    Answer(QStringLiteral("Really clear data?"), mrOk);
    ASSERT_TRUE(ClickVisible(form.btnClear));
    EXPECT_TRUE(form.Record()->Empty);
}
