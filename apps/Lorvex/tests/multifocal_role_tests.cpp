/*
 * Runs the program as a child process on a pseudo-terminal and checks its replies to single
 * commands, once over each frame format. SetUp starts the child and opens the port that fits the
 * role; the receive callback of either port turns frames into TRow entries in m_replies. Exchange
 * empties that list, sends one command and waits for the first entry, so the tests compare both
 * formats in the same way.
 */
#include "apps/Lorvex/link_codec.h"
#include "devices/serial/small_cport.h"
#include "devices/stimpc/sync_msg_io.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/lorvex_child.h"
#include "platform/testkit/wait_until.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

// Low byte first: 482 = 0x01E2 becomes E2 01. Negative values come out in two's complement, -1 as
// FF FF.
QByteArray U16(int Value)
{
    return QByteArray(1, char(Value & 0xFF)) + QByteArray(1, char((Value >> 8) & 0xFF));
}

enum class TRole { Scan, Sync };

// Serves both as an expected row and as a received reply. In a received one Name and Data are
// empty and Command repeats the reply code.
struct TRow
{
    const char *Name;
    uint8_t Command;
    QByteArray Data;
    uint8_t Reply;
    QByteArray ReplyData;
};

// Every command of the multifocal programs with its exact size, then one of a wrong size each.
QList<TRow> Rows()
{
    // The single data byte of an 0xF1 reply: 00 for a command that was taken, 01 for one that was
    // refused.
    const QByteArray ok = Hex("00"), bad = Hex("01");
    // Sizes include the leading count where there is one: "sequence bytes" announces 2 and carries
    // 39 00, while "chunk count off" announces 3 with the same two bytes and is refused. All rows
    // go to one child in this order, so state set by a row is still there for the later ones.
    return {
        {"sequence header, n = 2", 0x12, Hex("01 02 05 07 00 03 04 02 06") + QByteArray(9, '\0'), 0xF1, ok},
        {"sequence bytes", 0x14, U16(2) + U16(0) + Hex("39 00"), 0xF1, ok},
        {"segment shifts", 0x15, QByteArray(482, '\0'), 0xF1, ok},
        {"dark set", 0x31, Hex("1F 01") + QByteArray(31, '\0'), 0xF1, ok},
        {"stimulus block", 0x11, QByteArray(36, '\0'), 0xF1, ok},
        {"geometry, old", 0x53, Hex("64 05 00 06 00"), 0xF1, ok},
        {"geometry", 0x53, Hex("64 F0 05 00 06 00"), 0xF1, ok},
        {"LED profile", 0x32, QByteArray(8, 63), 0xF1, ok},
        {"run", 0x22, U16(12) + Hex("00"), 0xF1, ok},
        {"test ERG", 0x26, QByteArray(6, 1), 0xF1, ok},
        {"VISUCAM", 0x51, Hex("01"), 0xF1, ok},
        {"fixation text", 0x16, U16(3) + QByteArray("abc"), 0xF1, ok},
        {"test screen", 0x13, {}, 0xF1, ok},
        {"fixation text start", 0x17, {}, 0xF1, ok},
        {"stop", 0xFE, {}, 0xF1, ok},
        {"time shifts", 0x30, {}, 0x30, QByteArray(241, char(100))},
        {"header, n = 2, 17 bytes", 0x12, Hex("01 02") + QByteArray(15, '\0'), 0xF1, bad},
        {"chunk count off", 0x14, U16(3) + U16(0) + Hex("39 00"), 0xF1, bad},
        {"shifts 481", 0x15, QByteArray(481, '\0'), 0xF1, bad},
        {"dark set 32", 0x31, QByteArray(32, '\0'), 0xF1, bad},
        {"block 35", 0x11, QByteArray(35, '\0'), 0xF1, bad},
        {"geometry 4", 0x53, QByteArray(4, '\0'), 0xF1, bad},
        {"LED profile 9", 0x32, QByteArray(9, '\0'), 0xF1, bad},
        {"run 4", 0x22, QByteArray(4, '\0'), 0xF1, bad},
        {"test ERG 5", 0x26, QByteArray(5, '\0'), 0xF1, bad},
        {"VISUCAM 0", 0x51, {}, 0xF1, bad},
        {"fixation text count off", 0x16, U16(4) + QByteArray("abc"), 0xF1, bad},
        {"test screen with data", 0x13, Hex("00"), 0xF1, bad},
        {"unknown", 0x77, Hex("01 02"), 0xF1, bad},
    };
}

