/*
 * Drives the print dialog as a user would: the tests click its buttons, answer its file choosers
 * from a script, and read back the files, message boxes and ini values that result. Dialog()
 * builds the window on first use and then returns the same one, so printers and stored settings
 * are put in place before that call. Resetting m_form destroys the window and lets the next
 * Dialog() build a new one. Where a click opens a modal window, OnModal is given its handler
 * beforehand, because the click returns only once that window has closed.
 */
#include "common/controls/radio_group.h"
#include "common/files/path_names.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/scripted_choosers.h"
#include "common/testkit/test_printers.h"
#include "eog/main/eog_form.h"
#include "eog/print/eog_print_query_form.h"
#include "eog/tests/eog_print_fixture.h"
#include "eog/tests/on_modal.h"
#include "platform/delphi/format_settings.h"
#include "records/print/preview_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

using namespace eogtest;

namespace {

// Records the filter entry each picture dialog opened with.
class TFilterChooser : public TScriptedFileChooser
{
public:
    QString SelectSaveFileWithFilter(const QString &initialDir, const QString &qtFilter, int &FilterIndex) override
    {
        // FilterIndex is passed by reference and the scripted answer can replace it, so the
        // opening value is taken before the base class runs.
        OpenedFilter = FilterIndex;
        return TScriptedFileChooser::SelectSaveFileWithFilter(initialDir, qtFilter, FilterIndex);
    }
    int OpenedFilter = 0;
};

class EOGPrintDialog : public EOGPrintFixture
{
protected:
    // The dialog on the main window's examination, shown as the Print button shows it; the
    // program starts with an examination unless a test started it.
    eog::TfmPrintQuery &Dialog()
    {
        // A test that stores settings first has already started the program; its main window is
        // then reused, because a second Examined() would put a new examination in its place.
        if (!m_form) {
            TfmEOG &form = m_program ? Main() : Examined();
            m_preview = std::make_unique<TfmPreview>();
            // The dialog works on the main window's own record, not on a copy, and refers to the
            // preview. Both must outlive it, which is why m_preview is declared before m_form.
            m_form = std::make_unique<eog::TfmPrintQuery>(*form.Record(), &form.PrintSource(), *m_preview);
            m_form->show();
            QApplication::processEvents();
        }
        return *m_form;
    }
    QString ProgValue(const char *Key) const
    {
        // The "-" tells a missing entry from one stored as empty text.
        return GeneralData().ProgIni->ReadString(QStringLiteral("PrintCtrl"), QLatin1String(Key), QStringLiteral("-"));
    }
    QString PrintName() const { return Main().Record()->BuildPrintFileName(false); }

    // Goes from the user to the used: the dialog refers to the preview and to the main window's
    // record, so it is destroyed first and the fixture's own teardown runs last.
    void TearDown() override
    {
        m_form.reset();
        m_preview.reset();
        EOGPrintFixture::TearDown();
    }

    // Tests set SaveAnswer and SaveFilterIndex before the click. With no SaveAnswer the chooser
    // counts as cancelled; afterwards SaveDir holds the path the dialog proposed.
    TFilterChooser m_chooser;
    std::unique_ptr<TfmPreview> m_preview;
    std::unique_ptr<eog::TfmPrintQuery> m_form;
};

TEST_F(EOGPrintDialog, TheSettingsTableWithItsDefaults)
{
    eog::TfmPrintQuery &d = Dialog();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("EOG Print"));
    EXPECT_EQ(d.edLM->text(), QStringLiteral("20"));
    EXPECT_EQ(d.edTM->text(), QStringLiteral("5"));
    EXPECT_EQ(d.edRM->text(), QStringLiteral("10"));
    EXPECT_EQ(d.edBM->text(), QStringLiteral("10"));
    EXPECT_FALSE(d.cbColored->isChecked());
    EXPECT_FALSE(d.cbPrintComplResp->isChecked());
    EXPECT_EQ(d.rgPrintGrid->ItemIndex(), 0);
    EXPECT_EQ(d.rgOri->ItemIndex(), 0);
    EXPECT_FALSE(d.paLower->isVisible());
    // A first printout to a file is a PDF, as in every program of the suite.
    EXPECT_EQ(d.PicType, QStringLiteral(".pdf"));
    // Without a caption there is no Store button.
    EXPECT_FALSE(d.btnFastPrint->isVisible());
}

