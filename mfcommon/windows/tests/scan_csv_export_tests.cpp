// The CSV export of the analysis window's record, opened from its button "Exp. CSV" and driven
// through the dialog's controls; the expected files of tests/data are written by
// make_scan_csv.py from the file layout alone.

#include "analysis_fixture.h"
#include "norm_db_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/scripted_choosers.h"
#include "common/version/version_info.h"
#include "mfcommon/windows/export/exp_scan_form.h"
#include "mfcommon/windows/export/scan_csv_export.h"
#include "mfcommon/windows/export/scan_export_record.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/check_print.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

using namespace mfwindows;
using namespace anatest;

namespace {

// A power of two, so a small whole multiple is exact in a float: 512 units are 2^-11 V with no
// rounding. The byte comparison with the expected files rests on this.
constexpr double kUnit = 1.0 / (1 << 20); // the golden curves' unit in volts

// Gives each test a known configuration, then a path of three steps: Take puts a record into the
// analysis window, RunDialog clicks the export button and hands the dialog to the test's callback,
// and Export, called from there, answers the file chooser. The chosen name exam.csv is only a
// stem: channel and data source are added, as in exam_OD_FOK.csv. Tests then read the files back
// with ReadBytes or Lines.
class ScanCsvExport : public normtest::NormDbFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base returns only from the base's own SetUp; the wrapper stops
        // this one too.
        ASSERT_NO_FATAL_FAILURE(NormDbFixture::SetUp());
        // The boxes of the database's making are not the export's.
        messages.emplace(QList<int>{mrOk});
        // Ini() dereferences GeneralData().ProgIni, so this must be in place before the first
        // Ini() call below and stay until the window is gone.
        m_progIni.emplace(&TGeneralData::ProgIni, Path("varuvoro.ini"));
        QDir().mkpath(Path("program"));
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(Path("program")));
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        GeneralData().SLOEnabled = false;
        // The operation modes are global, so the former value is kept here before it is replaced,
        // and TearDown writes it back.
        m_opModes = MfOpModes();
        SetMfOpModes(kOpModeHarmonics);
        UseSwitches(0);
        // Dates, times and numbers become text through these global settings. Fixing them all
        // keeps the result independent of the machine's locale: 10 May 1960 reads 10/05/1960.
        FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        FormatSettings().DateSeparator = QLatin1Char('/');
        FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
        FormatSettings().TimeSeparator = QLatin1Char(':');
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        // The golden record carries electrode number 2, the number in this key.
        Ini().WriteString("Electrodes", "Type2", "DTL");
        QDir().mkpath(Out());
    }
    void TearDown() override
    {
        // The window was built with the base fixture's dm and works with the settings above, so it
        // goes first and the base's TearDown comes last.
        form.reset();
        m_switches.reset();
        SetMfOpModes(m_opModes);
        m_programDir.reset();
        m_progIni.reset();
        NormDbFixture::TearDown();
    }
    TExtInifile &Ini() { return *GeneralData().ProgIni; }
    QString Out() const { return Path("out"); }
    void UseSwitches(uint8_t StudyMode)
    {
        // Tests call this again in mid-run; the earlier override ends before the next one begins,
        // so the two never overlap.
        m_switches.reset();
        m_switches.emplace(TMfSwitches{.StudyMode = StudyMode, .ProgramLongName = QStringLiteral("Mosquel")});
    }

    // One segment, 64 samples 2^-10 s apart in multiples of 2^-20 V: the record
    // make_scan_csv.py describes.
    static std::unique_ptr<TScanData> GoldenRecord()
    {
        // The timing values belong together: 16 samples a frame at 64 frames a second make 1024
        // samples a second, the 2^-10 s spacing, and 4 frames of 16 samples make the 64 samples,
        // which last 64 / 1024 = 0.0625 s. Change one and the others must follow.
        TScanRawData raw;
        raw.SetResolution(0);
        TMfMode mode;
        mode.Code = 0x1101;
        mode.Name = QStringLiteral("FOK 1");
        mode.SamplesPerFrame = 16;
        mode.RepCount = 2;
        mode.StimBlockLen = 4;
        mode.RunSteps = 10;
        mode.SamplesPerStep = 4;
        raw.SetCTime(0.0625f);
        raw.SetModeRecord(mode);
        raw.SetSyncFreq(64);
        raw.SetChannelMask(1);
        raw.SetChannelName(1, QStringLiteral("OD"));
        raw.SetChannelSettings(1, 5e-5f, 5, 300);
        // Another channel's settings that must not show in channel 1's file.
        raw.SetChannelSettings(2, 2e-4f, 1, 1000);
        // View angle 16, distortion 1 and device 0, with the mode code 0x1101, are also the values
        // in the normal rows of the byte comparison test. Keep both places equal.
        raw.StimBlock.SetViewAngle(16);
        raw.StimBlock.SetDistortion(1.0f);
        raw.StimBlock.SetDevice(0);
        raw.ArtifactLvl = 25;
        raw.Electrode = 2;
        TScanTake &take = raw.GetTake(raw.AddTake());
        // A reference into the take inside raw, so the loop below writes the recording itself and
        // not a copy.
        std::vector<float> &curve = take.Segments[0][0];
        // Sample numbers count from 1 and the loop subtracts 1 for the index: {16, -4} stores -4 *
        // 2^-20 V at index 15.
        const std::pair<int, int> points[] = {{16, -4}, {26, 6}, {36, -2}, {44, -2}, {54, 2}, {60, 512}, {62, -512}};
        for (auto [sample, multiple] : points)
            curve[size_t(sample - 1)] = float(multiple * kUnit);
        // Curve and valid mark must be complete before RebuildAverage, which works from the takes,
        // and the average must be there before the raw data are assigned.
        take.Valid = true;
        raw.RebuildAverage();
        auto data = std::make_unique<TScanData>();
        data->AssignRawData(raw);
        // From here on the changes go to the raw data of the record that is returned, not to the
        // local raw.
        data->RawData().ArtifactCount = 3;
        data->RawData().SetChannelName(1, QStringLiteral("OD"));
        TPatient &p = data->Patient;
        p.Name = QStringLiteral("Miller");
        p.CName = QStringLiteral("Anna");
        p.BDate = EncodeDate(1960, 5, 10);
        p.Sex = QStringLiteral("F");
        p.PatKey = QStringLiteral("P-17");
        p.Assurance = QStringLiteral("AOK");
        // The line break here, the comma in the clinic's name and the double quotes in the comment
        // all have a meaning of their own in CSV, so these texts exercise the quoting of cells.
        p.Notice = QStringLiteral("Glaucoma suspect\r\nsecond line");
        data->CreationDate = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);
        data->Operator = QStringLiteral("Dr. Weiss");
        data->Clinic = QStringLiteral("Eye Clinic, North");
        data->Diagnosis = QStringLiteral("normal");
        data->Comment = QStringLiteral("patient said \"fine\"");
        return data;
    }

    // Takes over the record and shows it. An existing window is reused, so a test that changes
    // start presets must reset form first. The assertion at the end returns only from this method,
    // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Take(std::unique_ptr<TScanData> Data)
    {
        if (!form) {
            form = std::make_unique<TfmAnalysis>(TAnalysisForms{dm.get()});
            form->StartSelectorState = 2;
        }
        form->SetData(std::move(Data));
        form->DisplayCheck(false);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Clicks "Exp. CSV"; Body acts on the dialog, which "E&xit" closes afterwards. False when
    // no dialog was shown.
    bool RunDialog(const std::function<void(TfmExpScan &)> &Body)
    {
        // Stays false when the click ends without a dialog, which is how the test of the empty
        // record sees the refusal.
        bool shown = false;
        // Must be installed before the click, because the dialog's whole life lies inside that
        // click: the callback shows it, runs Body and closes it. The cast to a reference throws if
        // some other dialog turns up.
        TScopedModalRunner runner([&](QDialog &Dialog) {
            shown = true;
            auto &dialog = dynamic_cast<TfmExpScan &>(Dialog);
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            Body(dialog);
            // Reached even after a failed ASSERT in Body, since that only returns from the test's
            // lambda. EXPECT is used here because ASSERT needs a function returning void.
            EXPECT_TRUE(ClickVisible(dialog.btnExit));
            return 1;
        });
        EXPECT_TRUE(ClickVisible(form->btnExpCSV));
        return shown;
    }
    // Exports to Out()/exam.csv with what is checked.
    void Export(TfmExpScan &Dialog)
    {
        // Answers the save dialog for as long as it is in scope and keeps the title it was asked
        // with, so it has to exist before the button is clicked.
        TScriptedFileChooser files;
        files.SaveAnswer = QDir(Out()).filePath(QStringLiteral("exam.csv"));
        ASSERT_TRUE(ClickVisible(Dialog.btnExport));
        EXPECT_EQ(files.SaveTitle, QStringLiteral("Export scan data to..."));
    }
    static void Check(QListWidget *List, int Row, bool On)
    {
        // A click toggles the box, so it is sent only when the state differs. The row's rectangle
        // is in viewport coordinates, hence the click on the viewport: in a row 20 pixels high it
        // lands 10 pixels from the left edge.
        QListWidgetItem *item = List->item(Row);
        const QRect r = List->visualItemRect(item);
        // The box sits at the left of the row.
        if ((item->checkState() == Qt::Checked) != On)
            QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
        // Looks at the state after the click, so a click that missed the box or was undone by the
        // dialog fails here.
        ASSERT_EQ(item->checkState() == Qt::Checked, On) << Row;
    }
    static QStringList Lines(const QString &File)
    {
        // Splits at each CR LF, even inside quoted cells. A file ending in a line break yields one
        // empty last piece, which is dropped; only one goes, so "a", a break and another break
        // still give "a" and an empty line.
        QStringList lines = QString::fromUtf8(ReadBytes(File)).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QByteArray Golden(const QString &Name) const
    {
        QByteArray bytes = ReadBytes(QStringLiteral(MFWINDOWS_TEST_DIR "/data/") + Name + QStringLiteral(".csv"));
        bytes.replace("@COPYRIGHT@", GetVersionValue(QStringLiteral("LegalCopyright")).toUtf8());
        bytes.replace("@VERSION@", GetFullVersion().toUtf8());
        return bytes;
    }

    std::unique_ptr<TfmAnalysis> form;
    std::optional<TRecordingResponder> messages;
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TEnvGuard> m_programDir;
    std::optional<TScopedMfSwitches> m_switches;
    // The global operation modes as they were before SetUp, for TearDown.
    uint32_t m_opModes = 0;
    TScopedModeGen m_modeGen;
};

// Every case starts from a new window and a new golden record, exports through the dialog and
// compares the whole file. Afterwards the window must show the same analysis kind as before, in
// its data and in its combo box.
TEST_F(ScanCsvExport, TheFilesEqualTheScriptsByteForByte)
{
    struct Case
    {
        const char *Golden;
        QChar Decimal;
        int Digits;
        bool Normalised;
        uint8_t StudyMode;
        const char *File;
    };
    // All four cases write the same file name, so each export replaces the one before, and the
    // comparison has to happen inside the loop.
    const Case cases[] = {
        {"scan_csv_plain", QLatin1Char('.'), 3, true, 0, "exam_OD_FOK.csv"},
        {"scan_csv_comma", QLatin1Char(','), 3, true, 0, "exam_OD_FOK.csv"},
        {"scan_csv_digits7", QLatin1Char('.'), 7, false, 0, "exam_OD_FOK.csv"},
        {"scan_csv_zscores", QLatin1Char('.'), 3, true, 1, "exam_OD_FOK.csv"},
    };
    // The normals of the one segment: P1 amplitude 8 +- 1 units, P1 peak time 23 +- 1 samples.
    normtest::TNormRow row;
    // The key fields repeat what GoldenRecord sets. Res 1 goes with one segment, so Data holds a
    // single value in each row.
    row.Res = 1;
    row.StimType = 0x1101;
    row.StimDev = 0;
    row.ViewAngle = 16;
    row.Distortion = 1;
    for (auto [type, mean, sdev] : {std::tuple{1, 8 * kUnit, kUnit}, std::tuple{11, 23.0 / 1024, 1.0 / 1024}}) {
        row.ValType = type;
        // One row per ValDef from 1 to 4: mean, lower limit, upper limit, standard deviation. Type
        // 1 gives 8, 7, 9 and 1 units; type 11 gives 23, 22, 24 and 1 samples, each divided by
        // 1024 to make seconds.
        const float values[4] = {float(mean), float(mean - sdev), float(mean + sdev), float(sdev)};
        for (int k = 1; k <= 4; ++k) {
            row.ValDef = k;
            row.Data = {values[k - 1]};
            AddRow(row);
        }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Golden);
        UseSwitches(c.StudyMode);
        // The preset runs against the flag: 0 starts normalised, 1 does not. It is written before
        // the window is made anew, and the assertion after Take confirms that it took effect.
        Ini().WriteInteger("Presets", "NormalizedStartMode", c.Normalised ? 0 : 1);
        Ini().WriteInteger("Export", "Digits", c.Digits);
        form.reset();
        ASSERT_NO_FATAL_FAILURE(Take(GoldenRecord()));
        // The field map's hexagon area is no binary fraction; the script's segment has 1 deg².
        form->Data().SetCombValue(1, 1, 1.0f);
        ASSERT_EQ(form->Data().GetNormalized(), c.Normalised);
        // Switched just before the export and back right after it, so that only the dialog and the
        // export run with the case's separator.
        FormatSettings().DecimalSeparator = c.Decimal;
        const int kind = form->Data().GetAnalyseKind();
        const int index = form->cbAnalyse->currentIndex();
        ASSERT_TRUE(RunDialog([&](TfmExpScan &d) {
            EXPECT_EQ(d.cbDigits->currentText(), QString::number(c.Digits));
            Export(d);
            EXPECT_EQ(d.pbProgress->value(), 100);
        }));
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        EXPECT_EQ(ReadBytes(QDir(Out()).filePath(c.File)), Golden(c.Golden));
        // A successful export shows no message box; results appear in the dialog's log alone.
        EXPECT_TRUE(messages->Texts().isEmpty()) << messages->Texts().join("|").toStdString();
        // The window shows its own analysis kind again.
        EXPECT_EQ(form->cbAnalyse->currentIndex(), index);
        EXPECT_EQ(form->Data().GetAnalyseKind(), kind);
    }
}

