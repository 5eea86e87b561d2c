/*
 * Builds a small examination of two steps with telling numbers, checks the two export streams
 * written from it, and then checks that clearing results leaves the program alone. Exam() prepares
 * the record, WriteDataStream gives a binary stream that TStreamReader takes apart strictly in
 * order, and WriteProtocolStream gives UTF-16 XML that is decoded by hand before parsing. The
 * binary checks depend on position: one missing or extra number shifts whatever follows.
 */
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/testkit/model_fixture.h"

#include <QBuffer>
#include <QDomDocument>
#include <QtEndian>

#include <cstring>

namespace {

// Reads the stream back number by number, as the export's reader would.
class TStreamReader
{
public:
    explicit TStreamReader(QByteArray Bytes) : m_bytes(std::move(Bytes)) {}
    // Puts four bytes together lowest first, so the test reads little-endian whatever the host. A
    // stream that is too short is recorded as a failure and gives 0, and the test goes on.
    int32_t Int()
    {
        if (m_pos + 4 > m_bytes.size()) {
            ADD_FAILURE() << "stream ends at " << m_pos;
            return 0;
        }
        const auto *p = reinterpret_cast<const uint8_t *>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    // Shares the byte order of Int(); memcpy carries the bit pattern over, as a pointer cast would
    // break the aliasing rules.
    float Float()
    {
        const uint32_t u = uint32_t(Int());
        float f = 0;
        std::memcpy(&f, &u, 4);
        return f;
    }
    std::vector<float> Curve(int N)
    {
        std::vector<float> v;
        for (int i = 0; i < N; ++i)
            v.push_back(Float());
        return v;
    }
    // At the end of the data this gives 0 without a failure; a stream cut inside the flags is
    // noticed by the Int() after them.
    uint8_t Byte() { return m_pos < m_bytes.size() ? uint8_t(m_bytes.at(m_pos++)) : 0; }
    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

class ExportStreams : public ModelFixture
{
protected:
    static constexpr int kSamples = 3;

    // Two steps in one group, the first with channels 1 and 3, the second with channel 2.
    TPortData &Exam()
    {
        TPortData &r = Record();
        // The existing step and group go first, so that the new ones are numbered from 1.
        r.ClearSteps();
        r.ClearGroups();
        r.ShortName = QStringLiteral("VEP");
        r.Description = QStringLiteral("Pattern VEP");
        r.AddGroup(QStringLiteral("Pattern"), -1);
        const std::vector<std::vector<int>> channels{{1, 3}, {2}};
        for (int n = 1; n <= 2; ++n) {
            TTestSet &step = NewStep();
            for (int c = 1; c <= TTestSet::MaxAmplChannels; ++c)
                step.AmplChannel[size_t(c - 1)].Active =
                    std::find(channels[size_t(n - 1)].begin(), channels[size_t(n - 1)].end(), c) !=
                    channels[size_t(n - 1)].end();
            // The curve list follows from the active channels, so it is built after their flags
            // are set.
            step.BuildCurveList();
            step.AvgMode = 2;
            step.Averages = 2;
            // Slots and samples are set before any value is stored, because the loop below indexes
            // straight into the buffers.
            step.SetSlotCount(2);
            step.SetSampleCount(kSamples);
            r.AssignStepToGroup(n, 1);
            for (int c : channels[size_t(n - 1)]) {
                TStepChannel &ch = *step.Channel(c);
                for (int i = 0; i < kSamples; ++i) {
                    // The value tells its place: step 1, channel 3, sample 2 is 132, and Curve
                    // holds the negative, so swapped channels or buffers show at once.
                    ch.RawAverage[size_t(i)] = float(n * 100 + c * 10 + i);
                    ch.Curve[size_t(i)] = -float(n * 100 + c * 10 + i);
                    ch.SlotBuffers[1][size_t(i)] = 0.5f + float(i);
                }
                ch.SlotCounts = {0, c};
                ch.SweepCount = 40 + c;
                ch.RejectCount = c;
            }
            step.SetNumPoints(2);
            step.Markers[0] = {n, 7};
            // The last of 6 x 2 flags, which the stream must carry at index 5 x 2 + 1 = 11.
            step.ManualMarker[5][1] = true;
        }
        // Starts from step 1, so that finding step 2 current after the export shows that writing
        // moved it.
        r.SetCurrentStep(1);
        return r;
    }
};

TEST_F(ExportStreams, DataStreamReadsBackFieldByField)
{
    TPortData &r = Exam();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    r.WriteDataStream(buffer);
    TStreamReader s(buffer.data());

    EXPECT_EQ(s.Int(), 100);
    EXPECT_EQ(s.Int(), 2);
    const std::vector<std::vector<int>> channels{{1, 3}, {2}};
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const std::vector<int> &active = channels[size_t(n - 1)];
        // A step opens with 100 and its number and closes with 199; 101, 102 and 103 stand before
        // the curves, the slots and the markers.
        EXPECT_EQ(s.Int(), 100);
        EXPECT_EQ(s.Int(), n);
        EXPECT_EQ(s.Int(), int(active.size()));
        EXPECT_EQ(s.Int(), kSamples);
        EXPECT_EQ(s.Int(), 101);
        // Raw averages of the active channels come first, then their curves: step 1 gives 110 to
        // 112 and 130 to 132 before -110.
        for (int c : active)
            EXPECT_EQ(s.Curve(kSamples), (std::vector<float>{float(n * 100 + c * 10), float(n * 100 + c * 10 + 1),
                                                             float(n * 100 + c * 10 + 2)}));
        for (int c : active)
            EXPECT_EQ(s.Curve(kSamples), (std::vector<float>{-float(n * 100 + c * 10), -float(n * 100 + c * 10 + 1),
                                                             -float(n * 100 + c * 10 + 2)}));
        EXPECT_EQ(s.Int(), 102);
        // Both slot counts are written per channel, the empty slot's 0 included, which tells a
        // reader that no curve follows for it.
        for (int c : active) {
            EXPECT_EQ(s.Int(), 0);
            EXPECT_EQ(s.Int(), c);
        }
        for (size_t k = 0; k < active.size(); ++k) // slot 2 of every channel; slot 1 is empty
            EXPECT_EQ(s.Curve(kSamples), (std::vector<float>{0.5f, 1.5f, 2.5f}));
        EXPECT_EQ(s.Int(), 103);
        EXPECT_EQ(s.Int(), 6);
        EXPECT_EQ(s.Int(), 2);
        EXPECT_EQ(s.Int(), 8);
        // Six pairs of marker numbers: n and 7 from Markers[0], then ten zeros.
        EXPECT_EQ(s.Int(), n);
        EXPECT_EQ(s.Int(), 7);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(s.Int(), 0);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(s.Byte(), i == 11 ? 1 : 0) << i;
        EXPECT_EQ(s.Int(), 6);
        // Sweep and reject counts cover all six channels, with 0 for inactive ones, unlike the
        // curves above.
        for (int c = 1; c <= 6; ++c) {
            const bool on = std::find(active.begin(), active.end(), c) != active.end();
            EXPECT_EQ(s.Int(), on ? 40 + c : 0) << c;
            EXPECT_EQ(s.Int(), on ? c : 0) << c;
        }
        EXPECT_EQ(s.Int(), 199);
    }
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(r.CurrentStep, 2) << "the last step stays current";
}

TEST_F(ExportStreams, ProtocolIsUtf16TextOfTheProgramTree)
{
    TPortData &r = Exam();
    // Index 1 is the second group value; it must appear as GValue2, while the inactive first one
    // leaves a gap.
    r.GetGroup(1)->GroupVal[1].Active = true;
    r.GetGroup(1)->GroupVal[1].ID = QStringLiteral("Ratio");
    r.GetGroup(1)->CalcPlots[0].Name = QStringLiteral("Sum");
    int number = 0;
    r.InsertStep(QStringLiteral("Calc"), true, number);
    // The umlaut lies outside ASCII, so a wrong conversion would show in the text read back.
    r.Description = QStringLiteral("Muster für VEP");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    r.WriteProtocolStream(buffer);
    const QByteArray bytes = buffer.data();

    ASSERT_EQ(bytes.size() % 2, 0);
    // The length is given because the literal holds a zero byte; with the low byte first, < is 3C
    // 00.
    EXPECT_EQ(bytes.left(2), QByteArray("<\0", 2)) << "no byte-order mark";
    QString text;
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        text += QChar(qFromLittleEndian<uint16_t>(bytes.constData() + i));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")))
        << text.left(60).toStdString();
    EXPECT_FALSE(text.endsWith(QChar(0)));

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(text));
    const QDomElement root = doc.documentElement();
    QStringList order;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    EXPECT_EQ(order, (QStringList{"ID", "Desc", "Common", "Automation", "Device", "Groups", "Steps", "PatParams"}));
    EXPECT_EQ(root.firstChildElement("ID").text(), QStringLiteral("PortProt"));
    EXPECT_EQ(root.firstChildElement("Common").firstChildElement("Desc").text(), QStringLiteral("Muster für VEP"));
    EXPECT_EQ(root.firstChildElement("Common").firstChildElement("CheckClass").text(), QStringLiteral("VEP"));

