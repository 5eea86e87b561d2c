#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QListWidget;
class QPushButton;

// "Select Files": a check list of the entries a folder copy would take, so the user can pick
// the files to copy. There is no Cancel; the checks count however the dialog is closed.
class TfmSelFiles : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSelFiles(QWidget *parent = nullptr);

    // One unchecked line per entry.
    void SetLines(const QStringList &lines);
    QList<bool> CheckedStates() const;
    void SetAllChecked(bool checked);

    QListWidget *clbFiles;
    QPushButton *btnSelAll;
    QPushButton *btnDeselAll;
    QPushButton *btnOK;

private slots:
    void btnSelAllClick();
    void btnDeselAllClick();
};
