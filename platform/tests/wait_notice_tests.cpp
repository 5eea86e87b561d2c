/*
 * Drives TWaitNotice through its real window: the text it shows, a wait that runs out, a wait
 * ended by a click on Cancel, and removal of the window with the object.
 */
#include "platform/ui/wait_notice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {
// Gives null when no such window is visible, which the last check relies on, or when the widget
// found is not a progress dialog.
QProgressDialog *ShownNotice()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("fmWaitNotice") && widget->isVisible())
            return qobject_cast<QProgressDialog *>(widget);
    return nullptr;
}
} // namespace

TEST(WaitNotice, TheWindowShowsTheTextAndItsCancelButtonEndsTheWait)
{
    // Held in an optional so that the test can destroy the notice midway and then look for its
    // window.
    std::optional<TWaitNotice> notice(std::in_place, QStringLiteral("Another program is using the database."));
    QProgressDialog *shown = ShownNotice();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isModal());
    const QLabel *label = shown->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Another program is using the database."));
    EXPECT_FALSE(notice->WaitCancelled(20));

    QPushButton *cancel = shown->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // The click is only queued here and runs once WaitCancelled processes events. With the button
    // as context it is dropped if the button goes first.
    QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(notice->WaitCancelled(20000)); // ends at the click, not at the end of the time
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_TRUE(notice->WaitCancelled(0)); // stays cancelled
    notice.reset();
    EXPECT_EQ(ShownNotice(), nullptr);
}
