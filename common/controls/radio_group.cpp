/*
 * Keeps a row of radio buttons in step with a button group, where a button's id equals its
 * position in m_buttons. Clicks travel from the group's idClicked to Clicked, while ItemIndex
 * reads the checked id back. Items are only appended or replaced as a whole, which keeps ids and
 * positions equal.
 */
#include "common/controls/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString &Title, const QStringList &Items, QWidget *Parent)
    : QGroupBox(Title, Parent), m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    for (const QString &item : Items)
        AddItem(item);
    connect(m_group, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
    // The buttons are found by the group's name and their index ("rgAvgMode_2").
    connect(this, &QObject::objectNameChanged, this, [this](const QString &Name) {
        for (size_t i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setObjectName(Name + QLatin1Char('_') + QString::number(i));
    });
}

void TRadioGroup::AddItem(const QString &Text)
{
    auto *button = new QRadioButton(Text, this);
    const int index = int(m_buttons.size());
    m_group->addButton(button, index);
    layout()->addWidget(button);
    m_buttons.push_back(button);
    // During construction the object name is still empty; those buttons get their names from the
    // objectNameChanged handler.
    if (!objectName().isEmpty()) button->setObjectName(objectName() + QLatin1Char('_') + QString::number(index));
}

void TRadioGroup::SetItems(const QStringList &Items)
{
    for (QRadioButton *button : m_buttons) {
        m_group->removeButton(button);
        delete button;
    }
    // Must be empty before AddItem runs, since the next id is taken from its size.
    m_buttons.clear();
    for (const QString &item : Items)
        AddItem(item);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int Index)
{
    const QSignalBlocker blocker(m_group);
    if (Index < 0 || Index >= Count()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the buttons are cleared.
        m_group->setExclusive(false);
        for (QRadioButton *button : m_buttons)
            button->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    m_buttons[size_t(Index)]->setChecked(true);
}
