// A whole EOG examination in simulation, driven as the operator drives it: the program
// button, the patient stored, Start, the run to its end on a test clock, "Save Examination",
// "Print" with "Export CSV" and "Store", "Load Examination". The Ganzfeld (COM7) and the USB
// data logger (COM8, A/D kind 2) are simulated on pseudo-terminals, the logger playing the
// levels file that eog/tests/data/make_eog_levels.py makes for the program. Everything the
// program shows and stores is compared with eog/tests/eog_reference.py, which reads the row
// from the patient database and recomputes the examination from its raw samples.

#include "common/config/general_data.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_file.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/scripted_choosers.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/testkit/eog_levels.h"
#include "devices/testkit/pty_peer.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "devices/testkit/sim_usb_logger.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"
#include "eog/tests/on_modal.h"
#include "platform/clock/clock.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/dsp_scipy_reference.h"
#include "platform/testkit/files.h"
#include "platform/testkit/pdf_text.h"
#include "platform/testkit/wait_until.h"
#include "platform/wait/window_messages.h"
#include "records/db/dm1.h"
#include "records/db/load_chooser.h"
#include "records/exam/siro_data.h"
#include "records/patient/patient_form.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace eogtest;

namespace {

// Command number that the hook on Logger.OnFrame looks for. A frame carrying it counts as a start
// of the logger only if its payload begins with byte 1; other frames with this command leave
// m_starts alone.
constexpr uint16_t kMSTAT = 4;
// Sent to the reference with its request, so it has to stay equal to what the program under test
// uses; if that default changes, this number must change with it.
constexpr int kIntroTicks = 6; // the program's default

// One user program (eog/tests/data/User_<Slot>.epf) and the layout its levels file needs.
struct TVariant
{
    // Becomes the suffix of the test's name and part of the picture file names, so it must be
    // unique and consist of letters, digits or underscores, as GoogleTest demands of parameter
    // names.
    const char *Name;
    // Counted from 1: slot 2 means the file User_2.epf and the button btnP[1].
    int Slot;
    // Passed to the levels script after the output file's name. The layout must match the .epf
    // file of the same slot, because the number of blocks in the table is compared with the
    // record's BlockCount when no filter is on.
    QStringList LevelsArguments;
};

// Only B passes the --fo arguments: 4 cycles of 26 ticks, 104 ticks together. The test itself does
// not ask which variant runs; its FO checks follow the record's FOEnabled.
const TVariant kVariants[] = {
    {"A", 1, {"--ticks-per-block", "5", "--blocks-per-minute", "10", "--dark", "2", "--light", "2"}},
    {"B",
     2,
     {"--ticks-per-block", "5", "--blocks-per-minute", "5", "--dark", "15", "--light", "15", "--fo-cycles", "4",
      "--fo-ticks-per-cycle", "26"}},
};

// The macro must expand to a string literal, since it is joined with its neighbour at compile
// time. The ".." leads from the data folder up to the tests folder, where the reference script
// lies.
QString ReferenceScript()
{
    return QStringLiteral(OSTREL_TEST_DATA_DIR "/../eog_reference.py");
}

QString LevelsScript()
{
    return QStringLiteral(OSTREL_TEST_DATA_DIR "/make_eog_levels.py");
}

// A file that cannot be opened gives an empty array, the same as an empty file, and reports no
// failure of its own.
QByteArray FileBytes(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Cells come row by row, and a cell without an item adds an empty string, so each text keeps its
// place: in a grid of 3 columns, row 1, column 2 is entry 1 * 3 + 2 = 5. The reference's cells are
// flattened in the same order.
QStringList GridTexts(const QTableWidget &Grid)
{
    QStringList texts;
    for (int r = 0; r < Grid.rowCount(); ++r)
        for (int c = 0; c < Grid.columnCount(); ++c)
            texts << (Grid.item(r, c) ? Grid.item(r, c)->text() : QString());
    return texts;
}

// Text typed into an edit as the operator does: a click into it, the keys, Tab to leave it.
void TypeInto(QLineEdit *Edit, const QString &Text)
{
    // A failed ASSERT leaves this helper but not its caller.
    ASSERT_TRUE(ClickVisible(Edit));
    // Ctrl+A selects what the edit already holds, so that the typed keys replace it instead of
    // being added to it.
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Tab);
}

// A date written in the format that the label beside the field shows ("Format: dd/mm/yyyy").
QString ShownDate(const QLabel &Format, int Year, int Month, int Day)
{
    // Traced for "Format: dd/mm/yyyy" and 2 May 1980: the part after ": " is "dd/mm/yyyy", then
    // "dd/mm/1980", "dd/05/1980" and "02/05/1980". Each run of a letter is replaced as a whole, so
    // "yy" would get four digits too. The digits put in contain no letters, so a later replacement
    // cannot hit an earlier one.
    QString text = Format.text().mid(Format.text().indexOf(QLatin1String(": ")) + 2).trimmed().toLower();
    text.replace(QRegularExpression(QStringLiteral("y+")), QString::number(Year))
        .replace(QRegularExpression(QStringLiteral("m+")), QStringLiteral("%1").arg(Month, 2, 10, QLatin1Char('0')))
        .replace(QRegularExpression(QStringLiteral("d+")), QStringLiteral("%1").arg(Day, 2, 10, QLatin1Char('0')));
    return text;
}

// The stored examination chosen in the load dialog.
class TChooseStored : public TLoadChooser
{
public:
    TChooseStored(int PatNo, int CheckNo) : m_patNo(PatNo), m_checkNo(CheckNo) {}
    // The examination is looked up only once the patient has been found. If either is missing the
    // answer is mrCancel, as if the operator had closed the dialog without choosing.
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

// Runs one examination per variant against simulated devices on a test clock. SetUp prepares
// Python, the clock and the ports; MakeLevels and Install follow, and the form that the other
// helpers use exists only after Install. A real-time timer pushes the test clock on and holds it
// while the count of logger starts is ahead of the count of data-ready messages, so the simulation
// cannot be outrun by the clock.
class EogEndToEnd : public OcumbraFixture, public ::testing::WithParamInterface<TVariant>
{
protected:
    void SetUp() override
    {
        OcumbraFixture::SetUp();
        // The independent check needs python3 with numpy; without it the test cannot say anything.
        QProcess probe;
        const QString python = ScipyPython();
        // Without an interpreter the probe is not started, and the check below stops at the empty
        // path before it waits for a process that never ran.
        if (!python.isEmpty()) probe.start(python, {QStringLiteral("-c"), QStringLiteral("import numpy")});
        // A missing numpy shows up as an exit code other than 0. FAIL leaves SetUp at once and the
        // test body is not run, but GoogleTest still calls TearDown, which therefore has to cope
        // with ports, clock and timer that were never made; resetting empty pointers does nothing.
        if (python.isEmpty() || !probe.waitForFinished(60000) || probe.exitCode() != 0)
            FAIL() << "python3 with numpy is missing for the EOG reference check: run `make deps`";
        m_python = python;
        // The clock is exchanged before Install launches the program, so that the run is timed by
        // m_testClock from its beginning.
        m_clockScope.emplace(m_testClock);
        // Lives only until SetUp returns. The port entries that the program reads are written by
        // Install, which maps COM7 and COM8 to paths of the same names under Root.
        TMemIniFile scratch{QString()};
        m_ganzfeldPort = std::make_unique<TPtyPeer>(scratch, QStringLiteral("COM7"), Root);
        m_loggerPort = std::make_unique<TPtyPeer>(scratch, QStringLiteral("COM8"), Root);
        ASSERT_TRUE(m_ganzfeldPort->IsValid() && m_loggerPort->IsValid()) << "no pseudo-terminals";
        Ganzfeld.Serve(*m_ganzfeldPort);
        Logger.Serve(*m_loggerPort);
        // Counts the starts of the logger. Together with the counter of data-ready messages this
        // tells StartWarp whether an acquisition is still on its way.
        Logger.OnFrame = [this](const QByteArray &Frame) {
            if (ZQFrameCommand(Frame) == kMSTAT && ZQFramePayload(Frame).startsWith('\x01')) ++m_starts;
        };
        StartWarp();
    }

