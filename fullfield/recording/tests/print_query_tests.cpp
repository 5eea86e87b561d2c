/*
 * Drives the print dialog as a user would and checks what it leaves behind: files, message boxes,
 * saved settings and the state of the dialog. PrintQueryTest creates the dialog on the first call
 * of Form, so a test writes record and ini values first and resets m_form when it wants them read
 * again. Scripted choosers and a recording responder answer the dialogs, a scoped modal runner
 * takes the place of the preview's modal loop, and hooks in the page source reach into a running
 * output. Results are read back with poppler's tools, Qt's image reader or by their bytes.
 */
#include "print_fixture.h"

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/page_checks.h"
#include "common/testkit/scripted_choosers.h"
#include "common/testkit/test_printers.h"
#include "fullfield/recording/print/print_query_form.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/preview_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <stdexcept>

namespace {

// The quantisation values of every table of a JPEG file.
std::vector<int> JpegQuantisation(const QByteArray &Data)
{
    std::vector<int> values;
    for (int i = 0; i + 4 < Data.size(); ++i) {
        // Looks for the marker FF DB; the two bytes after it give the segment's length, high byte
        // first, and count themselves but not the marker.
        if (uchar(Data[i]) != 0xFF || uchar(Data[i + 1]) != 0xDB) continue;
        const int length = (uchar(Data[i + 2]) << 8) | uchar(Data[i + 3]);
        int p = i + 4;
        // One segment can hold several tables. Each starts with a byte whose upper half tells
        // 8-bit from 16-bit values, followed by 64 values. A length of 67 is one 8-bit table (2 +
        // 1 + 64), 132 is two.
        while (p < i + 2 + length) {
            const bool wide = (uchar(Data[p]) >> 4) != 0;
            ++p;
            for (int k = 0; k < 64; ++k, p += wide ? 2 : 1)
                values.push_back(wide ? (uchar(Data[p]) << 8) | uchar(Data[p + 1]) : uchar(Data[p]));
        }
        // With the loop's own step this lands on the last byte of the segment, just before the
        // next marker.
        i += length;
    }
    return values;
}

// The height of the box pdftotext gives the first word Word on page 1, in points; 0 when the
// word is not there.
double WordHeight(const QString &File, const QString &Word)
{
    const QString boxes =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), File, QStringLiteral("-")});
    // The two numbers must come from the same tag, which [^>]* ensures, and the whole word must
    // match, as it is held between > and <.
    const QRegularExpression word(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\">") +
                                  QRegularExpression::escape(Word) + QStringLiteral("<"));
    const QRegularExpressionMatch match = word.match(boxes);
    return match.hasMatch() ? match.captured(2).toDouble() - match.captured(1).toDouble() : 0;
}

// The height of a text box at 1 pt of Family: its ascent and descent from the font file.
double BoxHeightPerPoint(const QString &Family)
{
    QFont font(Family);
    // At 1000 pixels the metrics come out as thousandths of the size: an ascent of 900 and a
    // descent of 200 give 1.1 per point.
    font.setPixelSize(1000);
    const QRawFont raw = QRawFont::fromFont(font);
    return (raw.ascent() + raw.descent()) / 1000;
}

class PrintQueryTest : public PrintFixture
{
protected:
    // The dialog on the record as the main window creates it.
    TfmPrintQuery &Form()
    {
        // The form keeps using the preview it is given, so the preview is created first. To get a
        // fresh dialog a test resets m_form alone; the old preview is replaced here, when no form
        // refers to it any more.
        if (!m_form) {
            m_preview = std::make_unique<TfmPreview>();
            m_form = std::make_unique<TfmPrintQuery>(Record(), &m_source, *m_preview);
            m_form->show();
        }
        return *m_form;
    }
    // Three groups, each on a page of its own.
    void ThreeGroups()
    {
        // A break comes after its group, so the last group needs none.
        AddGroup(QStringLiteral("Alpha")).PageBreak = true;
        AddGroup(QStringLiteral("Beta")).PageBreak = true;
        AddGroup(QStringLiteral("Gamma"));
    }
    void PrintToFile(const QString &Name, int Filter)
    {
        // The chooser's answers must be in place before the click asks for them. Filter counts
        // from 1: bitmap, GIF, JPEG, PDF.
        m_chooser.SaveAnswer = Path(Name);
        m_chooser.SaveFilterIndex = Filter;
        // The handler tells the file output from the store output by the button it is given.
        Form().btnPrintFileClick(Form().btnPrintFile);
    }

