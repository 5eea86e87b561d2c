#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QPushButton;

// "Set logging level": one check box per level of the table; OK changes only the bits that
// have a box.
class TfmSelDebug : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSelDebug(QWidget *parent = nullptr);
    ~TfmSelDebug() override;

    // The mask being edited: set it before the dialog is shown, read it after OK.
    int Mask = 0;
    // The boxes in table order, made at the first show; each carries its bit as property "Tag".
    QList<QCheckBox *> CheckBoxes;

    QWidget *pnlBottom;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnClear;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void btnClearClick();
    void btnOKClick();

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();

    bool m_firstShow = false;
    QWidget *m_boxArea;
};

// Shows the level dialog modally for Mask; the edited mask, or Mask after Cancel.
int SelectLogLevel(int Mask);
