// The DICOM printout as the reference tools read it: dciodvfy for conformance, dcmdump for the
// elements, dcm2pnm for the grey values; its UIDs per examination, run and page.

#include "print_dialog_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/page_checks.h"
#include "mfcommon/windows/printing/dicom_printout.h"
#include "platform/delphi/exceptions.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <cmath>

using namespace mfwindows;
using namespace printtest;

namespace {

// The three tools must all be on the search path. One missing tool makes the fixture skip its
// tests, since they read every result back through these programs.
bool HasDicomTools()
{
    for (const char *tool : {"dciodvfy", "dcmdump", "dcm2pnm"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) return false;
    return true;
}

// dciodvfy writes its findings to the error channel.
QString Verify(const QString &File)
{
    QProcess tool;
    // QProcess::readAll takes one read channel, standard output by default. Without merging, set
    // before the start, the findings would be missing from the report.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("dciodvfy"), {File});
    tool.waitForFinished(60000);
    return QString::fromLocal8Bit(tool.readAll());
}

// The match is case-sensitive on "Error", so warning lines of dciodvfy are dropped. The tests take
// an empty list as a conforming file.
QStringList ErrorLines(const QString &Report)
{
    QStringList errors;
    for (const QString &line : Report.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("Error"))) errors << line;
    return errors;
}

// The value of one element as dcmdump prints it ("[text]" or a number; "" for an empty one);
// Utf8 converts a text from the file's character set.
QString Element(const QString &File, const QString &Tag, bool Utf8 = false)
{
    // -Un keeps UIDs as numbers; otherwise dcmdump prints known ones by name and comparisons such
    // as "1.2.840.10008.1.2" would fail. +P limits the dump to the one tag.
    QStringList arguments{QStringLiteral("-Un"), QStringLiteral("+P"), Tag, File};
    if (Utf8) arguments.prepend(QStringLiteral("+U8"));
    const QString line = RunTool(QStringLiteral("dcmdump"), arguments).trimmed();
    // This check has to come before the number pattern, which would otherwise take "(no" as the
    // value of an empty element.
    if (line.contains(QLatin1String("(no value available)"))) return QString();
    // The greedy match runs to the last closing bracket, so a text that itself contains a bracket
    // stays whole.
    const QRegularExpressionMatch text = QRegularExpression(QStringLiteral("\\[(.*)\\]")).match(line);
    if (text.hasMatch()) return text.captured(1);
    // Numbers are printed without brackets: "(0028,0010) US 768 ..." gives "768".
    const QRegularExpressionMatch number =
        QRegularExpression(QStringLiteral("^\\([0-9a-f,]+\\) [A-Z]{2} (\\S+)")).match(line);
    // A line that fits neither pattern is returned as it is, so a failed comparison shows what
    // dcmdump printed.
    return number.hasMatch() ? number.captured(1) : line;
}

// The grey values by the formula, halves to even, from the page's 24-bit colours.
std::vector<uint8_t> GreyByFormula(const QImage &Page)
{
    const QImage rgb = Page.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> grey;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            // nearbyint rounds halves to even in the default rounding mode. The pixel (10, 20, 70)
            // gives 2.99 + 11.74 + 7.98 = 22.71 and so 23. The weights add up to 1, so white stays
            // at 255 and fits the byte.
            grey.push_back(uint8_t(std::nearbyint(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c))));
        }
    return grey;
}

// The pixels dcm2pnm reads from the file.
std::vector<uint8_t> GreyOfFile(const QString &File, const QString &Pgm)
{
    RunTool(QStringLiteral("dcm2pnm"), {QStringLiteral("--write-raw-pnm"), File, Pgm});
    const QImage image(Pgm);
    std::vector<uint8_t> grey;
    // An unreadable picture gives an empty vector, which differs from the greys of any real page,
    // so the comparing test fails.
    if (image.isNull()) return grey;
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    // Copied line by line because QImage pads its scan lines to four bytes; only the first width()
    // bytes of a line are pixels.
    for (int y = 0; y < g.height(); ++y)
        grey.insert(grey.end(), g.constScanLine(y), g.constScanLine(y) + g.width());
    return grey;
}

// A page of every shade and a few colours, so each weight of the formula counts.
QImage ColourPage()
{
    QImage page(kDicomPageWidth, kDicomPageHeight, QImage::Format_RGB32);
    // Red follows the column, green the row, and blue both with different slopes, so exchanged
    // channels or weights change the greys. The pixel at x = 10, y = 20 is (10, 20, 70).
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x % 256, y % 256, (x + 3 * y) % 256));
    return page;
}

