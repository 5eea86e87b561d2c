#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The help window of the formula calculator: variables, operators, functions and examples.
class TfmCexHlp : public QDialog
{
    Q_OBJECT

public:
    explicit TfmCexHlp(QWidget *Parent = nullptr);
    ~TfmCexHlp() override;

    QLabel *lbHelp;
    QPushButton *btnOK;
};

// Shows a new formula help window modally; it is freed when closed.
void ShowFormulaHelp();