    void TearDown() override
    {
        // The form goes first because it refers to the preview, and both go before the base class
        // destroys the record and the ini files.
        m_form.reset();
        m_preview.reset();
        PrintFixture::TearDown();
    }

    TScriptedPrintSource m_source;
    TScriptedFileChooser m_chooser;
    TRecordingResponder m_boxes;
    std::unique_ptr<TfmPreview> m_preview;
    std::unique_ptr<TfmPrintQuery> m_form;
};

TEST_F(PrintQueryTest, TheDialogAndThePreviewAreLaidOut)
{
    ThreeGroups();
    ExpectLaidOut(Form());
    // m_preview exists only because Form has been called above.
    ExpectLaidOut(*m_preview);
}

TEST_F(PrintQueryTest, PrintToFileWritesThePdfAUserSees)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() || !HasPdfToText())
        GTEST_SKIP() << "poppler-utils are missing";
    // Three pages are needed to tell apart what stands on the first page, on the last and on all
    // of them.
    ThreeGroups();
    PrintToFile(QStringLiteral("exam.pdf"), 4);
    const QString file = Path(QStringLiteral("exam.pdf"));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(m_boxes.Texts(), QStringList{QStringLiteral("Printout saved to PDF.")});
    EXPECT_EQ(Form().result(), QDialog::Accepted);

    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+DAVIdidi")))) << info.toStdString();
    const QString meta = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file});
    EXPECT_TRUE(meta.contains(QStringLiteral("<rdf:li>Ostrel</rdf:li>"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QStringLiteral("<xmp:CreatorTool>DAVIdidi</xmp:CreatorTool>")));

    const std::vector<QString> pages = PageTexts(file, 3);
    const char *groups[] = {"Alpha", "Beta", "Gamma"};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        const QString &page = pages[size_t(p)];
        EXPECT_TRUE(page.contains(QStringLiteral("Smith, Anna"))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Printed: "))) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("Page: %1").arg(p + 1))) << page.toStdString();
        // Each page must hold its own group and neither of the other two, so a group that spills
        // onto a neighbouring page fails here.
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(page.contains(QLatin1String(groups[g])), g == p) << groups[g];
        EXPECT_EQ(page.contains(QStringLiteral("Diagnosis:")), p == 0);
        EXPECT_EQ(page.contains(QStringLiteral("Result:")), p == 2);
    }

    const QString prefix = Path(QStringLiteral("page"));
    // With -singlefile the tool adds no page number, so the picture is named page.png.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), file, prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_EQ(page.size(), QSize(794, 1123));
    // By hand: the writer's A4 page at 96 dpi is 793 x 1122 pixels (pdftoppm rounds it up to
    // 794 x 1123), so the page rectangle is (10, 10) to (793, 1122): 783 x 1112 pixels, 37
    // pixels a centimetre both ways (round(7830 / 210), round(11120 / 297)). Margins 20, 5, 10,
    // 10 mm: the frame runs from x 10 + 74 = 84 to 793 - 37 = 756 and from y 10 + 18 = 28. The
    // header box ends at 28 + round(1112 x 21 / 297) = 107; the frame bottom is 1122 - 37 = 1085
    // and the footer line lies at the plot bottom, 1085 - round(1112 x 0.0168) = 1066. The punch
    // mark: y 1112 div 2 = 556, x round(783 x 5 / 210) = 19 to round(783 x 8 / 210) = 30.
    // Rectangles leave out their last pixel, lines are one pixel wide: one pixel either way.
    for (int y : {28, 107})
        EXPECT_TRUE(DarkNear(page, 400, y)) << "header box edge at y " << y;
    for (int x : {84, 756})
        EXPECT_TRUE(DarkNear(page, x, 60)) << "header box side at x " << x;
    // Three pixels right of the frame's edge at 756, beyond the one pixel of room: the box must
    // have ended by there.
    EXPECT_FALSE(DarkNear(page, 759, 60));
    for (int x : {86, 400, 754})
        EXPECT_TRUE(DarkNear(page, x, 1066)) << "footer line at x " << x;
    EXPECT_FALSE(DarkNear(page, 400, 1062));
    // 20 and 29 lie inside the mark from 19 to 30; 33 and 16 lie three pixels outside it.
    EXPECT_TRUE(DarkNear(page, 20, 556));
    EXPECT_TRUE(DarkNear(page, 29, 556));
    EXPECT_FALSE(DarkNear(page, 33, 556));
    EXPECT_FALSE(DarkNear(page, 16, 556));

    const QString reference = QStringLiteral(OSTREL_TEST_DATA_DIR "/printout_page1.png");
    // With this variable set the page just drawn is saved as the reference, which the lines below
    // then load.
    if (qEnvironmentVariableIsSet("OSTREL_WRITE_PRINT_REFERENCE")) page.save(reference);
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "reference rendering missing";
    ASSERT_EQ(expected.size(), page.size());
    // The program version left of the footer changes with every release.
    const QRect version(0, 1068, 300, 20);
    // Compared in both orders, with 20 mismatches allowed each time, so the outcome does not
    // depend on which picture is named first.
    EXPECT_LE(Mismatches(page, expected, version), 20);
    EXPECT_LE(Mismatches(expected, page, version), 20);
}