// Fills a printout by hand for the tests that call WriteDicomPrintout without the dialog. The sex
// is not set here, which the tests see as "O" in the file.
TDicomPrintout Patient(const QString &Name = QStringLiteral("Miller"))
{
    TDicomPrintout page;
    page.Name = Name;
    page.FirstName = QStringLiteral("Anna");
    page.PatientId = QStringLiteral("P-77");
    page.BirthDate = EncodeDate(1960, 1, 5);
    page.StudyTime = EncodeDate(2024, 1, 7) + EncodeTime(9, 5, 3, 0);
    page.Laterality = QStringLiteral("R");
    // PatientId and StudyTime must be set before this line, as the study UID is derived from them.
    // A test that changes PatientId afterwards keeps the UID of "P-77".
    page.StudyUid = DicomStudyUid(page.PatientId, 12, page.StudyTime);
    // Series and instance UIDs are new on each call, so two printouts from this helper share their
    // study but neither of these.
    page.SeriesUid = NewDicomUid();
    page.SopInstanceUid = NewDicomUid();
    page.InstanceNumber = 3;
    return page;
}

class DicomPrintout : public PrintDialogFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp would otherwise not stop this one; the macro returns
        // before the tools are looked for.
        ASSERT_NO_FATAL_FAILURE(PrintDialogFixture::SetUp());
        if (!HasDicomTools()) GTEST_SKIP() << "dcmtk and dicom3tools are missing: run make deps";
    }
};

