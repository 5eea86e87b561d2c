/*
 * Exports the used slots of a hand-filled step through the offline averaging window and checks the
 * CSV and XML files, their names and folder, and the questions asked on the way. A typical test
 * writes the program ini first, then builds the step and the window, queues answers in a
 * TRecordingResponder and only then clicks; the responder also keeps the message texts. The ini
 * text decides format and folder, so it has to be in place before the export asks for them. File
 * contents are read back from disk and compared with literal text.
 */
#include "offline_fixture.h"

#include "common/convert/si_text.h"
#include "common/files/path_names.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {
constexpr int kOffl = 2;

// Three used slots of five samples over 4 ms (1 ms apart) in step 1, channel 1; the window
// leaves slot 2 out of its average, which the exports do not mind.
class OfflineExportTest : public OfflineFixture
{
protected:
    void SetUp() override
    {
        OfflineFixture::SetUp();
        Record().ShortName = QStringLiteral("ERG1");
    }

    QString ExportDir() const { return BaseFile(QStringLiteral("Exports")); }

    void UseExportIni(const char *Mode)
    {
        QByteArray text = "[OfflineAvg]\nExportDir=" + ExportDir().toUtf8() + "\n";
        if (Mode) text += QByteArray("ExportMode=") + Mode + "\n";
        UseProgIni(text);
    }

    // Four slots are made and three filled, so exports must report 3 curves. The sample distance
    // is 0.004 s / (5 - 1) = 1 ms. The values cover sign, zero and several exponents; 12345 lies
    // halfway between two four-digit results and is expected to round up to 1.235E+0004.
    TTestSet &KnownStep()
    {
        TTestSet &step = SlotStep(kOffl, 4, 5, 0.004f);
        const float values[3][5] = {
            {0.001953f, -0.5f, 0, 1e-6f, 2}, {-2.5e-5f, 1.25e-7f, 3, -4, 12345}, {1, 0.1f, 0.01f, 0.001f, 1e-4f}};
        TStepChannel &channel = *step.Channel(1);
        for (int k = 0; k < 3; ++k) {
            channel.SlotCounts[size_t(k)] = 1;
            std::copy(values[k], values[k] + 5, channel.SlotBuffers[size_t(k)].begin());
        }
        return step;
    }

    TfmOfflAvg &KnownWindow(TTestSet &Step)
    {
        TfmOfflAvg &form = Window(Step);
        SetCheck(form, 1, false);
        return form;
    }

