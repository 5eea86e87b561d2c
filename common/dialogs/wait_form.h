#pragma once

#include <QDialog>

class QLabel;

// "Please Wait!": a small window on top of the others, created and shown around a long step
// and released after it; it has no button and ignores Esc.
class TfmWait : public QDialog
{
    Q_OBJECT

public:
    explicit TfmWait(QWidget *Parent = nullptr);
    ~TfmWait() override;

    // Shows the window and paints it at once, before the long step keeps the loop busy.
    void ShowNow();

    QLabel *lbWait;

protected:
    void reject() override;
};
