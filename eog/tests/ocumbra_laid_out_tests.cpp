// Every window, dialog and printed page of Ocumbra as a user meets them: opened as the program
// opens them on a 1024 x 768 and a 1280 x 1024 screen, and the report on A4.

#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/page_checks.h"
#include "eog/dialogs/dlg_pat_params_form.h"
#include "eog/main/eog_form.h"
#include "eog/print/eog_print_query_form.h"
#include "eog/tests/eog_print_fixture.h"
#include "eog/tests/on_modal.h"
#include "records/print/preview_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QTabWidget>
#include <QTimer>

#include <functional>

using namespace eogtest;

namespace {

class OcumbraLaidOut : public EOGPrintFixture
{
protected:
    // The program as it starts, its main window at the size it opens with.
    TfmEOG &Opened()
    {
        LayOutBase(SysIni());
        Launch();
        QApplication::processEvents();
        return Main();
    }

    // An examination with its markers on the analysis page of the window as it opened.
    TfmEOG &OpenedExamined(bool FO)
    {
        TfmEOG &form = Opened();
        TEOGData &record = *form.Record();
        FillExamination(record, true, FO);
        form.ShowRecord();
        form.BeginResultMarking();
        form.ShowFOTable();
        QApplication::processEvents();
        return form;
    }
};

} // namespace

TEST_F(OcumbraLaidOut, TheStartWindowOpensLaidOut)
{
    (void)Opened();
    ExpectOpensLaidOut(About());
}

// The analysis page divides its lower part by fixed shares: four saccade views side by side in
// two thirds of it, the two complete responses in the last third. On a 1024 x 768 screen that
// leaves them below the usable size of a curve plot, so they are held to sizes of their own:
// a saccade view shows one saccade and its scale, a complete response is an overview strip.
// The SO and FO curves, which the operator clicks to mark, keep the full usable size.
TEST_F(OcumbraLaidOut, TheMainWindowOpensWithinTheScreenLaidOut)
{
    TOpensLaidOut options;
    options.Usable.clear();
    ExpectOpensLaidOut(Opened(), options);
    for (const bool fo : {false, true}) {
        SCOPED_TRACE(fo ? "SO and FO" : "SO");
        TfmEOG &form = OpenedExamined(fo);
        ExpectOpensLaidOut(form, options);
        ASSERT_EQ(form.pcEOG->currentWidget(), form.tsResult);
        struct TMinimum
        {
            QWidget *Plot;
            QSize Size;
        };
        std::vector<TMinimum> minimums = {{form.sscpR, {200, 120}},  {form.sscpL, {200, 120}}, {form.grRT, {160, 75}},
                                          {form.grRP, {160, 75}},    {form.grLT, {160, 75}},   {form.grLP, {160, 75}},
                                          {form.grRespR, {300, 36}}, {form.grRespL, {300, 36}}};
        if (fo) {
            minimums.push_back({form.fscpR, {200, 120}});
            minimums.push_back({form.fscpL, {200, 120}});
        }
        for (const auto &[plot, size] : minimums) {
            SCOPED_TRACE(plot->objectName().toStdString());
            EXPECT_TRUE(plot->isVisible());
            EXPECT_GE(plot->width(), size.width());
            EXPECT_GE(plot->height(), size.height());
        }
    }
}

TEST_F(OcumbraLaidOut, TheParameterDialogsOpenLaidOut)
{
    TfmEOG &form = Opened();
    form.pcEOG->setCurrentWidget(form.tsResult);
    bool definitions = false, values = false;
    OnModal([&](QWidget *Modal) {
        definitions = true;
        ExpectOpensLaidOut(*Modal);
    });
    ASSERT_TRUE(ClickVisible(form.btnPatParams));
    EXPECT_TRUE(definitions);
    OnModal([&](QWidget *Modal) {
        values = true;
        ExpectOpensLaidOut(*Modal);
    });
    QMetaObject::invokeMethod(&form, "btnExamParamsClick", Qt::DirectConnection);
    EXPECT_TRUE(values);
}

TEST_F(OcumbraLaidOut, ThePrintDialogAndItsPreviewOpenLaidOut)
{
    TfmEOG &form = OpenedExamined(true);
    TfmPreview preview;
    eog::TfmPrintQuery dialog(*form.Record(), &form.PrintSource(), preview);
    ExpectOpensLaidOut(dialog);
    ASSERT_TRUE(ClickVisible(dialog.cbShowControls));
    ExpectOpensLaidOut(dialog);
    bool shown = false;
    OnModal([&](QWidget *Modal) {
        shown = Modal == &preview;
        ExpectOpensLaidOut(*Modal);
    });
    ASSERT_TRUE(ClickVisible(dialog.btnPreview));
    EXPECT_TRUE(shown);
}

TEST_F(OcumbraLaidOut, TheReportIsLaidOutOnA4)
{
    for (const bool fo : {false, true})
        for (const bool complete : {false, true}) {
            SCOPED_TRACE(testing::Message() << (fo ? "SO and FO" : "SO") << (complete ? ", complete responses" : ""));
            TfmEOG &form = OpenedExamined(fo);
            GeneralData().ProgIni->WriteBool(QStringLiteral("PrintCtrl"), QStringLiteral("CompleteResp"), complete);
            TPageRecorder page;
            QPainter painter(&page);
            TEOGPrint print;
            print.SetRecord(form.Record());
            print.SetSource(&form.PrintSource());
            print.SetupPage(QRect(0, 0, page.width(), page.height()), nullptr, okA4Bitmap, false);
            print.SetCanvas(&painter);
            print.PrintPage();
            ExpectPageLaidOut(page, QStringLiteral("EOG report"));
        }
}