    void TearDown() override
    {
        // The order matters: the timer goes first so that the clock no longer moves during the
        // shutdown, the program ends while its ports and the test clock still exist, and the clock
        // scope is released after everything that ran under it.
        m_warp.reset();
        Finish();
        m_loggerPort.reset();
        m_ganzfeldPort.reset();
        m_clockScope.reset();
        OcumbraFixture::TearDown();
    }

    // The levels file of the variant's program, made by the script, and played from start 1.
    void MakeLevels(const TVariant &V)
    {
        const QString file = Root + QStringLiteral("/levels.json");
        QProcess script;
        // The output file is the script's first argument and the variant's options follow. A
        // script that does not start, runs longer than 60 s or exits with an error fails here,
        // with its error output as the message.
        script.start(m_python, QStringList{LevelsScript(), file} + V.LevelsArguments);
        ASSERT_TRUE(script.waitForFinished(60000) && script.exitCode() == 0) << script.readAllStandardError().data();
        QString error;
        ASSERT_TRUE(Levels.Load(file, &error)) << error.toStdString();
    }

    // The installation: the devices on COM7 and COM8, the Ganzfeld enabled, the user program
    // in its slot; a patient database that another program made.
    void Install(const TVariant &V)
    {
        // Each port is named twice: the device's section gives the COM name, and [SerialPorts]
        // maps that name to the pseudo-terminal's path, for example COM7 to Root/COM7.
        LayOutBase(QStringLiteral("[MeasureHW]\nADU=2\nChannelCount=2\n[Controls]\nLogLevel=$0007FFFF\n"
                                  "[Basics]\nStimulatorPC=0\n[Stimulators]\nGanzfeld G380=1\n"
                                  "[USB_VCP1]\nFixPort=COM7\n[USB_LX2C]\nRuri=COM8\n[SerialPorts]\nCOM7=") +
                   Root + QStringLiteral("/COM7\nCOM8=") + Root + QStringLiteral("/COM8\n"));
        // The folder has to exist before the file is written into it, and both must be there
        // before the program is launched.
        QDir().mkpath(Prog + QStringLiteral("/profiles"));
        const QString program = QStringLiteral("User_%1.epf").arg(V.Slot);
        WriteBytes(Prog + QStringLiteral("/profiles/") + program,
                   FileBytes(QStringLiteral(OSTREL_TEST_DATA_DIR "/") + program));
        // The first launch serves only to open a database for check type "RURI". The program is
        // then ended and launched again, so that its second start meets a database that is already
        // there and has to open it by itself, which the DBOpen assertion confirms.
        Launch();
        TSIROdata other;
        other.CheckType = QStringLiteral("RURI");
        ASSERT_TRUE(m_program->Database()->DM1.OpenDatabase(other, QStringLiteral("RURI")));
        Finish();
        Launch();
        ASSERT_TRUE(GeneralData().DBOpen);
        TfmEOG &form = Main();
        // The tests click and type into real widgets, so the form must be shown, active and large
        // enough for its controls to be reached; processEvents lets the pending show and resize
        // events take effect first.
        form.resize(1280, 1024);
        form.show();
        form.activateWindow();
        QApplication::processEvents();
        // Installed after the second launch, on the form that the test will use.
        form.installEventFilter(&m_dataReadyCounter);
    }

