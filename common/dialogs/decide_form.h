#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class QPushButton;

// "Please decide": two lines of text and up to three answers (OK, Retry, Cancel).
class TfmDecide : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDecide(QWidget *parent = nullptr);
    ~TfmDecide() override;

    // Hides Retry; OK moves into its place.
    void HideRetry();
    // Gives the three buttons one width that fits the widest caption, so the places stay.
    void ArrangeButtons();

    QLabel *lbTxt1;
    QLabel *lbTxt2;
    QPushButton *btnOK;
    QPushButton *btnRetry;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    // Esc and the close box answer Cancel.
    void reject() override;

private slots:
    void btnOKClick();
    void btnRetryClick();
    void btnCancelClick();

private:
    QGridLayout *m_grid;
};

// Shows TfmDecide modally with the translated texts; the caption only when Caption is not
// empty, no Retry button when RetryText is empty. mrOk (1), mrRetry (4) or mrCancel (2).
int DecideDialog(const QString &Caption, const QString &Line1, const QString &Line2, const QString &OkText,
                 const QString &RetryText, const QString &CancelText);
