#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class TEOGData;
class TEOGPrint;
class TEOGPrintSource;
class TfmPreview;
class TRadioGroup;

namespace eog {

// The print dialog of the EOG program: the report to a printer, the preview, a PDF or picture
// file or the clinic folder ("Store"), and the CSV export. It keeps the print options in the
// program ini and the output folders in the system configuration.
class TfmPrintQuery : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHeightWithoutControls = 236;
    static constexpr int kHeightWithControls = 377;
    // The picture size without a printer that answers.
    static constexpr int kPageHeightWithoutPrinter = 3000;
    static constexpr int kPageWidthWithoutPrinter = 2100;

    TfmPrintQuery(TEOGData &Record, TEOGPrintSource *Source, TfmPreview &Preview, QWidget *Parent = nullptr);
    ~TfmPrintQuery() override;

    QGroupBox *gbPrinter;
    QComboBox *cbPrinters;
    QPushButton *btnPrinterSetup;
    QLabel *lbNoResp;
    QPushButton *btnPrint;
    QPushButton *btnPreview;
    QPushButton *btnPrintFile;
    QPushButton *btnFastPrint;
    QPushButton *btnCSVExport;
    QPushButton *btnCancel;
    QCheckBox *cbColored;
    QCheckBox *cbPrintComplResp;
    QCheckBox *cbAnonymous;
    QCheckBox *cbShowControls;
    QWidget *paLower;
    QLineEdit *edLM;
    QLineEdit *edRM;
    QLineEdit *edTM;
    QLineEdit *edBM;
    TRadioGroup *rgPrintGrid;
    TRadioGroup *rgOri;
    QPushButton *Button1;
    QPushButton *btnCSVCtrls;

    TEOGPrint *EOGPrint;
    QString CSVDir;
    QString BMPDir;
    QString PicType = QStringLiteral(".jpg");
    int PageHeight = kPageHeightWithoutPrinter;
    int PageWidth = kPageWidthWithoutPrinter;

    void ApplyGridMode();
    void UpdatePrinterState();
    // The page options of every output on a print object that is set up for its page.
    void ApplyPageOptions();

    // The printer "&Print Out" prints on; a test gives it a printer writing a PDF file.
    QPrinter &Printer() { return *m_printer; }
    void SetPrinter(std::unique_ptr<QPrinter> Printer);

    void btnPreviewClick();
    void btnPrintClick();
    void btnPrintFileClick(QObject *Sender);
    void btnCSVExportClick();
    void btnPrinterSetupClick();
    void cbPrintersChange();
    void cbShowControlsClick();
    void cbAnonymousClick();
    void cbPrintComplRespClick();
    void Button1Click();
    void btnCSVCtrlsClick();

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormKeyDown(QKeyEvent *Event);
    // The outputs; false after the reason was shown.
    bool WritePdf(const QString &FileName);
    bool WritePicture(const QString &FileName, const QString &Kind);
    bool WriteCsv(const QString &FileName);

    TEOGData &m_record;
    TfmPreview &m_preview;
    std::unique_ptr<QPrinter> m_printer;
    bool m_busy = false;
};

} // namespace eog
