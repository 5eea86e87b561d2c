#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace mfwindows {

// Asks after a processed recording whether to accept it (1), preview it first (4) or discard
// it (2).
class TfmMPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TfmMPreview(QWidget *Parent = nullptr);
    ~TfmMPreview() override;

    int Execute();

    // The question of the title, shown in the box too.
    QLabel *lbQuestion = nullptr;
    QPushButton *btnAccept;
    QPushButton *btnPreview;
    QPushButton *btnDiscard;

    // Closing the window any other way answers as a cancelled modal form does: Discard.
    void reject() override;

private slots:
    void btnAcceptClick();
    void btnPreviewClick();
    void btnDiscardClick();

protected:
    void changeEvent(QEvent *Event) override;

private:
    void FormCreate();
    void FitQuestion();
};

} // namespace mfwindows
