/*
 * Runs the program end to end against simulated devices on pseudo-terminals: a Ganzfeld, a USB
 * data logger whose samples follow a scripted eye, and a child process in the place of the
 * stimulation computer. The helper functions turn the number of a logger start into a signal
 * level, so the tests can calculate the amplitude expected in a block of the record. SetUp
 * connects the devices and speeds up the clock, StartProgram prepares configuration, database and
 * record, and ClickStart ties the script to the next logger block. The tests then follow the data
 * through result marking, export, PDF, storing and loading.
 */
#include "common/config/general_data.h"
#include "common/controls/radio_group.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_file.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/scripted_choosers.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/testkit/lorvex_child.h"
#include "devices/testkit/pty_peer.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "devices/testkit/sim_usb_logger.h"
#include "eog/core/eog_run.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"
#include "eog/tests/on_modal.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/files.h"
#include "platform/testkit/pdf_text.h"
#include "platform/testkit/wait_until.h"
#include "records/db/dm1.h"
#include "records/db/load_chooser.h"
#include "records/exam/siro_data.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

using namespace eogtest;

namespace {

// These values repeat what StartProgram configures: IntroTicks=2 in the ini file, and sweeps of 50
// ticks, which BlockOfStart splits into 10 blocks of 5. If the settings change without them, the
// scripted levels no longer fall into the blocks the program forms.
constexpr int kIntroTicks = 2;
constexpr int kTicksPerSweep = 50;
constexpr int kStartsPerSweep = kTicksPerSweep + kIntroTicks;
constexpr uint16_t kMSTAT = 4;

// The eye's amplitude of an SO block in A/D counts (even, so both halves are whole counts).
int BlockCounts(int Block0)
{
    // The amplitudes cycle through 40, 48, 56, 64, 72 and 80 counts, so neighbouring blocks differ
    // and a result shifted by one block is noticed. Block 7 gives 40 + 8 * 1 = 48.
    return 40 + 8 * (Block0 % 6);
}

// The SO block (0-based) that start k (1-based) of the SO run belongs to: two intro starts,
// then 50 ticks a sweep of 10 blocks.
int BlockOfStart(int K)
{
    const int sweep = (K - 1) / kStartsPerSweep;
    // Intro starts are clamped to 0 and so share the level of the sweep's first block. Start 8
    // gives max(7 - 2, 0) = 5 and thus block 1; start 53 opens the second sweep and gives block
    // 10.
    const int inSweep = std::max((K - 1) % kStartsPerSweep - kIntroTicks, 0);
    return sweep * 10 + inSweep / 5;
}

// The signed level in counts of start k: +A/2 and -A/2 alternating.
int LevelOfStart(int K)
{
    if (K < 1) return 0;
    // Start 1 gives +20 and start 2 gives -20, so the distance between the two levels is the full
    // 40 counts of block 0. Starts below 1 were answered with 0 above, the resting level before
    // the run.
    return (K % 2 == 1 ? 1 : -1) * BlockCounts(BlockOfStart(K)) / 2;
}

// The EOG program on three pseudo-terminals: the Ganzfeld (COM7), the USB data logger (COM8,
// A/D kind 2) playing a scripted eye, and our stimulation computer (COM9), on a test clock
// that a real timer moves on ten times faster than real time.
class OcumbraPorts : public OcumbraFixture
{
protected:
    void SetUp() override
    {
        OcumbraFixture::SetUp();
        // This scope is laid over the stepping clock from the base SetUp, so TearDown has to
        // release it before the base class releases its own.
        m_clockScope.emplace(m_testClock);
        TMemIniFile scratch{QString()};
        m_ganzfeld = std::make_unique<TPtyPeer>(scratch, QStringLiteral("COM7"), Root);
        m_logger = std::make_unique<TPtyPeer>(scratch, QStringLiteral("COM8"), Root);
        // Skipping here leaves the timer uncreated, but TearDown still runs; m_warp is therefore
        // null from the beginning, which delete accepts.
        if (!m_ganzfeld->IsValid() || !m_logger->IsValid()) GTEST_SKIP() << "no pseudo-terminals";
        Ganzfeld.Serve(*m_ganzfeld);
        Logger.Serve(*m_logger);
        Logger.BlocksPerStart = 1;
        Logger.OnFrame = [this](const QByteArray &Frame) {
            if (ZQFrameCommand(Frame) == kMSTAT && ZQFramePayload(Frame).startsWith('\x01')) ++LoggerStarts;
        };
        // The block noted by ClickStart becomes start 1. With m_unanalysed at 17, samples 0 to 16
        // hold the previous level, samples 17 to 19 overshoot by 10 counts away from zero, and the
        // rest stay at the new level. A +20 start therefore plays 30 for three samples before it
        // settles.
        Logger.Sample = [this](uint32_t Block, int I, int) {
            // The previous level, a short overshoot, then the level of this start.
            const int k = int(Block) - m_firstSOBlock + 1;
            const int level = LevelOfStart(k);
            int counts = I < m_unanalysed ? LevelOfStart(k - 1) : level;
            if (I >= m_unanalysed && I < m_unanalysed + 3) counts = level + (level > 0 ? 10 : -10);
            // Turns the signed level into a raw value around 2048 with reversed polarity: +20
            // counts become 2028 and -20 become 2068.
            return uint16_t(2048 - counts);
        };
        // A QTimer fires only while events are processed, so the test clock stands still during
        // plain test code and moves on in waits that run the event loop.
        m_warp = new QTimer;
        m_warp->setInterval(1);
        QObject::connect(m_warp, &QTimer::timeout, [this] { m_testClock.Advance(10); });
        m_warp->start();
    }

