/*
 * Tests two layout checks and a menu helper on small forms, some sound and some built to show a
 * particular fault. ExpectLaidOut gives the window sizes of its own and turns through tab pages,
 * while ExpectOpensLaidOut judges it at the size it opens with. Both report by failing the running
 * test, so helpers catch the failures and return their texts, which tables of fixtures compare
 * with the expected wording. Builders hand over the window as a unique pointer, and its children
 * belong to it through Qt's parent ownership.
 */
#include "common/controls/edge_layout.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the check reports on Window, one text a fault.
std::vector<std::string> Faults(QWidget &Window)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The reporter diverts failures just as long as it lives. The inner block ends it before
        // the function returns, so that the caller's own expectations reach the real test result
        // again.
        ExpectLaidOut(Window);
    }
    std::vector<std::string> faults;
    for (int i = 0; i < results.size(); ++i)
        faults.push_back(results.GetTestPartResult(i).message());
    return faults;
}

// A well laid-out form: a caption at the top, buttons at the right, a text taking the rest.
std::unique_ptr<QWidget> GoodForm()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("fmGood"));
    auto *layout = new TEdgeLayout(window.get(), 5, 5);
    auto *caption = new QLabel(QStringLiteral("Patient"), window.get());
    caption->setObjectName(QStringLiteral("lblCaption"));
    auto *buttons = new QWidget(window.get());
    buttons->setObjectName(QStringLiteral("pnButtons"));
    auto *buttonLayout = new TEdgeLayout(buttons, 0, 5);
    auto *ok = new QPushButton(QStringLiteral("&OK"), buttons);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), buttons);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttonLayout->AddWidget(ok, TEdge::Top);
    buttonLayout->AddWidget(cancel, TEdge::Top);
    auto *text = new QPlainTextEdit(window.get());
    text->setObjectName(QStringLiteral("meText"));
    layout->AddWidget(caption, TEdge::Top);
    layout->AddWidget(buttons, TEdge::Right, 90);
    layout->AddWidget(text, TEdge::Client);
    return window;
}

// A form whose second tab page holds two given children placed by hand.
std::unique_ptr<QWidget> TabbedForm(const std::function<void(QWidget &)> &Fill)
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("fmTabbed"));
    auto *layout = new TEdgeLayout(window.get());
    auto *tabs = new QTabWidget(window.get());
    tabs->setObjectName(QStringLiteral("pcPages"));
    // Created without a parent because addTab takes the page over. The pages have no layout, so
    // the geometry set by hand in Fill stays as given.
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("tsFirst"));
    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("tsSecond"));
    tabs->addTab(first, QStringLiteral("First"));
    tabs->addTab(second, QStringLiteral("Second"));
    layout->AddWidget(tabs, TEdge::Client);
    // The second page is not the one shown at first, so a fault placed here is found only if the
    // check turns to the other pages.
    Fill(*second);
    return window;
}

