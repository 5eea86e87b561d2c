/*
 * Compares two lookup tables with literal expectations: command names by code byte and fixation
 * targets by position. A changed code, spelling or order in either table fails here. No port or
 * link is needed, so the tests are plain comparisons.
 */
#include "devices/stimpc/stim_commands.h"

#include <gtest/gtest.h>

TEST(StimCmdName, NamesOfTheCommandCodes)
{
    struct TCase
    {
        uint8_t code;
        const char *text;
    };
    // Two upper-case hex digits, a space and the padded name give 2 + 1 + 9 = 12 characters;
    // C_ACK, for instance, takes four trailing spaces.
    const TCase cases[] = {
        {0x10, "10 C_PRGTYPE"},
        {0x11, "11 C_PATTERN"},
        {0x12, "12 C_PRGMODE"},
        {0x13, "13 C_CALIBRT"},
        {0x14, "14 C_SETMSEQ"},
        {0x15, "15 C_SETDIST"},
        {0x22, "22 C_START  "},
        {0x23, "23 C_STOP   "},
        {0x24, "24 C_ENABLE "},
        {0x25, "25 C_DISABLE"},
        {0x30, "30 C_STRLIST"},
        {0x31, "31 C_OFFLIST"},
        {0x32, "32 C_COL/LBR"},
        {0x40, "40 C_NEWFIX "},
        {0x41, "41 C_JUMPTO "},
        {0x42, "42 C_EOGPREP"},
        {0x43, "43 C_EOGJUMP"},
        {0x50, "50 C_CLEAR  "},
        {0x51, "51 C_MIRROR "},
        {0x52, "52 C_FIXCROS"},
        {0x53, "53 C_ZOOM   "},
        {0x54, "54 C_SPOT   "},
        {0x55, "55 C_FFOSPOT"},
        {0x60, "60 C_PREPCS "},
        {0x61, "61 C_LOADCS "},
        {0x62, "62 C_GETDAC "},
        {0x63, "63 C_IMPCTRL"},
        {0x64, "64 C_IMPVAL "},
        {0x76, "76 C_GETMID "},
        {0x7A, "7A C_IDFILE "},
        {0xA0, "A0 C_FILETRX"},
        {0xF0, "F0 C_ALIVE  "},
        {0xF1, "F1 C_ACK    "},
        {0xF2, "F2 C_SSAVER "},
        {0xF3, "F3 C_SBCINFO"},
        {0xF4, "F4 C_LOOP   "},
        {0xF5, "F5 C_PING   "},
        {0xFE, "FE C_BREAK  "},
        {0xFF, "FF C_HALT   "},
        // Codes outside the table.
        {0x00, "00 C_UNKNOWN"},
        {0x0A, "0A C_UNKNOWN"},
        {0x16, "16 C_UNKNOWN"},
        {0xF6, "F6 C_UNKNOWN"},
    };
    // The code is printed as an int because a uint8_t would come out as a character in the failure
    // message.
    for (const TCase &c : cases)
        EXPECT_EQ(StimCmdName(c.code), QString::fromLatin1(c.text)) << int(c.code);
    // Every name is padded to nine characters.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(StimCmdName(uint8_t(code)).size(), 12) << code;
}

TEST(StimCmdName, FixationTargets)
{
    // Position counts as well as code, and the two differ: "Cross in Ring" has code 6 at index 3,
    // "Dot (o)" has code 3 at index 4.
    const std::pair<const char *, int> expected[] = {
        {"Off", 0},       {"Plus (+)", 1},     {"Cross (x)", 2},    {"Cross in Ring", 6},
        {"Dot (o)", 3},   {"Target lines", 4}, {"Running text", 5}, {"E (right)", 16},
        {"E (left)", 17}, {"E (up)", 18},      {"E (down)", 19},
    };
    // Stops the test on a size mismatch, since the loop below would index past the end of a
    // shorter table.
    ASSERT_EQ(PftDescs().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(PftDescs()[i].Name, expected[i].first) << i;
        EXPECT_EQ(PftDescs()[i].Code, expected[i].second) << i;
    }
}
