#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class TPtyPeer;
class TFakeSerialDevice;

// One answer of the simulated Ganzfeld to a command line.
struct TSimG380Reply
{
    enum TKind {
        Lines,    // each text as CR LF text CR LF
        Silent,   // nothing
        Late,     // held back and sent just before the answer to the next command
        Unframed, // text CR LF without the leading CR LF
        Raw,      // the text's bytes as they stand, a reply cut short for instance
    };
    TKind Kind = Lines;
    QStringList Texts;

    static TSimG380Reply Text(const QString &Text) { return {Lines, {Text}}; }
    static TSimG380Reply Texts2(const QString &First, const QString &Second) { return {Lines, {First, Second}}; }
    static TSimG380Reply Empty() { return {Lines, {QString()}}; }
    static TSimG380Reply None() { return {Silent, {}}; }
    static TSimG380Reply LateText(const QString &Text) { return {Late, {Text}}; }
    static TSimG380Reply UnframedText(const QString &Text) { return {Unframed, {Text}}; }
    static TSimG380Reply RawBytes(const QString &Text) { return {Raw, {Text}}; }
};

// The Ganzfeld stimulator as the driver meets it: reads "ZQ" command lines up to CR, records
// each one (without "ZQ" and CR), and answers from a table per command: "S" gives the
// identification and "OK", "K" the capability word and "OK", any other command "OK". Scripted
// answers per command are used first, one per line, in order. It serves a pseudo-terminal
// peer or a fake serial device.
class TSimGanzfeld
{
public:
    TSimGanzfeld();

    void Serve(TPtyPeer &Peer);
    void Serve(TFakeSerialDevice &Device);

    // The bytes of the answers to one command, held-back answers first.
    QByteArray Answer(const QString &Command);
    // Bytes written by the port: complete lines are answered, the rest waits.
    void Feed(const QByteArray &Bytes);

    QString Identification = QStringLiteral("GFG382,C090101");
    QString Capabilities = QStringLiteral("FFFFFF");
    // Answers by command, used before the table above.
    std::map<QString, QList<TSimG380Reply>> Script;
    // Answers for every command not in Script and not "S" or "K", in order, the last one for
    // all that follow; "OK" when empty.
    QList<TSimG380Reply> Default;
    void ScriptReply(const QString &Command, const TSimG380Reply &Reply) { Script[Command].append(Reply); }

    // Called when a command gets no answer at once (silence, or a held-back one): a test on
    // the test clock moves time on here.
    std::function<void()> OnSilence;

    // What the EOG commands left, each with the clock time of its command: the fixation target
    // ("R=" N, L, R, M), the LED background ("L=W,step[,ms]" or "L=" N, L, M, H for the old
    // model), the halogen step ("H=W,n"), infrared ("V=") and beep ("B="). "Z" clears them.
    struct TEOGState
    {
        QChar Fixation = QLatin1Char('N');
        qint64 FixationMs = 0;
        QString Background; // as sent after "L=", empty for none
        qint64 BackgroundMs = 0;
        int Halogen = 0;
        qint64 HalogenMs = 0;
        bool Infrared = false;
        qint64 InfraredMs = 0;
        bool Beep = false;
        qint64 BeepMs = 0;
    };
    TEOGState EOG;

    // Every command line received, and the raw bytes.
    QStringList Lines;
    QByteArray Received;
    void Clear();

    static QByteArray Framed(const QString &Text);

private:
    void KeepEOGState(const QString &Command);

    std::function<void(const QByteArray &)> m_send;
    QByteArray m_pending;
    QByteArray m_held;
};
