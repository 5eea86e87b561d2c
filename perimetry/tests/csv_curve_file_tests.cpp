/*
 * Tests reading, recognising and writing the two CSV curve layouts, grouped and simple, against
 * sample files and against small files written into a temporary directory. A reader is given a
 * name and ReadFile then takes in the headers and group places; the samples are fetched from the
 * file again when a curve is asked for, so the file has to stay in place while the object is used.
 * WriteGroup works without a previous read and either starts a file or appends to it. Errors
 * arrive as EBaseException, and the tests compare their full message text.
 */
#include "mfcommon/display/calc/calc_exception.h"
#include "perimetry/calcfiles/file_access_ostrel.h"
#include "platform/testkit/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The build must define the macro for this folder. Its grouped.csv and simple.csv serve as input
// and also as the byte-exact expectation of the round trip, so editing them affects several tests.
const QString DataDir = QStringLiteral(OSTREL_TEST_DATA_DIR);

// Uses EXPECT because ASSERT needs a function that returns void; a file that cannot be opened is
// reported and then read as empty.
QByteArray Bytes(const QString &FileName)
{
    QFile F(FileName);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << FileName.toStdString();
    return F.readAll();
}

// Writes without text mode, so the line ends in Content reach the disk unchanged. The file is
// closed on return, before a reader opens it. A failed ASSERT leaves just this helper, not the
// calling test.
void Put(const QString &FileName, const QByteArray &Content)
{
    QFile F(FileName);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Content);
}

// The message and identifier of the EBaseException that Action raises.
struct TRaised
{
    TErrorID ID = TErrorID::erNoError;
    QString Message;
};

// Returning normally counts as a failure of the test and yields erNoError with an empty message.
// Exceptions of other types are not caught here and end the test through the framework.
TRaised Raised(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const EBaseException &E) {
        return {E.ErrorID(), E.Message()};
    }
    ADD_FAILURE() << "no EBaseException";
    return {};
}

// Rebuilds the complete message: "erInvalidParameter" with "AColIdx, 2" gives a first line
// "EBaseException" and a second line "ErrorID: erInvalidParameter # AColIdx, 2". Without a text
// the " # " is left out too.
QString Expected(const char *ID, const QString &Text = QString())
{
    return QStringLiteral("EBaseException\r\nErrorID: ") + QString::fromLatin1(ID) +
           (Text.isEmpty() ? QString() : QStringLiteral(" # ") + Text);
}

// Makes group data without names or layout details; GroupOf(2, {100, 80}, 0.001) gets the
// distances {0.001, 0.001}.
TGroupData GroupOf(int Curves, std::vector<uint16_t> Counts, double Dist)
{
    TGroupData G;
    G.CurveCount = Curves;
    G.SampleCounts = std::move(Counts);
    // The size must come from the group's member, because Counts has been moved from by now.
    G.SampleDists.assign(G.SampleCounts.size(), Dist);
    return G;
}

} // namespace

TEST(CsvCurveFiles, GroupedFileReadsItsGroupsAndCurves)
{
    TFAOstrelCSVGrouped File;
    File.SetFileName(DataDir + QStringLiteral("/grouped.csv"));
    ASSERT_TRUE(File.ReadFile());
    ASSERT_EQ(File.GetGroupCount(), 2);
    // The file header is kept as raw lines, closing semicolons included; the comma in the
    // patient's line does not separate anything.
    EXPECT_EQ(File.FileHeader(),
              (TStringArray{QStringLiteral("Clinic;Demo Clinic;Address;Main Street 1;Operator;Smith;"),
                            QStringLiteral("Patient;Miller, Laura;")}));

    const TGroupData &First = File.GetGroup(0);
    EXPECT_EQ(First.Name, QStringLiteral("Ring 1"));
    EXPECT_EQ(First.CurveNames, (TStringArray{QStringLiteral("Seg 1"), QStringLiteral("Seg 2")}));
    EXPECT_EQ(First.SampleCounts, (std::vector<uint16_t>{4, 4}));
    EXPECT_EQ(First.SampleDists, (TDblVector{0.001, 0.001}));
    EXPECT_EQ(File.GetCurve(0, 1), (TDblVector{-1.25, -1, 2e-5, 0}));
    EXPECT_EQ(File.GetGroupCurves(1), (TMultipleDblVectors{{3, 4, 5}}));
    EXPECT_EQ(File.GetGroup(1).Name, QStringLiteral("Ring 2"));
    EXPECT_EQ(File.GetCurveCount(1), 1);

    // What belongs to the layout alone hangs on the group behind a base pointer, and the cast
    // gives null if the reader stored another type.
    const auto *Info = dynamic_cast<const TOstrelGroupInfo *>(First.Private.get());
    ASSERT_TRUE(Info);
    EXPECT_EQ(Info->LeadingColumns, 2);
    EXPECT_EQ(Info->HeaderLines.size(), 7u);
    // The footer stays unparsed text, with its decimals as written, since the round trip below has
    // to give back the same bytes.
    EXPECT_EQ(Info->FooterLines, (TStringArray{QStringLiteral("values"), QStringLiteral("Mean;0.875;-0.5625;")}));
}

