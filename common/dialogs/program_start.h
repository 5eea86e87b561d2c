#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QUrl;
class QWidget;

// The program's folder with a trailing "/".
QString GetAppDir();

// Opens a file or address with its associated program (QDesktopServices); true when the
// desktop reports success. Tests install their own opener instead.
using TShellOpener = std::function<bool(const QUrl &)>;

class TScopedShellOpener
{
public:
    explicit TScopedShellOpener(TShellOpener opener);
    ~TScopedShellOpener();
    TScopedShellOpener(const TScopedShellOpener &) = delete;
    TScopedShellOpener &operator=(const TScopedShellOpener &) = delete;

private:
    TShellOpener m_previous;
};

// The URL that ShellOpen opens for Target: an address with a scheme ("https:", "mailto:")
// as it stands, "www." addresses over http, anything else as a local file.
QUrl ShellTargetUrl(const QString &Target);
// Opens Target, a file or an address; Window is kept for the callers' sake and not needed.
bool ShellOpen(QWidget *Window, const QString &Target);
// ShellOpen for a file that exists; false without trying when it does not.
bool ShellOpenExisting(QWidget *Window, const QString &FileName);

// Starts the program of CommandLine, split into program and arguments as a shell would
// split them but without any shell, and waits for its end while processing messages.
// Environment ("NAME=value" entries) replaces the inherited one unless empty; an empty
// WorkingFolder keeps the current one. False when the program cannot be started or is killed
// by a signal (no exit code to read); true when it ended, whatever its exit code, which goes
// to ExitCode when given.
[[nodiscard]] bool ExecuteAndWait(const QString &CommandLine, const QStringList &Environment = QStringList(),
                                  const QString &WorkingFolder = QString(), int *ExitCode = nullptr);

// The same for a program and its arguments as they stand, none of them split.
[[nodiscard]] bool ExecuteProgramAndWait(const QString &Program, const QStringList &Arguments,
                                         const QStringList &Environment = QStringList(),
                                         const QString &WorkingFolder = QString(), int *ExitCode = nullptr);

// True when the default printer (of the printer catalogue in force) answers with a page.
bool IsPrinterReady();