    // Accepts LF and CRLF endings alike. A closing line break yields one empty last entry, which
    // the caller has to drop.
    static QStringList FileLines(const QString &Path)
    {
        QFile file(Path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Path.toStdString();
        return QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
    }

    static QByteArray FileBytes(const QString &Path)
    {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // QFile creates the file but no folders, so the export folder must exist by now. A failed
    // ASSERT returns from this helper only.
    static void WriteFile(const QString &Path, const QByteArray &Bytes)
    {
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
};

struct TCsvCase
{
    const char *SysIni;
    QStringList Lines; // "\u00ED" and the stimulus text are added by the test
};

TEST_F(OfflineExportTest, CsvHoldsEveryUsedSlotInTheConfiguredForm)
{
    // Data lines go by sample, with one column per slot and a separator at the end. The second
    // case changes both characters together, since a decimal comma could not be told from a comma
    // between fields.
    const TCsvCase cases[] = {
        {"",
         {QStringLiteral("Samples,5,Curves ,3,SampleDist,1.000E-0003,St\u00EDmulus,"),
          QStringLiteral("Point,Curve_1,Curve_2,Curve_3,"), QStringLiteral("1,1.953E-0003,-2.500E-0005,1.000E+0000,"),
          QStringLiteral("2,-5.000E-0001,1.250E-0007,1.000E-0001,"),
          QStringLiteral("3,0.000E+0000,3.000E+0000,1.000E-0002,"),
          QStringLiteral("4,1.000E-0006,-4.000E+0000,1.000E-0003,"),
          QStringLiteral("5,2.000E+0000,1.235E+0004,1.000E-0004,"), QStringLiteral("END OF FILE")}},
        {"[CSVExport]\nSeparator=;\nDecimalSep=,\n",
         {QStringLiteral("Samples;5;Curves ;3;SampleDist;1,000E-0003;St\u00EDmulus;"),
          QStringLiteral("Point;Curve_1;Curve_2;Curve_3;"), QStringLiteral("1;1,953E-0003;-2,500E-0005;1,000E+0000;"),
          QStringLiteral("2;-5,000E-0001;1,250E-0007;1,000E-0001;"),
          QStringLiteral("3;0,000E+0000;3,000E+0000;1,000E-0002;"),
          QStringLiteral("4;1,000E-0006;-4,000E+0000;1,000E-0003;"),
          QStringLiteral("5;2,000E+0000;1,235E+0004;1,000E-0004;"), QStringLiteral("END OF FILE")}},
    };
    for (const TCsvCase &c : cases) {
        SCOPED_TRACE(c.SysIni);
        UseSysIni(c.SysIni);
        UseExportIni("CSV");
        // Each pass builds a new step, and with it a new file name, so no overwrite question comes
        // up and one mrOk is enough.
        TTestSet &step = KnownStep();
        TfmOfflAvg &form = KnownWindow(step);
        const TRecordingResponder responder({mrOk});
        form.btnExp->click();
        const QString path =
            ExportDir() + QStringLiteral("/ERG1_s") + QString::number(step.StepNo) + QStringLiteral("_c1.csv");
        EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("File exported: ") + path});
        QStringList expected = c.Lines;
        expected[0] += step.GetStimulusDescription();
        QStringList lines = FileLines(path);
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        EXPECT_EQ(lines, expected);
        // The process keeps its own decimal separator once the file is closed.
        EXPECT_EQ(FloatToExpStr(4, 0.5f), QStringLiteral("5.000E-0001"));
        // Looks at the raw bytes, as FileLines has already decoded the text: C3 AD is the UTF-8
        // form of U+00ED. The escape ends before the m because that is no hex digit.
        EXPECT_TRUE(FileBytes(path).contains("St\xC3\xADmulus"));
    }
}

TEST_F(OfflineExportTest, XmlHoldsControlsAndEverySampleInOrder)
{
    UseExportIni("XML");
    TTestSet &step = KnownStep();
    TfmOfflAvg &form = KnownWindow(step);
    const QString path = form.GetExportFileName();
    ASSERT_TRUE(form.WriteXmlExport(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList comments;
    QStringList elements; // path/name=text of every leaf, in document order
    // Names of the elements now open, outermost first; joined at an end tag they give the path, as
    // in offline_resp/Data/Curve_1/P1=1.953E-0003.
    QStringList open;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument:
            EXPECT_EQ(xml.documentVersion(), QStringLiteral("1.0"));
            EXPECT_EQ(xml.documentEncoding().toString().toLower(), QStringLiteral("utf-8"));
            break;
        case QXmlStreamReader::Comment: comments << xml.text().toString(); break;
        case QXmlStreamReader::StartElement:
            open << xml.name().toString();
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace()) text = xml.text().toString();
            break;
        case QXmlStreamReader::EndElement:
            // Parents log nothing: text is empty again once a child has closed, so the end tags of
            // Curve_1, Data and the root add no entry.
            if (!text.isEmpty()) elements << open.join(QLatin1Char('/')) + QLatin1Char('=') + text;
            text.clear();
            open.removeLast();
            break;
        default: break;
        }
    }
    // The loop also ends at a parse error, so a broken file has to be told apart from a complete
    // one here.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(comments, QStringList{QStringLiteral("Ostrel, DAVIdidi Offline responses export")});
    QStringList expected{
        QStringLiteral("offline_resp/Controls/Step=%1").arg(step.StepNo),
        QStringLiteral("offline_resp/Controls/Channel=1"),
        QStringLiteral("offline_resp/Controls/Samples=5"),
        QStringLiteral("offline_resp/Controls/Curves=3"),
        QStringLiteral("offline_resp/Controls/SampleDist=1.000E-0003"),
        QStringLiteral("offline_resp/Controls/Stimulus=") + step.GetStimulusDescription(),
    };
    const char *const samples[3][5] = {{"1.953E-0003", "-5.000E-0001", "0.000E+0000", "1.000E-0006", "2.000E+0000"},
                                       {"-2.500E-0005", "1.250E-0007", "3.000E+0000", "-4.000E+0000", "1.235E+0004"},
                                       {"1.000E+0000", "1.000E-0001", "1.000E-0002", "1.000E-0003", "1.000E-0004"}};
    for (int k = 1; k <= 3; ++k)
        for (int i = 1; i <= 5; ++i)
            expected << QStringLiteral("offline_resp/Data/Curve_%1/P%2=%3")
                            .arg(k)
                            .arg(i)
                            .arg(QLatin1String(samples[k - 1][i - 1]));
    EXPECT_EQ(elements, expected);
}