    void TearDown() override
    {
        // The timer goes first because its handler advances m_testClock. The program is destroyed
        // before the child process and the terminals, so the other ends of its ports still exist
        // while it shuts down.
        delete m_warp;
        Finish();
        m_lorvex.reset();
        m_logger.reset();
        m_ganzfeld.reset();
        m_clockScope.reset();
        OcumbraFixture::TearDown();
    }

    void StartProgram()
    {
        const QString link = Root + QStringLiteral("/ttyStim");
        LayOutBase(QStringLiteral("[MeasureHW]\nADU=2\nChannelCount=2\n[Controls]\nLogLevel=$0007FFFF\n"
                                  "[Basics]\nStimulatorPC=1\nDefComToStim=COM9\nSyncVersion=1\n"
                                  "[Stimulators]\nGanzfeld G380=1\n[USB_VCP1]\nFixPort=COM7\n"
                                  "[USB_LX2C]\nRuri=COM8\n[SerialPorts]\nCOM7=") +
                   Root + QStringLiteral("/COM7\nCOM8=") + Root + QStringLiteral("/COM8\nCOM9=") + link +
                   QLatin1Char('\n'));
        WriteBytes(EogIniPath(), "[Controls]\nIntroTicks=2\n[MonEOG]\nDotSz=5\n");
        const QString script = Root + QStringLiteral("/script.txt");
        // 1105 is 0x0451, the same version as in the --version argument below and the one the
        // monitor test waits for in StimInfo.
        WriteBytes(script, "{\"alive\": {\"version\": 1105}}\n");
        m_lorvex = std::make_unique<TLorvexChild>(QStringLiteral(LORVEX_PROGRAM),
                                                  QStringList{QStringLiteral("--pty"), link, QStringLiteral("--test"),
                                                              script, QStringLiteral("--transcript"), Transcript(),
                                                              QStringLiteral("--version"), QStringLiteral("0x0451")});
        ASSERT_TRUE(m_lorvex->WaitReady()) << m_lorvex->Process().readAllStandardError().toStdString();
        // The patient database, as another program makes it; the EOG program adds its table.
        Launch();
        // The first launch only serves to open the database module for a record of type RURI. The
        // program is then ended and launched again, so that its own startup finds the database, as
        // the DBOpen check confirms.
        TSIROdata other;
        other.CheckType = QStringLiteral("RURI");
        ASSERT_TRUE(m_program->Database()->DM1.OpenDatabase(other, QStringLiteral("RURI")));
        Finish();
        Launch();
        ASSERT_TRUE(GeneralData().DBOpen);
        TfmEOG &form = Main();
        form.resize(1280, 1024);
        form.show();
        form.pcEOG->setCurrentWidget(form.tsTest);
        TEOGData &r = *form.Record();
        // 50 ticks of 1 s and a break of 10 s fill one minute, so 2 minutes of dark and 2 of light
        // make four sweeps. At 10 blocks a sweep these are the 40 blocks the first test expects.
        r.SaccadeTime = 1.0f;
        r.SOPause = 10;
        r.DarkTime = 2;
        r.LightTime = 2;
        r.DAdapt = 0;
        r.SetLAdapt(0);
        r.SetLPAdapt(0);
        r.SOEnabled = true;
        r.FOEnabled = false;
        r.RightChannel = 1;
        r.LeftChannel = 2;
        r.Patient.Name = QStringLiteral("Smith");
        r.Patient.CName = QStringLiteral("Anna");
        r.Patient.BDate = EncodeDate(1980, 5, 2);
        r.Patient.Sex = QStringLiteral("F");
        r.RecalcSizes();
        form.ShowRecord();
        // Length of the part of a logger block before the analysed tick, in which the sample hook
        // plays the previous level. It is read last, after the record's sizes were recalculated
        // from the times set above.
        m_unanalysed = form.Session().BlockLength - r.SamplesPerTick;
    }

