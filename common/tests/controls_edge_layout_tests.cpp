/*
 * Checks where TEdgeLayout puts its children, what size it asks for and when it lets a layout
 * request go further up. The table-driven tests add children with chosen hints to an unshown
 * parent, call setGeometry by hand and compare rectangles. The last two tests show a window with a
 * tab page, change one child and let the posted events run before they look at the geometry or the
 * request count. Those two compare positions relative to one another, because the font decides how
 * wide the label is.
 */
#include "common/controls/edge_layout.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A child with a chosen size hint and minimum size.
class TSized : public QWidget
{
public:
    TSized(QWidget *Parent, QSize Hint, QSize Minimum) : QWidget(Parent), FHint(Hint) { setMinimumSize(Minimum); }
    QSize sizeHint() const override { return FHint; }

private:
    QSize FHint;
};

struct TItem
{
    TEdge Edge;
    // Size across the edge: the height at Top and Bottom, the width at Left and Right. With
    // kHinted that side comes from Hint, so a Bottom item with the hint 10 x 30 becomes 30 high.
    int Extent;
    QSize Hint;
    // Not compared for a hidden item, so such a row leaves it empty.
    QRect Expected;
    bool Hidden = false;
};

struct TDockCase
{
    const char *Name;
    int Margin;
    int Gap;
    QSize Area;
    std::vector<TItem> Items;
};

// The hint for items whose hint must not show in the result: in the dock table they have a fixed
// extent or are the client, which takes what is left.
const QSize kAny(10, 10);
const int kHinted = TEdgeLayout::Hinted;

// Top and bottom are placed before left and right whatever the order of adding, and the client
// comes last. With margin 5 and gap 2 in 200 x 100, top fills rows 5 to 24 and bottom starts at 95
// - 30 = 65, so the middle runs from 27 to 62, 36 high. The client then gets 190 - 50 - 40 - 2 - 2
// = 96 across.
const TDockCase kDockCases[] = {
    {"each edge and the client",
     0,
     0,
     {200, 100},
     {{TEdge::Top, 20, kAny, {0, 0, 200, 20}},
      {TEdge::Bottom, kHinted, {10, 30}, {0, 70, 200, 30}},
      {TEdge::Left, 50, kAny, {0, 20, 50, 50}},
      {TEdge::Right, kHinted, {40, 10}, {160, 20, 40, 50}},
      {TEdge::Client, kHinted, kAny, {50, 20, 110, 50}}}},
    {"margins and gaps",
     5,
     2,
     {200, 100},
     {{TEdge::Top, 20, kAny, {5, 5, 190, 20}},
      {TEdge::Bottom, 30, kAny, {5, 65, 190, 30}},
      {TEdge::Left, 50, kAny, {5, 27, 50, 36}},
      {TEdge::Right, 40, kAny, {155, 27, 40, 36}},
      {TEdge::Client, kHinted, kAny, {57, 27, 96, 36}}}},
    {"a left item added first still spans what top and bottom leave",
     0,
     0,
     {200, 100},
     {{TEdge::Client, kHinted, kAny, {50, 20, 150, 80}},
      {TEdge::Left, 50, kAny, {0, 20, 50, 80}},
      {TEdge::Top, 20, kAny, {0, 0, 200, 20}}}},
    {"two items at one edge stack in the order added",
     0,
     0,
     {100, 100},
     {{TEdge::Right, 10, kAny, {90, 0, 10, 100}},
      {TEdge::Right, 20, kAny, {70, 0, 20, 100}},
      {TEdge::Client, kHinted, kAny, {0, 0, 70, 100}}}},
    {"a hidden item takes no place",
     0,
     0,
     {200, 100},
     {{TEdge::Top, 20, kAny, {}, true},
      {TEdge::Left, 50, kAny, {0, 0, 50, 100}},
      {TEdge::Client, kHinted, kAny, {50, 0, 150, 100}}}},
    {"too small an area cuts the later items, never below zero",
     0,
     0,
     {40, 30},
     {{TEdge::Top, 20, kAny, {0, 0, 40, 20}},
      {TEdge::Bottom, 30, kAny, {0, 20, 40, 10}},
      {TEdge::Client, kHinted, kAny, {0, 20, 40, 0}}}},
};

