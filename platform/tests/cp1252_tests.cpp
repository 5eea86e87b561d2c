/*
 * Checks the decoding of Windows-1252 and UTF-8 bytes and the encoding back.
 */
#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, DecodesTheHighRangeAndFallsBackForInvalidUtf8)
{
    // "Müller €" in Windows-1252 is not valid UTF-8.
    const QByteArray legacy("M\xFCller \x80", 8);
    EXPECT_EQ(DecodeTextFile(legacy), QString::fromUtf8("Müller €"));
    EXPECT_EQ(DecodeTextFile(QByteArray("\xEF\xBB\xBFM\xC3\xBCller")), QString::fromUtf8("Müller"));
    // The check mark has no Windows-1252 byte and becomes a question mark.
    EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("Müller € ✓")), QByteArray("M\xFCller \x80 ?"));
}