    QString Transcript() const { return Root + QStringLiteral("/transcript.txt"); }
    // Keeps the synchronous preparation and jump commands, each cut so that it begins with C_EOG.
    // A transcript that cannot be opened gives an empty list, so a wait can simply poll again.
    QStringList StimCommands() const
    {
        QFile file(Transcript());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            if (line.contains(QLatin1String(" in sync ")) &&
                (line.contains(QLatin1String("C_EOGPREP")) || line.contains(QLatin1String("C_EOGJUMP"))))
                lines << line.mid(line.indexOf(QLatin1String("C_EOG")));
        return lines;
    }

    void ClickStart()
    {
        // Taken before the click, because the first acquisition may follow at once and its block
        // must already map to start 1.
        m_firstSOBlock = int(Logger.NextBlock);
        ASSERT_TRUE(ClickVisible(Main().btnMCtrl));
        ASSERT_EQ(Main().Session().RunState, esRunning);
    }

    bool WaitFinished(int TimeoutMs = 120000)
    {
        return WaitUntil([&] { return Main().StatusText(0).startsWith(QStringLiteral("Analyze")); }, TimeoutMs);
    }

    TSimGanzfeld Ganzfeld;
    TSimUSBLogger Logger;
    int LoggerStarts = 0;

private:
    TTestClock m_testClock;
    std::optional<TScopedClock> m_clockScope;
    std::unique_ptr<TPtyPeer> m_ganzfeld;
    std::unique_ptr<TPtyPeer> m_logger;
    std::unique_ptr<TLorvexChild> m_lorvex;
    QTimer *m_warp = nullptr;
    int m_firstSOBlock = 1;
    int m_unanalysed = 17;
};

// The load dialog on one stored examination.
class TChooseStored : public TLoadChooser
{
public:
    TChooseStored(int PatNo, int CheckNo) : m_patNo(PatNo), m_checkNo(CheckNo) {}
    // The examination is looked up only after the patient was found; if either is missing, the
    // chooser answers mrCancel, as a closed dialog would.
    int Choose(TDM1 &Module, TLoadDialogMode) override
    {
        return Module.tbPatients.Locate(QStringLiteral("PatNo"), {m_patNo}) &&
                       Module.tbExamins.Locate(QStringLiteral("CheckNo"), {m_checkNo})
                   ? int(mrOk)
                   : int(mrCancel);
    }

private:
    int m_patNo, m_checkNo;
};

} // namespace