TEST(CsvCurveFiles, BothLayoutsAreWrittenBackUnchanged)
{
    QTemporaryDir Dir;
    {
        TFAOstrelCSVGrouped File;
        File.SetFileName(DataDir + QStringLiteral("/grouped.csv"));
        ASSERT_TRUE(File.ReadFile());
        const QString Out = Dir.filePath(QStringLiteral("grouped.csv"));
        // Group 0 is written with append off and starts the file; the later ones are added behind
        // it. With append off for each group just the last would remain.
        for (int g = 0; g < File.GetGroupCount(); ++g)
            File.WriteGroup(Out, File.GetGroupCurves(g), g > 0, File.GetGroup(g));
        EXPECT_EQ(Bytes(Out), Bytes(File.FileName()));
    }
    {
        TFAOstrelCSVSimple File;
        File.SetFileName(DataDir + QStringLiteral("/simple.csv"));
        ASSERT_TRUE(File.ReadFile());
        ASSERT_EQ(File.GetGroupCount(), 1);
        EXPECT_EQ(File.GetGroup(0).SampleDists, (TDblVector{0.5, 0.5}));
        // The value 6e-7 also proves that numbers with an exponent survive reading and writing.
        EXPECT_EQ(File.GetCurve(0, 1), (TDblVector{4, -5, 6e-7}));
        const QString Out = Dir.filePath(QStringLiteral("simple.csv"));
        File.WriteGroup(Out, File.GetGroupCurves(0), false, File.GetGroup(0));
        EXPECT_EQ(Bytes(Out), Bytes(File.FileName()));
    }
    // Nothing but the named files.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("grouped.csv"), QStringLiteral("simple.csv")}));
}

TEST(CsvCurveFiles, WindowsFilesAreReadAsWindows1252)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("old.csv"));
    // "µ" as the single byte 0xB5, no valid UTF-8.
    Put(Name, QByteArray("Samples;2;Curves;1;SampleDist;1;\r\nPoint;\xB5V;\r\n1;7;\r\n2;8;\r\n"));
    TFAOstrelCSVSimple File;
    File.SetFileName(Name);
    ASSERT_TRUE(File.ReadFile());
    // The expected name holds the character U+00B5, so the comparison fails if the single byte is
    // replaced or dropped in decoding.
    EXPECT_EQ(File.GetGroup(0).CurveNames, (TStringArray{QStringLiteral("µV")}));
    EXPECT_EQ(File.GetCurve(0, 0), (TDblVector{7, 8}));
}

TEST(CsvCurveFiles, SimpleFileFindsEachGroupByItsPlace)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("two.csv"));
    // The second group's number 2 also stands in the first group's lines.
    Put(Name, "Samples;2;Curves;2;SampleDist;0.25;\r\nPoint;Time;A;B;\r\n1;0;1;2;\r\n2;0.25;3;4;\r\n"
              "Samples;3;Curves;1;SampleDist;1;\r\nPoint;C;\r\n1;9;\r\n2;8;\r\n3;7;\r\nEND OF FILE\r\n");
    TFAOstrelCSVSimple File;
    File.SetFileName(Name);
    ASSERT_TRUE(File.ReadFile());
    ASSERT_EQ(File.GetGroupCount(), 2);
    // The curves take the last columns: with "Curves;2" the line "Point;Time;A;B;" leaves Point
    // and Time in front. In the second group Point alone stands before C, so the number of leading
    // columns is found per group.
    EXPECT_EQ(File.GetGroup(0).CurveNames, (TStringArray{QStringLiteral("A"), QStringLiteral("B")}));
    // The file stores rows, the result holds columns: the rows 1;2 and 3;4 become the curves {1,
    // 3} and {2, 4}.
    EXPECT_EQ(File.GetGroupCurves(0), (TMultipleDblVectors{{1, 3}, {2, 4}}));
    EXPECT_EQ(File.GetCurve(1, 0), (TDblVector{9, 8, 7}));
}

