#pragma once

#include <QList>
#include <QSize>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

struct TLaidOutSizes
{
    // The window sizes the check shows the window at (kept within its own maximum size).
    QList<QSize> Sizes{QSize(1024, 768), QSize(1280, 1024)};
};

// Checks what a user sees of Window at each size, on every page of every tab widget inside it
// in turn: the window keeps its size over repeated event loops and holds its minimum size, no
// visible named control is empty or lies outside its parent, no visible siblings overlap, and
// every text (label, button, check box, radio button, group-box title, tab text, line-edit
// content) fits its control. Each fault fails the test once, naming the control's objectName.
// The window is shown and left at the last size, with the pages it had.
void ExpectLaidOut(QWidget &Window, const TLaidOutSizes &Sizes = {});

// The smallest size at which a user can still read a kind of control: every visible widget
// that inherits ClassName (its Qt class name, so program classes need not be linked) must have
// at least Minimum.
struct TUsableSize
{
    const char *ClassName;
    const char *Kind; // as the failure names it
    QSize Minimum;
};

// Curve plots (TGraph2D, charts, scopes) 200 x 120, field maps (dartboards, hexagon fields,
// spot views) 120 x 120, grids (every QTableView) 120 x 60.
std::vector<TUsableSize> UsableSizes();

struct TOpensLaidOut
{
    // Opens the window as the program does, after its own constructor; when not given, a
    // dialog is opened with open() (in place of the program's blocking exec()) and any other
    // window with show(). A window already visible counts as opened.
    std::function<void(QWidget &)> Open;
    // Scroll areas (QScrollArea objectNames; "*" for every one) that may show a scroll bar on
    // every screen: content that cannot fit by its nature (a strip of thumbnails, a long list).
    QStringList Scrolling;
    // Scroll areas that may show a scroll bar on the small screen only: a window that needs
    // more than 1024 x 768 and scrolls there rather than leave the screen.
    QStringList ScrollingOnSmallScreen;
    std::vector<TUsableSize> Usable = UsableSizes();
    // Every value a grid shows in its visible rows must be whole, not only the header texts.
    bool ValuesWhole = true;
    // Runs the test once more on the 1024 x 768 screen (see ExpectOpensLaidOut).
    bool AlsoOnSmallScreen = true;
};

// Checks Window as the program opens it on the test's screen, before any resize: the test made
// it with its own constructor, with no saved geometry in the test's registry. It checks:
// - the frame lies inside the screen's available geometry;
// - every visible curve plot, field map and grid has its usable size (Options.Usable);
// - every visible grid shows each column's header text (and, with ValuesWhole, each value of
//   its visible rows) whole, and a grid wider than its viewport shows its horizontal scroll
//   bar;
// - no scroll area of the form shows a scroll bar unless Options allow it (a form that scrolls
//   hides controls behind the bar);
// - the checks of ExpectLaidOut at the window's own size;
// on every page of every tab widget. Each fault fails the test, naming the control.
//
// The screen is fixed per process (testing/test_main.cpp: 1280 x 1024, or the WIDTHxHEIGHT of
// the environment variable OSTREL_TEST_SCREEN). So the first call within a test, run on the
// default screen, then runs the whole current test again in a child process of the same test
// program on a 1024 x 768 screen (--gtest_filter=<Suite.Name>, a time-out of 300 s), where
// every ExpectOpensLaidOut of the test checks its window there; a failing child fails the test
// with its output. A test using it therefore runs twice and must not depend on the screen
// size itself. The child's run is told apart by OnSmallTestScreen().
//
//   TEST_F(VantrelForms, MainWindowOpensLaidOut)
//   {
//       TfmPort window;                 // as main() makes it
//       ExpectOpensLaidOut(window);     // 1280 x 1024 here, 1024 x 768 in the child run
//   }
void ExpectOpensLaidOut(QWidget &Window, const TOpensLaidOut &Options = {});

// True in the child run that ExpectOpensLaidOut started on the small screen.
bool OnSmallTestScreen();
