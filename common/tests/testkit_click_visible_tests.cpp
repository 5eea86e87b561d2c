/*
 * Tests a click helper that refuses to click where a user could not. Refusals are non-fatal test
 * failures, so the first test catches them and compares their text, while accepted clicks are
 * counted by signal spies. The second test drives the helper through a modal dialog to check that
 * the focus moves as it would for a user.
 */
#include "common/testkit/click_visible.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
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
    // Created last, so Qt stacks it above its siblings; its area of 100 x 50 encloses the whole of
    // the second button.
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

    // Each refused click gets a window of its own, so hiding or disabling a button there leaves w
    // unchanged. The point (39, 14) is the centre of an 80 x 30 button, whose coordinates run from
    // 0 to 79 and 0 to 29.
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

    // The cover now starts at y 60, below the buttons, which end at y 39.
    w.Cover->move(0, 60);
    EXPECT_TRUE(ClickVisible(w.Covered));
    EXPECT_EQ(covered.count(), 1);
}

// A modal dialog over its owner: an edit clicked into and left with Tab tells that it lost the
// focus, as the edits' exit handlers of the system's forms need.
TEST(ClickVisibleTest, AClickInAModalDialogLetsItsEditsLoseTheFocus)
{
    QWidget owner;
    auto *start = new QPushButton(QStringLiteral("start"), &owner);
    start->setObjectName(QStringLiteral("btnStart"));
    owner.resize(300, 100);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    QDialog dialog(&owner);
    auto *name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("edName"));
    auto *other = new QLineEdit(&dialog);
    other->setObjectName(QStringLiteral("edOther"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(name);
    layout->addWidget(other);
    QString left;
    QObject::connect(name, &QLineEdit::editingFinished, name, [&] { left = name->text(); });
    // Must be queued before the click on the start button, since dialog.exec() blocks inside that
    // click and the timer then fires in the dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&] {
        if (ClickVisible(name)) {
            QTest::keyClicks(name, QStringLiteral("Smith"));
            QTest::keyClick(name, Qt::Key_Tab);
        }
        // Stands outside the condition so that a refused click still closes the dialog; otherwise
        // exec would not return and the test would hang.
        dialog.accept();
    });
    QObject::connect(start, &QPushButton::clicked, &dialog, [&] { dialog.exec(); });
    ASSERT_TRUE(ClickVisible(start));
    EXPECT_EQ(left, QStringLiteral("Smith"));
}
