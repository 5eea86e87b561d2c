#include "common/dialogs/program_start.h"

#include "common/dialogs/printer_catalogue.h"
#include "platform/paths/paths.h"
#include "platform/wait/wait.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace {
// How long one wait for the started program lasts before its state is looked at again.
constexpr int kPollMs = 500;

TShellOpener &CurrentOpener()
{
    static TShellOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}
} // namespace

QString GetAppDir()
{
    return ProgramDir() + QLatin1Char('/');
}

TScopedShellOpener::TScopedShellOpener(TShellOpener opener)
    : m_previous(std::exchange(CurrentOpener(), std::move(opener)))
{
}

TScopedShellOpener::~TScopedShellOpener()
{
    CurrentOpener() = std::move(m_previous);
}

QUrl ShellTargetUrl(const QString &Target)
{
    // Two letters at least, so that a drive letter carried over in a path is no scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QString target = Target.trimmed();
    if (scheme.match(target).hasMatch()) return QUrl(target);
    if (target.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) return QUrl(QStringLiteral("http://") + target);
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

bool ShellOpen(QWidget *, const QString &Target)
{
    if (Target.trimmed().isEmpty()) return false;
    return CurrentOpener()(ShellTargetUrl(Target));
}

bool ShellOpenExisting(QWidget *Window, const QString &FileName)
{
    if (FileName.isEmpty() || !QFileInfo::exists(FileName)) return false;
    return ShellOpen(Window, FileName);
}

bool ExecuteAndWait(const QString &CommandLine, const QStringList &Environment, const QString &WorkingFolder,
                    int *ExitCode)
{
    const QStringList parts = QProcess::splitCommand(CommandLine);
    if (parts.isEmpty()) return false;
    return ExecuteProgramAndWait(parts.first(), parts.mid(1), Environment, WorkingFolder, ExitCode);
}

bool ExecuteProgramAndWait(const QString &Program, const QStringList &Arguments, const QStringList &Environment,
                           const QString &WorkingFolder, int *ExitCode)
{
    if (Program.isEmpty()) return false;
    QProcess process;
    process.setProgram(Program);
    process.setArguments(Arguments);
    if (!Environment.isEmpty()) process.setEnvironment(Environment);
    if (!WorkingFolder.isEmpty()) process.setWorkingDirectory(WorkingFolder);
    // The program talks to the terminal of ours, as a started program does; nothing is
    // collected here, and it reads no input that nobody would give.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) return false;
    const auto ended = [&process] { return process.state() == QProcess::NotRunning; };
    while (!ended())
        WaitProcessingMessages(kPollMs, ended);
    if (process.exitStatus() != QProcess::NormalExit) return false;
    if (ExitCode) *ExitCode = process.exitCode();
    return true;
}

bool IsPrinterReady()
{
    const QString name = Printers().DefaultName();
    return !name.isEmpty() && Printers().Ready(name);
}
