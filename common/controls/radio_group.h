#pragma once

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

// A titled group of radio buttons with an item index, as the programs' forms use them: the
// index changes in code without a signal; a click by the operator emits Clicked.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroup(const QString &Title, const QStringList &Items, QWidget *Parent = nullptr);

    int ItemIndex() const;
    // -1 clears the choice.
    void SetItemIndex(int Index);
    int Count() const { return int(m_buttons.size()); }
    QRadioButton *Button(int Index) const { return m_buttons[size_t(Index)]; }
    void AddItem(const QString &Text);
    // Replaces every item; nothing is chosen then.
    void SetItems(const QStringList &Items);

signals:
    void Clicked(int Index);

private:
    QButtonGroup *m_group;
    std::vector<QRadioButton *> m_buttons;
};
