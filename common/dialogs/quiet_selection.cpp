/*
 * Reads and sets the selection of radio groups, combo boxes and lists by index or by text. The
 * quiet setters block signals first and limit the index; the setters by text translate it, look
 * for it and fall back to item 0 with signals on. Both radio setters end in CheckRadioIndex, which
 * expects an index already in range.
 */
#include "common/dialogs/quiet_selection.h"

#include "common/translate/translate.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>

#include <memory>
#include <vector>

namespace {
// Checks the button at Index (none for -1); an exclusive group only lets go of its checked
// button while it is not exclusive.
void CheckRadioIndex(QButtonGroup *Group, int Index)
{
    const QList<QAbstractButton *> buttons = Group->buttons();
    if (Index >= 0) {
        buttons.at(Index)->setChecked(true);
        return;
    }
    const bool exclusive = Group->exclusive();
    Group->setExclusive(false);
    for (QAbstractButton *button : buttons)
        button->setChecked(false);
    Group->setExclusive(exclusive);
}

// Negative stays none, unlike in ClampIndex: with 4 items -3 gives -1 and 7 gives 3; with 0 items
// 2 gives -1.
int LimitIndex(int Index, int Count)
{
    if (Index < 0) return -1;
    return Index >= Count ? Count - 1 : Index;
}
} // namespace

int GetRadioGroupIndex(const QButtonGroup *Group)
{
    if (!Group) return -1;
    const QList<QAbstractButton *> buttons = Group->buttons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->isChecked()) return i;
    return -1;
}

void SetRadioGroupIndexQuiet(QButtonGroup *Group, int Index)
{
    if (!Group) return;
    const QList<QAbstractButton *> buttons = Group->buttons();
    const QSignalBlocker groupBlocker(Group);
    // Checking one button of an exclusive group unchecks another, which signals as well, so each
    // button is blocked until the function returns.
    std::vector<std::unique_ptr<QSignalBlocker>> buttonBlockers;
    for (QAbstractButton *button : buttons)
        buttonBlockers.push_back(std::make_unique<QSignalBlocker>(button));
    CheckRadioIndex(Group, LimitIndex(Index, int(buttons.size())));
}

void SetComboIndexQuiet(QComboBox *Combo, int Index)
{
    if (!Combo) return;
    const QSignalBlocker blocker(Combo);
    Combo->setCurrentIndex(LimitIndex(Index, Combo->count()));
}

void SelectRadioItemByText(QButtonGroup *Group, const QString &Text)
{
    if (!Group) return;
    const QList<QAbstractButton *> buttons = Group->buttons();
    if (buttons.isEmpty()) return;
    const QString wanted = TranslateText(Text);
    int index = 0;
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->text() == wanted) {
            index = i;
            break;
        }
    CheckRadioIndex(Group, index);
}

void SelectComboItemByText(QComboBox *Combo, const QString &Text)
{
    if (!Combo || Combo->count() == 0) return;
    const int found = Combo->findText(TranslateText(Text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Qt signals a change only when the index differs, so no handler runs if the item was current
    // already.
    Combo->setCurrentIndex(found >= 0 ? found : 0);
}

QRadioButton *FindRadioButtonByCaption(const QObject *Owner, const QString &Caption)
{
    if (!Owner) return nullptr;
    const QList<QRadioButton *> buttons = Owner->findChildren<QRadioButton *>();
    for (auto it = buttons.crbegin(); it != buttons.crend(); ++it)
        if ((*it)->text() == Caption) return *it;
    return nullptr;
}

// Nothing here enables a button again once it has a caption.
void DisableEmptyRadioButtons(QButtonGroup *Group)
{
    if (!Group) return;
    for (QAbstractButton *button : Group->buttons())
        if (qobject_cast<QRadioButton *>(button) && button->text().isEmpty()) button->setEnabled(false);
}

// A result of 0 may be a match or a miss: in ("A", "B"), "b" gives 1, but "a" and "x" both give 0.
int IndexOfTextOrZero(const QString &Text, const QStringList &List)
{
    if (List.isEmpty()) return -1;
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List.at(i).compare(Text, Qt::CaseInsensitive) == 0) return int(i);
    return 0;
}

int FirstSelectedIndex(const QListWidget *ListBox)
{
    if (!ListBox) return -1;
    for (int i = 0; i < ListBox->count(); ++i)
        if (ListBox->item(i)->isSelected()) return i;
    return -1;
}

// Negative goes to the first item: with 4 items -3 gives 0 and 7 gives 3.
int ClampIndex(int Index, int Count)
{
    if (Count <= 0) return -1;
    return Index < 0 ? 0 : (Index >= Count ? Count - 1 : Index);
}
