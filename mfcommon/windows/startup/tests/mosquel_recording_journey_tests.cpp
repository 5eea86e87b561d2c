#include "mfcommon/windows/startup/tests/mosquel_journey_fixture.h"

#include "common/ini/ext_inifile.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/core/acq_rules.h"

#include <QCheckBox>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace mfwindows;

namespace {
const QString kPatientName = QStringLiteral("Recorder");
const QString kPatientFirstName = QStringLiteral("Rita");

// The artificial eye's response of a segment as the program ini below sets it: two sine waves
// of 33 ms, falling first, of 400 nV. Channel 2 gets 90 % of channel 1.
constexpr double kWaveLength = 0.033;
constexpr int kWaves = 2;
constexpr double kVolts = 400e-9;
// Lorvex reports this shift, in hundredths of a frame, for every segment; the fixed shift is
// given in ms.
constexpr int kReportedShift = 75;
constexpr double kFixedShiftMs = 5;

double WaveShape(double X)
{
    if (X < -1e-6 || X > kWaves * kWaveLength + 1e-6) return 0;
    const double x = X - std::floor(X / kWaveLength) * kWaveLength;
    return -std::sin(2 * std::numbers::pi * x / kWaveLength);
}

struct TLinkCase
{
    const char *Name;
    bool Sync;
};

class MosquelRecording : public MosquelJourney, public ::testing::WithParamInterface<TLinkCase>
{
protected:
    // The demo settings of the README's walkthrough: the artificial signal without noise, hum or
    // spikes, accelerated, at 75 Hz.
    void WriteProgramIni()
    {
        WriteText(ProgIni(), QStringLiteral("[Measure]\r\nDefSyncFreq=7500\r\n"
                                            "[ArtBio]\r\nEnabled=1\r\nAccDemo=1\r\nWaveForm=0\r\nWaveLength=33\r\n"
                                            "Waves=2\r\nVoltage=400\r\nImpact=0\r\nNoise=0\r\nHum=0\r\n"
                                            "NeddleProb=0\r\nNeddleScale=0\r\nSO-Scale=0\r\n"));
    }

    // The commands our stimulation computer received, in order.
    QList<uint8_t> Received() const
    {
        QList<uint8_t> commands;
        QFile file(TranscriptPath());
        if (!file.open(QIODevice::ReadOnly)) return commands;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 5 && fields.at(1) == "in") commands << uint8_t(fields.at(3).toUInt(nullptr, 16));
        }
        return commands;
    }

    // Starts a take with Button and waits until it is recorded and accepted in the preview.
    void RecordTake(TfmMeasure &Window, QPushButton *Button, int Takes)
    {
        const qsizetype starts = Received().count(0x22);
        const qsizetype stops = Received().count(0xFE);
        const qsizetype previews = Forms().count(QStringLiteral("fmMPreview"));
        ASSERT_TRUE(ClickVisible(Button));
        EXPECT_EQ(Window.AcqState(), TAcqState::asRunning);
        ASSERT_TRUE(WaitUntil([&] { return Forms().count(QStringLiteral("fmMPreview")) > previews; }, 4 * kStepMs))
            << "the take did not end: " << Boxes().join(QLatin1Char('|')).toStdString();
        Settle();
        EXPECT_EQ(Window.AcqState(), TAcqState::asReady);
        EXPECT_EQ(Window.RawData().CountValidTakes(), Takes);
        EXPECT_EQ(Window.Session().ArtifactCount(), 0);
        EXPECT_TRUE(Window.btnStartNext->isEnabled());
        EXPECT_TRUE(WaitUntil([&] { return Received().count(0xFE) == stops + 1; }));
        EXPECT_EQ(Received().count(0x22), starts + 1);
        EXPECT_EQ(Received().count(0xFE), stops + 1);
    }

    // Every segment's response of the take is the artificial wave as the artificial eye makes
    // it, delayed by the stimulator's reported shift (the eye starts each response that much
    // later), then seen Offset(segment) samples later by the extraction, less its mean over the
    // curve, within 0.1 % of its peak.
    static void ExpectArtificialResponses(const TScanRawData &Raw, int Take, const std::function<int(int)> &Offset)
    {
        const TScanTake &take = Raw.GetTake(Take);
        const int length = Raw.GetRawLength();
        const double rate = 1.0 / Raw.GetSamplePeriod();
        const double eyeDelay = kReportedShift / 100.0 / Raw.GetSyncFreq();
        ASSERT_GT(length, 0);
        for (int c = 1; c <= 2; ++c) {
            const double volts = kVolts * (c == 1 ? 1.0 : 0.9);
            for (int s = 1; s <= Raw.GetSegmentCount(); ++s) {
                const float *curve = SegmentBuffer(take.Segments, c, s);
                ASSERT_NE(curve, nullptr) << c << "/" << s;
                std::vector<double> expected(static_cast<size_t>(length));
                for (int i = 0; i < length; ++i)
                    expected[size_t(i)] = volts * WaveShape((i + Offset(s)) / rate - eyeDelay);
                double mean = 0;
                for (double v : expected)
                    mean += v / length;
                for (int i = 0; i < length; ++i)
                    ASSERT_NEAR(curve[i], expected[size_t(i)] - mean, 1e-3 * volts)
                        << "channel " << c << ", segment " << s << ", sample " << i;
            }
        }
    }
};

} // namespace

