/*
 * Turns the place the operator points at into a list of name prefixes, looks for PDFs that begin
 * with them and opens one. ShowContextHelp runs the whole chain: HelpControl, HelpKeys,
 * HelpFolders and FindHelpFile, then a selection when several files fit. In edit mode it shows the
 * keys with their results and opens nothing, which tells an author how a help file has to be
 * named.
 */
#include "common/help/context_help.h"

#include "common/config/general_data.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/files/file_list.h"
#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "common/help/help_names.h"
#include "common/help/select_help_form.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/paths/paths.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace {

// True for a name that can form a help key. An unnamed widget is left out because its key would be
// just "fmPort$_".
bool IsSystemName(const QString &name)
{
    // Qt names its inner widgets (viewports, spin-box edits) "qt_..."; they are no controls of ours.
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

QString HelpFolder(const QString &root, const QString &sub)
{
    // The lookup ignoring case comes before mkpath, so a folder spelled differently is reused and
    // not created a second time.
    const QString folder = ExistingPathIn(root, {QStringLiteral("Helpfiles"), sub});
    QDir().mkpath(folder);
    return IncludeBackslash(folder);
}

// Copies the help file over "Help.pdf" beside the program; the name of the copy, or the file
// itself when it cannot be copied, so the operator still sees the right help.
QString CopyToHelpPdf(const QString &source, const QString &programFolder)
{
    const QString programName = QFileInfo(ProgramFileName()).completeBaseName();
    const QString target = ExistingNameIn(WritableDirFor(programFolder, programName), QStringLiteral("Help.pdf"));
    // QFile::copy never overwrites, so the old copy has to go first. The read-only test is
    // separate because some systems allow a read-only file to be deleted when its folder is
    // writable.
    if (QFileInfo::exists(target) && (IsReadOnlyFile(target) || !QFile::remove(target))) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Help: %1 cannot be replaced, opening %2").arg(target, source));
        return source;
    }
    if (!QFile::copy(source, target)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Help: %1 not copied to %2").arg(source, target));
        return source;
    }
    return target;
}
} // namespace

QWidget *HelpControl(QWidget *Form)
{
    if (!Form) return nullptr;
    QWidget *window = Form->window();
    QWidget *pointed = QApplication::widgetAt(QCursor::pos());
    // A widget of another window under the pointer does not count; the keys must belong to the
    // form that asked for help.
    if (pointed && pointed->window() == window) return pointed;
    if (QWidget *active = window->focusWidget()) return active;
    return window;
}

QStringList HelpKeys(QWidget *Control)
{
    QStringList keys;
    if (!Control) return keys;
    const QString formName = Control->window()->objectName();
    // The walk ends at the window itself. A dialog's parentWidget can be the form that opened it,
    // whose names would otherwise be added under the wrong form name.
    for (QWidget *w = Control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QString name = w->objectName();
        if (!IsSystemName(name)) continue;
        // A button btnStart in a box gbRun on fmPort gives "fmPort$btnStart_", "fmPort$gbRun_" and
        // "fmPort_". The closing "_" keeps btnStart from matching files meant for btnStart2.
        keys << (w->isWindow() ? name + QLatin1Char('_') : formName + QLatin1Char('$') + name + QLatin1Char('_'));
    }
    return keys;
}

QStringList HelpFolders(const QString &ProgramFolder, const QString &BasePath, bool Veterinary)
{
    const QString variant = Veterinary ? QStringLiteral("Vet_Science") : QStringLiteral("Science");
    const QString general = QStringLiteral("General");
    const bool haveBase = !BasePath.trimmed().isEmpty();
    QStringList folders{HelpFolder(ProgramFolder, variant)};
    // Without a base folder its help folders would land in the file system's root.
    if (haveBase) folders << HelpFolder(BasePath, variant);
    // FindHelpFile stops at the first folder with a match, so both variant folders must precede
    // the general ones for specific help to win.
    folders << HelpFolder(ProgramFolder, general);
    if (haveBase) folders << HelpFolder(BasePath, general);
    return folders;
}

