/*
 * Runs the real program as a child process on a pseudo terminal and talks to it through the same
 * link classes that serve a real device. Start writes the script, launches the child and waits
 * until it is ready; a test then opens Link(), and a callback collects incoming frames in
 * m_received. Expected results are read from there, from the log of the test process and from the
 * transcript the child writes. Frames arrive in their own time, so a test waits for a number of
 * them before it looks at any.
 */
#include "devices/serial/small_cport.h"
#include "devices/stimpc/as_msg_io.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/stimpc/sync_msg_io.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/lorvex_child.h"
#include "platform/clock/clock.h"
#include "platform/testkit/child_process.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/testkit/wait_until.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int kStartMs = TLorvexChild::kStartMs;

// Holds its own copy of the data, because the callbacks hand over a bare pointer into the link's
// memory.
struct TReceived
{
    uint8_t Command;
    QByteArray Data;
};

class LorvexProcess : public DevicesFixture
{
protected:
    QString Link() const { return Dir() + QStringLiteral("/ttyStim"); }
    QString TranscriptPath() const { return Dir() + QStringLiteral("/transcript.txt"); }

    // Returns void because ASSERT_TRUE needs that. The file is closed, and so written out, on
    // return, before Start launches the child that reads it.
    void WriteScript(const QByteArray &Text)
    {
        QFile file(ScriptPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
    }
    QString ScriptPath() const { return Dir() + QStringLiteral("/script.txt"); }

    std::unique_ptr<TLorvexChild> Start(const QByteArray &Script)
    {
        WriteScript(Script);
        auto child =
            std::make_unique<TLorvexChild>(QStringLiteral(LORVEX_PROGRAM),
                                           QStringList{QStringLiteral("--pty"), Link(), QStringLiteral("--test"),
                                                       ScriptPath(), QStringLiteral("--transcript"), TranscriptPath()});
        // A child that does not get ready fails the test with its error output as the message; it
        // is returned all the same, so the test goes on to its own checks.
        EXPECT_TRUE(child->WaitReady()) << child->Process().readAllStandardError().toStdString();
        return child;
    }

    // A transcript that cannot be opened gives an empty list, so check the size before using at().
    QStringList Transcript() const
    {
        QFile file(TranscriptPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Compares the start of each log text, so whatever follows the given words does not matter.
    bool LogHas(const QString &Start) const
    {
        for (const QString &text : LogTexts())
            if (text.startsWith(Start)) return true;
        return false;
    }

    // Reduces the frames to their codes, so that order and number are checked in one comparison.
    static QList<uint8_t> Commands(const QList<TReceived> &Received)
    {
        QList<uint8_t> commands;
        for (const TReceived &r : Received)
            commands << r.Command;
        return commands;
    }

    QList<TReceived> m_received;
};

QByteArray PatternBlock()
{
    QByteArray block(31, '\0');
    block[0] = 0x20;
    block[1] = 64;
    return block;
}
} // namespace

TEST_F(LorvexProcess, SyncLinkGetsEveryReplyAndTheScriptedFaults)
{
    // The three faults are on different commands, each on its first reply, and do not meet. The
    // unasked frames hang on the count of received commands: three follow C_ALIVE, the first, and
    // one follows C_PATTERN, the second.
    const auto child = Start("{\"command\": \"C_MIRROR\", \"nth\": 1, \"fault\": \"silence\"}\n"
                             "{\"command\": \"C_NEWFIX\", \"nth\": 1, \"fault\": \"badsum\"}\n"
                             "{\"command\": \"C_SPOT\", \"nth\": 1, \"fault\": \"late\", \"ms\": 2100}\n"
                             "{\"alive\": {\"version\": 1040, \"flags\": 0}}\n"
                             "{\"send\": \"sbcinfo\", \"text\": \"hello\", \"after\": 1}\n"
                             "{\"send\": \"loop\", \"after\": 1}\n"
                             "{\"send\": \"ackerror\", \"byte\": 2, \"after\": 1}\n"
                             "{\"send\": \"unknown\", \"code\": 119, \"data\": [1, 2, 3], \"after\": 2}\n");
    ASSERT_TRUE(QFileInfo(Link()).isSymLink());

    TSyncMsgIO io;
    io.SetOnCommand([this](TSyncMsgIO *, const uint8_t *frame) {
        const int length = SyncFrameLength(frame);
        // The command is at index 7 and the data start at 8, so an acknowledgement of nine bytes
        // leaves one data byte.
        m_received.push_back({frame[7], QByteArray(reinterpret_cast<const char *>(frame) + 8, length - 8)});
    });
    io.Init(Link(), 57600);
    ASSERT_TRUE(io.IsOpen());

    ASSERT_TRUE(io.SendCmd(C_ALIVE, 0, 0, nullptr, C_ALIVE));
    // The reply first, then the unasked frames in the order they were sent (the link keeps
    // four frames that arrive during a send).
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() >= 4; }));
    EXPECT_EQ(Commands(m_received), (QList<uint8_t>{C_ALIVE, C_SBCINFO, C_LOOP, C_ACK}));
    // Version 1040 is 0x0410 and goes out as 10 04. The flags are 0 as scripted, where the reply
    // without an "alive" line has 1.
    EXPECT_EQ(m_received.at(0).Data, QByteArray("\x3C\x00\x10\x04\x00\x00\x00", 7));
    // Six bytes for five letters: the text goes out with a closing zero.
    EXPECT_EQ(m_received.at(1).Data, QByteArray("hello", 6));
    // The scripted "ackerror" uses the same code as a normal acknowledgement; the byte 2 tells it
    // apart.
    EXPECT_EQ(m_received.at(3).Data, QByteArray(1, '\x02'));

    const QByteArray block = PatternBlock();
    const uint8_t start[5] = {0xE8, 0x03, 0, 0, 1};
    m_received.clear();
    EXPECT_TRUE(io.SendCmd(C_PATTERN, 0, 31, reinterpret_cast<const uint8_t *>(block.constData()), C_ACK));
    EXPECT_TRUE(io.SendCmd(C_START, 0, 5, start, C_ACK));
    EXPECT_TRUE(io.SendBreak());
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() >= 4; }));
    // The frame 0x77, which is 119 in the script, comes between the first two acknowledgements
    // because it waits for the second command.
    EXPECT_EQ(Commands(m_received), (QList<uint8_t>{C_ACK, 0x77, C_ACK, C_ACK}));
    EXPECT_EQ(m_received.at(1).Data, QByteArray("\x01\x02\x03", 3));

    {
        // No reply will come: let the two-second waits pass on a clock that steps.
        TSteppingClock clock(100);
        // This changes the time for the test process alone. The child still waits 2100 real
        // milliseconds, so its late reply cannot arrive before the sender has given up.
        TScopedClock scoped(clock);
        const uint8_t on = 1;
        EXPECT_FALSE(io.SendCmd(C_MIRROR, 0, 1, &on, C_ACK));
        EXPECT_TRUE(io.IsOffline());
        EXPECT_TRUE(LogHas(QStringLiteral("got no response, gone offline")));
        const uint8_t fix[3] = {1, 10, 0};
        EXPECT_FALSE(io.SendCmd(C_NEWFIX, 0, 3, fix, C_ACK));
        EXPECT_TRUE(LogHas(QStringLiteral("csum error")));
        // Emptied before the send, so the first entry afterwards can be nothing but the late
        // reply.
        m_received.clear();
        const uint8_t hexagon = 3;
        EXPECT_FALSE(io.SendCmd(C_SPOT, 0, 1, &hexagon, C_ACK));
    }
    // The late reply comes on its own.
    ASSERT_TRUE(WaitUntil([&] { return !m_received.isEmpty(); }, kStartMs));
    EXPECT_EQ(m_received.at(0).Command, C_ACK);
    // By now no send is waiting for it, so the link reports the acknowledgement, code F1, as a
    // command from the other side.
    EXPECT_TRUE(LogHas(QStringLiteral("SBC initiated cmd F1")));

    const QStringList lines = Transcript();
    // Stops here if lines are missing, as at() must not go past the end.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral(" in sync F0 C_ALIVE   53 ")));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(" out sync F0 C_ALIVE   53 ")));
    EXPECT_TRUE(lines.filter(QStringLiteral(" out sync 77 C_UNKNOWN 53 ")).size() == 1);
}