TEST_F(OfflineExportTest, ExportModeIsComparedExactly)
{
    // The comparison is case-sensitive: "csv" isn't taken as CSV and falls through to XML, while a
    // missing key gives CSV.
    const std::pair<const char *, const char *> cases[] = {
        {"CSV", ".csv"}, {"csv", ".xml"}, {"XML", ".xml"}, {nullptr, ".csv"}};
    for (const auto &[mode, suffix] : cases) {
        UseExportIni(mode);
        TTestSet &step = KnownStep();
        TfmOfflAvg &form = Window(step);
        EXPECT_TRUE(form.GetExportFileName().endsWith(QLatin1String(suffix))) << (mode ? mode : "(none)");
    }
}

TEST_F(OfflineExportTest, SecondExportAsksWithTheFileNameAndAllSilencesTheRest)
{
    UseExportIni("XML");
    TTestSet &step = KnownStep();
    TfmOfflAvg &form = KnownWindow(step);
    const QString path = form.GetExportFileName();
    const QString question = QFileInfo(path).fileName() + QStringLiteral(": File exists - overwrite?");
    WriteFile(path, "old");
    {
        // One answer is queued and one request expected: after No the export stops, with no
        // closing message and the old bytes kept. The block ends this responder before the next
        // one starts.
        const TRecordingResponder responder({mrNo});
        form.btnExp->click();
        ASSERT_EQ(responder.Requests().size(), 1);
        EXPECT_EQ(responder.Requests()[0].Text, question);
        EXPECT_EQ(responder.Requests()[0].Buttons, unsigned(mbYes | mbNo | mbAll));
        EXPECT_EQ(FileBytes(path), QByteArray("old"));
    }
    {
        const TRecordingResponder responder({mrAll, mrOk});
        form.btnExp->click();
        EXPECT_EQ(responder.Texts(), (QStringList{question, QStringLiteral("File exported: ") + path}));
        EXPECT_TRUE(FileBytes(path).startsWith("<?xml"));
    }
    // The old content is put back to prove that the file really is rewritten. The question must
    // not return, because the form keeps the All answer from the previous click.
    WriteFile(path, "old");
    const TRecordingResponder responder({mrOk});
    form.btnExp->click();
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("File exported: ") + path});
    EXPECT_TRUE(FileBytes(path).startsWith("<?xml"));
}

TEST_F(OfflineExportTest, CsvWritersOwnQuestionAnsweredNoKeepsTheFile)
{
    UseExportIni("CSV");
    TTestSet &step = KnownStep();
    TfmOfflAvg &form = KnownWindow(step);
    const QString path = form.GetExportFileName();
    WriteFile(path, "old");
    // Two questions come in turn, first the form's with the file name, then the CSV writer's own.
    // Yes to the first doesn't bind the second: No there keeps the file, and no "File exported"
    // message follows.
    const TRecordingResponder responder({mrYes, mrNo});
    form.btnExp->click();
    EXPECT_EQ(responder.Texts(), (QStringList{QFileInfo(path).fileName() + QStringLiteral(": File exists - overwrite?"),
                                              QStringLiteral("File already exists - overwrite?")}));
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
}

TEST_F(OfflineExportTest, ExportAllWalksTheGroupAndReselectsTheRememberedCurve)
{
    UseExportIni("XML");
    TTestSet &first = KnownStep();
    TTestSet &empty = SlotStep(kOffl, 2, 5, 0.004f);
    TTestSet &third = KnownStep();
    // A sweep gives a curve an average, and exporting all skips curves without one; the step
    // between these two is left without for that reason.
    for (TTestSet *step : {&first, &third})
        step->AddSweep(1, step->Channel(1)->SlotBuffers[0].data());
    ASSERT_FALSE(empty.HasAverages());
    // The program's own first step is curve 1 of the group and holds no averages either.
    FakeCurveSelector selector(Record().GetGroupCurveCount(), Record().FindCurveNo(&first, 1) - 1);
    // Four curves: the program's own first step, then first, empty and third. Selector entries
    // count from 0 and curve numbers from 1, so curve 2 is entry 1.
    ASSERT_EQ(selector.Count(), 4);
    ASSERT_EQ(selector.ItemIndex(), 1);
    TfmOfflAvg &form = Window(first, 1, &selector);
    SetCheck(form, 1, false);
    // Gives the last check its meaning: slot 2 is out now and comes back only because reselecting
    // the curve initialises the window anew.
    ASSERT_FALSE(form.IsIncluded(2));

    const TRecordingResponder responder({mrOk});
    form.btnExpAll->click();
    const QString name1 = QStringLiteral("ERG1_s%1_c1.xml").arg(first.StepNo);
    const QString name3 = QStringLiteral("ERG1_s%1_c1.xml").arg(third.StepNo);
    EXPECT_EQ(responder.Texts(),
              QStringList{QStringLiteral("2 file(s) exported to ") + ExportDir() + QStringLiteral(".\n\r") + name1 +
                          QStringLiteral("\n\r") + name3 + QStringLiteral("\n\r")});
    EXPECT_EQ(form.ExportCount(), 2);
    // Each of the four entries is selected in turn, those without averages too, and then entry 1,
    // where the run began.
    EXPECT_EQ(selector.Selections, (std::vector<int>{0, 1, 2, 3, 1}));
    EXPECT_TRUE(QFileInfo::exists(ExportDir() + QLatin1Char('/') + name3));
    EXPECT_FALSE(QFileInfo::exists(ExportDir() + QStringLiteral("/ERG1_s%1_c1.xml").arg(empty.StepNo)));
    EXPECT_EQ(form.Step(), &first);
    EXPECT_TRUE(form.IsIncluded(2));
}

