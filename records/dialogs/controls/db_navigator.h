#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

class QToolButton;
class TDataSource;

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbDelete, nbCancel };

// Data-aware navigator bar: the buttons it was made with, each moving the data source's
// cursor, enabled as the cursor allows.
class TDBNavigator : public QWidget
{
    Q_OBJECT

public:
    TDBNavigator(const QList<TNavigateBtn> &Buttons, QWidget *Parent = nullptr);
    ~TDBNavigator() override;

    void SetDataSource(TDataSource *Source);
    TDataSource *DataSource() const;
    // The hints of the buttons, in the order they were given.
    void SetHints(const QStringList &Hints);
    // nullptr for a button the bar does not show.
    QToolButton *Button(TNavigateBtn Button) const;
    // What the button does, also for one the bar does not show.
    void BtnClick(TNavigateBtn Button);

private:
    class TLink;
    void UpdateButtons();
    std::unique_ptr<TLink> m_link;
    QList<TNavigateBtn> m_kinds;
    QList<QToolButton *> m_buttons;
};