TEST(CsvCurveFiles, LayoutIsRecognisedByTheFirstMatchingLine)
{
    QTemporaryDir Dir;
    // The mixed case here and in the simple line below shows that the words are matched without
    // regard to case.
    const QByteArray Grouped = "Clinic;x;ADDRESS;y;operator;z\r\n";
    const QByteArray Simple = "samples;1;curves;1;SampleDist;1;\r\n";
    struct TCase
    {
        QByteArray Content;
        QString Format;
    };
    // The third content has the three words in neighbouring fields, without values between them,
    // and is not recognised. In the first two the earlier line decides, although a line of the
    // other layout follows.
    const std::vector<TCase> Cases = {{Grouped + Simple, FormatCsvGrouped},
                                      {Simple + Grouped, FormatCsvSimple},
                                      {"Clinic;Address;operator\r\n", QString()},
                                      {QByteArray(), QString()}};
    // One analyzer serves all cases, so the empty results also show that the format of the
    // preceding file is forgotten.
    TFileAnalyzerOstrel Analyzer;
    for (const TCase &C : Cases) {
        const QString Name = Dir.filePath(QStringLiteral("f.csv"));
        Put(Name, C.Content);
        Analyzer.AnalyzeFile(Name);
        EXPECT_EQ(Analyzer.FormatName(), C.Format) << C.Content.toStdString();
    }
    const QString Missing = Dir.filePath(QStringLiteral("missing.csv"));
    // A missing file raises an error, in contrast to an unknown layout, which just leaves the
    // format name empty.
    const TRaised R = Raised([&] { Analyzer.AnalyzeFile(Missing); });
    EXPECT_EQ(R.Message, Expected("erFileNotFound", Missing));
}

TEST(CsvCurveFiles, IndexChecksBeforeAndAfterReading)
{
    TFAOstrelCSVGrouped File;
    EXPECT_EQ(Raised([&] { (void)File.GetGroupCount(); }).Message, Expected("erNotInitialized"));
    // ReadFile answers false for a missing name or file instead of raising, and the object stays
    // uninitialised, as the next index access shows.
    EXPECT_FALSE(File.ReadFile()) << "no name";
    File.SetFileName(DataDir + QStringLiteral("/none.csv"));
    EXPECT_FALSE(File.ReadFile()) << "no file";
    EXPECT_EQ(Raised([&] { (void)File.GetCurve(0, 0); }).ID, TErrorID::erNotInitialized);

    File.SetFileName(DataDir + QStringLiteral("/grouped.csv"));
    ASSERT_TRUE(File.ReadFile());
    // The file holds two groups, so 0 and 1 are valid and 2 is the first index to be refused. The
    // message names the parameter and its value.
    EXPECT_EQ(Raised([&] { (void)File.GetCurveCount(2); }).Message, Expected("erInvalidParameter", "AGroupIdx, 2"));
    EXPECT_EQ(Raised([&] { (void)File.GetCurve(-1, 0); }).Message, Expected("erInvalidParameter", "AGroupIdx, -1"));
    EXPECT_EQ(Raised([&] { (void)File.GetCurve(0, 2); }).Message, Expected("erInvalidParameter", "AColIdx, 2"));
}