TEST_F(OcumbraPorts, AWholeProgramFromStartToTestFinished)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TfmEOG &form = Main();
    ASSERT_TRUE(form.Session().G380() && form.Session().G380()->IsConnected());
    ASSERT_FALSE(form.Session().DevCtrl()->Simulate());
    form.Record()->Stim = 0;
    Ganzfeld.Clear();
    const int startsBefore = LoggerStarts;
    ClickStart();
    ASSERT_TRUE(WaitFinished()) << form.StatusText(0).toStdString();
    EXPECT_TRUE(form.Session().Printed == false);
    EXPECT_EQ(form.pcEOG->currentWidget(), form.tsResult);
    // The result marking right after the run: the status, the clicks taken, the markers found
    // on the curves the record derived.
    {
        TEOGData &found = *form.Record();
        EXPECT_EQ(form.StatusText(0), QStringLiteral("Analyze: Click left mouse button on trough, right on peak!"));
        EXPECT_TRUE(form.btnClear->isEnabled());
        EXPECT_FALSE(found.Empty);
        const std::pair<TGraph2D *, TEOGEye> eyes[] = {{form.sscpR, TEOGEye::Right}, {form.sscpL, TEOGEye::Left}};
        for (const auto &[plot, eye] : eyes) {
            SCOPED_TRACE(int(eye));
            const std::vector<float> &curve = found.BlockAmp(eye);
            ASSERT_GE(int(curve.size()), found.DarkBlocks + found.LightBlocks);
            // The trough is searched in the dark blocks and the peak in the light blocks after
            // them. The + 1 turns a vector offset into the 1-based index used by results and tags.
            // Among equal values both algorithms return the first, so the earlier block is
            // expected.
            const auto dark = curve.begin() + found.DarkBlocks;
            const int trough = int(std::min_element(curve.begin(), dark) - curve.begin()) + 1;
            const int peak = int(std::max_element(dark, dark + found.LightBlocks) - curve.begin()) + 1;
            EXPECT_EQ(found.Result(eye).TroughIndex, trough);
            EXPECT_EQ(found.Result(eye).PeakIndex, peak);
            EXPECT_GT(found.Result(eye).ArdenRatio, 1.0f);
            EXPECT_EQ(plot->GetTagIndex(1), trough);
            EXPECT_EQ(plot->GetTagIndex(2), peak);
            EXPECT_EQ(plot->GetTagKind(1), 7);
            EXPECT_EQ(plot->GetTagKind(2), 7);
            EXPECT_TRUE(bool(plot->OnGraphClick));
        }
        EXPECT_FALSE(form.sgSORes->item(5, 1)->text().isEmpty());
    }
    // One acquisition a tick: 4 sweeps of 2 intro ticks and 50 ticks.
    EXPECT_EQ(LoggerStarts - startsBefore, 4 * kStartsPerSweep);
    // The targets alternate, each change after the reset step; the light comes once.
    const QStringList &lines = Ganzfeld.Lines;
    EXPECT_EQ(lines.count(QStringLiteral("R=L")), 2 * kStartsPerSweep);
    EXPECT_EQ(lines.count(QStringLiteral("R=R")), 2 * kStartsPerSweep);
    qsizetype light = -1;
    for (qsizetype i = 0; i < lines.size() && light < 0; ++i)
        if (lines.at(i).startsWith(QLatin1String("L=W,"))) light = i;
    ASSERT_GE(light, 0) << lines.join(u'|').toStdString();
    // The first light command has to come after exactly two dark sweeps: of their 2 * 52 = 104
    // starts, half go to the left target.
    EXPECT_EQ(lines.mid(0, light).count(QStringLiteral("R=L")), kStartsPerSweep);
    EXPECT_EQ(lines.at(light - 1), QStringLiteral("Z"));
    // The end: the device reset, dark, targets off.
    EXPECT_EQ(lines.mid(lines.size() - 5), (QStringList{QStringLiteral("Z"), QStringLiteral("Z"), QStringLiteral("R=N"),
                                                        QStringLiteral("R=N"), QStringLiteral("R=N")}))
        << lines.mid(lines.size() - 10).join(u'|').toStdString();
    // Every block's levels are the eye's amplitude of the table.
    const TEOGData &r = *form.Record();
    // Factor from A/D counts to recorded values, with AduRange spread over 2048 counts. Block 1 is
    // expected at 40 times this factor, the distance between its +20 and -20 levels; the previous
    // level and the overshoot must not show in it.
    const double voltsPerCount = GeneralData().AduRange / 2048.0 * double(form.Session().DisplayRange) / 5;
    ASSERT_EQ(r.BlockCount, 40);
    for (int b = 1; b <= r.BlockCount; ++b) {
        SCOPED_TRACE(b);
        const double expected = BlockCounts(b - 1) * voltsPerCount;
        const size_t i = size_t(b - 1);
        EXPECT_NEAR(double(r.HighLevelRight[i].Value) - r.LowLevelRight[i].Value, expected, expected * 1e-3);
        EXPECT_NEAR(double(r.HighLevelLeft[i].Value) - r.LowLevelLeft[i].Value, expected, expected * 1e-3);
        EXPECT_NEAR(r.BlockMedianRight[i].Value, expected, expected * 1e-3);
    }
    // Stored, and loaded again with the same arrays.
    form.pcEOG->setCurrentWidget(form.tsTest);
    ClearBoxes();
    Answer(QStringLiteral("Save as new patient?"), mrYes);
    ASSERT_TRUE(ClickVisible(form.btnDBSave));
    ASSERT_TRUE(Boxes().contains(QStringLiteral("Examination saved."))) << Boxes().join(u'|').toStdString();
    // These are copies because loading puts another record into the form, after which r must not
    // be read; before is used only to compare addresses.
    const auto ticks = r.TickAmpRight;
    const auto medians = r.BlockMedianLeft;
    const auto raw = r.RawRight;
    const auto high = r.HighLevelRight;
    const auto low = r.LowLevelLeft;
    const int patNo = r.Patient.PatNo;
    const int checkNo = r.CheckNo;
    const int blocks = r.BlockCount;
    const TEOGData *before = &r;
    TChooseStored chooser(patNo, checkNo);
    TScopedLoadChooser scope(chooser);
    form.pcEOG->setCurrentWidget(form.tsPrograms);
    ASSERT_TRUE(ClickVisible(form.btnDBLoad));
    const TEOGData &loaded = *form.Record();
    ASSERT_NE(&loaded, before);
    // The data layout keeps the tick amplitudes of the first BlockCount ticks.
    ASSERT_EQ(loaded.TickAmpRight.size(), ticks.size());
    EXPECT_TRUE(std::equal(ticks.begin(), ticks.begin() + blocks, loaded.TickAmpRight.begin()));
    EXPECT_EQ(loaded.BlockMedianLeft, medians);
    EXPECT_EQ(loaded.RawRight, raw);
    EXPECT_EQ(loaded.HighLevelRight, high);
    EXPECT_EQ(loaded.LowLevelLeft, low);
}

