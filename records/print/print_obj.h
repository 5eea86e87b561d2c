#pragma once

#include "platform/delphi/datetime.h"

#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>
#include <cstdint>

class QPrinter;

// Output targets of SetupPage.
constexpr uint8_t okScreen = 0;
constexpr uint8_t okA4Bitmap = 1; // also PDF pages and the CSV export
constexpr uint8_t okPrinter = 2;

// The page geometry of a printout on any target. Positions are given in A4 units (millimetres
// of a 210 x 297 mm page scaled onto the page rectangle), so printed pages, previews and image
// files share one layout; device millimetres use the target's own resolution. Rectangles
// follow the painting convention of the print code: Right = x() + width(),
// Bottom = y() + height().
class TPrintObj : public QObject
{
public:
    explicit TPrintObj(QObject *Owner = nullptr);
    ~TPrintObj() override;

    // Takes the page rectangle (pixels on the target) and the target kind, computes the
    // resolution and the page size and applies the current margins. Printer is read only for
    // kind okPrinter.
    virtual void SetupPage(const QRect &Rect, QPrinter *Printer, uint8_t Kind, bool Veterinary);
    // Margins in whole device millimetres; recomputes frame and plot area.
    void SetMargins(int Left, int Right, int Top, int Bottom);

    int A4ToPixX(float x) const;
    int A4ToPixY(float y) const;
    int A4ToFrameX(float x) const;
    int A4ToFrameY(float y) const;
    int RelToPlotWidth(float f) const;
    int RelToPlotHeight(float f) const;
    int RelToPlotX(float f) const;
    int RelToPlotY(float f) const;
    float PlotHeightToRel(int p) const;
    float PlotYToRel(int y) const;
    int MMToPixX(int mm) const;
    int MMToPixY(int mm) const;
    int MmToX(int mm) const;
    int MmToY(int mm) const;
    static float MMToRelX(int mm);
    static float MMToRelY(int mm);

    // General format with 3 significant digits.
    static QString FormatValue(float x);
    // "yyyy-mm-dd hh:nn" or "yyyy-mm-dd"; empty for x < 1.
    static QString FormatDateText(bool WithTime, TDateTime x);

    uint8_t OutputKind = okA4Bitmap;
    bool Veterinary = false;
    QRect PageRect;
    int PageHeight = 0;
    int PageWidth = 0;
    int FrameLeft = 0;
    int FrameTop = 0;
    int FrameRight = 0;
    int FrameBottom = 0;
    int FrameWidth = 0;
    int FrameHeight = 0;
    float PageHeightMM = 0;
    float PageWidthMM = 0;
    QRect PlotRect;
    int MarginLeft = 0;
    int MarginRight = 0;
    int MarginTop = 0;
    int MarginBottom = 0;
    int PlotX = 0;
    int PlotY = 0;
    int PlotWidth = 0;
    int PlotHeight = 0;
    float PixPerCmX = 0;
    float PixPerCmY = 0;
    QFont PrintFont;
    uint8_t Orientation = 0; // 0 portrait, 1 landscape; chosen by the derived printout

private:
    void ReadResolution(QPrinter *Printer, uint8_t Kind);
};
