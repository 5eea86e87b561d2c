// Every value the analysis window shows of a stored check is the same after the check is loaded
// back, in every mode and data source; and the stored row, recomputed apart from the program by
// data/scan_row_reference.py, gives the values the program shows.

#include "common/testkit/shown_values.h"
#include "mfcommon/core/tests/scan_store_fixture.h"

#include "platform/testkit/dsp_scipy_reference.h"

#include <QDir>

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// One parameter set of the test. Name serves both as the mode's name and, stripped to letters and
// digits, as the test's suffix, so two rows must still differ once punctuation is gone. Source is
// the index handed to SelectDataSource and has to exist for the mode given by Code.
struct TReloadCase
{
    const char *Name;
    uint32_t Code;
    int Source;
    uint8_t RepCount;
};

// 8 samples per frame, 100 ms: 48 curve samples, twice that for the two-half modes.
TMfMode ReloadMode(const TReloadCase &Case)
{
    TMfMode mode = ScanStoreMode(Case.Code);
    mode.Name = QString::fromLatin1(Case.Name);
    mode.SamplesPerFrame = 8;
    mode.RepCount = Case.RepCount;
    return mode;
}

// Decaying waves of their own phase per segment, a second wave and an offset, so that no curve is
// mean-free, flat or like another; take t adds its own share.
float ReloadSample(int Take, int Channel, int Segment, int Sample)
{
    // Segment % 5 shifts the wave by 0 to 4 samples of its 17-sample period, so segments 1 and 6
    // share it; the cosine's phase and the offset keep them apart. Sample 0 of segment 5, channel
    // 1, take 0: the wave is 0, the cosine term 0.2 * cos(5) = 0.0567 and the offset 1 / 61 =
    // 0.0164, together about 0.073e-6.
    const double i = Sample;
    const double wave = std::sin(2 * std::numbers::pi * (i + Segment % 5) / 17) * std::exp(-i / 40);
    return float(1e-6 * ((1 + 0.1 * Channel) * wave + 0.2 * std::cos(2 * std::numbers::pi * i / 9 + Segment) +
                         0.05 * Take + 0.2 * Segment / 61.0));
}

void ReloadRecording(TScanRawData &Raw, const TReloadCase &Case)
{
    ScanStoreRecording(Raw, Case.Code);
    // Time and mode are set before the samples are written, because the loop below fills each
    // buffer at whatever size it has by then.
    Raw.SetCTime(0.1f);
    Raw.SetModeRecord(ReloadMode(Case));
    for (int t = 0; t < Raw.GetTakeCount(); ++t) {
        TScanTake &take = Raw.GetTake(t);
        for (int c = 1; c <= 2; ++c)
            for (int s = 1; s <= Raw.GetSegmentCount(); ++s) {
                std::vector<float> &buffer = take.Segments[size_t(c - 1)][size_t(s - 1)];
                for (size_t i = 0; i < buffer.size(); ++i)
                    buffer[i] = ReloadSample(t, c, s, int(i));
            }
    }
    // Has to follow the loop, so that the average is built from the new samples and not from those
    // of ScanStoreRecording.
    Raw.RebuildAverage();
}

// What the analysis window, the printouts and the exports read of a record.
TShown Shown(TScanData &D)
{
    TShown v;
    // Remembered because the loop over the channel extremes below switches the record through each
    // kind.
    const uint8_t kind = D.GetAnalyseKind();
    for (int c = 1; c <= kScanChannels; ++c) {
        if (!D.RawData().IsChannelSelected(c)) continue;
        const std::string ch = "channel " + std::to_string(c);
        for (int s = 1; s <= D.RawData().GetSegmentCount(); ++s) {
            const std::string at = ch + " segment " + std::to_string(s);
            const std::span<const float> curve = D.GetCombCurve(c, s);
            for (size_t i = 0; i < curve.size(); ++i)
                v.Add(at + " sample " + std::to_string(i), curve[i]);
            for (int m = 0; m < kScanMarkers; ++m) {
                v.Add(at + " marker " + std::to_string(m), D.GetCombMarker(c, s, m).Value);
                v.Add(at + " marker sample " + std::to_string(m), D.GetCombMarker(c, s, m).Position);
                v.Add(at + " marker kind " + std::to_string(m), D.GetCombMarkerKind(c, s, m));
            }
            // Segment and group results take the kind as an argument, so they are read without
            // touching the record's own analyse kind.
            for (int k = 0; k < kScanKinds; ++k)
                v.Add(at + " kind " + std::to_string(k), D.GetCombResultOfKind(c, s, k));
            for (int type : {1, 2, 3, 10, 11, 12})
                v.Add(at + " wave value " + std::to_string(type), D.GetCombWaveValue(c, s, type));
            v.Add(at + " area", D.GetCombValue(c, s));
        }
        for (int g = 1; g <= kScanGroups; ++g) {
            const std::string at = ch + " group " + std::to_string(g);
            const std::span<const float> curve = D.GetGroupCurve(c, g);
            for (size_t i = 0; i < curve.size(); ++i)
                v.Add(at + " sample " + std::to_string(i), curve[i]);
            for (int m = 0; m < kScanMarkers; ++m)
                v.Add(at + " marker " + std::to_string(m), D.GetGroupMarker(c, g, m).Value);
            for (int k = 0; k < kScanKinds; ++k)
                v.Add(at + " kind " + std::to_string(k), D.GetGroupResultOfKind(c, g, k));
            v.Add(at + " value", D.GetGroupValue(c, g));
            v.Add(at + " members", D.GetGroupCombCount(c, g));
        }
        v.Add(ch + " curve minimum", D.GetChannelCurveMin(c));
        v.Add(ch + " curve maximum", D.GetChannelCurveMax(c));
        // The channel extremes take no kind as an argument: they are read for the kind set in the
        // record, hence the switch before each pair of reads.
        D.CurrentChannel = c;
        for (int k = 0; k < kScanKinds; ++k) {
            D.SetAnalyseKind(uint8_t(k));
            v.Add(ch + " result minimum of kind " + std::to_string(k), D.GetChannelResultMin(c));
            v.Add(ch + " result maximum of kind " + std::to_string(k), D.GetChannelResultMax(c));
        }
    }
    // Puts back the kind the caller had chosen; CurrentChannel stays at the last selected channel.
    D.SetAnalyseKind(kind);
    return v;
}

