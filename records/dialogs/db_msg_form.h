#pragma once

#include <QDialog>

class QLabel;

// "Information": the progress text of the database check, creation and reconstruction.
class TfmDBMsg : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDBMsg(QWidget *Parent = nullptr);
    ~TfmDBMsg() override;

    // Shows the window with the text and paints it at once: the work that follows holds the
    // message loop.
    void ShowMessage(const QString &Text);
    void HideMessage();

    QLabel *lbMsg;
};
