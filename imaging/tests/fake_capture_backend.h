/*
 * Replaces the capture backend in tests, so that code using cameras runs without a device. The
 * world object installs a factory; each backend made through it answers from the world's lists and
 * records opens, closes and control changes there. A test fills the world, lets the code under
 * test create and open its backend, then pushes frames through Deliver and reads the records. The
 * world has to outlive its backends, since they hold a reference to it.
 */
#pragma once

#include "imaging/camera/capture_backend.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// The devices of one test and what the frame did with them. While it lives every new backend
// is a fake one on these devices.
struct TFakeCaptureWorld
{
    QList<TCaptureDeviceInfo> Devices;
    QList<TCaptureControl> Controls;
    // A position in Devices; the default -1 matches no valid one, so no listed device fails.
    int FailingDevice = -1; // Open of this device fails
    // OpenDevice doubles as the open state: below 0 means closed. OpenFormat keeps its last value
    // after Close.
    int OpenDevice = -1, OpenFormat = -1;
    int OpenCount = 0, CloseCount = 0;
    QList<QPair<unsigned, int>> ControlSets;
    // The backend created last, not owned. It is null before the first one is made and after that
    // one is destroyed.
    class TFakeCaptureBackend *Current = nullptr;

    // A frame from the open device, as the stream delivers it.
    void Deliver(const QImage &Frame);

    TFakeCaptureWorld();
    ~TFakeCaptureWorld();

private:
    // Declared last, so the fields above are ready before the factory can make a backend, and the
    // factory is destroyed before them.
    std::unique_ptr<TScopedCaptureBackendFactory> m_factory;
};

class TFakeCaptureBackend : public TCaptureBackend
{
public:
    explicit TFakeCaptureBackend(TFakeCaptureWorld &World) : m_world(World) { m_world.Current = this; }
    ~TFakeCaptureBackend() override
    {
        // A new backend may already exist when an old one is destroyed. The comparison keeps the
        // old one from clearing the pointer to its successor.
        if (m_world.Current == this) m_world.Current = nullptr;
    }

    QList<TCaptureDeviceInfo> Devices() override { return m_world.Devices; }
    bool Open(int Device, int Format, QString &Error) override
    {
        // A refused open leaves the world as it was: OpenCount does not rise and OpenDevice keeps
        // its value. With two devices, 0 and 1 are accepted unless one of them is FailingDevice.
        if (Device == m_world.FailingDevice || Device < 0 || Device >= m_world.Devices.size()) {
            Error = QStringLiteral("device %1 is busy").arg(Device);
            return false;
        }
        m_world.OpenDevice = Device;
        m_world.OpenFormat = Format;
        ++m_world.OpenCount;
        return true;
    }
    void Close() override
    {
        m_world.OpenDevice = -1;
        // Counts every call, also one without an open device, so tests can notice a surplus close.
        ++m_world.CloseCount;
    }
    bool IsOpen() const override { return m_world.OpenDevice >= 0; }
    QList<TCaptureControl> Controls() override { return m_world.Controls; }
    bool SetControl(unsigned Id, int Value) override
    {
        // Recorded in call order without a check against Controls; the call succeeds for any id
        // and value.
        m_world.ControlSets << qMakePair(Id, Value);
        return true;
    }
    void Emit(const QImage &Frame) { DeliverFrame(Frame); }

private:
    TFakeCaptureWorld &m_world;
};

// The factory keeps this object's address. The world must therefore stay where it is, and its
// unique_ptr member and declared destructor rule out both copying and moving.
inline TFakeCaptureWorld::TFakeCaptureWorld()
    : m_factory(std::make_unique<TScopedCaptureBackendFactory>(
          [this] { return std::unique_ptr<TCaptureBackend>(new TFakeCaptureBackend(*this)); }))
{
}

inline TFakeCaptureWorld::~TFakeCaptureWorld() = default;

inline void TFakeCaptureWorld::Deliver(const QImage &Frame)
{
    // A frame is dropped silently when there is no backend or the device is closed, so a test that
    // expects a picture must have opened the device first.
    if (Current && Current->IsOpen()) Current->Emit(Frame);
}