TEST_F(PrintQueryTest, TheChosenFontPrintsAsThePreviewShowsIt)
{
    if (!HasPdfToText()) GTEST_SKIP() << "poppler-utils are missing";
    struct Case
    {
        const char *family;
        int size;
        bool chosenInTheDialog; // else read from the saved controls
    };
    // The last case starts with the Arial 20 that the case before it saved, so the choice in the
    // dialog has to win over the ini file.
    const Case cases[] = {{"Arial", 7, false}, {"Arial", 20, false}, {"DejaVu Sans", 40, true}};
    AddGroup(QStringLiteral("Alpha"));
    const QString section = QStringLiteral("PrintCtrl");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        m_form.reset();
        const QString family = QLatin1String(c.family);
        if (c.chosenInTheDialog) {
            m_chooser.HasFontAnswer = true;
            m_chooser.FontAnswer = QFont(family, c.size);
            Form().Button2->click();
        } else {
            // Written while no dialog exists; the Form call below creates the one that reads them.
            ProgIni().WriteString(section, QStringLiteral("FontName"), family);
            ProgIni().WriteInteger(section, QStringLiteral("FontSize"), c.size);
        }
        TfmPrintQuery &form = Form();

        TTextRecorder preview;
        {
            // Runs in place of the preview's modal loop while runner lives, hence the inner block.
            // Rejected closes the preview after one page.
            const TScopedModalRunner runner([&](QDialog &) {
                // The page as the shown preview lays it out: the painter at the recorder's size.
                m_preview->Painter->resize(preview.width(), preview.height());
                QPainter canvas(&preview);
                m_preview->Painter->Paint(canvas);
                return int(QDialog::Rejected);
            });
            form.btnPreviewClick();
        }
        // The word comes from the patient's notice that SetUp fills in.
        const QFont shown = preview.FontOf(QStringLiteral("dystrophy"));
        EXPECT_EQ(shown.family(), family);
        EXPECT_EQ(shown.pointSize(), c.size);

        // What the preview showed is what is saved and printed.
        form.btnSaveCtrls->click();
        EXPECT_EQ(ProgIni().ReadString(section, QStringLiteral("FontName"), QString()), family);
        EXPECT_EQ(ProgIni().ReadInteger(section, QStringLiteral("FontSize"), 0), c.size);
        EXPECT_EQ(form.lbFont->text(), QStringLiteral("%1, %2pts").arg(family).arg(c.size));

        const QString pdf = QStringLiteral("font%1.pdf").arg(c.size);
        // At 96 dpi, 7 pt is 9.33 pixels; set as 9 pixels it is 6.75 pt, which is 0.25 pt off and
        // within the limit below.
        PrintToFile(pdf, 4);
        // The writer may set a size in whole pixels of its 96 dpi page: up to half a pixel (0.375 pt) off.
        EXPECT_NEAR(WordHeight(Path(pdf), QStringLiteral("dystrophy")), c.size * BoxHeightPerPoint(family),
                    0.375 * BoxHeightPerPoint(family) + 0.02);
        // pdffonts lists font names without spaces, and Arial is expected to appear as its metric
        // twin Liberation Sans.
        EXPECT_TRUE(RunTool(QStringLiteral("pdffonts"), {Path(pdf)})
                        .contains(QString(family)
                                      .remove(QLatin1Char(' '))
                                      .replace(QStringLiteral("Arial"), QStringLiteral("LiberationSans"))));
    }
}

