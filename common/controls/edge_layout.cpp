/*
 * Lays out docked items by cutting strips off a shrinking rectangle, then places anchored items
 * against the whole area. DockOrder gives the sequence to both directions of the work: setGeometry
 * walks it from the outside in, Needed from the inside out to find the size required. A pass ends
 * by recording in FPassed what the items reported, and invalidate() drops a request while that
 * record still matches. Entries, extents and the gap are not part of the record, so changes to
 * them must go through Changed().
 */
#include "common/controls/edge_layout.h"

#include <QWidget>

#include <algorithm>

namespace {
// True for the edges where an item's extent is a height; for the others it is a width.
bool Vertical(TEdge Edge)
{
    return Edge == TEdge::Top || Edge == TEdge::Bottom;
}

int Bounded(int Value, int Minimum, int Maximum)
{
    // The minimum is applied last and so wins over a smaller maximum: Bounded(50, 80, 40) is 80.
    return std::max(Minimum, std::min(Value, Maximum));
}

// An anchored item's place on one axis of Area (from First to First + Length).
void AnchoredSpan(int First, int Length, bool FromStart, bool FromEnd, int StartDistance, int EndDistance, int Extent,
                  int &At, int &Span)
{
    // With First 10, Length 200, distances 15 and 25 and Extent 60: both edges give At 25 and Span
    // 160 (Extent is ignored), the end alone At 125, the start alone At 25, neither At 80 with the
    // distances ignored.
    if (FromStart && FromEnd) {
        At = First + StartDistance;
        Span = std::max(0, Length - StartDistance - EndDistance);
    } else if (FromEnd) {
        Span = Extent;
        At = First + Length - EndDistance - Extent;
    } else if (FromStart) {
        Span = Extent;
        At = First + StartDistance;
    } else {
        Span = Extent;
        At = First + (Length - Extent) / 2;
    }
}
} // namespace

TEdgeLayout::TEdgeLayout(QWidget *Parent, int Margin, int Gap) : QLayout(Parent), FGap(Gap)
{
    setContentsMargins(Margin, Margin, Margin, Margin);
}

