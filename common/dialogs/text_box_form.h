#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "TextBox": a read-only text with a Close button beneath (the change log of the about box).
class TfmTextBox : public QDialog
{
    Q_OBJECT

public:
    explicit TfmTextBox(QWidget *parent = nullptr);
    ~TfmTextBox() override;

    QPlainTextEdit *Memo1;
    QWidget *Panel1;
    QPushButton *Button1;

private slots:
    void Button1Click();
};

// Shows Text under the translated Caption modally; the form is freed afterwards.
void ShowTextBox(const QString &Caption, const QString &Text);