TEST_F(OcumbraPorts, TheMonitorTargetsAndFinishWithoutAcquisition)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TfmEOG &form = Main();
    ASSERT_TRUE(WaitUntil([&] { return form.Session().StimInfo.SoftwareVersion == 0x0451; }));
    EXPECT_TRUE(form.rgStimSel->Button(2)->isEnabled());
    // The monitor, and the centre target in the breaks ("Fixation during brak").
    form.Record()->Stim = 2;
    form.Record()->FixOnBreak = true;
    ClickStart();
    EXPECT_TRUE(form.cbPLed->isChecked());
    // Finish in the dark phase once Finish is offered: no start of the logger while it fills.
    ASSERT_TRUE(WaitUntil([&] { return form.btnMEnd->isEnabled(); }, 60000));
    int starts = 0;
    bool filled = false;
    // The count is taken in the clicked signal itself, so acquisitions that ran up to that moment
    // are not held against the filling.
    QObject::connect(form.btnMEnd, &QPushButton::clicked, [&] { starts = LoggerStarts; });
    ASSERT_TRUE(ClickVisible(form.btnMEnd));
    // Phase 2 follows the dark phase. Reaching it with TickCounter at DarkTicks and no further
    // logger start shows that the remaining dark ticks were filled and not recorded.
    ASSERT_TRUE(WaitUntil(
        [&] {
            filled = form.Session().RunPhase == 2;
            return filled;
        },
        30000))
        << int(form.Session().RunPhase) << " " << form.Run().TickCounter << " " << form.Run().FinishRequested << " "
        << int(form.Session().RunState) << " " << form.StatusText(0).toStdString();
    EXPECT_EQ(LoggerStarts, starts);
    EXPECT_EQ(form.Run().TickCounter, form.Record()->DarkTicks);
    // Then the light phase to its end.
    ASSERT_TRUE(WaitUntil([&] { return form.btnMEnd->isEnabled(); }, 60000));
    ASSERT_TRUE(ClickVisible(form.btnMEnd));
    ASSERT_TRUE(WaitFinished(30000)) << form.StatusText(0).toStdString();
    // The transcript is written by another process, so its lines can arrive after the program has
    // finished; the wait gives them time.
    ASSERT_TRUE(WaitUntil([&] { return StimCommands().size() > 10; }));
    const QStringList commands = StimCommands();
    const auto has = [&](const char *Text) {
        for (const QString &c : commands)
            if (c.startsWith(QLatin1String(Text)) || c.endsWith(QLatin1String(Text))) return true;
        return false;
    };
    // Dark and light preparations (dot size 5, red dot), the jumps left, right, off and centre.
    EXPECT_TRUE(has("05 00 00 00 FF 00 00")) << commands.join(u'|').toStdString();
    // The leading 05 is DotSz from the ini file. The next three bytes are 00 for dark and FF for
    // light, and FF 00 00 is the red dot.
    EXPECT_TRUE(has("05 FF FF FF FF 00 00")) << commands.join(u'|').toStdString();
    for (const char *jump : {" 01", " 03", " 00", " 02"})
        EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const QString &c) {
            return c.startsWith(QLatin1String("C_EOGJUMP")) && c.endsWith(QLatin1String(jump));
        })) << jump;
}

