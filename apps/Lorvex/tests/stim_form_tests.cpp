#include "apps/Lorvex/stim_form.h"
#include "apps/Lorvex/stimulator.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(StimForm, F11SwitchesBetweenFullScreenAndAWindow)
{
    TStimulator stimulator;
    TStimForm form(stimulator, 60.0);
    form.resize(640, 480);
    form.show();
    ASSERT_FALSE(form.isFullScreen());
    QTest::keyClick(&form, Qt::Key_F11);
    EXPECT_TRUE(form.isFullScreen());
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    QTest::keyClick(&form, Qt::Key_F11);
    EXPECT_FALSE(form.isFullScreen());
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
}
