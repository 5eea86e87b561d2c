/*
 * Checks the helpers that read or set the selection of radio groups, combo boxes and list widgets.
 * Real Qt widgets get counting handlers, so a quiet change shows as a counter still at 0 and an
 * ordinary one as a counter that has risen. The quiet setters cut a too large index to the last
 * entry and turn a negative one into -1. Selection by text goes through the usual signals and
 * falls back to entry 0. Null pointers and empty containers are passed as well, to pin down what
 * the helpers return for them.
 */
#include "common/dialogs/quiet_selection.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A radio group of three buttons that counts every signal a handler could hang on.
class DialogsRadioGroup : public ::testing::Test
{
protected:
    // m_box is declared before m_group, so it exists when it becomes the parent here. The group is
    // destroyed first and leaves the box's child list, so the box does not try to delete a member.
    DialogsRadioGroup() : m_group(&m_box)
    {
        auto *layout = new QVBoxLayout(&m_box);
        for (const char *caption : {"Left", "Right", "Both"}) {
            auto *button = new QRadioButton(QString::fromUtf8(caption), &m_box);
            layout->addWidget(button);
            m_group.addButton(button);
            // An exclusive group also emits toggled for the button that loses its check, so one
            // change can count several times. The tests therefore compare with 0 and never with an
            // exact count.
            QObject::connect(button, &QAbstractButton::toggled, [this] { ++m_signals; });
            QObject::connect(button, &QAbstractButton::clicked, [this] { ++m_signals; });
        }
        QObject::connect(&m_group, &QButtonGroup::idToggled, [this] { ++m_signals; });
        QObject::connect(&m_group, &QButtonGroup::idClicked, [this] { ++m_signals; });
    }

    QGroupBox m_box;
    QButtonGroup m_group;
    int m_signals = 0;
};

TEST_F(DialogsRadioGroup, QuietIndexFiresNoHandler)
{
    struct Case
    {
        int index;
        int expected;
    };
    // Index 9 is cut to the last button, 2, and -5 becomes -1, which leaves no button checked. The
    // order makes each call a real change of the selection.
    const Case cases[] = {{1, 1}, {0, 0}, {9, 2}, {-5, -1}, {2, 2}, {-1, -1}};
    for (const Case &c : cases) {
        SetRadioGroupIndexQuiet(&m_group, c.index);
        EXPECT_EQ(GetRadioGroupIndex(&m_group), c.expected) << c.index;
    }
    EXPECT_EQ(m_signals, 0);
    // Qt does not let the checked button of an exclusive group be unchecked directly, so the -1
    // cases are where exclusivity could get lost. It must be on again afterwards.
    EXPECT_TRUE(m_group.exclusive());
    SetRadioGroupIndexQuiet(nullptr, 1);

    // The same change made the ordinary way reaches the handlers.
    m_group.buttons().at(1)->setChecked(true);
    EXPECT_GT(m_signals, 0);
}

TEST_F(DialogsRadioGroup, SelectByTextIsCaseSensitiveAndFallsBackToTheFirst)
{
    SelectRadioItemByText(&m_group, QStringLiteral("Both"));
    EXPECT_EQ(GetRadioGroupIndex(&m_group), 2);
    EXPECT_GT(m_signals, 0);
    // "both" differs from "Both" only in case, so it counts as not found.
    SelectRadioItemByText(&m_group, QStringLiteral("both"));
    EXPECT_EQ(GetRadioGroupIndex(&m_group), 0);
    // Moves the selection to 1 first, so that the 0 after the unknown "Up" is a real fallback and
    // not a leftover.
    SelectRadioItemByText(&m_group, QStringLiteral("Right"));
    SelectRadioItemByText(&m_group, QStringLiteral("Up"));
    EXPECT_EQ(GetRadioGroupIndex(&m_group), 0);
    QButtonGroup empty;
    SelectRadioItemByText(&empty, QStringLiteral("Up"));
    EXPECT_EQ(GetRadioGroupIndex(&empty), -1);
}