TEST_F(LorvexProcess, OldLinkLocksOnTheResetAndAnswers)
{
    const auto child = Start("{\"command\": \"C_START\", \"nth\": 1, \"fault\": \"error\", \"byte\": 5}\n"
                             "{\"send\": \"sbcinfo\", \"text\": \"old side\", \"after\": 2}\n");
    TASMsgIO io;
    // The callback gets no length; the size of the data has to be asked from the link while it
    // runs.
    io.SetOnCmdReceive([this, &io](TASMsgIO *, uint8_t command, const uint8_t *data) {
        m_received.push_back({command, QByteArray(reinterpret_cast<const char *>(data), io.ReceivedCount())});
    });
    io.Open(Link(), 57600);
    ASSERT_TRUE(io.ComRunning());

    // Nothing is answered before the reset tells the format.
    io.SendCmd(C_MIRROR, reinterpret_cast<const uint8_t *>("\0"), 1);
    io.SendCmd(ASResetCommand, nullptr, 0);
    io.SendCmd(0x90, nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() >= 2; }));
    EXPECT_EQ(m_received.at(0).Command, C_ALIVE);
    EXPECT_EQ(m_received.at(0).Data, QByteArray("\x3C\x00\x36\x04\x01\x00\x00", 7));
    // "after": 2 fires behind the alive reply, so just one of the two frames sent before 0x90
    // counts as a command.
    EXPECT_EQ(m_received.at(1).Command, C_SBCINFO);
    EXPECT_EQ(m_received.at(1).Data, QByteArray("old side", 9));

    const QByteArray block = PatternBlock();
    const uint8_t start[5] = {0xE8, 0x03, 0, 0, 1};
    io.SendCmd(C_PATTERN, reinterpret_cast<const uint8_t *>(block.constData()), 31);
    io.SendCmd(C_START, start, 5);
    io.SendCmd(C_STOP, nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() >= 5; }));
    EXPECT_EQ(m_received.at(2).Data, QByteArray(1, '\0'));
    // The three replies are told apart by their byte: 0 accepts the pattern, 5 is the scripted
    // fault, and the 1 for C_STOP comes from the program, as no rule names that command.
    EXPECT_EQ(m_received.at(3).Data, QByteArray(1, '\x05'));
    EXPECT_EQ(m_received.at(4).Data, QByteArray(1, '\x01'));
    EXPECT_FALSE(io.ResponsePending());

    const QStringList lines = Transcript();
    // The transcript shows the reset as a command FF with its three raw bytes.
    EXPECT_EQ(lines.filter(QStringLiteral(" in old FF C_HALT    A5 AA FF")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral(" out old F0 C_ALIVE   A5 08 00 F0")).size(), 1);
}

