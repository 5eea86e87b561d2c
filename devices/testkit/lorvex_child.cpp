/*
 * Starts a program, gathers its standard output and stops it on destruction, by terminate first
 * and by kill after 5 s.
 */
#include "devices/testkit/lorvex_child.h"

#include "platform/testkit/child_process.h"
#include "platform/testkit/wait_until.h"

TLorvexChild::TLorvexChild(const QString &Program, const QStringList &Arguments)
{
    EndWithTest(m_process);
    m_process.start(Program, Arguments);
}

TLorvexChild::~TLorvexChild()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool TLorvexChild::WaitReady()
{
    // An early exit ends the wait too, so the text decides: a program that printed the line and
    // then quit still counts.
    return WaitUntil([this] { return Output().contains("ready\n") || m_process.state() == QProcess::NotRunning; },
                     kStartMs) &&
           Output().contains("ready\n");
}

QByteArray TLorvexChild::Output()
{
    // Reading drains the process buffer, so the text is accumulated for repeated searches.
    m_output += m_process.readAllStandardOutput();
    return m_output;
}
