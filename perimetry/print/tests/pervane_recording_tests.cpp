// A perimetry examination end to end: Pervane in the test process, on the demo installation as
// tools/make_demo.sh lays it out, records the artificial eye against our stimulation computer
// on a pseudo-terminal, extracts and shows the responses, stores the examination, loads it back
// and prints it to PDF under the demo clinic's header.

#include "printout_fixture.h"

#include "devices/testkit/lorvex_child.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "perimetry/controls/dart_geometry.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/core/stim_download.h"
#include "perimetry/tests/pervane_fixture.h"
#include "perimetry/tests/scan_row_reference.h"
#include "platform/db/field.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/wait_until.h"
#include "records/db/dm1.h"
#include "records/db/load_chooser.h"
#include "records/service/database_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>

using namespace perimetry;

namespace {

constexpr double kWaveLength = 0.033;
constexpr int kWaves = 2;
// The centre's amplitude; every ring further out has less.
constexpr double kCentreVolts = 150e-9;

// One frame of the peer's transcript: its direction, command and bytes.
struct TLine
{
    bool Incoming = false;
    uint8_t Command = 0;
    QByteArray Raw;
};

class PervaneRecording : public PervaneFixture
{
protected:
    void SetUp() override
    {
        PervaneFixture::SetUp();
        InstallPervanePrintout();
        Answer(QStringLiteral("Save as new patient?"), mrYes);
    }

    void TearDown() override
    {
        Finish();
        m_lorvex.reset();
        m_demoRegistry.reset();
        PervaneFixture::TearDown();
        SetPrintoutMaker({});
    }

    QString Demo() const { return Root + QStringLiteral("/build/demo-stim"); }
    QString Link() const { return Demo() + QStringLiteral("/lorvex.pty"); }
    QString TranscriptPath() const { return Root + QStringLiteral("/transcript.txt"); }

