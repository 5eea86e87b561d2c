/*
 * Sets up a process in which the program can be started, and undoes it afterwards. SetUp redirects
 * the program folder, clock and message boxes and resets the global switches and trigger source.
 * Launch then creates the program, and TearDown ends it before taking those replacements away.
 */
#include "fullfield/recording/tests/vantrel_fixture.h"

#include "common/log/debug_log.h"

#include <QMetaObject>

QString VantrelFixture::SysIni(const QString &Extra)
{
    // Every log level the window writes.
    return QStringLiteral("[MeasureHW]\nADU=0\nChannelCount=2\n[Controls]\nLogLevel=$0001FFFF\n") +
           (Extra.isEmpty() ? QStringLiteral("[Basics]\nStimulatorPC=0\n") : Extra);
}

void VantrelFixture::SetUp()
{
    ConfigInstall::SetUp();
    m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(Prog));
    m_clockScope.emplace(m_clock);
    m_responder.emplace([this](const TMessageRequest &Request) {
        m_boxes << Request.Text;
        // The map is sorted by key, so the first match is the shortest: with answers for "Save"
        // and "Save as", a box "Save as file" gets the one for "Save".
        for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
            if (Request.Text.startsWith(it.key())) return it.value();
        return int(mrOk);
    });
    ProgramSwitches() = TProgramSwitches();
    // A start chooses the trigger source for the whole process; every test starts without one.
    GTriggerSource() = 0;
}

void VantrelFixture::TearDown()
{
    Finish();
    m_responder.reset();
    m_clockScope.reset();
    m_programDir.reset();
    ProgramSwitches() = TProgramSwitches();
    GTriggerSource() = 0;
    ConfigInstall::TearDown();
}

TVantrelProgram &VantrelFixture::Launch(const QStringList &Arguments)
{
    // Ends a program still running first, so two never exist at once.
    Finish();
    ResetApplicationTerminated();
    m_program = std::make_unique<TVantrelProgram>(Arguments);
    return *m_program;
}

void VantrelFixture::Finish()
{
    m_program.reset();
}

QStringList VantrelFixture::LogTexts()
{
    QStringList texts;
    for (const QString &line : DebugLog())
        // "hh:nn:ss:zzz TAG: text"
        if (line.size() >= 18 && line.mid(16, 2) == QLatin1String(": ")) texts << line.mid(18);
    return texts;
}

void VantrelFixture::Invoke(QObject *Target, const char *Slot)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(Target, Slot, Qt::DirectConnection)) << Slot;
}
