#pragma once

#include <QDialog>

class QPushButton;

// "Program paused....": shown non-modally on top of all windows; the caller waits while it
// is visible. The button hides it; Esc closes it with the result OK.
class TfmPause : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPause(QWidget *parent = nullptr);
    ~TfmPause() override;

    QPushButton *Button1;

protected:
    void reject() override;

private slots:
    void Button1Click();
};
