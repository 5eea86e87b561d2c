#include "common/testkit/click_visible.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A window of two buttons, the second covered by a third unless it is moved away.
struct TClickWindow
{
    QWidget Window;
    QPushButton *Free = new QPushButton(QStringLiteral("free"), &Window);
    QPushButton *Covered = new QPushButton(QStringLiteral("covered"), &Window);
    QPushButton *Cover = new QPushButton(QStringLiteral("cover"), &Window);

    TClickWindow()
    {
        Free->setObjectName(QStringLiteral("btnFree"));
        Covered->setObjectName(QStringLiteral("btnCovered"));
        Cover->setObjectName(QStringLiteral("btnCover"));
        Window.resize(300, 100);
        Free->setGeometry(10, 10, 80, 30);
        Covered->setGeometry(110, 10, 80, 30);
        Cover->setGeometry(100, 0, 100, 50);
        Window.show();
    }
};

} // namespace

TEST(ClickVisibleTest, ClicksOnlyWhatAUserCouldClick)
{
    TClickWindow w;
    QSignalSpy free(w.Free, &QPushButton::clicked);
    QSignalSpy covered(w.Covered, &QPushButton::clicked);
    EXPECT_TRUE(ClickVisible(w.Free));
    EXPECT_EQ(free.count(), 1);

    EXPECT_NONFATAL_FAILURE(
        {
            TClickWindow x;
            ClickVisible(x.Covered);
        },
        "btnCovered cannot be clicked at (39, 14): is covered by btnCover");
    EXPECT_NONFATAL_FAILURE(
        {
            TClickWindow x;
            x.Free->setEnabled(false);
            ClickVisible(x.Free);
        },
        "btnFree cannot be clicked at (39, 14): is disabled");
    EXPECT_NONFATAL_FAILURE(
        {
            TClickWindow x;
            x.Free->hide();
            ClickVisible(x.Free);
        },
        "is not visible");
    EXPECT_NONFATAL_FAILURE(
        {
            TClickWindow x;
            ClickVisible(x.Free, QPoint(85, 5));
        },
        "does not hold the point");

    w.Cover->move(0, 60);
    EXPECT_TRUE(ClickVisible(w.Covered));
    EXPECT_EQ(covered.count(), 1);
}