TEST(CsvCurveFiles, BrokenFilesRaiseTheirErrorAndLeaveTheObjectUnloaded)
{
    QTemporaryDir Dir;
    // The common start of the grouped cases ends just before the length line, which is the line
    // most of them damage; Columns supplies an intact rest, so that the length line is the sole
    // cause of the error.
    const QByteArray Head = "Clinic;c;Address;a;Operator;o;\r\nChan;Name;Range;\r\nPlots of Group;1;G\r\n";
    const QByteArray Columns = "Index;Time;Channel Values;\r\n;ms;V;\r\nIndex;Time;A;\r\n1;0;1;\r\n";
    struct TCase
    {
        const char *Name;
        bool Simple;
        QByteArray Content;
        TErrorID ID;
        QString Text;
    };
    // The message carries the full path and the group number counted from 1. The file name has to
    // match the one the loop below writes.
    const QString Block =
        Dir.filePath(QStringLiteral("bad.csv")) + QStringLiteral(": the file ends inside the header of group ");
    // Counts are held in 16 bits, so 70000 is beyond the largest value of 65535 and must raise an
    // error rather than wrap round to 4464. Conversion errors quote the whole damaged line;
    // structural errors name the group. In "simple second group cut" the first group is intact,
    // yet the whole file is refused.
    const std::vector<TCase> Cases = {
        {"grouped cut before the column names", false,
         Head + "Length;1;Dist;1;\r\nIndex;Time;Channel Values;\r\n;ms;V;\r\n", TErrorID::erStructuralError,
         Block + "1"},
        {"grouped without column line", false, Head + "Length;1;Dist;1;\r\n", TErrorID::erStructuralError, Block + "1"},
        {"count of 70000", false, Head + "Length;70000;Dist;1;\r\n" + Columns, TErrorID::erTypeConversionFailed,
         "Length;70000;Dist;1;"},
        {"negative count", false, Head + "Length;-1;Dist;1;\r\n" + Columns, TErrorID::erTypeConversionFailed,
         "Length;-1;Dist;1;"},
        {"missing distance", false, Head + "Length;1;Dist\r\n" + Columns, TErrorID::erTypeConversionFailed,
         "Length;1;Dist"},
        {"empty distance", false, Head + "Length;1;Dist;\r\n" + Columns, TErrorID::erTypeConversionFailed,
         "Length;1;Dist;"},
        {"count no number", false, Head + "Length;ten;Dist;1;\r\n" + Columns, TErrorID::erTypeConversionFailed,
         "Length;ten;Dist;1;"},
        {"simple cut after its first line", true, "Samples;1;Curves;1;SampleDist;1;\r\n", TErrorID::erStructuralError,
         Block + "1"},
        {"simple second group cut", true,
         "Samples;1;Curves;1;SampleDist;1;\r\nPoint;A;\r\n1;1;\r\nSamples;1;Curves;1;SampleDist;1;",
         TErrorID::erStructuralError, Block + "2"},
        {"simple count of 70000", true, "Samples;70000;Curves;1;SampleDist;1;\r\nPoint;A;\r\n",
         TErrorID::erTypeConversionFailed, "Samples;70000;Curves;1;SampleDist;1;"},
        {"simple missing distance", true, "Samples;1;Curves;1;SampleDist\r\nPoint;A;\r\n",
         TErrorID::erTypeConversionFailed, "Samples;1;Curves;1;SampleDist"},
        {"simple distance no number", true, "Samples;1;Curves;1;SampleDist;x1;\r\nPoint;A;\r\n",
         TErrorID::erTypeConversionFailed, "Samples;1;Curves;1;SampleDist;x1;"},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Name = Dir.filePath(QStringLiteral("bad.csv"));
        Put(Name, C.Content);
        TFAOstrelCSVGrouped Grouped;
        TFAOstrelCSVSimple Simple;
        // The cast on one branch makes both branches the same base type, so File refers to the
        // chosen object itself and not to a copy.
        TCustomFileAccess &File = C.Simple ? static_cast<TCustomFileAccess &>(Simple) : Grouped;
        // Loaded first, so that the failure has something to drop.
        File.SetFileName(DataDir + (C.Simple ? QStringLiteral("/simple.csv") : QStringLiteral("/grouped.csv")));
        ASSERT_TRUE(File.ReadFile());
        File.SetFileName(Name);
        const TRaised R = Raised([&] { (void)File.ReadFile(); });
        EXPECT_EQ(R.ID, C.ID);
        EXPECT_EQ(R.Message, Expected(qPrintable(ErrorIDName(C.ID)), C.Text));
        // A failed read must not leave the groups of the sample file behind: the loaded state, the
        // header and the index access are each checked for it.
        EXPECT_FALSE(File.Loaded());
        EXPECT_TRUE(File.FileHeader().empty());
        EXPECT_EQ(Raised([&] { (void)File.GetGroupCount(); }).ID, TErrorID::erNotInitialized);
    }
}