TEST_F(DialogsRadioGroup, EmptyCaptionsAreDisabled)
{
    auto *blank = new QRadioButton(&m_box);
    m_group.addButton(blank);
    DisableEmptyRadioButtons(&m_group);
    EXPECT_FALSE(blank->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_group.buttons().at(i)->isEnabled());
}

TEST(DialogsSelection, FindRadioButtonTakesTheLastOfEqualCaptions)
{
    QWidget form;
    auto *first = new QRadioButton(QStringLiteral("OD"), &form);
    auto *panel = new QWidget(&form);
    // Lies one level deeper than the first "OD", so the search has to go through nested children
    // too.
    auto *second = new QRadioButton(QStringLiteral("OD"), panel);
    new QRadioButton(QStringLiteral("OS"), &form);
    EXPECT_EQ(FindRadioButtonByCaption(&form, QStringLiteral("OD")), second);
    EXPECT_EQ(FindRadioButtonByCaption(&form, QStringLiteral("od")), nullptr);
    EXPECT_EQ(FindRadioButtonByCaption(nullptr, QStringLiteral("OD")), nullptr);
    // The destructor takes the button out of the panel's children, so the next search finds the
    // remaining "OD".
    delete second;
    EXPECT_EQ(FindRadioButtonByCaption(&form, QStringLiteral("OD")), first);
}

TEST(DialogsSelection, QuietComboIndexFiresNoHandler)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    int changes = 0;
    // Connected after addItems, because filling an empty combo box selects its first item and
    // would already count as a change.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
    QObject::connect(&combo, &QComboBox::currentTextChanged, [&] { ++changes; });
    SetComboIndexQuiet(&combo, 9);
    EXPECT_EQ(combo.currentIndex(), 2);
    SetComboIndexQuiet(&combo, -4);
    EXPECT_EQ(combo.currentIndex(), -1);
    SetComboIndexQuiet(&combo, 1);
    EXPECT_EQ(combo.currentIndex(), 1);
    SetComboIndexQuiet(nullptr, 1);
    EXPECT_EQ(changes, 0);

    SelectComboItemByText(&combo, QStringLiteral("C"));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_GT(changes, 0);
    SelectComboItemByText(&combo, QStringLiteral("c"));
    EXPECT_EQ(combo.currentIndex(), 0);
    QComboBox empty;
    SelectComboItemByText(&empty, QStringLiteral("C"));
    EXPECT_EQ(empty.currentIndex(), -1);
}

TEST(DialogsSelection, IndexHelpers)
{
    const QStringList list{QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
    EXPECT_EQ(IndexOfTextOrZero(QStringLiteral("Blue"), list), 2);
    // Unlike the selection by text above, this lookup ignores case. An unknown text gives 0, and
    // -1 is left for an empty list.
    EXPECT_EQ(IndexOfTextOrZero(QStringLiteral("green"), list), 1);
    EXPECT_EQ(IndexOfTextOrZero(QStringLiteral("Black"), list), 0);
    EXPECT_EQ(IndexOfTextOrZero(QStringLiteral("Red"), QStringList()), -1);

    struct Case
    {
        int index, count, expected;
    };
    // A negative index becomes 0 here, whereas the quiet setters turn it into -1. With a count of
    // 0 there is no valid index, hence -1.
    for (const Case &c : {Case{-3, 5, 0}, Case{0, 5, 0}, Case{4, 5, 4}, Case{7, 5, 4}, Case{2, 0, -1}})
        EXPECT_EQ(ClampIndex(c.index, c.count), c.expected) << c.index << "/" << c.count;

    QListWidget box;
    box.setSelectionMode(QAbstractItemView::MultiSelection);
    box.addItems(list);
    EXPECT_EQ(FirstSelectedIndex(&box), -1);
    // Row 2 is selected before row 1, so the expected 1 shows that the lowest row counts and not
    // the first one selected.
    box.item(2)->setSelected(true);
    box.item(1)->setSelected(true);
    EXPECT_EQ(FirstSelectedIndex(&box), 1);
    EXPECT_EQ(FirstSelectedIndex(nullptr), -1);
}

} // namespace
