#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

// Chooses the favourite slot of a program: "off" or 1..30.
class TfmSelFav : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kFavourites = 30;

    explicit TfmSelFav(QWidget *Parent = nullptr);
    ~TfmSelFav() override;

    // 0 is "off", 1..30 the favourites; -1 none selected.
    int ItemIndex() const;
    void SetItemIndex(int Index);

    QGroupBox *rgFav;
    QButtonGroup *rgFavButtons;
    QPushButton *btnOK;
};
