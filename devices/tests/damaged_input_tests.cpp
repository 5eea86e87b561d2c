// Damaged amplifier tables and device replies, from the fixed corpus of mutated files: every
// variant is read without a crash, and what is kept stays within the limits its users index by.

#include "common/config/general_data.h"
#include "devices/amplifier/ampl_ctrl.h"
#include "devices/ftdi/ftdi_ctrl_dev.h"
#include "devices/ganzfeld/g380_protocol.h"
#include "devices/stimpc/as_frame.h"
#include "devices/stimpc/sync_frame.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/ftdi_frames.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "devices/testkit/sim_usb_logger.h"
#include "devices/usb/zq_frame.h"
#include "platform/testkit/mutations.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Number of variants asked for per good input. The table test asks once for each of its two files,
// the framed USB test once for each header size.
constexpr int kVariants = 300;

// Handed to SCOPED_TRACE, so that a check failing deep in a loop also prints which variant was
// being read and how it was mutated.
QString Trace(const TMutation &M)
{
    return QStringLiteral("variant %1 (%2)").arg(M.Index).arg(QLatin1String(M.Kind));
}

class DamagedInput : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        // The table test writes its two ini files into this directory, so the base path must lead
        // there before a controller loads its settings.
        GeneralData().BasePath = Dir();
        GeneralData().AduRange = 5;
        GeneralData().ChannelCount = 4;
    }
};
} // namespace

// Damaged settings must still leave a controller that can be programmed: the test loads them,
// checks the counts, selects a range per channel and then sends the amplifier words.
TEST_F(DamagedInput, AmplifierTablesAndCorrections)
{
    const QByteArray table = "[Ranges]\nR1=2E-5\nR2=5E-5\nR3=0.0001\nR4=0.001\nR5=0.01\n"
                             "[HighPass]\nHP1=0.02\nHP2=1.25\nHP3=50\nHP4=1000\n"
                             "[LowPass]\nLP1=30\nLP2=300\nLP3=5000\nLP4=10000\n";
    const QByteArray corrections = "[AMPL_1_5000]\nPrex10=1\nPostx10A=1\nPostAmpl=818\n"
                                   "[HPASS_2_50000]\nPreHPFact=4\nPreHPRaw=1\nPreHPEnable=1\n"
                                   "[LPASS_1_300]\nPostLPFact=679\nPostLPRaw=0\n";
    // One file is damaged at a time and the other stays good, so that damage in the first cannot
    // hide how the second is read.
    for (const bool damagedTable : {true, false}) {
        for (const TMutation &m : MutatedVariants(damagedTable ? table : corrections, kVariants, 67)) {
            SCOPED_TRACE(Trace(m).toStdString());
            // Both files are written again for each variant; otherwise the damage of the previous
            // pass would still be there.
            WriteBytes(Dir() + QStringLiteral("/amplctrl.ini"), damagedTable ? m.Bytes : table);
            WriteBytes(Dir() + QStringLiteral("/amplcorr1.ini"), damagedTable ? corrections : m.Bytes);
            TAmplCtrl1 ctrl;
            int words = 0;
            // The callback ignores its arguments and just counts, since the content of the words
            // depends on what survived the damage.
            ctrl.SetWriteCallback([&](int, int, int, const uint8_t *) { ++words; });
            ASSERT_NO_THROW(ctrl.LoadSettings());
            EXPECT_LE(ctrl.GetRangeCount(), TAmplCtrl1::MaxRanges);
            EXPECT_LE(ctrl.GetHighPassCount(), TAmplCtrl1::MaxHighPasses);
            EXPECT_LE(ctrl.GetLowPassCount(), TAmplCtrl1::MaxLowPasses);
            for (int c = 1; c <= 4; ++c) {
                ctrl.SetChannelActive(c, true);
                // The count itself serves as the index, the highest value the loaded table
                // permits. If no range survived, there is nothing to select and the call is left
                // out.
                if (ctrl.GetRangeCount() > 0) ctrl.SetRangeIndex(c, ctrl.GetRangeCount());
            }
            ASSERT_NO_THROW(ctrl.ProgramAmplifier());
            ASSERT_NO_THROW(ctrl.ProgramImpedanceCheck(1, true));
            // The count runs over both programming calls above, and it has to be the same however
            // few ranges or filters were kept.
            EXPECT_EQ(words, 4);
        }
    }
}

TEST_F(DamagedInput, GanzfeldReplyLines)
{
    const QByteArray good = TSimGanzfeld::Framed(QStringLiteral("GFG382,C090101")) +
                            TSimGanzfeld::Framed(QStringLiteral("OK")) +
                            TSimGanzfeld::Framed(QStringLiteral("FFFFEF")) + TSimGanzfeld::Framed(QStringLiteral("OK"));
    for (const TMutation &m : MutatedVariants(good, kVariants, 67)) {
        SCOPED_TRACE(Trace(m).toStdString());
        TG380LineParser parser;
        int lines = 0;
        for (const char c : m.Bytes) {
            // Feed returns true when a byte completes a line. The cast keeps bytes of 0x80 and
            // above from becoming negative where char is signed.
            if (!parser.Feed(uint8_t(c))) continue;
            ++lines;
            const QString &line = parser.Line();
            // A stray CR or LF is text; only the CR LF pair ends a line.
            EXPECT_FALSE(line.contains(QStringLiteral("\r\n")));
            // Two line ends in a row must not be reported as a line without text.
            EXPECT_FALSE(line.isEmpty());
            (void)G380ModelNumber(line);
            (void)G380FirmwareDate(line);
            (void)G380ParseCapabilities(line);
        }
        // A line needs an LF to end it, so there can be no more lines than LFs. Stray LFs and
        // empty lines make the count smaller.
        EXPECT_LE(lines, m.Bytes.count('\n'));
        // A clean parser reads the good replies whatever came before.
        parser.Reset();
        // The damaged bytes may stop in the middle of a line. Without the Reset that rest would
        // stand in front of the first good reply.
        QStringList after;
        for (const char c : good)
            if (parser.Feed(uint8_t(c))) after << parser.Line();
        EXPECT_EQ(after, (QStringList{"GFG382,C090101", "OK", "FFFFEF", "OK"}));
    }
}