    // A click on the page's tab.
    void GoTo(QWidget *Page)
    {
        QTabBar *bar = Main().pcEOG->tabBar();
        const int index = Main().pcEOG->indexOf(Page);
        // A mouse click on the tab's centre takes the operator's way through the page change, and
        // the assertion below fails if the program did not follow it.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QApplication::processEvents();
        ASSERT_EQ(Main().pcEOG->currentWidget(), Page);
    }

    // The program button, and in the patient form that it opens a new patient entered and stored.
    void ChooseProgramForNewPatient(const TVariant &V)
    {
        TfmEOG &form = Main();
        QPushButton *button = form.btnP[size_t(V.Slot - 1)];
        ASSERT_TRUE(button->isVisible());
        bool stored = false;
        // Armed before the button is clicked, because the click does not return until the modal
        // patient form has been dealt with. An ASSERT that fails in here leaves only the lambda,
        // so the outcome is carried out through the flag, which stays false unless the last step
        // is reached.
        eogtest::OnModal([&stored](QWidget *Modal) {
            auto *patient = qobject_cast<TfmPatient *>(Modal);
            ASSERT_NE(patient, nullptr);
            TypeInto(patient->edDescPatName, QStringLiteral("Smith"));
            TypeInto(patient->edDescPatFirstName, QStringLiteral("Anna"));
            TypeInto(patient->edDescPatBirth, ShownDate(*patient->lbDateFmt, 1980, 5, 2));
            patient->cbDescPatSex->setFocus();
            QTest::keyClicks(patient->cbDescPatSex, QStringLiteral("f"));
            TypeInto(patient->edDescPatID, QStringLiteral("E-110"));
            ASSERT_TRUE(ClickVisible(patient->btnStorePat));
            // The form hides itself once it has accepted the patient; if it is still visible after
            // the click, nothing counts as stored.
            stored = !patient->isVisible();
        });
        Answer(QStringLiteral("Save as new patient?"), mrYes);
        ASSERT_TRUE(ClickVisible(button));
        ASSERT_TRUE(stored) << Boxes().join(u'|').toStdString();
        ASSERT_GT(form.Record()->Patient.PatNo, 0);
        ASSERT_EQ(form.pcEOG->currentWidget(), form.tsTest);
    }

