#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Our stimulation-computer program as a child process (on a pseudo-terminal, as its arguments
// say); ended by its id when the object goes, and with the test process when that dies, never
// left behind.
class TLorvexChild
{
public:
    static constexpr int kStartMs = 10000;

    TLorvexChild(const QString &Program, const QStringList &Arguments);
    ~TLorvexChild();
    TLorvexChild(const TLorvexChild &) = delete;
    TLorvexChild &operator=(const TLorvexChild &) = delete;

    // Waits until the program reports "ready" on its output; false when it ended first.
    bool WaitReady();
    QByteArray Output();
    QProcess &Process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};