TEST_F(PrintQueryTest, PicturePagesAreNumberedAfterTheChosenName)
{
    struct Case
    {
        const char *chosen;
        int filter;
        bool threePages;
        std::vector<const char *> written;
    };
    // The number goes before the last dot and the extension keeps its spelling; a name with no
    // known extension gets the one of the chosen filter, as typed becomes typed_1.bmp.
    const Case cases[] = {
        {"name.jpg", 3, true, {"name_1.jpg", "name_2.jpg", "name_3.jpg"}},
        {"Scan.JPEG", 3, false, {"Scan_1.JPEG"}},
        {"Mixed.Gif", 2, false, {"Mixed_1.Gif"}},
        {"St.John_Smith.bmp", 1, false, {"St.John_Smith_1.bmp"}},
        {"typed", 1, false, {"typed_1.bmp"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        // The dialog refers to the record, so it goes before the groups are cleared.
        m_form.reset();
        Record().ClearGroups();
        Record().ClearSteps();
        if (c.threePages)
            ThreeGroups();
        else
            AddGroup(QStringLiteral("Alpha"));
        PrintToFile(QLatin1String(c.chosen), c.filter);
        EXPECT_FALSE(QFileInfo::exists(Path(QLatin1String(c.chosen))));
        QImage previous;
        for (const char *name : c.written) {
            const QString file = Path(QLatin1String(name));
            ASSERT_TRUE(QFileInfo::exists(file)) << name;
            const QImage image(file);
            // Picture pages have half the dialog's page size each way, so 1200 x 1700 gives 600 x
            // 850.
            ASSERT_EQ(image.size(), QSize(Form().PageWidth / 2, Form().PageHeight / 2));
            // Outside the page rectangle a page stays as white as its bitmap was.
            EXPECT_EQ(image.pixel(3, image.height() / 2) & 0xFFFFFF, 0xFFFFFFu);
            EXPECT_EQ(image.pixel(image.width() - 3, 3) & 0xFFFFFF, 0xFFFFFFu);
            // Consecutive pages must differ, which shows that the output moved on; the first is
            // compared with a null image.
            EXPECT_NE(image, previous);
            previous = image;
        }
        // Builds the name one past the last page, name_4.jpg after name_3.jpg, and expects no such
        // file.
        EXPECT_FALSE(QFileInfo::exists(Path(QString::fromLatin1(c.written.back())
                                                .replace(QStringLiteral("_%1.").arg(c.written.size()),
                                                         QStringLiteral("_%1.").arg(c.written.size() + 1)))));
        EXPECT_TRUE(m_boxes.Texts().isEmpty()) << m_boxes.Texts().join(QLatin1Char('|')).toStdString();
        QFile::remove(Path(QStringLiteral("scratch")));
    }
    QFile jpeg(Path(QStringLiteral("name_1.jpg")));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const std::vector<int> tables = JpegQuantisation(jpeg.readAll());
    ASSERT_FALSE(tables.empty());
    // At quality 100 the JPEG writer scales its tables down to 1 throughout, so any larger value
    // means a lower quality was used.
    EXPECT_TRUE(std::all_of(tables.begin(), tables.end(), [](int v) { return v == 1; })) << "quality 100";
    QFile bmp(Path(QStringLiteral("St.John_Smith_1.bmp")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // Bytes 28 and 29 of a bitmap file hold the bits per pixel, low byte first.
    const QByteArray header = bmp.read(30);
    EXPECT_EQ(uchar(header[28]) | (uchar(header[29]) << 8), 24) << "24-bit bitmap";
}

TEST_F(PrintQueryTest, APictureOutputThatFailsLeavesNoPageBehind)
{
    struct Case
    {
        const char *folder;
        bool secondNameTaken; // a folder stands where page 2 goes
        bool secondPageFails; // drawing page 2 fails
    };
    const Case cases[] = {{"taken", true, false}, {"drawing", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        m_form.reset();
        Record().ClearGroups();
        Record().ClearSteps();
        ThreeGroups();
        const QDir folder(Path(QLatin1String(c.folder)));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        // A file from an earlier output stands under the name of page 1 and must survive, although
        // that page itself can be drawn.
        QFile earlier(folder.filePath(QStringLiteral("name_1.jpg")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier printout");
        earlier.close();
        // A folder of that name cannot be overwritten by a file, so page 2 fails when it is
        // stored.
        if (c.secondNameTaken) {
            ASSERT_TRUE(folder.mkdir(QStringLiteral("name_2.jpg")));
        }
        int scales = 0;
        m_source.OnApplyScale = [&] {
            // The third group becomes current while page 2 is drawn.
            if (c.secondPageFails && ++scales == 3) throw std::runtime_error("plot failed");
        };
        const QStringList before = m_boxes.Texts();
        PrintToFile(QLatin1String(c.folder) + QStringLiteral("/name.jpg"), 3);
        // The hook captures c and scales by reference, so it is removed before they go out of
        // scope.
        m_source.OnApplyScale = nullptr;

        // What stood in the folder before is all that may remain. Hidden entries are listed too,
        // so a leftover working file would show.
        QStringList expected{QStringLiteral("name_1.jpg")};
        if (c.secondNameTaken) expected << QStringLiteral("name_2.jpg");
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("an earlier printout"));
        earlier.close();
        const QStringList boxes = m_boxes.Texts().mid(before.size());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Printout not saved to ") + folder.filePath("name_2.jpg")))
            << boxes[0].toStdString();
        EXPECT_NE(Form().result(), QDialog::Accepted);
    }
}

TEST_F(PrintQueryTest, StoreWritesToTheClinicFolderAndSaysDone)
{
    struct Case
    {
        const char *caption;
        const char *done;
        QStringList boxes;
    };
    // A caption shows the button, and the Done text is shown after storing; an empty one stays
    // silent.
    const Case cases[] = {
        {"To clinic", "Printout stored.", {QStringLiteral("Printout stored.")}}, {"To clinic", "", {}}, {"", "", {}}};
    AddGroup(QStringLiteral("Alpha"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.caption) + "/" + c.done);
        m_form.reset();
        SysIni().WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Caption"), QLatin1String(c.caption));
        SysIni().WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Done"), QLatin1String(c.done));
        SysIni().WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Dir"), Path(QStringLiteral("clinic")));
        EXPECT_EQ(Form().btnFastPrint->isVisible(), QByteArray(c.caption).size() > 0);
        if (!Form().btnFastPrint->isVisible()) continue;
        const QStringList before = m_boxes.Texts();
        Form().btnPrintFileClick(Form().btnFastPrint);
        const QString stored = QDir(Path(QStringLiteral("clinic"))).filePath(Record().BuildPrintFileName());
        ASSERT_TRUE(QFileInfo::exists(stored)) << stored.toStdString();
        QFile file(stored);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(5) == "%PDF-") << "the default kind is PDF, written without an extension";
        EXPECT_EQ(m_boxes.Texts().mid(before.size()), c.boxes);
        EXPECT_EQ(Form().result(), QDialog::Accepted);
    }
}

TEST_F(PrintQueryTest, StoreWithoutAFolderOfItsOwnWritesIntoTheBaseFolder)
{
    AddGroup(QStringLiteral("Alpha"));
    // Dir is left out of the section, which sends the output to Print below the base path.
    SysIni().WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Caption"), QStringLiteral("To clinic"));
    const QString base = Path(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(base));
    // The base path may come with or without a slash at its end, and both must lead to the same
    // folder.
    for (const QString &form : {base, base + QLatin1Char('/')}) {
        SCOPED_TRACE(form.toStdString());
        GeneralData().BasePath = form;
        m_form.reset();
        // Cleared each time, or the second round could pass on the file of the first.
        QDir(Path(QStringLiteral("site/Print"))).removeRecursively();
        Form().btnPrintFileClick(Form().btnFastPrint);
        EXPECT_EQ(QDir(Path(QStringLiteral("site/Print"))).entryList(QDir::Files),
                  QStringList{Record().BuildPrintFileName()});
        // This folder would appear if the two parts were joined without a separator.
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("sitePrint"))));
    }
}

TEST_F(PrintQueryTest, AFileOutputSaysWhenThePrintoutStoppedAtThePageLimit)
{
    AddGroup(QStringLiteral("Alpha"));
    m_source.Grids[TPrintGrid::sgData] =
        std::vector<QStringList>(200, QStringList{QStringLiteral("a"), QStringLiteral("b")});
    PrintToFile(QStringLiteral("long.pdf"), 4);
    // Both boxes are expected in this order: the cut-off printout is still saved and reported.
    EXPECT_EQ(m_boxes.Texts(), (QStringList{QStringLiteral("Printout stopped after 40 pages."),
                                            QStringLiteral("Printout saved to PDF.")}));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {Path(QStringLiteral("long.pdf"))});
    // A null string means the tool gave no answer; the page count is then left unchecked.
    if (!info.isNull()) {
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+40\\n"))));
    }
}

