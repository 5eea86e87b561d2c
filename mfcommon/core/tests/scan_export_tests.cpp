// The two streams of the database export: the binary data stream against golden files, and
// the protocol document decoded from its UTF-16 text.

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/tests/qstring_stream.h"

#include "common/config/general_data.h"
#include "common/testkit/config_ini_scope.h"
#include "common/xml/xml_protocol.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/tests/scan_fixture.h"
#include "platform/delphi/exceptions.h"

#include <QBuffer>
#include <QDomDocument>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds scan records with known values, exports them into an in-memory buffer and checks what was
// written. The binary stream is compared byte by byte with golden files from the test data folder,
// while the protocol stream is decoded from UTF-16, parsed into a DOM tree and read element by
// element. SmallRecord supplies the record for both kinds of check, and single tests then change
// the fields they care about. The exports also depend on the global GeneralData and its SysIni, so
// tests set these before exporting, and the fixture puts a private configuration in place for each
// test.
QByteArray Fixture(const char *Name)
{
    QFile file(QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(Name));
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed open the result is an empty array, which the caller's size comparison then
    // rejects.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
    return file.readAll();
}

// Adds a private ini file and a mode generator to ScanFixture, so that settings such as the screen
// height or the zoom can be written without touching a real configuration.
class ScanExport : public ScanFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the ini path on the next line is built from the test folder
        // m_dir.
        ScanFixture::SetUp();
        m_sys.emplace(&TGeneralData::SysIni, m_dir.filePath("diroduro.ini"));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the scoped ini ends before the base restores the
        // global settings.
        m_sys.reset();
        ScanFixture::TearDown();
    }

    // Channels 1 and 2, 7 segments, 6 samples, 160 bio samples, takes 1 and 3 of three valid;
    // every value set directly as the golden files lay them out.
    static void SmallRecord(TScanData &Data, bool Takes)
    {
        TScanRawData &raw = Data.RawData();
        raw.SetResolution(1);
        SmallRecording(raw, 0b11);
        raw.SetChannelName(1, QStringLiteral("OD"));
        for (int s = 0; s < 7; ++s)
            raw.TimeShifts[size_t(s)] = uint8_t(s + 1);
        raw.TimeShifts[7] = 99; // beyond the segments: written as 0
        if (Takes) {
            for (int t = 0; t < 3; ++t) {
                // Take, channel and sample can be read back from each value: the third take (t =
                // 2), channel 1, sample 4 holds 2000 + 10 + 0.5 = 2010.5, and its WorkBio
                // counterpart -2010.5, so mixing up the two buffers changes the bytes. Steps of
                // 1/8 are exact in a float at this size, which a bytewise comparison relies on.
                TScanTake &take = raw.GetTake(raw.AddTake());
                for (int c = 1; c <= 2; ++c)
                    for (int i = 0; i < 160; ++i) {
                        take.RawBio[size_t(c - 1)][size_t(i)] = float(t * 1000 + c * 10) + float(i) / 8;
                        take.WorkBio[size_t(c - 1)][size_t(i)] = -take.RawBio[size_t(c - 1)][size_t(i)];
                    }
                take.Valid = true;
            }
            // The index counts from 0, so this invalidates the second take and leaves the first
            // and third valid.
            raw.GetTake(1).Valid = false;
        }
        // Comes before the values set by hand. The loops below take their lengths from the vectors
        // as they stand after this call, so an empty vector would be skipped without any error
        // here.
        Data.ResetAnalysis();
        for (int c = 1; c <= 2; ++c) {
            for (int s = 1; s <= 7; ++s) {
                std::vector<float> &avg = raw.GetAverage()[size_t(c - 1)][size_t(s - 1)];
                for (size_t i = 0; i < avg.size(); ++i)
                    avg[i] = float(c * 10 + s) + float(i) / 2;
                TScanResult &r = Data.CombRecord(c, s);
                r.Results[0] = float(c * 10 + s);
                r.Results[7] = float(s) / 4;
                // Channel 1, segment 2 gets {1.5, 2}. Only segment 2 has its manual flag set, so
                // the flag's position in the stream is checked too.
                r.Markers[1] = {float(c) + float(s) / 4, s};
                r.Manual[1] = s == 2;
                for (size_t i = 0; i < r.Curve.size(); ++i)
                    r.Curve[i] = float(c * 100 + s) + float(i) / 4;
            }
            for (int g = 1; g <= 24; ++g) {
                // Group curves are negative and segment curves positive, so the two cannot be
                // swapped unnoticed: channel 1, group 14 starts at -114, -114.5, while channel 1,
                // segment 1 starts at 101, 101.25.
                TScanResult &r = Data.GroupRecord(c, g);
                r.Rms = float(g) / 2;
                for (size_t i = 0; i < r.Curve.size(); ++i)
                    r.Curve[i] = -float(c * 100 + g) - float(i) / 2;
            }
            // The member lists differ by channel: {1, 2} for channel 1 and {1, 3} for channel 2.
            Data.SetGroupCombs(c, 14, {1, c + 1});
        }
    }

    // Optional so that construction can wait until SetUp, when the folder for the ini file is
    // known.
    std::optional<TScopedConfigIni> m_sys;
    // Lives as long as the fixture object, so it is in place before SetUp and until after
    // TearDown.
    TScopedModeGen m_modeGen;
};

