/*
 * Builds a small examination in memory and runs the CSV export on it, giving back the bytes or the
 * lines of the file. Each call of AddExamStep adds one group with one step, so a test with several
 * calls gets as many groups. Export works on the record and on Mode as they stand at the call, and
 * a test changes both beforehand. The number and date formats belong to the whole program, so
 * SetUp fixes them and a member puts them back.
 */
#pragma once

#include "print_fixture.h"

#include "common/ini/ext_inifile.h"
#include "common/testkit/scripted_choosers.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/format_settings_restorer.h"
#include "platform/ui/message_dialogs.h"

#include <QFile>

// The small examination of the export tests: one group "Scotopic" of one step "Flash dark"
// on the external stimulator (AEP stimulus code), channels 1 "OD" and 2 "OS", five samples
// 10 ms apart, two points (a: minimum up to 20 ms, b: maximum from 10 ms), one value (b - a)
// and markers placed; the analysis page gives a normal-value and a control-data table.
class ExportFixture : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // A reference to the program's own settings, not a copy. Without fixed values the expected
        // texts would depend on the machine's locale.
        TFormatSettings &settings = FormatSettings();
        settings.DecimalSeparator = QLatin1Char('.');
        settings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
        TPortData &record = Record();
        record.Clinic = QStringLiteral("Eye Clinic");
        record.Address = QStringLiteral("Main Street 1");
        record.Operator = QStringLiteral("Dr Who");
        // The first row of each grid holds the column titles, the second the data.
        m_source.Grids[TPrintGrid::sgNormalData] = {{QStringLiteral("Curve"), QStringLiteral("a [ms]")},
                                                    {QStringLiteral("1"), QStringLiteral("9.5 - 11")}};
        m_source.Grids[TPrintGrid::sgControls] = {
            {QStringLiteral("Curve"), QStringLiteral("Stimulus"), QStringLiteral("Amplifier")},
            {QStringLiteral("1"), QStringLiteral("AEP, Left"), QStringLiteral("OD 0.3-300Hz")}};
    }

    // A step of the examination's kind in a new group; Curves[c-1] is the raw average and
    // displayed curve of channel c, for the channels in Channels.
    TTestSet &AddExamStep(const QString &GroupName, const std::vector<int> &Channels,
                          const std::vector<std::vector<float>> &Curves, int Samples = 5, float PlotTime = 0.04f)
    {
        TPortData &record = Record();
        TEvalGrp *group = record.AddGroup(GroupName, -1);
        group->PrintNormVals = true;
        group->PrintParams = true;
        TTestSet &step = *record.AddStep(QStringLiteral("Flash"));
        step.ShortName = QStringLiteral("Flash");
        step.DescModifier = QStringLiteral("dark");
        step.SetStimDevice(1);
        step.SetStimCode(51);
        step.SetStimRate(2);
        // Goes through all channels, not just the wanted ones, so that none stays active from a
        // default.
        for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
            TAmplChannel &channel = step.AmplChannel[size_t(c - 1)];
            channel.Active = std::find(Channels.begin(), Channels.end(), c) != Channels.end();
            // Different ranges for channel 2 and the others, so mixed-up channels show in the
            // export.
            channel.Range = c == 2 ? 0.0002f : 0.5f;
            channel.HPass = 0.3f;
            channel.LPass = 300;
        }
        step.SetChannelName(1, QStringLiteral("OD"));
        step.SetChannelName(2, QStringLiteral("OS"));
        // The time runs from the first to the last sample: 0.04 s over 4 intervals gives the 10 ms
        // between five samples.
        step.SetPlotTime(PlotTime);
        step.SetSampleCount(Samples);
        step.SetNumPoints(2);
        step.SetNumValues(1);
        // Switches off whatever a new step brings along, so only the points and values set below
        // are exported.
        for (int p = 0; p < TTestSet::MaxPoints; ++p)
            step.Point[size_t(p)].Active = false;
        for (int v = 0; v < TTestSet::MaxValues; ++v)
            step.Value[size_t(v)].Active = false;
        step.Point[0] = TTestPoint{};
        step.Point[0].Active = true;
        step.Point[0].ID = QStringLiteral("a");
        step.Point[0].TMin = 0;
        step.Point[0].TMax = 20;
        // Op 0 searches the minimum and Op 1, used for the second point, the maximum.
        step.Point[0].Op = 0;
        step.Point[0].ShowInTable = true;
        step.Point[1] = TTestPoint{};
        step.Point[1].Active = true;
        step.Point[1].ID = QStringLiteral("b");
        step.Point[1].TMin = 10;
        step.Point[1].TMax = 40;
        step.Point[1].Op = 1;
        step.Point[1].ShowInTable = true;
        step.Value[0] = TTestValue{};
        step.Value[0].Active = true;
        step.Value[0].ID = QStringLiteral("Ampl");
        // Points are referred to by position, P1 and P2, not by their IDs a and b. For samples of
        // -2e-6 at a and 5e-6 at b the value is 7e-6.
        step.Value[0].P1Ref = QStringLiteral("P1");
        step.Value[0].P2Ref = QStringLiteral("P2");
        step.Value[0].VOp = 0;
        step.Value[0].Unit = QStringLiteral("V");
        step.BuildCurveList();
        // The group added above is the last one, and groups count from 1, so the count is its
        // number.
        EXPECT_TRUE(record.AssignStepToGroup(step.StepNo, record.GetGroupCount()));
        // Stops at the shorter list: channels without an entry in Curves stay active but get no
        // data, which is how a test makes an empty group.
        for (size_t k = 0; k < Channels.size() && k < Curves.size(); ++k)
            SetCurve(step, Channels[k], Curves[k], 4);
        // Comes last, as the markers are searched in the curves within the time windows of the
        // points.
        step.AutoSetMarkers();
        return step;
    }

    // The examination of the golden files.
    TTestSet &GoldenExam()
    {
        TTestSet &step = AddExamStep(QStringLiteral("Scotopic"), {1, 2},
                                     {{1e-6f, -2e-6f, 5e-6f, 3e-6f, 0}, {-1e-6f, 4e-6f, -3e-6f, 2e-6f, 1e-6f}});
        // Rejected sweeps beside the 4 averaged ones, so that the two counts differ in the output.
        step.Channel(1)->RejectCount = 2;
        return step;
    }

    static void SetCurve(TTestSet &Step, int Channel, const std::vector<float> &Samples, int Sweeps)
    {
        TStepChannel &data = *Step.Channel(Channel);
        data.RawAverage = Samples;
        // Fits the curve to the step: a short one is filled up with zeros, a longer one cut off.
        data.RawAverage.resize(size_t(Step.SampleCount()));
        // Both curves start out the same; a test of filtered output replaces this one alone.
        data.Curve = data.RawAverage;
        data.SweepCount = Sweeps;
    }

    // The export as the print dialog runs it, into File; the file's bytes.
    QByteArray Export(bool Extended, TCsvExtendedOpts Options = ceoResults | ceoMarkers,
                      const QString &File = QStringLiteral("export.csv"))
    {
        // An old file of this name would otherwise be read back as the result if the export wrote
        // nothing.
        QFile::remove(Path(File));
        TPortPrint print;
        print.SetSource(&m_source);
        print.SetPortData(&Record());
        print.GroupSelected.assign(size_t(Record().GetGroupCount()), true);
        print.PrintMode = Mode;
        print.CsvExtendedMode = Extended;
        print.CsvExtendedOpts = Options;
        // Printing needs something to draw on, though only the file is looked at. The page of 380
        // by 280 leaves a margin of 10 on all sides.
        QImage canvas(400, 300, QImage::Format_RGB32);
        QPainter painter(&canvas);
        print.SetupPage(QRect(10, 10, 380, 280), nullptr, okA4Bitmap, false);
        print.SetCanvas(&painter);
        print.StartPrint();
        // The file has to be open before any output starts, as the plain form is written while the
        // page is printed.
        print.CreateCSVFile(Path(File));
        EXPECT_TRUE(print.CsvOpen);
        // While the file is open, the program's decimal sign is that of the export.
        EXPECT_EQ(FormatSettings().DecimalSeparator, print.CsvDecimalSep);
        // The extended form writes header and body itself; the plain form comes out of the normal
        // page printing.
        if (Extended) {
            print.WriteCSVHeader(QStringLiteral("Patient Steps Amplifier Groups"));
            print.WriteCsvBody();
        } else {
            print.PrintPage();
        }
        // Closed before it is read, so that nothing is left in a buffer.
        print.CloseCSVFile();
        // The painter ends before print does, so print must let go of it here.
        print.SetCanvas(nullptr);
        QFile file(Path(File));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The export's lines without their line ends.
    QStringList ExportLines(bool Extended, TCsvExtendedOpts Options = ceoResults | ceoMarkers)
    {
        QString text = QString::fromUtf8(Export(Extended, Options));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QStringList lines = text.split(QLatin1Char('\n'));
        // The line end of the last line leaves one empty entry, which would spoil a count of
        // lines. Empty lines further up stay.
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        return lines;
    }

    // Lines from the one starting with Title up to the next title line ("# ...").
    static QStringList Section(const QStringList &Lines, const QString &Title)
    {
        // Stays empty when no line starts with Title; the title line itself is not part of the
        // result.
        QStringList out;
        bool in = false;
        for (const QString &line : Lines) {
            // Tested before the end condition, since Title may itself begin with "# " and would
            // otherwise end its own section.
            if (line.startsWith(Title)) {
                in = true;
                continue;
            }
            if (in && line.startsWith(QLatin1String("# "))) break;
            if (in) out << line;
        }
        return out;
    }

    // The first member declared here and so the last one destroyed, after the others can no longer
    // use the formats.
    TFormatSettingsRestorer m_formats;
    TScriptedPrintSource m_source;
    TRecordingResponder m_boxes;
    // Read by Export on each call; a test that sets it affects all its later exports.
    uint8_t Mode = pmNormal;
};