    // The test clock moves on fifty times faster than real time, its pauses count down on it
    // as well; it stands while an acquisition is on its way (a start of the logger not yet
    // answered by the program's data-ready message), at most half a second.
    void StartWarp()
    {
        m_warp = std::make_unique<QTimer>();
        // One step of 50 ms per millisecond at best: ten minutes of examination are 600000 ms,
        // 12000 steps, or about 12 s of real time plus the waits for acquisitions.
        m_warp->setInterval(1);
        m_blocked.start();
        QObject::connect(m_warp.get(), &QTimer::timeout, [this] {
            // The pause dialog is recognised by its class name and its timer by the object name.
            // The interval is changed only while it is above 5, since setInterval restarts a
            // running timer: set anew on each 1 ms step, a 5 ms timer would never fire.
            if (auto *pause = dynamic_cast<QDialog *>(QApplication::activeModalWidget());
                pause && pause->inherits("TPForm"))
                if (auto *timer = pause->findChild<QTimer *>(QStringLiteral("PauseClk"));
                    timer && timer->interval() > 5)
                    timer->setInterval(5);
            // With 3 starts seen and 2 data-ready messages counted, one acquisition is open and
            // the clock stands. m_blocked is not restarted on this path, so after 500 ms of real
            // time the clock moves one step of 50 ms and a new half second begins; a message that
            // never comes slows the run but cannot stop it for good.
            if (m_starts > m_dataReadyCounter.Count && m_blocked.elapsed() < 500) return;
            m_blocked.restart();
            m_testClock.Advance(50);
        });
        m_warp->start();
    }

    // Both counts go to zero together, just before Start, so that a difference left over from
    // connecting the devices cannot hold the clock.
    void ResetAcquisitions() { m_starts = m_dataReadyCounter.Count = 0; }

    bool WaitFinished()
    {
        // Only the beginning of the status text is compared. The last argument is the limit after
        // which the wait gives up and the caller's assertion prints the status reached.
        return WaitUntil([&] { return Main().StatusText(0).startsWith(QStringLiteral("Analyze")); }, 200000);
    }

    // The reference's answer for the stored examination.
    QJsonObject Reference(int CheckNo, const QString &Csv)
    {
        // The reference gets the program's own date and time formats, since its CSV is later
        // compared byte for byte.
        const TFormatSettings &formats = FormatSettings();
        const QJsonObject dates{{QStringLiteral("ShortDateFormat"), formats.ShortDateFormat},
                                {QStringLiteral("LongTimeFormat"), formats.LongTimeFormat},
                                {QStringLiteral("DateSeparator"), QString(formats.DateSeparator)},
                                {QStringLiteral("TimeSeparator"), QString(formats.TimeSeparator)}};
        QJsonObject request{{QStringLiteral("Database"), DatabaseFile()},
                            {QStringLiteral("CheckNo"), CheckNo},
                            {QStringLiteral("IntroTicks"), kIntroTicks},
                            {QStringLiteral("Csv"), Csv},
                            {QStringLiteral("Formats"), dates}};
        QString skip;
        const auto answer = RunPythonReference(ReferenceScript(), request, &skip);
        // ASSERT cannot be used in a function that returns a value, so the failure is added here
        // and an empty object returned; the test stops when it finds that object empty.
        if (!answer) {
            ADD_FAILURE() << "no answer of the reference: " << skip.toStdString() << " (`make deps`)";
            return {};
        }
        return *answer;
    }

