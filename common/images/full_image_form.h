#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QPushButton;
class TImage;

// "SIRO image preview/printout": one stored patient picture at full size with its data, and
// its printout on a landscape page.
class TfmFullImage : public QDialog
{
    Q_OBJECT

public:
    explicit TfmFullImage(QWidget *Parent = nullptr);
    ~TfmFullImage() override;

    // Fills the view with the picture file and its texts and shows it modally.
    void ShowImage(const QString &Name, const QString &FileName, const QString &Eye, const QString &Description);
    // Fills the view without showing it.
    void Prepare(const QString &Name, const QString &FileName, const QString &Eye, const QString &Description);

    // Prints the page on any device (a printer, a PDF file), landscape; false when the device
    // cannot be painted on.
    [[nodiscard]] bool PrintTo(QPagedPaintDevice &Device);
    // The page of W x H device pixels.
    void PaintPage(QPainter &Canvas, int W, int H) const;

    QPrinter &Printer() { return *m_printer; }

    QLabel *lbName;
    QLabel *lbFile;
    QLabel *lbFailed;
    QLabel *lbDescr;
    QComboBox *cbPrinters;
    QPushButton *btnSetup;
    QPushButton *btnPrint;
    QPushButton *btnExit;
    TImage *imPict;

private slots:
    void cbPrintersChange(int Index);
    void btnSetupClick();
    void btnPrintClick();
    void btnExitClick();

private:
    void FillPrinters();

    std::unique_ptr<QPrinter> m_printer;
    QString m_eye;
    QString m_description;
};