TEST(DicomUids, TheUuidAsOneDecimalNumber)
{
    EXPECT_EQ(DicomUidOf(QUuid()), "2.25.0");
    // 0x101 reaches into the second-lowest byte: 1 * 256 + 1 = 257. A conversion that mixed up the
    // byte order or lost the carry would show here.
    EXPECT_EQ(DicomUidOf(QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000101}"))), "2.25.257");
    // 2^128 - 1.
    EXPECT_EQ(DicomUidOf(QUuid(QStringLiteral("{ffffffff-ffff-ffff-ffff-ffffffffffff}"))),
              "2.25.340282366920938463463374607431768211455");
    // The study UID must be repeatable, so that pages printed at different times fall into one
    // study. The same three inputs give the same UID, and a change in any one of them gives
    // another.
    const QString study = DicomStudyUid("P-77", 12, 45000.5);
    EXPECT_EQ(study, DicomStudyUid("P-77", 12, 45000.5));
    EXPECT_NE(study, DicomStudyUid("P-77", 13, 45000.5));
    EXPECT_NE(study, DicomStudyUid("P-78", 12, 45000.5));
    EXPECT_NE(study, DicomStudyUid("P-77", 12, 45000.6));
    EXPECT_NE(NewDicomUid(), NewDicomUid());
    // DICOM allows 64 characters for a UID. The largest UUID needs 5 for "2.25." and 39 digits, 44
    // in all.
    EXPECT_LE(NewDicomUid().size(), 64);
}

TEST_F(DicomPrintout, ASecondaryCaptureThatValidates)
{
    const QString file = Path("page.dcm");
    const QImage page = ColourPage();
    TDicomPrintout info = Patient();
    // ASSERT, because without the file the checks below would have nothing to read.
    ASSERT_TRUE(WriteDicomPrintout(page, file, info));
    const QString report = Verify(file);
    EXPECT_TRUE(ErrorLines(report).isEmpty()) << report.toStdString();
    EXPECT_EQ(Element(file, "0010,0010", true), "Miller^Anna");
    EXPECT_EQ(Element(file, "0010,0020"), "P-77");
    EXPECT_EQ(Element(file, "0010,0030"), "19600105");
    EXPECT_EQ(Element(file, "0010,0040"), "O");
    EXPECT_EQ(Element(file, "0028,0010"), "768");
    EXPECT_EQ(Element(file, "0028,0011"), "1024");
    // The SOP class of Secondary Capture Image Storage.
    EXPECT_EQ(Element(file, "0008,0016"), "1.2.840.10008.5.1.4.1.1.7");
    EXPECT_EQ(Element(file, "0008,0060"), "OT");
    EXPECT_EQ(Element(file, "0008,0064"), "WSD");
    EXPECT_EQ(Element(file, "0008,0005"), "ISO_IR 100");
    EXPECT_EQ(Element(file, "0008,0020"), "20240107");
    EXPECT_EQ(Element(file, "0008,0030"), "090503");
    EXPECT_EQ(Element(file, "0020,0010"), "1.2.96932");
    EXPECT_EQ(Element(file, "0020,0011"), "1");
    EXPECT_EQ(Element(file, "0020,0013"), "3");
    EXPECT_EQ(Element(file, "0020,0060"), "R");
    EXPECT_EQ(Element(file, "0020,000d"), info.StudyUid);
    EXPECT_EQ(Element(file, "0008,0018"), info.SopInstanceUid);
    // Implicit VR Little Endian, read from the file's meta header.
    EXPECT_EQ(Element(file, "0002,0010"), "1.2.840.10008.1.2");
    // The whole dump is searched here, to show that no group length element stands before the
    // pixel data.
    const QString dump = RunTool(QStringLiteral("dcmdump"), {file});
    EXPECT_FALSE(dump.contains("(7fe0,0000)")) << dump.toStdString();
    // Compared inside EXPECT_TRUE, so a failure does not print both vectors of 1024 * 768 = 786432
    // values.
    EXPECT_TRUE(GreyOfFile(file, Path("page.pgm")) == GreyByFormula(page));

    // A second save of the name replaces the file with one of the same size.
    const qint64 size = QFileInfo(file).size();
    ASSERT_TRUE(WriteDicomPrintout(page, file, info));
    EXPECT_EQ(QFileInfo(file).size(), size);
    // No file with ".~" in its name may stay behind after the two saves. The Hidden flag is needed
    // to list names that begin with a dot as well.
    EXPECT_EQ(QDir(Path("")).entryList(QDir::Files | QDir::Hidden).filter(".~").size(), 0);
}

TEST_F(DicomPrintout, NamesUpToTheirLimitsInTheirCharacterSet)
{
    struct
    {
        // The first three members go in, the last three are expected back. A letter outside
        // Latin-1 such as "Ł" switches the file to ISO_IR 192, which is UTF-8. An empty first name
        // leaves no trailing "^". 70 letters are cut to 64, with no room left for the separator or
        // the first name. The characters "^", "\" and "=" have a meaning of their own in DICOM
        // texts, so they become "_" inside a name or number.
        QString Name, FirstName, Id, CharacterSet, PatientName, PatientId;
    } cases[] = {
        {"Müller", "Zoë", "ID", "ISO_IR 100", "Müller^Zoë", "ID"},
        {"Łukasz", "", "", "ISO_IR 192", "Łukasz", ""},
        {QString(70, 'N'), "First", QString(80, '7'), "ISO_IR 100", QString(64, 'N'), QString(64, '7')},
        {"A^B\\C", "D=E", "x\\y", "ISO_IR 100", "A_B_C^D_E", "x_y"},
        {"", "", "", "ISO_IR 100", "", ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const QString file = Path(QStringLiteral("n%1.dcm").arg(n++));
        TDicomPrintout info = Patient(c.Name);
        info.FirstName = c.FirstName;
        info.PatientId = c.Id;
        // A zero date and a laterality that is neither side must still give a conforming file; the
        // "?" is read back as empty below.
        info.BirthDate = 0;
        info.Laterality = QStringLiteral("?");
        ASSERT_TRUE(WriteDicomPrintout(ColourPage(), file, info));
        const QString report = Verify(file);
        EXPECT_TRUE(ErrorLines(report).isEmpty()) << report.toStdString();
        EXPECT_EQ(Element(file, "0008,0005"), c.CharacterSet);
        EXPECT_EQ(Element(file, "0010,0010", true), c.PatientName);
        EXPECT_EQ(Element(file, "0010,0020"), c.PatientId);
        EXPECT_EQ(Element(file, "0020,0060"), "");
    }
}

// The archive files the page under the patient's sex as the patient row gives it.
TEST_F(DicomPrintout, ThePatientsSexFromThePatientRow)
{
    const struct
    {
        const char *Row;
        const char *Written;
    } cases[] = {{"F", "F"}, {"M", "M"}, {"S", "F"}, {"C", "M"}, {"f", "F"}, {" ", "O"}, {"", "O"}, {"X", "O"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Row);
        // The row is changed before Dialog() is called, so the printout is made from the new
        // value. "S" counts as "F", "C" as "M", and a lower-case letter as its capital; blank or
        // other letters give "O".
        m_host.Record.Patient.Sex = QString::fromLatin1(c.Row);
        TfmPrint &d = Dialog();
        d.cbPlots->setChecked(true);
        TQueuedFileChooser chooser;
        TRecordingResponder boxes;
        const QString file = Path(QStringLiteral("sex%1.dcm").arg(n++));
        // The name has to be queued before the click, which asks for it while it runs.
        chooser.Answers = {file};
        ASSERT_TRUE(ClickVisible(d.btnPrintFile));
        EXPECT_EQ(Element(file, "0010,0040"), QLatin1String(c.Written));
        const QString report = Verify(file);
        EXPECT_TRUE(ErrorLines(report).isEmpty()) << report.toStdString();
    }
}

TEST_F(DicomPrintout, AnotherSizeOrAnUnwritableFolderLeavesNoFile)
{
    const QString file = Path("big.dcm");
    // The page must have exactly the DICOM size. Another size is refused with false and is not
    // scaled, while the write failures below throw.
    QImage big(2950, 2100, QImage::Format_RGB32);
    big.fill(Qt::white);
    EXPECT_FALSE(WriteDicomPrintout(big, file, Patient()));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_THROW(WriteDicomPrintout(ColourPage(), Path("missing/page.dcm"), Patient()), Exception);
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
    // A folder standing where the file should be: the folder stays, nothing else is left.
    ASSERT_TRUE(QDir().mkpath(Path("taken.dcm")));
    EXPECT_THROW(WriteDicomPrintout(ColourPage(), Path("taken.dcm"), Patient()), Exception);
    EXPECT_TRUE(QFileInfo(Path("taken.dcm")).isDir());
    // Only files are listed, so the folder "taken.dcm" does not count, but a leftover temporary
    // file with ".dcm" in its name would.
    EXPECT_EQ(QDir(Path("")).entryList(QDir::Files | QDir::Hidden).filter(".dcm"), QStringList());
}

TEST_F(DicomPrintout, TheDialogsPagesShareTheirStudyAndSeries)
{
    TfmAnalysis &form = OpenWindow(0x1101, 12);
    TQueuedFileChooser chooser;
    TRecordingResponder boxes;
    // One run of the dialog. All page boxes are cleared first, so whatever the dialog ticks by
    // itself, just the two value pages are printed, one for each queued name.
    const auto print = [&](const QStringList &Files) {
        TfmPrint &d = WindowDialog();
        for (QCheckBox *box : d.gbPages->findChildren<QCheckBox *>())
            box->setChecked(false);
        d.cbValues->setChecked(true);
        d.cbSValues->setChecked(true);
        chooser.Answers = Files;
        EXPECT_TRUE(ClickVisible(d.btnPrintFile));
    };
    print({Path("a1.dcm"), Path("a2.dcm")});
    print({Path("b1.dcm"), Path("b2.dcm")});
    for (const char *f : {"a1.dcm", "a2.dcm", "b1.dcm", "b2.dcm"}) {
        SCOPED_TRACE(f);
        const QString report = Verify(Path(f));
        EXPECT_TRUE(ErrorLines(report).isEmpty()) << report.toStdString();
        EXPECT_EQ(Element(Path(f), "0010,0010"), "Miller^Anna");
        EXPECT_EQ(Element(Path(f), "0010,0020"), "P-77");
        EXPECT_EQ(Element(Path(f), "0020,0060"), "R") << "channel 1 is OD";
    }
    const auto uid = [&](const char *File, const char *Tag) { return Element(Path(File), Tag); };
    // Pages of one run share the series and differ in their instance UID. A second run gets a new
    // series but stays in the study of its examination, hence a1 is compared with b2.
    EXPECT_EQ(uid("a1.dcm", "0020,000e"), uid("a2.dcm", "0020,000e"));
    EXPECT_NE(uid("a1.dcm", "0008,0018"), uid("a2.dcm", "0008,0018"));
    EXPECT_NE(uid("a1.dcm", "0020,000e"), uid("b1.dcm", "0020,000e"));
    EXPECT_EQ(uid("a1.dcm", "0020,000d"), uid("b2.dcm", "0020,000d"));
    EXPECT_EQ(uid("a1.dcm", "0020,0013"), "1");
    EXPECT_EQ(uid("a2.dcm", "0020,0013"), "2");

    // The file holds the page as the printout draws it, in grey by the formula.
    QImage page(kDicomPageWidth, kDicomPageHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The block ends the painter before the page is read for the comparison.
        QPainter canvas(&page);
        PrintScanPage(14, form.GetCurrentChannel(), canvas, 100, true, QRect(0, 0, page.width(), page.height()));
    }
    EXPECT_TRUE(GreyOfFile(Path("a1.dcm"), Path("a1.pgm")) == GreyByFormula(page));

    // Another examination number must lead to another study. The second queued name is empty, and
    // only the first page is checked.
    OpenWindow(0x1101, 13);
    print({Path("c1.dcm"), QString()});
    EXPECT_NE(uid("a1.dcm", "0020,000d"), uid("c1.dcm", "0020,000d"));
}

} // namespace
