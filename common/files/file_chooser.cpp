#include "common/files/file_chooser.h"

#include "common/files/path_names.h"
#include "common/files/sel_files_form.h"
#include "common/translate/translate.h"
#include "platform/paths/paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>

#include <algorithm>

namespace {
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
        const QString chosen =
            QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder, QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) return false;
        folder = chosen;
        return true;
    }

    QString SelectOpenFile(const QString &initialDir, const QString &qtFilter) override
    {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), initialDir, qtFilter);
    }

    QString SelectSaveFile(const QString &initialDir, const QString &qtFilter) override
    {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), initialDir, qtFilter);
    }

    QString SelectSaveFileTitled(const QString &title, const QString &initialDir, const QString &qtFilter) override
    {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, initialDir, qtFilter);
    }

    QString SelectSaveFileWithFilter(const QString &initialDir, const QString &qtFilter, int &FilterIndex) override
    {
        QString selected;
        const QString file =
            QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), initialDir, qtFilter, &selected);
        FilterIndex = std::max(1, int(qtFilter.split(QStringLiteral(";;")).indexOf(selected)) + 1);
        return file;
    }

    bool SelectFont(QFont &Font) override
    {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, Font, QApplication::activeWindow());
        if (ok) Font = chosen;
        return ok;
    }
};

TFileChooser *&CurrentChooser()
{
    static TDialogFileChooser dialogs;
    static TFileChooser *current = &dialogs;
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
    FilterIndex = 1;
    return SelectSaveFile(initialDir, qtFilter);
}

bool TFileChooser::SelectFont(QFont &)
{
    return false;
}

TFileChooser &FileChooser()
{
    return *CurrentChooser();
}

TScopedFileChooser::TScopedFileChooser(TFileChooser &chooser) : m_previous(std::exchange(CurrentChooser(), &chooser)) {}

TScopedFileChooser::~TScopedFileChooser()
{
    CurrentChooser() = m_previous;
}

bool SelectFolderDialog(QString &folder)
{
    return FileChooser().SelectFolder(TranslateText(QStringLiteral("Select directory")), folder);
}

void SelectFileDialog(const QString &initialDir, const QString &filter, QString &fileName)
{
    const QString dir = QFileInfo(NormalizeSlashes(initialDir)).isDir() && !initialDir.isEmpty()
                            ? NormalizeSlashes(initialDir)
                            : ProgramDir();
    fileName =
        FileChooser().SelectOpenFile(dir, ToQtFileFilter(filter.isEmpty() ? QStringLiteral("All Files|*.*") : filter));
}

QString ToQtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // "*.*" also means names without a dot, as on the file system the masks come from.
        for (QString &m : masks)
            if (m.trimmed() == QLatin1String("*.*")) m = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}
