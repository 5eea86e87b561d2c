/*
 * Feeds small scripts, one JSON object per line, to ParseTestScript and checks either the script
 * it fills or the exact error text it gives. Parsing is the first of two steps: a line that parses
 * may still ask for something one frame format has not got, and ScriptFitsFormat decides that
 * afterwards from the filled script and a flag that is true for the scan format. Both calls report
 * through the same error string.
 */
#include "apps/Lorvex/test_script.h"

#include <gtest/gtest.h>

TEST(ScanScript, TimeShiftsClassFramesAndLongBadLengths)
{
    QByteArray list = "{\"timeshifts\": [";
    for (int s = 0; s < 241; ++s)
        list += QByteArray::number(s % 256) + (s < 240 ? "," : "");
    list += "]}\n";
    // The class text has exactly 12 characters, the longest accepted; BadScanLines refuses 13.
    const QByteArray text = "{\"command\": 49, \"nth\": 1, \"fault\": \"badlength\", \"length\": 508}\n"
                            "{\"command\": 19, \"every\": true, \"fault\": \"badlength\"}\n"
                            "{\"send\": \"class\", \"text\": \"ABCDEFGHIJKL\", \"after\": 1}\n" +
                            list;
    TTestScript script;
    QString error;
    ASSERT_TRUE(ParseTestScript(text, script, error)) << error.toStdString();
    ASSERT_EQ(script.Rules.size(), 2);
    EXPECT_EQ(script.Rules.at(0).BadLength, 508);
    // A badlength rule without a length gets 0, the only value besides 508 that the parser takes.
    EXPECT_EQ(script.Rules.at(1).BadLength, 0);
    ASSERT_EQ(script.Sends.size(), 1);
    EXPECT_EQ(script.Sends.at(0).Kind, TUnsolicitedFrame::TKind::Class);
    ASSERT_TRUE(script.TimeShifts);
    ASSERT_EQ(script.TimeShifts->size(), 241);
    // The cast is needed because 240 does not fit a signed char; both sides then hold the same
    // byte.
    EXPECT_EQ(script.TimeShifts->at(240), char(240));
    EXPECT_TRUE(ScriptFitsFormat(script, true, error));

    // One value stands for every segment; the last line of its kind holds.
    ASSERT_TRUE(ParseTestScript(list + "{\"timeshifts\": 25}\n", script, error)) << error.toStdString();
    EXPECT_EQ(script.TimeShifts, QByteArray(241, char(25)));
    // An empty text parses too, and the 241 values from the parse before do not carry over.
    ASSERT_TRUE(ParseTestScript("", script, error));
    EXPECT_FALSE(script.TimeShifts);
}

TEST(ScanScript, BadScanLines)
{
    struct TCase
    {
        const char *Line;
        const char *Error;
    };
    const QList<TCase> cases = {
        {"{\"timeshifts\": 256}", "line 1: \"timeshifts\" is 256, outside 0..255"},
        {"{\"timeshifts\": [1, 2]}", "line 1: \"timeshifts\" needs one byte or 241, not 2"},
        {"{\"timeshifts\": \"all\"}", "line 1: \"timeshifts\" must be a list of bytes"},
        {"{\"timeshifts\": 1, \"colour\": 2}", "line 1: unknown key \"colour\""},
        {"{\"command\": 49, \"nth\": 1, \"fault\": \"badlength\", \"length\": 300}",
         "line 1: \"length\" must be 0 or 508"},
        {"{\"send\": \"class\", \"text\": \"ABCDEFGHIJKLM\", \"at\": 0}",
         "line 1: a class \"text\" has at most 12 characters"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        TTestScript script;
        QString error;
        EXPECT_FALSE(ParseTestScript(c.Line, script, error));
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
    }
}

TEST(ScanScript, WhatTheFormatsHaveNot)
{
    struct TCase
    {
        const char *Line;
        bool Scan;
        const char *Error; // empty: fits
    };
    const QList<TCase> cases = {
        {"{\"send\": \"loop\", \"at\": 0}", true, "the scan format has no \"loop\" frame"},
        {"{\"send\": \"loop\", \"at\": 0}", false, ""},
        {"{\"send\": \"class\", \"at\": 0}", false, "a \"class\" frame needs --format scan"},
        {"{\"timeshifts\": 3}", false, "\"timeshifts\" needs --format scan"},
        {"{\"command\": 49, \"nth\": 1, \"fault\": \"badlength\", \"length\": 508}", false,
         "a bad length of 508 needs --format scan"},
        {"{\"command\": 49, \"nth\": 1, \"fault\": \"badlength\", \"length\": 0}", false, ""},
        {"{\"command\": 49, \"nth\": 1, \"fault\": \"badsum\"}", true, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        TTestScript script;
        QString error;
        // The line must parse even where the format then refuses it, since the parser is not told
        // the format.
        ASSERT_TRUE(ParseTestScript(c.Line, script, error)) << error.toStdString();
        EXPECT_EQ(ScriptFitsFormat(script, c.Scan, error), *c.Error == 0);
        // The error text is compared only after a refusal; nothing is expected of it when the
        // script fits.
        if (*c.Error) {
            EXPECT_EQ(error, QString::fromUtf8(c.Error));
        }
    }
}
