/*
 * Shows the form at 640 by 480 and checks its window state after key presses and the colours of a
 * grabbed picture. The form is given a stimulator by reference and may get a scan stimulator by
 * pointer, so both are declared first and outlive it.
 */
#include "apps/Lorvex/scan_stimulator.h"
#include "apps/Lorvex/stim_form.h"
#include "apps/Lorvex/stimulator.h"

#include <QImage>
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

TEST(StimForm, PaintsTheScanStimulatorWhenGivenOne)
{
    TStimulator stimulator;
    TScanStimulator scan;
    QByteArray block(36, '\0');
    block[1] = 1; // 7 segments
    block[4] = 10, block[5] = 20, block[6] = 30;
    block[12] = char(120);
    ASSERT_EQ(scan.Handle(0x11, block, TAliveInfo{}).Data, QByteArray(1, '\0'));
    TStimForm form(stimulator, 60.0, &scan);
    form.resize(640, 480);
    form.show();
    const QImage image = form.grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(10, 20, 30));
    // The centre lies inside a segment and takes its blue from byte 12; the corner shows the
    // background from bytes 4 to 6.
    EXPECT_EQ(image.pixelColor(320, 240), QColor(0, 0, 120));
}
