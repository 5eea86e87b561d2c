#pragma once

#include "devices/serial/serial_transport.h"

#include <memory>

class QSocketNotifier;

// The master end of a raw pseudo-terminal pair as this side's serial device: a symbolic link
// names the slave for the program to open. The slave stays open here, so the program may
// close and reopen it without the master seeing a hang-up.
class TPtyTransport : public TSerialTransport
{
public:
    TPtyTransport() = default;
    ~TPtyTransport() override;
    TPtyTransport(const TPtyTransport &) = delete;
    TPtyTransport &operator=(const TPtyTransport &) = delete;

    // Makes the pair and points LinkPath at the slave; replaces only a symbolic link. False
    // with the reason in Error.
    [[nodiscard]] bool Create(const QString &LinkPath, QString &Error);
    const QString &SlavePath() const { return m_slavePath; }
    const QString &LinkPath() const { return m_linkPath; }

    // The pair is made by Create; Open only starts serving it, whatever the path.
    bool Open(const QString &devicePath, int &errorCode) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    void Configure(const TSerialLineSettings &settings) override;
    TModemLineResult SetDtr(bool on, int &errorCode) override;
    TModemLineResult SetRts(bool on, int &errorCode) override;
    void PurgeOutput() override;
    void PurgeInput() override;
    qint64 BytesAvailable(int &errorCode) override;
    qint64 Read(uint8_t *buffer, qint64 maxCount, int &errorCode) override;
    qint64 Write(const uint8_t *data, qint64 count, int timeoutMs, int &errorCode) override;

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_open = false;
    QString m_slavePath;
    QString m_linkPath;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
