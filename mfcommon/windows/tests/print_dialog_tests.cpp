// The print dialog: its controls and settings, the order and geometry of the pages of every
// output, the printer, PDF, picture and "Store" files, and the window's normal mode after a run.

#include "print_dialog_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/ini_values.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/page_checks.h"
#include "mfcommon/windows/printing/core/page_model.h"
#include "mfcommon/windows/printing/core/print_output_rules.h"
#include "mfcommon/windows/printing/preview_form.h"
#include "mfcommon/windows/printing/user_print_form.h"
#include "platform/testkit/pdf_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>

#include <sys/stat.h>

using namespace mfwindows;
using namespace printtest;

namespace {

// Looks the program up on the search path. Tests that read PDF files back skip themselves when it
// is missing.
bool HasTool(const char *Name)
{
    return !QStandardPaths::findExecutable(QLatin1String(Name)).isEmpty();
}

// With Meta the tool prints the XMP metadata packet of the file, where the author is looked for;
// without it, the usual table with title, page count and page size.
QString PdfInfo(const QString &File, bool Meta = false)
{
    return Meta ? RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), File})
                : RunTool(QStringLiteral("pdfinfo"), {File});
}

// Gives -1 when the output has no "Pages:" line, so a file that could not be read is not mistaken
// for a document with no pages.
int PdfPages(const QString &File)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(PdfInfo(File));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Hidden files are listed too, so leftovers with a leading dot show up in the comparisons. Sorting
// by name makes the result independent of the directory's own order, and a missing folder gives an
// empty list.
QStringList FilesIn(const QString &Folder)
{
    return QDir(Folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Each bit number of the mask is a page kind. Bits 0, 4, 11 and 15 come out in rising order
// whatever order they were set in, bit 11 as the style "$$STDERG", and the chosen user page
// follows at the end.
TEST(PrintOutputRules, PagesInKindOrderTheUserPageLast)
{
    const auto describe = [](const std::vector<TPrintJob> &Jobs) {
        QStringList out;
        // A job with a style is named by it, any other by its kind number, so one list shows the
        // order of both sorts.
        for (const TPrintJob &j : Jobs)
            out << (j.Style.isEmpty() ? QString::number(j.Kind) : j.Style);
        return out;
    };
    const uint32_t pages = (1u << 15) | (1u << 11) | (1u << 0) | (1u << 4);
    EXPECT_EQ(describe(PrintJobs(pages, QStringLiteral("Mine"), 2)), (QStringList{"0", "4", "$$STDERG", "15", "Mine"}));
    EXPECT_EQ(describe(PrintJobs(pages, QStringLiteral("(off)"), 0)), (QStringList{"0", "4", "$$STDERG", "15"}));
    EXPECT_TRUE(PrintJobs(0, QStringLiteral("(off)"), 0).empty());
    // An empty name adds no job even though the index 3 is not that of "(off)".
    EXPECT_TRUE(PrintJobs(0, QString(), 3).empty());
}

TEST(PrintOutputRules, PictureTypesAndNames)
{
    // Case does not matter, and a type that is not recognised falls back to JPEG. Kind and size
    // are worked out separately: ".xdcm" is JPEG by kind but still gets the 1024 by 768 size.
    struct
    {
        const char *Type;
        TPictureType Kind;
        QSize Size;
    } cases[] = {{".bmp", TPictureType::Bmp, {2950, 2100}},  {".BMP", TPictureType::Bmp, {2950, 2100}},
                 {".gif", TPictureType::Gif, {2950, 2100}},  {".Dcm", TPictureType::Dicom, {1024, 768}},
                 {".pdf", TPictureType::Jpeg, {2950, 2100}}, {".jpeg", TPictureType::Jpeg, {2950, 2100}},
                 {".xdcm", TPictureType::Jpeg, {1024, 768}}, {"", TPictureType::Jpeg, {2950, 2100}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(PictureTypeOf(QLatin1String(c.Type)), c.Kind);
        EXPECT_EQ(PictureSize(QLatin1String(c.Type)), c.Size);
    }
    // Only the part after the last dot of the file name is replaced, so the dots in the folder
    // "/a.b" and in "St.John" stay. A name without an extension gets one added.
    EXPECT_EQ(PictureFileName("/a.b/St.John_0.pdf", TPictureType::Jpeg), "/a.b/St.John_0.jpg");
    EXPECT_EQ(PictureFileName("/a.b/page", TPictureType::Bmp), "/a.b/page.bmp");
    EXPECT_EQ(PictureFileName("p.BMP", TPictureType::Bmp), "p.bmp");
    // 10, 10 to width - 20, height - 20 as corners.
    EXPECT_EQ(PrinterPageRect(1123, 794), QRect(10, 10, 1093, 764));
    // Dots per inch divided by 2.54 and rounded to the nearest: 96 gives 37.8 and so 38, 1200
    // gives 472.4 and so 472.
    EXPECT_EQ(PixelsPerCmOf(96), 38);
    EXPECT_EQ(PixelsPerCmOf(1200), 472);
}

TEST(PrintOutputRules, UserPageSectionNames)
{
    // A user page is stored as an ini section named after it, so characters with a meaning in that
    // format, and the tab, turn into underscores. Blank names and the two reserved ones are
    // refused in any spelling of case, but only as whole names: "Controls 2" passes.
    struct
    {
        const char *Name;
        const char *Section;
    } cases[] = {{"Mine", "Mine"},
                 {"a;b=c", "a_b_c"},
                 {"[x]", "_x_"},
                 {"tab\there", "tab_here"},
                 {"$$STDERG", ""},
                 {"$$stderg", ""},
                 {"Controls", ""},
                 {"CONTROLS", ""},
                 {"", ""},
                 {"   ", ""},
                 {"Controls 2", "Controls 2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QString refusal;
        EXPECT_EQ(UserPageSection(QString::fromUtf8(c.Name), &refusal), QString::fromUtf8(c.Section));
        // The refusal text has to be filled exactly when the returned section is empty, so a
        // caller may test either one.
        EXPECT_EQ(refusal.isEmpty(), *c.Section != 0);
    }
    EXPECT_FALSE(IsUserPageSection("controls"));
    EXPECT_TRUE(IsUserPageSection("Mine"));
}

// Dialog() builds the window on its first call and hands out the same one until m_dialog is reset.
// A test that changes the host or the settings after that has to reset it first, or it goes on
// looking at the old window.
class PrintDialog : public PrintDialogFixture
{
};

TEST_F(PrintDialog, IsLaidOutWithEveryControl)
{
    // The caption and the user page file are written before the first Dialog() call. Without a
    // caption the store button stays hidden.
    GeneralData().SysIni->WriteString("PrintToCS", "Caption", "Store to clinic archive");
    WriteUserIni("[Mine]\nStyle=1\n");
    TfmPrint &d = Dialog();
    // isVisibleTo asks whether the button would show if the dialog did, so it looks at the
    // button's own state and not at whether the window is on screen.
    EXPECT_TRUE(d.btnFastPrint->isVisibleTo(&d));
    EXPECT_EQ(d.btnFastPrint->text(), "Store to clinic archive");
    ExpectLaidOut(d);
    const std::unique_ptr<TExtInifile> ini = OpenExtIniFile(ProgramDir() + "/userprint.ini", 0);
    m_host.Lists = TUserPageLists{PrintViewKinds, {"Plots", "Numbers"}, {"Amplitude P1"}, PrintNormalModes};
    TfmDlgUserPrnt user(*ini, m_host.Lists);
    ExpectLaidOut(user);
}

// For a VEP recording the rings box is disabled but stays in place, while the ERG box disappears.
// The image box needs both conditions: SLO enabled and an image file that exists.
TEST_F(PrintDialog, ShowsThePagesTheRecordHas)
{
    struct
    {
        bool Vep;
        bool Slo;
        bool ImageExists;
    } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {false, true, false}};
    const QString image = Path("snap.jpg");
    QImage(8, 8, QImage::Format_RGB32).save(image);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Vep << c.Slo << c.ImageExists);
        m_dialog.reset();
        m_host.Vep = c.Vep;
        GeneralData().SLOEnabled = c.Slo;
        m_host.ImageFile = c.ImageExists ? image : Path("missing.jpg");
        TfmPrint &d = Dialog();
        EXPECT_EQ(d.cbRings->isEnabled(), !c.Vep);
        EXPECT_EQ(d.cbERGPrint->isVisibleTo(&d), !c.Vep);
        EXPECT_EQ(d.cbImage->isVisibleTo(&d), c.Slo && c.ImageExists);
    }
}

TEST_F(PrintDialog, PreselectsTheRememberedUserPageElseTheWindowsPage)
{
    // The file has three sections but only two are pages. [Controls] holds settings, so together
    // with "(off)" the list has three entries.
    WriteUserIni("[Mine]\nStyle=1\n[Controls]\nPrintPlotValues=1\n[Other]\nStyle=0\n");
    // Kind 0 and -1 both end at the plots; -1 stands for a shown page that has no box of its own.
    struct
    {
        int Shown;
        const char *Box;
    } cases[] = {{0, "cbPlots"}, {4, "cb2D"},    {5, "cb3D"},    {6, "cbSegs"},
                 {7, "cbRings"}, {8, "cbQuads"}, {9, "cbUsers"}, {-1, "cbPlots"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Box);
        m_dialog.reset();
        m_host.ShownKind = c.Shown;
        TfmPrint &d = Dialog();
        EXPECT_EQ(d.cbUsr->count(), 3) << "(off), Mine, Other; no [Controls]";
        EXPECT_EQ(d.cbUsr->itemText(0), "(off)");
        EXPECT_EQ(d.cbUsr->findText("Controls"), -1);
        // All checked boxes are collected and compared with a list of one, which also proves that
        // no other box is checked.
        QStringList checked;
        for (QCheckBox *box : d.gbPages->findChildren<QCheckBox *>())
            if (box->isChecked()) checked << box->objectName();
        EXPECT_EQ(checked, QStringList{QLatin1String(c.Box)});
    }
    // A VEP recording has no rings page: the plots stand in.
    m_dialog.reset();
    m_host.Vep = true;
    m_host.ShownKind = 7;
    EXPECT_TRUE(Dialog().cbPlots->isChecked());
    EXPECT_FALSE(Dialog().cbRings->isChecked());

    // Choosing a user page remembers it; shown again the dialog has it and checks no page but
    // "Raw" and the amplitude table, which keep their state.
    TfmPrint &d = Dialog();
    ASSERT_TRUE(ClickVisible(d.cbRawPlots));
    ASSERT_TRUE(ClickVisible(d.cbWaves));
    // cb2D is the counterpart to the two boxes above: checked by hand like them, it must be gone
    // when the dialog is shown again with a user page chosen.
    ASSERT_TRUE(ClickVisible(d.cb2D));
    d.cbUsr->setCurrentIndex(d.cbUsr->findText("Other"));
    // The choice is in the ini file while the dialog is still open, so remembering it does not
    // depend on closing.
    EXPECT_EQ(IniValue(Path("varuvoro.ini"), "Print", "UsrPage"), "Other");
    d.hide();
    d.show();
    EXPECT_EQ(d.cbUsr->currentText(), "Other");
    QStringList checked;
    for (QCheckBox *box : d.gbPages->findChildren<QCheckBox *>())
        if (box->isChecked()) checked << box->objectName();
    EXPECT_EQ(checked, (QStringList{"cbRawPlots", "cbWaves"}));
    // A newly built dialog has only the ini file to take the choice from, unlike the one that was
    // merely hidden and shown.
    m_dialog.reset();
    EXPECT_EQ(Dialog().cbUsr->currentText(), "Other");
}

TEST_F(PrintDialog, TheWindowsShownPageIsTheOneThePrintoutPreselects)
{
    // WindowDialog() builds a new dialog at every call, so each check sees a fresh preselection.
    // On the groups tab the inner tab decides, here the quadrants. The info tab has no printed
    // page, and the plots stand in for it.
    TfmAnalysis &form = OpenWindow();
    form.pcView->setCurrentWidget(form.ts2D);
    EXPECT_TRUE(WindowDialog().cb2D->isChecked());
    form.pcView->setCurrentWidget(form.tsGrps);
    form.pcBlocks->setCurrentWidget(form.tsQuadrants);
    EXPECT_TRUE(WindowDialog().cbQuads->isChecked());
    form.pcView->setCurrentWidget(form.tsInfo);
    EXPECT_TRUE(WindowDialog().cbPlots->isChecked());
}

TEST_F(PrintDialog, TheImageFolderIsWrittenOnClosing)
{
    GeneralData().SysIni->WriteString("PrintCtrl", "BMPDir", Path(""));
    TfmPrint &d = Dialog();
    EXPECT_EQ(QDir(d.BMPDir), QDir(Path("")));
    // The target folder differs from the starting one and has to exist, because the printout
    // doesn't create it.
    QDir().mkpath(Path("out"));
    TQueuedFileChooser chooser;
    TRecordingResponder boxes;
    chooser.Answers = {Path("out/exam.pdf")};
    // No box is set here: the host shows kind 0, so the plots are already preselected. Without any
    // page the file dialog would not open at all.
    ASSERT_TRUE(ClickVisible(d.btnPrintPDF));
    // The dialog starts in the image folder on the printout's file name.
    const QString start = chooser.Starts.value(0);
    EXPECT_TRUE(start.startsWith(QDir(Path("")).absolutePath() + "/Miller")) << start.toStdString();
    EXPECT_TRUE(start.endsWith(".pdf")) << start.toStdString();
    // The folder of the chosen file reaches the ini file when the dialog goes away, so the dialog
    // is destroyed before the value is read.
    m_dialog.reset();
    EXPECT_EQ(IniValue(Path("diroduro.ini"), "PrintCtrl", "BMPDir"), Path("out"));
}

TEST_F(PrintDialog, ThePreviewShowsEveryPageInOrder)
{
    WriteUserIni("[Mine]\nStyle=1\n");
    // The boxes are checked in another order than the pages appear in. The previews have to follow
    // the page kinds, 0, 5, the ERG page, 15, with the user page last.
    TfmPrint &d = Dialog();
    d.cbPlots->setChecked(true);
    d.cbSValues->setChecked(true);
    d.cbERGPrint->setChecked(true);
    d.cb3D->setChecked(true);
    d.cbUsr->setCurrentIndex(1);
    QStringList shown;
    // The body runs once for each page's preview. The cast holds because the preview button opens
    // no other kind of modal dialog in this run.
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &preview = static_cast<TfmPreview &>(Dialog);
        shown << (preview.StyleName.isEmpty() ? QString::number(preview.PageKind) : preview.StyleName);
        EXPECT_EQ(preview.Channel, 2);
        EXPECT_FALSE(d.isEnabled());
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ClickVisible(d.btnPreview));
    EXPECT_EQ(shown, (QStringList{"0", "5", "$$STDERG", "15", "Mine"}));
    EXPECT_TRUE(d.isEnabled());
    EXPECT_EQ(m_host.Mode, 1);
}

