/*
 * Base test fixture that builds the whole program object inside the test process. SetUp puts the
 * environment, clock and message guards on top of ConfigInstall; Launch then creates the program,
 * and Main and About need it to exist. Message boxes wait for no user: the responder notes each
 * text in m_boxes and takes its result from m_answers. TearDown destroys the program before it
 * releases the guards the program ran under.
 */
#pragma once

// The EOG program started in the test process on a temporary installation (program folder,
// base folder, registry store), its boxes answered by script, its waits on a clock that steps.

#include "common/testkit/config_install.h"
#include "eog/main/eog_form.h"
#include "eog/startup/about_form.h"
#include "eog/startup/ocumbra_program.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/ui/message_dialogs.h"

#include <QMap>
#include <QMetaObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace eogtest {

template <class T> T *Child(const QObject &Owner, const char *Name)
{
    return Owner.findChild<T *>(QLatin1String(Name));
}

class OcumbraFixture : public ConfigInstall
{
protected:
    // A system configuration with the A/D simulation, two channels, and the given lines.
    static QString SysIni(const QString &Extra = QString())
    {
        return QStringLiteral("[MeasureHW]\nADU=0\nChannelCount=2\n[Controls]\nLogLevel=$0007FFFF\n") +
               (Extra.isEmpty() ? QStringLiteral("[Basics]\nStimulatorPC=0\n") : Extra);
    }

    void SetUp() override
    {
        ConfigInstall::SetUp();
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(Prog));
        m_clockScope.emplace(m_clock);
        // The first key in map order that begins the box text decides, so a prefix such as "Exam.
        // data not written" is enough. A box without a scripted answer returns mrOk.
        m_responder.emplace([this](const TMessageRequest &Request) {
            m_boxes << Request.Text;
            for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
                if (Request.Text.startsWith(it.key())) return it.value();
            return int(mrOk);
        });
    }

    void TearDown() override
    {
        Finish();
        m_responder.reset();
        m_clockScope.reset();
        m_programDir.reset();
        ConfigInstall::TearDown();
    }

    TOcumbraProgram &Launch()
    {
        // The old program has to be gone before the terminated flag is cleared and the next one is
        // built; this lets a test launch twice to play a restart.
        Finish();
        ResetApplicationTerminated();
        m_program = std::make_unique<TOcumbraProgram>();
        return *m_program;
    }
    void Finish() { m_program.reset(); }

    QString EogIniPath() const { return Prog + QStringLiteral("/eogctrl.ini"); }
    void Answer(const QString &TextStart, int Result) { m_answers[TextStart] = Result; }
    const QStringList &Boxes() const { return m_boxes; }
    void ClearBoxes() { m_boxes.clear(); }

    static QStringList LogTexts()
    {
        QStringList texts;
        // A line counts when ": " stands at position 16, so its text starts at 18; lines of
        // another shape are skipped.
        for (const QString &line : DebugLog())
            if (line.size() >= 18 && line.mid(16, 2) == QLatin1String(": ")) texts << line.mid(18);
        return texts;
    }

    TfmEOG &Main() const { return *m_program->Main(); }
    eog::TfmAbout &About() const { return *m_program->About(); }
    static void Invoke(QObject *Target, const char *Slot)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(Target, Slot, Qt::DirectConnection)) << Slot;
    }

    std::unique_ptr<TOcumbraProgram> m_program;
    TSteppingClock m_clock{20};

private:
    std::optional<TScopedClock> m_clockScope;
    std::optional<TEnvGuard> m_programDir;
    std::optional<TScopedMessageResponder> m_responder;
    QMap<QString, int> m_answers;
    QStringList m_boxes;
};

} // namespace eogtest
