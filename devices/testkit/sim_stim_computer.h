#pragma once

#include "devices/testkit/pty_peer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class TCustomIniFile;

// A stimulation computer of the old message format on a pseudo-terminal, registered under a
// COM name: it cuts the frames the port writes with its own code (apart from the program's
// codec), records them and the reset frames in order, answers commands from a script unless
// told to be silent, and sends frames of its own, whole or in pieces.
class TSimStimComputer
{
public:
    // One frame received from the port; a reset frame has Reset set and no command or data.
    struct TFrame
    {
        uint8_t Command = 0;
        QByteArray Data;
        bool Reset = false;
        bool operator==(const TFrame &other) const = default;
    };
    // The frames to answer a command with, in order.
    using TScript = std::function<QList<QByteArray>(uint8_t Command, const QByteArray &Data)>;

    TSimStimComputer(TCustomIniFile &SysIni, const QString &ComName, const QString &Folder);

    bool IsValid() const { return m_peer.IsValid(); }
    const QString &ErrorText() const { return m_peer.ErrorText(); }
    TPtyPeer &Peer() { return m_peer; }

    // A frame as this side builds it: 0xA5, length 1 + data count (little-endian), command, data.
    static QByteArray Frame(uint8_t Command, const QByteArray &Data = {});
    // The peer's framer: the length of the complete frame at the front, 0 while incomplete, -1
    // to skip a byte. The reset frame A5 AA FF is three bytes; lengths 1..513 are taken.
    static qsizetype Framer(const QByteArray &Pending);

    // Answers every Command with Replies; the script, when set, comes before these.
    void Answer(uint8_t Command, const QList<QByteArray> &Replies) { m_answers[Command] = Replies; }
    void SetScript(TScript Script) { m_script = std::move(Script); }
    // A silent stimulation computer still records, but answers nothing.
    void SetSilent(bool Silent) { m_silent = Silent; }
    bool Silent() const { return m_silent; }

    const QList<TFrame> &Received() const { return m_received; }
    int ResetCount() const;
    QList<uint8_t> Commands() const;
    void ClearReceived();
    bool WaitForFrames(int Count, int TimeoutMs = 5000);

    void Send(const QByteArray &Bytes) { m_peer.Send(Bytes); }
    // Sends Bytes cut before each position of Cuts (ascending); before each further piece it
    // processes events until Taken(pieces sent so far) holds, so the port reads the pieces one
    // by one. False when Taken did not hold within TimeoutMs.
    bool SendInPieces(const QByteArray &Bytes, const QList<int> &Cuts, const std::function<bool(int Sent)> &Taken,
                      int TimeoutMs = 5000);

private:
    void OnFrame(const QByteArray &Frame);

    TPtyPeer m_peer;
    QList<TFrame> m_received;
    std::map<uint8_t, QList<QByteArray>> m_answers;
    TScript m_script;
    bool m_silent = false;
};
