#pragma once

// The full-field program started in the test process on a temporary installation (program
// folder, base folder, registry store), its boxes answered by script, its waits on a clock that
// steps.

#include "common/testkit/config_install.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/startup/main_form.h"
#include "fullfield/recording/startup/vantrel_program.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/ui/message_dialogs.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <optional>

// A control of a window by its object name; null when it has none of that name and type.
template <class T> T *Child(const QObject &Owner, const char *Name)
{
    return Owner.findChild<T *>(QLatin1String(Name));
}
template <class T> T *Child(const QObject &Owner, const QString &Name)
{
    return Owner.findChild<T *>(Name);
}

class VantrelFixture : public ConfigInstall
{
protected:
    // A system configuration with the A/D simulation, a database folder, and the given lines.
    static QString SysIni(const QString &Extra = QString());

    void SetUp() override;
    void TearDown() override;

    // Starts the program with these arguments after the program name.
    TVantrelProgram &Launch(const QStringList &Arguments = {});
    // Ends it as the application would: the forms go in reverse order.
    void Finish();

    // Boxes whose text starts with a key are answered with its value, all others with OK.
    void Answer(const QString &TextStart, int Result) { m_answers[TextStart] = Result; }
    const QStringList &Boxes() const { return m_boxes; }
    void ClearBoxes() { m_boxes.clear(); }
    // The log lines' texts without time and level tag.
    static QStringList LogTexts();

    TfmPort &Port() const { return *m_program->Port(); }
    TfmMain &Main() const { return *m_program->Main(); }
    // Runs a private slot of the main window, as its timer or the system would.
    static void Invoke(QObject *Target, const char *Slot);

    std::unique_ptr<TVantrelProgram> m_program;
    TSteppingClock m_clock{20};

private:
    std::optional<TScopedClock> m_clockScope;
    std::optional<TEnvGuard> m_programDir;
    std::optional<TScopedMessageResponder> m_responder;
    QMap<QString, int> m_answers;
    QStringList m_boxes;
};
