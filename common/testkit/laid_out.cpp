/*
 * Checks that a window's controls fit, do not overlap and show their texts whole, and reports what
 * it finds as test failures. ExpectLaidOut resizes the window to given sizes; ExpectOpensLaidOut
 * takes it at the size it opens with, adds the checks of TOpenedChecks and may repeat the whole
 * test in a child process on a small screen. Both use a TLayoutCheck, whose Pages steps through
 * the tab pages and has CheckShown examine the combinations. Environment variables tell the child
 * its screen size and mark it as a rerun, which keeps it from starting another.
 */
#include "common/testkit/laid_out.h"

#include "platform/testkit/child_process.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <functional>

namespace {

// Enough rounds for posted layout requests and zero timers to run out in a window at rest.
constexpr int kSettleRounds = 8;
// Tab pages shown at one size at most (the pages of side-by-side tab widgets multiply).
constexpr int kMaxStates = 64;

// One pass is not enough, because handling a layout request can post further events: a child's new
// size hint makes its parent lay itself out next.
void Settle()
{
    for (int i = 0; i < kSettleRounds; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// Qt gives helper widgets it builds itself such names, for instance qt_scrollarea_viewport.
// CheckShown skips them but still reaches their children, since it walks a flat list of all
// descendants.
bool Internal(const QWidget &Widget)
{
    return Widget.objectName().startsWith(QLatin1String("qt_"));
}

// A widget without a name is described by its class and its nearest named ancestor, as in "unnamed
// QLabel in pageData", so that a failure can be traced to a place.
QString NameOf(const QWidget &Widget)
{
    if (!Widget.objectName().isEmpty()) return Widget.objectName();
    QString name = QStringLiteral("unnamed ") + QString::fromLatin1(Widget.metaObject()->className());
    for (const QWidget *p = Widget.parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) return name + QStringLiteral(" in ") + p->objectName();
    return name;
}

QString SizeText(const QSize &Size)
{
    return QStringLiteral("%1 x %2").arg(Size.width()).arg(Size.height());
}

QString RectText(const QRect &Rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(Rect.x()).arg(Rect.y()).arg(Rect.width()).arg(Rect.height());
}

// What a user reads on a button or label: without the mnemonic marks.
QString Shown(QString Text)
{
    // A doubled mark stands for a real ampersand and is parked as \x01 while the single ones are
    // removed: "Save && E&xit" becomes "Save & Exit".
    Text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    Text.remove(QLatin1Char('&'));
    Text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return Text;
}

// True for a direct child of a scroll area's viewport. Such content may be larger than the
// viewport, so CheckPlace must not hold it to its parent's bounds; widgets deeper inside are still
// compared with their own parents.
bool InsideScrolledArea(const QWidget &Widget)
{
    const QWidget *parent = Widget.parentWidget();
    if (!parent) return false;
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

// The environment the test program started with, before test_main chose the screen and before
// any fixture set its own variables: the child run on the small screen starts from it.
const QProcessEnvironment kStartEnvironment = QProcessEnvironment::systemEnvironment();

constexpr char kScreenVariable[] = "OSTREL_TEST_SCREEN";
// Its presence marks the child run; the value, the test's name, is not read here.
constexpr char kRerunVariable[] = "OSTREL_TEST_SMALL_SCREEN_RUN";
const QSize kSmallScreen(1024, 768);
// The child runs the whole test again, which may drive a whole examination.
constexpr int kRerunTimeoutMs = 300000;

// What ExpectOpensLaidOut adds to the checks on every page.
struct TOpenedChecks
{
    // Held by reference, so this is valid only as long as the options passed to
    // ExpectOpensLaidOut.
    const TOpensLaidOut &Options;
    bool SmallScreen;
};

// Serves one window for one run. Without Opened the usable size, grid and scrolling checks are
// left out; the pointer is not owned and must outlive the object.
class TLayoutCheck
{
public:
    explicit TLayoutCheck(QWidget &Window, const TOpenedChecks *Opened = nullptr) : FWindow(Window), FOpened(Opened) {}

    // Expects a window that is already shown and settled, and does not resize it, because the size
    // it opens with is what is being checked. FSize is the baseline CheckShown compares with.
    void RunOpened()
    {
        FSize = FWindow.size();
        FAt = QStringLiteral("%1 as opened on the %2 screen").arg(SizeText(FSize), SizeText(FWindow.screen()->size()));
        const QRect available = FWindow.screen()->availableGeometry();
        const QRect frame = FWindow.frameGeometry();
        if (!available.contains(frame))
            Report(NameOf(FWindow), QStringLiteral("does not fit the screen: its frame %1 leaves the available %2")
                                        .arg(RectText(frame), RectText(available)));
        // The layout's wish and an explicitly set minimum both count, the larger one in each
        // direction: 300 x 200 and 250 x 240 give 300 x 240.
        const QSize minimum = FWindow.minimumSizeHint().expandedTo(FWindow.minimumSize());
        if (FWindow.layout() && (minimum.width() > FSize.width() || minimum.height() > FSize.height()))
            Report(NameOf(FWindow), QStringLiteral("needs at least %1").arg(SizeText(minimum)));
        FStates = 0;
        Pages();
    }

    void Run(const TLaidOutSizes &Sizes)
    {
        const bool shown = FWindow.isVisible();
        FWindow.show();
        for (const QSize &wanted : Sizes.Sizes) {
            FAt = SizeText(wanted);
            FPage.clear();
            // A window limited to 800 x 600 and wanted at 1024 x 768 is checked at 800 x 600,
            // while failures still name the wanted size.
            const QSize asked = wanted.boundedTo(FWindow.maximumSize());
            FWindow.resize(asked);
            Settle();
            const QSize minimum = FWindow.minimumSizeHint().expandedTo(FWindow.minimumSize());
            if (FWindow.layout() && (minimum.width() > asked.width() || minimum.height() > asked.height()))
                Report(NameOf(FWindow), QStringLiteral("needs at least %1").arg(SizeText(minimum)));
            // Settling may have changed the window's size or its minimum, so the size is asked for
            // once more. FSize then takes what the window really got, and CheckShown reports only
            // changes after that.
            FWindow.resize(asked);
            Settle();
            FSize = FWindow.size();
            FStates = 0;
            Pages();
        }
        if (!shown) FWindow.hide();
    }

private:
    void Report(const QString &Name, const QString &Fault)
    {
        // The key leaves out the place, so a fault that recurs on other pages or sizes is reported
        // once, with the place where it was first met. The text is part of the key: the same fault
        // with other measurements counts as new.
        const QString key = Name + QLatin1Char(' ') + Fault;
        if (FReported.contains(key)) return;
        FReported.insert(key);
        QString where = QStringLiteral("at ") + FAt;
        if (!FPage.isEmpty()) where += QStringLiteral(", page ") + FPage.join(QStringLiteral(" / "));
        ADD_FAILURE() << qPrintable(Name) << " " << qPrintable(Fault) << " (" << qPrintable(NameOf(FWindow)) << " "
                      << qPrintable(where) << ")";
    }

    QList<QTabWidget *> OpenTabWidgets() const
    {
        QList<QTabWidget *> open;
        // Tab widgets on hidden pages are not visible, so nested ones turn up only once Pages has
        // shown the page that holds them.
        for (QTabWidget *tabs : FWindow.findChildren<QTabWidget *>())
            if (tabs->isVisible() && !tabs->isWindow() && !FWalking.contains(tabs)) open.append(tabs);
        return open;
    }

    // Shows each page of the first tab widget not yet walked, and within it the pages of the
    // others, then checks what is on the screen.
    void Pages()
    {
        const QList<QTabWidget *> open = OpenTabWidgets();
        if (open.isEmpty()) {
            // No tab widget is left to walk, so one combination of pages is on the screen. Two
            // side-by-side tab widgets of 9 and 8 pages make 72 combinations, of which the first
            // 64 are checked.
            if (++FStates <= kMaxStates) CheckShown();
            return;
        }
        QTabWidget *tabs = open.first();
        // Without this mark the recursive call would pick the same tab widget again and never end.
        FWalking.insert(tabs);
        const int before = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // A user cannot reach a hidden or disabled tab, so its page is not checked.
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            Settle();
            FPage.append(QStringLiteral("'%1'").arg(Shown(tabs->tabText(i))));
            Pages();
            FPage.removeLast();
        }
        // The page found at the start comes back, so the walk leaves the window as it was for the
        // outer levels and the rest of the test.
        tabs->setCurrentIndex(before);
        Settle();
        FWalking.remove(tabs);
    }

    void CheckShown()
    {
        // Showing a page can make the window grow. The first comparison catches a change that has
        // already happened; otherwise one more settling gives a late one the chance to show.
        if (FWindow.size() != FSize)
            Report(NameOf(FWindow),
                   QStringLiteral("changes its own size from %1 to %2").arg(SizeText(FSize), SizeText(FWindow.size())));
        else {
            Settle();
            if (FWindow.size() != FSize)
                Report(NameOf(FWindow), QStringLiteral("changes its own size from %1 to %2")
                                            .arg(SizeText(FSize), SizeText(FWindow.size())));
        }
        QList<QWidget *> all = FWindow.findChildren<QWidget *>();
        all.prepend(&FWindow);
        for (QWidget *widget : all) {
            if (!widget->isVisible() || Internal(*widget)) continue;
            // A child that is a window of its own, such as a dialog or popup, is not laid out
            // inside this one.
            if (widget != &FWindow && widget->isWindow()) continue;
            if (widget != &FWindow && !widget->objectName().isEmpty()) CheckPlace(*widget);
            CheckSiblings(*widget);
            CheckText(*widget);
            if (FOpened) {
                CheckUsable(*widget);
                if (const auto *grid = qobject_cast<const QTableView *>(widget)) CheckGrid(*grid);
                if (const auto *area = qobject_cast<const QScrollArea *>(widget)) CheckScrolling(*area);
            }
        }
    }

    void CheckUsable(const QWidget &Widget)
    {
        // The first entry whose class the widget has or inherits decides, so an entry for a
        // derived class must stand before one for its base. Classes are matched by name, which
        // spares this code their headers.
        for (const TUsableSize &usable : FOpened->Options.Usable) {
            if (!Widget.inherits(usable.ClassName)) continue;
            if (Widget.width() < usable.Minimum.width() || Widget.height() < usable.Minimum.height())
                Report(NameOf(Widget),
                       QStringLiteral("is too small for a %1: %2, needs at least %3")
                           .arg(QString::fromLatin1(usable.Kind), SizeText(Widget.size()), SizeText(usable.Minimum)));
            return;
        }
    }

    // What the grid's delegate needs to show a column's values whole: the widest visible cell
    // (the grid measures only the rows it shows).
    static int ValuesWidth(const QTableView &Grid, int Column)
    {
        // QTableView makes this method protected while QAbstractItemView has it public, hence the
        // cast; the call is virtual and still runs the grid's own version.
        return static_cast<const QAbstractItemView &>(Grid).sizeHintForColumn(Column);
    }

    void CheckGrid(const QTableView &Grid)
    {
        const QHeaderView *header = Grid.horizontalHeader();
        const QAbstractItemModel *model = Grid.model();
        if (!model) return;
        // The index is the logical column, which both the header and the model take, so columns
        // the user has moved are still matched with their own titles.
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) continue;
            const int width = header->sectionSize(column);
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            if (header->isVisible() && !title.isEmpty() && header->sectionSizeHint(column) > width)
                Report(NameOf(Grid), QStringLiteral("cuts the header \"%1\" of column %2: needs %3 px, has %4")
                                         .arg(title)
                                         .arg(column)
                                         .arg(header->sectionSizeHint(column))
                                         .arg(width));
            // An empty grid has no values to measure.
            if (!FOpened->Options.ValuesWhole || model->rowCount(Grid.rootIndex()) == 0) continue;
            const int values = ValuesWidth(Grid, column);
            if (values > width)
                Report(NameOf(Grid), QStringLiteral("cuts the values of column %1 \"%2\": needs %3 px, has %4")
                                         .arg(column)
                                         .arg(title)
                                         .arg(values)
                                         .arg(width));
        }
        const QScrollBar *bar = Grid.horizontalScrollBar();
        // One pixel of excess is let pass: 501 px of columns in a 500 px view is accepted, 502 px
        // needs a scroll bar. The bar must also have a range, since one that is shown with maximum
        // 0 cannot bring the hidden columns into view.
        if (header->length() > Grid.viewport()->width() + 1 && !(bar->isVisible() && bar->maximum() > 0))
            Report(NameOf(Grid), QStringLiteral("hides columns without a scroll bar: %1 px of columns in %2 px")
                                     .arg(header->length())
                                     .arg(Grid.viewport()->width()));
    }

    // The name "*" in a list permits scrolling in any area. The second list counts only on a small
    // screen, so an area named there must still show its content whole on a larger one.
    bool MayScroll(const QScrollArea &Area) const
    {
        const auto named = [&Area](const QStringList &Names) {
            return Names.contains(QStringLiteral("*")) || Names.contains(Area.objectName());
        };
        return named(FOpened->Options.Scrolling) ||
               (FOpened->SmallScreen && named(FOpened->Options.ScrollingOnSmallScreen));
    }

    void CheckScrolling(const QScrollArea &Area)
    {
        if (MayScroll(Area)) return;
        // A bar can be visible with nothing to scroll, so its range is checked too.
        for (const QScrollBar *bar : {Area.horizontalScrollBar(), Area.verticalScrollBar()})
            if (bar->isVisible() && bar->maximum() > 0) {
                const QWidget *content = Area.widget();
                Report(NameOf(Area),
                       QStringLiteral("scrolls its content %1: %2 in a view of %3")
                           .arg(bar->orientation() == Qt::Horizontal ? QStringLiteral("sideways")
                                                                     : QStringLiteral("up and down"),
                                SizeText(content ? content->size() : QSize()), SizeText(Area.viewport()->size())));
            }
    }

    void CheckPlace(const QWidget &Widget)
    {
        // An empty widget is reported as such and not also as lying outside its parent.
        if (Widget.width() <= 0 || Widget.height() <= 0) {
            Report(Widget.objectName(), QStringLiteral("is empty: %1").arg(RectText(Widget.geometry())));
            return;
        }
        const QWidget *parent = Widget.parentWidget();
        if (!parent || InsideScrolledArea(Widget)) return;
        // The geometry is in the parent's coordinates, so it is compared with the parent's own
        // rectangle: a widget 40 wide at x 180 sticks out of a parent 200 wide.
        if (!parent->rect().contains(Widget.geometry()))
            Report(Widget.objectName(),
                   QStringLiteral("lies outside its parent %1: %2 in %3")
                       .arg(NameOf(*parent), RectText(Widget.geometry()), SizeText(parent->size())));
    }

    // Siblings share their parent's coordinates, so their geometries can be compared directly.
    // Hidden ones are left out, as the pages of a stack share one place and only the current one
    // is shown.
    void CheckSiblings(const QWidget &Parent)
    {
        QList<const QWidget *> children;
        for (const QObject *object : Parent.children()) {
            const auto *child = qobject_cast<const QWidget *>(object);
            if (child && !child->isWindow() && child->isVisible() && !Internal(*child) && !child->size().isEmpty())
                children.append(child);
        }
        // Starting j after i takes each pair once and never a widget with itself.
        for (qsizetype i = 0; i < children.size(); ++i)
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                const QWidget &a = *children[i];
                const QWidget &b = *children[j];
                if (a.objectName().isEmpty() && b.objectName().isEmpty()) continue;
                // Touching edges do not count: a widget 100 wide at x 0 ends at pixel 99 and
                // leaves room for a neighbour at x 100.
                if (a.geometry().intersects(b.geometry()))
                    Report(NameOf(a), QStringLiteral("overlaps %1: %2 and %3")
                                          .arg(NameOf(b), RectText(a.geometry()), RectText(b.geometry())));
            }
    }

