#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the short name and description of a step to be saved as a new one.
class TfmSvStep : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSvStep(QWidget *Parent = nullptr);
    ~TfmSvStep() override;

    QLabel *lbCapNewStep;
    QLineEdit *edNewStepShort;
    QLineEdit *edNewStepDesc;
    QPushButton *btnSave;
    QPushButton *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};