TEST_F(EOGPrintDialog, StoredSettingsAreShownAndSaved)
{
    // Started here so that the settings below are stored between program start and the building of
    // the dialog.
    TfmEOG &form = Examined();
    (void)form;
    // 7 matches no grid entry, and the dialog has to fall back to entry 0 instead of showing none.
    SetProg("GridMode", QStringLiteral("7"));
    SetProg("LeftMargin", QStringLiteral("wide"));
    SetProg("Colored", QStringLiteral("1"));
    SetProg("Landscape", QStringLiteral("1"));
    SetProg("CompleteResp", QStringLiteral("0"));
    eog::TfmPrintQuery &d = Dialog();
    EXPECT_EQ(d.rgPrintGrid->ItemIndex(), 0); // "Off"
    EXPECT_EQ(d.edLM->text(), QStringLiteral("wide"));
    EXPECT_TRUE(d.cbColored->isChecked());
    EXPECT_EQ(d.rgOri->ItemIndex(), 1);

    // The complete-response switch is written at once.
    ClickVisible(d.cbPrintComplResp);
    EXPECT_EQ(ProgValue("CompleteResp"), QStringLiteral("1"));

    // A margin holding text prints with its default and is saved as typed.
    d.ApplyPageOptions();
    EXPECT_EQ(d.EOGPrint->MarginLeft, 20);
    ClickVisible(d.cbShowControls);
    ASSERT_TRUE(d.cbShowControls->isChecked());
    ASSERT_TRUE(d.paLower->isVisible());
    ClickVisible(d.rgPrintGrid->Button(3));
    d.edTM->setText(QStringLiteral("12"));
    // Button1 saves what the controls show: GridMode goes from the stored 7 to the clicked 3, and
    // Landscape keeps its 1 because nobody touched it.
    ClickVisible(d.Button1);
    EXPECT_EQ(ProgValue("LeftMargin"), QStringLiteral("wide"));
    EXPECT_EQ(ProgValue("TopMargin"), QStringLiteral("12"));
    EXPECT_EQ(ProgValue("GridMode"), QStringLiteral("3"));
    EXPECT_EQ(ProgValue("Landscape"), QStringLiteral("1"));
    // Carries the controls into EOGPrint once more: grid entry 3 becomes gsDots, and the text "12"
    // the number 12.
    d.ApplyPageOptions();
    EXPECT_EQ(d.EOGPrint->GridStyle, uint8_t(gsDots));
    EXPECT_EQ(d.EOGPrint->MarginTop, 12);
}

TEST_F(EOGPrintDialog, WithoutAPrinterOnlyTheFilesAreOffered)
{
    // Replaces the printer list while it lives, so it is created before the dialog that reads the
    // list.
    const TTestPrinters none({}, QString());
    eog::TfmPrintQuery &d = Dialog();
    EXPECT_FALSE(d.btnPrint->isEnabled());
    EXPECT_FALSE(d.cbPrinters->isEnabled());
    EXPECT_TRUE(d.btnPrinterSetup->isEnabled());
    EXPECT_EQ(d.lbNoResp->text(), QStringLiteral("No response from this printer"));
    EXPECT_EQ(d.PageHeight, 3000);
    EXPECT_EQ(d.PageWidth, 2100);

    // A picture then has half of that fallback size, named with "_1".
    m_chooser.SaveAnswer = m_dir.filePath(QStringLiteral("report.jpg"));
    // The tests use filter entry 1 for BMP, 3 for JPEG and 4 for PDF.
    m_chooser.SaveFilterIndex = 3;
    ClickVisible(d.btnPrintFile);
    const QString picture = m_dir.filePath(QStringLiteral("report_1.jpg"));
    ASSERT_TRUE(QFile::exists(picture));
    QImageReader reader(picture);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(1050, 1500));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(EOGPrintDialog, TheListOffersThePrintersWithTheDefaultChosen)
{
    // The default is the second printer, so a dialog that simply took the first entry would fail.
    const TTestPrinters queues({QStringLiteral("Ward"), QStringLiteral("Desk")}, QStringLiteral("Desk"));
    eog::TfmPrintQuery &d = Dialog();
    ASSERT_EQ(d.cbPrinters->count(), 2);
    EXPECT_EQ(d.cbPrinters->itemText(0), QStringLiteral("Ward"));
    EXPECT_EQ(d.cbPrinters->currentText(), QStringLiteral("Desk"));
    EXPECT_TRUE(d.cbPrinters->isEnabled());
}

