/*
 * Checks how script text, one JSON object per line, becomes a TTestScript, and what is reported
 * when it cannot. A line is a reply rule, a change to the alive reply or a frame to send, told
 * apart by its key "command", "alive" or "send". Rules are looked up afterwards with RuleFor, by
 * command and by how many times it has come, while a send carries its own moment in AtMs or After.
 * An error names the line and the reason.
 */
#include "apps/Lorvex/test_script.h"
#include "devices/stimpc/stim_commands.h"

#include <gtest/gtest.h>

TEST(TestScript, ReadsRulesAliveFieldsAndSends)
{
    // The line starting with # and the blank line are skipped. A command may be given by name or
    // by number: 240 is C_ALIVE.
    const QByteArray text = "# faults\n"
                            "{\"command\": \"C_START\", \"nth\": 2, \"fault\": \"late\", \"ms\": 2100}\n"
                            "\n"
                            "{\"command\": 240, \"every\": true, \"fault\": \"error\", \"byte\": 3}\n"
                            "{\"alive\": {\"version\": 1024, \"bytes\": 5}}\n"
                            "{\"send\": \"sbcinfo\", \"text\": \"hello\", \"at\": 500}\n"
                            "{\"send\": \"unknown\", \"code\": \"0x77\", \"after\": 3}\n"
                            "{\"send\": \"unknown\", \"data\": [0, 7, 255], \"after\": 4}\n"
                            "{\"send\": \"unknown\", \"data\": [], \"after\": 5}\n";
    TTestScript script;
    QString error;
    ASSERT_TRUE(ParseTestScript(text, script, error)) << error.toStdString();
    ASSERT_EQ(script.Rules.size(), 2);
    // The rule is for the second C_START only, so the first finds none.
    EXPECT_EQ(script.RuleFor(C_START, 1), nullptr);
    const TReplyRule *late = script.RuleFor(C_START, 2);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->Fault, TReplyRule::TFault::Late);
    EXPECT_EQ(late->DelayMs, 2100);
    // A rule with "every" matches whatever the count; 17 stands for any.
    const TReplyRule *every = script.RuleFor(C_ALIVE, 17);
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(every->ErrorByte, 3);
    EXPECT_EQ(script.Alive.Version, uint16_t(1024));
    EXPECT_EQ(script.Alive.ByteCount, 5);
    // Not named in the script, so it stays unset, which differs from being 0.
    EXPECT_FALSE(script.Alive.DevFlags);
    ASSERT_EQ(script.Sends.size(), 4);
    EXPECT_EQ(script.Sends.at(0).AtMs, 500);
    EXPECT_EQ(script.Sends.at(0).Text, QStringLiteral("hello"));
    EXPECT_EQ(script.Sends.at(1).After, 3);
    EXPECT_EQ(script.Sends.at(1).Code, 0x77);
    // This send has no "data" key, unlike the last one, whose empty list gives data of no bytes.
    EXPECT_FALSE(script.Sends.at(1).Data);
    // The length 3 is needed because the first byte is zero, where a plain string would end.
    EXPECT_EQ(script.Sends.at(2).Data, QByteArray("\x00\x07\xFF", 3));
    EXPECT_EQ(script.Sends.at(3).Data, QByteArray());
}