TEST_F(ScanExport, DataStreamEqualsTheGoldenFiles)
{
    for (const bool takes : {true, false}) {
        TScanData data;
        SmallRecord(data, takes);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        data.WriteDataStream(buffer);
        const QByteArray expected = Fixture(takes ? "scan_stream_takes.bin" : "scan_stream_no_takes.bin");
        // The sizes must match before the loop, which indexes both arrays by the expected length.
        // ASSERT also ends the test at the first differing byte instead of reporting each one
        // after it.
        ASSERT_EQ(buffer.data().size(), expected.size()) << takes;
        for (qsizetype i = 0; i < expected.size(); ++i)
            ASSERT_EQ(buffer.data().at(i), expected.at(i)) << "byte " << i << " takes " << takes;
    }
}

// A default record with no channel set up still writes its fixed parts, 300 bytes in total, and
// nothing that depends on a curve length.
TEST_F(ScanExport, DataStreamWithoutChannelsHasNoCurveLength)
{
    TScanData data;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    data.WriteDataStream(buffer);
    // Header, flags, no takes, averages head, results head, curves mark, groups head.
    EXPECT_EQ(buffer.data().size(), 4 + 256 + 4 + 12 + 8 + 4 + 12);
}

TEST_F(ScanExport, DataStreamWriteFailureRaises)
{
    TScanData data;
    SmallRecord(data, true);
    // Never opened, so QBuffer refuses the write; the export has to turn that into an Exception
    // rather than return as if it had succeeded.
    QBuffer closed;
    EXPECT_THROW(data.WriteDataStream(closed), Exception);
}

// A missing child gives a null element, whose text is empty and whose own children are null again.
// Nested lookups therefore end in a failed comparison, not a crash.
QDomElement Child(const QDomElement &Parent, const char *Name)
{
    return Parent.firstChildElement(QLatin1String(Name));
}

