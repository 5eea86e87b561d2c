#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;
class TCustomIniFile;

// A pseudo-terminal pair standing in for a serial device: the slave end is registered under
// a COM name in section SerialPorts (through a link in Folder), the port under test opens
// it, and the test is the peer on the master end. Unplug closes the master (the port sees a
// hang-up) and removes the link; Replug makes a new pair and points the link at it.
class TPtyPeer
{
public:
    // The length of a complete frame at the front of the pending bytes, 0 while incomplete,
    // -1 to skip the first byte.
    using TFramer = std::function<qsizetype(const QByteArray &pending)>;
    using TFrameHandler = std::function<void(TPtyPeer &peer, const QByteArray &frame)>;

    TPtyPeer(TCustomIniFile &SysIni, const QString &ComName, const QString &Folder);
    ~TPtyPeer();
    TPtyPeer(const TPtyPeer &) = delete;
    TPtyPeer &operator=(const TPtyPeer &) = delete;

    // False when the pair could not be made; ErrorText says why.
    bool IsValid() const { return m_master >= 0; }
    const QString &ErrorText() const { return m_error; }
    const QString &ComName() const { return m_comName; }
    const QString &LinkPath() const { return m_linkPath; }
    const QString &SlavePath() const { return m_slavePath; }

    // Without a framer every chunk read is one frame.
    void SetFramer(TFramer Framer) { m_framer = std::move(Framer); }
    void SetOnFrame(TFrameHandler Handler) { m_onFrame = std::move(Handler); }

    // Bytes to the port.
    void Send(const QByteArray &Bytes);
    // Everything the port wrote, and the frames cut from it.
    const QByteArray &Received() const { return m_received; }
    const QList<QByteArray> &Frames() const { return m_frames; }
    void ClearReceived();
    // Processes events until that many frames (bytes) arrived, at most TimeoutMs.
    bool WaitForFrames(int Count, int TimeoutMs = 5000);
    bool WaitForBytes(qsizetype Count, int TimeoutMs = 5000);

    void Unplug();
    bool Replug();
    bool Plugged() const { return m_master >= 0; }

private:
    bool MakePair();
    void ClosePair();
    bool PointLink();
    void ReadMaster();

    QString m_comName;
    QString m_linkPath;
    QString m_slavePath;
    QString m_error;
    int m_master = -1;
    // Held open so that the master sees no hang-up while the port has the slave closed.
    int m_slave = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_received;
    QByteArray m_pending;
    QList<QByteArray> m_frames;
    TFramer m_framer;
    TFrameHandler m_onFrame;
};

// The frames a framer finds in a byte stream, in order; bytes it skips are dropped.
inline QList<QByteArray> SplitFrames(QByteArray Bytes, const TPtyPeer::TFramer &Framer)
{
    QList<QByteArray> frames;
    while (!Bytes.isEmpty()) {
        const qsizetype length = Framer(Bytes);
        if (length == 0) break;
        if (length < 0) {
            Bytes.remove(0, 1);
            continue;
        }
        frames << Bytes.left(length);
        Bytes.remove(0, length);
    }
    return frames;
}