// The README's walkthrough of a recording: the start selector's Measure, a new patient, a take
// of the artificial signal with the stimulator's time shifts and one with a fixed shift, each
// accepted in the preview, the analysis, Save, Load: the stored check comes back as it was.
TEST_P(MosquelRecording, RecordsStoresAndReloadsACheck)
{
    ASSERT_NO_FATAL_FAILURE(
        StartPeer(GetParam().Sync, {QStringLiteral("--timeshift"), QString::number(kReportedShift)}));
    WriteProgramIni();
    Answer(QStringLiteral("Save as new patient?"), mrYes);
    OnForm(QStringLiteral("fmDecide"), [this](QDialog &Dialog) {
        ClickVisible(Control<QPushButton>(&Dialog, "btnMeasure"));
        return Dialog.result();
    });
    OnForm(QStringLiteral("fmPatient"),
           [this](QDialog &Dialog) { return EnterPatient(Dialog, kPatientName, kPatientFirstName); });
    OnForm(QStringLiteral("fmMPreview"), [this](QDialog &Dialog) {
        Shot(Dialog, QStringLiteral("take_preview"));
        ClickVisible(Control<QPushButton>(&Dialog, "btnAccept"));
        return Dialog.result();
    });
    OnForm(QStringLiteral("fmMeasure"), [this](QDialog &Dialog) {
        auto &window = static_cast<TfmMeasure &>(Dialog);
        Shot(window, QStringLiteral("measure"));
        EXPECT_TRUE(window.StimAlive());
        EXPECT_TRUE(window.cbForceArtBio->isChecked());
        [&] {
            ASSERT_TRUE(ChooseItem(window.rgModeSel, QStringLiteral("FOK")));
            ASSERT_EQ(window.RawData().GetSegmentCount(), 61);
            ASSERT_TRUE(ClickVisible(window.PageButton(3))); // "Channels"
            for (int c = 1; c <= 2; ++c) {
                QCheckBox *active = window.ChannelRows().at(c - 1).Active;
                if (!active->isChecked()) {
                    ASSERT_TRUE(ClickVisible(active));
                }
            }
            Shot(window, QStringLiteral("measure_channels"));

            ASSERT_NO_FATAL_FAILURE(RecordTake(window, window.btnStartTest, 1));
            Shot(window, QStringLiteral("measure_recorded"));
            const int perFrame = window.RawData().GetSamplesPerFrame();
            for (int s = 0; s < 61; ++s)
                ASSERT_EQ(window.RawData().TimeShifts[size_t(s)], kReportedShift) << s;
            ExpectArtificialResponses(window.RawData(), 0, [&](int) { return kReportedShift * perFrame / 100; });

            ASSERT_TRUE(ClickVisible(window.PageButton(2))); // "Stimulus"
            ASSERT_TRUE(ChooseItem(window.cbTimeShift, QStringLiteral("Fix time shift for all segments")));
            ASSERT_TRUE(ClickVisible(window.edTimeShift));
            window.edTimeShift->selectAll();
            QTest::keyClicks(window.edTimeShift, QString::number(kFixedShiftMs));
            QTest::keyClick(window.edTimeShift, Qt::Key_Tab);
            ASSERT_NO_FATAL_FAILURE(RecordTake(window, window.btnStartNext, 2));
            const int fixed = int(kFixedShiftMs * 0.001 / window.RawData().GetSamplePeriod() + 0.5);
            ExpectArtificialResponses(window.RawData(), 1, [&](int) { return fixed; });
        }();
        ClickVisible(window.btnGoAnalyse);
        return Dialog.result();
    });
    OnForm(QStringLiteral("fmDBRead"),
           [this](QDialog &Dialog) { return ChooseCheck(Dialog, kPatientName, kPatientFirstName); });

    Launch(GetParam().Sync ? QStringList{QStringLiteral("SYNCCMDS")} : QStringList{});
    ASSERT_FALSE(m_program->Terminated()) << Boxes().join(QLatin1Char('|')).toStdString();
    TfmAnalysis &analysis = *m_program->Analysis();
    ASSERT_TRUE(WaitUntil([&] { return Forms().contains(QStringLiteral("fmMeasure")); }, kStepMs))
        << Forms().join(QLatin1Char('|')).toStdString() << " " << Boxes().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(analysis.Data().Empty) << Boxes().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(analysis.Data().Patient.Name, kPatientName);
    EXPECT_EQ(analysis.Data().RawData().CountValidTakes(), 2);
    // Both takes are averaged; each matched the wave alone.
    EXPECT_EQ(analysis.pcView->currentWidget(), analysis.tsPlots);
    Shot(analysis, QStringLiteral("recorded_plots"));
    EXPECT_GT(ColouredPixels(Picture(*analysis.cvPlots)), 200) << "the plots page shows no curves";
    ASSERT_NO_FATAL_FAILURE(ExpectPagesFilled(analysis, QStringLiteral("mfERG"), QStringLiteral("recorded")));

    const TCheckSnapshot recorded = Snapshot(analysis.Data());
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(analysis.btnSave));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Examination saved ok.")))
        << Boxes().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(analysis.Data().Stored);

    ASSERT_TRUE(ClickVisible(analysis.btnLoad));
    ASSERT_EQ(Forms().count(QStringLiteral("fmDBRead")), 1);
    ASSERT_FALSE(analysis.Data().Empty);
    ExpectSameCheck(recorded, analysis.Data());
}

INSTANTIATE_TEST_SUITE_P(Links, MosquelRecording, ::testing::Values(TLinkCase{"Scan", false}, TLinkCase{"Sync", true}),
                         [](const ::testing::TestParamInfo<TLinkCase> &Info) { return std::string(Info.param.Name); });