TEST_F(LorvexProcess, BadScriptEndsTheStartWithItsLine)
{
    WriteScript("{\"send\": \"loop\", \"at\": 0}\n{\"command\": 34, \"nth\": 1, \"fault\": \"late\", \"ms\": 60001}\n");
    QProcess process;
    EndWithTest(process);
    process.start(QStringLiteral(LORVEX_PROGRAM),
                  {QStringLiteral("--pty"), Link(), QStringLiteral("--test"), ScriptPath()});
    ASSERT_TRUE(process.waitForFinished(kStartMs));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("line 2: \"ms\" is 60001, outside 0..60000"));
    // A script that is refused must leave no link behind for others to open.
    EXPECT_FALSE(QFileInfo::exists(Link()));
}

TEST_F(LorvexProcess, TerminationRemovesTheLinkAndKeepsOtherFiles)
{
    {
        const auto child = Start("");
        ASSERT_TRUE(QFileInfo(Link()).isSymLink());
        child->Process().terminate();
        ASSERT_TRUE(child->Process().waitForFinished(kStartMs));
        // A normal exit with code 0 shows that the program handles the signal and ends by itself;
        // killed by it, it could not remove its link.
        EXPECT_EQ(child->Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->Process().exitCode(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(Link()));
    // Needed beside the check above: exists() follows a link and is false for one whose target is
    // gone, so a link left behind would pass there.
    EXPECT_FALSE(QFileInfo(Link()).isSymLink());

    // A plain file of that name is not ours to replace.
    QFile plain(Link());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QProcess process;
    EndWithTest(process);
    process.start(QStringLiteral(LORVEX_PROGRAM), {QStringLiteral("--pty"), Link()});
    ASSERT_TRUE(process.waitForFinished(kStartMs));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("not a symbolic link"));
    // Had the file been replaced by a link, this would lead to a terminal device and not to a
    // regular file.
    EXPECT_TRUE(QFileInfo(Link()).isFile());
}
