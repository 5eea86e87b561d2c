#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace mfwindows {

// "Print menu": the dialog through which the analysis window outputs its result pages. So far
// it holds the colour choice the printouts are drawn with.
class TfmPrint : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPrint(QWidget *Parent = nullptr);
    ~TfmPrint() override;

    QCheckBox *cbColored;
    QPushButton *btnCancel;
};

} // namespace mfwindows
