#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>

class TPtyPeer;
class TFakeSerialDevice;

// A simulated device of the framed USB protocol as its driver meets it: every frame the port
// writes is answered through Answer, which records it in Frames; frames of the device's own go
// out through SendRaw to whichever peer is served, a pseudo-terminal or a fake serial device.
class TSimZQDevice
{
public:
    virtual ~TSimZQDevice() = default;

    void Serve(TPtyPeer &Peer);
    void Serve(TFakeSerialDevice &Device);

    // The answers to one frame the port wrote.
    virtual QList<QByteArray> Answer(const QByteArray &Frame) = 0;
    void SendRaw(const QByteArray &Bytes);

    QList<QByteArray> Frames;
    QList<uint16_t> Commands() const;
    int Count(uint16_t Command) const;
    // The payload of the last frame of that command, null when none came.
    QByteArray LastPayload(uint16_t Command) const;

private:
    std::function<void(const QByteArray &)> m_send;
};