    const QDomElement steps = root.firstChildElement("Steps");
    QStringList stepOrder;
    for (QDomElement e = steps.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        stepOrder << e.tagName();
    EXPECT_EQ(stepOrder, (QStringList{"Count", "Step_1", "Step_2"})) << "no element for the calculated step";
    // The count includes the calculated step, so it is one more than the Step_ elements that
    // follow.
    EXPECT_EQ(steps.firstChildElement("Count").text(), QStringLiteral("3"));
    EXPECT_FALSE(steps.firstChildElement("Step_2").firstChildElement("Common").isNull());

    const QDomElement group = root.firstChildElement("Groups").firstChildElement("Group1");
    EXPECT_EQ(root.firstChildElement("Groups").firstChildElement("Count").text(), QStringLiteral("1"));
    EXPECT_EQ(group.firstChildElement("Name").text(), QStringLiteral("Pattern"));
    EXPECT_EQ(group.firstChildElement("GrpSteps").firstChildElement("StepCnt").text(), QStringLiteral("2"));
    EXPECT_EQ(group.firstChildElement("GrpSteps").firstChildElement("Step2").text(), QStringLiteral("2"));
    // Curve entries are written up to 24, although the two steps record only three channels.
    EXPECT_FALSE(group.firstChildElement("GrpChans").firstChildElement("GChan24").isNull());
    const QDomElement values = group.firstChildElement("GrpValues");
    EXPECT_TRUE(values.firstChildElement("GValue1").isNull()) << "inactive values are left out";
    EXPECT_EQ(values.firstChildElement("GValue2").firstChildElement("ID").text(), QStringLiteral("Ratio"));
    const QDomElement calc = group.firstChildElement("CalcCurves");
    EXPECT_EQ(calc.firstChildElement("CCurve1").firstChildElement("Name").text(), QStringLiteral("Sum"));
    EXPECT_FALSE(calc.firstChildElement("SpecView").isNull());
}

TEST_F(ExportStreams, ClearingResultsKeepsTheProgram)
{
    TPortData &r = Exam();
    r.GetStep(1)->ChanComment[0] = QStringLiteral("noisy");
    r.ClearExamData();
    ASSERT_EQ(r.GetStepCount(), 2);
    EXPECT_EQ(r.GetGroupCount(), 1);
    EXPECT_EQ(r.GetGroup(1)->StepCount, 2);
    for (int n = 1; n <= 2; ++n) {
        const TTestSet &step = *r.GetStep(n);
        // The sample count returns from the 3 of Exam() to the default for the plot time.
        EXPECT_EQ(step.SampleCount(), step.DefaultSampleCount(step.PlotTime()));
        EXPECT_FALSE(step.HasAverages());
        for (int c = 1; c <= 6; ++c) {
            const TStepChannel &ch = *step.Channel(c);
            EXPECT_TRUE(std::all_of(ch.RawAverage.begin(), ch.RawAverage.end(), [](float f) { return f == 0; }));
            EXPECT_EQ(ch.RejectCount, 0);
        }
        // Compared with a value-initialised array, so the markers and flags have to be back at
        // zero.
        EXPECT_EQ(step.Markers, decltype(step.Markers){});
        EXPECT_EQ(step.ManualMarker, decltype(step.ManualMarker){});
        EXPECT_EQ(step.ChanComment[0], QString());
    }
    EXPECT_FALSE(r.Stored);
}

} // namespace