    // The installation as tools/make_demo.sh lays it out for a stimulation computer, in a build
    // folder whose program folder is the test's; the registry store is the demo's. Then our
    // stimulation computer on the demo's link, as tools/run_demo.sh starts it for Pervane.
    void StartPeer()
    {
        const QString build = Root + QStringLiteral("/build");
        ASSERT_TRUE(QDir().mkpath(build));
        ASSERT_TRUE(QFile::link(Prog, build + QStringLiteral("/apps")));
        QProcess script;
        script.start(QStringLiteral("bash"), {QStringLiteral(PERIMETRY_PRINT_TEST_DIR "/../../../tools/make_demo.sh"),
                                              build, QStringLiteral("stim")});
        ASSERT_TRUE(script.waitForFinished(120000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        ASSERT_EQ(QString::fromUtf8(script.readAllStandardOutput()).trimmed(), Demo());
        m_demoRegistry.emplace(Demo() + QStringLiteral("/registry"));
        WriteText(Root + QStringLiteral("/script.txt"), QString());
        m_lorvex = std::make_unique<TLorvexChild>(
            QStringLiteral(LORVEX_PROGRAM),
            QStringList{QStringLiteral("--pty"), Link(), QStringLiteral("--format"), QStringLiteral("scan"),
                        QStringLiteral("--version"), QStringLiteral("0x3170"), QStringLiteral("--devflags"),
                        QStringLiteral("0x0100"), QStringLiteral("--test"), Root + QStringLiteral("/script.txt"),
                        QStringLiteral("--transcript"), TranscriptPath()});
        ASSERT_TRUE(m_lorvex->WaitReady()) << m_lorvex->Process().readAllStandardError().toStdString();
    }

    QList<TLine> Transcript() const
    {
        QList<TLine> lines;
        QFile file(TranscriptPath());
        if (!file.open(QIODevice::ReadOnly)) return lines;
        for (const QByteArray &text : file.readAll().split('\n')) {
            const QList<QByteArray> fields = text.simplified().split(' ');
            if (fields.size() < 5) continue;
            TLine line;
            line.Incoming = fields.at(1) == "in";
            line.Command = uint8_t(fields.at(3).toUInt(nullptr, 16));
            for (qsizetype i = 5; i < fields.size(); ++i)
                if (fields.at(i).size() == 2) line.Raw.append(char(fields.at(i).toUInt(nullptr, 16)));
            lines << line;
        }
        return lines;
    }
    bool Received(const QByteArray &Raw) const
    {
        for (const TLine &line : Transcript())
            if (line.Incoming && line.Raw == Raw) return true;
        return false;
    }

    TDM1 &DM1() { return m_program->Database()->DM1; }

    static int ColouredPixels(const QImage &Image)
    {
        int count = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x) {
                const QColor c = Image.pixelColor(x, y);
                if (qMax(qMax(c.red(), c.green()), c.blue()) - qMin(qMin(c.red(), c.green()), c.blue()) > 24) ++count;
            }
        return count;
    }
    // On a real display (or with OSTREL_SCREENSHOTS=1) the pages are kept as pictures in the
    // build folder.
    static void Shot(QWidget &Widget, const QString &Name)
    {
        if (qEnvironmentVariableIntValue("OSTREL_SCREENSHOTS") != 1 &&
            QGuiApplication::platformName() == QLatin1String("offscreen"))
            return;
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/pervane_screenshots");
        QDir().mkpath(folder);
        Widget.grab().save(folder + QLatin1Char('/') + Name + QStringLiteral(".png"));
    }

    // The amplitude of a segment, by its ring of the board.
    static double Amplitude(int Segment)
    {
        for (int ring = 1; ring <= DartRingCount(dmRExt); ++ring)
            if (DartRing(dmRExt, ring).Contains(Segment)) return kCentreVolts / ring;
        return kCentreVolts;
    }

    std::unique_ptr<TLorvexChild> m_lorvex;
    std::optional<TScopedRegistryDir> m_demoRegistry;
};

double Wave(double X)
{
    if (X < -1e-6 || X > kWaves * kWaveLength + 1e-6) return 0;
    return -std::sin(2 * std::numbers::pi * (X - std::floor(X / kWaveLength) * kWaveLength) / kWaveLength);
}

} // namespace

TEST_F(PervaneRecording, RecordsExtractsShowsStoresAndReloadsAnExamination)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer());
    const TDartSegSet dark = DartQuadrant(dmRExt, 2);
    ASSERT_FALSE(dark.Bits() == 0);
    bool recorded = false;
    OnForm(QStringLiteral("fmPatient"),
           [this](QDialog &Dialog) { return EnterPatient(Dialog, QStringLiteral("Seeger"), QStringLiteral("Ina")); });
    OnForm(QStringLiteral("fmMeasure"), [&](QDialog &Dialog) {
        auto &window = static_cast<TfmMeasure &>(Dialog);
        [&] {
            ASSERT_TRUE(window.AliveReceived());
            ASSERT_TRUE(window.ArtBioEnabled());
            // The dartboard mode of four rings, chosen as the operator does.
            const int lt4 = window.rgModeSel->findText(QStringLiteral("PATTERN-LT4"));
            ASSERT_GE(lt4, 0);
            if (window.rgModeSel->currentIndex() != lt4) {
                ASSERT_TRUE(ChooseVisible(window.rgModeSel, lt4));
            }
            ASSERT_EQ(window.rgModeSel->currentText(), QStringLiteral("PATTERN-LT4"));
            ASSERT_EQ(window.GetRawData().GetSegmentCount(), 61);
            Shot(window, QStringLiteral("measure_record"));
            // Quadrant 2 is not stimulated.
            ASSERT_TRUE(ClickVisible(
                window.pcSettings->tabBar(),
                window.pcSettings->tabBar()->tabRect(window.pcSettings->indexOf(window.tsTests)).center()));
            // A point of each segment on the board, where a click finds it.
            QCoreApplication::processEvents();
            ASSERT_TRUE(window.dvTest->isVisible());
            std::map<int, QPoint> points;
            for (int y = 0; y < window.dvTest->height(); y += 2)
                for (int x = 0; x < window.dvTest->width(); x += 2)
                    if (const int s = window.dvTest->SegmentAt(x, y); s > 0 && !points.count(s))
                        points[s] = QPoint(x, y);
            for (int s = 1; s <= 61; ++s) {
                if (!dark.Contains(s)) continue;
                ASSERT_TRUE(points.count(s))
                    << "segment " << s << " has no point on the board of " << window.dvTest->width() << " x "
                    << window.dvTest->height() << " (" << points.size() << " segments found)";
                ASSERT_TRUE(ClickVisible(window.dvTest, points[s]));
            }
            ASSERT_EQ(window.DarkSet(), dark.Bits());
            Shot(window, QStringLiteral("measure_tests"));
            // Two recorded channels, ticked on the Channels page, the eye graded by ring.
            ASSERT_TRUE(ClickVisible(
                window.pcSettings->tabBar(),
                window.pcSettings->tabBar()->tabRect(window.pcSettings->indexOf(window.tsChannels)).center()));
            QCoreApplication::processEvents();
            for (int n = 1; n <= TfmMeasure::kChannelCount; ++n) {
                QCheckBox *box = window.ChannelRows().at(n - 1).Active;
                if (box->isChecked() != (n <= 2)) {
                    ASSERT_TRUE(ClickVisible(box)) << "channel " << n;
                }
            }
            ASSERT_EQ(window.GetRawData().GetChannelMask(), 3u);
            for (int s = 1; s <= 61; ++s)
                window.SetArtSegmentAmplitude(s, Amplitude(s));
            ASSERT_TRUE(ClickVisible(
                window.pcSettings->tabBar(),
                window.pcSettings->tabBar()->tabRect(window.pcSettings->indexOf(window.tsControls)).center()));
            if (!window.cbAuto->isChecked()) {
                ASSERT_TRUE(ClickVisible(window.cbAuto));
            }
            ASSERT_TRUE(ClickVisible(window.edCycleCnt));
            window.edCycleCnt->selectAll();
            QTest::keyClicks(window.edCycleCnt, QStringLiteral("1"));
            QTest::keyClick(window.edCycleCnt, Qt::Key_Tab);
            ASSERT_EQ(window.AutoCycles(), 1);

            ASSERT_TRUE(ClickVisible(window.btnStartTest));
            ASSERT_EQ(window.State(), mfwindows::TAcqState::asRunning);
            EXPECT_EQ(window.pcSettings->currentWidget(), window.tsRecord);
            for (int i = 0; i < 1000000 && window.State() == mfwindows::TAcqState::asRunning; ++i)
                window.AdcClockTimer();
            EXPECT_EQ(window.State(), mfwindows::TAcqState::asReady);
            EXPECT_EQ(window.Session().ArtifactCount(), 0);
            ASSERT_EQ(window.GetRawData().CycleCount, 1) << Boxes().join('|').toStdString();
            Shot(window, QStringLiteral("measure_recorded"));
            recorded = true;
        }();
        ClickVisible(window.btnGoAnalyse);
        return Dialog.result();
    });
    {
        // The greeting waits for the stimulator's answer in real time.
        TSystemClock real;
        const TScopedClock scoped(real);
        Launch();
    }
    ASSERT_FALSE(m_program->Terminated()) << Boxes().join(QLatin1Char('|')).toStdString();
    // On the demo's base folder, with the artificial eye the demo's program ini switched on.
    EXPECT_EQ(QDir(GeneralData().BasePath).canonicalPath(), QDir(Demo() + QStringLiteral("/base")).canonicalPath());
    EXPECT_TRUE(ReadBytes(ProgIni()).contains("AccDemo=1"));
    ASSERT_TRUE(ClickVisible(Analysis().btnMeas));
    ASSERT_TRUE(recorded) << Forms().join('|').toStdString() << " " << Boxes().join('|').toStdString();
    ASSERT_FALSE(Analysis().Data().Empty);
    // Recorded on the dartboard the stimulator reported.
    EXPECT_EQ(Analysis().Data().RawData().StimBlock.Device(), 0x0100);
    EXPECT_EQ(Analysis().edCheckDevice->text(), QStringLiteral("CRT Dartboard"));

    // The stimulator got the break and the alive request, the download with the dark set, the
    // start of the cycle and its stop.
    ASSERT_TRUE(WaitUntil([&] { return Received(QByteArray::fromHex("A501 00FE")); }));
    EXPECT_TRUE(Received(QByteArray::fromHex("A5AAFF")));
    EXPECT_TRUE(Received(QByteArray::fromHex("A5010090")));
    EXPECT_TRUE(Received(QByteArray::fromHex("A50400220000 00")));
    bool offList = false;
    for (const TLine &line : Transcript())
        if (line.Incoming && line.Command == PerCmd::OffList && line.Raw.mid(4) == OffListData(dark.Bits()))
            offList = true;
    EXPECT_TRUE(offList) << "no download carried the dark segments";

    // Every lit segment's curve is its wave less its mean, channel 2 at 90 %; dark segments stay
    // silent.
    const TScanRawData &raw = Analysis().Data().RawData();
    const int length = raw.GetRawLength();
    const double rate = 1.0 / raw.GetSamplePeriod();
    ASSERT_GT(length, 0);
    const double smallest = kCentreVolts / DartRingCount(dmRExt);
    for (int c = 1; c <= 2; ++c) {
        const double gain = c == 1 ? 1.0 : 0.9;
        for (int s = 1; s <= 61; ++s) {
            const std::vector<float> *curve = const_cast<TScanRawData &>(raw).ResultCurve(c, s);
            ASSERT_NE(curve, nullptr) << c << "/" << s;
            if (dark.Contains(s)) {
                for (float v : *curve)
                    ASSERT_LT(std::fabs(v), 0.02 * smallest * gain) << "dark segment " << s;
                continue;
            }
            const double volts = Amplitude(s) * gain;
            std::vector<double> want(static_cast<size_t>(length));
            double mean = 0;
            for (int i = 0; i < length; ++i)
                mean += (want[size_t(i)] = volts * Wave(i / rate)) / length;
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR((*curve)[size_t(i)], want[size_t(i)] - mean, 0.02 * volts)
                    << "channel " << c << " segment " << s << " sample " << i;
        }
    }

    // Kind 0 follows the grading: every ring's lit segments above those of the ring outside it.
    double inner = 0;
    for (int ring = 1; ring <= DartRingCount(dmRExt); ++ring) {
        double mean = 0;
        int count = 0;
        for (int s = 1; s <= 61; ++s)
            if (DartRing(dmRExt, ring).Contains(s) && !dark.Contains(s)) {
                mean += Analysis().Data().GetCombResultOfKind(1, s, 0);
                ++count;
            }
        if (count == 0) continue;
        mean /= count;
        EXPECT_GT(mean, 0) << "ring " << ring;
        if (ring > 1) {
            EXPECT_LT(mean, inner) << "ring " << ring;
        }
        inner = mean;
    }

    // The "Plots" page shows it.
    EXPECT_EQ(Analysis().pcView->currentWidget(), Analysis().tsPlots);
    Shot(Analysis(), QStringLiteral("analysis_plots"));
    EXPECT_GT(ColouredPixels(Analysis().dvPlots->grab().toImage()), 200) << "the plots page shows no curves";

    // Stored and loaded back as it was.
    std::vector<std::vector<float>> before;
    for (int s = 1; s <= 61; ++s)
        before.push_back(*const_cast<TScanRawData &>(raw).ResultCurve(1, s));
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(Analysis().btnDB));
    EXPECT_TRUE(OwnBoxes().contains(QStringLiteral("Examination saved ok.")))
        << OwnBoxes().join(QLatin1Char('|')).toStdString();
    const int patNo = Analysis().Data().GetPatNo();
    const int checkNo = Analysis().Data().CheckNo;
    EXPECT_EQ(DM1().tbChecks.RecordCount(), 1);
    ASSERT_TRUE(DM1().tbChecks.Locate(QStringLiteral("CheckNo"), {checkNo}));
    EXPECT_TRUE(DM1().tbChecks.FieldByName(QStringLiteral("C1Name"))->AsString().startsWith(QStringLiteral("OP$")));

    struct TChooser : TLoadChooser
    {
        int PatNo = 0, CheckNo = 0;
        int Choose(TDM1 &M, TLoadDialogMode) override
        {
            if (!M.tbPatients.Locate(QStringLiteral("PatNo"), {PatNo})) return 2;
            if (!M.tbExamins.Locate(QStringLiteral("CheckNo"), {CheckNo})) return 2;
            return 1;
        }
    } chooser;
    chooser.PatNo = patNo;
    chooser.CheckNo = checkNo;
    {
        TScopedLoadChooser scope(chooser);
        ASSERT_TRUE(ClickVisible(Analysis().btnLoadTest));
    }
    ASSERT_FALSE(Analysis().Data().Empty);
    EXPECT_EQ(Analysis().Data().CheckNo, checkNo);
    TScanRawData &loaded = Analysis().Data().RawData();
    for (int s = 1; s <= 61; ++s) {
        const std::vector<float> *curve = loaded.ResultCurve(1, s);
        ASSERT_NE(curve, nullptr) << s;
        EXPECT_EQ(*curve, before[size_t(s - 1)]) << "segment " << s << " changed through the database";
    }
    // N1, P1 and the group values the window shows of the loaded examination, recomputed from
    // the stored row apart from the program.
    ExpectLikeStoredRowReference(Analysis().Data(), Root);

    // Printed to PDF through the print dialog: the plots page and the value table, whose P1
    // amplitudes pdftotext reads back as the record's.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        << "poppler-utils are missing: run make deps";
    const QString pdf = Root + QStringLiteral("/exam.pdf");
    printtest::TQueuedChooser files;
    files.Answers << pdf;
    bool printed = false;
    OnForm(QStringLiteral("fmPrint"), [&](QDialog &Dialog) {
        auto &print = static_cast<mfwindows::TfmPrint &>(Dialog);
        for (QCheckBox *box : print.findChildren<QCheckBox *>())
            if (box != print.cbColored && box->isVisible() && box->isChecked()) ClickVisible(box);
        for (QCheckBox *box : {print.cbPlots, print.cbValues})
            if (!box->isChecked()) ClickVisible(box);
        printed = ClickVisible(print.btnPrintPDF);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ClickVisible(Analysis().btnPrint));
    ASSERT_TRUE(printed);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(
        RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    // The header carries the demo clinic of the demo's system configuration, not the texts the
    // programs write when no clinic is configured.
    const QString plots = RunTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                   QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(plots.contains(QStringLiteral("Ostrel Demo Clinic"))) << plots.toStdString();
    EXPECT_TRUE(plots.contains(QStringLiteral("1 Example Street, 12345 Demo Town"))) << plots.toStdString();
    EXPECT_FALSE(plots.contains(QStringLiteral("Enter Clinic ID")));
    EXPECT_FALSE(plots.contains(QStringLiteral("Enter your address!")));
    const QString table = RunTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
                                   QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QMap<QString, int> words;
    for (const QString &word : table.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        ++words[word];
    const double factor = Analysis().DisplayFactors()[0];
    // The board's 58 segments; the dark ones print values near 0 and are left out.
    for (int s = 1; s <= 58; ++s) {
        if (dark.Contains(s)) continue;
        const QString value = QString::number(Analysis().Data().GetCombResultOfKind(1, s, 0) * factor, 'f', 2);
        EXPECT_GT(words.value(value), 0) << "segment " << s << ": " << value.toStdString() << " not in the table";
        --words[value];
    }
}