TEST_F(PrintDialog, PrinterPagesAreLandscapeTitledAndInOrder)
{
    if (!HasTool("pdfinfo") || !HasPdfToText()) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    WriteUserIni("[Mine]\nStyle=1\n");
    TfmPrint &d = Dialog();
    // A QPrinter that writes a PDF file takes the place of a real device, so the printer route
    // runs on a machine without one and its result can be read back. SetPrinter takes ownership,
    // which is why the test later goes through d.Printer().
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(Path("printer.pdf"));
    d.SetPrinter(std::move(printer));
    ASSERT_TRUE(d.btnPrint->isEnabled());
    EXPECT_TRUE(d.lbNoResp->text().isEmpty());
    d.cbPlots->setChecked(true);
    d.cbWaves->setChecked(true);
    d.cbUsr->setCurrentIndex(1);
    d.cbColored->setChecked(false);
    ASSERT_TRUE(ClickVisible(d.btnPrint));
    EXPECT_EQ(Pages(), (QStringList{"K0", "K10", "Mine"}));
    const int dpi = d.Printer().logicalDpiX();
    for (const auto &call : m_printout.Calls) {
        EXPECT_EQ(call.PixelsPerCm, PixelsPerCmOf(dpi));
        EXPECT_EQ(call.Rect, PrinterPageRect(d.Printer().width(), d.Printer().height()));
        EXPECT_FALSE(call.Colored);
        // The printout notes this while it draws. The dialog has to be disabled during the run and
        // usable again after it.
        EXPECT_FALSE(call.DialogEnabled);
        EXPECT_EQ(call.Channel, 2);
    }
    EXPECT_GT(d.Printer().width(), d.Printer().height());
    const QString info = PdfInfo(Path("printer.pdf"));
    EXPECT_EQ(PdfPages(Path("printer.pdf")), 3) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+VARUvoro"))) << info.toStdString();
    const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
    // The calls above show the order of drawing; this shows that the second page drawn is also the
    // second page of the file.
    EXPECT_TRUE(PdfText(Path("printer.pdf"), 2).contains("K10"));
    // The user pages switched the window's normal mode; it is back.
    EXPECT_EQ(m_host.Mode, 1);
    EXPECT_TRUE(d.isEnabled());
}