TEST_F(EOGPrintDialog, APrinterThatAnswersPrintsTheReport)
{
    eog::TfmPrintQuery &d = Dialog();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // With PDF output QPrinter writes to a file and needs no real device, so this printer can
    // answer on any machine.
    printer->setOutputFormat(QPrinter::PdfFormat);
    const QString file = m_dir.filePath(QStringLiteral("printer.pdf"));
    printer->setOutputFileName(file);
    d.SetPrinter(std::move(printer));
    ASSERT_TRUE(d.btnPrint->isEnabled());
    EXPECT_TRUE(d.lbNoResp->text().isEmpty());
    ClickVisible(d.btnPrint);
    EXPECT_EQ(d.Printer().docName(), QStringLiteral("DAVIdidi EOG"));
    const QString text = Text(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Saccades at markers:")));
    // Compares with a cell of the result grid, so the report must carry the value shown on screen.
    EXPECT_TRUE(text.contains(Main().sgSORes->item(5, 1)->text()));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(EOGPrintDialog, APictureTypeTheFilterLacksProposesJpeg)
{
    TfmEOG &form = Examined();
    (void)form;
    // The filter has no entry for .png, so the dialog has to open on JPEG and give the proposed
    // name that extension as well.
    SetSys("PrintCtrl", "PicType", QStringLiteral(".png"));
    SetSys("PrintCtrl", "BMPDir", m_dir.path());
    eog::TfmPrintQuery &d = Dialog();
    ClickVisible(d.btnPrintFile); // cancelled
    EXPECT_EQ(m_chooser.OpenedFilter, 3);
    EXPECT_TRUE(m_chooser.SaveDir.endsWith(QStringLiteral(".jpg"))) << m_chooser.SaveDir.toStdString();
    EXPECT_TRUE(m_chooser.SaveDir.startsWith(m_dir.path()));
    EXPECT_FALSE(m_chooser.SaveDir.contains(QLatin1Char(',')));
    // Cancelling closes the dialog.
    EXPECT_FALSE(d.isVisible());
}

TEST_F(EOGPrintDialog, APdfFileWithItsMetadataAndTheFolderKept)
{
    eog::TfmPrintQuery &d = Dialog();
    m_chooser.SaveAnswer = m_dir.filePath(QStringLiteral("sub/report.pdf"));
    // Created before the click, since printing into a missing folder fails, as the next test
    // shows.
    QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
    m_chooser.SaveFilterIndex = 4;
    ClickVisible(d.btnPrintFile);
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Printout saved to PDF.")));
    const QString file = m_dir.filePath(QStringLiteral("sub/report.pdf"));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.contains("DAVIdidi EOG"));
    EXPECT_TRUE(bytes.contains("Ostrel"));
    EXPECT_TRUE(Text(file).contains(QStringLiteral("Exam. Result:")));
    EXPECT_EQ(d.BMPDir, m_dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(d.PicType, QStringLiteral(".pdf"));
    // Destroys the dialog so that the ini is read as it stands after closing. The reference d is
    // dead from here on.
    m_form.reset();
    EXPECT_EQ(GeneralData().SysIni->ReadString(QStringLiteral("PrintCtrl"), QStringLiteral("PicType"), QString()),
              QStringLiteral(".pdf"));
}

TEST_F(EOGPrintDialog, AnUnwritableFileIsReportedAndTheDialogStays)
{
    eog::TfmPrintQuery &d = Dialog();
    // One name per kind of output, document and picture. The folder "missing" is never created, so
    // neither file can be opened. The dialog stays, which lets the second round use the same d.
    for (const char *name : {"missing/report.pdf", "missing/report.bmp"}) {
        ClearBoxes();
        m_chooser.SaveAnswer = m_dir.filePath(QLatin1String(name));
        ClickVisible(d.btnPrintFile);
        ASSERT_EQ(Boxes().size(), 1) << name;
        EXPECT_TRUE(Boxes()[0].startsWith(QStringLiteral("Printout not saved to "))) << Boxes()[0].toStdString();
        EXPECT_TRUE(d.isVisible());
    }
}

TEST_F(EOGPrintDialog, StoreIntoTheClinicFolder)
{
    struct TCase
    {
        const char *Type;
        const char *Done;
        QString Suffix;
    };
    // Without a Type the file is a readable document under the bare print name; ".jpg" adds
    // "_1.jpg". Without a Done text the file is stored with no message.
    const TCase cases[] = {{nullptr, "Stored in the clinic folder", QString()},
                           {".jpg", nullptr, QStringLiteral("_1.jpg")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Type ? c.Type : "default");
        // The old dialog goes before Examined() runs again, as it refers to the main window's
        // record, and the new one then picks up this row's settings.
        m_form.reset();
        TfmEOG &form = Examined();
        (void)form;
        SetSys("PrintToCS", "Caption", QStringLiteral("To clinic"));
        if (c.Type) SetSys("PrintToCS", "Type", QLatin1String(c.Type));
        if (c.Done) SetSys("PrintToCS", "Done", QLatin1String(c.Done));
        ClearBoxes();
        eog::TfmPrintQuery &d = Dialog();
        ASSERT_TRUE(d.btnFastPrint->isVisible());
        EXPECT_EQ(d.btnFastPrint->text(), QStringLiteral("To clinic"));
        ClickVisible(d.btnFastPrint);
        const QString folder = QDir(GeneralData().BasePath).filePath(QStringLiteral("Print"));
        const QString file = QDir(folder).filePath(MakeValidFileName(PrintName()) + c.Suffix);
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        if (!c.Type) {
            EXPECT_TRUE(Text(file).contains(QStringLiteral("Controls:")));
            EXPECT_EQ(Boxes(), QStringList{QLatin1String(c.Done)});
        } else {
            EXPECT_TRUE(Boxes().isEmpty());
        }
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(EOGPrintDialog, ThePreviewTakesTheOrientation)
{
    eog::TfmPrintQuery &d = Dialog();
    for (int orientation : {0, 1}) {
        d.rgOri->SetItemIndex(orientation);
        float aspect = 0;
        bool drawn = false;
        // The handler runs inside the click on btnPreview below, so aspect and drawn are filled by
        // the time that click returns.
        OnModal([&](QWidget *Modal) {
            auto *preview = qobject_cast<TfmPreview *>(Modal);
            // A failed ASSERT leaves only this lambda, not the test. aspect then stays 0 and drawn
            // false, so the checks after the click fail too.
            ASSERT_NE(preview, nullptr);
            aspect = preview->Aspect;
            const QImage grab = preview->Painter->grab().toImage();
            // Looks at every second pixel in both directions and stops at the first dark one,
            // lightness below 100 of 255. An empty white page has none.
            for (int y = 0; y < grab.height() && !drawn; y += 2)
                for (int x = 0; x < grab.width() && !drawn; x += 2)
                    drawn = grab.pixelColor(x, y).lightness() < 100;
            if (orientation == 0) {
                ExpectLaidOut(*preview);
                grab.save(QStringLiteral("eog_print_preview.png"));
            }
        });
        ClickVisible(d.btnPreview);
        // Portrait 0.7 equals 2100 / 3000. Landscape is 1.41, not the exact inverse of 0.7, which
        // would be 1.43.
        EXPECT_FLOAT_EQ(aspect, orientation == 1 ? 1.41f : 0.7f);
        EXPECT_TRUE(drawn);
        EXPECT_TRUE(d.isVisible());
    }
}

TEST_F(EOGPrintDialog, TheDialogIsLaidOut)
{
    TfmEOG &form = Examined();
    (void)form;
    // The caption makes the Store button visible, so it takes part in both layout checks.
    SetSys("PrintToCS", "Caption", QStringLiteral("Store"));
    eog::TfmPrintQuery &d = Dialog();
    ExpectLaidOut(d);
    ClickVisible(d.cbShowControls);
    ExpectLaidOut(d);
    d.grab().save(QStringLiteral("eog_print_dialog.png"));
}

TEST_F(EOGPrintDialog, TheCsvExport)
{
    eog::TfmPrintQuery &d = Dialog();
    QDir(m_dir.path()).mkpath(QStringLiteral("csv"));
    // The answer has no extension; the export has to add ".csv" itself, as the file read below
    // shows.
    m_chooser.SaveAnswer = m_dir.filePath(QStringLiteral("csv/export"));
    ClickVisible(d.btnCSVExport);
    EXPECT_TRUE(m_chooser.SaveDir.endsWith(MakeValidFileName(PrintName()) + QStringLiteral(".csv")));
    const QStringList lines = Lines(m_dir.filePath(QStringLiteral("csv/export.csv")));
    ASSERT_GT(lines.size(), 6);
    EXPECT_EQ(lines[5], QStringLiteral("Amplifier"));
    EXPECT_EQ(GeneralData().SysIni->ReadString(QStringLiteral("PrintCtrl"), QStringLiteral("CSVDir"), QString()),
              m_dir.filePath(QStringLiteral("csv")));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(EOGPrintDialog, CsvErrorsAreShown)
{
    eog::TfmPrintQuery &d = Dialog();
    {
        SCOPED_TRACE("write error");
        // /dev/full already exists, so the overwrite question comes first. It can be opened, but
        // writing to it fails for lack of space, which gives the second box.
        Answer(QStringLiteral("File already exists"), mrYes);
        m_chooser.SaveAnswer = QStringLiteral("/dev/full");
        ClearBoxes();
        ClickVisible(d.btnCSVExport);
        ASSERT_EQ(Boxes().size(), 2);
        EXPECT_TRUE(Boxes()[0].startsWith(QStringLiteral("File already exists")));
        EXPECT_FALSE(Boxes()[1].isEmpty());
        // The decimal separator is shared with the rest of the program, so a failed export must
        // still leave it as a point.
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        EXPECT_FALSE(d.EOGPrint->CsvOpen);
    }
    {
        SCOPED_TRACE("unwritable folder");
        m_form.reset();
        eog::TfmPrintQuery &again = Dialog();
        m_chooser.SaveAnswer = m_dir.filePath(QStringLiteral("missing/export.csv"));
        ClearBoxes();
        ClickVisible(again.btnCSVExport);
        // Just the error: with no file there, no overwrite question is asked.
        ASSERT_EQ(Boxes().size(), 1);
        EXPECT_FALSE(QFile::exists(m_chooser.SaveAnswer));
        EXPECT_FALSE(again.EOGPrint->CsvOpen);
    }
    {
        SCOPED_TRACE("empty record");
        m_form.reset();
        eog::TfmPrintQuery &again = Dialog();
        // Emptied through the main window after the dialog was built; the dialog sees it because
        // both use the same record.
        Main().Record()->Empty = true;
        // Still holds the path proposed in the block before. If it stays empty after the click,
        // the chooser was not opened.
        m_chooser.SaveDir.clear();
        ClearBoxes();
        ClickVisible(again.btnCSVExport);
        ASSERT_EQ(Boxes().size(), 1);
        EXPECT_TRUE(Boxes()[0].startsWith(QStringLiteral("Can't export: data record is empty!")));
        EXPECT_TRUE(m_chooser.SaveDir.isEmpty());
        EXPECT_TRUE(again.isVisible());
    }
}

TEST_F(EOGPrintDialog, ThePrintButtonOfTheAnalysisPageOpensTheDialog)
{
    TfmEOG &form = Examined();
    form.Session().Printed = false;
    // The print button sits on this page, and ClickVisible needs it to be showing.
    form.pcEOG->setCurrentWidget(form.tsResult);
    QApplication::processEvents();
    QString title;
    // This dialog is created by the main window, not by Dialog(), so its buttons are found by
    // object name.
    OnModal([&](QWidget *Modal) {
        title = Modal->windowTitle();
        if (auto *cancel = Modal->findChild<QPushButton *>(QStringLiteral("btnCancel"))) ClickVisible(cancel);
    });
    ClickVisible(form.btnPrint);
    EXPECT_EQ(title, QStringLiteral("EOG Print"));
    EXPECT_FALSE(form.Session().Printed);

    m_chooser.SaveAnswer = m_dir.filePath(QStringLiteral("from_page.bmp"));
    m_chooser.SaveFilterIndex = 1;
    // The second opening gets its own handler, which prints instead of cancelling. Only this round
    // may set Printed.
    OnModal([&](QWidget *Modal) {
        if (auto *file = Modal->findChild<QPushButton *>(QStringLiteral("btnPrintFile"))) ClickVisible(file);
    });
    ClickVisible(form.btnPrint);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("from_page_1.bmp"))));
    EXPECT_TRUE(form.Session().Printed);
}

} // namespace
