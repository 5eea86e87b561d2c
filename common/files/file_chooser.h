#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QFont;

// The dialogs that the file routines open to ask for a choice. They are reached through this
// interface so that tests can script the answers without showing a window.
class TFileChooser
{
public:
    virtual ~TFileChooser() = default;
    // Shows the lines unchecked (TfmSelFiles) and returns the checked state of each line.
    virtual QList<bool> SelectFiles(const QStringList &lines) = 0;
    // A folder browser opening at folder; true with the chosen folder on OK.
    virtual bool SelectFolder(const QString &title, QString &folder) = 0;
    // An open-file dialog; the chosen file, or empty.
    virtual QString SelectOpenFile(const QString &initialDir, const QString &qtFilter) = 0;
    // A save-file dialog; the chosen file, or empty. Choosers that do not offer one answer
    // as a cancelled dialog does.
    virtual QString SelectSaveFile(const QString &initialDir, const QString &qtFilter);
    // The same dialog with a title of its own. Choosers that show no title answer as
    // SelectSaveFile does.
    virtual QString SelectSaveFileTitled(const QString &title, const QString &initialDir, const QString &qtFilter);
    // A save-file dialog that also tells which filter was chosen (FilterIndex, 1-based, as the
    // filters stand in qtFilter); initialDir may name a file to preset. The chosen file, or empty.
    // Choosers without it answer SelectSaveFile with the first filter.
    virtual QString SelectSaveFileWithFilter(const QString &initialDir, const QString &qtFilter, int &FilterIndex);
    // A font dialog opening at Font (name and size, no style); true with the chosen font on OK.
    // Choosers that do not offer one answer as a cancelled dialog does.
    virtual bool SelectFont(QFont &Font);
};

// The dialogs in force: the real ones unless a TScopedFileChooser installed others.
TFileChooser &FileChooser();
// The real dialogs, for a test that looks at the dialog a user meets.
TFileChooser &DialogFileChooser();

class TScopedFileChooser
{
public:
    explicit TScopedFileChooser(TFileChooser &chooser);
    ~TScopedFileChooser();
    TScopedFileChooser(const TScopedFileChooser &) = delete;
    TScopedFileChooser &operator=(const TScopedFileChooser &) = delete;

private:
    TFileChooser *m_previous;
};

// Where a file dialog opens: InitialDir when it is absolute (a folder, or a file in one); else
// (empty, or a bare file name) in LastFolder, the folder of the last choice of this run, or the
// first time in BaseFolder, with the bare name kept.
[[nodiscard]] QString ChooserStartPath(const QString &InitialDir, const QString &LastFolder, const QString &BaseFolder);
// The folder a file dialog opens in when its caller names none: the installation's base
// folder when it exists, else the user's home folder; never the program's folder (which an
// installed program cannot write) nor the working folder.
[[nodiscard]] QString DefaultChooserFolder();

// The shell's folder browser titled "Select directory"; on OK folder becomes the chosen path.
[[nodiscard]] bool SelectFolderDialog(QString &folder);
// An open-file dialog in initialDir when it exists, else in DefaultChooserFolder(), with the
// filter in the "Text|mask|Text|mask" form or "All Files|*.*"; empty unless a file was chosen.
void SelectFileDialog(const QString &initialDir, const QString &filter, QString &fileName);
// "All Files|*.*" as a Qt name filter: "All Files (*)".
QString ToQtFileFilter(const QString &filter);