QPushButton *Button(QWidget &Parent, const char *Name, const QString &Text, QRect At)
{
    auto *button = new QPushButton(Text, &Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setGeometry(At);
    return button;
}

// Make is a function and not a finished window because the table below is initialised before main,
// when no QApplication exists yet and a widget must not be constructed. Fault is a part of the
// expected message, which leaves out sizes that depend on fonts.
struct TFixture
{
    const char *Name;
    std::function<std::unique_ptr<QWidget>()> Make;
    const char *Fault; // nullptr: passes
};

const TFixture kFixtures[] = {
    {"a form laid out by its layout", GoodForm, nullptr},
    {"overlapped buttons",
     [] {
         return TabbedForm([](QWidget &Page) {
             // The first button spans x 10 to 89 and y 10 to 34, the second starts at (60, 20), so
             // they share a strip 30 pixels wide and 15 high.
             Button(Page, "btnA", QStringLiteral("A"), {10, 10, 80, 25});
             Button(Page, "btnB", QStringLiteral("B"), {60, 20, 80, 25});
         });
     },
     "btnA overlaps btnB: (10, 10, 80 x 25) and (60, 20, 80 x 25) (fmTabbed at 1024 x 768, page 'Second')"},
    {"a button too small for its caption",
     [] {
         return TabbedForm([](QWidget &Page) {
             Button(Page, "btnCut", QStringLiteral("Restore delivery version"), {10, 10, 60, 25});
         });
     },
     "btnCut cuts its text \"Restore delivery version\""},
    {"a label lower than its text",
     [] {
         return TabbedForm([](QWidget &Page) {
             auto *label = new QLabel(QStringLiteral("Name"), &Page);
             label->setObjectName(QStringLiteral("lblName"));
             label->setGeometry(10, 10, 100, 6);
         });
     },
     "lblName cuts its text \"Name\""},
    {"a line edit narrower than its content",
     [] {
         return TabbedForm([](QWidget &Page) {
             auto *edit = new QLineEdit(QStringLiteral("a rather long name of a patient"), &Page);
             edit->setObjectName(QStringLiteral("edName"));
             edit->setGeometry(10, 10, 50, 25);
         });
     },
     "edName cuts its text"},
    {"a group box narrower than its title",
     [] {
         return TabbedForm([](QWidget &Page) {
             auto *group = new QGroupBox(QStringLiteral("Stimulus and background"), &Page);
             group->setObjectName(QStringLiteral("gbStimulus"));
             group->setGeometry(10, 10, 40, 60);
         });
     },
     "gbStimulus cuts its text \"Stimulus and background\""},
    {"a control outside its parent",
     [] { return TabbedForm([](QWidget &Page) {
              // With a width of 80 the button ends left of x 0, at -172 + 80 = -92, so no part of
              // it can be seen.
              Button(Page, "btnAway", QStringLiteral("X"), {-172, 10, 80, 25});
          }); },
     "btnAway lies outside its parent tsSecond"},
    {"an empty control",
     [] {
         return TabbedForm([](QWidget &Page) {
             auto *plot = new QWidget(&Page);
             plot->setObjectName(QStringLiteral("chCurves"));
             plot->setGeometry(10, 10, 100, 0);
         });
     },
     "chCurves is empty"},
    {"tabs wider than their bar",
     [] {
         auto window = TabbedForm([](QWidget &) {});
         auto *tabs = window->findChild<QTabWidget *>();
         tabs->addTab(new QWidget, QStringLiteral("A very long page caption indeed"));
         tabs->addTab(new QWidget, QStringLiteral("Another very long page caption"));
         // The limit leaves 150 pixels for four tabs, two of them with long captions, however wide
         // the window gets.
         tabs->setMaximumWidth(150);
         return window;
     },
     "pcPages cuts its tab"},
    {"a layout larger than the screen",
     [] {
         auto window = GoodForm();
         // The text's 1100 pixels, the 90 of the buttons and three gaps of 5 make the 1205 in the
         // message. That fits a width of 1280 but not one of 1024.
         window->findChild<QPlainTextEdit *>()->setMinimumWidth(1100);
         return window;
     },
     "fmGood needs at least 1205 x "},
    {"a window that widens itself",
     [] {
         auto window = GoodForm();
         auto *timer = new QTimer(window.get());
         QWidget *w = window.get();
         // An interval of 0 fires on each turn of the event loop, so the window keeps growing
         // while the check waits. The timer is a child of the window and ends with it.
         QObject::connect(timer, &QTimer::timeout, w, [w] { w->resize(w->width() + 1, w->height()); });
         timer->start(0);
         return window;
     },
     "fmGood changes its own size from "},
};

TEST(ExpectLaidOutTest, FailsNamingTheControlAUserSeesBadlyPlaced)
{
    for (const TFixture &fixture : kFixtures) {
        std::unique_ptr<QWidget> window = fixture.Make();
        const std::vector<std::string> faults = Faults(*window);
        if (!fixture.Fault) {
            EXPECT_TRUE(faults.empty()) << fixture.Name << ": " << (faults.empty() ? "" : faults.front());
            continue;
        }
        // The assertion keeps front() from being called on an empty vector. The first report alone
        // is compared here, so a fixture must show its intended fault before any other.
        ASSERT_FALSE(faults.empty()) << fixture.Name;
        EXPECT_NE(faults.front().find(fixture.Fault), std::string::npos) << fixture.Name << ": " << faults.front();
    }
}

TEST(ExpectLaidOutTest, ShowsEveryPageAndLeavesTheChosenOne)
{
    auto window = TabbedForm([](QWidget &) {});
    auto *tabs = window->findChild<QTabWidget *>();
    // Created after the pages were added, because adding the first page emits currentChanged as
    // well. At least two signals then mean one change to the second page and one back to the
    // first.
    QSignalSpy shown(tabs, &QTabWidget::currentChanged);
    ExpectLaidOut(*window);
    EXPECT_GE(shown.count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The check leaves the window at the large size; a test that goes on with the same window has
    // to set its size again.
    EXPECT_EQ(window->size(), QSize(1280, 1024));
}

// What ExpectOpensLaidOut reports on Window on this screen alone, one text a fault.
std::vector<std::string> OpenedFaults(QWidget &Window, TOpensLaidOut Options = {})
{
    // Options is a copy, so the caller's settings stay unchanged. The run on the small screen is
    // turned off because it would start the whole test once more, and its failures would mix with
    // those counted here.
    Options.AlsoOnSmallScreen = false;
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        ExpectOpensLaidOut(Window, Options);
    }
    std::vector<std::string> faults;
    for (int i = 0; i < results.size(); ++i)
        faults.push_back(results.GetTestPartResult(i).message());
    return faults;
}

// A form that opens at Size with one control of its own taking the room below a caption.
std::unique_ptr<QWidget> FormWith(QWidget *Control, QSize Size = {640, 480})
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("fmOpened"));
    auto *layout = new TEdgeLayout(window.get(), 5, 5);
    auto *caption = new QLabel(QStringLiteral("Values"), window.get());
    caption->setObjectName(QStringLiteral("lblCaption"));
    layout->AddWidget(caption, TEdge::Top);
    if (Control) {
        // The control passes to the window here, so callers may create it without a parent. A null
        // control leaves a form with the caption alone.
        Control->setParent(window.get());
        layout->AddWidget(Control, TEdge::Client);
    }
    window->resize(Size);
    return window;
}

