/*
 * Checks the text side of the G380 link: cutting replies out of a byte stream, cleaning and
 * framing commands, and turning packed flash words and settings tables into command sequences. The
 * tests work on plain values and open no port. Parser cases go through Lines, which collects what
 * a single parser accepts; sequence cases go through Texts, which keeps just the command strings,
 * so reply rules need checks of their own. Lists are compared in order, so a command sent too
 * early or too late fails like a wrong one.
 */
#include "devices/ganzfeld/g380_modes.h"
#include "devices/ganzfeld/g380_protocol.h"

#include <gtest/gtest.h>

namespace {
// One parser sees the whole stream, even when it is split, so a frame begun in the first part can
// end in the second. Line() is read as soon as Feed returns true, before the next byte goes in.
QStringList Lines(const QByteArray &Stream, int SplitAt = -1)
{
    TG380LineParser parser;
    QStringList lines;
    const auto feed = [&](const QByteArray &part) {
        for (const char c : part)
            if (parser.Feed(uint8_t(c))) lines << parser.Line();
    };
    if (SplitAt < 0) {
        feed(Stream);
    } else {
        feed(Stream.left(SplitAt));
        feed(Stream.mid(SplitAt));
    }
    return lines;
}

QStringList Texts(const TG380Sequence &Sequence)
{
    QStringList texts;
    for (const TG380Command &command : Sequence)
        texts << command.Text;
    return texts;
}
} // namespace

