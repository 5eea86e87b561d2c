#pragma once

#include "common/ini/ini_file.h"
#include "devices/testkit/lorvex_child.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "platform/testkit/files.h"
#include "platform/testkit/wait_until.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

// The main window against our stimulation computer in test mode on a pseudo-terminal named COM9.
class VantrelLink : public VantrelFixture
{
protected:
    QString Link() const { return Root + QStringLiteral("/ttyStim"); }
    QString TranscriptPath() const { return Root + QStringLiteral("/transcript.txt"); }

    // Lays out the configuration for the format and starts the stimulation computer with Script.
    void StartStimulator(bool Sync, const QByteArray &Script)
    {
        StartStimulatorOn(SysIni(QStringLiteral("[Basics]\nStimulatorPC=1\nDefComToStim=COM9\n") +
                                 (Sync ? QStringLiteral("SyncVersion=1\n") : QString()) +
                                 QStringLiteral("[SerialPorts]\nCOM9=") + Link() + QLatin1Char('\n')),
                          Script);
    }
    // The same with a system configuration of the test's own (its COM9 is Link()).
    void StartStimulatorOn(const QString &SystemIni, const QByteArray &Script)
    {
        LayOutBase(SystemIni);
        const QString script = Root + QStringLiteral("/script.txt");
        WriteBytes(script, Script);
        m_lorvex = std::make_unique<TLorvexChild>(
            QStringLiteral(LORVEX_PROGRAM), QStringList{QStringLiteral("--pty"), Link(), QStringLiteral("--test"),
                                                        script, QStringLiteral("--transcript"), TranscriptPath()});
        ASSERT_TRUE(m_lorvex->WaitReady()) << m_lorvex->Process().readAllStandardError().toStdString();
    }

    // The frames the stimulation computer got, as its transcript lists them: " in <format> ...".
    QStringList Received() const
    {
        QFile file(TranscriptPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (const qsizetype at = line.indexOf(QLatin1String(" in ")); at >= 0) lines << line.mid(at + 4);
        return lines;
    }
    bool WaitReceived(const QString &Start)
    {
        return WaitUntil(
            [&] { return !Received().filter(QRegularExpression(u'^' + QRegularExpression::escape(Start))).isEmpty(); });
    }

    QStringList StateChanges() const { return LogTexts().filter(QStringLiteral("Change status to ")); }

    QString ProgIniValue(const QString &Section, const QString &Key) const
    {
        return TIniFile(ProgIniPath()).ReadString(Section, Key, QStringLiteral("<none>"));
    }

    void TearDown() override
    {
        Finish();
        m_lorvex.reset();
        VantrelFixture::TearDown();
    }

    std::unique_ptr<TLorvexChild> m_lorvex;
};
