#include "devices/serial/qt_serial_transport.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <cerrno>

namespace {
// Qt keeps no errno of its own; this one is read right after the failed call.
int OpenErrno(QSerialPort::SerialPortError error, int savedErrno)
{
    // Qt refuses a port whose lock file another port holds; errno then tells of the lock
    // file, not of the device.
    if (error == QSerialPort::PermissionError && savedErrno != EACCES && savedErrno != EPERM) return EBUSY;
    if (error == QSerialPort::DeviceNotFoundError && savedErrno == 0) return ENOENT;
    return savedErrno != 0 ? savedErrno : EIO;
}

QSerialPort::DataBits DataBitsOf(uint8_t bits)
{
    switch (bits) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

QSerialPort::StopBits StopBitsOf(uint8_t code)
{
    // Linux lines know one or two stop bits. Two for one and a half: a receiver that expects
    // one and a half takes a longer stop as well.
    return code == 0 ? QSerialPort::OneStop : QSerialPort::TwoStop;
}
} // namespace

TQtSerialTransport::TQtSerialTransport() : m_port(std::make_unique<QSerialPort>())
{
    QObject::connect(m_port.get(), &QSerialPort::readyRead, m_port.get(), [this] { Notify(); });
    QObject::connect(m_port.get(), &QSerialPort::errorOccurred, m_port.get(),
                     [this](QSerialPort::SerialPortError error) {
                         // A pseudo-terminal whose other end went away reads as end of file, and
                         // Qt repeats that ReadError at every turn of the loop until the port is
                         // closed: note it once and let the owner close the port.
                         if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
                             error != QSerialPort::WriteError)
                             return;
                         if (!m_port->isOpen() || m_failed) return;
                         m_failed = true;
                         Notify();
                     });
}

TQtSerialTransport::~TQtSerialTransport() = default;

bool TQtSerialTransport::Open(const QString &devicePath, int &errorCode)
{
    errorCode = 0;
    if (m_port->isOpen()) Close();
    m_port->setPortName(devicePath);
    m_failed = false;
    errno = 0;
    if (!m_port->open(QIODevice::ReadWrite)) {
        errorCode = OpenErrno(m_port->error(), errno);
        m_port->clearError();
        return false;
    }
    m_port->clearError();
    return true;
}

void TQtSerialTransport::Close()
{
    if (m_port->isOpen()) m_port->close();
    m_port->clearError();
    m_failed = false;
}

bool TQtSerialTransport::IsOpen() const
{
    return m_port->isOpen();
}

void TQtSerialTransport::Configure(const TSerialLineSettings &settings)
{
    // As with the device control block of the original, refused values are not errors.
    m_port->setBaudRate(qint32(settings.BaudRate));
    m_port->setDataBits(DataBitsOf(settings.DataBits));
    m_port->setParity(settings.EvenParity ? QSerialPort::EvenParity : QSerialPort::NoParity);
    m_port->setStopBits(StopBitsOf(settings.StopBits));
    m_port->setFlowControl(settings.Handshake ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    m_port->clearError();
}

TModemLineResult TQtSerialTransport::ModemLineResult(bool ok, int &errorCode)
{
    const int savedErrno = errno;
    const QSerialPort::SerialPortError error = m_port->error();
    m_port->clearError();
    errorCode = 0;
    if (ok) return TModemLineResult::Done;
    // A pseudo-terminal has no modem lines: Qt reports no error or an unsupported operation.
    if (error == QSerialPort::NoError || error == QSerialPort::UnsupportedOperationError)
        return TModemLineResult::NotSupported;
    errorCode = savedErrno != 0 ? savedErrno : EIO;
    return TModemLineResult::Failed;
}

TModemLineResult TQtSerialTransport::SetDtr(bool on, int &errorCode)
{
    m_port->clearError();
    errno = 0;
    const bool ok = m_port->setDataTerminalReady(on);
    return ModemLineResult(ok, errorCode);
}

TModemLineResult TQtSerialTransport::SetRts(bool on, int &errorCode)
{
    m_port->clearError();
    errno = 0;
    // Qt refuses RTS under hardware flow control; the line is the driver's then.
    const bool ok = m_port->setRequestToSend(on);
    return ModemLineResult(ok, errorCode);
}

void TQtSerialTransport::PurgeOutput()
{
    m_port->clear(QSerialPort::Output);
    m_port->clearError();
}

void TQtSerialTransport::PurgeInput()
{
    m_port->clear(QSerialPort::Input);
    m_port->clearError();
}

qint64 TQtSerialTransport::BytesAvailable(int &errorCode)
{
    errorCode = 0;
    const qint64 count = m_port->bytesAvailable();
    // What arrived before the loss is handed out first.
    if (count > 0) return count;
    if (m_failed) {
        // Qt gives no errno for a hang-up: the device is gone, an I/O error.
        errorCode = EIO;
        return -1;
    }
    return 0;
}

qint64 TQtSerialTransport::Read(uint8_t *buffer, qint64 maxCount, int &errorCode)
{
    errorCode = 0;
    const qint64 count = m_port->read(reinterpret_cast<char *>(buffer), maxCount);
    if (count < 0) errorCode = EIO;
    return count;
}

qint64 TQtSerialTransport::Write(const uint8_t *data, qint64 count, int timeoutMs, int &errorCode)
{
    errorCode = 0;
    if (m_failed) {
        errorCode = EIO;
        return -1;
    }
    m_port->clearError();
    errno = 0;
    const qint64 queued = m_port->write(reinterpret_cast<const char *>(data), count);
    if (queued < 0) {
        errorCode = errno != 0 ? errno : EIO;
        m_port->clearError();
        return -1;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    while (m_port->bytesToWrite() > 0 && !m_failed) {
        const qint64 left = timeoutMs - elapsed.elapsed();
        if (left <= 0 || !m_port->waitForBytesWritten(int(left))) break;
    }
    const QSerialPort::SerialPortError error = m_port->error();
    m_port->clearError();
    if (m_failed || error == QSerialPort::WriteError || error == QSerialPort::ResourceError) {
        errorCode = EIO;
        return -1;
    }
    // What did not leave in time is dropped, as a write that timed out sends no more.
    const qint64 unsent = m_port->bytesToWrite();
    if (unsent > 0) m_port->clear(QSerialPort::Output);
    return queued - unsent;
}