TEST(G380LineParser, TakesOnlyLinesFramedByCrLf)
{
    struct TCase
    {
        QByteArray Stream;
        QStringList Expected;
    } cases[] = {
        {"\r\nOK\r\n", {"OK"}},
        {"\nOK\r\n", {}}, // a lone LF
        {"OK\r\n", {}},   // no leading CR LF
        {"\r\n\r\n", {}}, // an empty frame
        {"\r\n\r\n\r\nOK\r\n", {"OK"}},
        {"OK\r\n\r\nOK\r\n", {"OK"}}, // an unframed line, then a framed reply
        {"OK\r\n\r\nGFG381\r\n\r\nOK\r\n", {"GFG381", "OK"}},
        {"\r\nGFG382,C090101\r\n\r\nOK\r\n", {"GFG382,C090101", "OK"}},
        {"\r\nO\rK\r\nOK\r\n", {"OK"}}, // CR not followed by LF drops the line
        {"junk\r\nER\r\n", {"ER"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Lines(c.Stream), c.Expected) << c.Stream.toStdString();
}

TEST(G380LineParser, StreamSplitAtEveryOffset)
{
    const QByteArray stream = "\r\nGFG381,D050525\r\n\r\nOK\r\n";
    // Both ends are included, which makes one part empty. The 24 bytes give 25 splits, some of
    // them between a CR and its LF.
    for (int at = 0; at <= stream.size(); ++at)
        EXPECT_EQ(Lines(stream, at), (QStringList{"GFG381,D050525", "OK"})) << at;
}

TEST(G380Protocol, CommandTextIsOneLine)
{
    TG380CommandText clean = CleanG380CommandText(QStringLiteral("  F=P,12 "));
    EXPECT_EQ(clean.Text, QStringLiteral("F=P,12"));
    EXPECT_TRUE(clean.ControlCodes.isEmpty());
    // Control characters are taken out wherever they stand and reported in order. The CR would
    // otherwise end the command line early and let ZQZ go out as a command of its own.
    clean = CleanG380CommandText(QStringLiteral("F=P,1\rZQZ\n\x7f"));
    EXPECT_EQ(clean.Text, QStringLiteral("F=P,1ZQZ"));
    EXPECT_EQ(clean.ControlCodes, (QList<int>{13, 10, 127}));
    EXPECT_EQ(clean.Cut, 0);
    // 125 characters is the limit: with the ZQ prefix and the closing CR the line comes to 128
    // bytes. The other 75 are counted in Cut.
    clean = CleanG380CommandText(QString(200, QLatin1Char('A')));
    EXPECT_EQ(clean.Text.size(), 125);
    EXPECT_EQ(clean.Cut, 75);
    const QByteArray line = G380CommandLine(clean.Text);
    EXPECT_EQ(line.size(), 128);
    EXPECT_TRUE(line.startsWith("ZQAAA"));
    EXPECT_TRUE(line.endsWith('\r'));
    EXPECT_EQ(G380CommandLine(QStringLiteral("S")), QByteArray("ZQS\r"));
}

TEST(G380Protocol, IdentificationFields)
{
    EXPECT_EQ(G380ModelNumber(QStringLiteral("GFG381")), 381);
    EXPECT_EQ(G380ModelNumber(QStringLiteral("GFG382,C090101")), 382);
    // Two digits are not read as 38; the result is 380.
    EXPECT_EQ(G380ModelNumber(QStringLiteral("GFG38")), 380);
    // The six digits after the letter are read as one number, so 090101 loses its leading zero. A
    // non-digit among them or a missing field gives 0.
    EXPECT_EQ(G380FirmwareDate(QStringLiteral("GFG382,C090101")), 90101);
    EXPECT_EQ(G380FirmwareDate(QStringLiteral("DOD381,O041001")), 41001);
    EXPECT_EQ(G380FirmwareDate(QStringLiteral("GFG381,Dx50525")), 0);
    EXPECT_EQ(G380FirmwareDate(QStringLiteral("GFG381")), 0);
    // The reply is hexadecimal; text that is not gives no capabilities.
    EXPECT_EQ(G380ParseCapabilities(QStringLiteral("08FFFF")), 0x08FFFFu);
    EXPECT_EQ(G380ParseCapabilities(QStringLiteral("TIMEOUT")), 0u);
    const uint8_t bytes[] = {'\r', '\n', 'O', 'K', '\r', '\n'};
    // CR is left out and LF is written as a backslash and an n.
    EXPECT_EQ(G380DumpText(bytes, 6), QStringLiteral("\\nOK\\n"));
}

TEST(G380Protocol, SplitDecadeFlashStepAndColourNames)
{
    // The mantissa is the leading digit, cut and not rounded: 9999 gives 9, not 10. The code
    // counts down from the ten thousands (0) to the units (4), and zero falls in with the units.
    struct
    {
        int Value, Mantissa, Code;
    } decades[] = {{25000, 2, 0}, {10000, 1, 0}, {9999, 9, 1}, {2500, 2, 1},
                   {100, 1, 2},   {55, 5, 3},    {7, 7, 4},    {0, 0, 4}};
    for (const auto &d : decades) {
        const TG380Decade got = SplitDecade(d.Value);
        EXPECT_EQ(got.Mantissa, d.Mantissa) << d.Value;
        EXPECT_EQ(got.Code, d.Code) << d.Value;
    }
    // The step is the low digit of the top byte, with 0 read as 1; 0x8C gives 12.
    EXPECT_EQ(G380FlashStep(0x80000000), 1);
    EXPECT_EQ(G380FlashStep(0x8C000000), 12);
    EXPECT_EQ(G380LedColourName(QLatin1Char('B')), QStringLiteral("Blue (470 nm)"));
    EXPECT_EQ(G380LedColourName(QLatin1Char('G')), QStringLiteral("Green (525 nm)"));
    EXPECT_EQ(G380LedColourName(QLatin1Char('K')), QStringLiteral("Royal Blue (455 nm)"));
    EXPECT_EQ(G380LedColourName(QLatin1Char('O')), QStringLiteral("Amber (590 nm)"));
    EXPECT_EQ(G380LedColourName(QLatin1Char('R')), QStringLiteral("Red (625 nm)"));
    EXPECT_EQ(G380LedColourName(QLatin1Char('W')), QStringLiteral("White"));
    EXPECT_EQ(G380LedColourName(QLatin1Char('U')), QStringLiteral("?"));
}

TEST(G380Modes, NormalisedFlashWord)
{
    // Step, lamp command, lamp colour and LED background colour 0 become 1.
    EXPECT_EQ(NormaliseFlashWord(0x83000000, false), 0x83110001u);
    // The flag raises the LED background level in bits 4-6 from 0 to 1.
    EXPECT_EQ(NormaliseFlashWord(0x83000000, true), 0x83110011u);
    EXPECT_EQ(NormaliseFlashWord(0x00000000, false), 0x01110001u);
    // Fields that are already set stay as they are.
    EXPECT_EQ(NormaliseFlashWord(0x45230032, false), 0x45230032u);
}

// The top hex digit picks the command and colour: 8, A, C and E give X, the others here give I.
// The next digit is the step. With Variant 2, steps 11 and 12 carry the on-time; with Variant 1,
// step 12 does not but step 15 does.
TEST(G380Modes, FlashCommands)
{
    TG380Traits newer;
    newer.RoyalBlue = true;
    newer.Variant = 2;
    newer.FlashOnTime = 250;
    // Each copy differs from newer in one trait, so a changed command can be traced to that trait.
    // The old model keeps the other defaults and sends no colour letter.
    TG380Traits plain = newer;
    plain.RoyalBlue = false;
    TG380Traits old;
    old.OldModel = true;
    TG380Traits white = newer;
    white.NoColourFilter = true;
    TG380Traits special = newer;
    special.Variant = 1;
    struct
    {
        uint32_t Word;
        const TG380Traits &Traits;
        const char *Expected;
    } cases[] = {
        {0x83000000, newer, "X=B,3"},        {0xA2000000, newer, "X=G,2"},      {0xC1000000, newer, "X=R,1"},
        {0xE4000000, newer, "X=W,4"},        {0xC3000000, white, "X=W,3"},      {0x44000000, newer, "I=K,4"},
        {0x44000000, plain, "I=W,4"},        {0x44000000, old, "I=4"},          {0x25000000, newer, "I=R,5"},
        {0x33000000, newer, "I=B,3"},        {0x52000000, newer, "I=O,2"},      {0x61000000, newer, "I=G,1"},
        {0x71000000, newer, "I=U,1"},        {0x11000000, newer, "I=W,1"},      {0x0A000000, newer, "I=W,10"},
        {0x0B000000, newer, "I=W,11,250"},   {0x0C000000, newer, "I=W,12,250"}, {0x0C000000, special, "I=W,12"},
        {0x0F000000, special, "I=W,15,250"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FlashWordCommand(c.Word, c.Traits), QLatin1String(c.Expected)) << std::hex << c.Word;
}

TEST(G380Modes, BackgroundsOfASingleFlash)
{
    TG380Traits traits;
    traits.HalogenBackground = true;
    traits.RoyalBlue = true;
    EXPECT_EQ(Texts(FlashSequence(NormaliseFlashWord(0x83000000, false), traits)),
              (QStringList{"R=N", "B=N", "H=N", "L=N", "X=B,3"}));
    // Lamp command 3, lamp green at level 7, B flag, LED background royal blue at level 2.
    EXPECT_EQ(Texts(FlashSequence(0x45337124, traits)), (QStringList{"R=R", "B=Y", "H=G,7", "L=K,2", "I=K,5"}));
    // Without royal blue the same colour digit 4 falls back to O for the background but to W for
    // the flash.
    traits.RoyalBlue = false;
    EXPECT_EQ(Texts(FlashSequence(0x45337124, traits)), (QStringList{"R=R", "B=Y", "H=G,7", "L=O,2", "I=W,5"}));
    // Bit 3 makes the LED background white; level bits 4-6 only.
    EXPECT_EQ(Texts(FlashSequence(0x8340009F, traits)), (QStringList{"R=M", "B=N", "H=N", "L=W,1", "X=B,3"}));
    TG380Traits old;
    old.OldModel = true;
    // The old model gets no colour for its LED background: level 3 gives M, level 1 gives N. Lamp
    // command 5, in the second word, sends no R command at all.
    EXPECT_EQ(Texts(FlashSequence(0x44110031, old)), (QStringList{"R=N", "B=N", "L=M", "I=4"}));
    EXPECT_EQ(Texts(FlashSequence(0x44510011, old)), (QStringList{"B=N", "L=N", "I=4"}));
}

TEST(G380Modes, ModeSequences)
{
    TG380Traits traits;
    traits.RoyalBlue = true;

    TG380FlickerSettings flicker;
    flicker.Frequency = 30;
    flicker.Texts = {"1,2", "a", "b", "c", "d", "e"};
    EXPECT_EQ(Texts(FlickerSequence(flicker)),
              (QStringList{"F=P,1,2", "F=P,a", "F=P,b", "F=P,c", "F=P,d", "F=P,e", "F=F,030", "F=S,1"}));

    TG380FullColourTable table;
    // Each value is ten times its index, so an expected number shows which entry was read: 230
    // comes from Values[23]. Entry 0 is overwritten below because it selects the kind of sequence.
    for (int i = 0; i < 30; ++i)
        table.Values[size_t(i)] = i * 10;
    table.Values[0] = 2;
    EXPECT_EQ(Texts(FullColourSequence(table, traits)),
              (QStringList{"_M=P,1,W,90", "_M=P,2,W,230", "_M=P,1,G,100", "_M=P,2,G,240", "_M=P,1,O,110",
                           "_M=P,2,O,250", "_M=P,1,K,120", "_M=P,2,K,260", "_M=P,1,B,130", "_M=P,2,B,270",
                           "_M=P,1,R,140", "_M=P,2,R,280", "_M=P,T,10"}));
    table.Values[0] = 1;
    // A seventh colour adds the U pair, read from entries 8 and 15.
    traits.ColourCount = 7;
    EXPECT_EQ(Texts(FullColourSequence(table, traits)),
              (QStringList{"M=W,20", "J=P,W,90", "M=G,30", "J=P,G,100", "M=O,40", "J=P,O,110", "M=K,50", "J=P,K,120",
                           "M=B,60", "J=P,B,130", "M=R,70", "J=P,R,140", "M=U,80", "J=P,U,150", "J=T,O,10", "J=S,1"}));
    table.Values[0] = 0;
    // The first 14 commands are the seven colour pairs; only the closing ones are compared here.
    EXPECT_EQ(Texts(FullColourSequence(table, traits)).mid(14), (QStringList{"J=T,F,10", "J=S,1"}));

    // 2500 is split into mantissa 2 and code 1, and the code is sent first. The duration-like
    // third value is padded to five digits, and the last one chooses between R=M and R=N.
    TG380LILSSettings lils{0x40000000, 2500, 1000, 1};
    EXPECT_EQ(Texts(LILSSequence(lils, traits)), (QStringList{"R=M", "_J=K,01000,1,2"}));
    // Colour digit 7 gives W here, whereas in a single flash it gives U.
    lils = {0x70000000, 7, 45, 0};
    EXPECT_EQ(Texts(LILSSequence(lils, traits)), (QStringList{"R=N", "_J=W,00045,4,7"}));

    TG380MultistepTable steps;
    steps.StepCount = 3;
    // The second value keeps only its leading digit (2500 becomes 2000, 150 becomes 0100). The
    // fourth is padded to four digits but not cut, so 12345 goes out whole. The third value 9 in
    // the next step comes out as 3.
    steps.Steps[0] = {'W', 2500, 1, 7};
    steps.Steps[1] = {'K', 150, 9, 12345};
    steps.Steps[2] = {'X', 5000, 2, 0};
    const TG380Sequence multistep = MultistepSequence(steps);
    EXPECT_EQ(Texts(multistep),
              (QStringList{"_I=P,0,W,0007,2000,1", "_I=P,1,K,12345,0100,3", "_I=P,2,X,0000,5000,2", "_I=S,1"}));
    // The reply to the first programming command is ignored, but the start command must be
    // answered.
    EXPECT_EQ(multistep[0].Rule, TG380ReplyRule::Ignored);
    EXPECT_EQ(multistep[3].Rule, TG380ReplyRule::Required);

    TG380MultiflashTable multi;
    // Entries 1 and 4 are sent as 0 and 1, since unused entries take no number. The last one goes
    // out with 0001 in place of its 300.
    multi.Entries[1] = {true, 0x83000000, 500};
    multi.Entries[4] = {true, 0x44000000, 300};
    EXPECT_EQ(Texts(MultiflashSequence(0x00110001, multi, traits)),
              (QStringList{"R=N", "B=N", "L=N", "_D=P,0,0500,ZQX=B,3", "_D=P,1,0001,ZQI=K,4", "_D=S,1"}));
}

TEST(G380Modes, ModeNames)
{
    const QStringList names{"LED Flash",   "Xenon Flash",        "Flimmer Check", "Full Color Func.",
                            "Multi flash", "Low Int./Long Stim", "Pupillometry",  "Multistep"};
    for (int mode = 0; mode < names.size(); ++mode)
        EXPECT_EQ(G380ModeName(mode), names[mode]);
    // A mode past the last name gives an empty string.
    EXPECT_EQ(G380ModeName(8), QString());
}
