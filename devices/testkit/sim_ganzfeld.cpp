/*
 * Plays the stimulator's side of a serial dialogue. Serve ties a port object to this one in both
 * directions: the bytes it takes in go to Feed, and answers leave through m_send. Feed joins the
 * chunks in m_pending, cuts them at CR and, for a "ZQ" line, records the command, updates the EOG
 * state and sends what Answer picks. A late reply stays in m_held from one command to the next.
 */
#include "devices/testkit/sim_ganzfeld.h"

#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/pty_peer.h"
#include "platform/clock/clock.h"

TSimGanzfeld::TSimGanzfeld() = default;

QByteArray TSimGanzfeld::Framed(const QString &Text)
{
    return QByteArrayLiteral("\r\n") + Text.toLatin1() + QByteArrayLiteral("\r\n");
}

void TSimGanzfeld::Clear()
{
    // Leaves scripts, EOG state, a half-received line and a held-back reply as they are.
    Lines.clear();
    Received.clear();
}

QByteArray TSimGanzfeld::Answer(const QString &Command)
{
    TSimG380Reply reply;
    auto scripted = Script.find(Command);
    // Scripted replies are used up; once the list is empty the command falls through to the
    // standing answers, so "S" identifies itself again.
    if (scripted != Script.end() && !scripted->second.isEmpty()) {
        reply = scripted->second.takeFirst();
    } else if (Command == QLatin1String("S")) {
        reply = TSimG380Reply::Texts2(Identification, QStringLiteral("OK"));
    } else if (Command == QLatin1String("K")) {
        reply = TSimG380Reply::Texts2(Capabilities, QStringLiteral("OK"));
    } else if (!Default.isEmpty()) {
        // The last entry stays in the list and repeats: with two defaults, the first command to
        // get here takes the first and later ones the second.
        reply = Default.size() > 1 ? Default.takeFirst() : Default.first();
    } else {
        reply = TSimG380Reply::Text(QStringLiteral("OK"));
    }

    QByteArray bytes;
    // Emptied before the switch so that a Late reply can fill m_held anew. Of two late replies in
    // a row, the first goes out with the second command while the second waits on.
    bytes.swap(m_held);
    switch (reply.Kind) {
    case TSimG380Reply::Lines:
        for (const QString &text : reply.Texts)
            bytes += Framed(text);
        break;
    case TSimG380Reply::Late:
        for (const QString &text : reply.Texts)
            m_held += Framed(text);
        break;
    case TSimG380Reply::Unframed:
        for (const QString &text : reply.Texts)
            bytes += text.toLatin1() + QByteArrayLiteral("\r\n");
        break;
    case TSimG380Reply::Raw:
        for (const QString &text : reply.Texts)
            bytes += text.toLatin1();
        break;
    case TSimG380Reply::Silent: break;
    }
    return bytes;
}

void TSimGanzfeld::Feed(const QByteArray &Bytes)
{
    Received += Bytes;
    m_pending += Bytes;
    qsizetype end;
    // A chunk may hold several lines or end inside one; the tail waits for the next call. An LF
    // after the CR would open the next line and make it fail the "ZQ" test.
    while ((end = m_pending.indexOf('\r')) >= 0) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (!line.startsWith("ZQ")) continue;
        const QString command = QString::fromLatin1(line.mid(2));
        Lines << command;
        // Done before OnSilence can move the clock, so the state carries the time the command came
        // in.
        KeepEOGState(command);
        const QByteArray answer = Answer(command);
        bool silent = true;
        if (!answer.isEmpty() && m_send) {
            m_send(answer);
            // Only unframed bytes leave the port without a reply line.
            silent = !answer.startsWith("\r\n");
        }
        if (silent && OnSilence) OnSilence();
    }
}

void TSimGanzfeld::KeepEOGState(const QString &Command)
{
    const qint64 now = Clock().NowMs();
    if (Command == QLatin1String("Z")) {
        EOG = TEOGState();
        return;
    }
    // Asks for one letter, "=" and at least one character, which keeps value.at(0) below in range.
    if (Command.size() < 3 || Command.at(1) != QLatin1Char('=')) return;
    const QString value = Command.mid(2);
    switch (Command.at(0).toLatin1()) {
    case 'R':
        EOG.Fixation = value.at(0);
        EOG.FixationMs = now;
        break;
    case 'L':
        EOG.Background = value;
        EOG.BackgroundMs = now;
        break;
    case 'H':
        // "H=W,3" stores 3, and text that is no number stores 0. Other "H=" values keep the step
        // but still renew the time.
        if (value.startsWith(QLatin1String("W,"))) EOG.Halogen = value.mid(2).toInt();
        EOG.HalogenMs = now;
        break;
    case 'V':
        EOG.Infrared = value == QLatin1String("Y");
        EOG.InfraredMs = now;
        break;
    case 'B':
        EOG.Beep = value == QLatin1String("Y");
        EOG.BeepMs = now;
        break;
    default: break;
    }
}

void TSimGanzfeld::Serve(TPtyPeer &Peer)
{
    // Holds a reference to the peer, which must therefore outlive any Feed that sends an answer.
    m_send = [&Peer](const QByteArray &bytes) { Peer.Send(bytes); };
    Peer.SetOnFrame([this](TPtyPeer &, const QByteArray &chunk) { Feed(chunk); });
}

void TSimGanzfeld::Serve(TFakeSerialDevice &Device)
{
    m_send = [&Device](const QByteArray &bytes) { Device.Send(bytes); };
    Device.OnWrite = [this](TFakeSerialDevice &, const QByteArray &bytes) { Feed(bytes); };
}
