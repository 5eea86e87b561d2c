/*
 * Asks the user for files, folders and fonts through one replaceable chooser object. The free
 * functions SelectFolderDialog and SelectFileDialog go through FileChooser(), which follows a
 * shared pointer that starts at the Qt dialogs and that TScopedFileChooser swaps for the length of
 * a scope. The Qt chooser passes the caller's start folder through ChooserStartPath and remembers
 * the folder of an accepted file or folder choice for the next dialog. Nothing here locks the
 * pointer or the remembered folder.
 */
#include "common/files/file_chooser.h"

#include "common/config/general_data.h"
#include "common/files/path_names.h"
#include "common/files/sel_files_form.h"
#include "common/translate/translate.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QRegularExpression>

#include <algorithm>

namespace {
// The one extension of a Qt filter such as "Adobe PDF document (*.pdf)"; empty for "*.*" or more.
QString FilterExtension(const QString &Filter)
{
    // Exactly one plain extension at the end matches: "(*.pdf)" gives "pdf", while "(*)" and
    // "(*.jpg *.png)" give an empty string.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)\\)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(Filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The real dialogs. One that is given no folder opens where the last choice of this run was
// made, the first time in the default folder.
class TDialogFileChooser : public TFileChooser
{
public:
    QList<bool> SelectFiles(const QStringList &lines) override
    {
        TfmSelFiles form(QApplication::activeWindow());
        form.SetLines(lines);
        form.exec();
        return form.CheckedStates();
    }

    bool SelectFolder(const QString &title, QString &folder) override
    {
        const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, Start(folder),
                                                                 QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) return false;
        // Here the chosen folder itself is remembered; for a file, Chosen remembers the folder
        // that holds it.
        m_lastFolder = chosen;
        folder = chosen;
        return true;
    }

    QString SelectOpenFile(const QString &initialDir, const QString &qtFilter) override
    {
        return Chosen(
            QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), Start(initialDir), qtFilter));
    }

    QString SelectSaveFile(const QString &initialDir, const QString &qtFilter) override
    {
        return Chosen(
            QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), Start(initialDir), qtFilter));
    }

    QString SelectSaveFileTitled(const QString &title, const QString &initialDir, const QString &qtFilter) override
    {
        return Chosen(QFileDialog::getSaveFileName(QApplication::activeWindow(), title, Start(initialDir), qtFilter));
    }

    QString SelectSaveFileWithFilter(const QString &initialDir, const QString &qtFilter, int &FilterIndex) override
    {
        const QStringList filters = qtFilter.split(QStringLiteral(";;"));
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("SaveFileWithFilterDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        // The start path may end in a file name. "/out/report.pdf" is no folder, so the dialog
        // opens in /out with report.pdf preset.
        const QFileInfo start(Start(initialDir));
        if (start.isDir()) {
            dialog.setDirectory(start.absoluteFilePath());
        } else {
            dialog.setDirectory(start.absolutePath());
            dialog.selectFile(start.fileName());
        }
        // The dialog opens on the caller's type, and the name's extension follows the type the
        // user picks, so that the two never disagree.
        const auto follow = [&dialog](const QString &Filter) {
            const QString extension = FilterExtension(Filter);
            // An empty extension clears the suffix, so a filter such as "(*)" adds nothing to the
            // typed name.
            dialog.setDefaultSuffix(extension);
            const QString name = dialog.selectedFiles().value(0);
            // With no file selected, the dialog can report its current folder here; that must not
            // be turned into a file name.
            if (extension.isEmpty() || name.isEmpty() || QFileInfo(name).isDir()) return;
            // Only the last extension is exchanged: "a.b.txt" becomes "a.b.pdf" when the user
            // picks the PDF type.
            dialog.selectFile(QFileInfo(name).completeBaseName() + QLatin1Char('.') + extension);
        };
        // FilterIndex counts from 1; a value outside the list leaves the dialog's own first
        // choice. The signal is connected only afterwards, so the suffix of the opening filter is
        // set by hand.
        if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
            dialog.selectNameFilter(filters.at(FilterIndex - 1));
            dialog.setDefaultSuffix(FilterExtension(filters.at(FilterIndex - 1)));
        }
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        // indexOf gives -1 for a filter not in the list, which becomes 0 and is raised to 1. A
        // cancelled dialog has returned before this, leaving the caller's FilterIndex as it was.
        FilterIndex = std::max(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
        return Chosen(dialog.selectedFiles().constFirst());
    }

    bool SelectFont(QFont &Font) override
    {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, Font, QApplication::activeWindow());
        if (ok) Font = chosen;
        return ok;
    }