QString ScanTableFile(const QString &Folder)
{
    // The name is compared without regard to case, so the table is also found where the file
    // system tells SCAN.DB from scan.db. An empty string means that the folder has no such file.
    for (const QString &name : QDir(Folder).entryList(QDir::Files))
        if (name.compare(QStringLiteral("scan.db"), Qt::CaseInsensitive) == 0) return QDir(Folder).filePath(name);
    return QString();
}

// A tolerance of a millionth of the largest magnitude of a kind over a channel's segments.
double KindScale(TScanData &D, int Channel, int Kind)
{
    // Returns the bare magnitude, 0 if every result is 0; the factor of a millionth is applied by
    // ExpectLikeReference.
    double scale = 0;
    for (int s = 1; s <= D.RawData().GetSegmentCount(); ++s)
        scale = std::max(scale, double(std::fabs(D.GetCombResultOfKind(Channel, s, Kind))));
    return scale;
}

void ExpectLikeReference(TScanData &D, const QJsonObject &Answer)
{
    // Results 0..5 (markers and peak times), 6 (scalar product), 7, 10, 13 (harmonics).
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 13};
    for (int c : {1, 2}) {
        const QJsonArray segments = Answer["Segments"].toObject()[QString::number(c)].toArray();
        const QJsonArray groups = Answer["Groups"].toObject()[QString::number(c)].toArray();
        ASSERT_EQ(segments.size(), D.RawData().GetSegmentCount());
        ASSERT_EQ(groups.size(), kScanGroups);
        // The flicker average has no simple rule of its own here.
        const QJsonValue extraction = Answer["Extraction"].toObject()[QString::number(c)];
        if (!extraction.isNull()) {
            EXPECT_EQ(extraction.toDouble(-1), 0.0) << "the stored curves are not the source's";
        }
        // The reference lists its results in the order of kinds, so they are indexed by k and not
        // by the kind: kind 10 is at place 8, kind 13 at place 9.
        for (size_t k = 0; k < std::size(kinds); ++k) {
            const int kind = kinds[k];
            // With a largest magnitude of 2e-6 the results may differ by 2e-12. The 1e-30 keeps
            // the bound above zero when the whole kind is 0.
            const double tolerance = 1e-6 * KindScale(D, c, kind) + 1e-30;
            for (int s = 1; s <= D.RawData().GetSegmentCount(); ++s) {
                const QJsonObject want = segments[s - 1].toObject();
                ASSERT_NEAR(D.GetCombResultOfKind(c, s, kind), want["Results"].toArray()[qsizetype(k)].toDouble(),
                            tolerance)
                    << "channel " << c << " segment " << s << " kind " << kind;
                // Starts at 1, so marker 0 is not compared; the position is the second element of
                // each reference marker.
                for (int m = 1; m < kScanMarkers; ++m)
                    ASSERT_EQ(D.GetCombMarker(c, s, m).Position, want["Markers"].toArray()[m].toArray()[1].toInt())
                        << "channel " << c << " segment " << s << " marker " << m;
            }
            for (int g = 1; g <= kScanGroups; ++g) {
                const QJsonObject want = groups[g - 1].toObject();
                // A group without members has no results to compare; its count and curve are still
                // checked in the loop further down.
                if (want["Count"].toInt() == 0) continue;
                ASSERT_NEAR(D.GetGroupResultOfKind(c, g, kind), want["Results"].toArray()[qsizetype(k)].toDouble(),
                            tolerance)
                    << "channel " << c << " group " << g << " kind " << kind;
            }
        }
        for (int g = 1; g <= kScanGroups; ++g) {
            const QJsonObject want = groups[g - 1].toObject();
            EXPECT_EQ(D.GetGroupCombCount(c, g), want["Count"].toInt()) << "group " << g;
            const QJsonArray curve = want["Curve"].toArray();
            const std::span<const float> have = D.GetGroupCurve(c, g);
            ASSERT_EQ(qsizetype(have.size()), curve.size());
            // The bound is relative to each sample, so a reference sample of 0 admits nothing but
            // 0.
            for (size_t i = 0; i < have.size(); ++i)
                ASSERT_NEAR(have[i], curve[qsizetype(i)].toDouble(), 1e-6 * std::fabs(curve[qsizetype(i)].toDouble()))
                    << "channel " << c << " group " << g << " sample " << i;
        }
    }
}