TEST(CsvCurveFiles, SampleLinesAreReadAsFarAsTheyGo)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("s.csv"));
    // The counts promise more lines than the file holds; storage follows the lines.
    Put(Name, "Samples;65535;Curves;2;SampleDist;1;\r\nPoint;A;B;\r\n1;1;x;\r\n2;2;\r\n");
    TFAOstrelCSVSimple File;
    File.SetFileName(Name);
    ASSERT_TRUE(File.ReadFile());
    // The count keeps the number promised in the header, although the curve read below has two
    // samples. Callers must take the length from the curve itself.
    EXPECT_EQ(File.GetGroup(0).SampleCounts, (std::vector<uint16_t>{65535, 65535}));
    const TDblVector A = File.GetCurve(0, 0);
    EXPECT_EQ(A, (TDblVector{1, 2}));
    // Reserving by the header would ask for 65535 places here; the small capacity shows that
    // memory grows with the lines that exist.
    EXPECT_LT(A.capacity(), 100u);
    // A column is converted when it is asked for, which is why curve 0 could be read although "x"
    // stands in the column of curve 1.
    EXPECT_EQ(Raised([&] { (void)File.GetCurve(0, 1); }).Message, Expected("erTypeConversionFailed", "x"));
    // The file is replaced beneath the loaded object without another ReadFile. The next call sees
    // the new content, where the second line has no field for curve 1, and quotes that line.
    Put(Name, "Samples;2;Curves;2;SampleDist;1;\r\nPoint;A;B;\r\n1;1;3;\r\n2;2;\r\n");
    EXPECT_EQ(Raised([&] { (void)File.GetCurve(0, 1); }).Message, Expected("erTypeConversionFailed", "2;2;"));
    QFile::remove(Name);
    // With the file gone even a curve that was read before fails, as samples are not kept in the
    // object.
    EXPECT_EQ(Raised([&] { (void)File.GetCurve(0, 0); }).ID, TErrorID::erFileNotFound);
}

TEST(CsvCurveFiles, SimpleLayoutWritesShortCurvesWithZeros)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("s.csv"));
    TMultipleDblVectors Curves(2);
    for (int s = 0; s < 100; ++s)
        Curves[0].push_back(s + 0.5);
    // The negation is done on an int, so the first value is 0 and not the negative zero a double
    // could give, which might print as "-0".
    for (int s = 0; s < 80; ++s)
        Curves[1].push_back(-s);
    TFAOstrelCSVSimple File;
    // Append is on for a file that does not exist yet, which has to work like starting a new one.
    File.WriteGroup(Name, Curves, true, GroupOf(2, {100, 80}, 0.001));

    const QStringList Lines = QString::fromUtf8(Bytes(Name)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(Lines.size(), 104); // two header lines, 100 samples, the end line and the last line end
    // The header carries the larger of the counts 100 and 80.
    EXPECT_EQ(Lines[0], QStringLiteral("Samples;100;Curves;2;SampleDist;0.001;"));
    // The group has no curve names, so numbered ones counted from 1 are put in.
    EXPECT_EQ(Lines[1], QStringLiteral("Point;Curve_1;Curve_2;"));
    EXPECT_EQ(Lines[2], QStringLiteral("1;0.5;0;"));
    EXPECT_EQ(Lines[81], QStringLiteral("80;79.5;-79;"));
    for (int s = 80; s < 100; ++s)
        EXPECT_EQ(Lines[s + 2], QString::number(s + 1) + QStringLiteral(";") + QString::number(s + 0.5) + ";0;");
    EXPECT_EQ(Lines[102], QStringLiteral("END OF FILE"));
    EXPECT_EQ(Lines[103], QString());
}