TEST_F(PrintDialog, NoPageAndOffGiveAnEmptyPrinterDocumentAndNoFiles)
{
    if (!HasTool("pdfinfo") || !HasPdfToText()) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    // The store button needs its caption here, as ClickVisible could not press a hidden button.
    GeneralData().SysIni->WriteString("PrintToCS", "Caption", "Store");
    GeneralData().SysIni->WriteString("PrintToCS", "Dir", Path("store"));
    TfmPrint &d = Dialog();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(Path("empty.pdf"));
    d.SetPrinter(std::move(printer));
    // The plots are preselected on showing and have to be cleared. With "(off)" as the user page,
    // no job is left.
    d.cbPlots->setChecked(false);
    ASSERT_EQ(d.cbUsr->currentText(), "(off)");
    TQueuedFileChooser chooser;
    // Answers are queued although no file dialog may open. If one did, it would get a usable name
    // and leave a file for the checks below to find.
    chooser.Answers = {Path("a.pdf"), Path("b.bmp")};
    TRecordingResponder boxes;
    ASSERT_TRUE(ClickVisible(d.btnPrint));
    ASSERT_TRUE(ClickVisible(d.btnPrintPDF));
    ASSERT_TRUE(ClickVisible(d.btnPrintFile));
    ASSERT_TRUE(ClickVisible(d.btnFastPrint));
    // Only the printer route still makes a document, and that one holds no text. The other three
    // stop before asking for a name, drawing a page or showing a message.
    EXPECT_TRUE(m_printout.Calls.isEmpty());
    EXPECT_TRUE(chooser.Starts.isEmpty());
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_TRUE(PdfText(Path("empty.pdf")).trimmed().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path("a.pdf")));
    EXPECT_TRUE(FilesIn(Path("store")).isEmpty());
}