TEST_F(PrintQueryTest, OutputNamesAreCheckedAsFileNames)
{
    // The kind comes from the last extension, whatever its case, and .jpeg is folded into .jpg. A
    // dot inside a name or a folder is no extension.
    const std::vector<std::pair<QString, QString>> kinds = {
        {QStringLiteral("a.PDF"), QStringLiteral(".pdf")},  {QStringLiteral("a.jpeg"), QStringLiteral(".jpg")},
        {QStringLiteral("a.Jpg"), QStringLiteral(".jpg")},  {QStringLiteral("x.bmp"), QStringLiteral(".bmp")},
        {QStringLiteral("St.John_Smith"), QString()},       {QStringLiteral("notes.pdf.txt"), QString()},
        {QStringLiteral("/tmp/some.dir/plain"), QString()},
    };
    for (const auto &[name, kind] : kinds)
        EXPECT_EQ(TfmPrintQuery::OutputKindOf(name), kind) << name.toStdString();
    // Control characters and slashes become underscores, so ../up cannot lead out of the folder; a
    // name that is empty or just dots is refused with an empty string.
    const std::vector<std::pair<QString, QString>> stores = {
        {QString(), QString()},
        {QStringLiteral("."), QString()},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("a\tb\nc"), QStringLiteral("a_b_c")},
        {QStringLiteral("../up"), QStringLiteral(".._up")},
        {QStringLiteral("St.John_Smith"), QStringLiteral("St.John_Smith")},
    };
    for (const auto &[name, valid] : stores)
        EXPECT_EQ(TfmPrintQuery::ValidStoreName(name), valid) << name.toStdString();
}

