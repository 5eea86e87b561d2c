/*
 * Runs a scan-mode serial link against a child process on a pseudo-terminal and checks what the
 * two exchange. The fixture writes a script of replies and faults, starts the child with it, waits
 * until it is ready and opens the link. Answers then collect in a list through the receive
 * callback, while the child keeps its own transcript of both directions. Start must come before
 * any sending; comparing list and transcript tells a dropped frame from one not yet sent.
 */
#include "mfcommon/core/hardware/scan_msg.h"

#include "common/ini/ext_inifile.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/lorvex_child.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "platform/testkit/bytes.h"
#include "platform/testkit/wait_until.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {
// Holds sent messages and received answers alike, without the start byte and length that precede
// them on the line.
struct TMsg
{
    uint8_t Command;
    QByteArray Data;
};

// Low byte first: 256 becomes 00 01.
QByteArray U16(int Value)
{
    return QByteArray(1, char(Value & 0xFF)) + QByteArray(1, char((Value >> 8) & 0xFF));
}

// The programming messages of a mode as the acquisition window sends them, in their order.
QList<TMsg> ProgrammingSeries(const TMfMode &Mode)
{
    const int n = Mode.StimBlockLen, L = Mode.SeqLen;
    QByteArray header(482, '\0');
    header[0] = char(Mode.RepCount);
    header[1] = char(n);
    header[2] = char(Mode.SegDelta & 0xFF);
    header[3] = char(L & 0xFF);
    header[4] = char(L >> 8);
    header[5] = char(Mode.LeadInSteps & 0xFF);
    header[6] = char(Mode.TailSteps & 0xFF);
    header[7] = char(Mode.HalfSecSteps & 0xFF);
    header[8] = char(Mode.SokShift & 0xFF);
    // A bit in StimS0 wins over the same bit in StimS1 and gives 2; StimS1 alone gives 1, neither
    // gives 0.
    for (int k = 0; k < n; ++k)
        header[9 + k] = char((Mode.StimS0 >> k) & 1 ? 2 : (Mode.StimS1 >> k) & 1);
    // For n = 5 this sends 30 bytes, of which the 14 up to 9 + n were filled above; the rest stay
    // zero.
    QList<TMsg> series{{0x12, header.left(10 + 4 * n)}};

    const int count = L / 8 + 1;
    int offset = 0, chunk = 0;
    // A chunk shorter than 256 ends the sequence, so a byte count that is a multiple of 256 needs
    // one more, empty chunk. For L = 2047 the count is 256: the first pass sends 256 bytes at
    // offset 0, the second none at offset 256. Testing for remaining bytes instead would lose that
    // last message.
    do {
        chunk = std::min(count - offset, 256);
        series.append({0x14, U16(chunk) + U16(offset) +
                                 QByteArray(reinterpret_cast<const char *>(Mode.Seq->Bytes.data()) + offset, chunk)});
        offset += chunk;
    } while (chunk == 256);

    QByteArray shifts(482, '\0');
    for (int s = 0; s < Mode.SegCount; ++s)
        shifts.replace(2 * s, 2, U16(Mode.Shifts[size_t(s)]));
    series.append({0x15, shifts});
    series.append({0x31, QByteArray(1, char(31)) + QByteArray(32, '\0')});
    QByteArray block(36, '\0');
    block[0] = 1;
    block[1] = 4; // 61 segments
    block[2] = 0x0F;
    block[7] = block[8] = block[9] = char(255);
    block[13] = block[14] = block[15] = char(255);
    block[23] = 5;
    block[31] = 10;
    series.append({0x11, block});
    series.append({0x53, Bytes({100, 0xF0, 0, 0, 0, 0})});
    // Goes last, and is answered with the time shifts where the other messages get a status byte.
    series.append({0x30, QByteArray()});
    return series;
}

// Steps of 3 that wrap at 200: index 66 gives 198, index 67 gives 1.
QByteArray TimeShifts()
{
    QByteArray shifts;
    for (int s = 0; s < 241; ++s)
        shifts.append(char((s * 3) % 200));
    return shifts;
}

// A scan-mode link on the pseudo-terminal of our stimulation computer in the scan format.
class ScanMsgLorvex : public DevicesFixture
{
protected:
    QString Link() const { return Dir() + QStringLiteral("/ttyScan"); }
    QString TranscriptPath() const { return Dir() + QStringLiteral("/transcript.txt"); }

    // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // end the test too.
    void Start(const QByteArray &Script)
    {
        QFile file(Dir() + QStringLiteral("/script.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Script);
        file.close();
        m_child = std::make_unique<TLorvexChild>(
            QStringLiteral(LORVEX_PROGRAM),
            QStringList{QStringLiteral("--pty"), Link(), QStringLiteral("--format"), QStringLiteral("scan"),
                        QStringLiteral("--test"), file.fileName(), QStringLiteral("--transcript"), TranscriptPath()});
        ASSERT_TRUE(m_child->WaitReady()) << m_child->Process().readAllStandardError().toStdString();
        // Set before Open, so that no answer arrives without a receiver. The bytes are copied,
        // which keeps the list independent of the callback's buffer.
        Scan.SetOnCmdReceive([this](TScanMsg *, uint8_t cmd, const uint8_t *data, int count) {
            Answers.append({cmd, QByteArray(reinterpret_cast<const char *>(data), count)});
        });
        Scan.Open(Link(), 57600);
        ASSERT_TRUE(Scan.ComRunning());
    }

    // Sends and waits for the next answer; false when none came.
    bool Exchange(uint8_t Command, const QByteArray &Payload = {})
    {
        // Counted before sending, so a quick answer is not missed. Any frame ends the wait, even
        // an unasked one, so callers check the command themselves.
        const qsizetype before = Answers.size();
        Scan.SendCommand(Command, Data(Payload), int(Payload.size()));
        return WaitUntil([&] { return Answers.size() > before; });
    }

    QStringList Transcript() const
    {
        QFile file(TranscriptPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The peer's transcript lines in that direction ("<ms> in|out scan <command> ..."), split.
    QList<QStringList> PeerLines(bool Incoming) const
    {
        QList<QStringList> lines;
        for (const QString &line : Transcript()) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() > 3 && fields.at(1) == (Incoming ? QLatin1String("in") : QLatin1String("out")))
                lines << fields;
        }
        return lines;
    }
    // The peer's time of its last line in that direction, -1 without one.
    qint64 PeerTime(bool Incoming) const
    {
        const QList<QStringList> lines = PeerLines(Incoming);
        return lines.isEmpty() ? -1 : lines.last().at(0).toLongLong();
    }

    std::unique_ptr<TLorvexChild> m_child;
    TScanMsg Scan;
    QList<TMsg> Answers;
};

TEST_F(ScanMsgLorvex, ProgrammingSeriesOfAFokModeIsAnswered)
{
    // An order-11 first-kernel mode: its 256 sequence bytes end with an empty chunk.
    TScopedModeGen scopedGen;
    TExtInifile ini(Dir() + QStringLiteral("/varuvoro.ini"));
    ModeGen().BuildModeList(ini, 60, -1);
    ASSERT_TRUE(ModeGen().AddModeDefinition(ini, {QStringLiteral("FOK11"), 0x1109, 11, 5, 0x1, 0, 1, 0, 0}, true));
    ModeGen().SetMode(ModeGen().IndexOfModeName(QStringLiteral("FOK11")), 61, 60);
    TMfMode mode;
    ModeGen().GetCurrentMode(mode);
    ASSERT_EQ(mode.SeqLen, 2047);
    ASSERT_TRUE(mode.Seq);
    const QList<TMsg> series = ProgrammingSeries(mode);
    ASSERT_EQ(series.at(1).Data.size(), 4 + 256);
    ASSERT_EQ(series.at(2).Command, 0x14);
    ASSERT_EQ(series.at(2).Data, U16(0) + U16(256));

    QByteArray script = "{\"timeshifts\": [";
    // The cast keeps values above 127 positive: the 150 at s = 50 would be written as -106 from a
    // signed char.
    for (int s = 0; s < 241; ++s)
        script += QByteArray::number(uint8_t(TimeShifts().at(s))) + (s < 240 ? "," : "");
    script += "]}\n";
    ASSERT_NO_FATAL_FAILURE(Start(script));

    ASSERT_TRUE(Exchange(0x90));
    EXPECT_EQ(Answers.last().Command, 0x90);
    EXPECT_EQ(Answers.last().Data, Bytes({60, 0, 0x04, 0x32, 0x0F, 0x00}));

    for (const TMsg &msg : series) {
        SCOPED_TRACE(int(msg.Command));
        ASSERT_TRUE(Exchange(msg.Command, msg.Data));
        if (msg.Command == 0x30) {
            EXPECT_EQ(Answers.last().Command, 0x30);
            EXPECT_EQ(Answers.last().Data, TimeShifts());
        } else {
            EXPECT_EQ(Answers.last().Command, 0xF1);
            EXPECT_EQ(Answers.last().Data, Bytes({0}));
        }
    }
    ASSERT_TRUE(Exchange(0x22, U16(0) + Bytes({0})));
    EXPECT_EQ(Answers.last().Data, Bytes({0}));
    ASSERT_TRUE(Exchange(0xFE));
    EXPECT_EQ(Answers.last().Data, Bytes({0}));
    EXPECT_EQ(Scan.Unanswered(), 0);
    EXPECT_FALSE(Scan.Waiting());
    EXPECT_FALSE(Scan.Offline());

    // Both directions, one line each per frame.
    const qsizetype frames = 2 * (series.size() + 3);
    // The series has 8 messages here, two of them 0x14, and 0x90, 0x22 and 0xFE are sent around
    // it: 11 exchanges, 22 lines. The transcript may lag behind the last answer, hence the wait
    // before the exact count.
    ASSERT_TRUE(WaitUntil([&] { return Transcript().size() >= frames; }));
    const QStringList lines = Transcript();
    EXPECT_EQ(lines.size(), frames);
    EXPECT_TRUE(lines.first().contains(QStringLiteral(" in scan 90 S_ALIVE A5 01 00 90")));
    // The length after A5 is low byte first and counts the command with its data: 07 00 is 0x90
    // plus six bytes, beginning with 3C, the 60 checked above.
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(" out scan 90 S_ALIVE A5 07 00 90 3C 00 04 32 0F 00")));
    EXPECT_TRUE(lines.last().contains(QStringLiteral(" out scan F1 S_ACK A5 02 00 F1 00")));
}

