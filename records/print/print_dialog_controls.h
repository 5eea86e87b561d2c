#pragma once

#include "common/dialogs/printer_catalogue.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QSize;
class QWidget;
class TExtInifile;

// What the print dialogs of the programs share around their outputs: the printer choice, the
// page settings of the program ini, the picture folder and type and the "Store" button of the
// system configuration, and the lock while an output runs.

// Printer becomes the printer of that name on the paper that printer takes by default, so a
// printout lays its page out on the paper in the tray, not on the A4 that QPrinter starts with.
void SetUpPrinter(QPrinter &Printer, const QString &Name);

// Fills List with the system's printers, Printer's own current (else the default one);
// enabled when there are any. A printer that the list did not show before is set up on its
// own paper; one it showed keeps the paper the operator chose.
void FillPrinterList(QComboBox &List, QPrinter &Printer);
// The printer chosen in List becomes Printer, on its own paper when it is another printer.
void SelectListedPrinter(const QComboBox &List, QPrinter &Printer);
// The system's set-up of Printer.
void RunPrinterSetup(QPrinter &Printer, QWidget *Parent);
// The system's page set-up of Printer: paper, orientation and margins.
void RunPageSetup(QPrinter &Printer, QWidget *Parent);
// Whether Printer answers: one writing a PDF file (tests) always, a listed one when the
// system says so. The page is then its printable area in pixels, else Fallback.
bool PrinterPage(const QPrinter &Printer, bool Listed, const QSize &Fallback, int &PageWidth, int &PageHeight);

// The margins and "Colored" of section PrintCtrl of the program ini; without an ini the
// defaults.
void ReadPageSettings(TExtInifile *Ini, QLineEdit &Left, QLineEdit &Top, QLineEdit &Right, QLineEdit &Bottom,
                      QCheckBox &Colored);
void WritePageSettings(TExtInifile &Ini, const QLineEdit &Left, const QLineEdit &Top, const QLineEdit &Right,
                       const QLineEdit &Bottom, const QCheckBox &Colored);
// The folder and type of "Print to File" in section PrintCtrl of the system configuration:
// DefaultChooserFolder() and ".jpg" by default.
void ReadPictureSettings(QString &Folder, QString &PicType);
void WritePictureSettings(const QString &Folder, const QString &PicType);
// "Store" bears PrintToCS/Caption; without one it is hidden and the next button moves up
// into its place.
void ShowStoreButton(QPushButton &Button);

// Disables a print dialog while an output runs: events are processed between pages, and a
// second command then must neither start another output nor free the printout.
class TOutputScope
{
public:
    TOutputScope(QWidget &Form, bool &Busy);
    ~TOutputScope();
    TOutputScope(const TOutputScope &) = delete;
    TOutputScope &operator=(const TOutputScope &) = delete;

private:
    QWidget &m_form;
    bool &m_busy;
};