class ScanReloadTest : public ScanStoreTest, public ::testing::WithParamInterface<TReloadCase>
{
};

} // namespace

TEST_P(ScanReloadTest, EveryValueShownAfterStoringIsTheValueAfterReloading)
{
    Open(QStringLiteral("SCAN"));
    const TReloadCase &c = GetParam();
    {
        TScanRawData raw;
        ReloadRecording(raw, c);
        TScanData stored;
        stored.AssignRawData(raw);
        stored.SelectDataSource(c.Source);
        // Stops the test if the mode did not take the source; otherwise the case would pass on
        // another source's curves.
        ASSERT_EQ(stored.GetDataSource(), c.Source);
        // Whole milliseconds for window c, which the row keeps in whole milliseconds.
        stored.SetSearchRanges(0.0151f, 0.0449f, 0.0305f, 0.0598f, 0.061f, 0.089f, 0.002f);
        // A position given from outside, which the reloaded record must show as well; 12 lies
        // within the 48 curve samples.
        stored.SetCombMarker(1, 5, 1, {0, 12});
        stored.SetGroupCombs(1, ScanGroup::FirstUser, {1, 2, 3, 9});
        stored.SetGroupCombs(2, ScanGroup::FirstQuadrant, {4, 5, 6, 7, 40});
        stored.CurrentChannel = 1;
        stored.SetAnalyseKind(6);
        SetPatient(stored);
        Store(stored);
        // Taken after Store, so whatever storing itself changes in the record is part of the
        // expected values.
        const TShown before = Shown(stored);

        TScanData loaded;
        ASSERT_TRUE(Load(loaded, stored)) << loaded.LastError;
        ExpectSameShown(before, Shown(loaded));

        QString skip;
        const auto answer = RunPythonReference(
            QStringLiteral(OSTREL_TEST_DATA_DIR "/scan_row_reference.py"),
            {{"Database", ScanTableFile(Work())}, {"CheckNo", stored.CheckNo}, {"Layout", "mf"}}, &skip);
        // By now the reload comparison has run, so only the reference check is left out: a skip
        // text marks the test as skipped, without one it simply ends.
        if (!answer) {
            if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
            return;
        }
        // The reference read the stored row, so it is held against the loaded record and not the
        // one that was built here.
        ExpectLikeReference(loaded, *answer);
    }
}

// Modes with several sources appear once per source: 0x1201 with 0, 1 and 2, the flicker and LED
// modes with 0 and 1. These last two also run with 3 and 2 repetitions.
INSTANTIATE_TEST_SUITE_P(
    EveryModeAndSource, ScanReloadTest,
    ::testing::Values(TReloadCase{"FOK mfERG", 0x1101, 0, 1}, TReloadCase{"FOK mfVEP", 0x1102, 0, 1},
                      TReloadCase{"SOK", 0x1201, 0, 1}, TReloadCase{"SOK as FOK", 0x1201, 1, 1},
                      TReloadCase{"SOK as SOR", 0x1201, 2, 1}, TReloadCase{"Flicker raw", 0x4101, 0, 3},
                      TReloadCase{"Flicker average", 0x4101, 1, 3}, TReloadCase{"LED-NonLinarity 1:1", 0x4811, 0, 2},
                      TReloadCase{"LED-NonLinarity 1:2", 0x4811, 1, 2}),
    [](const ::testing::TestParamInfo<TReloadCase> &Info) {
        // GoogleTest does not take blanks or punctuation in parameter names, so "LED-NonLinarity
        // 1:2" becomes LEDNonLinarity12.
        std::string name;
        // The cast is needed because isalnum is undefined for negative char values.
        for (const char *p = Info.param.Name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });
