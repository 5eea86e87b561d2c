#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;

namespace mfwindows {

// "Edit Fixations-Text": the memo with its File and Edit menus and a last command of its own,
// shared by the fixation ticker and the result text windows. The text is the memo's lines
// joined by CR LF.
class TTextEditForm : public QDialog
{
    Q_OBJECT

public:
    ~TTextEditForm() override;

    int Execute();
    QString Text() const;
    void SetText(const QString &Text);

    QMenuBar *mMain;
    QMenu *mFile;
    QAction *mNew;
    QAction *mOpenFile;
    QAction *mSaveAsFile;
    QAction *mExit;
    QMenu *mEdit;
    QAction *mCut;
    QAction *mCopy;
    QAction *mPaste;
    QAction *mDelete;
    QAction *mSelectAll;
    QAction *mSaveToStimulator;
    QPlainTextEdit *wEdit;

protected:
    // With ShortCuts the edit commands carry Ctrl+X, Ctrl+C, Ctrl+V and Del.
    TTextEditForm(const QString &Name, const QString &LastCommand, bool ShortCuts, QWidget *Parent);

    // The open dialog's choice, empty when cancelled.
    static QString ChooseOpenFile();
    // The save dialog's choice with ".txt" added to a new name without extension.
    static QString ChooseSaveFile();

private slots:
    void mNewClick();
    void mExitClick();
    void mCutClick();
    void mCopyClick();
    void mPasteClick();
    void mDeleteClick();
    void mSelectAllClick();
};

} // namespace mfwindows