TEST_F(PrintQueryTest, EmptyGroupsStartUncheckedExceptTheCurrentOne)
{
    AddGroup(QStringLiteral("Alpha"));
    AddGroup(QStringLiteral("Beta"), true);
    AddGroup(QStringLiteral("Gamma"), true);
    Record().GetGroup(1)->Description = QStringLiteral("rods");
    Record().SetCurrentGroup(2);
    TfmPrintQuery &form = Form();
    ASSERT_EQ(form.clbGroups->count(), 3);
    EXPECT_EQ(form.clbGroups->item(0)->text(), QStringLiteral("Alpha (rods)"));
    EXPECT_EQ(form.clbGroups->item(1)->checkState(), Qt::Unchecked);
    // Beta is empty and its box is unchecked, yet its flag is set because it is the current group.
    EXPECT_EQ(form.PortPrint->GroupSelected, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Record().CurrentGroup, 2);
    // Gamma has no averages, so its check does not hold. The recount goes by the boxes alone, and
    // Beta's flag, which came from being current, is lost as well.
    form.clbGroups->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(form.PortPrint->GroupSelected, (std::vector<bool>{true, false, false}))
        << "a changed check recomputes every flag";
    EXPECT_EQ(form.clbGroups->item(2)->checkState(), Qt::Unchecked);
}

TEST_F(PrintQueryTest, PrintsOnThePrinterOrSaysWhyNot)
{
    AddGroup(QStringLiteral("Alpha")).PageBreak = true;
    AddGroup(QStringLiteral("Beta"));
    {
        // No printer exists while none lives, and the first Form call falls inside its scope, so
        // the dialog opens without one.
        const TTestPrinters none;
        EXPECT_FALSE(Form().btnPrint->isEnabled());
        EXPECT_EQ(Form().lbNoResp->text(), QStringLiteral("printer not available"));
        EXPECT_EQ(Form().PageWidth, 1200);
        EXPECT_EQ(Form().PageHeight, 1700);
    }
    struct Case
    {
        QString output;
        bool printed;
    };
    // The second path lies in a folder that does not exist, so the printer cannot open its file.
    for (const Case &c :
         {Case{Path(QStringLiteral("printer.pdf")), true}, Case{Path(QStringLiteral("missing/printer.pdf")), false}}) {
        SCOPED_TRACE(c.output.toStdString());
        m_form.reset();
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(c.output);
        Form().SetPrinter(std::move(printer));
        EXPECT_TRUE(Form().btnPrint->isEnabled());
        EXPECT_TRUE(Form().lbNoResp->text().isEmpty());
        const QStringList before = m_boxes.Texts();
        Form().btnPrint->click();
        EXPECT_EQ(Form().result(), QDialog::Accepted) << "the dialog closes either way";
        EXPECT_EQ(Form().Printer().docName(), QStringLiteral("DAVIdidi"));
        const QStringList boxes = m_boxes.Texts().mid(before.size());
        if (c.printed) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(PageTexts(c.output, 2)[1].contains(QStringLiteral("Beta")), true);
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("error during print: "))) << boxes[0].toStdString();
        }
    }
}

