#pragma once

#include <QDialog>

class QPushButton;
class QWidget;

namespace mfwindows {

// "Start selector": the first question after start when no examination is loaded. Its modal
// result is 1 (record), 6 (load) or 7 (leave the program).
class TfmDecide : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDecide(QWidget *Parent = nullptr);
    ~TfmDecide() override;

    void FormResize();

    QWidget *Panel1;
    QPushButton *btnMeasure;
    QPushButton *btnLoad;
    QPushButton *btnTerminate;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
};

} // namespace mfwindows
