#pragma once

#include "imaging/camera/capture_backend.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;

// "<FOURCC> <w>x<h> <fps> fps" of one frame size; "?" for an unknown frame interval.
QString CaptureFormatText(uint32_t FourCC, uint32_t Width, uint32_t Height, uint32_t Numerator, uint32_t Denominator);
// A name that occurred before gets " #2", " #3", ... in order.
void NumberRepeatedNames(QList<TCaptureDeviceInfo> &Devices);

// Video capture through V4L2 and libv4l2: the /dev/video* nodes with video capture in number
// order, frames converted to RGB24 by libv4l2 from mmap buffers, read on the GUI thread when
// the device's descriptor is readable.
class TV4L2Backend : public TCaptureBackend
{
public:
    TV4L2Backend();
    ~TV4L2Backend() override;

    QList<TCaptureDeviceInfo> Devices() override;
    [[nodiscard]] bool Open(int Device, int Format, QString &Error) override;
    void Close() override;
    bool IsOpen() const override { return m_fd >= 0; }
    QList<TCaptureControl> Controls() override;
    [[nodiscard]] bool SetControl(unsigned Id, int Value) override;

    // The capture nodes in number order (the folder is a seam for the real-camera test).
    static QStringList CaptureNodes(const QString &Folder = QStringLiteral("/dev"));

private:
    struct TMode
    {
        uint32_t FourCC = 0;
        uint32_t Width = 0, Height = 0;
        uint32_t Numerator = 0, Denominator = 0; // frame interval, 0 when unknown
    };
    struct TNode
    {
        QString Path;
        std::vector<TMode> Modes;
    };
    struct TBuffer
    {
        void *Start = nullptr;
        size_t Length = 0;
    };

    void ReadFrame();

    std::vector<TNode> m_nodes;
    int m_fd = -1;
    uint32_t m_width = 0, m_height = 0, m_bytesPerLine = 0;
    std::vector<TBuffer> m_buffers;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
