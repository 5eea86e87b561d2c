/*
 * Checks the helpers that make a named control in one call, and the test for whether a control can
 * be used. Each maker gets a parent, a name and mostly a text, and the tests read these back
 * through plain Qt calls, including a lookup by name from the form. Pages, actions and layout
 * helpers are checked for order as well. No window is shown, so the results rest on flags and
 * ownership, not on what is on screen.
 */
#include "common/controls/control_usable.h"
#include "common/controls/named_controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Forms and tests find the controls by these names, whichever string type names them.
TEST(NamedControls, MakersSetParentNameAndText)
{
    QWidget form;
    // A name built at run time, next to the plain literals and the QLatin1String below, so that
    // the makers are called with three string types.
    const QString computed = QStringLiteral("cbRange") + QString::number(2);
    QPushButton *button = NamedButton(&form, "btnStart", QStringLiteral("Start (F2)"));
    QCheckBox *check = NamedCheck(&form, computed, QStringLiteral("Auto"));
    QLabel *label = NamedLabel(&form, QLatin1String("lbUser"), QStringLiteral("µV"));
    QLabel *empty = NamedLabel(&form, "lbEmpty");
    QLineEdit *edit = NamedEdit(&form, "edShots", QStringLiteral("1"));
    QComboBox *combo = NamedCombo(&form, "cbMode", {QStringLiteral("A"), QStringLiteral("B")});

    const struct
    {
        QWidget *Widget;
        const char *Name;
    } made[] = {{button, "btnStart"}, {check, "cbRange2"}, {label, "lbUser"},
                {empty, "lbEmpty"},   {edit, "edShots"},   {combo, "cbMode"}};
    for (const auto &m : made) {
        EXPECT_EQ(m.Widget->objectName(), QLatin1String(m.Name));
        EXPECT_EQ(m.Widget->parentWidget(), &form) << m.Name;
        // findChild returns the first match, so a name must be unique within the form for this
        // lookup to give the right control.
        EXPECT_EQ(form.findChild<QWidget *>(QLatin1String(m.Name)), m.Widget) << m.Name;
    }
    EXPECT_EQ(button->text(), "Start (F2)");
    EXPECT_EQ(check->text(), "Auto");
    EXPECT_EQ(label->text(), QStringLiteral("µV"));
    EXPECT_TRUE(empty->text().isEmpty());
    EXPECT_EQ(edit->text(), "1");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "B");
    // Without a list of items the combo box starts empty.
    EXPECT_EQ(NamedCombo(&form, "cbNone")->count(), 0);

    QLabel *caption = CaptionLabel(&form, QStringLiteral("Frequency"));
    EXPECT_EQ(caption->parentWidget(), &form);
    EXPECT_EQ(caption->text(), "Frequency");
    // A caption gets no name, so a search by name cannot find it.
    EXPECT_TRUE(caption->objectName().isEmpty());
}

TEST(NamedControls, PagesAppendOrInsertBeforeATab)
{
    QTabWidget tabs;
    QWidget *first = NamedPage(&tabs, "tsFirst", QStringLiteral("First"));
    QWidget *last = NamedPage(&tabs, "tsLast", QStringLiteral("Last"));
    // The index is the place the new page takes: at 1 it pushes Last from 1 to 2. Without an index
    // the page goes to the end.
    QWidget *middle = NamedPage(&tabs, "tsMiddle", QStringLiteral("Middle"), 1);
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.widget(0), first);
    EXPECT_EQ(tabs.widget(1), middle);
    EXPECT_EQ(tabs.widget(2), last);
    EXPECT_EQ(tabs.tabText(1), "Middle");
    EXPECT_EQ(middle->objectName(), "tsMiddle");
    // An index past the end appends.
    NamedPage(&tabs, "tsMore", QStringLiteral("More"), 9);
    EXPECT_EQ(tabs.widget(3)->objectName(), "tsMore");
}

TEST(NamedControls, ActionsJoinTheirMenuInOrder)
{
    QMenu menu;
    QAction *open = NamedAction(&menu, "miOpen", QStringLiteral("Open"));
    QAction *close = NamedAction(&menu, "miClose", QStringLiteral("Close"));
    // The maker also adds the action to the menu; creating it with the menu as parent alone would
    // leave this list empty.
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(0), open);
    EXPECT_EQ(menu.actions().at(1), close);
    EXPECT_EQ(close->objectName(), "miClose");
    EXPECT_EQ(close->text(), "Close");
}

TEST(NamedControls, AddWidgetsPlacesInOrderWithoutStretch)
{
    QWidget form;
    auto *column = new QVBoxLayout(&form);
    QLabel *caption = NamedLabel(&form, "lbCaption", QStringLiteral("Caption"));
    QLineEdit *edit = NamedEdit(&form, "edValue");
    QPushButton *button = NamedButton(&form, "btnSet", QStringLiteral("Set"));
    AddWidgets(column, {caption, edit, button});
    ASSERT_EQ(column->count(), 3);
    EXPECT_EQ(column->itemAt(0)->widget(), caption);
    EXPECT_EQ(column->itemAt(1)->widget(), edit);
    EXPECT_EQ(column->itemAt(2)->widget(), button);
    for (int i = 0; i < column->count(); ++i) {
        // Stretch 0 and no alignment leave sizing to each widget's own size policy.
        EXPECT_EQ(column->stretch(i), 0);
        EXPECT_EQ(column->itemAt(i)->alignment(), Qt::Alignment());
    }
}

// A hidden control or a disabled parent makes a control unusable; a window not yet shown does
// not.
TEST(ControlUsable, OwnVisibleFlagAndEveryParentEnabled)
{
    // Parents are declared before their children, so the children are destroyed first and detach
    // themselves; in the reverse order a parent would delete an object on the stack.
    QWidget form;
    QWidget group(&form);
    QLineEdit edit(&group);
    EXPECT_TRUE(IsControlUsable(&edit));
    EXPECT_FALSE(IsControlUsable(nullptr));
    struct TCase
    {
        bool EditHidden, GroupHidden, EditEnabled, GroupEnabled, FormEnabled, Usable;
    };
    // The third case is the one to note: a hidden group leaves the edit usable, since only the
    // edit's own hidden flag counts. A disabled group or form does make it unusable.
    const TCase cases[] = {{false, false, true, true, true, true},   {true, false, true, true, true, false},
                           {false, true, true, true, true, true},    {false, false, false, true, true, false},
                           {false, false, true, false, true, false}, {false, false, true, true, false, false}};
    for (const TCase &c : cases) {
        // Flags are set afresh for each case, so nothing carries over. Enabling the edit under a
        // still disabled group only clears its own flag; it becomes enabled when its parents are.
        edit.setHidden(c.EditHidden);
        group.setHidden(c.GroupHidden);
        edit.setEnabled(c.EditEnabled);
        group.setEnabled(c.GroupEnabled);
        form.setEnabled(c.FormEnabled);
        EXPECT_EQ(IsControlUsable(&edit), c.Usable)
            << c.EditHidden << c.GroupHidden << c.EditEnabled << c.GroupEnabled << c.FormEnabled;
    }
}