TEST_F(ScanCsvExport, AnEmptyRecordShowsItsErrorAndNoDialog)
{
    ASSERT_NO_FATAL_FAILURE(Take(std::make_unique<TScanData>()));
    // The callback is empty because it must not run: the message comes in place of the dialog.
    EXPECT_FALSE(RunDialog([](TfmExpScan &) {}));
    EXPECT_EQ(messages->Texts(), QStringList{"Can't export: data record is empty!"});
}

// Three channels and two of the three data sources of a second-order recording: six files in
// list order, each with its own channel's name and amplifier settings, names that are no
// folders, and the lists never without a checked item.
TEST_F(ScanCsvExport, EveryCheckedChannelAndSourceGivesItsOwnFile)
{
    // The mask 0b111 switches on channels 1 to 3.
    auto data = AnalysisFixture::Record(0x1201, 0b111);
    // The slash and the colon become underscores in file names, while the cell inside the file
    // keeps the name as it is. Both are checked below.
    const char *names[] = {"a/b", "1:2", "OS"};
    for (int c = 1; c <= 3; ++c) {
        data->RawData().SetChannelName(c, QString::fromLatin1(names[c - 1]));
        // Different values for each channel, 2e-5, 2 and 200 for channel 2, so that settings taken
        // from the wrong channel show up.
        data->RawData().SetChannelSettings(c, float(c) * 1e-5f, float(c), float(100 * c));
    }
    ASSERT_NO_FATAL_FAILURE(Take(std::move(data)));
    ASSERT_EQ(form->Data().GetDataSources(), (QStringList{"SOK", "FOK", "SOR"}));
    ASSERT_TRUE(RunDialog([&](TfmExpScan &d) {
        ASSERT_EQ(d.clbChannels->count(), 3);
        ASSERT_EQ(d.clbSources->count(), 3);
        EXPECT_EQ(d.clbChannels->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(d.clbSources->item(0)->checkState(), Qt::Checked);
        // Unchecking the last checked item checks the first again.
        ASSERT_NO_FATAL_FAILURE(Check(d.clbSources, 2, true));
        ASSERT_NO_FATAL_FAILURE(Check(d.clbSources, 0, false));
        ASSERT_NO_FATAL_FAILURE(Check(d.clbSources, 2, false));
        EXPECT_EQ(d.clbSources->item(0)->checkState(), Qt::Checked);
        // Leaves items 0 and 2 checked, SOK and SOR, with FOK left out between them.
        ASSERT_NO_FATAL_FAILURE(Check(d.clbSources, 2, true));
        ASSERT_NO_FATAL_FAILURE(Check(d.clbChannels, 1, true));
        ASSERT_NO_FATAL_FAILURE(Check(d.clbChannels, 2, true));
        Export(d);
        // The log's order is channel by channel, with the sources inside: a_b_SOK, a_b_SOR,
        // 1_2_SOK and so on.
        QStringList expected;
        for (const char *channel : {"a_b", "1_2", "OS"})
            for (const char *source : {"SOK", "SOR"})
                expected << QStringLiteral("Exported: ") +
                                QDir(Out()).filePath(QStringLiteral("exam_%1_%2.csv").arg(channel, source));
        EXPECT_EQ(d.mmLog->toPlainText().split('\n'), expected);
    }));
    // Three channels times two sources; a file for the unchecked FOK would make the number larger.
    EXPECT_EQ(QDir(Out()).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(Ini().ReadString("Export", "Directory", ""), Out());
    for (int c = 1; c <= 3; ++c)
        for (const char *source : {"SOK", "SOR"}) {
            const QString file = QDir(Out()).filePath(
                QStringLiteral("exam_%1_%2.csv").arg(QStringList{"a_b", "1_2", "OS"}[c - 1], source));
            const QStringList lines = Lines(file);
            // Guards the fixed indexes below, which count from 0: lines[13] is the fourteenth
            // line.
            ASSERT_GT(lines.size(), 14) << file.toStdString();
            const QStringList derivation = lines[10].split(',');
            EXPECT_EQ(derivation[1], names[c - 1]);
            // The product is formed in float and then widened, as the setting was stored. The
            // double 1e-5 differs from the float in its later digits and could print differently.
            EXPECT_EQ(derivation[8], FloatToStr(double(float(c) * 1e-5f)));
            EXPECT_EQ(derivation[9], QString::number(c));
            EXPECT_EQ(derivation[10], QString::number(100 * c));
            EXPECT_TRUE(lines[13].startsWith(QStringLiteral("Analysis,%1,").arg(source))) << lines[13].toStdString();
        }
}

// The dartboard's 61 segments export as 60, in the value lines, the masks and the curves.
TEST_F(ScanCsvExport, DartboardRecordsExportSixtySegments)
{
    ASSERT_NO_FATAL_FAILURE(Take(AnalysisFixture::Record(0x1101, 1, 15, 256)));
    ASSERT_TRUE(RunDialog([&](TfmExpScan &d) { Export(d); }));
    const QStringList lines = Lines(QDir(Out()).filePath(QStringLiteral("exam_C1_FOK.csv")));
    // The dartboard's device word names no device.
    EXPECT_TRUE(
        lines[7].startsWith(QStringLiteral("Stimulation,,%1,60,").arg(form->Data().RawData().GetModeRecord().Name)))
        << lines[7].toStdString();
    // With a regular expression indexOf wants the whole line to match, hence the trailing ".*". It
    // returns -1 when nothing matches, which the assertion catches.
    const int heading = int(lines.indexOf(QRegularExpression(QStringLiteral("^,Area \\[deg\\^2\\].*"))));
    ASSERT_GT(heading, 0);
    const int first = int(lines.indexOf(QRegularExpression(QStringLiteral("^Segment 1,.*"))));
    // At least one line must lie between heading and first segment, or the loop would check
    // nothing.
    ASSERT_GT(first, heading + 1);
    for (int g = heading + 1; g < first; ++g) {
        // Each line ends with a separator, so the last cell is empty and the mask is the one
        // before it: 1 apostrophe + 60 signs = 61 characters.
        const QStringList cells = lines[g].split(',');
        // The mask's 60 signs, after the apostrophe that keeps a spreadsheet from taking them
        // for a formula.
        EXPECT_TRUE(cells[cells.size() - 2].startsWith(QLatin1Char('\''))) << lines[g].toStdString();
        EXPECT_EQ(cells[cells.size() - 2].size(), 61) << lines[g].toStdString();
        EXPECT_EQ(cells.last(), QString());
    }
    // Segment 1 stands at first, so segment 60 is at first + 59. The line after it must be empty;
    // a 61st segment would stand there.
    EXPECT_TRUE(lines[first + 59].startsWith("Segment 60,"));
    EXPECT_TRUE(lines[first + 60].isEmpty());
    const int curves = int(lines.indexOf("Segment Curves, Col: Segment, Row: Curve Point [V]"));
    ASSERT_GT(curves, 0);
    const QStringList columns = lines[curves + 1].split(',');
    ASSERT_EQ(columns.size(), 62); // "Point", 60 columns, the last separator
    EXPECT_EQ(columns[60], "S60");
    // The title is at index curves and the column heads follow it; then comes one line per curve
    // point and nothing more.
    EXPECT_EQ(lines.size(), curves + 2 + form->Data().RawData().GetPlotLen());
}

// A segment of area 0 gives its plain P1 amplitude in both outputs, never a division by 0.
TEST_F(ScanCsvExport, AZeroAreaDividesTheAmplitudeByNothing)
{
    for (bool normalised : {true, false}) {
        SCOPED_TRACE(normalised);
        Ini().WriteInteger("Presets", "NormalizedStartMode", normalised ? 0 : 1);
        form.reset();
        ASSERT_NO_FATAL_FAILURE(Take(AnalysisFixture::Record(0x1101)));
        ASSERT_EQ(form->Data().GetNormalized(), normalised);
        // Only segment 5 of channel 1 loses its area; its line is found at first + 4.
        form->Data().SetCombValue(1, 5, 0);
        ASSERT_TRUE(RunDialog([&](TfmExpScan &d) { Export(d); }));
        const QStringList lines = Lines(QDir(Out()).filePath(QStringLiteral("exam_C1_FOK.csv")));
        const int first = int(lines.indexOf(QRegularExpression(QStringLiteral("^Segment 1,.*"))));
        ASSERT_GT(first, 0);
        const QStringList segment5 = lines[first + 4].split(',');
        EXPECT_EQ(segment5[1], "0.00E+00");
        // The normalised output is scaled to nV and the plain one to µV: 2e-6 V would read
        // 2.00E+03 in the first and 2.00E+00 in the second.
        const double p1 = form->Data().GetCombWaveValue(1, 5, 2) * (normalised ? 1e9 : 1e6);
        EXPECT_EQ(segment5[6], FloatToStrF(p1, TFloatFormat::ffExponent, 3, 2));
    }
}

// The stored 9 is not accepted and the box starts at 3. Two steps down give 5, which is in the
// settings before anything is exported. In the file 5 digits mean one before the point and four
// after it.
TEST_F(ScanCsvExport, DigitsOutsideTheirRangeReadAsThreeAndAChoiceIsStored)
{
    Ini().WriteInteger("Export", "Digits", 9);
    ASSERT_NO_FATAL_FAILURE(Take(GoldenRecord()));
    ASSERT_TRUE(RunDialog([&](TfmExpScan &d) {
        EXPECT_EQ(d.cbDigits->currentText(), "3");
        d.cbDigits->setFocus();
        QTest::keyClick(d.cbDigits, Qt::Key_Down);
        QTest::keyClick(d.cbDigits, Qt::Key_Down);
        EXPECT_EQ(d.cbDigits->currentText(), "5");
        EXPECT_EQ(Ini().ReadInteger("Export", "Digits", 0), 5);
        Export(d);
    }));
    const QStringList lines = Lines(QDir(Out()).filePath(QStringLiteral("exam_OD_FOK.csv")));
    EXPECT_TRUE(lines[16].contains(QRegularExpression(QStringLiteral("^Sum,\\d\\.\\d{4}E\\+\\d\\d,"))))
        << lines[16].toStdString();
}

// A file that cannot be made is logged and shown, and the next follows; a study mode without
// normals writes no z-scores.
TEST_F(ScanCsvExport, AFileThatCannotBeMadeLetsTheOthersFollow)
{
    UseSwitches(1);
    ASSERT_NO_FATAL_FAILURE(Take(AnalysisFixture::Record(0x1101, 0b11)));
    ASSERT_EQ(form->NormalReferenceMode, 0);
    // A folder bearing the file's name keeps the file from being created, without relying on
    // access rights.
    const QString blocked = QDir(Out()).filePath(QStringLiteral("exam_C1_FOK.csv"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    ASSERT_TRUE(RunDialog([&](TfmExpScan &d) {
        ASSERT_NO_FATAL_FAILURE(Check(d.clbChannels, 1, true));
        Export(d);
        const QString written = QDir(Out()).filePath(QStringLiteral("exam_C2_FOK.csv"));
        EXPECT_EQ(d.mmLog->toPlainText().split('\n'),
                  (QStringList{QStringLiteral("Exp failed: ") + blocked, QStringLiteral("Exported: ") + written}));
    }));
    ASSERT_EQ(messages->Requests().size(), 1);
    EXPECT_EQ(messages->Requests()[0].Type, TMsgDlgType::mtError);
    // The wording of the error is not fixed here, only that there is one.
    EXPECT_FALSE(messages->Texts()[0].isEmpty());
    const QStringList lines = Lines(QDir(Out()).filePath(QStringLiteral("exam_C2_FOK.csv")));
    ASSERT_GT(lines.size(), 16);
    EXPECT_FALSE(lines[15].contains("Z-Score"));
    EXPECT_TRUE(lines[15].endsWith(",Members"));
    EXPECT_TRUE(lines[17].startsWith("Ring 1,")) << lines[17].toStdString();
    // 11 commas make 12 cells, the line's length without z-score columns.
    EXPECT_EQ(lines[17].count(','), 11);
}

TEST_F(ScanCsvExport, TheDialogIsLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(Take(AnalysisFixture::Record(0x1201, 0b11)));
    ASSERT_TRUE(RunDialog([&](TfmExpScan &d) { ExpectLaidOut(d); }));
}

// A line that does not reach the file ends the export with the error; the record keeps its kind
// and data source.
TEST_F(ScanCsvExport, AWriteErrorRaisesAndTheRecordKeepsItsKindAndSource)
{
    class TFailingDevice : public QBuffer
    {
    public:
        explicit TFailingDevice(qint64 Limit) : m_limit(Limit) {}

    protected:
        qint64 writeData(const char *Data, qint64 Size) override
        {
            // Refuses a write that would pass the limit as a whole, without storing part of it:
            // with limit 10, a first line of 11 bytes fails at once.
            if (pos() + Size > m_limit) return -1;
            return QBuffer::writeData(Data, Size);
        }

    private:
        qint64 m_limit;
    };
    auto data = AnalysisFixture::Record(0x1201, 1);
    data->CurrentChannel = 1;
    // Source 2 and kind 3 are set beforehand and expected again after each throw, so the writer
    // has to put them back on the error path too.
    data->SelectDataSource(2);
    data->SetAnalyseKind(3);
    TScanDataExportRecord record(*data);
    // The small limit stops the export at its start, the larger one after up to 2000 bytes. Both
    // rounds use the same record, so the second begins from what the first left behind.
    for (qint64 limit : {qint64(10), qint64(2000)}) {
        TFailingDevice device(limit);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        TScanCsvWriter writer(record, {});
        EXPECT_THROW(writer.Write(device, 0, 1), EInOutError) << limit;
        EXPECT_EQ(data->GetDataSource(), 2);
        EXPECT_EQ(data->GetAnalyseKind(), 3);
    }
}

// The z-scores of a channel compare with that channel's normals, whichever channel the window
// shows.
TEST_F(ScanCsvExport, ZScoresUseTheExportedChannelsNormals)
{
    UseSwitches(1);
    // Starts without normalisation, so that amplitudes are compared in µV.
    Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
    normtest::TNormRow row;
    row.Res = 61;
    row.StimType = 0x1101;
    row.StimDev = 0;
    // The two channels differ only in their mean, 1 µV for OD and 3 µV for OS, which tells in the
    // file whose normals were used.
    for (auto [eye, mean] : {std::pair{"OD", 1e-6}, std::pair{"OS", 3e-6}})
        for (int type : {1, 11}) {
            row.Channel = QString::fromLatin1(eye);
            row.ValType = type;
            // For OS this gives a mean of 3 µV and a deviation of 3 / 4 = 0.75 µV, the two numbers
            // expected in the file below.
            const float values[4] = {float(mean), float(mean / 2), float(mean * 2), float(mean / 4)};
            for (int k = 1; k <= 4; ++k) {
                row.ValDef = k;
                row.Data.assign(61, values[k - 1]);
                AddRow(row);
            }
        }
    auto data = AnalysisFixture::Record(0x1101, 0b11);
    data->RawData().SetChannelName(1, QStringLiteral("OD"));
    data->RawData().SetChannelName(2, QStringLiteral("OS"));
    ASSERT_NO_FATAL_FAILURE(Take(std::move(data)));
    ASSERT_EQ(form->GetCurrentChannel(), 1);
    ASSERT_EQ(form->NormalReferenceMode, 1);
    ASSERT_TRUE(RunDialog([&](TfmExpScan &d) {
        // Channel 2 is checked before channel 1 is unchecked. The other way round the list would
        // be left without a checked item and would check the first again, and Check would fail.
        ASSERT_NO_FATAL_FAILURE(Check(d.clbChannels, 1, true));
        ASSERT_NO_FATAL_FAILURE(Check(d.clbChannels, 0, false));
        Export(d);
    }));
    const QStringList lines = Lines(QDir(Out()).filePath(QStringLiteral("exam_OS_FOK.csv")));
    const int first = int(lines.indexOf(QRegularExpression(QStringLiteral("^Segment 1,.*"))));
    ASSERT_GT(first, 0);
    const QStringList cells = lines[first].split(',');
    ASSERT_EQ(cells.size(), 17);
    // With the normals of OD, the channel the window shows, this cell would read 1.00E+00.
    EXPECT_EQ(cells[13], "3.00E+00"); // Mean AmplP1 in µV
    EXPECT_EQ(cells[15], "7.50E-01"); // SDev AmplP1
    // The window shows its channel again.
    EXPECT_EQ(form->GetCurrentChannel(), 1);
    EXPECT_EQ(form->cbChanSelect->currentText(), "1");
}

} // namespace
