#pragma once

#include "devices/serial/serial_transport.h"

#include <memory>

class QSerialPort;

// The serial transport on a QSerialPort. Qt reads the device in the background of the event
// loop into its own buffer; a hang-up or read failure is kept and handed out by the next
// BytesAvailable, as a failed queue query.
class TQtSerialTransport : public TSerialTransport
{
public:
    TQtSerialTransport();
    ~TQtSerialTransport() override;

    bool Open(const QString &devicePath, int &errorCode) override;
    void Close() override;
    bool IsOpen() const override;
    void Configure(const TSerialLineSettings &settings) override;
    TModemLineResult SetDtr(bool on, int &errorCode) override;
    TModemLineResult SetRts(bool on, int &errorCode) override;
    void PurgeOutput() override;
    void PurgeInput() override;
    qint64 BytesAvailable(int &errorCode) override;
    qint64 Read(uint8_t *buffer, qint64 maxCount, int &errorCode) override;
    qint64 Write(const uint8_t *data, qint64 count, int timeoutMs, int &errorCode) override;

private:
    TModemLineResult ModemLineResult(bool ok, int &errorCode);

    std::unique_ptr<QSerialPort> m_port;
    bool m_failed = false;
};
