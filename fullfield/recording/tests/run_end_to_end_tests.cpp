// One step recorded from the program's start to the stored and reloaded examination, in the A/D
// simulation with our stimulation computer in test mode on a pseudo-terminal: what the
// stimulation computer got, the run's log, the counters, the demonstration stream, the database
// row and the reloaded average; and the sweeps that the artifact limit rejects.

#include "common/dialogs/modal_runner.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/sim/raw_stream.h"
#include "devices/adc/sim/sim_sigs_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/model/testkit/storage_fixture.h"
#include "fullfield/recording/tests/run_polling.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"
#include "platform/testkit/db_tables.h"
#include "records/db/dm1.h"
#include "records/patient/patient_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int kSamples = 512;
constexpr int kAverages = 4;
constexpr int kStartCommand = 0x22;
constexpr int kBlockCommand = 0x11;
constexpr int kBreakCommand = 0xFE;
constexpr int kAliveCommand = 0xF0;
constexpr int kFrameHeader = 8;
// The simulation's volts per count before the channel gain.
constexpr double kVoltsPerCount = 10.0 / 4096;
constexpr int kPolls = 3000;

// One frame of the transcript: "sync <code> <name> <bytes...>".
struct TFrame
{
    int Command = -1;
    QByteArray Data; // after the header
};

TFrame ParseFrame(const QString &Line)
{
    const QStringList words = Line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TFrame frame;
    if (words.size() < 3) return frame;
    frame.Command = words.at(1).toInt(nullptr, 16);
    QByteArray bytes;
    for (qsizetype i = 3; i < words.size(); ++i)
        bytes.append(char(words.at(i).toInt(nullptr, 16)));
    frame.Data = bytes.mid(kFrameHeader);
    return frame;
}