TEST_F(PrintQueryTest, SavedControlsAreWrittenAndBadValuesTakeTheirDefaults)
{
    AddGroup(QStringLiteral("Alpha"));
    TfmPrintQuery &form = Form();
    form.cbShowControls->click();
    EXPECT_TRUE(form.GroupBox1->isVisible());
    form.edLM->setText(QStringLiteral("25"));
    form.cbColored->setChecked(true);
    form.cbFatCurves->setChecked(true);
    m_chooser.HasFontAnswer = true;
    m_chooser.FontAnswer = QFont(QStringLiteral("DejaVu Sans"), 9);
    form.Button2->click();
    ASSERT_EQ(m_chooser.FontOpened.size(), 1);
    EXPECT_EQ(m_chooser.FontOpened[0].pointSize(), 7);
    EXPECT_EQ(form.lbFont->text(), QStringLiteral("DejaVu Sans, 9pts"));
    form.btnSaveCtrls->click();
    EXPECT_FALSE(form.cbShowControls->isChecked());
    EXPECT_FALSE(form.GroupBox1->isVisible());
    const QString section = QStringLiteral("PrintCtrl");
    EXPECT_EQ(ProgIni().ReadString(section, QStringLiteral("LeftMargin"), QString()), QStringLiteral("25"));
    EXPECT_EQ(ProgIni().ReadString(section, QStringLiteral("FontName"), QString()), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(ProgIni().ReadInteger(section, QStringLiteral("FontSize"), 0), 9);
    EXPECT_TRUE(ProgIni().ReadBool(section, QStringLiteral("Colored"), false));
    EXPECT_TRUE(ProgIni().ReadBool(section, QStringLiteral("Fat"), false));

    m_chooser.FontAnswer = QFont(QStringLiteral("DejaVu Sans"), 100);
    form.Button2->click();
    EXPECT_EQ(form.PortPrint->PrintFont.pointSize(), 7) << "a size beyond 72 pt takes the default";

    // A margin of a whole number of millimetres from 0 to 50 is taken; anything else is the default.
    const std::vector<std::pair<QString, int>> margins = {{QStringLiteral("abc"), 20}, {QStringLiteral("80"), 20},
                                                          {QStringLiteral("-3"), 20},  {QStringLiteral("50"), 50},
                                                          {QStringLiteral("0"), 0},    {QStringLiteral(" 12 "), 12}};
    for (const auto &[text, left] : margins) {
        form.edLM->setText(text);
        form.edTM->setText(text);
        form.SetUpPrint(nullptr, QRect(0, 0, 2100, 2970), okA4Bitmap, nullptr);
        EXPECT_EQ(form.PortPrint->MarginLeft, left) << text.toStdString();
        // No valid entry is 20, so a left margin of 20 marks the default, and the top margin must
        // then be its own default of 5.
        EXPECT_EQ(form.PortPrint->MarginTop, left == 20 ? 5 : left) << text.toStdString();
        EXPECT_EQ(form.PortPrint->MarginRight, 10);
    }
}

TEST_F(PrintQueryTest, TheDialogTakesNoCommandWhileAnOutputRuns)
{
    AddGroup(QStringLiteral("Alpha"));
    TfmPrintQuery &form = Form();
    // Both start at the opposite of what is expected, so the test fails if the hook never runs.
    bool enabled = true, running = false;
    int nested = 0;
    m_source.OnApplyScale = [&] {
        enabled = form.isEnabled();
        running = form.OutputRunning();
        // The chooser notes the folder it is asked to open in. Left empty, it shows that the
        // nested call ended before asking.
        m_chooser.SaveDir.clear();
        // The handlers are called directly, as a disabled dialog would already hold back a click;
        // the refusal must come from the handlers.
        form.btnPrintFileClick(form.btnPrintFile);
        form.btnPreviewClick();
        nested += m_chooser.SaveDir.isEmpty() ? 0 : 1;
    };
    PrintToFile(QStringLiteral("busy.pdf"), 4);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(running);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("busy.pdf"))));
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.OutputRunning());
}