TEST(EdgeLayoutTest, DocksItemsAtTheirEdges)
{
    for (const TDockCase &c : kDockCases) {
        QWidget parent;
        auto *layout = new TEdgeLayout(&parent, c.Margin, c.Gap);
        std::vector<QWidget *> children;
        for (const TItem &item : c.Items) {
            auto *child = new TSized(&parent, item.Hint, QSize(0, 0));
            // The parent is not shown, so isVisible() is false for each child here; a hidden item
            // differs only by its own hidden flag.
            child->setVisible(!item.Hidden);
            layout->AddWidget(child, item.Edge, item.Extent);
            children.push_back(child);
        }
        parent.resize(c.Area);
        // With no window shown, nothing starts a layout pass, so the rectangle is given to the
        // layout directly.
        layout->setGeometry(QRect(QPoint(0, 0), c.Area));
        for (size_t i = 0; i < c.Items.size(); ++i) {
            if (c.Items[i].Hidden) continue;
            EXPECT_EQ(children[i]->geometry(), c.Items[i].Expected) << c.Name << ", item " << i;
        }
    }
}

TEST(EdgeLayoutTest, AnchorsItemsAtDistancesFromTheEdges)
{
    struct TCase
    {
        const char *Name;
        Qt::Edges Anchors;
        QMargins Distances;
        QSize Size;
        QRect Expected;
    };
    // A single anchor on an axis fixes the position: 200 - 5 - 30 = 165 from the right, 100 - 4 -
    // 10 = 86 from the bottom. Two opposite anchors override the size, giving 200 - 10 - 10 = 180
    // instead of 30. No anchor centres the item: (200 - 40) / 2 = 80. A default QSize is invalid
    // and falls back to the hint of 25 x 15.
    const TCase cases[] = {
        {"at the right edge, 5 pixels margin", Qt::RightEdge | Qt::TopEdge, {0, 5, 5, 0}, {30, 10}, {165, 5, 30, 10}},
        {"at the bottom left", Qt::LeftEdge | Qt::BottomEdge, {8, 0, 0, 4}, {30, 10}, {8, 86, 30, 10}},
        {"stretched between left and right",
         Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge,
         {10, 5, 10, 0},
         {30, 10},
         {10, 5, 180, 10}},
        {"centred without anchors", {}, {}, {40, 20}, {80, 40, 40, 20}},
        {"the size hint without a size", Qt::LeftEdge | Qt::TopEdge, {1, 2, 0, 0}, {}, {1, 2, 25, 15}},
    };
    for (const TCase &c : cases) {
        QWidget parent;
        auto *layout = new TEdgeLayout(&parent);
        auto *client = new TSized(&parent, kAny, QSize());
        auto *anchored = new TSized(&parent, QSize(25, 15), QSize());
        layout->AddWidget(client, TEdge::Client);
        layout->AddAnchored(anchored, c.Anchors, c.Distances, c.Size);
        layout->setGeometry(QRect(0, 0, 200, 100));
        EXPECT_EQ(anchored->geometry(), c.Expected) << c.Name;
        // Anchored items lie over the docked ones: the client keeps the whole area.
        EXPECT_EQ(client->geometry(), QRect(0, 0, 200, 100)) << c.Name;
    }
}

TEST(EdgeLayoutTest, NeedsWhatItsChildrenNeed)
{
    QWidget parent;
    auto *layout = new TEdgeLayout(&parent, 5, 2);
    auto *top = new TSized(&parent, QSize(120, 10), QSize(100, 5));
    auto *left = new TSized(&parent, QSize(10, 70), QSize(10, 60));
    auto *client = new TSized(&parent, QSize(300, 200), QSize(50, 40));
    auto *button = new TSized(&parent, QSize(60, 20), QSize(60, 20));
    layout->AddWidget(top, TEdge::Top, 20);
    layout->AddWidget(left, TEdge::Left, 30);
    layout->AddWidget(client, TEdge::Client);
    // Client 50 x 40; left adds 30 + 2 across and needs 60 high; top adds 20 + 2 and needs 100 wide.
    EXPECT_EQ(layout->minimumSize(), QSize(110, 92));
    // The hint adds up in the same way with hints for minimums; the top's 120 and the left's 70
    // are smaller than what the client brings and drop out.
    EXPECT_EQ(layout->sizeHint(), QSize(5 + 30 + 2 + 300 + 5, 5 + 20 + 2 + 200 + 5));

    layout->AddAnchored(button, Qt::RightEdge | Qt::BottomEdge, {0, 0, 80, 90});
    // An anchored item needs its minimum plus its distances inside the margins. 150 x 120 exceeds
    // the docked need of 110 x 92 both ways, and the larger one counts.
    EXPECT_EQ(layout->minimumSize(), QSize(5 + 60 + 80 + 5, 5 + 20 + 90 + 5));

    left->hide();
    button->hide();
    // Hidden items need nothing, and the left one's gap goes with it. The top's minimum of 100
    // still sets the width.
    EXPECT_EQ(layout->minimumSize(), QSize(110, 5 + 20 + 2 + 40 + 5));

    // The window cannot be made smaller than the layout needs.
    parent.resize(10, 10);
    parent.show();
    EXPECT_GE(parent.width(), 110);
}