TEdgeLayout::~TEdgeLayout()
{
    // The items are known to this class alone, so they are deleted here. Deleting a QWidgetItem
    // leaves its widget alive; a nested layout is its own item and goes with it.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TEdgeLayout::SetGap(int Gap)
{
    FGap = Gap;
    Changed();
}

void TEdgeLayout::Changed()
{
    // The record must go first: it holds neither gap nor extents, so invalidate() would find
    // nothing changed and swallow the request.
    FPassed.reset();
    invalidate();
}

void TEdgeLayout::AddWidget(QWidget *Widget, TEdge Edge, int Extent)
{
    addChildWidget(Widget);
    Add(new QWidgetItem(Widget), Edge, Extent);
}

void TEdgeLayout::AddLayout(QLayout *Layout, TEdge Edge, int Extent)
{
    // A QLayout is itself a QLayoutItem, so the entry holds it directly without a wrapper.
    addChildLayout(Layout);
    Add(Layout, Edge, Extent);
}

void TEdgeLayout::AddAnchored(QWidget *Widget, Qt::Edges Anchors, const QMargins &Distances, const QSize &Size)
{
    addChildWidget(Widget);
    TEntry entry;
    entry.Item = new QWidgetItem(Widget);
    // Edge stays at Client here, but DockOrder skips anchored entries, so it has no effect.
    entry.Anchored = true;
    entry.Anchors = Anchors;
    entry.Distances = Distances;
    entry.Size = Size;
    FEntries.append(entry);
    Changed();
}

void TEdgeLayout::SetExtent(QWidget *Widget, int Extent)
{
    // Has no visible effect on an anchored widget, whose size comes from Size and Anchors.
    for (TEntry &entry : FEntries)
        if (entry.Item->widget() == Widget) entry.Extent = Extent;
    Changed();
}

void TEdgeLayout::addItem(QLayoutItem *Item)
{
    Add(Item, TEdge::Client, Hinted);
}

void TEdgeLayout::Add(QLayoutItem *Item, TEdge Edge, int Extent)
{
    TEntry entry;
    entry.Item = Item;
    entry.Edge = Edge;
    entry.Extent = Extent;
    FEntries.append(entry);
    Changed();
}

QLayoutItem *TEdgeLayout::itemAt(int Index) const
{
    // Null past the last entry is what ends the loop in CollectItemStates.
    return Index >= 0 && Index < FEntries.size() ? FEntries[Index].Item : nullptr;
}

QLayoutItem *TEdgeLayout::takeAt(int Index)
{
    if (Index < 0 || Index >= FEntries.size()) return nullptr;
    QLayoutItem *item = FEntries.takeAt(Index).Item;
    Changed();
    return item;
}

int TEdgeLayout::count() const
{
    return FEntries.size();
}

QList<const TEdgeLayout::TEntry *> TEdgeLayout::DockOrder() const
{
    // The pointers lead into FEntries and hold until that list changes. Items added as left A, top
    // B, left C come out as B, A, C.
    QList<const TEntry *> order;
    for (TEdge edge : {TEdge::Top, TEdge::Bottom, TEdge::Left, TEdge::Right, TEdge::Client})
        for (const TEntry &entry : FEntries)
            if (!entry.Anchored && entry.Edge == edge && !entry.Item->isEmpty()) order.append(&entry);
    return order;
}

int TEdgeLayout::ExtentOf(const TEntry &Entry) const
{
    const QLayoutItem &item = *Entry.Item;
    const bool vertical = Vertical(Entry.Edge);
    const int minimum = vertical ? item.minimumSize().height() : item.minimumSize().width();
    const int maximum = vertical ? item.maximumSize().height() : item.maximumSize().width();
    // A given extent is bounded like a hint: 10 for an item with a minimum of 24 becomes 24.
    const int wanted =
        Entry.Extent == Hinted ? (vertical ? item.sizeHint().height() : item.sizeHint().width()) : Entry.Extent;
    return Bounded(wanted, minimum, maximum);
}

// What the docked items need, the innermost first: each docked item adds its extent (and a gap)
// across its edge and needs the room of what lies inside it along the edge.
QSize TEdgeLayout::Needed(bool Minimum) const
{
    const QList<const TEntry *> order = DockOrder();
    QSize need(0, 0);
    // For a top item of 30, a left item of 80, a client of 200 x 100 and a gap of 5, the need
    // grows from 200 x 100 to 285 x 100 and then 285 x 135, provided the docked items ask for no
    // more along their edges.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        const TEntry &entry = *order[i];
        const QSize own = Minimum ? entry.Item->minimumSize() : entry.Item->sizeHint();
        if (entry.Edge == TEdge::Client) {
            // Several client items get the same rectangle, so the largest counts, not the sum.
            need = need.expandedTo(own);
            continue;
        }
        // The innermost docked item has nothing to be kept apart from, so it adds no gap.
        const bool inner = i + 1 < order.size();
        const int across = ExtentOf(entry) + (inner ? FGap : 0);
        if (Vertical(entry.Edge))
            need = QSize(std::max(need.width(), own.width()), need.height() + across);
        else
            need = QSize(need.width() + across, std::max(need.height(), own.height()));
    }
    // Anchored items lie over the area instead of taking a strip, so they raise the need to their
    // own size plus the distances on anchored sides, without adding to it.
    for (const TEntry &entry : FEntries) {
        if (!entry.Anchored || entry.Item->isEmpty()) continue;
        const QSize own = Minimum ? entry.Item->minimumSize() : entry.Item->sizeHint();
        const int width = entry.Size.width() > 0 ? entry.Size.width() : own.width();
        const int height = entry.Size.height() > 0 ? entry.Size.height() : own.height();
        const QMargins &d = entry.Distances;
        const Qt::Edges a = entry.Anchors;
        need.setWidth(
            std::max(need.width(), width + (a & Qt::LeftEdge ? d.left() : 0) + (a & Qt::RightEdge ? d.right() : 0)));
        need.setHeight(
            std::max(need.height(), height + (a & Qt::TopEdge ? d.top() : 0) + (a & Qt::BottomEdge ? d.bottom() : 0)));
    }
    const QMargins m = contentsMargins();
    return need + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TEdgeLayout::sizeHint() const
{
    // An item's hint may be smaller than its minimum size, so the minimum is the lower limit.
    return Needed(false).expandedTo(minimumSize());
}

QSize TEdgeLayout::minimumSize() const
{
    return Needed(true);
}

Qt::Orientations TEdgeLayout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

void TEdgeLayout::setGeometry(const QRect &Rect)
{
    // A change while the items are placed passes on.
    FPassed.reset();
    // Stores the rectangle that geometry() returns, which invalidate() checks.
    QLayout::setGeometry(Rect);
    const QRect area = Rect.marginsRemoved(contentsMargins());
    QRect rest = area;
    for (const TEntry *entry : DockOrder()) {
        QLayoutItem &item = *entry->Item;
        if (entry->Edge == TEdge::Client) {
            item.setGeometry(rest);
            continue;
        }
        // An item gets no more than what is left: in a height of 50 with a gap of 5, a top item of
        // 30 leaves 15, and a bottom item of 40 is cut to 15.
        const int extent = std::min(ExtentOf(*entry), Vertical(entry->Edge) ? rest.height() : rest.width());
        const int taken = std::min(extent + FGap, Vertical(entry->Edge) ? rest.height() : rest.width());
        switch (entry->Edge) {
        case TEdge::Top:
            item.setGeometry(QRect(rest.left(), rest.top(), rest.width(), extent));
            rest.setTop(rest.top() + taken);
            break;
        case TEdge::Bottom:
            // QRect's bottom() is the last row inside, hence the + 1: for rows 0 to 99 and an
            // extent of 20 the item starts at 80.
            item.setGeometry(QRect(rest.left(), rest.bottom() + 1 - extent, rest.width(), extent));
            rest.setBottom(rest.bottom() - taken);
            break;
        case TEdge::Left:
            item.setGeometry(QRect(rest.left(), rest.top(), extent, rest.height()));
            rest.setLeft(rest.left() + taken);
            break;
        case TEdge::Right:
            item.setGeometry(QRect(rest.right() + 1 - extent, rest.top(), extent, rest.height()));
            rest.setRight(rest.right() - taken);
            break;
        case TEdge::Client: break;
        }
    }
    for (const TEntry &entry : FEntries) {
        if (!entry.Anchored || entry.Item->isEmpty()) continue;
        QLayoutItem &item = *entry.Item;
        // Bounds just the hint; a dimension given in Size is used as it stands.
        const QSize hint = item.sizeHint().expandedTo(item.minimumSize()).boundedTo(item.maximumSize());
        const int width = entry.Size.width() > 0 ? entry.Size.width() : hint.width();
        const int height = entry.Size.height() > 0 ? entry.Size.height() : hint.height();
        const QMargins &d = entry.Distances;
        const Qt::Edges a = entry.Anchors;
        int x = 0, w = 0, y = 0, h = 0;
        // Measured from area and not from rest, so an anchored item may overlap docked ones.
        AnchoredSpan(area.left(), area.width(), a & Qt::LeftEdge, a & Qt::RightEdge, d.left(), d.right(), width, x, w);
        AnchoredSpan(area.top(), area.height(), a & Qt::TopEdge, a & Qt::BottomEdge, d.top(), d.bottom(), height, y, h);
        item.setGeometry(QRect(x, y, w, h));
    }
    FPassed = CurrentState();
}

void TEdgeLayout::invalidate()
{
    // After a request has passed on, FPassed stays empty until the next pass, so further requests
    // go through without the cost of a comparison.
    if (FPassed && geometry().isValid() && CurrentState() == *FPassed) return;
    FPassed.reset();
    QLayout::invalidate();
}

void TEdgeLayout::CollectItemStates(const QLayout &Layout, QList<TItemState> &States)
{
    for (int i = 0; QLayoutItem *item = Layout.itemAt(i); ++i) {
        TItemState state;
        // A hidden item takes no place: its sizes do not matter.
        state.Empty = item->isEmpty();
        const QLayout *nested = item->layout();
        if (!state.Empty && !nested) {
            state.Hint = item->sizeHint();
            state.Minimum = item->minimumSize();
            state.Maximum = item->maximumSize();
            state.Expanding = item->expandingDirections();
            if (const QWidget *widget = item->widget()) state.Policy = widget->sizePolicy();
        }
        // A nested layout adds its own bare state and then its items, depth first: A, nested (B,
        // C), D gives A, nested, B, C, D. Showing or hiding one therefore changes the list too.
        States.append(state);
        // A nested layout's own figures wait for the pass to be brought up to date: its items
        // tell whether they would change.
        if (nested && !state.Empty) CollectItemStates(*nested, States);
    }
}

TEdgeLayout::TPassState TEdgeLayout::CurrentState() const
{
    TPassState state;
    // Margins and constraint can be changed through QLayout without passing Changed(), so they are
    // compared as well.
    state.Margins = contentsMargins();
    state.Constraint = sizeConstraint();
    CollectItemStates(*this, state.Items);
    return state;
}
