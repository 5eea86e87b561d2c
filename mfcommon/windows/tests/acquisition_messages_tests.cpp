/*
 * Checks how stimulator messages are read and how the fixation text is sent. Payloads are mostly
 * written as hex text, turned into bytes by Hex and passed to the parsers as pointer and length,
 * so short and empty ones are tried as well. The device flags of an alive message come back in the
 * selector and kind-table tests, where they are matched with names. The last tests go the other
 * way and compare the chunks built from a text.
 */
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/oem_text.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

using namespace mfwindows;

namespace {
QByteArray Hex(const char *Text)
{
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

// The pointer is valid while Data lives unchanged, so callers keep the array in a variable.
const uint8_t *Bytes(const QByteArray &Data)
{
    return reinterpret_cast<const uint8_t *>(Data.constData());
}

constexpr uint32_t kAllDevices = 0x100 | MfOp::DartBoard | MfOp::StimSLO | MfOp::StimHRA | MfOp::StimLED;
} // namespace

// Bytes 0 and 1 are whole and hundredth hertz, then come the version and the flags, low byte
// first: 4B 19 is 75 + 25 / 100, and 04 32 is 0x3204. In the first case 0x0320 becomes 0x3200.
TEST(StimMessages, AlivePayloads)
{
    struct TCase
    {
        const char *Payload;
        float Hz;
        uint16_t Version;
        uint16_t Flags;
    };
    const TCase cases[] = {
        // A three-digit version moves up a digit.
        {"3C 00 20 03 0F 00", 60.0f, 0x3200, 0x000F},
        {"4B 19 04 32 0F 01", 75.25f, 0x3204, 0x010F},
        // A high device byte 0x55 counts as 0.
        {"3C 00 04 32 80 55", 60.0f, 0x3204, 0x0080},
        // Missing bytes read 0.
        {"3C 32", 60.5f, 0, 0},
        {"", 0.0f, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Payload);
        const QByteArray data = Hex(c.Payload);
        const TStimAlive alive = ParseStimAlive(Bytes(data), int(data.size()));
        EXPECT_FLOAT_EQ(alive.FrameHz, c.Hz);
        EXPECT_EQ(alive.Version, c.Version);
        EXPECT_EQ(alive.DevFlags, c.Flags);
    }
}

// The hex digits are split 1, 2, 1, so 0x3051 keeps its zero in 3.05.1. Flag 0x0080 raises version
// 0x3000 to 0x3191 but leaves the higher 0x3204 alone.
TEST(StimMessages, VersionTextAndTheLedStimulatorsVersion)
{
    EXPECT_EQ(StimVersionText(0x3200), QStringLiteral("3.20.0"));
    EXPECT_EQ(StimVersionText(0x4A3F), QStringLiteral("4.A3.F"));
    EXPECT_EQ(StimVersionText(0x3051), QStringLiteral("3.05.1"));
    EXPECT_EQ(EffectiveStimVersion(0x3000, 0x0080), 0x3191);
    EXPECT_EQ(EffectiveStimVersion(0x3204, 0x0080), 0x3204);
    EXPECT_EQ(EffectiveStimVersion(0x3000, 0x000F), 0x3000);
}

// A kind needs its flag from the device and its bit in OpModes. The value 0x0100 differs between
// the two: as a flag it is the dartboard, as an operating mode it allows the hexagons. Refused
// becomes true for the dartboard with CmdERG set, not for a kind whose bit is missing.
TEST(StimMessages, SelectorOffersEachReportedKindItsBitAllows)
{
    struct TCase
    {
        uint16_t Flags;
        uint32_t OpModes;
        QStringList Items;
        bool Refused;
    };
    const QStringList all{"Monitor Hexagons", "Monitor Dartboard", "SLO Rodenstock", "HRA Heidelberg",
                          "LED Ganzfeld 1",   "LED Ganzfeld 2",    "LED Stimulator"};
    const TCase cases[] = {
        {0x03FF, kAllDevices, all, false},
        // Any of the four monitor bits.
        {0x0001, 0x100, {"Monitor Hexagons"}, false},
        {0x0008, 0x100, {"Monitor Hexagons"}, false},
        {0x000F, 0, {}, false},
        {0x0100, MfOp::DartBoard, {"Monitor Dartboard"}, false},
        {0x0100, MfOp::DartBoard | MfOp::CmdERG, {}, true},
        {0x0010, MfOp::StimSLO, {"SLO Rodenstock"}, false},
        {0x0010, kAllDevices & ~MfOp::StimSLO, {}, false},
        {0x0020, MfOp::StimHRA, {"HRA Heidelberg"}, false},
        {0x0020, MfOp::StimSLO, {}, false},
        {0x0040, MfOp::StimLED, {"LED Ganzfeld 1"}, false},
        {0x0200, MfOp::StimLED, {"LED Ganzfeld 2"}, false},
        {0x0080, MfOp::StimLED, {"LED Stimulator"}, false},
        {0x00C0, kAllDevices & ~MfOp::StimLED, {}, false},
        {0x0000, kAllDevices, {}, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("flags %1, modes %2").arg(c.Flags, 0, 16).arg(c.OpModes, 0, 16).toStdString());
        // Starts at the opposite of the expected value, so the check fails if the function leaves
        // it unset.
        bool refused = !c.Refused;
        EXPECT_EQ(OfferedStimDevices(c.Flags, c.OpModes, &refused), c.Items);
        EXPECT_EQ(refused, c.Refused);
    }
}

// The table has the selector's order, so index 5 is LED Ganzfeld 2. An unknown name gives null,
// hence the assertion before the pointer is used.
TEST(StimMessages, KindTableMatchesTheSelectorNames)
{
    const auto &kinds = MfStimKinds();
    ASSERT_EQ(kinds.size(), 7u);
    EXPECT_EQ(kinds[3].MaxSamplesPerFrame, 50);
    EXPECT_EQ(kinds[5].Flag, 0x0200);
    EXPECT_EQ(kinds[2].Routing, TTriggerRouting::HraSlo);
    ASSERT_TRUE(FindMfStimKind(QStringLiteral("LED Stimulator")));
    EXPECT_EQ(FindMfStimKind(QStringLiteral("LED Stimulator"))->Flag, 0x0080);
    EXPECT_EQ(FindMfStimKind(QStringLiteral("Mon. Dartboard")), nullptr);
}

// The class text is cut to 14 characters, counted after E9 has become _?_: 3 + 11 letters. A 0
// byte ends it, and an empty text or one with a leading space comes out as a single space.
TEST(StimMessages, ClassAndInfoTexts)
{
    struct TCase
    {
        QByteArray Payload;
        QString Text;
    };
    const TCase classes[] = {
        {Hex("E9") + "ABCDEFGHIJKLMN", QStringLiteral("_?_ABCDEFGHIJK")},
        {QByteArray("AB\0CD", 5), QStringLiteral("AB")},
        {QByteArray("A\nB\x7F"), QStringLiteral("A_?_B\x7F")},
        {QByteArray(" ABC"), QStringLiteral(" ")},
        {QByteArray(1, '\0'), QStringLiteral(" ")},
        {QByteArray(), QStringLiteral(" ")},
    };
    for (const TCase &c : classes) {
        SCOPED_TRACE(c.Payload.toHex(' ').toStdString());
        EXPECT_EQ(ParseClassText(Bytes(c.Payload), int(c.Payload.size())), c.Text);
    }
    const QByteArray info("hello\0rest", 10);
    EXPECT_EQ(ParseInfoText(Bytes(info), int(info.size())), QStringLiteral("hello"));
    // Without its 0 byte the text ends with the payload.
    for (int n = 0; n <= 5; ++n)
        EXPECT_EQ(ParseInfoText(Bytes(info), n), QString::fromLatin1(info.left(n)));
    EXPECT_EQ(PayloadByteHex(Bytes(info), 1, 0), QStringLiteral("68"));
    // Index 1 lies beyond the given size of 1, so 00 comes back and not the 65 of the letter e.
    EXPECT_EQ(PayloadByteHex(Bytes(info), 1, 1), QStringLiteral("00"));
}

// A chunk is a length of two bytes, low byte first, and up to 256 characters: 300 = 256 + 44 is
// sent with 00 01 and 2C 00. Blanks at the ends are dropped, and a text of blanks alone gives no
// chunk.
TEST(StimMessages, FixationTextChunks)
{
    const QList<QByteArray> chunks = FixTextChunks(QString(300, QLatin1Char('x')));
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0].left(2), Hex("00 01"));
    EXPECT_EQ(chunks[0].size(), 258);
    EXPECT_EQ(chunks[1].left(2), Hex("2C 00"));
    EXPECT_EQ(chunks[1].mid(2), QByteArray(44, 'x'));
    // Exactly 256 characters end with an empty chunk.
    const QList<QByteArray> full = FixTextChunks(QString(256, QLatin1Char('y')));
    ASSERT_EQ(full.size(), 2);
    EXPECT_EQ(full[1], Hex("00 00"));
    EXPECT_EQ(FixTextChunks(QStringLiteral("  ab ")), QList<QByteArray>{Hex("02 00") + "ab"});
    EXPECT_TRUE(FixTextChunks(QStringLiteral("   ")).isEmpty());
}

// The text reaches the stimulator in its code page; a leading or trailing letter whose byte
// is white space in Latin-1 (0x85 a grave, 0xA0 a acute, 0xFF no-break space) stays.
TEST(StimMessages, FixationTextKeepsTheCodePagesLettersAtItsEnds)
{
    const struct
    {
        const char *Utf8;
        QByteArray Sent;
    } cases[] = {
        {"Voil\xC3\xA0", Hex("05 00") + "Voil\x85"},
        {"\xC3\xA1rbol", Hex("05 00") + "\xA0rbol"},
        {"a\xC2\xA0", Hex("02 00") + "a\xFF"},
        {" \tVoil\xC3\xA0\r\n", Hex("05 00") + "Voil\x85"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Utf8);
        // fromLatin1 keeps each code page byte as one character of the same value, so an ordinary
        // QString trim would take 0x85 and 0xA0 for white space.
        EXPECT_EQ(FixTextChunks(QString::fromLatin1(ToOemText(QString::fromUtf8(c.Utf8)))), QList<QByteArray>{c.Sent});
    }
}
