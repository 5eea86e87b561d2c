#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The context help (F1) of the forms: help PDFs are named after the control hierarchy under
// the mouse pointer ("fmPort$btnStart_Start a recording.pdf"), found in the help folders, and
// the chosen one is copied to "Help.pdf" beside the program and opened.

// One result of the search for one help key.
struct THelpEntry
{
    QString Key;
    // What the selection dialog gets: the file name, or in edit mode the key and its result.
    QString Text;
    // Empty when no file was found for the key.
    QString FileName;
    // The help folder of the file, with a trailing "/".
    QString Folder;
};

// The control the help is for: the one under the mouse pointer when it lies in Form's window,
// else the window's active control, else the window itself.
QWidget *HelpControl(QWidget *Form);
// Form name, "$", control name and "_" for every named control from Control up to its window,
// innermost first, then the window's name and "_". Qt's own inner widgets carry no keys.
QStringList HelpKeys(QWidget *Control);
// The four help folders in search order, each with a trailing "/": the variant folder
// ("Science", "Vet_Science") beside the program and in the base folder, then "General" in
// both. Existing folders are found whatever the case of their names; missing ones are
// created. Without a base folder only the program's two are given.
QStringList HelpFolders(const QString &ProgramFolder, const QString &BasePath, bool Veterinary);
// The entries for the keys, from the window's key to the innermost control's. A key matches
// the PDF names that begin with it (ignoring case); the first folder with a match gives the
// last matching name. Keys without a file give an entry only in edit mode.
QList<THelpEntry> FindHelpFile(const QStringList &Keys, const QStringList &Folders, bool EditMode);
// Shows TfmSelectHelp with the entries' texts; the chosen index or -1.
int SelectHelpFile(const QStringList &Entries, bool EditMode);

// The F1 handler of the forms, with the program folder of the running program.
void ShowContextHelp(QWidget *Form);
// The same for a given program folder (the help folders and "Help.pdf" beside it).
void ShowContextHelp(QWidget *Form, const QString &ProgramFolder);

// Makes ShowContextHelp the F1 handler of the shared forms; called once at program start.
void InstallContextHelp();
