#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPrinter;
class QPushButton;
class TfmPreview;
class TPortData;
class TPortPrint;
class TPortPrintSource;

// The dialog through which a full-field examination is printed, previewed, saved as PDF or
// picture files, stored to the clinic folder or exported as CSV. It owns the printout, chooses the groups and
// runs the page loop of each output.
class TfmPrintQuery : public QDialog
{
    Q_OBJECT

public:
    TfmPrintQuery(TPortData &Record, TPortPrintSource *Source, TfmPreview &Preview, QWidget *Parent = nullptr);
    ~TfmPrintQuery() override;

    QGroupBox *gbSetup;
    QComboBox *cbPrinters;
    QPushButton *btnPrinterSetup;
    QLabel *lbNoResp;
    QGroupBox *gbGroups;
    QListWidget *clbGroups;
    QPushButton *btnPrint;
    QPushButton *btnPreview;
    QPushButton *btnPrintFile;
    QPushButton *btnFastPrint;
    QPushButton *btnCSVExport;
    QPushButton *btnCancel;
    QCheckBox *cbColored;
    QCheckBox *cbAnonymous;
    QCheckBox *cbShowControls;
    QGroupBox *GroupBox1;
    QLineEdit *edLM;
    QLineEdit *edRM;
    QLineEdit *edTM;
    QLineEdit *edBM;
    QLabel *lbFont;
    QPushButton *Button2;
    QCheckBox *cbFatCurves;
    QCheckBox *cbNMode;
    QCheckBox *cbExtCSV;
    QCheckBox *cbExpAll;
    QPushButton *btnCSVCtrls;
    QPushButton *btnSaveCtrls;

    TPortPrint *PortPrint;
    int PageWidth = 1200;
    int PageHeight = 1700;
    QString BMPDir;
    QString PicType = QStringLiteral(".jpg");

    void CheckPrinter();
    void SetGroupFlags(bool Export);
    void SetUpPrint(QPainter *Canvas, const QRect &Rect, uint8_t Target, QPrinter *Printer);
    void UpdateFontLabel();

    // The printer the print button prints on; a test gives it a printer writing a PDF file.
    QPrinter &Printer() { return *m_printer; }
    void SetPrinter(std::unique_ptr<QPrinter> Printer);
    // True while an output runs; the dialog takes no other command then.
    bool OutputRunning() const { return m_busy; }

    void btnPreviewClick();
    void btnPrintClick();
    void btnPrintFileClick(QObject *Sender);
    void btnCSVExportClick();
    void cbExtCSVClick();
    void btnCSVCtrlsClick();
    void btnSaveCtrlsClick();
    void clbGroupsClickCheck();
    void Button2Click();
    void cbAnonymousClick();
    void SavePictDlgTypeChange(int FilterIndex, QString &FileName);
    void cbShowControlsClick();
    void btnPrinterSetupClick();
    void cbPrintersChange();

    // The file kind of an output name: its own extension in lower case, ".jpeg" read as
    // ".jpg"; empty when the name has none of the printout's kinds.
    static QString OutputKindOf(const QString &FileName);
    // A name the "Store" output may use: one file name, control characters as "_"; empty when
    // refused.
    static QString ValidStoreName(const QString &Name);

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormKeyDown(QKeyEvent *Event);
    bool NormalTablesOn() const;
    void ReadMargins(int &Left, int &Right, int &Top, int &Bottom) const;
    // The outputs; true when every page was written.
    bool WritePdf(const QString &FileName);
    bool WritePictures(const QString &FileName, const QString &Kind);
    void ReportPageLimit();
    // The export into the created file; false after showing why a write failed.
    bool WriteCsvExport(const QString &FileName);

    TPortData &m_record;
    TfmPreview &m_preview;
    std::unique_ptr<QPrinter> m_printer;
    bool m_busy = false;
    bool m_filling = false;
};