TEST_F(DamagedInput, FramedUsbReplies)
{
    // The frames are built with the same header size that the reader is set to, so each pass tests
    // one layout.
    for (const int header : {8, 12}) {
        // The largest frame has 42 payload bytes; with the 12-byte header that makes 54, which
        // fits the 64-byte buffer below.
        const QByteArray good = ZQTestFrame(7, QByteArray::fromHex("dc050000"), 3, header) +
                                ZQTestFrame(1, QByteArray::fromHex("01000000"), 3, header) +
                                ZQTestFrame(21, QByteArray(42, 'x'), 3, header);
        for (const TMutation &m : MutatedVariants(good, kVariants, 67)) {
            SCOPED_TRACE(Trace(m).toStdString());
            // A buffer of exactly the reader's size, so that any write beyond it is seen.
            std::vector<uint8_t> buffer(64);
            TZQFrameReader reader(buffer.data(), int(buffer.size()));
            reader.SetHeaderSize(header);
            reader.SetAddress(3);
            for (const char c : m.Bytes) {
                // A result other than Complete is no failure here: the reader simply goes on with
                // the next byte and may find a later frame.
                if (reader.Feed(uint8_t(c)) != TZQFrameReader::TResult::Complete) continue;
                // The two bounds make the checksum call below valid: it reads Length() bytes from
                // the buffer, so the length must cover the header and end inside the buffer.
                ASSERT_GE(reader.Length(), header);
                ASSERT_LE(reader.Length(), int(buffer.size()));
                (void)FrameChecksum(buffer.data(), reader.Length());
            }
        }
    }
}

TEST_F(DamagedInput, LoggerTwoCommandChannelReplies)
{
    const QByteArray good = FTDIFrame(8, 0x22, QByteArray("\x01\x02\x03", 3)) + FTDIAck(8, 5) + FTDIAck(6);
    // One device takes the variants one after another, so bytes left from a broken reply meet the
    // next one. The length limit has to hold over the whole sequence.
    TFTDICtrlDev dev;
    for (const TMutation &m : MutatedVariants(good, kVariants, 67)) {
        SCOPED_TRACE(Trace(m).toStdString());
        // Unlike the byte-wise readers in the other tests, this one gets the whole variant in a
        // single call.
        ASSERT_NO_THROW(dev.DataReceived(reinterpret_cast<const uint8_t *>(m.Bytes.constData()), int(m.Bytes.size())));
        EXPECT_LE(dev.ReceivedLength(), TFTDICtrlDev::BufferSize);
    }
}

TEST_F(DamagedInput, StimulationComputerReplies)
{
    std::vector<uint8_t> frame(SyncMaxFrame);
    QByteArray syncGood;
    const uint8_t data[] = {1, 2, 3, 4, 5};
    // One frame without data and one with five bytes, so that both the empty and the filled form
    // are mutated.
    for (const int count : {0, 5}) {
        const int length = BuildSyncFrame(frame.data(), 0x21, 1, uint8_t(count), data, count);
        // The bytes are copied out at once, because the next pass builds its frame in the same
        // buffer.
        syncGood += QByteArray(reinterpret_cast<const char *>(frame.data()), length);
    }
    QByteArray asGood;
    std::vector<uint8_t> asFrame(ASMaxFrame);
    // The cast gives both list elements the same type, which the braced list in a range-based for
    // needs.
    for (const uint8_t command : {uint8_t(0x21), ASResetCommand}) {
        const int length = BuildASFrame(asFrame.data(), command, data, 5);
        asGood += QByteArray(reinterpret_cast<const char *>(asFrame.data()), length);
    }
    for (const TMutation &m : MutatedVariants(syncGood, kVariants, 67)) {
        SCOPED_TRACE(Trace(m).toStdString());
        std::vector<uint8_t> buffer(SyncMaxFrame);
        TSyncFrameReader reader;
        for (const char c : m.Bytes) {
            if (reader.Feed(uint8_t(c), buffer.data()) != TSyncFrameReader::TResult::Complete) continue;
            // A complete frame has at least its header, and it may fill the buffer exactly but not
            // exceed it.
            ASSERT_GE(reader.Length(), SyncHeaderSize);
            ASSERT_LE(reader.Length(), SyncMaxFrame);
            (void)SyncChecksum(buffer.data(), reader.Length());
        }
    }
    // The reader is tried in both roles, each with its own receive limit, on the same two frames.
    for (const bool peer : {false, true}) {
        for (const TMutation &m : MutatedVariants(asGood, kVariants, 67)) {
            SCOPED_TRACE(Trace(m).toStdString());
            TASFrameReader reader(peer ? ASPeerMaxRecvLength : ASMaxRecvLength, peer);
            for (const char c : m.Bytes) {
                if (reader.Feed(uint8_t(c)) != TASFrameReader::TResult::Complete) continue;
                // A negative count would make the range copied below run backwards; a count above
                // ASDataSize would read past the data field.
                ASSERT_GE(reader.DataCount(), 0);
                ASSERT_LE(reader.DataCount(), ASDataSize);
                (void)std::vector<uint8_t>(reader.Data(), reader.Data() + reader.DataCount());
            }
        }
    }
}
