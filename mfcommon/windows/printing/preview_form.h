#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

namespace mfwindows {

class TScanPagePrinter;

// "Preview": one printout page over the whole screen, white and without border, until the
// operator presses any key or mouse button.
class TfmPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPreview(TScanPagePrinter &Printer, QWidget *Parent = nullptr);
    ~TfmPreview() override;

    // Shows the page set below modally.
    int Execute();

    // The page, set before showing.
    uint8_t PageKind = 0;
    // Empty for a standard page.
    QString StyleName;
    int Channel = 1;
    bool Colored = true;

protected:
    void showEvent(QShowEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormMouseDown();
    void FormKeyDown();

    TScanPagePrinter &FPrinter;
};

// The page is taken as 21 cm wide.
int PreviewPixelsPerCm(int WindowWidth);

} // namespace mfwindows
