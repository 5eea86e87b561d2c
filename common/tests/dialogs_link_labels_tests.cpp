/*
 * Runs LinkLabelTarget over a table of label texts to check which ones yield an address to open.
 */
#include "common/dialogs/link_labels.h"

#include <gtest/gtest.h>

TEST(LinkLabels, OnlyWebAndMailAddressesAreOpened)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://www.ostrel.example", "https://www.ostrel.example"},
        {"http://ostrel.example/info", "http://ostrel.example/info"},
        {"www.ostrel.example", "http://www.ostrel.example"},
        {"mailto:info@ostrel.example", "mailto:info@ostrel.example"},
        {"info@ostrel.example", "mailto:info@ostrel.example"},
        {"  info@ostrel.example ", "mailto:info@ostrel.example"},
        {"", ""},
        {"/usr/bin/xterm", ""},
        {"file:///etc/passwd", ""},
        {"ftp://ostrel.example", ""},
        {"javascript:alert(1)", ""},
        {"http://", ""},
        {"mailto:nobody", ""},
        {"www.ostrel.example; rm -rf /", ""},
    };
    for (const auto &[text, target] : cases)
        EXPECT_EQ(LinkLabelTarget(QString::fromLatin1(text)), QLatin1String(target)) << text;
}