namespace {

// "Print" of the analysis page, then the dialog's button Button.
void PrintWith(TfmEOG &Form, const char *Button)
{
    // The handler is registered before the click because the dialog is modal and holds up the
    // click until it closes. A failed assertion in the handler leaves only the handler, so callers
    // check for fatal failures around the whole call.
    eogtest::OnModal([Button](QWidget *Dialog) {
        auto *button = Dialog->findChild<QPushButton *>(QLatin1String(Button));
        ASSERT_NE(button, nullptr) << Button;
        ClickVisible(button);
    });
    ASSERT_TRUE(ClickVisible(Form.btnPrint));
}

QStringList GridTexts(const QTableWidget &Grid)
{
    QStringList texts;
    for (int r = 0; r < Grid.rowCount(); ++r)
        for (int c = 0; c < Grid.columnCount(); ++c)
            texts << Grid.item(r, c)->text();
    return texts;
}

QByteArray FileBytes(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(OcumbraPorts, AWholeExaminationIsPrintedExportedStoredAndReloaded)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TfmEOG &form = Main();
    form.Record()->Stim = 0;
    TScriptedFileChooser files;
    // Both entries have to be in place before the print dialog opens; the PDF of the fast print
    // button is later looked for in this Dir.
    GeneralData().SysIni->WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Caption"), QStringLiteral("Store"));
    GeneralData().SysIni->WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Dir"),
                                      Root + QStringLiteral("/Print"));
    ClickStart();
    ASSERT_TRUE(WaitFinished()) << form.StatusText(0).toStdString();
    ASSERT_EQ(form.pcEOG->currentWidget(), form.tsResult);
    const QStringList cells = GridTexts(*form.sgSORes);
    ASSERT_FALSE(form.sgSORes->item(5, 1)->text().isEmpty());

