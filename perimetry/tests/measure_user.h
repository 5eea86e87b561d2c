#pragma once

// What the acquisition window's tests do as its user does: show the window, open a page by its
// tab, pick a list entry, type into an edit and leave it, click a segment of the dark-segment
// board, and look at what a control draws.

#include "common/testkit/click_visible.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/measure_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPointF>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace measuretest {

inline void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// Shows the window as the analysis window does, exposed and active. Its clock is stopped: the
// tests run its ticks themselves.
inline bool ShowWindow(perimetry::TfmMeasure &Window)
{
    Window.MClock->stop();
    Window.show();
    if (!QTest::qWaitForWindowExposed(&Window)) return false;
    Window.activateWindow();
    (void)QTest::qWaitFor([&Window] { return QApplication::activeWindow() == &Window; }, 10000);
    Settle();
    return true;
}

// Clicks the page's tab; true when the page then shows.
inline bool OpenPage(perimetry::TfmMeasure &Window, QWidget *Page)
{
    QTabBar *bar = Window.pcSettings->tabBar();
    const int index = Window.pcSettings->indexOf(Page);
    if (index < 0 || !ClickVisible(bar, bar->tabRect(index).center())) return false;
    Settle();
    return Window.pcSettings->currentWidget() == Page;
}

// Picks Item of Box as a user does: opens the list, moves to the entry and takes it.
inline void Choose(QComboBox *Box, const QString &Item)
{
    const int index = Box->findText(Item);
    ASSERT_GE(index, 0) << Box->objectName().toStdString() << " has no " << Item.toStdString();
    // An editable box opens its list from its arrow.
    ASSERT_TRUE(
        ClickVisible(Box, Box->isEditable() ? QPoint(Box->width() - 6, Box->height() / 2) : Box->rect().center()));
    QAbstractItemView *view = Box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    Settle();
    ASSERT_FALSE(view->window()->isVisible());
}

// Clicks a check box or radio button on its mark, where a user clicks it.
inline bool Check(QWidget *Button)
{
    return ClickVisible(Button, QPoint(8, Button->height() / 2));
}

// Replaces the text of the edit as a user types it: a click into it, all selected, the keys.
inline bool Type(QLineEdit *Edit, const QString &Text)
{
    if (!ClickVisible(Edit)) return false;
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    if (Text.isEmpty())
        QTest::keyClick(Edit, Qt::Key_Delete);
    else
        QTest::keyClicks(Edit, Text);
    return true;
}

// Puts Text into the edit in one change, as a user pastes it over what is there.
inline bool Paste(QLineEdit *Edit, const QString &Text)
{
    if (!ClickVisible(Edit)) return false;
    QApplication::clipboard()->setText(Text);
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
    return true;
}

// Leaves the control with the Tab key, as a user moves on to the next one.
inline void Leave(QWidget *Control)
{
    QTest::keyClick(Control, Qt::Key_Tab);
    Settle();
}

// Clicks segment Segment of the board where its number stands.
inline bool ClickSegment(TDartView *Board, int Segment)
{
    const TDartSegment &seg = Board->Segs[size_t(Segment)];
    return ClickVisible(Board, QPoint(int(seg.X), int(seg.Y)));
}

// What the control shows now.
inline QImage Picture(QWidget *Control)
{
    Settle();
    return Control->grab().toImage();
}

// The red pixels of a picture (the outlines of marked segments): how many, and where their
// middle lies in the control's coordinates.
struct TRed
{
    int Count = 0;
    QPointF Centre;
};
inline TRed RedPixels(const QImage &Image)
{
    TRed red;
    const qreal scale = Image.devicePixelRatio();
    double x = 0, y = 0;
    for (int row = 0; row < Image.height(); ++row)
        for (int col = 0; col < Image.width(); ++col) {
            const QColor c = Image.pixelColor(col, row);
            if (c.red() < 200 || c.green() > 60 || c.blue() > 60) continue;
            ++red.Count;
            x += col;
            y += row;
        }
    if (red.Count > 0) red.Centre = QPointF(x / red.Count / scale, y / red.Count / scale);
    return red;
}

// Runs Action on the modal window that the next call opens, once it shows.
inline void OnModal(std::function<void(QWidget *)> Action)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Action] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            Action(modal);
        }
    });
    poll->start(5);
}

} // namespace measuretest