class RunEndToEnd : public VantrelLink
{
protected:
    void SetUp() override
    {
        VantrelLink::SetUp();
        Answer(QStringLiteral("Save as new patient?"), mrYes);
        // A form that no step of a test expects is closed at once instead of waiting for a hand.
        m_unexpected.emplace([](QDialog &Dialog) {
            ADD_FAILURE() << "unexpected form " << Dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        VantrelLink::TearDown();
        m_unexpected.reset();
    }

    // The installation with one channel, the program FF1 of one flash step, and the
    // stimulation computer running Script.
    void Install(const QByteArray &Script)
    {
        ASSERT_NO_FATAL_FAILURE(StartStimulatorOn(
            QStringLiteral("[MeasureHW]\nADU=0\nChannelCount=1\n[Basics]\nStimulatorPC=1\nSyncVersion=1\n"
                           "DefComToStim=COM9\n[SerialPorts]\nCOM9=") +
                Link() + QStringLiteral("\n[Controls]\nLogLevel=$00018100\n"),
            Script));
        WriteText(ProgIniPath(), QStringLiteral("[Controls]\nControlsVisible=1\n"));
        const QString programs = Prog + QStringLiteral("/PROGRAMS/");
        ASSERT_TRUE(QDir().mkpath(programs));
        WriteText(programs + QStringLiteral("FF1.rpp"),
                  QStringLiteral("[Common]\nShortName=FF1\nFavorite=1\n[Step1]\nFile=ff1_1.rpt\nGroup=1\n"
                                 "[Group1]\nName=Flash\n"));
        WriteText(programs + QStringLiteral("ff1_1.rpt"),
                  QStringLiteral("[Common]\nPlotTime=250\nStimRate=2\nAverages=4\nBlindsBefore=1\nArtLvl=0.95\n"
                                 "AutoBioMode=0\n[Amplifier]\nEnbl1=1\nRange1=0.0005\n[AVG]\nMode=AUTO\n"
                                 "[Stimulus]\nType=1\n"));
    }

    // The program started with FF1 on its command line and greeted by the stimulation
    // computer; its clock loads the program for a patient and programs the stimulator.
    TfmPort &Start()
    {
        const TScopedModalRunner patient([this](QDialog &Dialog) {
            auto *form = qobject_cast<TfmPatient *>(&Dialog);
            if (!form) return int(mrCancel);
            m_receivedBeforePatient = Received().size();
            form->Record->Patient.Name = QStringLiteral("Smith");
            form->Record->Patient.CName = QStringLiteral("Anna");
            form->Record->Patient.BDate = EncodeDate(1980, 5, 2);
            form->Record->Patient.Sex = QStringLiteral("F");
            return int(mrOk);
        });
        Launch({QStringLiteral("FF1")});
        TfmPort &port = Port();
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Unknon program parameter: FF1")))
            << Boxes().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(WaitUntil([&] { return LogTexts().contains(QStringLiteral("got alive msg")); }));
        EXPECT_TRUE(WaitUntil([&] {
            return port.Record()->ShortName == QStringLiteral("FF1") && port.RunState() == rsIdle &&
                   port.StatusText(2) == QStringLiteral("Idle");
        }));
        EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsTest"));
        return port;
    }

    // Through "Test/Demo Signals": forced simulation, channel 1 a sine of Amplitude (0..1).
    void Simulate(const QString &Amplitude)
    {
        const TScopedModalRunner runner([&](QDialog &Dialog) {
            auto *form = qobject_cast<TfmSimSigs *>(&Dialog);
            if (!form) return int(QDialog::Rejected);
            form->cbForceSim->setChecked(true);
            form->rgWaveButtons->button(1)->setChecked(true); // "Sinus"
            form->edAmpl->setText(Amplitude);
            form->edFreq->setText(QStringLiteral("31.9375"));
            form->edNoise->setText(QStringLiteral("0"));
            form->btnSetSim->click();
            return 1;
        });
        Child<QPushButton>(Port(), "btnDemoSigs")->click();
    }

    // F2, then the simulation's blocks until the run stops (or Polls rounds).
    QStringList Run(int Polls)
    {
        QTest::keyClick(&Port(), Qt::Key_F2);
        EXPECT_EQ(Port().RunState(), rsAcquiring);
        return PollSimulation(Port(), Polls);
    }

    QString StreamPath() const { return Prog + QStringLiteral("/Demos/FF1_s1.zqd"); }

    // Blocks 2 to 5 of the stream (the first was skipped) in volts, each without its mean,
    // averaged.
    std::vector<double> StreamAverage() const
    {
        QFile file(StreamPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << StreamPath().toStdString();
        const QByteArray bytes = file.readAll();
        TRawStreamHeader header;
        EXPECT_TRUE(TRawStreamHeader::Decode(bytes, header));
        EXPECT_EQ(header.ChannelCount, 1u);
        EXPECT_EQ(header.SampleCount, uint32_t(kSamples));
        EXPECT_FLOAT_EQ(header.ChannelGain[0], 1e-4f);
        std::vector<double> average(kSamples, 0.0);
        const qsizetype blockBytes = kSamples * 2;
        EXPECT_GE(bytes.size(), TRawStreamHeader::Size + (kAverages + 1) * blockBytes);
        if (bytes.size() < TRawStreamHeader::Size + (kAverages + 1) * blockBytes) return average;
        for (int b = 1; b <= kAverages; ++b) {
            const char *p = bytes.constData() + TRawStreamHeader::Size + b * blockBytes;
            std::vector<double> volts(kSamples);
            double sum = 0;
            for (int s = 0; s < kSamples; ++s) {
                const auto count = int16_t(uint8_t(p[2 * s]) | (uint8_t(p[2 * s + 1]) << 8));
                volts[size_t(s)] = count * kVoltsPerCount * double(header.ChannelGain[0]);
                sum += volts[size_t(s)];
            }
            for (int s = 0; s < kSamples; ++s)
                average[size_t(s)] += (volts[size_t(s)] - sum / kSamples) / kAverages;
        }
        return average;
    }

    qsizetype m_receivedBeforePatient = 0;
    std::optional<TScopedModalRunner> m_unexpected;
};

TEST_F(RunEndToEnd, AStepIsRecordedStoredAndLoadedAgain)
{
    ASSERT_NO_FATAL_FAILURE(Install("{\"alive\": {\"version\": 1078, \"flags\": 1, \"screencode\": 3}}\n"));
    TfmPort &port = Start();
    Simulate(QStringLiteral("0.50"));
    Child<QCheckBox>(port, "cbDemoRecord")->setChecked(true);
    const qsizetype logFrom = LogTexts().size();

    EXPECT_EQ(Run(kPolls), QStringList{QStringLiteral("Skipping: 1")});
    ASSERT_TRUE(WaitUntil([&] {
        return Child<QPushButton>(port, "btnStart")->text() == QStringLiteral("Start (F2)") &&
               port.StatusText(2) == QStringLiteral("Idle");
    })) << Child<QLabel>(port, "lbArtCnt")->text().toStdString();
    EXPECT_EQ(Child<QLabel>(port, "lbAvgCnt")->text(), QStringLiteral("4|4"));
    EXPECT_EQ(Child<QLabel>(port, "lbArtCnt")->text(), QStringLiteral("0|"));

    ClearBoxes();
    Child<QPushButton>(port, "btnDB")->click();
    EXPECT_EQ(Boxes().value(Boxes().size() - 1), QStringLiteral("Examination saved."))
        << Boxes().join(QLatin1Char('|')).toStdString();

    // The run's lines in their order.
    const QStringList log = LogTexts().mid(logFrom);
    const QStringList expected = {QStringLiteral("\"Start/Stop\" clicked, Btn state=Start (F2)"),
                                  QStringLiteral("\"Acquire\" called"),
                                  QStringLiteral("aquire: starting"),
                                  QStringLiteral("Change status to 1"),
                                  QStringLiteral("aquire: activate events handlers"),
                                  QStringLiteral("aquire: start adu"),
                                  QStringLiteral("aquire: start SBC if available"),
                                  QStringLiteral("timer shall stop"),
                                  QStringLiteral("\"Start/Stop\" clicked, Btn state=Stop (F2)"),
                                  QStringLiteral("Change status to 5"),
                                  QStringLiteral("aqst: disable ad trg & CTC"),
                                  QStringLiteral("aqst: send break to sbc"),
                                  QStringLiteral("aqst: stopped, now prog ampl"),
                                  QStringLiteral("aqst: status=idle"),
                                  QStringLiteral("Change status to 2")};
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = log.indexOf(line, at);
        ASSERT_GE(at, 0) << line.toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    }

    // Break and alive request first; the stimulator's block after the patient; one start with
    // the stimulus period of 500 ms (0x01F4) and no biosignal; a break after it.
    std::vector<TFrame> frames;
    for (const QString &line : Received())
        frames.push_back(ParseFrame(line));
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0].Command, kBreakCommand);
    EXPECT_EQ(frames[1].Command, kAliveCommand);
    const auto block = std::find_if(frames.begin() + m_receivedBeforePatient, frames.end(), [](const TFrame &f) {
        return f.Command == kBlockCommand && !f.Data.isEmpty() && uint8_t(f.Data.at(0)) == 0x20;
    });
    EXPECT_NE(block, frames.end());
    const auto isStart = [](const TFrame &f) { return f.Command == kStartCommand; };
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), isStart), 1);
    const auto start = std::find_if(frames.begin(), frames.end(), isStart);
    ASSERT_NE(start, frames.end());
    EXPECT_GT(start, block);
    EXPECT_EQ(start->Data, QByteArray("\xF4\x01\x00\x00\x00", 5));
    EXPECT_TRUE(std::any_of(start, frames.end(), [](const TFrame &f) { return f.Command == kBreakCommand; }));

    // The demonstration stream, and the running average made of its blocks 2 to 5.
    const std::vector<double> expectedAverage = StreamAverage();
    TTestSet &step = *port.Record()->GetStep(1);
    ASSERT_EQ(step.SampleCount(), kSamples);
    for (int s = 0; s < kSamples; ++s)
        ASSERT_NEAR(step.RawAverage(1)[s], expectedAverage[size_t(s)], 1e-9) << s;

    // One row of the step in the check table.
    // The working database is the first alias; the prototype beside it keeps its reference rows.
    const QString work = port.Forms().DM1->AliasPath(0);
    ASSERT_TRUE(QFileInfo::exists(work + QStringLiteral("/Ruri.db"))) << work.toStdString();
    {
        TFolderTable table(work, QStringLiteral("Ruri.db"));
        int rows = 0;
        for (table->First(); !table->Eof(); table->Next()) {
            ++rows;
            EXPECT_EQ(table->FieldByName(QStringLiteral("CheckIdx"))->AsInteger(), 1);
            EXPECT_EQ(table->FieldByName(QStringLiteral("PlotLen"))->AsInteger(), kSamples);
            EXPECT_EQ(table->FieldByName(QStringLiteral("PlotCount"))->AsInteger(), 2);
        }
        EXPECT_EQ(rows, 1);
    }

    // Loaded again through the load dialog.
    TScriptedLoadChooser chooser;
    const int patNo = port.Record()->GetPatNo(), checkNo = port.Record()->CheckNo;
    chooser.Script = [&](TDM1 &Module) { return ChooseExam(Module, patNo, checkNo); };
    std::unique_ptr<TPortData> loaded;
    {
        const TScopedLoadChooser scope(chooser);
        loaded = port.Session().LoadExaminationFromDB(port.WindowState().FDBProgramDir);
    }
    ASSERT_NE(loaded, nullptr);
    TTestSet &again = *loaded->GetStep(1);
    EXPECT_EQ(again.GetAverageCount(1), kAverages);
    ASSERT_EQ(again.SampleCount(), kSamples);
    for (int s = 0; s < kSamples; ++s)
        ASSERT_NEAR(again.RawAverage(1)[s], expectedAverage[size_t(s)], 1e-9) << s;
}