TEST_F(PrintDialog, WithoutAPrinterPrintOutIsDisabled)
{
    TfmPrint &d = Dialog();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // A name that belongs to no printer leaves the QPrinter without a device. On a machine that
    // does have printers the disabled state can't be expected, so the test is skipped there.
    printer->setPrinterName(QStringLiteral("no such printer"));
    d.SetPrinter(std::move(printer));
    if (d.cbPrinters->count() > 0) GTEST_SKIP() << "this machine has a printer";
    EXPECT_FALSE(d.btnPrint->isEnabled());
    EXPECT_EQ(d.lbNoResp->text(), "printer not available");
    // Writing a PDF needs no device, so its button stays enabled.
    EXPECT_TRUE(d.btnPrintPDF->isEnabled());
}

TEST_F(PrintDialog, PdfPagesAreA4LandscapeWithTheAuthorInTheMetadata)
{
    if (!HasTool("pdfinfo") || !HasPdfToText()) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    WriteUserIni("[Mine]\nStyle=1\n");
    TfmPrint &d = Dialog();
    d.cbPlots->setChecked(false);
    d.cbSValues->setChecked(true);
    d.cb2D->setChecked(true);
    d.cbWaves->setChecked(true);
    d.cbUsr->setCurrentIndex(1);
    TQueuedFileChooser chooser;
    // The null answer cancels the first attempt. The second name has no extension, and the file
    // has to appear as exam.pdf.
    chooser.Answers = {QString(), Path("exam")};
    TRecordingResponder boxes;
    // Cancelled: nothing written.
    ASSERT_TRUE(ClickVisible(d.btnPrintPDF));
    EXPECT_TRUE(m_printout.Calls.isEmpty());
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(chooser.Filters.value(0), "Adobe PDF (*.pdf)");
    ASSERT_TRUE(ClickVisible(d.btnPrintPDF));
    const QString file = Path("exam.pdf");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(boxes.Texts(), QStringList{"Printout saved to PDF."});
    EXPECT_EQ(Pages(), (QStringList{"K4", "K10", "K15", "Mine"}));
    for (const auto &call : m_printout.Calls) {
        // The page is laid out at 96 dots per inch, 38 pixels per centimetre. A4 landscape, 842 by
        // 595 points, is then 1122.7 by 793.3 pixels, or 1123 by 793 rounded, and the margins take
        // 30 off each.
        EXPECT_EQ(call.PixelsPerCm, 38);
        EXPECT_EQ(call.Rect, QRect(10, 10, 1123 - 30, 793 - 30));
    }
    const QString info = PdfInfo(file);
    EXPECT_EQ(PdfPages(file), 4);
    EXPECT_TRUE(info.contains("842 x 595 pts (A4)")) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+VARUvoro"))) << info.toStdString();
    EXPECT_TRUE(PdfInfo(file, true).contains("<rdf:li>Ostrel</rdf:li>"));
    const char *words[] = {"K4", "K10", "K15", "Mine"};
    // The scripted printout writes one word on a page, so comparing the whole text also shows that
    // no page carries another's content.
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(PdfText(file, p).trimmed(), QLatin1String(words[p - 1]));
    EXPECT_EQ(m_host.Mode, 1);
}

