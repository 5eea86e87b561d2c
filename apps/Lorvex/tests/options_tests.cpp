/*
 * Feeds argument lists to ParseLorvexOptions and checks its three results: the return value, the
 * filled options and the error text. Options are compared only after a successful parse and the
 * error only after a refused one.
 */
#include "apps/Lorvex/options.h"

#include <gtest/gtest.h>

TEST(LorvexOptions, FormatsByName)
{
    struct TCase
    {
        const char *Value;
        bool Ok;
        TLinkFormat Format;
    };
    // Names are case-sensitive: "scan" passes and "SCAN" does not. The Format of the refused row
    // is never compared.
    const TCase cases[] = {
        {"sync", true, TLinkFormat::Sync}, {"old", true, TLinkFormat::Old},    {"scan", true, TLinkFormat::Scan},
        {"auto", true, TLinkFormat::Auto}, {"SCAN", false, TLinkFormat::Auto},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        TLorvexOptions options;
        QString error;
        EXPECT_EQ(ParseLorvexOptions({QStringLiteral("Lorvex"), QStringLiteral("--pty"), QStringLiteral("/tmp/x"),
                                      QStringLiteral("--format"), QString::fromLatin1(c.Value)},
                                     options, error),
                  c.Ok);
        if (c.Ok) {
            EXPECT_EQ(options.Format, c.Format);
        } else {
            // The message repeats the refused value; the fixed text works because "SCAN" is the
            // only failing case.
            EXPECT_EQ(error, QStringLiteral("--format SCAN: sync, old, scan or auto"));
        }
    }
    EXPECT_TRUE(LorvexHelpText().contains(QStringLiteral("sync, old, scan or auto")));
}

TEST(LorvexOptions, MultifocalRoleAndTimeShift)
{
    struct TCase
    {
        QStringList Arguments;
        bool Ok;
        bool Role;
        int TimeShift;
        const char *Error;
    };
    // Without --timeshift the value is 100. The limits are tried from both sides: 255 is taken,
    // 256 refused. A bare --multifocal fails too, so the format has to be named.
    const TCase cases[] = {
        {{"--format", "scan"}, true, true, 100, ""},
        {{"--format", "sync"}, true, false, 100, ""},
        {{"--format", "sync", "--multifocal", "--timeshift", "0"}, true, true, 0, ""},
        {{"--format", "scan", "--timeshift", "255"}, true, true, 255, ""},
        {{"--format", "scan", "--timeshift", "256"}, false, false, 0, "--timeshift 256: outside 0..255"},
        {{"--multifocal"}, false, false, 0, "--multifocal needs --format sync or scan"},
        {{"--format", "old", "--multifocal"}, false, false, 0, "--multifocal needs --format sync or scan"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        TLorvexOptions options;
        QString error;
        // The first element stands in for the program name, as in a real argument list.
        const QStringList arguments = QStringList{"Lorvex", "--pty", "/tmp/x"} + c.Arguments;
        // A wrong result ends the whole test here, because the checks below depend on which way
        // the parse went.
        ASSERT_EQ(ParseLorvexOptions(arguments, options, error), c.Ok) << error.toStdString();
        if (c.Ok) {
            EXPECT_EQ(options.MultifocalRole(), c.Role);
            EXPECT_EQ(options.TimeShift, c.TimeShift);
        } else {
            EXPECT_EQ(error, QLatin1String(c.Error));
        }
    }
}
