// The menu "&Help" of the analysis window and its key F1. The manuals are documents that the
// desktop opens; no text of the program ini is ever run as a command line.

#include "common/config/general_data.h"
#include "common/dialogs/program_start.h"
#include "common/dialogs/wait_cursor.h"
#include "common/files/path_names.h"
#include "common/help/context_help.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>

namespace mfwindows {

namespace {

// The built-in value of [Help] Windows; it names no document on this system.
const QString kWindowsHelpDefault = QStringLiteral("winhelp windows.hlp");

// Dereferences ProgIni on each call, so it must already point to an ini when a handler here runs.
TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

void ErrorBox(const QString &Text)
{
    MessageDlg(Text, TMsgDlgType::mtError, mbOK);
}

// The document an ini value names: an older value "start <file>" names its file; a relative
// name lies in the program folder.
QString DocumentOfValue(const QString &Value)
{
    // "start Guide.doc" loses its six-character prefix and becomes Guide.doc in the program
    // folder, while an absolute path passes unchanged. An empty value gives an empty string, which
    // OpenDocument takes as the signal to search.
    QString name = Value.trimmed();
    if (name.startsWith(QLatin1String("start "), Qt::CaseInsensitive)) name = name.mid(6).trimmed();
    if (name.isEmpty()) return QString();
    return QDir::isAbsolutePath(name) ? name : QDir(ProgramDir()).filePath(name);
}

} // namespace

// Key serves twice: as the entry in [Docs] and as the base name of the file to look for. Failures
// are reported here, so callers may ignore the result.
bool TfmAnalysis::OpenDocument(const QString &Key)
{
    const QString section = QStringLiteral("Docs");
    QString file = DocumentOfValue(Ini().ReadString(section, Key, QString()));
    if (file.isEmpty()) {
        // Used only in the error message; the search itself goes through folder.
        const QString base = GetAppDir() + QStringLiteral("docs/") + Key;
        const QString folder = ExistingNameIn(ProgramDir(), QStringLiteral("docs"));
        // The order decides: with both Manual.hlp and Manual.txt present, the .hlp is opened. The
        // isFile test keeps a directory of that name from being chosen.
        for (const char *extension : {".hlp", ".doc", ".txt"}) {
            const QString candidate = ExistingNameIn(folder, Key + QLatin1String(extension));
            if (QFileInfo(candidate).isFile()) {
                file = candidate;
                break;
            }
        }
        if (file.isEmpty()) {
            ErrorBox(TranslateText(QStringLiteral("Cannot find:") + base));
            return false;
        }
    }
    bool opened = false;
    {
        // The inner block ends the life of wait before an error box can appear.
        TWaitCursor wait;
        opened = ShellOpenExisting(this, file);
    }
    if (!opened) {
        ErrorBox(TranslateText(QStringLiteral("Cannot execute:") + file));
        return false;
    }
    // Written only after a successful open, so a failed attempt leaves the entry as it was. Next
    // time the stored path is used and the search is skipped.
    Ini().WriteString(section, Key, file);
    return true;
}

void TfmAnalysis::UsingWindows1Click(QObject *)
{
    const QString section = QStringLiteral("Help"), key = QStringLiteral("Windows");
    QString value = Ini().ReadString(section, key, QString());
    if (value.isEmpty()) {
        value = kWindowsHelpDefault;
        Ini().WriteString(section, key, value);
    }
    bool opened = false;
    // The default is never handed to the desktop; a missing entry, just filled with it, therefore
    // leads straight to the message below.
    if (value.trimmed().compare(kWindowsHelpDefault, Qt::CaseInsensitive) != 0) {
        TWaitCursor wait;
        opened = ShellOpenExisting(this, DocumentOfValue(value));
    }
    if (!opened) ErrorBox(TranslateText(QStringLiteral("Windows Manual not found!")));
}

void TfmAnalysis::Manual1Click(QObject *)
{
    OpenDocument(QStringLiteral("Manual"));
}

void TfmAnalysis::Whatsnew1Click(QObject *)
{
    OpenDocument(QStringLiteral("Whatsnew"));
}

void TfmAnalysis::Calculator1Click(QObject *)
{
    QString program;
    for (const char *name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}) {
        program = QStandardPaths::findExecutable(QLatin1String(name));
        if (!program.isEmpty()) break;
    }
    // The window takes no input while the calculator runs, and is enabled again before any error
    // box. With no program found, the && skips the launch.
    setEnabled(false);
    const bool ran = !program.isEmpty() && ExecuteProgramAndWait(program, {});
    setEnabled(true);
    if (!ran) ErrorBox(TranslateText(QStringLiteral("Calculator not found!")));
}

void TfmAnalysis::FormKeyDown(QKeyEvent *Event)
{
    // Other keys return with the event untouched; accepting F1 keeps Qt from passing it on to a
    // parent widget.
    if (Event->key() != Qt::Key_F1) return;
    Event->accept();
    ShowContextHelp(this);
}

} // namespace mfwindows