TEST_F(RunEndToEnd, SweepsBeyondTheLimitNeverCompleteTheStep)
{
    ASSERT_NO_FATAL_FAILURE(Install("{\"alive\": {\"version\": 1078, \"flags\": 1, \"screencode\": 3}}\n"));
    TfmPort &port = Start();
    Simulate(QStringLiteral("1.00"));

    (void)Run(300);
    EXPECT_EQ(port.RunState(), rsAcquiring) << "the step never stops itself";
    TTestSet &step = *port.Record()->GetStep(1);
    EXPECT_EQ(step.GetAverageCount(1), 0);
    const int rejected = step.Channel(1)->RejectCount;
    EXPECT_GT(rejected, 3);
    EXPECT_EQ(Child<QLabel>(port, "lbArtCnt")->text(), QString::number(rejected) + QLatin1Char('|'));
    EXPECT_EQ(Child<QLabel>(port, "lbArtCnt")->palette().color(QPalette::WindowText), QColor(Qt::red));

    QTest::keyClick(&port, Qt::Key_F2);
    EXPECT_TRUE(WaitUntil([&] { return port.RunState() == rsIdle; }));
    EXPECT_EQ(Child<QPushButton>(port, "btnStart")->text(), QStringLiteral("Start (F2)"));
}

TEST_F(RunEndToEnd, AnAliveDuringARunKeepsItRunning)
{
    // The stimulation computer greets again right after its sixth command, the start of the
    // step (break, alive request, stimulator block, the pages' two breaks, start).
    ASSERT_NO_FATAL_FAILURE(Install("{\"alive\": {\"version\": 1078, \"flags\": 1, \"screencode\": 3}}\n"
                                    "{\"send\": \"alive\", \"after\": 6}\n"));
    TfmPort &port = Start();
    Simulate(QStringLiteral("0.50"));
    const qsizetype from = StateChanges().size();
    QTest::keyClick(&port, Qt::Key_F2);
    ASSERT_EQ(ParseFrame(Received().value(5)).Command, kStartCommand)
        << Received().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return LogTexts().count(QStringLiteral("got alive msg")) == 2; }));
    EXPECT_EQ(port.RunState(), rsAcquiring);

    EXPECT_EQ(PollSimulation(port, kPolls), QStringList{QStringLiteral("Skipping: 1")});
    EXPECT_TRUE(WaitUntil([&] { return port.RunState() == rsIdle; }));
    EXPECT_EQ(port.Record()->GetStep(1)->GetAverageCount(1), kAverages);
    // Waiting for the computer, ready, and on with the run until it stopped itself.
    const QStringList changes = StateChanges().mid(from);
    const QStringList expected = {QStringLiteral("Change status to 1"), QStringLiteral("Change status to 4"),
                                  QStringLiteral("Change status to 3"), QStringLiteral("Change status to 1"),
                                  QStringLiteral("Change status to 5"), QStringLiteral("Change status to 2")};
    EXPECT_EQ(changes, expected) << changes.join(QLatin1Char('|')).toStdString();
}

} // namespace