    // The CSV export holds the SO curves of the record, the levels those of the scripted eye.
    files.SaveAnswer = Root + QStringLiteral("/recorded.csv");
    ASSERT_NO_FATAL_FAILURE(PrintWith(form, "btnCSVExport"));
    EXPECT_TRUE(form.Session().Printed);
    const QStringList lines = QString::fromUtf8(FileBytes(files.SaveAnswer)).split(QStringLiteral("\r\n"));
    const TEOGData &r = *form.Record();
    const double voltsPerCount = GeneralData().AduRange / 2048.0 * double(form.Session().DisplayRange) / 5;
    for (const auto &[title, curve, high, low] :
         {std::tuple{"Right Result", &r.BlockAmpRight, &r.HighLevelRight, &r.LowLevelRight},
          std::tuple{"Left Result", &r.BlockAmpLeft, &r.HighLevelLeft, &r.LowLevelLeft}}) {
        SCOPED_TRACE(title);
        const qsizetype at = lines.indexOf(QLatin1String(title));
        ASSERT_GE(at, 0) << lines.join(u'|').toStdString();
        // The values stand on the line after the title, one for each block, so 40 blocks must give
        // 40 fields.
        const QStringList values = lines[at + 1].split(u',', Qt::SkipEmptyParts);
        ASSERT_EQ(values.size(), r.BlockCount);
        for (int b = 0; b < r.BlockCount; ++b) {
            const double level = double((*high)[size_t(b)].Value) - (*low)[size_t(b)].Value;
            EXPECT_NEAR(level, BlockCounts(b) * voltsPerCount, BlockCounts(b) * voltsPerCount * 1e-3) << b;
            // The export is text with rounded numbers, so a relative tolerance of 0.1 percent
            // replaces an exact comparison.
            EXPECT_NEAR(values[b].toDouble(), (*curve)[size_t(b)], std::abs((*curve)[size_t(b)]) * 1e-3) << b;
        }
    }

    // "Store": the PDF in the clinic folder shows the page's cells.
    ASSERT_NO_FATAL_FAILURE(PrintWith(form, "btnFastPrint"));
    const QString pdf = Root + QStringLiteral("/Print/") + MakeValidFileName(r.BuildPrintFileName(false));
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const QString text = PdfText(pdf);
    for (int row = 1; row <= 5; ++row)
        EXPECT_TRUE(text.contains(form.sgSORes->item(row, 1)->text())) << row;

    // Stored and loaded again: the same cells, the same export byte for byte.
    form.pcEOG->setCurrentWidget(form.tsTest);
    Answer(QStringLiteral("Save as new patient?"), mrYes);
    ClearBoxes();
    ASSERT_TRUE(ClickVisible(form.btnDBSave));
    ASSERT_TRUE(Boxes().contains(QStringLiteral("Examination saved."))) << Boxes().join(u'|').toStdString();
    TChooseStored chooser(r.Patient.PatNo, r.CheckNo);
    TScopedLoadChooser scope(chooser);
    form.pcEOG->setCurrentWidget(form.tsPrograms);
    ASSERT_TRUE(ClickVisible(form.btnDBLoad));
    form.pcEOG->setCurrentWidget(form.tsResult);
    QApplication::processEvents();
    EXPECT_EQ(GridTexts(*form.sgSORes), cells);
    files.SaveAnswer = Root + QStringLiteral("/reloaded.csv");
    ASSERT_NO_FATAL_FAILURE(PrintWith(form, "btnCSVExport"));
    EXPECT_EQ(FileBytes(files.SaveAnswer), FileBytes(Root + QStringLiteral("/recorded.csv")));
}
