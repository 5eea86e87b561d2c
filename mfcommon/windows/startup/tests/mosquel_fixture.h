#pragma once

// The multifocal program started in the test process on a temporary installation (program
// folder, base folder, registry store), its boxes and modal forms answered by script. Without a
// stimulation computer the waits run on a clock that steps, so the greeting gives up at once;
// with one, our Lorvex answers on a pseudo-terminal registered as COM9.

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/log/debug_log.h"
#include "common/testkit/config_install.h"
#include "devices/testkit/lorvex_child.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/windows/acquisition/measure_form.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "mfcommon/windows/startup/main_form.h"
#include "mfcommon/windows/startup/mosquel_program.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/ui/message_dialogs.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MosquelFixture : public ConfigInstall
{
protected:
    // A system configuration with the A/D simulation and the given lines (no stimulation
    // computer without them).
    static QString SysIni(const QString &Extra = QString())
    {
        return QStringLiteral("[MeasureHW]\nADU=0\n[Controls]\nLogLevel=$0001FFFF\n") +
               (Extra.isEmpty() ? QStringLiteral("[Basics]\nStimulatorPC=0\n") : Extra);
    }

    void SetUp() override
    {
        ConfigInstall::SetUp();
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(Prog));
        SetConfigProgramFile(Prog + QStringLiteral("/Mosquel"));
        m_clockScope.emplace(m_clock);
        m_opModes = MfOpModes();
        m_switches.emplace(mfwindows::TMfSwitches{});
        m_responder.emplace([this](const TMessageRequest &Request) {
            m_boxes << Request.Text;
            for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
                if (Request.Text.startsWith(it.key())) return it.value();
            return int(mrOk);
        });
        m_runner.emplace([this](QDialog &Dialog) {
            m_forms << Dialog.objectName();
            return FormAnswer ? FormAnswer(Dialog) : int(QDialog::Rejected);
        });
        LayOutBase(SysIni());
    }

    void TearDown() override
    {
        Finish();
        m_peer.reset();
        m_runner.reset();
        m_responder.reset();
        m_switches.reset();
        SetMfOpModes(m_opModes);
        m_clockScope.reset();
        m_programDir.reset();
        ConfigInstall::TearDown();
    }

    // Starts the program with these arguments after the program name.
    mfwindows::TMosquelProgram &Launch(const QStringList &Arguments = {})
    {
        Finish();
        ResetApplicationTerminated();
        m_program = std::make_unique<mfwindows::TMosquelProgram>(Arguments);
        return *m_program;
    }
    // Ends it as the application would: the forms go in reverse order.
    void Finish() { m_program.reset(); }

    // Our stimulation computer on a pseudo-terminal named COM9, in the scan format (or the sync
    // format, for a program started with SYNCCMDS) with these further options, and the real
    // clock, so that its answers arrive within the program's waits. It keeps a transcript.
    void StartPeer(bool SyncFormat = false, const QStringList &Extra = {})
    {
        const QString link = Root + QStringLiteral("/ttyStim");
        WriteText(Root + QStringLiteral("/script.txt"), QString());
        QStringList arguments{QStringLiteral("--pty"), link, QStringLiteral("--format")};
        if (SyncFormat)
            arguments << QStringLiteral("sync") << QStringLiteral("--multifocal");
        else
            arguments << QStringLiteral("scan");
        arguments << QStringLiteral("--test") << Root + QStringLiteral("/script.txt") << QStringLiteral("--transcript")
                  << TranscriptPath() << Extra;
        m_peer = std::make_unique<TLorvexChild>(QStringLiteral(LORVEX_PROGRAM), arguments);
        ASSERT_TRUE(m_peer->WaitReady()) << m_peer->Process().readAllStandardError().toStdString();
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=1\nDefComToStim=COM9\n[SerialPorts]\nCOM9=") + link +
                          QStringLiteral("\n")));
        m_clockScope.reset();
    }

    QString TranscriptPath() const { return Root + QStringLiteral("/transcript.txt"); }

    // Boxes whose text starts with a key are answered with its value, all others with OK.
    void Answer(const QString &TextStart, int Result) { m_answers[TextStart] = Result; }
    const QStringList &Boxes() const { return m_boxes; }
    void ClearBoxes() { m_boxes.clear(); }
    // The boxes other than the greeting that gave up (and the link's offline message before it),
    // which every start without a peer shows, and the database's own boxes at its first start
    // and until a password is set.
    QStringList BoxesBesideTheGreeting() const
    {
        QStringList boxes = m_boxes;
        boxes.removeIf([](const QString &Text) {
            return Text == QLatin1String("No response from stimulator s/w!") ||
                   Text == QLatin1String("Stimulation Device or Connection not available, Offline !") ||
                   Text == QLatin1String("Image DB table created o.k.") ||
                   Text.startsWith(QLatin1String("Create INI-File for database: ")) ||
                   Text.startsWith(QLatin1String("To protect database contents"));
        });
        return boxes;
    }
    // The object names of the modal forms shown, in order.
    const QStringList &Forms() const { return m_forms; }
    // The modal result the scripted forms give; rejected without one.
    std::function<int(QDialog &)> FormAnswer;

    static QStringList LogTexts()
    {
        QStringList texts;
        for (const QString &line : DebugLog())
            // "hh:nn:ss:zzz TAG: text"
            if (line.size() >= 18 && line.mid(16, 2) == QLatin1String(": ")) texts << line.mid(18);
        return texts;
    }

    QString ProgIni(const QString &Base = QStringLiteral("varuvoro")) const
    {
        return Prog + QLatin1Char('/') + Base + QStringLiteral(".ini");
    }

    mfwindows::TfmMain &Main() const { return *m_program->Main(); }

    std::unique_ptr<mfwindows::TMosquelProgram> m_program;
    TSteppingClock m_clock{50};

private:
    std::optional<TScopedClock> m_clockScope;
    std::optional<TEnvGuard> m_programDir;
    std::optional<mfwindows::TScopedMfSwitches> m_switches;
    std::optional<TScopedMessageResponder> m_responder;
    std::optional<TScopedModalRunner> m_runner;
    std::unique_ptr<TLorvexChild> m_peer;
    uint32_t m_opModes = 0;
    QMap<QString, int> m_answers;
    QStringList m_boxes;
    QStringList m_forms;
};
