// The analysis window and the dialogs it opens, as the program opens them on the 1280 x 1024
// and on the 1024 x 768 screen: every page, every value table and every dialog readable.

#include "analysis_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/windows/analysis/analysis_form.h"

#include <QAction>
#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace mfwindows;
using namespace anatest;

namespace {

class AnalysisLaidOut : public AnalysisFixture
{
protected:
    void TearDown() override
    {
        form.reset();
        AnalysisFixture::TearDown();
    }
    // The window as the program makes it, with a 61-segment check of two channels taken in.
    TfmAnalysis &Window()
    {
        auto data = Record(0x1101, 0b11, 30);
        data->RawData().SetChannelName(1, QStringLiteral("OD"));
        data->RawData().SetChannelName(2, QStringLiteral("OS"));
        data->Patient.Name = QStringLiteral("Miller");
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        form->StartSelectorState = 2;
        form->SetData(std::move(data));
        form->DisplayCheck(false);
        return *form;
    }
    // The dialog Trigger opens, checked as it opens; its name is Name.
    void ExpectDialogOpensLaidOut(const QString &Name, const std::function<void()> &Trigger)
    {
        QStringList opened;
        TScopedModalRunner runner([&](QDialog &Dialog) {
            opened << Dialog.objectName();
            if (Dialog.objectName() == Name) ExpectOpensLaidOut(Dialog);
            return int(QDialog::Rejected);
        });
        Trigger();
        EXPECT_TRUE(opened.contains(Name)) << Name.toStdString() << " did not open: " << opened.join(' ').toStdString();
    }

    std::unique_ptr<TfmAnalysis> form;
};

TEST_F(AnalysisLaidOut, TheWindowWithACheckOfSixtyOneSegments)
{
    TfmAnalysis &window = Window();
    // The thumbnails are a strip that scrolls by nature.
    TOpensLaidOut options;
    options.Scrolling = {QStringLiteral("sbShots")};
    ExpectOpensLaidOut(window, options);
}

TEST_F(AnalysisLaidOut, ItsDialogs)
{
    TfmAnalysis &window = Window();
    window.resize(1024, 768);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct
    {
        const char *Dialog;
        const char *Action;
    } dialogs[] = {{"fmNormals", "miNormalValues"},
                   {"fmSearchRanges", "miAutoMarkerLimits"},
                   {"fmEdChan", "miChannelsFormula"},
                   {"fmEditNL", "miViewDFT"}};
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.Dialog);
        ExpectDialogOpensLaidOut(QString::fromLatin1(d.Dialog), [&] {
            // The DFT results are offered for flicker checks only; the dialog is the same.
            QAction *action = window.findChild<QAction *>(QString::fromLatin1(d.Action));
            ASSERT_NE(action, nullptr);
            if (action->isVisible())
                EXPECT_TRUE(TriggerAction(window.menuBar(), QString::fromLatin1(d.Action)));
            else
                action->trigger();
        });
    }
    ExpectDialogOpensLaidOut(QStringLiteral("fmPrint"), [&] { EXPECT_TRUE(ClickVisible(window.btnPrint)); });
    ExpectDialogOpensLaidOut(QStringLiteral("fmFOSOView"), [&] {
        window.btnExtraPlotView->setVisible(true);
        EXPECT_TRUE(ClickVisible(window.btnExtraPlotView));
    });
}

} // namespace