// Keeps document order and duplicates and skips text nodes, so comparing the list checks presence,
// order and the absence of extra elements at once.
QStringList ChildNames(const QDomElement &Parent)
{
    QStringList names;
    for (QDomElement e = Parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

// The protocol as the export writes it, decoded.
QDomElement Protocol(TScanData &Data, QByteArray *Bytes = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Data.WriteProtocolStream(buffer);
    if (Bytes) *Bytes = buffer.data();
    const QByteArray &b = buffer.data();
    // The size is halved because fromUtf16 counts 16-bit units, not bytes. Without a byte-order
    // mark it reads them in the host's byte order.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), b.size() / 2);
    // Static so that the document outlives the call that returns its root. The next call replaces
    // it, so finish reading one result before exporting again.
    static QDomDocument doc;
    doc = QDomDocument();
    EXPECT_TRUE(doc.setContent(text)) << text.left(200).toStdString();
    return doc.documentElement();
}

TEST_F(ScanExport, ProtocolIsUtf16WithTheElementsInOrder)
{
    TScanData data;
    SmallRecord(data, false);
    TScanRawData &raw = data.RawData();
    raw.StimBlock.SetViewAngle(28);
    raw.StimBlock.SetDistortion(1.25f);
    raw.StimBlock.SetDevice(0x100);
    raw.StimBlock.SetOnColor(0x00FF00);
    raw.Fixation = {2, 5, {1, 2, 3}, 9};
    raw.StimVersion = 42;
    raw.RateSelect = 2;
    raw.ArtLvlMin = -7;
    raw.ArtLvlMax = 70;
    // The first index counts channels from 0, so these two counters belong to channel 2 and should
    // appear as F0 and F11 under C2.
    data.ProcessingCounters[1][0] = 2;
    data.ProcessingCounters[1][11] = 1;
    data.ChannelFormula[1] = QStringLiteral("C1-C2");
    data.ChanBack[1] = 3;
    data.ExtraFlag = true;
    data.SetSearchRanges(0.015f, 0.045f, 0.03f, 0.06f, 0.07f, 0.1f, 0.002f);

    QByteArray bytes;
    const QDomElement root = Protocol(data, &bytes);
    ASSERT_GE(bytes.size(), 4);
    // The explicit length is needed because the literal contains zero bytes. The expected bytes
    // are "<?" in little-endian UTF-16.
    EXPECT_EQ(bytes.left(4), QByteArray("<\0?\0", 4)) << "no byte-order mark";
    EXPECT_NE(bytes.right(2), QByteArray("\0\0", 2)) << "no terminator";
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\""))) << text.left(60);

    EXPECT_EQ(root.tagName(), QStringLiteral("protocol"));
    EXPECT_EQ(ChildNames(root),
              (QStringList{"ID", "Desc", "Common", "Mode", "Recording", "Stimulus", "Analyser", "Amplifier"}));
    EXPECT_EQ(Child(root, "ID").text(), QStringLiteral("mfProt"));
    EXPECT_EQ(Child(root, "Desc").text(), QStringLiteral("ZQ multifocal protocol file"));
    const QDomElement common = Child(root, "Common");
    EXPECT_EQ(ChildNames(common), (QStringList{"Desc", "ShortName", "Favorite", "CVersion", "IsNormal"}));
    EXPECT_EQ(Child(common, "ShortName").text(), QStringLiteral("MF-Prog"));
    EXPECT_EQ(Child(common, "CVersion").text(), QStringLiteral("3.15"));
    EXPECT_EQ(Child(common, "IsNormal").text(), QStringLiteral("1"));
    EXPECT_EQ(Child(common, "Desc").text(), ModeGen().ModeCodeToText(0x1101, QString()));

    const QDomElement mode = Child(root, "Mode");
    EXPECT_EQ(ChildNames(mode), (QStringList{"ModeDesc", "Name", "Code", "RepCount", "StimBlockLen", "StimS0", "StimS1",
                                             "SPerV", "CorrFms"}));
    // 0x1101 in decimal: 4096 + 256 + 1.
    EXPECT_EQ(Child(mode, "Code").text(), QStringLiteral("4353"));
    EXPECT_EQ(Child(mode, "SPerV").text(), QStringLiteral("2"));
    EXPECT_EQ(Child(mode, "CorrFms").text(), QStringLiteral("3")) << "6 samples div 2";

    const QDomElement rec = Child(root, "Recording");
    EXPECT_EQ(ChildNames(rec),
              (QStringList{"SyncFreq", "ArtLvlMin", "ArtLvlMax", "AverageCnt", "Powerfreq", "AutoStart", "AutoCycles",
                           "AutoPreFilter", "ExtractBio", "ElecImg", "IRCam", "RateSelect", "PlotLen"}));
    EXPECT_EQ(Child(rec, "SyncFreq").text(), QStringLiteral("60000"));
    // Thousandths of a hertz: the fixture sets a mains frequency of 50.
    EXPECT_EQ(Child(rec, "Powerfreq").text(), QStringLiteral("50000"));
    EXPECT_EQ(Child(rec, "ArtLvlMin").text(), QStringLiteral("-7"));
    EXPECT_EQ(Child(rec, "AutoCycles").text(), QStringLiteral("8"));
    EXPECT_EQ(Child(rec, "PlotLen").text(), QStringLiteral("6"));

    const QDomElement stim = Child(root, "Stimulus");
    EXPECT_EQ(ChildNames(stim),
              (QStringList{"Device", "CRTZoom", "Version", "StEyeDist", "StHalfHeight", "StVAngle", "Res", "Pattern",
                           "CombCnt", "Distortion", "StimFlags", "CombPatt", "CombDiff", "PattVariant", "ScreenRes",
                           "ShiftMode", "ShiftTime", "Colors", "Fixation"}));
    // Expected to be 0 although the stimulus device was set to 0x100; ProtocolGeometryEdges
    // expects 1 once SLOEnabled is on.
    EXPECT_EQ(Child(stim, "Device").text(), QStringLiteral("0"));
    EXPECT_EQ(Child(stim, "CRTZoom").text(), QStringLiteral("100"));
    EXPECT_EQ(Child(stim, "Version").text(), QStringLiteral("42"));
    // 155 / tan(28 degrees) = 291.51.
    EXPECT_EQ(Child(stim, "StEyeDist").text(), QStringLiteral("292"));
    // Twice the 155 used for the eye distance, so despite its name the element carries the whole
    // height.
    EXPECT_EQ(Child(stim, "StHalfHeight").text(), QStringLiteral("310"));
    EXPECT_EQ(Child(stim, "StVAngle").text(), QStringLiteral("28000"));
    EXPECT_EQ(Child(stim, "Res").text(), QStringLiteral("1"));
    EXPECT_EQ(Child(stim, "Pattern").text(), QStringLiteral("1"));
    EXPECT_EQ(Child(stim, "CombCnt").text(), QStringLiteral("7"));
    EXPECT_EQ(Child(stim, "Distortion").text(), QStringLiteral("1250"));
    EXPECT_EQ(Child(stim, "ScreenRes").text(), QStringLiteral("1"));
    EXPECT_FALSE(Child(stim, "Colors").isNull());
    const QDomElement fix = Child(stim, "Fixation");
    EXPECT_EQ(ChildNames(fix), (QStringList{"Type", "Color", "Size", "Comb", "Blink", "Bold"}));
    // The record holds 2 here; the written type is one lower.
    EXPECT_EQ(Child(fix, "Type").text(), QStringLiteral("1"));
    // The first colour component goes into the lowest byte: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(Child(fix, "Color").text(), QString::number(1 + 256 * 2 + 65536 * 3));
    EXPECT_EQ(Child(fix, "Size").text(), QStringLiteral("5"));
    EXPECT_EQ(Child(fix, "Comb").text(), QStringLiteral("9"));

    const QDomElement analyser = Child(root, "Analyser");
    EXPECT_EQ(ChildNames(analyser), (QStringList{"AnalyseMode", "SourceIdx", "C1", "C2", "SearchRanges"}));
    EXPECT_EQ(Child(analyser, "AnalyseMode").text(), QStringLiteral("19"));
    // A missing element would also give an empty list; the names checked above already show that
    // C1 is there.
    EXPECT_TRUE(ChildNames(Child(analyser, "C1")).isEmpty()) << "a channel without processing";
    const QDomElement c2 = Child(analyser, "C2");
    EXPECT_EQ(ChildNames(c2), (QStringList{"F0", "F11", "Formula", "ChanBack"}));
    EXPECT_EQ(Child(c2, "F0").text(), QStringLiteral("2"));
    EXPECT_EQ(Child(c2, "Formula").text(), QStringLiteral("C1-C2"));
    const QDomElement ranges = Child(analyser, "SearchRanges");
    EXPECT_EQ(ChildNames(ranges), (QStringList{"Sta", "Sea", "Stb", "Seb", "Stc", "Sec", "Del"}));
    // The short decimal form is expected, although 0.015f widened to double is slightly below
    // 0.015.
    EXPECT_EQ(Child(ranges, "Sta").text(), QStringLiteral("0.015"));
    EXPECT_EQ(Child(ranges, "Stc").text(), QStringLiteral("0.07"));

    const QDomElement amplifier = Child(root, "Amplifier");
    // Eight entries, although the record selects only two channels and the fixture sets a channel
    // count of 6.
    EXPECT_EQ(amplifier.childNodes().count(), 8);
    EXPECT_FALSE(Child(amplifier, "C1").isNull());
}