// A grid of two columns, the second holding a date and time; the columns as wide as given.
QTableWidget *DateGrid(int FirstWidth, int SecondWidth, const QString &Title = QStringLiteral("Date of Creation"))
{
    // Has no parent yet; FormWith takes it over. The items set below belong to the grid.
    auto *grid = new QTableWidget(3, 2);
    grid->setObjectName(QStringLiteral("grExams"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Name"), Title});
    for (int row = 0; row < 3; ++row) {
        grid->setItem(row, 0, new QTableWidgetItem(QStringLiteral("Smith")));
        grid->setItem(row, 1, new QTableWidgetItem(QStringLiteral("18/12/2026 10:20:30")));
    }
    grid->setColumnWidth(0, FirstWidth);
    grid->setColumnWidth(1, SecondWidth);
    return grid;
}

struct TOpenedFixture
{
    const char *Name;
    std::function<std::unique_ptr<QWidget>()> Make;
    const char *Fault; // nullptr: passes
    TOpensLaidOut Options = {};
};

TEST(ExpectOpensLaidOutTest, FailsOnWhatAUserMeetsWhenTheWindowOpens)
{
    TOpensLaidOut scrolling;
    scrolling.Scrolling = {QStringLiteral("sbPage")};
    // The same form serves two fixtures: its content is 1200 wide in a window of 640, which is a
    // fault by default and accepted once sbPage is named in Scrolling.
    const auto scrolled = [] {
        auto *area = new QScrollArea;
        area->setObjectName(QStringLiteral("sbPage"));
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("pnContent"));
        content->setMinimumSize(1200, 300);
        area->setWidget(content);
        return FormWith(area);
    };
    // Expected sizes follow from the builders. A window 1400 wide with a frame of 2 on both sides
    // gives 1404, and the margins of 5 on each side leave a control 170 of 180 pixels and 90 of
    // 100.
    const TOpenedFixture fixtures[] = {
        {"a form laid out by its layout", [] { return GoodForm(); }, nullptr},
        {"a form larger than the screen", [] { return FormWith(nullptr, QSize(1400, 1100)); },
         // The offscreen platform's frame is 2 pixels wide.
         "fmOpened does not fit the screen: its frame (0, 0, 1404 x 1104) leaves the available (0, 0, 1280 x 1024)"},
        {"a squeezed curve plot",
         [] {
             auto *plot = new TGraph2D;
             plot->setObjectName(QStringLiteral("chCurves"));
             return FormWith(plot, QSize(180, 400));
         },
         "chCurves is too small for a curve plot: 170 x "},
        {"a plot of a usable size",
         [] {
             auto *plot = new TGraph2D;
             plot->setObjectName(QStringLiteral("chCurves"));
             return FormWith(plot, QSize(300, 200));
         },
         nullptr},
        {"a grid that cuts a header",
         [] {
             QTableWidget *grid = DateGrid(80, 60);
             // Without rows there are no values to cut, so the report can come from the header
             // alone. The next fixture does the reverse, with the short title "Date" above values
             // too long for 110 pixels.
             grid->setRowCount(0);
             return FormWith(grid);
         },
         "grExams cuts the header \"Date of Creation\" of column 1: needs "},
        {"a grid that cuts its values", [] { return FormWith(DateGrid(80, 110, QStringLiteral("Date"))); },
         "grExams cuts the values of column 1 \"Date\": needs "},
        {"a grid whose columns take their content's width",
         [] {
             QTableWidget *grid = DateGrid(10, 10);
             // Widens both columns from the 10 pixels given, which by themselves would cut header
             // and values.
             grid->resizeColumnsToContents();
             return FormWith(grid);
         },
         nullptr},
        {"a grid that hides columns without a scroll bar",
         [] {
             // Two columns of 400 need 800 pixels in a window of 640. With the scroll bar turned
             // off the rest cannot be reached; a later fixture has the same widths with the
             // default policy and passes.
             QTableWidget *grid = DateGrid(400, 400);
             grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             return FormWith(grid);
         },
         "grExams hides columns without a scroll bar: "},
        {"a grid wider than its window that scrolls", [] { return FormWith(DateGrid(400, 400)); }, nullptr},
        {"a squeezed grid", [] { return FormWith(DateGrid(40, 40), QSize(100, 200)); },
         "grExams is too small for a grid: 90 x "},
        {"a form that scrolls its page", scrolled, "sbPage scrolls its content sideways: 1200 x "},
        {"a page allowed to scroll", scrolled, nullptr, scrolling},
    };
    for (const TOpenedFixture &fixture : fixtures) {
        std::unique_ptr<QWidget> window = fixture.Make();
        const std::vector<std::string> faults = OpenedFaults(*window, fixture.Options);
        if (!fixture.Fault) {
            EXPECT_TRUE(faults.empty()) << fixture.Name << ": " << (faults.empty() ? "" : faults.front());
            continue;
        }
        ASSERT_FALSE(faults.empty()) << fixture.Name;
        // Any of the reports may match, unlike in the test of ExpectLaidOut, since a squeezed
        // window can break several rules at once.
        EXPECT_TRUE(
            std::any_of(faults.cbegin(), faults.cend(),
                        [&fixture](const std::string &f) { return f.find(fixture.Fault) != std::string::npos; }))
            << fixture.Name << ": " << faults.front();
    }
}

TEST(ExpectOpensLaidOutTest, ChecksTheWindowAtTheSizeItOpensWith)
{
    // Laid out well at any size, but opened at a size too small for its plot.
    auto *plot = new TGraph2D;
    plot->setObjectName(QStringLiteral("chCurves"));
    std::unique_ptr<QWidget> window = FormWith(plot, QSize(150, 400));
    EXPECT_TRUE(Faults(*window).empty());
    // The check just made has given the window other sizes. It is hidden and set back to 150 x 400
    // so that the next check opens it anew at the size in question.
    window->hide();
    window->resize(150, 400);
    const std::vector<std::string> faults = OpenedFaults(*window);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults.front().find("(fmOpened at 150 x 400 as opened on the 1280 x 1024 screen)"), std::string::npos)
        << faults.front();
    // Shows that this check, unlike ExpectLaidOut, keeps the size it was given.
    EXPECT_EQ(window->size(), QSize(150, 400));
}

