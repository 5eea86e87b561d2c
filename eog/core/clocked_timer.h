#pragma once

#include <QObject>

class QTimer;

// A repeating timer whose deadlines are those of Clock(): a short real poll looks at the
// clock, so a test clock runs it as fast as the test moves time. A late poll fires once and
// the next deadline counts from then, so a handler that waits (a modal pause) gets no burst.
class TClockedTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollMs = 5;

    explicit TClockedTimer(QObject *Parent = nullptr);

    void setInterval(int Ms) { m_interval = Ms > 0 ? Ms : 1; }
    int interval() const { return m_interval; }
    bool isActive() const { return m_active; }
    void start();
    void stop();
    // Fires when the deadline has come; the poll calls it, tests may too.
    void Poll();

signals:
    void timeout();

private:
    QTimer *m_poll;
    int m_interval = 1000;
    qint64 m_next = 0;
    bool m_active = false;
};
