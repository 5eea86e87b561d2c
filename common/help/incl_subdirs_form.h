#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// "Mark subdirectories to include": a check list of the sub-folders of a folder.
class TfmInclSubdirs : public QDialog
{
    Q_OBJECT

public:
    explicit TfmInclSubdirs(QWidget *parent = nullptr);
    ~TfmInclSubdirs() override;

    QListWidget *cbDirs;
    // "Execute" closes with OK.
    QPushButton *Button1;
    QPushButton *Button2;

private slots:
    void Button1Click();
    void Button2Click();
};

// Writes whether the sub-folders of Folder are included to its include.ini and, when they
// are, lets the operator mark them; "Execute" stores the marked ones under include/1..n.
void SelectIncludedSubdirs(const QString &Folder, bool Use);
// Use := controls/usesubdirs of the folder's include.ini; when set, the included sub-folders
// as full paths with a trailing "/", in their order.
QStringList ReadIncludedSubdirs(const QString &Folder, bool &Use);