QList<THelpEntry> FindHelpFile(const QStringList &Keys, const QStringList &Folders, bool EditMode)
{
    // Each folder is listed once up front, since every key may have to search all of them.
    QList<QStringList> listings;
    for (const QString &folder : Folders) {
        QStringList names;
        ListFilesToStrings(folder, QStringLiteral("*.pdf"), names, false);
        listings << names;
    }

    QList<THelpEntry> entries;
    // Keys arrive innermost first; walking backwards puts the window's general help at the top of
    // the result.
    for (qsizetype k = Keys.size() - 1; k >= 0; --k) {
        const QString &key = Keys[k];
        const QString lowerKey = key.toLower();
        THelpEntry entry;
        entry.Key = key;
        // The loop ends with the first folder that sets FileName. Within a folder there is no
        // early exit, so a later match replaces an earlier one.
        for (qsizetype f = 0; f < Folders.size() && entry.FileName.isEmpty(); ++f) {
            for (const QString &name : listings[f])
                if (name.toLower().startsWith(lowerKey)) entry.FileName = name;
            if (!entry.FileName.isEmpty()) entry.Folder = IncludeBackslash(Folders[f]);
        }
        if (!entry.FileName.isEmpty()) {
            entry.Text = EditMode ? key + QStringLiteral(": ") + TranslateText(QStringLiteral("Help")) +
                                        QLatin1Char('=') + entry.FileName
                                  : entry.FileName;
        } else if (EditMode) {
            // FileName and Folder stay empty here; such an entry is only for display.
            entry.Text = key + QStringLiteral(": ") + TranslateText(QStringLiteral("No help file found."));
        } else {
            continue;
        }
        entries << entry;
    }
    return entries;
}

int SelectHelpFile(const QStringList &Entries, bool EditMode)
{
    TfmSelectHelp form(QApplication::activeWindow());
    return form.Execute(Entries, EditMode);
}

void ShowContextHelp(QWidget *Form)
{
    ShowContextHelp(Form, ProgramDir());
}

void ShowContextHelp(QWidget *Form, const QString &ProgramFolder)
{
    if (!Form) return;
    TGeneralData &gd = GeneralData();
    const QString controls = QStringLiteral("Controls");
    const bool veterinary = gd.ProgIni && gd.ProgIni->ReadBool(controls, QStringLiteral("Animals"), false);
    const QStringList folders = HelpFolders(ProgramFolder, gd.BasePath, veterinary);
    const bool editMode = gd.ProgIni && gd.ProgIni->ReadOrAddBool(controls, QStringLiteral("EditHelp"), false);

    // The pointer position is read before any dialog opens, as a dialog could cover the control.
    const QStringList keys = HelpKeys(HelpControl(Form));
    const QList<THelpEntry> entries = FindHelpFile(keys, folders, editMode);
    WriteDebugLine(kLogWorkflow, QStringLiteral("Help: keys ") + keys.join(QStringLiteral(", ")));

    QStringList texts;
    for (const THelpEntry &entry : entries)
        texts << entry.Text;
    // The index returned by the dialog is ignored in edit mode, where entries may have no file
    // behind them.
    if (editMode) {
        SelectHelpFile(texts, true);
        return;
    }
    if (entries.isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("No help files found for this context!"));
        return;
    }
    // A single match opens without asking. With several, the dialog's index refers to texts, which
    // has the same order as entries; -1 means nothing was chosen.
    int chosen = 0;
    if (entries.size() > 1) {
        chosen = SelectHelpFile(texts, false);
        if (chosen < 0 || chosen >= entries.size()) return;
    }
    const THelpEntry &entry = entries[chosen];
    // Folder already ends in a slash, so the two parts can be joined directly.
    const QString shown = CopyToHelpPdf(entry.Folder + entry.FileName, ProgramFolder);
    if (!ShellOpenExisting(Form->window(), shown))
        WriteDebugLine(kLogWorkflow, QStringLiteral("Help: %1 could not be opened").arg(shown));
}

void InstallContextHelp()
{
    // The lambda picks the overload with one argument, so the program folder is looked up at each
    // call.
    SetContextHelpHandler([](QWidget *Form) { ShowContextHelp(Form); });
}