TEST_F(PrintDialog, AFailingPdfLeavesNoFileAndRestoresTheNormalMode)
{
    TfmPrint &d = Dialog();
    d.cbPlots->setChecked(true);
    d.cb3D->setChecked(true);
    TQueuedFileChooser chooser;
    TRecordingResponder boxes;
    // An earlier printout of that name stays as it was.
    QFile old(Path("exam.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The first page succeeds and the second throws. The scripted printout switches the normal
    // mode to 4 before it throws, so the mode has to be put back on the failing path too.
    m_printout.FailOnCall = 2;
    chooser.Answers = {Path("exam.pdf"), Path("missing/exam.pdf")};
    ASSERT_TRUE(ClickVisible(d.btnPrintPDF));
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains("Printout not saved to " + Path("exam.pdf")));
    EXPECT_TRUE(boxes.Texts()[0].contains("page failed"));
    EXPECT_EQ(m_host.Mode, 1);
    // The last mode the host was given is the original one, so it was restored by a call and not
    // just left alone.
    EXPECT_EQ(m_host.Applied.back(), 1);
    // The filter matches ".pdf" anywhere in a name, so a partly written file with a longer name
    // would be seen as well.
    EXPECT_EQ(FilesIn(Path("")).filter(".pdf"), QStringList{"exam.pdf"});
    QFile kept(Path("exam.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
    EXPECT_TRUE(d.isEnabled());

    // Now the pages draw without error and the missing folder is the cause. The message has to
    // name the path, and the folder must not be created.
    m_printout.FailOnCall = 0;
    ASSERT_TRUE(ClickVisible(d.btnPrintPDF));
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_TRUE(boxes.Texts()[1].contains("Printout not saved to " + Path("missing/exam.pdf")));
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

TEST_F(PrintDialog, PicturesByTheTypeOfTheChosenName)
{
    TfmPrint &d = Dialog();
    // Seven boxes meet seven answers, used up in page order: plots, 2D, 3D, segments, quadrants,
    // values, group values. The null answer therefore falls on the 3D page, kind 5, which is
    // missing from the calls.
    for (QCheckBox *box : {d.cbPlots, d.cb2D, d.cb3D, d.cbSegs, d.cbQuads, d.cbValues, d.cbSValues})
        box->setChecked(true);
    TQueuedFileChooser chooser;
    // The filter index counts from 1, so 3 is the DICOM entry. It only matters for "groups", which
    // has no extension of its own and becomes groups.dcm.
    chooser.Filter = 3;
    chooser.Answers = {Path("plots.bmp"), Path("twod.gif"),   QString(),     Path("p.BMP"),
                       Path("quads.jpg"), Path("values.dcm"), Path("groups")};
    TRecordingResponder boxes;
    ASSERT_TRUE(ClickVisible(d.btnPrintFile));
    // The cancelled page is skipped; the others follow.
    EXPECT_EQ(Pages(), (QStringList{"K0", "K4", "K6", "K8", "K14", "K15"}));
    // With no image folder set, the first dialog starts in the program folder. By the third, the
    // folder of the files chosen before has taken over. The suggested name is that of the page.
    EXPECT_EQ(chooser.Starts.value(0), ProgramDir() + "/Plots");
    EXPECT_EQ(chooser.Starts.value(2), QDir(Path("")).filePath("3D"));
    EXPECT_EQ(chooser.Filters.value(0), "Windows Bitmaps (*.bmp);;GIF File (*.gif);;DICOM (*.dcm);;JPEG (*.jpg)");
    const QStringList files{Path("plots.bmp"), Path("twod.gif"),   Path("p.bmp"),
                            Path("quads.jpg"), Path("values.dcm"), Path("groups.dcm")};
    QStringList expected;
    // The messages show the name as written to disk, so "p.BMP" is reported as p.bmp.
    for (const QString &f : files)
        expected << "Image saved as: " + f;
    EXPECT_EQ(boxes.Texts(), expected);
    const struct
    {
        const char *Format;
        QSize Size;
    } kinds[] = {{"bmp", {2950, 2100}}, {"gif", {2950, 2100}}, {"bmp", {2950, 2100}}, {"jpeg", {2950, 2100}}};
    // Only the first four files are read back, because Qt's image readers don't know DICOM, the
    // format of the last two.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(files[i].toStdString());
        QImageReader reader(files[i]);
        EXPECT_EQ(reader.format(), QByteArray(kinds[i].Format));
        EXPECT_EQ(reader.size(), kinds[i].Size);
    }
    // A 24-bit bitmap.
    QFile bmp(files[0]);
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    const QByteArray header = bmp.read(30);
    // Bytes 28 and 29 of a BMP file hold the bits per pixel, low byte first.
    EXPECT_EQ(uchar(header[28]) | (uchar(header[29]) << 8), 24);
    for (const auto &call : m_printout.Calls) {
        // The scale is the same for both picture sizes: at 100 pixels per centimetre, 2950 by 2100
        // is 29.5 by 21 cm.
        EXPECT_EQ(call.PixelsPerCm, 100);
        const QSize size = call.Page == "K14" || call.Page == "K15" ? QSize(1024, 768) : QSize(2950, 2100);
        EXPECT_EQ(call.Rect, QRect(QPoint(0, 0), size));
    }
    // The name without an extension took the chosen filter's.
    EXPECT_TRUE(QFileInfo::exists(Path("groups.dcm")));
    EXPECT_EQ(FilesIn(Path("")).filter(".~").size(), 0);
    EXPECT_EQ(QDir(d.BMPDir), QDir(Path("")));
    EXPECT_EQ(m_host.Mode, 1);
}

// A page that can't be saved is reported and the run goes on: the second picture is still asked
// for, written and confirmed.
TEST_F(PrintDialog, AFailedPictureSaysSo)
{
    TfmPrint &d = Dialog();
    d.cbPlots->setChecked(true);
    d.cb2D->setChecked(true);
    TQueuedFileChooser chooser;
    chooser.Answers = {Path("missing/plots.jpg"), Path("twod.jpg")};
    TRecordingResponder boxes;
    ASSERT_TRUE(ClickVisible(d.btnPrintFile));
    EXPECT_EQ(boxes.Texts(), (QStringList{"Saving image failed", "Image saved as: " + Path("twod.jpg")}));
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

// Another account or an archive collector reads the printouts as it reads any new file of the
// user: pictures, DICOM files and the PDF get the mode of a new file under the umask.
TEST_F(PrintDialog, EveryOutputFileGetsTheModeOfANewFile)
{
    TfmPrint &d = Dialog();
    d.cbPlots->setChecked(true);
    TRecordingResponder boxes;
    const struct
    {
        mode_t Mask;
        QFile::Permissions Expected;
    } cases[] = {{022, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
                 {027, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup}};
    for (const auto &c : cases) {
        const mode_t before = ::umask(c.Mask);
        // The mask is written in octal, so the folders are called mask22 and mask27 and the two
        // cases don't share files.
        const QString dir = Path(QStringLiteral("mask%1").arg(int(c.Mask), 0, 8));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QStringList files{dir + "/p.bmp", dir + "/p.gif", dir + "/p.jpg", dir + "/p.dcm"};
        for (const QString &file : files) {
            TQueuedFileChooser chooser;
            chooser.Answers = {file};
            EXPECT_TRUE(ClickVisible(d.btnPrintFile));
        }
        TQueuedFileChooser chooser;
        chooser.Answers = {dir + "/p.pdf"};
        EXPECT_TRUE(ClickVisible(d.btnPrintPDF));
        ::umask(before);
        for (const QString &file : files + QStringList{dir + "/p.pdf"}) {
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(QFileInfo::exists(file));
            // The user's own bits only: Qt adds the owner's bits to the user's.
            EXPECT_EQ(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                      c.Expected);
        }
    }
}

TEST_F(PrintDialog, StoreWritesNumberedFilesOfTheConfiguredType)
{
    TfmPrint &d = Dialog();
    EXPECT_FALSE(d.btnFastPrint->isVisibleTo(&d)) << "no PrintToCS/Caption";
    m_dialog.reset();
    TExtInifile &sys = *GeneralData().SysIni;
    sys.WriteString("PrintToCS", "Caption", "Archive");
    // The mask is filled from the fixture's patient: $N becomes Miller and $F becomes Anna. The
    // number of the page within the run, from 0, and the extension are added after it.
    sys.WriteString("PrintToCS", "Mask", "$N_$F");
    TRecordingResponder boxes;
    TQueuedFileChooser chooser;
    // The null type leaves the key unset and shows the default, JPEG. ".BMP" must give a
    // lower-case extension. An empty Done text means that no message appears after storing.
    struct
    {
        const char *Type;
        const char *Done;
        QStringList Files;
    } cases[] = {{nullptr, "", {"Miller_Anna_0.jpg", "Miller_Anna_1.jpg"}},
                 {".BMP", "Stored.", {"Miller_Anna_0.bmp", "Miller_Anna_1.bmp"}},
                 {".dcm", "", {"Miller_Anna_0.dcm", "Miller_Anna_1.dcm"}}};
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(run);
        const QString dir = Path(QStringLiteral("store%1/Print").arg(run++));
        sys.WriteString("PrintToCS", "Dir", dir);
        if (c.Type) sys.WriteString("PrintToCS", "Type", c.Type);
        sys.WriteString("PrintToCS", "Done", c.Done);
        m_dialog.reset();
        m_printout.Calls.clear();
        TfmPrint &store = Dialog();
        EXPECT_EQ(store.btnFastPrint->text(), "Archive");
        store.cbPlots->setChecked(true);
        store.cbValues->setChecked(true);
        // The responder keeps the messages of all cases, so only those added after this count
        // belong to the current one.
        const int before = int(boxes.Texts().size());
        ASSERT_TRUE(ClickVisible(store.btnFastPrint));
        // The folder, two levels deep, does not exist before the click; storing has to create it.
        EXPECT_EQ(FilesIn(dir), c.Files);
        EXPECT_TRUE(chooser.Starts.isEmpty());
        const QStringList shown = boxes.Texts().mid(before);
        EXPECT_EQ(shown, *c.Done ? QStringList{QLatin1String(c.Done)} : QStringList{});
    }
    // The default base folder's "Print" when PrintToCS/Dir is not set.
    sys.DeleteKey("PrintToCS", "Dir");
    // BasePath belongs to the shared general data, so it is put back right after the click. The
    // type is still ".dcm" from the last case, which explains the extension expected below.
    const QString base = GeneralData().BasePath;
    GeneralData().BasePath = Path("base");
    m_dialog.reset();
    Dialog().cbPlots->setChecked(true);
    ASSERT_TRUE(ClickVisible(Dialog().btnFastPrint));
    GeneralData().BasePath = base;
    EXPECT_EQ(FilesIn(Path("base/Print")), QStringList{"Miller_Anna_0.dcm"});
}

TEST_F(PrintDialog, AnUnusableStoreNameIsRefused)
{
    TExtInifile &sys = *GeneralData().SysIni;
    sys.WriteString("PrintToCS", "Caption", "Archive");
    sys.WriteString("PrintToCS", "Dir", Path("store"));
    // A mask of ".." would name the parent folder and not a file. It has to be refused before any
    // page is drawn, with one message giving the reason.
    sys.WriteString("PrintToCS", "Mask", "..");
    TRecordingResponder boxes;
    TfmPrint &d = Dialog();
    d.cbPlots->setChecked(true);
    ASSERT_TRUE(ClickVisible(d.btnFastPrint));
    EXPECT_TRUE(m_printout.Calls.isEmpty());
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains("Printout not stored"));
}

TEST_F(PrintDialog, TheUserPageSetupRefillsTheList)
{
    WriteUserIni("[Mine]\nStyle=1\n");
    m_host.Lists = TUserPageLists{PrintViewKinds, {"Plots", "Numbers"}, {"Amplitude P1"}, {"Off", "Rel"}};
    TfmPrint &d = Dialog();
    // Index 1 is "Mine", after "(off)". The setup window has to open on that page.
    d.cbUsr->setCurrentIndex(1);
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto &user = static_cast<TfmDlgUserPrnt &>(Dialog);
        user.show();
        EXPECT_EQ(user.cbDefs->currentText(), "Mine");
        // Saving under a new name adds a page and leaves "Mine" in place. The refilled list then
        // has three entries, and the earlier choice is still selected.
        user.edPageName->setText("Zeta");
        EXPECT_TRUE(ClickVisible(user.btnSave));
        user.hide();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ClickVisible(d.btnSetup));
    EXPECT_EQ(d.cbUsr->count(), 3);
    EXPECT_EQ(d.cbUsr->itemText(2), "Zeta");
    EXPECT_EQ(d.cbUsr->currentText(), "Mine");
}

} // namespace

namespace {

// This runs the real printout of the analysis window and not the scripted one, so the pages hold
// actual content. One page is then compared with a stored picture.
TEST_F(PrintDialog, ThePdfOfTheWindowsPages)
{
    if (!HasTool("pdfinfo") || !HasTool("pdftoppm") || !HasPdfToText())
        GTEST_SKIP() << "poppler-utils are missing: run make deps";
    Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
    WriteUserIni("[Four]\nStyle=1\nV1=0\n");
    OpenWindow();
    TfmPrint &d = WindowDialog();
    // The window's own page is preselected on showing, so all boxes are cleared first. The three
    // set below and the user page "Four" give exactly four pages.
    for (QCheckBox *box : d.gbPages->findChildren<QCheckBox *>())
        box->setChecked(false);
    d.cbWaves->setChecked(true);
    d.cbValues->setChecked(true);
    d.cbSValues->setChecked(true);
    d.cbUsr->setCurrentIndex(d.cbUsr->findText("Four"));
    TQueuedFileChooser chooser;
    chooser.Answers = {Path("window.pdf")};
    TRecordingResponder boxes;
    ASSERT_TRUE(ClickVisible(d.btnPrintPDF));
    const QString file = Path("window.pdf");
    ASSERT_EQ(PdfPages(file), 4);
    EXPECT_EQ(boxes.Texts(), QStringList{"Printout saved to PDF."});
    for (int p = 1; p <= 4; ++p)
        EXPECT_TRUE(PdfText(file, p).contains("Miller")) << p;
    EXPECT_TRUE(PdfText(file, 1).contains("Amplitudes + Peak Times"));
    EXPECT_TRUE(PdfText(file, 2).contains("Values ("));
    // "Group Values" may appear only on the third page, which tells the two value pages apart and
    // fixes their order.
    EXPECT_FALSE(PdfText(file, 2).contains("Group Values"));
    EXPECT_TRUE(PdfText(file, 3).contains("Group Values"));

    const QString prefix = Path("page1");
    // Only page 1 is rendered, at the 96 dots per inch it was laid out with. With -singlefile the
    // tool adds no page number, so the picture is the prefix plus ".png".
    RunTool(QStringLiteral("pdftoppm"), {"-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", file, prefix});
    const QImage page(prefix + ".png");
    ASSERT_FALSE(page.isNull());
    const QString reference = QStringLiteral(MFWINDOWS_TEST_DIR "/data/print_dialog_amplat.png");
    // With this variable set, the page just rendered replaces the stored reference, so that run
    // compares the picture with itself.
    if (qEnvironmentVariableIsSet("OSTREL_WRITE_PRINT_REFERENCE")) page.save(reference);
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "reference rendering missing";
    ASSERT_EQ(expected.size(), page.size());
    // The version text of the header changes with every build.
    const TPageModel model(PrinterPageRect(1123, 794));
    const QRect version(model.X(0.0), model.Y(0.11), model.X(0.094) - model.X(0.0), model.Y(0.13) - model.Y(0.11));
    // The two calls swap the images, and each count has to stay within 20.
    EXPECT_LE(Mismatches(page, expected, version), 20);
    EXPECT_LE(Mismatches(expected, page, version), 20);
}

} // namespace
