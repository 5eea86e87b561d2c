/*
 * These tests run the screen stimulus page inside the real editor window, where focus changes and
 * step refreshes, not direct handler calls, move data between page and record. Open builds the
 * window on the fixture's record and returns the page found in it.
 */
#include "editor_screen_stim_fixture.h"

#include "fullfield/recording/editor/params_form.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The page inside the editor window: filled by its step refresh, its edits taken when the
// focus leaves them.
class EditorScreenStimWindow : public ScreenStimFixture
{
protected:
    void TearDown() override
    {
        // The window holds a plain pointer to the fixture's record, so it has to go before the
        // base class tears down.
        m_form.reset();
        ScreenStimFixture::TearDown();
    }

    // The window made on the configuration of the test.
    TScreenStimPage &Open(bool ViewOnly = false)
    {
        m_form = std::make_unique<TfmParams>();
        // Record and view-only flag are set before the window is shown, so that it comes up with
        // both.
        m_form->FRecord = &Record();
        m_form->FViewOnly = ViewOnly;
        m_form->show();
        // Qt delivers focus events only in the active window, and the edits depend on them.
        QApplication::setActiveWindow(m_form.get());
        auto *page = m_form->findChild<TScreenStimPage *>(QStringLiteral("paScreenStim"));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    std::unique_ptr<TfmParams> m_form;
};

TEST_F(EditorScreenStimWindow, LeavingTheDistanceStoresIt)
{
    AddSteps(2);
    TScreenStimPage &page = Open();
    EXPECT_EQ(page.edDist->text(), QStringLiteral("1000"));
    // Cleared so that the later check sees only the change made by the edit.
    m_form->FChanged = false;
    page.edDist->setFocus();
    page.edDist->setText(QStringLiteral("750"));
    // Moving the focus away is what stores the value, in the master as well as the current step.
    page.edHeight->setFocus();
    EXPECT_EQ(Master().Distance, 750);
    EXPECT_EQ(Step().Distance, 750);
    EXPECT_TRUE(m_form->FChanged);
}

TEST_F(EditorScreenStimWindow, TestTypeChangeRefillsThePage)
{
    AddSteps(1);
    TScreenStimPage &page = Open();
    auto *types = m_form->findChild<QComboBox *>(QStringLiteral("cbMonProgs"));
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(StimPatternIndex(80));
    EXPECT_EQ(Step().StimCode(), 80);
    EXPECT_TRUE(page.pcPatt->isTabVisible(page.pcPatt->indexOf(page.tsMDart)));
    EXPECT_FALSE(page.pcPatt->isTabVisible(page.pcPatt->indexOf(page.tsPattCB)));
}

TEST_F(EditorScreenStimWindow, ViewOnlyLeavesThePageUneditable)
{
    AddSteps(1);
    TScreenStimPage &page = Open(true);
    for (QWidget *control : std::initializer_list<QWidget *>{page.edDist, page.edGrad, page.cbIntens, page.btnFixType})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
}

} // namespace
