#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QImage;

// One video capture device as the backend lists it. A device that cannot be opened or queried,
// or that offers no capture format, is not usable.
struct TCaptureDeviceInfo
{
    QString Name;
    bool Usable = false;
    QStringList Formats; // "<FOURCC> <w>x<h> <fps> fps"
};

// One user control of an open device (brightness, gain, ...).
struct TCaptureControl
{
    enum TKind { Integer, Boolean, Menu };
    unsigned Id = 0;
    QString Name;
    TKind Kind = Integer;
    int Minimum = 0;
    int Maximum = 0;
    int Step = 1;
    int Default = 0;
    int Value = 0;
    QStringList MenuItems; // Menu: the item texts from Minimum on
};

// The video capture stack under the camera frame: devices in a stable order, one device open
// at a time in one of its formats, frames delivered on the GUI thread.
class TCaptureBackend
{
public:
    using TFrameHandler = std::function<void(const QImage &Frame)>;

    virtual ~TCaptureBackend() = default;

    // The devices, enumerated again on every call.
    virtual QList<TCaptureDeviceInfo> Devices() = 0;
    // Opens device Device (0-based, of the last Devices() list) in format Format and starts
    // the stream. False with Error set when it fails; nothing stays open then.
    [[nodiscard]] virtual bool Open(int Device, int Format, QString &Error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual QList<TCaptureControl> Controls() = 0;
    [[nodiscard]] virtual bool SetControl(unsigned Id, int Value) = 0;

    void SetOnFrame(TFrameHandler Handler) { m_onFrame = std::move(Handler); }

protected:
    void DeliverFrame(const QImage &Frame)
    {
        if (m_onFrame) m_onFrame(Frame);
    }

private:
    TFrameHandler m_onFrame;
};

using TCaptureBackendFactory = std::function<std::unique_ptr<TCaptureBackend>()>;

// The V4L2 backend unless a TScopedCaptureBackendFactory installed another.
std::unique_ptr<TCaptureBackend> CreateCaptureBackend();

class TScopedCaptureBackendFactory
{
public:
    explicit TScopedCaptureBackendFactory(TCaptureBackendFactory Factory);
    ~TScopedCaptureBackendFactory();
    TScopedCaptureBackendFactory(const TScopedCaptureBackendFactory &) = delete;
    TScopedCaptureBackendFactory &operator=(const TScopedCaptureBackendFactory &) = delete;

private:
    TCaptureBackendFactory m_previous;
};

#include "platform/delphi/exceptions.h"

// A camera that could not be opened.
class ECameraError : public Exception
{
public:
    using Exception::Exception;
};