// A modal dialog run through exec would wait in its own event loop until someone closed it. Here
// the call returns with the dialog still open and modal, so a test can go on working with it.
TEST(ExpectOpensLaidOutTest, OpensADialogWithoutBlocking)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgQuery"));
    auto *layout = new TEdgeLayout(&dialog, 5, 5);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    layout->AddWidget(ok, TEdge::Bottom);
    EXPECT_TRUE(OpenedFaults(dialog).empty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
}

// The window fits the large screen, not the small one: the run of this test on the small screen
// fails, and the check reports that run's failure here.
TEST(ExpectOpensLaidOutTest, RunsTheTestAgainOnTheSmallScreen)
{
    // With its frame the window takes 1104 x 704, which is within 1280 x 1024 but too wide for
    // 1024 x 768.
    std::unique_ptr<QWidget> window = FormWith(nullptr, QSize(1100, 700));
    if (OnSmallTestScreen()) {
        ASSERT_EQ(window->screen()->size(), QSize(1024, 768));
        ExpectOpensLaidOut(*window); // fails, as the first run expects
        // Returning here leaves the failure uncaught, which is what makes the second run fail.
        // Going on to the expectation below would catch it and let the run pass.
        return;
    }
    // Comes after the branch for the small screen, so that run is not skipped. Any other run with
    // the variable set is, because the expected text holds for the default screen.
    if (qEnvironmentVariableIsSet("OSTREL_TEST_SCREEN")) GTEST_SKIP() << "runs on the default screen only";
    EXPECT_NONFATAL_FAILURE(ExpectOpensLaidOut(*window),
                            "fmOpened does not fit the screen: its frame (0, 0, 1104 x 704) leaves the available "
                            "(0, 0, 1024 x 768)");
}