TEST_F(ScanMsgLorvex, FaultsReachTheHost)
{
    // Commands are decimal here: 144 is 0x90, 83 is 0x53, 17 is 0x11, 49 is 0x31, 19 is 0x13 and
    // 23 is 0x17. The nth is counted per command, so the first 0x90 is answered and the second
    // meets silence.
    ASSERT_NO_FATAL_FAILURE(Start("{\"command\": 144, \"nth\": 2, \"fault\": \"silence\"}\n"
                                  "{\"command\": 83, \"nth\": 1, \"fault\": \"late\", \"ms\": 300}\n"
                                  "{\"command\": 17, \"nth\": 1, \"fault\": \"error\", \"byte\": 3}\n"
                                  "{\"command\": 49, \"nth\": 1, \"fault\": \"badlength\", \"length\": 508}\n"
                                  "{\"command\": 19, \"nth\": 1, \"fault\": \"badlength\"}\n"
                                  "{\"command\": 23, \"nth\": 1, \"fault\": \"badsum\"}\n"
                                  "{\"send\": \"class\", \"text\": \"ABC\", \"after\": 1}\n"));
    ASSERT_TRUE(Exchange(0x90));
    // The class text follows the alive reply unasked.
    ASSERT_TRUE(WaitUntil([&] { return Answers.size() >= 2; }));
    EXPECT_EQ(Answers.at(1).Command, 0x76);
    EXPECT_EQ(Answers.at(1).Data, QByteArray("ABC") + QByteArray(9, '\0'));

    // An error status is the answer's first byte.
    ASSERT_TRUE(Exchange(0x11, QByteArray(36, '\0')));
    EXPECT_EQ(Answers.last().Command, 0xF1);
    EXPECT_EQ(Answers.last().Data, Bytes({3}));

    // Lengths 508 and 0 are dropped; the answer stays awaited until the next good one. The
    // stream keeps its order: once the good answer is in, the bad ones before it were read.
    const qsizetype good = Answers.size();
    for (uint8_t command : {uint8_t(0x31), uint8_t(0x13)}) {
        // A dropped frame never reaches Answers, so the child's outgoing lines show when the bad
        // reply has been sent.
        const qsizetype sent = PeerLines(false).size();
        Scan.SendCommand(command, command == 0x31 ? Data(QByteArray(33, '\0')) : nullptr, command == 0x31 ? 33 : 0);
        ASSERT_TRUE(WaitUntil([&] { return PeerLines(false).size() > sent; }));
        EXPECT_TRUE(Scan.Waiting());
    }
    EXPECT_EQ(Scan.Unanswered(), 2);
    ASSERT_TRUE(Exchange(0x17));
    // Exactly one new entry proves that neither bad frame reached the callback; this one good
    // answer also clears both outstanding commands.
    ASSERT_EQ(Answers.size(), good + 1);
    EXPECT_EQ(Answers.last().Data, Bytes({0})); // "badsum" changes nothing
    EXPECT_EQ(Scan.Unanswered(), 0);

    // A late answer arrives late, and is taken then: the link keeps it awaited while the peer
    // holds it back for 300 ms of its own clock.
    const qsizetype before = Answers.size();
    Scan.SendCommand(0x53, Data(Bytes({100, 0, 0, 0, 0})), 5);
    EXPECT_TRUE(Scan.Waiting());
    ASSERT_TRUE(WaitUntil([&] { return Answers.size() > before; }));
    EXPECT_EQ(Answers.last().Data, Bytes({0}));
    // Both times are the child's own, and its last lines in and out belong to this 0x53, so delays
    // in the host do not count.
    EXPECT_GE(PeerTime(false) - PeerTime(true), 300);
    EXPECT_FALSE(Scan.Offline());

    // Silence: offline once the watchdog has counted past ten, the port reopened at 15.
    Scan.SetWatchIntervalMs(10);
    const QString opened = QStringLiteral("COM opened ok: ") + Link();
    // Start has already opened the port, so only an entry beyond this count proves a reopening.
    const qsizetype opens = CountLog(opened);
    const qsizetype answered = Answers.size();
    // Sent directly, because Exchange would wait for an answer that does not come.
    Scan.SendCommand(0x90, nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return Scan.Offline(); }));
    ASSERT_TRUE(WaitUntil([&] { return CountLog(opened) > opens; }));
    EXPECT_EQ(Answers.size(), answered);
    // Slowed again before the last exchange, so that the watchdog does not run up while the answer
    // is on its way.
    Scan.SetWatchIntervalMs(1000);
    ASSERT_TRUE(Exchange(0x90));
    EXPECT_EQ(Answers.last().Command, 0x90);
    EXPECT_FALSE(Scan.Offline());
    EXPECT_EQ(Scan.Unanswered(), 0);
}
} // namespace