    // Too little in one direction is enough to fail. A caller passes 0 as the need and the room of
    // a direction that does not matter.
    void NeedRoom(const QWidget &Widget, const QString &Text, QSize Need, QSize Room)
    {
        if (Need.width() > Room.width() || Need.height() > Room.height())
            Report(NameOf(Widget),
                   QStringLiteral("cuts its text \"%1\": needs %2, has %3").arg(Text, SizeText(Need), SizeText(Room)));
    }

    // The order of the branches matters: check boxes and radio buttons are also QAbstractButtons
    // and must be caught before the general button branch, which allows no room for an indicator.
    void CheckText(const QWidget &Widget)
    {
        const QFontMetrics fm = Widget.fontMetrics();
        if (const auto *label = qobject_cast<const QLabel *>(&Widget)) {
            if (label->text().isEmpty() || !label->pixmap().isNull()) return;
            if (label->wordWrap()) {
                // A wrapped text can always break to another line, so the question is whether the
                // height suffices at the label's present width.
                const int height = label->heightForWidth(label->width());
                NeedRoom(Widget, label->text(), QSize(0, height), QSize(0, label->height()));
            } else
                NeedRoom(Widget, label->text(), label->minimumSizeHint(), label->size());
        } else if (qobject_cast<const QCheckBox *>(&Widget) || qobject_cast<const QRadioButton *>(&Widget)) {
            // The size hint's width already includes the indicator and its spacing; the height
            // only has to hold one line of text.
            const auto &button = static_cast<const QAbstractButton &>(Widget);
            if (button.text().isEmpty()) return;
            NeedRoom(Widget, button.text(), QSize(button.sizeHint().width(), fm.height()), button.size());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(&Widget)) {
            if (button->text().isEmpty()) return;
            // A tool button in this style draws no text, so its text cannot be cut.
            if (const auto *tool = qobject_cast<const QToolButton *>(button);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                return;
            // A text 60 px wide beside a 16 px icon needs 60 + 20 + 6 = 86 px; without an icon it
            // needs 66 px.
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const QString text = Shown(button->text());
            NeedRoom(Widget, text, QSize(fm.horizontalAdvance(text) + icon + 6, fm.height()), button->size());
        } else if (const auto *group = qobject_cast<const QGroupBox *>(&Widget)) {
            if (group->title().isEmpty()) return;
            const QString text = Shown(group->title());
            const int indicator = group->isCheckable() ? Widget.style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4 : 0;
            NeedRoom(Widget, text, QSize(fm.horizontalAdvance(text) + indicator + 8, fm.height()), group->size());
        } else if (const auto *edit = qobject_cast<const QLineEdit *>(&Widget)) {
            // In the other echo modes the field does not simply show its text, so the text's width
            // says nothing.
            if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return;
            // The edit inside an editable combo box is not checked.
            if (qobject_cast<const QComboBox *>(edit->parentWidget())) return;
            const int frame = edit->hasFrame() ? 2 * Widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
            const QMargins margins = edit->textMargins();
            // With a frame of 2 px per side and no margins, an edit 100 px wide has 100 - 4 - 4 =
            // 92 px for its text.
            const QSize room(edit->width() - frame - margins.left() - margins.right() - 4, edit->height() - frame);
            NeedRoom(Widget, edit->text(), QSize(fm.horizontalAdvance(edit->text()), fm.height()), room);
        } else if (const auto *tabs = qobject_cast<const QTabWidget *>(&Widget)) {
            const QTabBar *bar = tabs->tabBar();
            // The bar can have a font other than the tab widget's, so its own metrics are used.
            const QFontMetrics barMetrics = bar->fontMetrics();
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i)) continue;
                const QString text = Shown(bar->tabText(i));
                const QRect tab = bar->tabRect(i);
                // When the tabs do not all fit, some lie partly or wholly outside the bar, which
                // the first condition catches; the second catches tabs squeezed narrower than
                // their text.
                if (!bar->rect().contains(tab) || tab.width() < barMetrics.horizontalAdvance(text))
                    Report(NameOf(Widget), QStringLiteral("cuts its tab \"%1\": %2 in a bar of %3")
                                               .arg(text, RectText(tab), SizeText(bar->size())));
            }
        }
    }

    QWidget &FWindow;
    const TOpenedChecks *FOpened;
    QString FAt;
    // The tab pages now shown, outermost first; Pages adds and removes them as it goes in and out.
    QStringList FPage;
    QSize FSize;
    // Combinations reached at the current size, set back to 0 before each walk.
    int FStates = 0;
    QSet<QTabWidget *> FWalking;
    QSet<QString> FReported;
};

} // namespace

