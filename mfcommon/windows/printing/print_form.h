#pragma once

#include "mfcommon/windows/printing/core/print_output_rules.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class TExtInifile;

namespace mfwindows {

class TPrintHost;
class TScanPagePrinter;

// "Print menu": the dialog through which the analysis window outputs the result pages of its
// examination: the full-size pages and one user page, in the preview, on a printer, into one
// PDF file or as picture and DICOM files. Every page is drawn by the program's printout.
class TfmPrint : public QDialog
{
    Q_OBJECT

public:
    // Printer draws the pages; without one (a program whose printout is still to come) the
    // outputs are disabled.
    TfmPrint(TPrintHost &Host, TScanPagePrinter *Printer, QWidget *Parent = nullptr);
    ~TfmPrint() override;

    // The perimetry printout: "&3D" prints the good/bad page and there are no rings.
    void SetPerimetryMode();
    // The program named as the print job and as the PDF's title and creator.
    void SetProgramName(const QString &Name) { m_programName = Name; }
    const QString &ProgramName() const { return m_programName; }
    // Bit k for every checked box of page kind k.
    uint32_t SelectedPages() const;
    // The box of a page kind, nullptr for a kind without one.
    QCheckBox *PageBox(int Kind) const;
    // The pages an output run draws, in their order.
    std::vector<TPrintJob> Jobs() const;

    // The printer "&Print Out" prints on; a test gives it a printer writing a PDF file.
    QPrinter &Printer() { return *m_printer; }
    void SetPrinter(std::unique_ptr<QPrinter> Printer);
    // True while an output runs; the dialog takes no other command then.
    bool OutputRunning() const { return m_busy; }

    QGroupBox *gbPrinter;
    QComboBox *cbPrinters;
    QPushButton *btnPrinterSetup;
    QLabel *lbNoResp;
    QCheckBox *cbColored;
    QGroupBox *gbPages;
    QCheckBox *cbPlots;
    QCheckBox *cbImage;
    QCheckBox *cbRawPlots;
    QCheckBox *cb2D;
    QCheckBox *cb3D;
    QCheckBox *cbSegs;
    QCheckBox *cbRings;
    QCheckBox *cbQuads;
    QCheckBox *cbUsers;
    QCheckBox *cbWaves;
    QCheckBox *cbERGPrint;
    QCheckBox *cbValues;
    QCheckBox *cbSValues;
    QGroupBox *gbUser;
    QComboBox *cbUsr;
    QPushButton *btnSetup;
    QPushButton *btnPrint;
    QPushButton *btnPrintPDF;
    QPushButton *btnPreview;
    QPushButton *btnPrintFile;
    QPushButton *btnFastPrint;
    QPushButton *btnCancel;

    // The last folder of the PDF and picture files.
    QString BMPDir;

    void cbUsrChange();
    void cbPrintersChange();
    void btnPrinterSetupClick();
    void btnSetupClick();
    void btnPreviewClick();
    void btnPrintClick();
    void btnPrintPDFClick();
    // "Print to Image(s)" and "Store".
    void btnPrintFileClick(QObject *Sender);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FillUserPages();
    void CheckPrinter();
    void CheckShownPage();
    void DrawJob(const TPrintJob &Job, QPainter &Canvas, int PixelsPerCm, const QRect &Rect);
    // The outputs; each shows what went wrong itself.
    void PrintToPrinter(const std::vector<TPrintJob> &Jobs);
    bool WritePdf(const std::vector<TPrintJob> &Jobs, const QString &FileName, QString &Error);
    void SavePictures(const std::vector<TPrintJob> &Jobs, bool Store);
    QString JobName(const TPrintJob &Job) const;

    TPrintHost &FHost;
    TScanPagePrinter *FPrinter;
    // The perimetry printout's printer page: 10 pixels off every edge, at round(dpi x 0.3937).
    bool FPerimetry = false;
    std::unique_ptr<TExtInifile> FUserIni;
    QString FImageFile;
    std::unique_ptr<QPrinter> m_printer;
    bool m_busy = false;
    QString m_programName = QStringLiteral("VARUvoro");
};

} // namespace mfwindows