TEST(CsvCurveFiles, GroupedLayoutAppendsNumberedGroups)
{
    QTemporaryDir Dir;
    TFAOstrelCSVGrouped Source;
    Source.SetFileName(DataDir + QStringLiteral("/grouped.csv"));
    ASSERT_TRUE(Source.ReadFile());
    const QString Name = Dir.filePath(QStringLiteral("g.csv"));
    // Append to a file that does not exist yet makes it, with the header that names the layout.
    Source.WriteGroup(Name, Source.GetGroupCurves(1), true, Source.GetGroup(1));
    // The group still counts three samples while this curve has two, so the third is filled up and
    // reads back as {7, 8, 0}.
    Source.WriteGroup(Name, {{7, 8}}, true, Source.GetGroup(1));

    TFileAnalyzerOstrel Analyzer;
    Analyzer.AnalyzeFile(Name);
    EXPECT_EQ(Analyzer.FormatName(), FormatCsvGrouped);
    TFAOstrelCSVGrouped Copy;
    Copy.SetFileName(Name);
    ASSERT_TRUE(Copy.ReadFile());
    ASSERT_EQ(Copy.GetGroupCount(), 2);
    EXPECT_EQ(Copy.GetCurve(0, 0), (TDblVector{3, 4, 5}));
    EXPECT_EQ(Copy.GetCurve(1, 0), (TDblVector{7, 8, 0}));
    const QString Text = QString::fromUtf8(Bytes(Name));
    // Both groups were written from the data of "Ring 2". The number comes from the place in the
    // target file, so the first becomes 1 and the second 2.
    EXPECT_TRUE(Text.contains(QStringLiteral("\r\nPlots of Group;1;Ring 2\r\n")));
    EXPECT_TRUE(Text.contains(QStringLiteral("\r\nPlots of Group;2;Ring 2\r\n")));
    // The filled-up sample still gets its own index and time, 3 and 0.004.
    EXPECT_TRUE(Text.contains(QStringLiteral("\r\n3;0.004;0;\r\n")));
}

TEST(CsvCurveFiles, GroupsThatDoNotFitTheirCurvesAreRefused)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("w.csv"));
    // Starts from matching data and removes the distances, so that this one mismatch is left.
    TGroupData Dists = GroupOf(1, {3}, 1);
    Dists.SampleDists.clear();
    struct TCase
    {
        TMultipleDblVectors Curves;
        TGroupData Group;
        const char *Text;
    };
    // The three cases are two curves for a count of one, two sample counts for one curve, and no
    // distance. In the second the distances do not match either, so its text also fixes that the
    // counts are checked first.
    const std::vector<TCase> Cases = {{{{1}, {2}}, GroupOf(1, {3}, 1), "Curves, GroupData"},
                                      {{{1}}, GroupOf(1, {3, 4}, 1), "SampleCounts, GroupData"},
                                      {{{1}}, Dists, "SampleDists, GroupData"}};
    TFAOstrelCSVGrouped Grouped;
    TFAOstrelCSVSimple Simple;
    for (const TCase &C : Cases)
        for (TCustomFileAccess *File :
             {static_cast<TCustomFileAccess *>(&Grouped), static_cast<TCustomFileAccess *>(&Simple)})
            EXPECT_EQ(Raised([&] { File->WriteGroup(Name, C.Curves, false, C.Group); }).Message,
                      Expected("erInvalidParameter", C.Text));
    // The checks come before the file is opened; a refused write must not create or empty a file.
    EXPECT_FALSE(QFile::exists(Name));
}

TEST(CsvCurveFiles, FailedWritesNameTheFileAndTheReason)
{
    QTemporaryDir Dir;
    const QString NoFolder = Dir.filePath(QStringLiteral("none/s.csv"));
    // The first target fails on opening because its folder is missing. The second, a Linux device,
    // opens normally and fails when data is written out, so it covers errors that show up late.
    const std::vector<QString> Targets = {NoFolder, QStringLiteral("/dev/full")};
    TFAOstrelCSVSimple Simple;
    TFAOstrelCSVGrouped Grouped;
    for (const QString &Target : Targets) {
        for (TCustomFileAccess *File :
             {static_cast<TCustomFileAccess *>(&Simple), static_cast<TCustomFileAccess *>(&Grouped)}) {
            const TRaised R = Raised([&] { File->WriteGroup(Target, {{1, 2}}, false, GroupOf(1, {2}, 1)); });
            EXPECT_EQ(R.ID, TErrorID::erInvalidOperation);
            EXPECT_TRUE(R.Message.contains(Target + QStringLiteral(": "))) << R.Message.toStdString();
        }
    }
    // The reason is the system's own text for a full device and depends on the platform and its
    // message language.
    EXPECT_TRUE(Raised([&] {
                    Simple.WriteGroup(QStringLiteral("/dev/full"), {{1}}, false, GroupOf(1, {1}, 1));
                }).Message.contains(QStringLiteral("No space left on device")));
    // Neither the missing folder nor a partial file may be left behind.
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
