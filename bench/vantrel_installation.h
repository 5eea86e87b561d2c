#pragma once

// A temporary installation of the full-field program for its benchmarks: program folder with
// the delivered programs, base folder with a system configuration of the A/D simulation and no
// stimulation computer, registry store and per-user folders, all in one temporary folder; the
// program's boxes answered with OK or Yes, its choice forms through a runner of the bench's own,
// its waits on a clock that steps a second per look. Offscreen on a 1280 x 1024 screen.

#include "bench/bench_application.h"

#include "common/config/app_terminate.h"
#include "common/config/base_paths.h"
#include "common/dialogs/modal_runner.h"
#include "common/log/debug_log.h"
#include "fullfield/recording/core/program_switches.h"
#include "mfcommon/display/calc/calc_library.h"
#include "platform/clock/clock.h"
#include "platform/registry/registry.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/ui/message_dialogs.h"
#include "records/passwd/pwd_dlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Offscreen with a screen the program accepts (the offscreen platform's own is 800 x 800).
inline void EnsureVantrelApplication()
{
    static QTemporaryFile screen;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screen.open()) {
        screen.write(R"({"screens": [{"name": "Bench", "x": 0, "y": 0, "width": 1280, "height": 1024,
"logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screen.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    }
    EnsureApplication();
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
}

// Processes events until Done holds, for at most TimeoutMs; Done as it stands then.
inline bool ProcessEventsUntil(const std::function<bool()> &Done, int TimeoutMs = 10000)
{
    const QDeadlineTimer deadline(TimeoutMs);
    while (!Done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

class TVantrelInstallation
{
public:
    // SystemLines: what the system configuration holds beside the A/D simulation.
    explicit TVantrelInstallation(const QString &SystemLines = QString())
    {
        EnsureVantrelApplication();
        Attach(m_dir.path());
        Create(SystemLines);
    }

    // The installation another process of the bench made in Root, as it left it.
    struct TExisting
    {
        QString Root;
    };
    explicit TVantrelInstallation(const TExisting &Existing)
    {
        EnsureVantrelApplication();
        Attach(Existing.Root);
    }

    TVantrelInstallation(const TVantrelInstallation &) = delete;
    TVantrelInstallation &operator=(const TVantrelInstallation &) = delete;

    // The folder of the program files, with a trailing "/".
    QString Programs() const { return Prog + QStringLiteral("/PROGRAMS/"); }
    // The folder that holds the whole installation.
    QString Root() const { return m_root; }

    // What one start leaves for the next in the process, as a new process would have it.
    void Reset()
    {
        Boxes.clear();
        ResetApplicationTerminated();
        ResetDebugLog();
        ProgramSwitches() = TProgramSwitches();
    }

    std::string BoxTexts() const { return Boxes.join(QStringLiteral(" | ")).toStdString(); }

    QString Prog;
    // Empty when the installation is complete, else what is missing.
    std::string Error;
    QStringList Boxes;
    // Answers the forms that ask for a choice; unset, they are rejected.
    TModalRunner Forms;
    TSteppingClock Clock{1000};

private:
    // Points the program's folders, registry store and settings into Root.
    void Attach(const QString &Root)
    {
        m_root = Root;
        const QString root = Root;
        Prog = root + QStringLiteral("/prog");
        m_registry.emplace(root + QStringLiteral("/registry"));
        m_env.emplace_back(std::make_unique<TEnvGuard>("XDG_CONFIG_HOME", QFile::encodeName(root + "/config")));
        m_env.emplace_back(std::make_unique<TEnvGuard>("XDG_DATA_HOME", QFile::encodeName(root + "/data")));
        m_env.emplace_back(std::make_unique<TEnvGuard>("OSTREL_PROGRAM_DIR", QFile::encodeName(Prog)));
        SetConfigProgramFile(Prog + QStringLiteral("/Vantrel"));
        SetBasePathCandidates(root + QStringLiteral("/srv/siro"), root + QStringLiteral("/home/siro"));
    }

    // Lays out the program folder, the base folder and the registry store of a new installation.
    void Create(const QString &SystemLines)
    {
        const QString base = m_root + QStringLiteral("/base");
        QDir().mkpath(base);
        QDir().mkpath(Programs());
        const QDir delivered(QStringLiteral(DELIVERED_PROGRAMS_DIR));
        for (const QString &name : delivered.entryList(QDir::Files))
            if (!QFile::copy(delivered.filePath(name), Programs() + name))
                Error = "the delivered programs could not be copied";
        TRegistry machine(TRegistryRoot::HKEY_LOCAL_MACHINE);
        if (!machine.OpenKey(QStringLiteral("Software\\Ostrel\\DUREdeduro"), true) ||
            !machine.WriteString(QStringLiteral("RootPath"), base))
            Error = "the registry store could not be written";
        // The demo's logging of device control and workflow.
        WriteText(base + QStringLiteral("/diroduro.ini"),
                  QStringLiteral("[MeasureHW]\r\nADU=0\r\n") + SystemLines +
                      QStringLiteral("[Basics]\r\nStimulatorPC=0\r\n[Controls]\r\nLogLevel=$00009010\r\n"));
        // The database protection off, as the demo has it, so no start asks for a password.
        TPwdDlg password;
        password.RegKey = QString::fromLatin1(kPasswordRegKey);
        password.RegVal = QString::fromLatin1(kPasswordRegVal);
        LoadPasswordSettings(password);
        password.LoadState();
        if (password.State == pwNone && !password.WriteStoredPassword(password.ClearPassword()))
            Error = "the database password could not be switched off";
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::optional<TScopedRegistryDir> m_registry;
    std::vector<std::unique_ptr<TEnvGuard>> m_env;
    const TCalculationLibraryScope m_calculations;
    const TScopedMessageResponder m_responder{[this](const TMessageRequest &Request) {
        Boxes << Request.Text;
        return (Request.Buttons & mbYes) != 0 ? int(mrYes) : int(mrOk);
    }};
    const TScopedModalRunner m_forms{[this](QDialog &Dialog) {
        Boxes << Dialog.objectName();
        return Forms ? Forms(Dialog) : int(QDialog::Rejected);
    }};
};
