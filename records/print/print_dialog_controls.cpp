/*
 * Moves print settings between the print dialogs' controls, a QPrinter and two ini stores: margins
 * and colour in the program ini passed in, and the picture folder, type and button caption in the
 * system configuration, which may be absent. FillPrinterList and SelectListedPrinter switch
 * printers through SetUpPrinter only when the listed name has changed, so paper chosen in between
 * survives. PrinterPage then gives the page size for the layout. A TOutputScope is held around an
 * output to lock the form.
 */
#include "records/print/print_dialog_controls.h"

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/program_start.h"
#include "common/files/file_chooser.h"
#include "common/ini/ext_inifile.h"
#include "platform/paths/paths.h"
#include "records/print/print_file_outputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSize>

namespace {
// Both the program ini and the system configuration use this section name.
const QString kPrintCtrl = QStringLiteral("PrintCtrl");
} // namespace

void SetUpPrinter(QPrinter &Printer, const QString &Name)
{
    if (Printer.printerName() != Name) Printer.setPrinterName(Name);
    // The paper is looked up by Name and set after the switch, so it applies to the new printer;
    // an invalid size leaves the paper as it is.
    const QPageSize paper = Printers().DefaultPageSize(Name);
    if (paper.isValid()) Printer.setPageSize(paper);
}

void FillPrinterList(QComboBox &List, QPrinter &Printer)
{
    // Taken before clear(), which empties the current text and would make each refill look like a
    // new printer, replacing the operator's paper.
    const QString shown = List.currentText(); // the printer the dialog showed before, if any
    const QStringList printers = Printers().Names();
    List.clear();
    if (printers.isEmpty()) return;
    List.addItems(printers);
    const int current = int(printers.indexOf(Printer.printerName()));
    // indexOf gives -1 for a name not listed; if the default is missing too, nothing is selected
    // and Printer is left alone.
    List.setCurrentIndex(current >= 0 ? current : int(printers.indexOf(Printers().DefaultName())));
    List.setEnabled(true);
    if (List.currentIndex() >= 0 && List.currentText() != shown) SetUpPrinter(Printer, List.currentText());
}

void SelectListedPrinter(const QComboBox &List, QPrinter &Printer)
{
    if (List.currentIndex() >= 0 && List.currentText() != Printer.printerName())
        SetUpPrinter(Printer, List.currentText());
}

void RunPrinterSetup(QPrinter &Printer, QWidget *Parent)
{
    // The dialog works on Printer itself, so an accepted choice is already in it and the result of
    // RunModal is not needed.
    QPrintDialog dialog(&Printer, Parent);
    RunModal(dialog);
}

void RunPageSetup(QPrinter &Printer, QWidget *Parent)
{
    QPageSetupDialog dialog(&Printer, Parent);
    RunModal(dialog);
}

bool PrinterPage(const QPrinter &Printer, bool Listed, const QSize &Fallback, int &PageWidth, int &PageHeight)
{
    const bool toFile = Printer.outputFormat() == QPrinter::PdfFormat && !Printer.outputFileName().isEmpty();
    // A PDF target skips the system query, and so does a printer that is not listed.
    const bool ready = toFile || (Listed && IsPrinterReady());
    const QSize page = ready ? Printer.pageLayout().paintRectPixels(Printer.resolution()).size() : Fallback;
    PageWidth = page.width();
    PageHeight = page.height();
    return ready;
}

void ReadPageSettings(TExtInifile *Ini, QLineEdit &Left, QLineEdit &Top, QLineEdit &Right, QLineEdit &Bottom,
                      QCheckBox &Colored)
{
    const auto readString = [Ini](const char *Key, const QString &Default) {
        return Ini ? Ini->ReadString(kPrintCtrl, QLatin1String(Key), Default) : Default;
    };
    Left.setText(readString("LeftMargin", QStringLiteral("20")));
    Top.setText(readString("TopMargin", QStringLiteral("5")));
    Right.setText(readString("RightMargin", QStringLiteral("10")));
    Bottom.setText(readString("FootMargin", QStringLiteral("10")));
    Colored.setChecked(Ini && Ini->ReadBool(kPrintCtrl, QStringLiteral("Colored"), false));
}

void WritePageSettings(TExtInifile &Ini, const QLineEdit &Left, const QLineEdit &Top, const QLineEdit &Right,
                       const QLineEdit &Bottom, const QCheckBox &Colored)
{
    Ini.WriteString(kPrintCtrl, QStringLiteral("LeftMargin"), Left.text());
    Ini.WriteString(kPrintCtrl, QStringLiteral("TopMargin"), Top.text());
    Ini.WriteString(kPrintCtrl, QStringLiteral("RightMargin"), Right.text());
    Ini.WriteString(kPrintCtrl, QStringLiteral("FootMargin"), Bottom.text());
    Ini.WriteBool(kPrintCtrl, QStringLiteral("Colored"), Colored.isChecked());
}

void ReadPictureSettings(QString &Folder, QString &PicType)
{
    TExtInifile *sys = GeneralData().SysIni;
    // A first printout to a file is a PDF among the stored printouts: the program's folder is
    // read-only in an installed program, and a picture of a printer page is large.
    QString store = GeneralData().BasePath.isEmpty() ? QString() : StoreFolder();
    // mkpath also succeeds for a folder that exists. This runs before BMPDir is read, so the
    // default folder is created even when another one is configured.
    if (store.isEmpty() || !QDir().mkpath(store)) store = DefaultChooserFolder();
    Folder = sys ? sys->ReadString(kPrintCtrl, QStringLiteral("BMPDir"), store) : store;
    PicType =
        sys ? sys->ReadString(kPrintCtrl, QStringLiteral("PicType"), QStringLiteral(".pdf")) : QStringLiteral(".pdf");
}

void WritePictureSettings(const QString &Folder, const QString &PicType)
{
    if (TExtInifile *sys = GeneralData().SysIni) {
        sys->WriteString(kPrintCtrl, QStringLiteral("PicType"), PicType);
        sys->WriteString(kPrintCtrl, QStringLiteral("BMPDir"), Folder);
    }
}

void ShowStoreButton(QPushButton &Button)
{
    TExtInifile *sys = GeneralData().SysIni;
    // A missing configuration gives the same empty caption as a missing entry, and either hides
    // the button.
    const QString caption =
        sys ? sys->ReadString(QStringLiteral("PrintToCS"), QStringLiteral("Caption"), QString()) : QString();
    Button.setText(caption);
    Button.setVisible(!caption.isEmpty());
}

TOutputScope::TOutputScope(QWidget &Form, bool &Busy) : m_form(Form), m_busy(Busy)
{
    m_busy = true;
    m_form.setEnabled(false);
}

TOutputScope::~TOutputScope()
{
    // Runs on every way out of the scope, an exception included. It sets fixed values, not the
    // earlier ones, so a second scope nested on the same form would unlock it while the outer
    // output still runs.
    m_form.setEnabled(true);
    m_busy = false;
}