private:
    QString Start(const QString &initialDir) const
    {
        return ChooserStartPath(initialDir, m_lastFolder, DefaultChooserFolder());
    }

    QString Chosen(const QString &file)
    {
        // A cancelled dialog gives an empty name and must not wipe out the remembered folder.
        if (!file.isEmpty()) m_lastFolder = QFileInfo(file).absolutePath();
        return file;
    }

    QString m_lastFolder;
};

TFileChooser *&CurrentChooser()
{
    // Returned as a reference to the pointer itself, so that TScopedFileChooser can exchange it.
    static TFileChooser *current = &DialogFileChooser();
    return current;
}
} // namespace

QString TFileChooser::SelectSaveFile(const QString &, const QString &)
{
    return {};
}

QString TFileChooser::SelectSaveFileTitled(const QString &, const QString &initialDir, const QString &qtFilter)
{
    return SelectSaveFile(initialDir, qtFilter);
}

QString TFileChooser::SelectSaveFileWithFilter(const QString &initialDir, const QString &qtFilter, int &FilterIndex)
{
    // Set before the dialog is asked, so the caller gets 1 even when the answer is empty.
    FilterIndex = 1;
    return SelectSaveFile(initialDir, qtFilter);
}

bool TFileChooser::SelectFont(QFont &)
{
    return false;
}

TFileChooser &DialogFileChooser()
{
    // One object for the whole run, which is what lets the last folder carry over from one dialog
    // to the next.
    static TDialogFileChooser dialogs;
    return dialogs;
}

TFileChooser &FileChooser()
{
    return *CurrentChooser();
}

// The chooser is not owned and must outlive this scope. Nested scopes have to end in reverse
// order, since each one puts back the pointer it found.
TScopedFileChooser::TScopedFileChooser(TFileChooser &chooser) : m_previous(std::exchange(CurrentChooser(), &chooser)) {}

TScopedFileChooser::~TScopedFileChooser()
{
    CurrentChooser() = m_previous;
}

QString ChooserStartPath(const QString &InitialDir, const QString &LastFolder, const QString &BaseFolder)
{
    const QString given = NormalizeSlashes(InitialDir);
    if (QDir::isAbsolutePath(given)) return given;
    const QString folder = LastFolder.isEmpty() ? BaseFolder : LastFolder;
    // With "/srv" as the folder, "scan.pdf" gives "/srv/scan.pdf" and an empty name gives "/srv".
    return given.isEmpty() ? folder : QDir(folder).filePath(given);
}

QString DefaultChooserFolder()
{
    const QString base = GeneralData().BasePath;
    return !base.isEmpty() && QFileInfo(base).isDir() ? base : QDir::homePath();
}

bool SelectFolderDialog(QString &folder)
{
    return FileChooser().SelectFolder(TranslateText(QStringLiteral("Select directory")), folder);
}

void SelectFileDialog(const QString &initialDir, const QString &filter, QString &fileName)
{
    // The default folder is filled in here, and ChooserStartPath returns an absolute path
    // unchanged, so such a folder takes precedence over the last one used.
    const QString dir = QFileInfo(NormalizeSlashes(initialDir)).isDir() && !initialDir.isEmpty()
                            ? NormalizeSlashes(initialDir)
                            : DefaultChooserFolder();
    // fileName is overwritten even on cancel, when it becomes empty.
    fileName =
        FileChooser().SelectOpenFile(dir, ToQtFileFilter(filter.isEmpty() ? QStringLiteral("All Files|*.*") : filter));
}

QString ToQtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Texts and masks come in pairs, and a last text without a mask is dropped.
    // "PDF|*.pdf;*.ps|All|*.*" becomes "PDF (*.pdf *.ps);;All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" also means names without a dot, as on the file system the masks come from.
        for (QString &m : masks)
            if (m.trimmed() == QLatin1String("*.*")) m = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}
