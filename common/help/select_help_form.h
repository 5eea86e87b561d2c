#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Helpfiles": lets the operator choose among the help files found for a control, or in
// help-editing mode shows which help names the control hierarchy looks for.
class TfmSelectHelp : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSelectHelp(QWidget *parent = nullptr);
    ~TfmSelectHelp() override;

    // Shown modally (RunModal): the index of the chosen entry, -1 after Cancel.
    int Execute(const QStringList &Entries, bool EditMode);

    QLabel *lbCaption;
    // The radio group: the box and its buttons (item index = place in the group).
    QGroupBox *rgSelHelp;
    QButtonGroup *rgSelHelpButtons;
    QPlainTextEdit *mmHelp;
    QPushButton *btnOK;
    bool EditMode = false;

protected:
    void showEvent(QShowEvent *event) override;
    // Esc and the close box cancel.
    void reject() override;

private slots:
    void btnOKClick();
    void rgSelHelpClick();
};
