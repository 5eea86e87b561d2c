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
            EXPECT_EQ(error, QStringLiteral("--format SCAN: sync, old, scan or auto"));
        }
    }
    EXPECT_TRUE(LorvexHelpText().contains(QStringLiteral("sync, old, scan or auto")));
}
