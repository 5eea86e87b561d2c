// Typical curves of a channel: saved per eye, kind and exam code under the common folder and
// read back; nothing for a channel of no eye, a missing file or values that do not fit.

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/tests/qstring_stream.h"

#include "mfcommon/core/tests/scan_fixture.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each test saves the curves of a small recording under the fixture's folder and loads them back
// through the same record. Message boxes are answered and their texts kept, so a test can tell a
// silent save from a refused one.
class ScanTypicalCurves : public ScanFixture
{
protected:
    // Channel 1 is named after an eye and channel 2 is not, so the first can be saved and the
    // second is refused. The expected file name below depends on these settings, for instance the
    // 3 after the eye letter.
    void MakeRecord(TScanData &Data)
    {
        TScanRawData &raw = Data.RawData();
        raw.SetResolution(1);
        SmallRecording(raw, 0b11);
        raw.SetChannelName(1, QStringLiteral("OD"));
        raw.SetChannelName(2, QStringLiteral("C1"));
        raw.StimBlock.SetViewAngle(30);
        raw.StimBlock.SetDistortion(1);
        raw.StimBlock.SetDevice(15);
        Data.ResetAnalysis();
        Data.CurrentChannel = 1;
        Data.SetAnalyseKind(3);
    }

    QStringList Boxes() const
    {
        QStringList texts;
        for (const TMessageRequest &r : m_requests)
            texts << r.Text;
        return texts;
    }

    // Declared before m_responder and so destroyed after it: the lambda has a list to append to
    // for as long as the responder lives.
    QList<TMessageRequest> m_requests;
    TScopedMessageResponder m_responder{[this](const TMessageRequest &R) {
        m_requests << R;
        return 1;
    }};
};

TEST_F(ScanTypicalCurves, RightEyeChannelSavesAndLoadsItsValues)
{
    TScanData data;
    MakeRecord(data);
    std::vector<float> values;
    for (int s = 1; s <= 7; ++s)
        values.push_back(data.GetCombResult(1, s));
    data.SaveTypicalCurves(1);
    const QString file = m_dir.filePath("MFCommon/TY_R_3_R07M1101D10S01C03V030P0006.xml");
    EXPECT_EQ(data.TypicalCurveFileName(1), file);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(Boxes().isEmpty());
    const auto loaded = data.LoadTypicalCurves(1);
    ASSERT_TRUE(loaded.has_value());
    // Compared exactly, so the floats must survive being written as text and parsed again.
    EXPECT_EQ(*loaded, values);
    // EXPECT_TRUE because gtest's ASSERT macros only work in functions returning void, and this
    // lambda returns the bytes.
    const QByteArray text = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    EXPECT_TRUE(text.contains("<MF_TYPICAL>")) << text.constData();
    EXPECT_TRUE(text.contains("<Channel>1</Channel>"));
    EXPECT_TRUE(text.contains("<Segments>7</Segments>"));
    EXPECT_TRUE(text.contains("<S7>"));
}

TEST_F(ScanTypicalCurves, ChannelWithoutEyeShowsTheMessageAndWritesNothing)
{
    TScanData data;
    MakeRecord(data);
    data.SaveTypicalCurves(2);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Right/left eye not detected or no ERG.")});
    // The refusal has to come before the folder is created, not just before the file is written.
    EXPECT_FALSE(QDir(m_dir.filePath("MFCommon")).exists());
    EXPECT_FALSE(data.LoadTypicalCurves(2).has_value());
}

TEST_F(ScanTypicalCurves, MissingFileOrValuesThatDoNotFitGiveNothing)
{
    TScanData data;
    MakeRecord(data);
    EXPECT_FALSE(data.LoadTypicalCurves(1).has_value()) << "no file";
    data.SaveTypicalCurves(1);
    const QString file = data.TypicalCurveFileName(1);
    const QByteArray good = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    struct TCase
    {
        const char *What;
        QByteArray Text;
    };
    // Only the count changes here and in the next variant; the seven values stay. A replace that
    // found nothing would leave a good file, which would load and fail its case.
    QByteArray fewer = good;
    fewer.replace("<Segments>7</Segments>", "<Segments>6</Segments>");
    QByteArray more = good;
    more.replace("<Segments>7</Segments>", "<Segments>8</Segments>");
    QByteArray noCount = good;
    noCount.replace("<Segments>7</Segments>", "");
    QByteArray noValue = good;
    // Both tags are renamed to keep the XML well formed, so the load fails on the absent S4 and
    // not on the parsing.
    noValue.replace("<S4>", "<X4>").replace("</S4>", "</X4>");
    QByteArray badValue = good;
    badValue.replace(QByteArray("<S2>"), QByteArray("<S2>x"));
    const TCase cases[] = {
        {"six segments", fewer},      {"eight segments", more},         {"no count", noCount},
        {"a value missing", noValue}, {"a value unreadable", badValue}, {"no document", "not xml"},
    };
    for (const TCase &c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Text);
        // Closed before the load, otherwise the text could still sit in the write buffer.
        f.close();
        EXPECT_FALSE(data.LoadTypicalCurves(1).has_value()) << c.What;
    }
}

} // namespace
