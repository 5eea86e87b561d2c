/*
 * Checks that the wait window returns control while visible, stays on top with its text laid out,
 * and remains open when Escape is pressed.
 */
#include "common/dialogs/wait_form.h"
#include "common/testkit/laid_out.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(DialogsWait, ShowsItsTextOnTopAndEscDoesNotEndIt)
{
    TfmWait wait;
    wait.ShowNow();
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.lbWait->text(), QStringLiteral("Please Wait!"));
    EXPECT_TRUE(wait.windowFlags() & Qt::WindowStaysOnTopHint);
    QTest::keyClick(&wait, Qt::Key_Escape);
    EXPECT_TRUE(wait.isVisible());
    ExpectLaidOut(wait);
}
