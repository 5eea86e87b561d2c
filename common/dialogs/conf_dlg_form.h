#pragma once

#include <QDialog>
#include <QPoint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

// "Information": a text, an optional edit and OK, on top of all windows. Shown as an
// information window (edit hidden) it puts the mouse pointer onto OK while it is active and
// gives it back when it hides.
class TfmConfDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TfmConfDlg(QWidget *parent = nullptr);
    ~TfmConfDlg() override;

    QLabel *lbInfoTxt;
    QLineEdit *edText;
    QPushButton *btnOK;

    // Where the window goes when it is shown or activated; PosX < 0 leaves it centred.
    int PosX = -1;
    int PosY = -1;
    // The mouse pointer's position when the window was activated last.
    QPoint MousePos{-1, -1};

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void FormActivate();
    void FormHide();

private:
    void Place();

    bool m_pointerMoved = false;
};

// The translated Text in the label, the edit hidden, at (X, Y) when X >= 0. Modal: shown
// until OK. Otherwise shown without OK, 80 pixels high, and left open. The caller frees it.
std::unique_ptr<TfmConfDlg> ShowInfoDialog(const QString &Text, int X, int Y, bool Modal);
// ShowInfoDialog, not modal.
std::unique_ptr<TfmConfDlg> ShowInfoWindow(const QString &Text, int X, int Y);
// ShowInfoDialog, modal, and freed afterwards (the multifocal programs' form of it).
void ShowInfoDialogModal(const QString &Text, int X, int Y);