TEST_F(ScanExport, ProtocolGeometryEdges)
{
    // One row per way of choosing the height and angle. The eye distance is half the height
    // divided by the tangent of the angle, rounded; where that gives no usable result, 290 and 300
    // are expected while the angle is still written as set.
    struct TCase
    {
        float ViewAngle;
        bool Slo;
        int ScreenHeight; // 0: not configured
        const char *EyeDist, *HalfHeight, *VAngle;
    };
    const TCase cases[] = {
        {0, false, 0, "292", "310", "28000"},     // no angle: 28 degrees
        {0.01f, false, 0, "292", "310", "28000"}, // 0.01 or less
        {10, true, 0, "284", "100", "10000"},     // 50 / tan(10) = 283.56
        {20, false, 200, "275", "200", "20000"},  // 100 / tan(20) = 274.75
        {180, false, 0, "290", "300", "180000"},  // no eye distance
        {30, false, -5, "290", "300", "30000"},   // a screen of no height
    };
    for (const TCase &c : cases) {
        GeneralData().SLOEnabled = c.Slo;
        // For 0 the key is left out altogether, which is a different case from a stored height
        // that is unusable, such as -5.
        if (c.ScreenHeight != 0)
            GeneralData().SysIni->WriteInteger(QStringLiteral("Monitor"), QStringLiteral("ScreenHeight"),
                                               c.ScreenHeight);
        TScanData data;
        SmallRecord(data, false);
        data.RawData().StimBlock.SetViewAngle(c.ViewAngle);
        const QDomElement stim = Child(Protocol(data), "Stimulus");
        EXPECT_EQ(Child(stim, "StEyeDist").text(), QLatin1String(c.EyeDist)) << c.ViewAngle;
        EXPECT_EQ(Child(stim, "StHalfHeight").text(), QLatin1String(c.HalfHeight)) << c.ViewAngle;
        EXPECT_EQ(Child(stim, "StVAngle").text(), QLatin1String(c.VAngle)) << c.ViewAngle;
        EXPECT_EQ(Child(stim, "Device").text(), c.Slo ? QStringLiteral("1") : QStringLiteral("0"));
        // Without this the height of 200 would still be configured for the 180 degree row after
        // it.
        GeneralData().SysIni->EraseSection(QStringLiteral("Monitor"));
    }
    GeneralData().SLOEnabled = false;
}

