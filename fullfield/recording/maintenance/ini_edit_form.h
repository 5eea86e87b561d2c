#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// A plain-text editor of one file, for the program ini when no editor of the user's is named:
// the file is written on OK only.
class TfmIniEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TfmIniEdit(QWidget *Parent = nullptr);
    ~TfmIniEdit() override;

    QPlainTextEdit *mmText;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

// Edits FileName modally (RunModal); false when it was cancelled or could not be written, and
// then the file is as it was. A missing file starts empty.
bool EditTextFileInDialog(const QString &FileName, QWidget *Parent = nullptr);
