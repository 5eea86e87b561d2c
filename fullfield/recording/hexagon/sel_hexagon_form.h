#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class TCombView;
class TPortData;
class TTestSet;

// "Select Target Hexagon": the flashing hexagon (right button) and the fixation hexagon (other
// buttons) of a focal-spot step, picked on its hexagon field and written into the record's
// current step at once.
class TfmSelHexagon : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSelHexagon(QWidget *Parent = nullptr);
    ~TfmSelHexagon() override;

    // What the main window must send again: the spot at once when idle, the fixation with the
    // next programming.
    std::function<void()> OnSpotChanged;
    std::function<void()> OnFixationChanged;

    TCombView *cvHexa;
    QLabel *lbFixCaption;
    QLabel *lbFix;
    QLabel *lbSpotCaption;
    QLabel *lbSpot;

    // Shows the current step of Record, which stays the one edited.
    void ShowForExam(TPortData &Record);
    void cvHexaCombClick(Qt::MouseButton Button, int Comb);
    void UpdateLabels();

private:
    void FormCreate();
    void FormDestroy();
    TTestSet *Step() const;

    TPortData *m_record = nullptr;
};