void ExpectLaidOut(QWidget &Window, const TLaidOutSizes &Sizes)
{
    TLayoutCheck(Window).Run(Sizes);
}

std::vector<TUsableSize> UsableSizes()
{
    // Minimum sizes below which CheckUsable reports a plot, map or grid.
    const QSize plot(200, 120);
    const QSize map(120, 120);
    return {
        {"TGraph2D", "curve plot", plot},  {"QChartView", "chart", plot},   {"TScope", "curve plot", plot},
        {"TDartView", "field map", map},   {"TCombView", "field map", map}, {"TSpotView", "field map", map},
        {"QTableView", "grid", {120, 60}},
    };
}

bool OnSmallTestScreen()
{
    return qEnvironmentVariableIsSet(kRerunVariable);
}

namespace {

// The current test once more in a child process on the small screen; its failures fail the test.
void RerunOnSmallScreen(const QString &Name)
{
    QProcessEnvironment environment = kStartEnvironment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(kScreenVariable),
                       QStringLiteral("%1x%2").arg(kSmallScreen.width()).arg(kSmallScreen.height()));
    environment.insert(QString::fromLatin1(kRerunVariable), Name);
    // With this variable inherited, the child would write its own result file, possibly over the
    // one of the parent.
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    QProcess child;
    EndWithTest(child);
    child.setProcessEnvironment(environment);
    // Failure texts and warnings may go to either channel; merged, they appear in the report in
    // one stream.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter picks this one test. Colour codes could split the text "[  PASSED  ] 1 test" that
    // is searched for below.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + Name, QStringLiteral("--gtest_color=no")});
    if (!child.waitForStarted()) {
        ADD_FAILURE() << "the run on the 1024 x 768 screen did not start: " << qPrintable(child.errorString());
        return;
    }
    const bool finished = child.waitForFinished(kRerunTimeoutMs);
    if (!finished) {
        child.kill();
        // After the kill this waits for the process to be gone, so that what it printed can still
        // be read.
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    // The exit code alone does not prove a run: a filter that matches no test also ends with 0, so
    // the summary line is required as well. Only the end of the output is quoted, up to 8000
    // characters.
    if (!finished)
        ADD_FAILURE() << "the run on the 1024 x 768 screen did not end within " << kRerunTimeoutMs / 1000 << " s:\n"
                      << qPrintable(output.right(8000));
    else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        ADD_FAILURE() << "fails on the 1024 x 768 screen:\n" << qPrintable(output.right(8000));
    else if (!output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        ADD_FAILURE() << "the run on the 1024 x 768 screen found no test " << qPrintable(Name) << ":\n"
                      << qPrintable(output.right(8000));
}

// Tests whose child run has been started, so that a test checking several windows runs once more.
QSet<QString> &Rerun()
{
    static QSet<QString> tests;
    return tests;
}

} // namespace

void ExpectOpensLaidOut(QWidget &Window, const TOpensLaidOut &Options)
{
    // A window the test has already shown is taken as it stands. A dialog is opened with open(),
    // which returns at once, where exec() would block before anything could be checked.
    if (!Window.isVisible()) {
        if (Options.Open)
            Options.Open(Window);
        else if (auto *dialog = qobject_cast<QDialog *>(&Window))
            dialog->open();
        else
            Window.show();
    }
    Settle();
    const QSize screen = Window.screen()->size();
    // A screen smaller than 1280 x 1024 in either direction counts as small, so 1024 x 768 does
    // and 1280 x 1024 does not.
    const TOpenedChecks opened{Options, screen.width() < 1280 || screen.height() < 1024};
    TLayoutCheck(Window, &opened).RunOpened();

    // No further run when this is already the child, or when a screen was chosen through the
    // environment.
    if (!Options.AlsoOnSmallScreen || OnSmallTestScreen() || qEnvironmentVariableIsSet(kScreenVariable)) return;
    // The screen size can be chosen this way only on the offscreen platform; a real display keeps
    // its own.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no name to pass to the child.
    if (!test) return;
    const QString name =
        QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    if (Rerun().contains(name)) return;
    // Noted before the child starts, so a second window checked in the same test does not repeat
    // the whole run.
    Rerun().insert(name);
    RerunOnSmallScreen(name);
}