    // The check table of the working database: beside its patient table, outside the prototypes.
    QString DatabaseFile() const
    {
        // More than one rtcm.db can lie under Root. Folders named "dbproto" or ending in ".pro"
        // are passed over whatever their case, and the first remaining folder that also holds
        // PATIENTS.DB wins. Without a match the result is an empty path.
        QDirIterator files(Root, {QStringLiteral("rtcm.db")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            const QString folder = file.dir().dirName().toLower();
            if (folder != QLatin1String("dbproto") && !folder.endsWith(QLatin1String(".pro")) &&
                file.dir().exists(QStringLiteral("PATIENTS.DB")))
                return file.filePath();
        }
        return QString();
    }

    void ShootPages(const char *Variant)
    {
        // On a real display the pages are left in the build folder to look at.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        // Pages are switched directly, not by clicks, and the form is left on the result page. A
        // picture that cannot be saved does not fail the test.
        for (QWidget *page : {Main().tsPrograms, Main().tsTest, Main().tsResult}) {
            Main().pcEOG->setCurrentWidget(page);
            QApplication::processEvents();
            (void)Main().grab().save(
                QStringLiteral("ocumbra_%1_%2.png").arg(QLatin1String(Variant), page->objectName()));
        }
    }

    TSimGanzfeld Ganzfeld;
    TSimUSBLogger Logger;
    TEOGLevels Levels;

private:
    class TDataReadyCounter : public QObject
    {
    public:
        int Count = 0;
        // Only watches: returning false lets the event go on to the form, which must still receive
        // it to fetch the data.
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == WindowMessageType(WM_DATAREADY)) ++Count;
            return false;
        }
    };

    QString m_python;
    TTestClock m_testClock;
    // Optional because the exchange of the clock begins in SetUp, not when the fixture is
    // constructed. Declared after m_testClock, so it is destroyed before the clock that it was
    // given.
    std::optional<TScopedClock> m_clockScope;
    std::unique_ptr<TPtyPeer> m_ganzfeldPort;
    std::unique_ptr<TPtyPeer> m_loggerPort;
    std::unique_ptr<QTimer> m_warp;
    // Real time since the test clock last moved, independent of the clock it guards.
    QElapsedTimer m_blocked;
    TDataReadyCounter m_dataReadyCounter;
    int m_starts = 0;
};

// A plot shows its curve: pixels of more than the background's colour and the grid's.
bool ShowsACurve(QWidget *Plot)
{
    // Every second pixel in both directions is looked at, a quarter of the image. Four different
    // colours are needed; an empty image has none and gives false.
    const QImage image = Plot->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size() > 3;
}

void ExpectNear(double Actual, double Expected, const std::string &What)
{
    // The tolerance is one millionth of the expected value, which suits values held as float: 250
    // allows 0.00025. Below a magnitude of 1e-6 the floor of 1e-12 takes over, so that an expected
    // 0 does not demand exact equality.
    EXPECT_NEAR(Actual, Expected, std::max(std::fabs(Expected) * 1e-6, 1e-12)) << What;
}

void ExpectCurve(const std::vector<float> &Actual, const QJsonValue &Expected, int Count, const std::string &What)
{
    const QJsonArray values = Expected.toArray();
    // The program's vector may be longer than Count, and what lies behind is not compared; the
    // reference must have exactly Count values. Both sizes are asserted first because the loop
    // indexes by Count. Numbers in messages start at 1.
    ASSERT_GE(int(Actual.size()), Count) << What;
    ASSERT_EQ(values.size(), Count) << What;
    for (int i = 0; i < Count; ++i)
        ExpectNear(Actual[size_t(i)], values[i].toDouble(), What + " " + std::to_string(i + 1));
}

void ExpectLevels(const std::vector<TIndexedValue> &Actual, const QJsonValue &Expected, const std::string &What)
{
    // Each entry of the reference is a pair: the level at index 0, compared within the tolerance,
    // and its position at index 1, compared exactly. A value that is no array reads as an empty
    // one and so fails the size check unless no levels were found.
    const QJsonArray pairs = Expected.toArray();
    ASSERT_EQ(qsizetype(Actual.size()), pairs.size()) << What;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        ExpectNear(Actual[size_t(i)].Value, pairs[i].toArray()[0].toDouble(), What + " " + std::to_string(i + 1));
        EXPECT_EQ(Actual[size_t(i)].Pos, pairs[i].toArray()[1].toInt()) << What << " " << i + 1;
    }
}