// Our stimulation computer in the multifocal role, spoken to as the acquisition window does.
class MultifocalRole : public DevicesFixture, public ::testing::WithParamInterface<TRole>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DevicesFixture::SetUp());
        QStringList arguments{QStringLiteral("--pty"), Link(), QStringLiteral("--format")};
        // The scan format brings the multifocal role with it; sync needs the extra switch.
        if (GetParam() == TRole::Scan)
            arguments << QStringLiteral("scan");
        else
            arguments << QStringLiteral("sync") << QStringLiteral("--multifocal");
        m_child = std::make_unique<TLorvexChild>(QStringLiteral(LORVEX_PROGRAM), arguments);
        // The child has to be ready before a port opens the path it was given with --pty.
        ASSERT_TRUE(m_child->WaitReady()) << m_child->Process().readAllStandardError().toStdString();
        if (GetParam() == TRole::Sync) {
            // The command code is byte 7 of a sync frame and the data starts at byte 8, so a frame
            // of 9 bytes carries one data byte. The bytes are copied, as Frame belongs to the
            // caller.
            m_sync.SetOnCommand([this](TSyncMsgIO *, const uint8_t *Frame) {
                const int length = SyncFrameLength(Frame);
                m_replies.append(
                    {"", Frame[7], {}, Frame[7], QByteArray(reinterpret_cast<const char *>(Frame) + 8, length - 8)});
            });
            m_sync.Init(Link(), 57600);
            ASSERT_TRUE(m_sync.IsOpen());
        } else {
            m_port.SetLineParams(57600, 8, 0, 1, false, true);
            // One chunk of received bytes can complete no frame or several, so every frame that
            // Feed returns is appended.
            m_port.SetOnReceive([this](TSmallCPort *, const uint8_t *Data, int Count) {
                for (const TLinkFrame &frame : m_codec.Feed(Data, Count))
                    m_replies.append({"", frame.Command, {}, frame.Command, frame.Data});
            });
            m_port.Open(Link());
            ASSERT_TRUE(m_port.IsOpen());
        }
    }

    void TearDown() override
    {
        // The child goes first because its link lies in the directory of the base fixture.
        m_child.reset();
        DevicesFixture::TearDown();
    }

    QString Link() const { return Dir() + QStringLiteral("/ttyStim"); }

    // The reply to one command; Command 0 when none came.
    TRow Exchange(uint8_t Command, const QByteArray &Data, uint8_t Expected)
    {
        // Drops what earlier exchanges left behind, since first() below would otherwise return an
        // old reply.
        m_replies.clear();
        if (GetParam() == TRole::Sync) {
            m_sync.SendCmd(Command, 0, int(Data.size()), reinterpret_cast<const uint8_t *>(Data.constData()), Expected);
        } else {
            // The length counts the command byte and the data: 0x90 without data goes out as A5 01
            // 00 90.
            const int length = int(Data.size()) + 1;
            const QByteArray frame = QByteArray(1, char(0xA5)) + U16(length) + QByteArray(1, char(Command)) + Data;
            m_port.WriteBuffer(reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()));
        }
        // On a timeout the empty row has Reply 0, which matches no expected code, so the caller's
        // check fails without first() being called on an empty list.
        if (!WaitUntil([&] { return !m_replies.isEmpty(); })) return {};
        return m_replies.first();
    }

    std::unique_ptr<TLorvexChild> m_child;
    TSyncMsgIO m_sync;
    TSmallCPort m_port;
    TLinkCodec m_codec{TLinkFormat::Scan};
    QList<TRow> m_replies;
};
} // namespace

TEST_P(MultifocalRole, AliveAnswerCarriesTheMultifocalDefaults)
{
    // The alive request has a different code in each format, and the reply must come back under
    // the code of the request.
    const uint8_t request = GetParam() == TRole::Scan ? 0x90 : 0xF0;
    const TRow reply = Exchange(request, {}, request);
    EXPECT_EQ(reply.Reply, request);
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(reply.ReplyData.toHex(' '), Hex("3C 00 04 32 0F 00").toHex(' '));
}

TEST_P(MultifocalRole, GoldenReplyForEveryCommandAndAWrongSize)
{
    for (const TRow &row : Rows()) {
        SCOPED_TRACE(row.Name);
        const TRow reply = Exchange(row.Command, row.Data, row.Reply);
        EXPECT_EQ(reply.Reply, row.Reply);
        EXPECT_EQ(reply.ReplyData.toHex(' '), row.ReplyData.toHex(' '));
    }
}

// The lambda names the two runs "Scan" and "Sync" in the test output in place of their index.
INSTANTIATE_TEST_SUITE_P(BothFormats, MultifocalRole, ::testing::Values(TRole::Scan, TRole::Sync),
                         [](const ::testing::TestParamInfo<TRole> &Info) {
                             return Info.param == TRole::Scan ? "Scan" : "Sync";
                         });