TEST_F(PrintQueryTest, ThePreviewPagesOnWithOkAndEndsOnAnyOtherClose)
{
    ThreeGroups();
    TfmPrintQuery &form = Form();
    struct Case
    {
        int oks; // OK presses before the preview closes by another way; -1: never
        int shown;
    };
    for (const Case &c : {Case{-1, 1}, Case{1, 1}, Case{0, 1}}) {
        int shown = 0;
        TScopedModalRunner runner([&](QDialog &) {
            ++shown;
            // Without a fixed number of presses OK goes on until the last page accepts the
            // preview; the bound of 10 keeps a failure from looping forever.
            for (int k = 0; c.oks < 0 ? m_preview->result() != QDialog::Accepted && k < 10 : k < c.oks; ++k)
                m_preview->BitBtn1Click();
            if (c.oks >= 0) m_preview->reject();
            return m_preview->result();
        });
        // Starts each case without the result of the one before.
        m_preview->setResult(0);
        form.btnPreviewClick();
        EXPECT_EQ(shown, c.shown) << c.oks;
    }
    // The preview outlives each showing, so the callback the dialog set there must be gone.
    EXPECT_FALSE(m_preview->Painter->OnNextPage);
}

} // namespace

// "Print to File" as a first user meets it, in the real save dialog: it opens on the PDF type
// in the folder of "Store" with a name made of the patient and the date; the name's extension
// follows the type chosen in the dialog; what is written is of the type its name says.
TEST_F(PrintQueryTest, PrintToFileOffersAPdfOfThePatientInTheStoreFolder)
{
    // Takes the place of the scripted chooser for this test, so Qt's own dialog opens.
    const TScopedFileChooser real(DialogFileChooser());
    // BasePath ends in a slash already; cleanPath folds the double one.
    const QString store = QDir::cleanPath(GeneralData().BasePath + QStringLiteral("/Print"));
    const QString name = Record().BuildPrintFileName(false);
    ASSERT_TRUE(name.startsWith(QStringLiteral("Smith_Anna_"))) << name.toStdString();
    TfmPrintQuery &form = Form();
    struct
    {
        QString Filter, Folder, File, FileAsJpeg;
        bool Done = false;
    } seen;
    // The click below returns after the save dialog has closed, so the timer, served by that
    // dialog's own event loop, does the looking and clicking.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Ticks go on while the dialog is open; Done lets one of them act.
        if (!dialog || seen.Done) return;
        seen.Done = true;
        seen.Filter = dialog->selectedNameFilter();
        seen.Folder = QDir::cleanPath(dialog->directory().absolutePath());
        seen.File = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // Closes the dialog when its parts are not found, since the click below would otherwise
        // wait forever.
        if (!types || !buttons) {
            dialog->reject();
            return;
        }
        // The box counts from 0: 2 is JPEG and 3 is PDF, which are filters 3 and 4 in PrintToFile.
        ChooseVisible(types, 2);
        seen.FileAsJpeg = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        ChooseVisible(types, 3);
        ClickVisible(buttons->button(QDialogButtonBox::Save));
    });
    watch.start();
    ASSERT_TRUE(ClickVisible(form.btnPrintFile));
    ASSERT_TRUE(seen.Done) << "no save dialog";
    EXPECT_TRUE(seen.Filter.startsWith(QStringLiteral("Adobe PDF document"))) << seen.Filter.toStdString();
    EXPECT_EQ(seen.Folder, store);
    EXPECT_EQ(seen.File, name + QStringLiteral(".pdf"));
    EXPECT_EQ(seen.FileAsJpeg, name + QStringLiteral(".jpg")) << "the name follows the type";
    const QString written = store + QLatin1Char('/') + name + QStringLiteral(".pdf");
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
    EXPECT_TRUE(file.read(5) == "%PDF-") << "a PDF under the .pdf name";
    EXPECT_EQ(m_boxes.Texts(), QStringList{QStringLiteral("Printout saved to PDF.")});
}