void ExpectResult(const TEOGResult &Actual, const QJsonObject &Expected, const std::string &What)
{
    // Measured values get the tolerance, while the two indexes at the end must be equal. A key
    // that the reference does not supply reads as 0.
    ExpectNear(Actual.Trough, Expected[QLatin1String("Trough")].toDouble(), What + " Trough");
    ExpectNear(Actual.Peak, Expected[QLatin1String("Peak")].toDouble(), What + " Peak");
    ExpectNear(Actual.ArdenRatio, Expected[QLatin1String("ArdenRatio")].toDouble(), What + " ArdenRatio");
    ExpectNear(Actual.FOMin, Expected[QLatin1String("FOMin")].toDouble(), What + " FOMin");
    ExpectNear(Actual.FOMax, Expected[QLatin1String("FOMax")].toDouble(), What + " FOMax");
    ExpectNear(Actual.PeakTime, Expected[QLatin1String("PeakTime")].toDouble(), What + " PeakTime");
    EXPECT_EQ(Actual.TroughIndex, Expected[QLatin1String("TroughIndex")].toInt()) << What;
    EXPECT_EQ(Actual.PeakIndex, Expected[QLatin1String("PeakIndex")].toInt()) << What;
}

// "Print" of the analysis page, then the dialog's button.
void PrintWith(TfmEOG &Form, const char *Button)
{
    // Armed before "Print" is clicked, as the dialog is handled while that click is still in
    // progress. The button is found by its object name, so the dialog's class need not be known
    // here.
    eogtest::OnModal([Button](QWidget *Dialog) {
        auto *button = Dialog->findChild<QPushButton *>(QLatin1String(Button));
        ASSERT_NE(button, nullptr) << Button;
        ExpectLaidOut(*Dialog);
        ClickVisible(button);
    });
    ASSERT_TRUE(ClickVisible(Form.btnPrint));
}

// Writes the record into memory and hashes the whole stream, so a change in any stored byte shows.
// The buffer needs no rewinding, because data() returns all its content whatever the position.
QByteArray BlobSha256(TEOGData &Record)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    (void)Record.SaveDataStream(buffer, 1);
    return QCryptographicHash::hash(buffer.data(), QCryptographicHash::Sha256).toHex();
}

} // namespace

