#include "common/testkit/laid_out.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

namespace {

// Enough rounds for posted layout requests and zero timers to run out in a window at rest.
constexpr int kSettleRounds = 8;
// Tab pages shown at one size at most (the pages of side-by-side tab widgets multiply).
constexpr int kMaxStates = 64;

void Settle()
{
    for (int i = 0; i < kSettleRounds; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

bool Internal(const QWidget &Widget)
{
    return Widget.objectName().startsWith(QLatin1String("qt_"));
}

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
    Text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    Text.remove(QLatin1Char('&'));
    Text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return Text;
}

bool InsideScrolledArea(const QWidget &Widget)
{
    const QWidget *parent = Widget.parentWidget();
    if (!parent) return false;
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

class TLayoutCheck
{
public:
    explicit TLayoutCheck(QWidget &Window) : FWindow(Window) {}

    void Run(const TLaidOutSizes &Sizes)
    {
        const bool shown = FWindow.isVisible();
        FWindow.show();
        for (const QSize &wanted : Sizes.Sizes) {
            FAt = SizeText(wanted);
            FPage.clear();
            const QSize asked = wanted.boundedTo(FWindow.maximumSize());
            FWindow.resize(asked);
            Settle();
            const QSize minimum = FWindow.minimumSizeHint().expandedTo(FWindow.minimumSize());
            if (FWindow.layout() && (minimum.width() > asked.width() || minimum.height() > asked.height()))
                Report(NameOf(FWindow), QStringLiteral("needs at least %1").arg(SizeText(minimum)));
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
            if (++FStates <= kMaxStates) CheckShown();
            return;
        }
        QTabWidget *tabs = open.first();
        FWalking.insert(tabs);
        const int before = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            Settle();
            FPage.append(QStringLiteral("'%1'").arg(Shown(tabs->tabText(i))));
            Pages();
            FPage.removeLast();
        }
        tabs->setCurrentIndex(before);
        Settle();
        FWalking.remove(tabs);
    }

    void CheckShown()
    {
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
            if (widget != &FWindow && widget->isWindow()) continue;
            if (widget != &FWindow && !widget->objectName().isEmpty()) CheckPlace(*widget);
            CheckSiblings(*widget);
            CheckText(*widget);
        }
    }

    void CheckPlace(const QWidget &Widget)
    {
        if (Widget.width() <= 0 || Widget.height() <= 0) {
            Report(Widget.objectName(), QStringLiteral("is empty: %1").arg(RectText(Widget.geometry())));
            return;
        }
        const QWidget *parent = Widget.parentWidget();
        if (!parent || InsideScrolledArea(Widget)) return;
        if (!parent->rect().contains(Widget.geometry()))
            Report(Widget.objectName(),
                   QStringLiteral("lies outside its parent %1: %2 in %3")
                       .arg(NameOf(*parent), RectText(Widget.geometry()), SizeText(parent->size())));
    }

    void CheckSiblings(const QWidget &Parent)
    {
        QList<const QWidget *> children;
        for (const QObject *object : Parent.children()) {
            const auto *child = qobject_cast<const QWidget *>(object);
            if (child && !child->isWindow() && child->isVisible() && !Internal(*child) && !child->size().isEmpty())
                children.append(child);
        }
        for (qsizetype i = 0; i < children.size(); ++i)
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                const QWidget &a = *children[i];
                const QWidget &b = *children[j];
                if (a.objectName().isEmpty() && b.objectName().isEmpty()) continue;
                if (a.geometry().intersects(b.geometry()))
                    Report(NameOf(a), QStringLiteral("overlaps %1: %2 and %3")
                                          .arg(NameOf(b), RectText(a.geometry()), RectText(b.geometry())));
            }
    }

    void NeedRoom(const QWidget &Widget, const QString &Text, QSize Need, QSize Room)
    {
        if (Need.width() > Room.width() || Need.height() > Room.height())
            Report(NameOf(Widget),
                   QStringLiteral("cuts its text \"%1\": needs %2, has %3").arg(Text, SizeText(Need), SizeText(Room)));
    }

    void CheckText(const QWidget &Widget)
    {
        const QFontMetrics fm = Widget.fontMetrics();
        if (const auto *label = qobject_cast<const QLabel *>(&Widget)) {
            if (label->text().isEmpty() || !label->pixmap().isNull()) return;
            if (label->wordWrap()) {
                const int height = label->heightForWidth(label->width());
                NeedRoom(Widget, label->text(), QSize(0, height), QSize(0, label->height()));
            } else
                NeedRoom(Widget, label->text(), label->minimumSizeHint(), label->size());
        } else if (qobject_cast<const QCheckBox *>(&Widget) || qobject_cast<const QRadioButton *>(&Widget)) {
            const auto &button = static_cast<const QAbstractButton &>(Widget);
            if (button.text().isEmpty()) return;
            NeedRoom(Widget, button.text(), QSize(button.sizeHint().width(), fm.height()), button.size());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(&Widget)) {
            if (button->text().isEmpty()) return;
            if (const auto *tool = qobject_cast<const QToolButton *>(button);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                return;
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const QString text = Shown(button->text());
            NeedRoom(Widget, text, QSize(fm.horizontalAdvance(text) + icon + 6, fm.height()), button->size());
        } else if (const auto *group = qobject_cast<const QGroupBox *>(&Widget)) {
            if (group->title().isEmpty()) return;
            const QString text = Shown(group->title());
            const int indicator = group->isCheckable() ? Widget.style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4 : 0;
            NeedRoom(Widget, text, QSize(fm.horizontalAdvance(text) + indicator + 8, fm.height()), group->size());
        } else if (const auto *edit = qobject_cast<const QLineEdit *>(&Widget)) {
            if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return;
            if (qobject_cast<const QComboBox *>(edit->parentWidget())) return;
            const int frame = edit->hasFrame() ? 2 * Widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
            const QMargins margins = edit->textMargins();
            const QSize room(edit->width() - frame - margins.left() - margins.right() - 4, edit->height() - frame);
            NeedRoom(Widget, edit->text(), QSize(fm.horizontalAdvance(edit->text()), fm.height()), room);
        } else if (const auto *tabs = qobject_cast<const QTabWidget *>(&Widget)) {
            const QTabBar *bar = tabs->tabBar();
            const QFontMetrics barMetrics = bar->fontMetrics();
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i)) continue;
                const QString text = Shown(bar->tabText(i));
                const QRect tab = bar->tabRect(i);
                if (!bar->rect().contains(tab) || tab.width() < barMetrics.horizontalAdvance(text))
                    Report(NameOf(Widget), QStringLiteral("cuts its tab \"%1\": %2 in a bar of %3")
                                               .arg(text, RectText(tab), SizeText(bar->size())));
            }
        }
    }

    QWidget &FWindow;
    QString FAt;
    QStringList FPage;
    QSize FSize;
    int FStates = 0;
    QSet<QTabWidget *> FWalking;
    QSet<QString> FReported;
};

} // namespace

void ExpectLaidOut(QWidget &Window, const TLaidOutSizes &Sizes)
{
    TLayoutCheck(Window).Run(Sizes);
}
