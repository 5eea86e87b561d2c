/*
 * Fixes the stored byte forms of a scan: the chunk blob, the result records in their current and
 * older layouts, and the packed search times. Expected bytes are built by hand with Le32 and
 * Header, apart from the code under test, and compared with what it writes; reading is then tested
 * from such bytes. Broken input has to end in an exception whose text ErrorOf returns. The layouts
 * belong to data already stored, so a changed offset or chunk order is a change of format.
 */
#include "perimetry/record/scan_blobs.h"
#include "perimetry/record/scan_data.h"
#include "perimetry/tests/record_fixture.h"

#include "mfcommon/core/record/scan_blob_parts.h"
#include "platform/delphi/exceptions.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <bit>

using namespace perimetry;
using namespace perimetry::testing;

namespace {

// Joins the values as little-endian 32-bit words whatever the byte order of the machine.
QByteArray Le32(std::initializer_list<uint32_t> Values)
{
    QByteArray bytes;
    for (uint32_t v : Values) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    return bytes;
}

// A chunk starts with 12 bytes: payload size, kind and a fixed tag. The size counts the payload
// only, and size 0 with kind 0 ends the blob.
QByteArray Header(uint32_t Size, uint32_t Kind)
{
    return Le32({Size, Kind, 0x67883415});
}

// Returns the message of the exception, or an empty string if the call went through, so a missing
// error fails the comparison. Exceptions of other types are not caught.
QString ErrorOf(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(PerimetryBlobs, BioChunksInTheirOrder)
{
    TScanData data;
    // Mask 0b101 records channels 1 and 3. The counts therefore give two chunks, and a formula is
    // written only for a recorded channel.
    auto raw = MakeRaw(MakeMode(0x2), 0.01f, 0, 0b101, [](int, int, int) { return 0.0f; });
    raw->StimBlock.Bytes.fill(0);
    raw->StimBlock.Bytes[0] = 7;
    raw->StimBlock.Bytes[47] = 9;
    data.AssignRawData(*raw);
    data.ProcessingCounts[0] = {1, 2, 3, 4, 1, 0, 0, 0, 0, 9};
    data.Formula[2] = QStringLiteral("C1-C3");
    data.Formula[1] = QStringLiteral("unused"); // channel 2 is not recorded
    data.IsNormal = true;
    data.ElectrodeMask[0] = 0x0102;
    data.ElectrodeMask[5] = 0x8000;

    QByteArray expected = Header(48, 1) + QByteArray(48, 0);
    // The payload begins behind the 12 header bytes, so byte 0 of the block is at 12 and byte 47
    // at 59.
    expected[12] = 7;
    expected[12 + 47] = 9;
    // 14 bytes are the channel number, counted from 1, in four bytes and then its ten counts.
    expected += Header(14, 2) + Le32({1}) + QByteArray::fromHex("01020304010000000009");
    expected += Header(14, 2) + Le32({3}) + QByteArray(10, 0);
    // 10 bytes: four for channel 3, one for the text length and five for "C1-C3".
    expected += Header(10, 3) + Le32({3}) +
                QByteArray("\x05"
                           "C1-C3");
    // The normal flag has no payload; the chunk's presence alone sets it.
    expected += Header(0, 5);
    // Six 16-bit masks, low byte first: 0x0102 gives 02 01 at the front and 0x8000 gives 00 80 at
    // the end.
    expected += Header(12, 4) + QByteArray::fromHex("020100000000000000000080");
    expected += Header(0, 0);
    const QByteArray blob = WriteBioChunks(data);
    EXPECT_EQ(blob.toHex(), expected.toHex());

    TScanData back;
    EXPECT_TRUE(ReadBioChunks(back, blob));
    EXPECT_EQ(back.ProcessingCounts[0], data.ProcessingCounts[0]);
    EXPECT_EQ(back.Formula[2], QStringLiteral("C1-C3"));
    EXPECT_TRUE(back.IsNormal);
    EXPECT_EQ(back.ElectrodeMask, data.ElectrodeMask);
    EXPECT_EQ(back.RawData().StimBlock, raw->StimBlock);
}

TEST(PerimetryBlobs, ReadsUnknownKindsAndShortChunksSafely)
{
    TScanData data;
    // A chunk of a later kind is stepped over; short counts and masks fill what they carry.
    const QByteArray blob = Header(3, 9) + QByteArray("abc") + Header(6, 2) + Le32({2}) + QByteArray("\x04\x05", 2) +
                            Header(2, 4) + QByteArray("\x11\x00", 2) + Header(0, 0);
    EXPECT_TRUE(ReadBioChunks(data, blob));
    // The chunk names channel 2, which is row 1 here. Its size 6 less the four bytes of the number
    // leaves two counts, 4 and 5; the third stays 0.
    EXPECT_EQ(data.ProcessingCounts[1][0], 4);
    EXPECT_EQ(data.ProcessingCounts[1][1], 5);
    EXPECT_EQ(data.ProcessingCounts[1][2], 0);
    EXPECT_EQ(data.ElectrodeMask[0], 0x11);
    EXPECT_FALSE(ReadBioChunks(data, Header(0, 5) + Header(0, 0)));

    // All five broken blobs give this one text, so a caller cannot tell the causes apart by it.
    const QString unknown = QStringLiteral("unknown check data version!");
    EXPECT_EQ(ErrorOf([&] { ReadBioChunks(data, Le32({0, 1, 0x12345678})); }), unknown);          // bad tag
    EXPECT_EQ(ErrorOf([&] { ReadBioChunks(data, Header(49, 1) + QByteArray(48, 0)); }), unknown); // past the end
    EXPECT_EQ(ErrorOf([&] { ReadBioChunks(data, Header(0, 5)); }), unknown);                      // no end chunk
    // A counts chunk too short for its channel number.
    EXPECT_EQ(ErrorOf([&] { ReadBioChunks(data, Header(2, 2) + QByteArray(2, 1) + Header(0, 0)); }), unknown);
    // A formula whose length byte claims more than its chunk holds.
    EXPECT_EQ(ErrorOf([&] { ReadBioChunks(data, Header(6, 3) + Le32({1}) + QByteArray("\x09x", 2) + Header(0, 0)); }),
              unknown);
}

TEST(PerimetryBlobs, ResultRecordsOfEveryLayout)
{
    TScanResult record;
    record.Reset(0x2, 4);
    // Marker 3 and its manual flag are filled beforehand. The oldest layout carries neither, so
    // the reader has to reset them to value 0, sample 1 and not manual, while the curve keeps its
    // length of 4.
    record.Markers[3] = {5, 9};
    record.Manual[3] = 1;

    // The oldest layout: baseline, markers 1 and 2, RMS, area and two manual flags.
    QByteArray old = QByteArray(8, 0);
    auto f = [](float v) { return Le32({std::bit_cast<uint32_t>(v)}); };
    old += f(0.5f) + f(1.5f) + Le32({12}) + f(2.5f) + Le32({20}) + QByteArray(4, 0) + f(0.25f) + f(3.0f);
    old += QByteArray("\x01\x00", 2);
    // 8 leading bytes, eight 4-byte fields and two flags make 42, the size by which this layout is
    // told to the reader. Its baseline has a value but no position, which is why marker 0 reads as
    // sample 1.
    ASSERT_EQ(old.size(), 42);
    ReadResultRecord(reinterpret_cast<const uint8_t *>(old.constData()), 42, record);
    EXPECT_EQ(record.Markers[0].Position, 1);
    EXPECT_FLOAT_EQ(record.Markers[0].Value, 0.5f);
    EXPECT_EQ(record.Markers[1].Position, 12);
    EXPECT_FLOAT_EQ(record.Markers[2].Value, 2.5f);
    EXPECT_EQ(record.Markers[3].Position, 1);
    EXPECT_EQ(record.Markers[3].Value, 0);
    EXPECT_EQ(record.Manual[1], 1);
    EXPECT_EQ(record.Manual[3], 0);
    EXPECT_FLOAT_EQ(record.Rms, 0.25f);
    EXPECT_FLOAT_EQ(record.Area, 3.0f);
    EXPECT_EQ(record.Curve.size(), size_t(4));

    // A shorter tagged layout: its front as it stands, its last 8 bytes RMS and area.
    TScanResult full;
    full.Reset(0x1, 0);
    full.Markers[1] = {1.25f, 30};
    full.Results[1] = 7;
    full.Rms = 0.5f;
    full.Area = 2;
    const QByteArray bytes = full.ToBytes();
    // Cuts out bytes 72 to 147 of the 156, leaving 72 + 8 = 80. RMS and area must be found from
    // the end, as their usual offsets 148 and 152 lie beyond this record.
    const QByteArray shorter = bytes.left(72) + bytes.mid(148);
    TScanResult tagged;
    ReadResultRecord(reinterpret_cast<const uint8_t *>(shorter.constData()), 80, tagged);
    EXPECT_EQ(tagged.Markers[1].Position, 30);
    EXPECT_FLOAT_EQ(tagged.Results[1], 7);
    EXPECT_FLOAT_EQ(tagged.Rms, 0.5f);
    EXPECT_FLOAT_EQ(tagged.Area, 2);

    const QByteArray junk(60, '\x01');
    EXPECT_EQ(ErrorOf([&] { ReadResultRecord(reinterpret_cast<const uint8_t *>(junk.constData()), 60, tagged); }),
              QStringLiteral("unknown check data version!"));
}

TEST(PerimetryBlobs, StoredRecordsSearchTheirBaselineAsBaseline)
{
    // A record stored with the largest deviation as baseline search (03 at byte 52) loads with
    // the baseline search (02); the other markers keep theirs.
    TScanResult stored;
    stored.Reset(0x2, 4);
    stored.MarkerKinds.fill(kMarkerLargestDeviation);
    const QByteArray bytes = stored.ToBytes();
    // Makes sure that the stored baseline byte really is 03; were it 02 already, the last check
    // would pass without any conversion.
    ASSERT_EQ(bytes.mid(52, 5), QByteArray::fromHex("0303030303"));
    TScanResult loaded;
    loaded.Reset(0x2, 4);
    ReadResultRecord(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), loaded);
    EXPECT_EQ(loaded.ToBytes().mid(52, 5), QByteArray::fromHex("0203030303"));
}

TEST(PerimetryBlobs, SearchTimesPackIntoOneField)
{
    float a = 0, c = 0;
    // The whole part is window c in milliseconds and the fraction is window a in seconds: 70.035
    // is 70 ms and 0.035 s.
    ScanStore::UnpackSearchTimes(70.035, a, c);
    EXPECT_FLOAT_EQ(a, 0.035f);
    EXPECT_FLOAT_EQ(c, 0.070f);
    EXPECT_NEAR(ScanStore::PackSearchTimes(c, a), 70.035, 1e-6);
    // A fraction of a millisecond in window c stays out of window a.
    ScanStore::UnpackSearchTimes(ScanStore::PackSearchTimes(0.0704f, 0.035f), a, c);
    // Packing has to drop the 0.4 ms first. Added as they are, 70.4 + 0.035 = 70.435 would unpack
    // as 0.435 s for window a.
    EXPECT_FLOAT_EQ(a, 0.035f);
    EXPECT_FLOAT_EQ(c, 0.070f);
}