// Counts the layout requests that reach a widget: each makes a tab widget repaint all its page.
class TLayoutRequests : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::LayoutRequest) ++Count;
        return QObject::eventFilter(Watched, Event);
    }
};

// Handling one layout request can post another to the parent, so a single pass may stop halfway;
// five rounds let a chain of them run out.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A tab page laid out by the edge layout: a counter label docked at the left edge with its size
// hint's width, a column of its own at the right edge, the client between them.
struct TCounterPage
{
    TCounterPage()
    {
        auto *windowLayout = new QVBoxLayout(&Window);
        windowLayout->addWidget(Tabs);
        Tabs->addTab(Page, QStringLiteral("Page"));
        auto *layout = new TEdgeLayout(Page, 0, 10);
        Label->setText(QStringLiteral("1|1|1"));
        layout->AddWidget(Label, TEdge::Left);
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        Side->setFixedSize(60, 40);
        column->addWidget(Side);
        column->addStretch();
        layout->AddLayout(column, TEdge::Right);
        layout->AddWidget(Client, TEdge::Client);
        Window.resize(400, 300);
        Window.show();
        Settle();
        // Installed after Settle, so that requests from the first showing are not counted.
        Tabs->installEventFilter(&Requests);
    }

    // The order of these members matters: Tabs needs Window, and the three children need Page.
    // Page starts without a parent and is taken over by addTab, after which Window owns the whole
    // tree and the raw pointers need no delete.
    QWidget Window;
    QTabWidget *Tabs = new QTabWidget(&Window);
    QWidget *Page = new QWidget;
    QLabel *Label = new QLabel(Page);
    QWidget *Side = new QWidget(Page);
    QWidget *Client = new QWidget(Page);
    TLayoutRequests Requests;
};

TEST(EdgeLayoutTest, EndsTheRequestsOfChildrenThatKeepTheirSize)
{
    TCounterPage p;
    const QRect label = p.Label->geometry();
    const QRect client = p.Client->geometry();
    // QRect::right() is the last column inside, hence the + 1; the 10 is the layout's gap.
    ASSERT_EQ(client.left(), label.right() + 1 + 10);
    ASSERT_EQ(client.right() + 1 + 10, p.Side->x());

    // A count of the same width: the label shows it, nothing is laid out above the page.
    p.Label->setText(QStringLiteral("2|2|2"));
    Settle();
    EXPECT_EQ(p.Requests.Count, 0);
    EXPECT_EQ(p.Label->geometry(), label);
    EXPECT_EQ(p.Client->geometry(), client);
}

TEST(EdgeLayoutTest, LaysOutChildrenThatChangeTheirSize)
{
    TCounterPage p;
    const QRect client = p.Client->geometry();

    // A wider count widens the label and moves the client's left edge.
    p.Label->setText(QStringLiteral("1000|1000|1000"));
    Settle();
    // The label starts at 0, so the client's old left edge less the gap is the label's old width.
    EXPECT_GT(p.Label->width(), client.left() - 10);
    EXPECT_EQ(p.Client->x(), p.Label->geometry().right() + 1 + 10);

    // A widget of the nested column that grows moves the client's right edge.
    p.Side->setFixedSize(90, 40);
    Settle();
    EXPECT_EQ(p.Side->width(), 90);
    EXPECT_EQ(p.Client->geometry().right() + 1 + 10, p.Side->x());
    EXPECT_EQ(p.Side->geometry().right() + 1, p.Page->width());

    // A hidden label leaves its place to the client.
    p.Label->hide();
    Settle();
    // Both the label's width and the gap after it are gone.
    EXPECT_EQ(p.Client->x(), 0);
}

} // namespace
