/*
 * Connects a simulated device to a pseudo-terminal or a fake serial device. Incoming frames go
 * through Answer and the replies back in order, while m_send keeps the way out for frames sent
 * unasked. The queries read Frames, so they see only what the derived class's Answer has recorded
 * there.
 */
#include "devices/testkit/sim_zq_device.h"

#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/pty_peer.h"
#include "devices/testkit/sim_usb_logger.h"

void TSimZQDevice::Serve(TPtyPeer &Peer)
{
    Peer.SetFramer(ZQTestFramer);
    Peer.SetOnFrame([this](TPtyPeer &peer, const QByteArray &frame) {
        for (const QByteArray &reply : Answer(frame))
            peer.Send(reply);
    });
    // The peer is captured by reference and must outlive its use here. A later Serve redirects
    // SendRaw to the new peer.
    m_send = [&Peer](const QByteArray &bytes) { Peer.Send(bytes); };
}

void TSimZQDevice::Serve(TFakeSerialDevice &Device)
{
    Device.OnWrite = [this](TFakeSerialDevice &device, const QByteArray &bytes) {
        for (const QByteArray &frame : SplitZQFrames(bytes))
            for (const QByteArray &reply : Answer(frame))
                device.Send(reply);
    };
    m_send = [&Device](const QByteArray &bytes) { Device.Send(bytes); };
}

void TSimZQDevice::SendRaw(const QByteArray &Bytes)
{
    // Before the first Serve there is no peer, and the bytes are dropped silently.
    if (m_send) m_send(Bytes);
}

QList<uint16_t> TSimZQDevice::Commands() const
{
    QList<uint16_t> commands;
    for (const QByteArray &frame : Frames)
        commands << ZQFrameCommand(frame);
    return commands;
}

int TSimZQDevice::Count(uint16_t Command) const
{
    return int(Commands().count(Command));
}

QByteArray TSimZQDevice::LastPayload(uint16_t Command) const
{
    for (qsizetype i = Frames.size() - 1; i >= 0; --i)
        if (ZQFrameCommand(Frames.at(i)) == Command) return ZQFramePayload(Frames.at(i));
    return {};
}