TEST(ExpectOpensLaidOutTest, PassesAWindowThatFitsBothScreens)
{
    std::unique_ptr<QWidget> window = GoodForm();
    window->resize(900, 600);
    // Called without a catching reporter, so a fault on either screen fails this test. With its
    // frame the window takes 904 x 604 and fits the smaller one too.
    ExpectOpensLaidOut(*window);
}

// An action is looked up by object name below the given menu bar or menu, at any depth shown here:
// miOpen sits two menus below the bar and is found from the bar and from the File menu. It is
// triggered when it and the menus on its way can be used; otherwise the test fails with the
// reason.
TEST(TriggerActionTest, TriggersOnlyWhatAUserCouldChoose)
{
    QWidget window;
    auto *bar = new QMenuBar(&window);
    bar->setObjectName(QStringLiteral("mmMain"));
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    QMenu *recent = file->addMenu(QStringLiteral("Recent"));
    QAction *open = recent->addAction(QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("miOpen"));
    QAction *close = file->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("miClose"));
    window.show();
    QSignalSpy opened(open, &QAction::triggered);

    EXPECT_TRUE(TriggerAction(bar, QStringLiteral("miOpen")));
    EXPECT_TRUE(TriggerAction(file, QStringLiteral("miOpen")));
    EXPECT_EQ(opened.count(), 2);

    close->setEnabled(false);
    EXPECT_NONFATAL_FAILURE(TriggerAction(bar, QStringLiteral("miClose")),
                            "miClose cannot be triggered: it is disabled");
    // Hides the submenu's entry, not the action, so the refusal has to come from looking at the
    // menus above it. The message names the submenu by its title, as it has no object name.
    recent->menuAction()->setVisible(false);
    EXPECT_NONFATAL_FAILURE(TriggerAction(bar, QStringLiteral("miOpen")),
                            "miOpen cannot be triggered: Recent is not visible");
    EXPECT_NONFATAL_FAILURE(TriggerAction(bar, QStringLiteral("miNone")),
                            "miNone cannot be triggered: is not in mmMain");
    // Still the two triggers from above: a refused action must not emit its signal.
    EXPECT_EQ(opened.count(), 2);
}

} // namespace
