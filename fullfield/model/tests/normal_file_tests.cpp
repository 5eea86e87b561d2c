/*
 * Reads, looks up and writes tables of normal values in ini and CSV form. The files hold
 * microvolts and milliseconds, the record volts and seconds, so the tests check the conversion
 * both ways. A load replaces the table in the record, and lookups then choose an entry by key and
 * by the patient's sex and age. Most tests work on the one record of the fixture, so its table and
 * file name carry over from one load to the next within a test.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "common/ini/ini_file.h"
#include "common/log/debug_log.h"
#include "fullfield/model/record/eval_grp.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/format_settings_restorer.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Sends the log to the fixture's folder and sets a mask that lets the loader's messages through,
// since several tests count them.
class NormalFileTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        ResetDebugLog();
        SetLogBaseFolder(BaseFile(QString()));
        GeneralData().LogMask = 0x8000;
    }
    void TearDown() override
    {
        ResetDebugLog();
        SetLogBaseFolder(QString());
        ModelFixture::TearDown();
    }

    static QString DataFile(const char *Name) { return QStringLiteral(OSTREL_TEST_DATA_DIR "/") + QLatin1String(Name); }

    // Returns the path so that a call can stand inside LoadNormalFile. The file closes on return,
    // before the loader opens it.
    QString WriteFile(const QString &Path, const QByteArray &Text)
    {
        QFile file(Path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
        return Path;
    }

    // A patient of the sex whose age is Years today.
    void Patient(const char *Sex, int Years)
    {
        int y = 0, m = 0, d = 0;
        DecodeDate(Date(), y, m, d);
        Record().Patient.Sex = QLatin1String(Sex);
        // January 1 has been reached on whatever day the test runs, so the age is exactly Years.
        Record().Patient.BDate = EncodeDate(y - Years, 1, 1);
    }

    // Entry 2 reads K2,d,1,2,3,4,5,6,0,0, with the sex left empty. The numbered keys show which
    // entries a load kept.
    static QByteArray CsvOf(int Entries)
    {
        QByteArray text =
            "Key,Description,VMin [uV],VMax [uV],VMean [uV],TMin [ms],TMax [ms],TMean [ms],AgeMin,AgeMax,Sex\n";
        for (int n = 1; n <= Entries; ++n)
            text += "K" + QByteArray::number(n) + ",d,1,2,3,4,5,6,0,0,\n";
        return text;
    }
};

} // namespace

TEST_F(NormalFileTest, IniEntriesAreReadInTheirUnits)
{
    TPortData &record = Record();
    // The blanks around the path must be trimmed, as the stored file name below shows.
    record.LoadNormalFile(QStringLiteral("  ") + DataFile("sample_normals.ini") + QStringLiteral(" "));
    EXPECT_EQ(record.NormalFile, DataFile("sample_normals.ini"));
    ASSERT_EQ(record.NormalCount, 3) << "the section without key is skipped";
    const TNormal &men = record.Normals[0];
    EXPECT_EQ(men.Key, QStringLiteral("P50"));
    EXPECT_EQ(men.Desc, QStringLiteral("P50 amplitude men"));
    // The file gives microvolts and milliseconds: 1,5 becomes 1.5e-6 V, and 55.5 becomes 0.0555 s.
    EXPECT_FLOAT_EQ(men.VMin, 1.5e-6f) << "a decimal comma";
    EXPECT_FLOAT_EQ(men.VMax, 6.5e-6f);
    EXPECT_FLOAT_EQ(men.TMax, 55.5e-3f);
    EXPECT_EQ(men.Sex, QStringLiteral("M")) << "male as the writer writes it";
    EXPECT_EQ(record.Normals[1].Sex, QString());
    EXPECT_EQ(record.Normals[1].AgeMin, 20);
    const TNormal &children = record.Normals[2];
    EXPECT_EQ(children.Key, QStringLiteral("N95"));
    EXPECT_FLOAT_EQ(children.VMin, 0) << "no number";
    EXPECT_EQ(children.AgeMax, 12);
    EXPECT_EQ(DebugLog().filter(QStringLiteral("load normal: ") + DataFile("sample_normals.ini")).size(), 1);
    EXPECT_EQ(DebugLog().filter(QStringLiteral("Normal file loaded")).size(), 1);
}

// The first P50 entry is for men, so a woman gets the second, which names no sex. That one is
// expected at the age of 5 too, although its AgeMin is 20. For N95 the upper age 12 is included
// and 13 is not, and the lower-case key p50 finds nothing.
TEST_F(NormalFileTest, EntriesApplyBySexAndAge)
{
    TPortData &record = Record();
    record.LoadNormalFile(DataFile("sample_normals.ini"));
    struct TCase
    {
        const char *Key;
        const char *Sex;
        int Age;
        const char *Desc; // nullptr: no entry
    };
    const TCase cases[] = {
        {"P50", "M", 40, "P50 amplitude men"},
        {"P50", "F", 40, "P50 amplitude"},
        {"P50", "F", 5, "P50 amplitude"},
        {"N95", "F", 3, "N95 children"},
        {"N95", "F", 12, "N95 children"},
        {"N95", "F", 13, nullptr},
        {"N95", "M", 5, nullptr},
        {"p50", "M", 40, nullptr},
    };
    for (const TCase &c : cases) {
        Patient(c.Sex, c.Age);
        TNormal entry;
        const bool found = record.FindNormal(QLatin1String(c.Key), entry);
        EXPECT_EQ(found, c.Desc != nullptr) << c.Key << " " << c.Sex << " " << c.Age;
        // The description is compared only if an entry was both found and expected; the check
        // above has already reported a mismatch.
        if (found && c.Desc) {
            EXPECT_EQ(entry.Desc, QLatin1String(c.Desc)) << c.Key << " " << c.Sex << " " << c.Age;
        }
    }
}

TEST_F(NormalFileTest, BareNamesAreFoundBesideTheProgramThenInNormals)
{
    TPortData &record = Record();
    record.ProgramDir = BaseFile(QString());
    // Written as Beside.INI but asked for as beside.ini: the search ignores case, and NormalFile
    // takes the spelling on disk.
    WriteFile(BaseFile(QStringLiteral("Beside.INI")), "[Normal1]\nKey=B\n");
    record.LoadNormalFile(QStringLiteral("beside.ini"));
    EXPECT_EQ(record.NormalFile, BaseFile(QStringLiteral("Beside.INI")));
    EXPECT_EQ(record.NormalCount, 1);

    const QString normals = TPortData::NormalsDir();
    // The shared folder lies outside the fixture's own, so the test remembers whether it made it.
    // It removes its file in any case and the folder only if it was made here.
    const bool made = !QFileInfo::exists(normals);
    ASSERT_TRUE(QDir().mkpath(normals));
    const QString shared = WriteFile(normals + QStringLiteral("ffmodel_test_shared.csv"), CsvOf(2));
    // The folder in the Windows path is dropped, and the bare name is then found in the normals
    // folder.
    record.LoadNormalFile(QStringLiteral("C:\\Normals\\ffmodel_test_shared.csv"));
    EXPECT_EQ(record.NormalFile, shared);
    EXPECT_EQ(record.NormalCount, 2);
    QFile::remove(shared);
    if (made) QDir().rmdir(normals);

    // A missing file still empties the table, which held two entries from the load before.
    record.LoadNormalFile(QStringLiteral("absent.ini"));
    EXPECT_EQ(record.NormalCount, 0);
    EXPECT_EQ(
        DebugLog().filter(QStringLiteral("Normal file not found: ") + normals + QStringLiteral("absent.ini")).size(),
        1);
    record.LoadNormalFile(QString());
    EXPECT_EQ(record.NormalFile, QString());
}

// The first 63 of 70 entries are kept in file order, so the last, at index 62, is K63. The later
// loads replace the table and do not add to it.
TEST_F(NormalFileTest, CsvFilesHoldAtMostSixtyThreeEntries)
{
    TPortData &record = Record();
    record.LoadNormalFile(WriteFile(BaseFile(QStringLiteral("long.csv")), CsvOf(70)));
    EXPECT_EQ(record.NormalCount, 63);
    EXPECT_EQ(record.Normals[62].Key, QStringLiteral("K63"));

    record.LoadNormalFile(DataFile("sample_normals.csv"));
    ASSERT_EQ(record.NormalCount, 2) << "the short line is skipped";
    EXPECT_EQ(record.Normals[1].Sex, QStringLiteral("F"));
    EXPECT_FLOAT_EQ(record.Normals[1].VMin, 3.5e-6f);

    TRecordingResponder responder;
    QByteArray noKey = CsvOf(3);
    // Without a Key column no entry can be read: the table ends up empty, and no box appears.
    noKey.replace("Key,", "Code,");
    record.LoadNormalFile(WriteFile(BaseFile(QStringLiteral("nokey.csv")), noKey));
    EXPECT_EQ(record.NormalCount, 0);
    EXPECT_TRUE(responder.Texts().isEmpty());

    // Of the setting ;x the first character alone separates the fields, and the setting itself
    // must stay unchanged.
    UseSysIni("[CSVExport]\nSeparator=;x\n");
    QByteArray semicolons = CsvOf(2);
    semicolons.replace(',', ';');
    record.LoadNormalFile(WriteFile(BaseFile(QStringLiteral("semi.csv")), semicolons));
    EXPECT_EQ(record.NormalCount, 2);
    EXPECT_EQ(GeneralData().SysIni->ReadString(QStringLiteral("CSVExport"), QStringLiteral("Separator"), QString()),
              QStringLiteral(";x"));
}

// 1e300 is beyond the largest float, about 3.4e38. The error in the second section costs the whole
// table: the good entry A before it does not stay, and C is not kept either.
TEST_F(NormalFileTest, ANumberBeyondAFloatClearsTheTableAndTellsTheOperator)
{
    TPortData &record = Record();
    TRecordingResponder responder;
    const QString path = WriteFile(BaseFile(QStringLiteral("bad.ini")),
                                   "[Normal1]\nKey=A\nVMax=1\n[Normal2]\nKey=B\nVMin=1e300\n[Normal3]\nKey=C\n");
    record.LoadNormalFile(path);
    EXPECT_EQ(record.NormalCount, 0);
    EXPECT_EQ(responder.Texts(), (QStringList{QStringLiteral("Data error in normal file (skipped): ") + path,
                                              QStringLiteral("Data error in normal file (skipped)")}));
    EXPECT_EQ(DebugLog().filter(QStringLiteral("Normal file loaded")).size(), 0);
}

TEST_F(NormalFileTest, TheWriterUsesPointsAndOneLetterSexes)
{
    const TFormatSettingsRestorer restore;
    // With a comma as the program's decimal separator, the points in the output show that the
    // writer does not follow that setting. The restorer puts the global setting back at the end of
    // the test.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    TPortData &record = Record();
    record.LoadNormalFile(DataFile("sample_normals.ini"));
    // Saving tidies the sex in the record as well as in the file: female becomes F, and X, which
    // is no known sex, becomes empty.
    record.Normals[1].Sex = QStringLiteral("female");
    record.Normals[2].Sex = QStringLiteral("X");
    // Chosen to show rounding to one decimal: 12.34 µV is written as 12.3, and 0.10049 s, which is
    // 100.49 ms, as 100.5.
    record.Normals[2].VMax = 12.34e-6f;
    record.Normals[2].TMean = 0.10049f;

    const QString ini = BaseFile(QStringLiteral("out.ini"));
    ASSERT_TRUE(record.SaveNormalFile(ini));
    EXPECT_EQ(record.NormalFile, ini);
    EXPECT_EQ(record.Normals[1].Sex, QStringLiteral("F"));
    EXPECT_EQ(record.Normals[2].Sex, QString());
    const TMemIniFile written(ini);
    // The default - tells a missing key from an empty text, so text(4, "Key") proves that no
    // fourth section was written.
    const auto text = [&](int N, const char *Key) {
        return written.ReadString(QStringLiteral("Normal") + QString::number(N), QLatin1String(Key),
                                  QStringLiteral("-"));
    };
    EXPECT_EQ(text(1, "VMin"), QStringLiteral("1.5"));
    EXPECT_EQ(text(1, "TMax"), QStringLiteral("55.5"));
    EXPECT_EQ(text(1, "VMean"), QStringLiteral("4"));
    EXPECT_EQ(text(1, "Sex"), QStringLiteral("M"));
    EXPECT_EQ(text(3, "VMax"), QStringLiteral("12.3"));
    EXPECT_EQ(text(3, "TMean"), QStringLiteral("100.5"));
    EXPECT_EQ(text(3, "VMin"), QStringLiteral("0"));
    EXPECT_EQ(text(3, "AgeMax"), QStringLiteral("12"));
    EXPECT_EQ(text(4, "Key"), QStringLiteral("-"));

    const QString csv = BaseFile(QStringLiteral("out.csv"));
    ASSERT_TRUE(record.SaveNormalFile(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // A header and three entries; the empty part after the last line break is not counted.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Key,Description,VMin [uV],VMax [uV],VMean [uV],TMin [ms],TMax [ms],"
                                       "TMean [ms],AgeMin,AgeMax,Sex"));
    EXPECT_EQ(lines[1], QStringLiteral("P50,P50 amplitude men,1.5,6.5,4,45,55.5,50,0,0,M"));

    TPortData &again = Record();
    again.LoadNormalFile(csv);
    EXPECT_EQ(again.NormalCount, 3);
    // The value lost its second decimal when it was written, so 12.3 comes back and not 12.34.
    EXPECT_FLOAT_EQ(again.Normals[2].VMax, 12.3e-6f);
}

// A text is quoted when it holds the separator in use or a quote, and inner quotes are doubled.
// With ; as the separator, the key P50, pattern therefore stays bare, while it needs quotes with
// the comma.
TEST_F(NormalFileTest, CsvTextsWithTheSeparatorOrQuotesReadBackAsWritten)
{
    const struct
    {
        const char *SysIni;
        const char *Key, *Desc;
        const char *Line;     // the entry as the file holds it
        const char *DescBack; // the line break became a blank
    } cases[] = {
        {"", "P50, pattern", "amplitude, P50\n", "\"P50, pattern\",\"amplitude, P50 \",1.5,6.5,4,45,55.5,50,0,0,F",
         "amplitude, P50 "},
        {"[CSVExport]\nSeparator=;\n", "P50, pattern", "amplitude; \"P50\"",
         "P50, pattern;\"amplitude; \"\"P50\"\"\";1.5;6.5;4;45;55.5;50;0;0;F", "amplitude; \"P50\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        UseSysIni(c.SysIni);
        TPortData &record = Record();
        record.ClearNormals();
        // The texts go in the column order of the file, in the file's units.
        ASSERT_TRUE(record.ParseNormalEntry({QString::fromUtf8(c.Key), QString::fromUtf8(c.Desc), "1.5", "6.5", "4",
                                             "45", "55.5", "50", "0", "0", "F"}));
        const QString csv = BaseFile(QStringLiteral("texts.csv"));
        ASSERT_TRUE(record.SaveNormalFile(csv));
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Exactly two lines show that the line break in the description did not split the entry.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[1], QString::fromUtf8(c.Line));

        record.LoadNormalFile(csv);
        ASSERT_EQ(record.NormalCount, 1);
        EXPECT_EQ(record.Normals[0].Key, QString::fromUtf8(c.Key));
        EXPECT_EQ(record.Normals[0].Desc, QString::fromUtf8(c.DescBack));
        EXPECT_FLOAT_EQ(record.Normals[0].VMin, 1.5e-6f);
        EXPECT_FLOAT_EQ(record.Normals[0].TMax, 0.0555f);
        EXPECT_EQ(record.Normals[0].Sex, QStringLiteral("F"));
    }
}

TEST_F(NormalFileTest, PointsAndValuesFindTheirEntriesThroughTheMasterStep)
{
    TPortData &record = Record();
    record.LoadNormalFile(DataFile("sample_normals.ini"));
    Patient("F", 8);
    TTestSet &master = *record.GetStep(1);
    master.Point[0].Active = true;
    // With Common off, ChanN gives a curve its own key, curve 2 at index 1. Curve 1 has none and
    // falls back to Normal.
    master.Point[0].Normal.Common = false;
    master.Point[0].Normal.Normal = QStringLiteral("P50");
    master.Point[0].Normal.ChanN[1] = QStringLiteral("N95");
    master.Value[0].Normal.Common = true;
    master.Value[0].Normal.Normal = QStringLiteral("P50");
    master.Value[0].Normal.ChanN[1] = QStringLiteral("N95");
    // No value is active at first, so the scale check below starts from the view scale. Value 1's
    // link is still followed while it is inactive.
    for (TTestValue &value : master.Value)
        value.Active = false;
    // Inactive points are made common, so that their settings do not affect the answer of
    // UsesChannelNormals.
    for (TTestPoint &point : master.Point)
        point.Normal.Common = point.Normal.Common || !point.Active;

    TNormal entry;
    ASSERT_TRUE(record.GetPointNormal(1, 2, entry));
    EXPECT_EQ(entry.Key, QStringLiteral("N95"));
    ASSERT_TRUE(record.GetPointNormal(1, 1, entry)) << "curve without its own key: the common one";
    EXPECT_EQ(entry.Key, QStringLiteral("P50"));
    ASSERT_TRUE(record.GetValueNormal(1, 2, entry)) << "a common link ignores the curve keys";
    EXPECT_EQ(entry.Key, QStringLiteral("P50"));
    EXPECT_FALSE(record.GetPointNormal(13, 1, entry));
    EXPECT_TRUE(record.UsesChannelNormals());
    master.Point[0].Normal.Common = true;
    EXPECT_FALSE(record.UsesChannelNormals());

    // The scale: the largest VMax of the active values' entries, else the view scale.
    record.CurrentGroup = 1;
    // No value is active yet, so there is no VMax to take and the view scale of 5e-5 comes back.
    record.SetGroupViewScale(5e-5f);
    EXPECT_FLOAT_EQ(record.GetGroupScaleFromNormals(), 5e-5f);
    // Once value 1 is active, the VMax of its common entry P50 decides, 8 µV here. Its key N95 for
    // curve 2 does not count, because the link is common.
    master.Value[0].Active = true;
    EXPECT_FLOAT_EQ(record.GetGroupScaleFromNormals(), 8e-6f);
}