TEST_P(EogEndToEnd, AWholeExaminationRecordedAnalysedStoredPrintedExportedAndReloaded)
{
    const TVariant &v = GetParam();
    // The helpers stop themselves on a failed ASSERT but return normally; this wrapper is what
    // ends the test as well, before later steps work on a form or a file that is not there.
    ASSERT_NO_FATAL_FAILURE(MakeLevels(v));
    ASSERT_NO_FATAL_FAILURE(Install(v));
    TfmEOG &form = Main();
    ASSERT_TRUE(form.Session().G380() && form.Session().G380()->IsConnected());
    ASSERT_NO_FATAL_FAILURE(ChooseProgramForNewPatient(v));
    Levels.Play(Logger, Logger.NextBlock);
    // The lines received are counted against the reference further down, so those from before the
    // examination must not be among them.
    Ganzfeld.Clear();
    ResetAcquisitions();
    // The answer is laid ready before the click on Start, during which the question would appear.
    Answer(QStringLiteral("Test data not printed"), mrYes);
    ASSERT_TRUE(ClickVisible(form.btnMCtrl));
    ASSERT_EQ(form.Session().RunState, esRunning);
    ASSERT_TRUE(WaitFinished()) << form.StatusText(0).toStdString();
    ASSERT_EQ(form.pcEOG->currentWidget(), form.tsResult);
    ExpectLaidOut(form);
    for (QWidget *plot : {static_cast<QWidget *>(form.sscpR), static_cast<QWidget *>(form.sscpL)})
        EXPECT_TRUE(ShowsACurve(plot)) << plot->objectName().toStdString();
    if (Main().Record()->FOEnabled) {
        for (QWidget *plot : {static_cast<QWidget *>(form.fscpR), static_cast<QWidget *>(form.fscpL)})
            EXPECT_TRUE(ShowsACurve(plot)) << plot->objectName().toStdString();
    }
    // Read straight after the run, before saving can touch the form; the same texts are compared
    // with the reference and, at the end, with the grid after loading.
    const QStringList cells = GridTexts(*form.sgSORes);

    // Stored as the operator stores it.
    ASSERT_NO_FATAL_FAILURE(GoTo(form.tsTest));
    // Drops earlier messages, so that "Examination saved." can only come from this save.
    ClearBoxes();
    Answer(QStringLiteral("Save as new patient?"), mrYes);
    ASSERT_TRUE(ClickVisible(form.btnDBSave));
    ASSERT_TRUE(Boxes().contains(QStringLiteral("Examination saved."))) << Boxes().join(u'|').toStdString();
    // A reference to the form's present record, which "Load Examination" replaces; nothing after
    // that click may use it.
    TEOGData &r = *form.Record();
    const QString referenceCsv = Root + QStringLiteral("/reference.csv");
    // Possible only after saving, since the reference finds the row in the database by its
    // CheckNo.
    const QJsonObject ref = Reference(r.CheckNo, referenceCsv);
    ASSERT_FALSE(ref.isEmpty());
    const QJsonObject analysed = ref[QLatin1String("Analysed")].toObject();

    // The form's values, markers and cells are the reference's.
    ExpectLevels(r.HighLevelRight, analysed[QLatin1String("HighRight")], "HighRight");
    ExpectLevels(r.LowLevelRight, analysed[QLatin1String("LowRight")], "LowRight");
    ExpectLevels(r.HighLevelLeft, analysed[QLatin1String("HighLeft")], "HighLeft");
    ExpectLevels(r.LowLevelLeft, analysed[QLatin1String("LowLeft")], "LowLeft");
    ExpectCurve(r.BlockAmpRight, analysed[QLatin1String("BlockAmpRight")], r.BlockCount, "BlockAmpRight");
    ExpectCurve(r.BlockAmpLeft, analysed[QLatin1String("BlockAmpLeft")], r.BlockCount, "BlockAmpLeft");
    if (r.FOEnabled) {
        ExpectCurve(r.FOCurveRight, analysed[QLatin1String("FOCurveRight")], r.FOTickCount, "FOCurveRight");
        ExpectCurve(r.FOCurveLeft, analysed[QLatin1String("FOCurveLeft")], r.FOTickCount, "FOCurveLeft");
    }
    ExpectResult(r.ResultRight, analysed[QLatin1String("ResultRight")].toObject(), "ResultRight");
    ExpectResult(r.ResultLeft, analysed[QLatin1String("ResultLeft")].toObject(), "ResultLeft");
    // On each eye's plot, tag 1 has to stand on the trough and tag 2 on the peak.
    const std::pair<TGraph2D *, const TEOGResult *> markers[] = {{form.sscpR, &r.ResultRight},
                                                                 {form.sscpL, &r.ResultLeft}};
    for (const auto &[plot, result] : markers) {
        EXPECT_EQ(plot->GetTagIndex(1), result->TroughIndex);
        EXPECT_EQ(plot->GetTagIndex(2), result->PeakIndex);
    }
    QStringList referenceCells;
    for (const QJsonValue &row : ref[QLatin1String("Cells")].toArray())
        for (const QJsonValue &cell : row.toArray())
            referenceCells << cell.toString();
    EXPECT_EQ(cells, referenceCells);
    // The stored values are the form's.
    const QJsonObject stored = ref[QLatin1String("Stored")].toObject();
    EXPECT_EQ(stored[QLatin1String("BlockCount")].toInt(), r.BlockCount);
    ExpectCurve(r.BlockAmpRight, stored[QLatin1String("BlockAmpRight")], r.BlockCount, "stored BlockAmpRight");
    ExpectResult(r.ResultLeft, stored[QLatin1String("ResultLeft")].toObject(), "stored ResultLeft");
    // The comparisons above pick out some stored fields to give readable messages; the hash covers
    // the whole stream.
    EXPECT_EQ(QString(BlobSha256(r)), ref[QLatin1String("BlobSha256")].toString());

    // Without filters the block amplitudes are those of the levels' table.
    if (!r.SpikeFilter && r.AutoSmooth == 0) {
        // Converts the table's counts to the record's unit. With a range of 10 and a display range
        // of 5, for example, one count is 10 / 2048 * 5 / 5 = 0.00488, so a level of 100 counts
        // must appear as about 0.488.
        const double voltsPerCount = GeneralData().AduRange / 2048.0 * double(form.Session().DisplayRange) / 5;
        ASSERT_EQ(int(Levels.Blocks.size()), r.BlockCount);
        for (int b = 0; b < r.BlockCount; ++b) {
            ExpectNear(r.BlockAmpRight[size_t(b)], Levels.Blocks[size_t(b)][0] * voltsPerCount,
                       "table right " + std::to_string(b + 1));
            ExpectNear(r.BlockAmpLeft[size_t(b)], Levels.Blocks[size_t(b)][1] * voltsPerCount,
                       "table left " + std::to_string(b + 1));
        }
    }

    // The Ganzfeld got the fixation targets the program asks for.
    const QJsonObject counts = ref[QLatin1String("Ganzfeld")].toObject();
    // Goes through the lines that the reference names and compares how often each arrived; lines
    // it does not name are not looked at.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        EXPECT_EQ(Ganzfeld.Lines.count(it.key()), it.value().toInt()) << it.key().toStdString();

    // The CSV export is the reference's byte for byte.
    ASSERT_NO_FATAL_FAILURE(GoTo(form.tsResult));
    TScriptedFileChooser files;
    files.SaveAnswer = Root + QStringLiteral("/recorded.csv");
    ASSERT_NO_FATAL_FAILURE(PrintWith(form, "btnCSVExport"));
    EXPECT_TRUE(form.Session().Printed);
    EXPECT_EQ(FileBytes(files.SaveAnswer).toStdString(), FileBytes(referenceCsv).toStdString());

    // "Store": the PDF in the clinic folder holds the cells.
    GeneralData().SysIni->WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Caption"), QStringLiteral("Store"));
    GeneralData().SysIni->WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Dir"),
                                      Root + QStringLiteral("/Print"));
    ASSERT_NO_FATAL_FAILURE(PrintWith(form, "btnFastPrint"));
    // The record's print name is turned into a valid file name here too, so that the path matches
    // the one the file is stored under.
    const QString pdf = Root + QStringLiteral("/Print/") + MakeValidFileName(r.BuildPrintFileName(false));
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    // The file must exist in any case; its text is examined only where the tool for extracting it
    // is installed.
    if (HasPdfToText()) {
        const QString text = PdfText(pdf);
        for (int row = 1; row <= 5; ++row)
            for (int column = 1; column <= 2; ++column)
                EXPECT_TRUE(text.contains(form.sgSORes->item(row, column)->text()))
                    << row << " " << column << " " << text.toStdString();
    }
    ShootPages(v.Name);

    // Loaded again: the same cells, the same BLOB.
    const int patNo = r.Patient.PatNo;
    // The numbers are copied because the record they come from is replaced by the load.
    const int checkNo = r.CheckNo;
    const TEOGData *before = &r;
    TChooseStored chooser(patNo, checkNo);
    TScopedLoadChooser scope(chooser);
    ASSERT_NO_FATAL_FAILURE(GoTo(form.tsPrograms));
    ASSERT_TRUE(ClickVisible(form.btnDBLoad));
    // Proves that another record object is in place; otherwise the equal cells and hash below
    // could simply be those of the examination still open.
    ASSERT_NE(form.Record(), before);
    // The program box says the settings are the stored examination's, not that there are none.
    EXPECT_EQ(form.lbCurrProg->text(), QStringLiteral("Program of the stored examination"));
    ASSERT_NO_FATAL_FAILURE(GoTo(form.tsResult));
    EXPECT_EQ(GridTexts(*form.sgSORes), cells);
    // The loaded record, written out again, must give the stored bytes, so nothing was lost or
    // changed on the way through the database.
    EXPECT_EQ(QString(BlobSha256(*form.Record())), ref[QLatin1String("BlobSha256")].toString());
}

// The variant's name ends the test's name, so a single variant can be picked with a filter ending
// in "/A" or "/B".
INSTANTIATE_TEST_SUITE_P(Variants, EogEndToEnd, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<TVariant> &Info) { return std::string(Info.param.Name); });