struct TNameCase
{
    QString ShortName;
    QString FileName; // empty: refused
};

TEST_F(OfflineExportTest, HostileShortNameStaysInsideTheExportFolder)
{
    UseExportIni("XML");
    // Slash, backslash and colon each become an underscore while dots stay, so "../../evil" turns
    // into ".._.._evil". A name of just "." or ".." holds nothing to replace and is refused with a
    // message.
    const TNameCase cases[] = {
        {QStringLiteral("../../evil"), QStringLiteral(".._.._evil")},
        {QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("."), QString()},
    };
    TTestSet &step = KnownStep();
    for (const TNameCase &c : cases) {
        SCOPED_TRACE(c.ShortName.toStdString());
        // Removes the files of the pass before, so that the listing below holds this pass's file
        // alone; the folder has to be created again for an export to succeed.
        QDir(ExportDir()).removeRecursively();
        Record().ShortName = c.ShortName;
        TfmOfflAvg &form = Window(step);
        const TRecordingResponder responder({mrOk});
        form.btnExp->click();
        // Hidden is needed because on Unix a name with a leading dot, such as the first case's,
        // isn't listed otherwise.
        const QStringList written = QDir(ExportDir()).entryList(QDir::Files | QDir::Hidden);
        if (c.FileName.isEmpty()) {
            EXPECT_TRUE(written.isEmpty());
            ASSERT_EQ(responder.Texts().size(), 1);
            EXPECT_TRUE(responder.Texts()[0].contains(QStringLiteral("short name")))
                << responder.Texts()[0].toStdString();
        } else {
            EXPECT_EQ(written, QStringList{c.FileName + QStringLiteral("_s%1_c1.xml").arg(step.StepNo)});
        }
        EXPECT_EQ(QDir(BaseFile(QString())).entryList(QStringList{QStringLiteral("*evil*")}), QStringList());
    }
}

TEST_F(OfflineExportTest, SettingsWriteModeAndAnExistingOrCreatedFolder)
{
    UseExportIni("CSV");
    TTestSet &step = KnownStep();
    TfmOfflAvg &form = Window(step);
    form.btnExportSetup->click();
    // isHidden reads the widget's own state; isVisible would be false for both panels, since the
    // window itself isn't shown.
    EXPECT_TRUE(form.Panel3->isHidden());
    EXPECT_FALSE(form.paExpSettings->isHidden());
    EXPECT_EQ(form.edExpDir->text(), ExportDir());
    EXPECT_EQ(form.rgExpModeButtons->checkedId(), 0);
    form.rgExpModeButtons->button(1)->click();
    EXPECT_EQ(GeneralData().ProgIni->ReadString(QStringLiteral("OfflineAvg"), QStringLiteral("ExportMode"), QString()),
              QStringLiteral("XML"));

    const QString refused = BaseFile(QStringLiteral("refused/deep"));
    const QString created = BaseFile(QStringLiteral("created/deep"));
    {
        const TRecordingResponder responder({mrNo});
        form.edExpDir->setText(refused);
        // setText doesn't emit editingFinished, so the signal is sent by hand to stand for the
        // operator leaving the field.
        emit form.edExpDir->editingFinished();
        EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("Directory not found. Shall it be created?")});
    }
    EXPECT_FALSE(QFileInfo::exists(refused));
    // A refused path must not be kept: the export folder is still the one from the ini.
    EXPECT_EQ(form.GetExportDir(), ExportDir());
    {
        const TRecordingResponder responder({mrYes});
        form.edExpDir->setText(created);
        emit form.edExpDir->editingFinished();
    }
    EXPECT_TRUE(QFileInfo(created).isDir());
    EXPECT_EQ(form.GetExportDir(), created);
    form.Button2->click();
    EXPECT_FALSE(form.Panel3->isHidden());
    EXPECT_TRUE(form.paExpSettings->isHidden());
}
} // namespace