TEST(TestScript, BadLinesGiveTheirLineAndReason)
{
    struct TCase
    {
        const char *Line;
        const char *Error;
    };
    // Several numbers sit one past their limit, such as 60001, 256 and 65536. Items of a data list
    // are counted from 1, so the 256 in [1, 256] is item 2.
    const QList<TCase> cases = {
        {"{\"command\": 34, \"nth\": 1, \"fault\": \"late\", \"ms\": 60001}",
         "line 2: \"ms\" is 60001, outside 0..60000"},
        {"{\"command\": 34, \"nth\": 1, \"fault\": \"late\", \"ms\": -1}", "line 2: \"ms\" is -1, outside 0..60000"},
        {"{\"command\": 34, \"nth\": 1, \"fault\": \"error\", \"byte\": 256}",
         "line 2: \"byte\" is 256, outside 0..255"},
        {"{\"command\": 256, \"nth\": 1, \"fault\": \"silence\"}", "line 2: \"command\" is 256, outside 0..255"},
        {"{\"command\": \"C_NOPE\", \"nth\": 1, \"fault\": \"silence\"}", "line 2: unknown command \"C_NOPE\""},
        {"{\"command\": 34, \"fault\": \"silence\"}", "line 2: give either \"nth\" or \"every\": true"},
        {"{\"command\": 34, \"nth\": 1.5, \"fault\": \"silence\"}", "line 2: \"nth\" must be a whole number"},
        {"{\"command\": 34, \"nth\": 1, \"fault\": \"slow\"}", "line 2: unknown fault \"slow\""},
        {"{\"alive\": {\"bytes\": 8}}", "line 2: \"bytes\" is 8, outside 0..7"},
        {"{\"alive\": {\"version\": 65536}}", "line 2: \"version\" is 65536, outside 0..65535"},
        {"{\"send\": \"loop\"}", "line 2: give either \"at\" or \"after\""},
        {"{\"send\": \"loop\", \"at\": 70000}", "line 2: \"at\" is 70000, outside 0..60000"},
        {"{\"send\": \"shout\", \"at\": 1}", "line 2: unknown frame \"shout\""},
        {"{\"send\": \"loop\", \"at\": 1, \"colour\": 2}", "line 2: unknown key \"colour\""},
        {"{\"send\": \"unknown\", \"at\": 1, \"data\": 3}", "line 2: \"data\" must be a list of bytes"},
        {"{\"send\": \"unknown\", \"at\": 1, \"data\": [1, 256]}", "line 2: \"data\" item 2 is not a byte 0..255"},
        {"{\"send\": \"unknown\", \"at\": 1, \"data\": [\"1\"]}", "line 2: \"data\" item 1 is not a byte 0..255"},
        {"{\"send\": \"loop\", \"at\": 1, \"data\": [1]}", "line 2: \"data\" belongs to an \"unknown\" frame only"},
        {"{\"hello\": 1}", "line 2: needs \"command\", \"alive\" or \"send\""},
        {"[1, 2]", "line 2: not a JSON object"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        TTestScript script;
        // One rule is put in beforehand; if the refused parse cleared the script or added to it,
        // the count below would no longer be 1.
        script.Rules << TReplyRule{};
        QString error;
        // A good line goes first, so the error has to count lines and name the second.
        EXPECT_FALSE(ParseTestScript(QByteArray("{\"send\": \"loop\", \"at\": 0}\n") + c.Line, script, error));
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
        // A refused script leaves the one before untouched.
        EXPECT_EQ(script.Rules.size(), 1);
    }
    TTestScript script;
    QString error;
    EXPECT_FALSE(ParseTestScript("{\"command\": 34,", script, error));
    // For broken JSON only the line prefix is checked, not the wording of the reason.
    EXPECT_TRUE(error.startsWith(QStringLiteral("line 1: "))) << error.toStdString();
    // One item here and 510 from the loop make 511, one more than allowed.
    QByteArray tooLong = "{\"send\": \"unknown\", \"at\": 1, \"data\": [0";
    for (int i = 1; i <= 510; ++i)
        tooLong += ", 0";
    EXPECT_FALSE(ParseTestScript(tooLong + "]}", script, error));
    EXPECT_EQ(error, QStringLiteral("line 1: \"data\" has more than 510 bytes"));
}

TEST(TestScript, CommandNamesAndNumbers)
{
    // Names are found in either case, and a number may be written in hex. The result is the byte
    // value, or -1 for an unknown name or a number above 255.
    EXPECT_EQ(CommandCodeOf(QStringLiteral("C_START")), 0x22);
    EXPECT_EQ(CommandCodeOf(QStringLiteral("c_alive")), 0xF0);
    EXPECT_EQ(CommandCodeOf(QStringLiteral("C_COL/LBR")), 0x32);
    EXPECT_EQ(CommandCodeOf(QStringLiteral("0x90")), 0x90);
    EXPECT_EQ(CommandCodeOf(QStringLiteral("C_UNKNOWN")), -1);
    EXPECT_EQ(CommandCodeOf(QStringLiteral("300")), -1);
}