TEST_F(ScanExport, ProtocolZoomIsClampedAndTheSloGeometryWritten)
{
    GeneralData().SysIni->WriteInteger(QStringLiteral("CRT"), QStringLiteral("Zoom"), 5);
    TScanData data;
    SmallRecord(data, false);
    // The configured 5 is raised to the lower limit of 20.
    EXPECT_EQ(Child(Child(Protocol(data), "Stimulus"), "CRTZoom").text(), QStringLiteral("20"));
    GeneralData().SLOEnabled = true;
    data.RawData().SloDx = 4;
    data.RawData().SloDy = -3;
    data.RawData().SloScale = 120;
    const QDomElement root = Protocol(data);
    // CRT/Zoom is still 5 here, so 100 shows that the scanning-laser mode does not take its zoom
    // from that key.
    EXPECT_EQ(Child(Child(root, "Stimulus"), "CRTZoom").text(), QStringLiteral("100"));
    // The default of -1 tells a key that was never stored from one holding 100. The export itself
    // has to have created SLOZoom.
    EXPECT_EQ(GeneralData().SysIni->ReadInteger(QStringLiteral("CRT"), QStringLiteral("SLOZoom"), -1), 100)
        << "written back";
    // This element appears only with the option on; the Recording list in the element-order test,
    // where it is off, does not contain it.
    const QDomElement slo = Child(Child(root, "Recording"), "ZQSLO");
    EXPECT_EQ(ChildNames(slo), (QStringList{"SCL_dx", "SCL_dy", "SCL_sc"}));
    EXPECT_EQ(Child(slo, "SCL_dy").text(), QStringLiteral("-3"));
    GeneralData().SLOEnabled = false;
}

} // namespace
