#include "common/controls/edge_layout.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("tsFirst"));
    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("tsSecond"));
    tabs->addTab(first, QStringLiteral("First"));
    tabs->addTab(second, QStringLiteral("Second"));
    layout->AddWidget(tabs, TEdge::Client);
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
         tabs->setMaximumWidth(150);
         return window;
     },
     "pcPages cuts its tab"},
    {"a layout larger than the screen",
     [] {
         auto window = GoodForm();
         window->findChild<QPlainTextEdit *>()->setMinimumWidth(1100);
         return window;
     },
     "fmGood needs at least 1205 x "},
    {"a window that widens itself",
     [] {
         auto window = GoodForm();
         auto *timer = new QTimer(window.get());
         QWidget *w = window.get();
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
        ASSERT_FALSE(faults.empty()) << fixture.Name;
        EXPECT_NE(faults.front().find(fixture.Fault), std::string::npos) << fixture.Name << ": " << faults.front();
    }
}

TEST(ExpectLaidOutTest, ShowsEveryPageAndLeavesTheChosenOne)
{
    auto window = TabbedForm([](QWidget &) {});
    auto *tabs = window->findChild<QTabWidget *>();
    QSignalSpy shown(tabs, &QTabWidget::currentChanged);
    ExpectLaidOut(*window);
    EXPECT_GE(shown.count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(window->size(), QSize(1280, 1024));
}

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
    recent->menuAction()->setVisible(false);
    EXPECT_NONFATAL_FAILURE(TriggerAction(bar, QStringLiteral("miOpen")),
                            "miOpen cannot be triggered: Recent is not visible");
    EXPECT_NONFATAL_FAILURE(TriggerAction(bar, QStringLiteral("miNone")),
                            "miNone cannot be triggered: is not in mmMain");
    EXPECT_EQ(opened.count(), 2);
}

} // namespace
