#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QSizePolicy>

#include <optional>

// The edges a docked item keeps to; Client takes what the docked items leave.
enum class TEdge { Top, Bottom, Left, Right, Client };

// A layout of docked items as the forms describe them: items at the top, bottom, left or right
// edge with a fixed extent (or their size hint's), one client item taking the rest, and items
// anchored at given distances from the edges of the whole area. Docked items take their place in
// the order top, bottom, left, right (in the order added within each edge), then the client, so
// a left item spans the height the top and bottom items leave. Hidden items take no place.
//
// A child widget asks for a new layout pass whenever its contents change (a counter label's
// text), and Qt passes that request up to the window, which repaints every control on the way.
// When nothing the last pass read of the items has changed, the request ends here.
class TEdgeLayout : public QLayout
{
public:
    // An extent of Hinted takes the item's size hint (height for top and bottom, width for left
    // and right), kept between its minimum and maximum size.
    static constexpr int Hinted = -1;

    explicit TEdgeLayout(QWidget *Parent = nullptr, int Margin = 0, int Gap = 0);
    ~TEdgeLayout() override;

    // The space between neighbouring docked items and between them and the client.
    void SetGap(int Gap);
    int Gap() const { return FGap; }

    void AddWidget(QWidget *Widget, TEdge Edge, int Extent = Hinted);
    void AddLayout(QLayout *Layout, TEdge Edge, int Extent = Hinted);
    // Anchors at the edges named: on an axis with both edges anchored the item stretches between
    // its distances, with one it keeps its distance to that edge, with none it is centred.
    // Size (a dimension of 0 or below: the size hint's) is the item's extent on free axes.
    void AddAnchored(QWidget *Widget, Qt::Edges Anchors, const QMargins &Distances, const QSize &Size = QSize());
    // Changes the extent of an item added before (a splitter moved, a panel resized by a rule).
    void SetExtent(QWidget *Widget, int Extent);

    // QLayout
    void addItem(QLayoutItem *Item) override; // a client item
    QLayoutItem *itemAt(int Index) const override;
    QLayoutItem *takeAt(int Index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &Rect) override;
    void invalidate() override;

private:
    struct TEntry
    {
        QLayoutItem *Item = nullptr;
        TEdge Edge = TEdge::Client;
        int Extent = Hinted;
        bool Anchored = false;
        Qt::Edges Anchors;
        QMargins Distances;
        QSize Size;
    };

    // What a layout pass reads of an item (nothing more of a hidden one); a nested layout's
    // items follow it.
    struct TItemState
    {
        bool Empty = true;
        QSize Hint;
        QSize Minimum;
        QSize Maximum;
        Qt::Orientations Expanding;
        QSizePolicy Policy;
        bool operator==(const TItemState &) const = default;
    };
    struct TPassState
    {
        QMargins Margins;
        SizeConstraint Constraint = SetDefaultConstraint;
        QList<TItemState> Items;
        bool operator==(const TPassState &) const = default;
    };

    void Add(QLayoutItem *Item, TEdge Edge, int Extent);
    // The entries or the gap changed: the next invalidation passes on.
    void Changed();
    TPassState CurrentState() const;
    static void CollectItemStates(const QLayout &Layout, QList<TItemState> &States);
    QList<const TEntry *> DockOrder() const;
    int ExtentOf(const TEntry &Entry) const;
    QSize Needed(bool Minimum) const;

    QList<TEntry> FEntries;
    int FGap = 0;
    // The state of the last pass, while no change has been passed on since.
    std::optional<TPassState> FPassed;
};
