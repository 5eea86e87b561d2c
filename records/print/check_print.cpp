/*
 * Lays out text, rules and tables on a page through a painter, for the printouts built on
 * TCheckPrint. Output moves down along a current line kept twice, in pixels (PrintY) and as a
 * fraction of the plot (PrintYRel), and SetPrintY and MoveDown update both. SetCanvas with a
 * painter has to come first: it sets the print font and so LineHeight, on which line steps, room
 * checks and vertical alignment depend. Long text is cut by WrapTextToWidth and printed page by
 * page with PrintTextLines, or goes through PrintTextBlock in one call. PrintTable and
 * PrintTextBlock restore the current line and return their end, so blocks can stand side by side.
 */
#include "records/print/check_print.h"

#include "common/convert/text_convert.h"
#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/delphi/delphi_math.h"
#include "records/print/csv_file.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

QFont WithStyle(QFont Font, TFontStyles Style)
{
    Font.setBold(Style & fsBold);
    Font.setItalic(Style & fsItalic);
    Font.setUnderline(Style & fsUnderline);
    Font.setStrikeOut(Style & fsStrikeOut);
    return Font;
}

TFontStyles StyleOf(const QFont &Font)
{
    return (Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) | (Font.underline() ? fsUnderline : 0) |
           (Font.strikeOut() ? fsStrikeOut : 0);
}
} // namespace

TCheckPrint::TCheckPrint(QObject *Owner) : TPrintObj(Owner)
{
    SetCanvas(nullptr);
    SetTextAlign(0, 0);
    GridStyle = 4;
    CsvOpen = false;
    CsvExtendedOpts = 0;
    LoadCsvSettings();
    ShowElectrode = true;
    PagePrefix.clear();
}

TCheckPrint::~TCheckPrint()
{
    // An exception that leaves a destructor ends the program, so a failed close is only logged
    // here.
    try {
        CloseCSVFile();
    } catch (const std::exception &error) {
        WriteDebugLine(kLogPrint, QStringLiteral("CSV file not closed cleanly: ") + QString::fromUtf8(error.what()));
    }
}

void TCheckPrint::SetupPage(const QRect &Rect, QPrinter *Printer, uint8_t Kind, bool Veterinary)
{
    TPrintObj::SetupPage(Rect, Printer, Kind, Veterinary);
    CloseCSVFile();
}

void TCheckPrint::SetCanvas(QPainter *Canvas)
{
    this->Canvas = Canvas;
    // The styles of the print font carry over to the new painter; the size starts again at 8
    // points.
    if (Canvas) SetTextFont(StyleOf(PrintFont), 2, 8);
}

void TCheckPrint::ApplyCanvasFont(const QFont &Font)
{
    if (!Canvas) return;
    Canvas->setFont(Font);
}

int TCheckPrint::TextWidth(const QString &Text) const
{
    const QFont font = Canvas ? Canvas->font() : PrintFont;
    // With a device the metrics follow its resolution; without one they are those of the screen.
    const QFontMetricsF metrics =
        Canvas && Canvas->device() ? QFontMetricsF(font, Canvas->device()) : QFontMetricsF(font);
    return int(Round(metrics.horizontalAdvance(Text)));
}

void TCheckPrint::SetTextFont(TFontStyles Style, uint8_t SizeKind, float Size)
{
    // LineHeight is measured on the canvas device, so without a canvas the font is left as it was.
    if (!Canvas) return;
    // Sizes below one pixel or point are no font at all.
    switch (SizeKind) {
    case 2: PrintFont.setPointSize(std::max<int>(1, int(Round(Size)))); break;
    case 0: PrintFont.setPixelSize(std::max(1, RelToPlotWidth(Size))); break;
    case 1: PrintFont.setPixelSize(std::max(1, A4ToPixY(Size))); break;
    default: PrintFont.setPixelSize(11); break;
    }
    PrintFont = WithStyle(PrintFont, Style);
    Canvas->setBrush(Qt::NoBrush);
    ApplyCanvasFont(PrintFont);
    LineHeight = int(Round(QFontMetricsF(PrintFont, Canvas->device()).height()));
}

void TCheckPrint::SetFontSizeStyle(int Size, TFontStyles Style)
{
    // Unlike SetTextFont, this changes the print font even without a canvas; LineHeight then keeps
    // its old value.
    PrintFont.setPointSize(std::max(1, Size));
    PrintFont = WithStyle(PrintFont, Style);
    if (!Canvas) return;
    ApplyCanvasFont(PrintFont);
    LineHeight = int(Round(QFontMetricsF(PrintFont, Canvas->device()).height()));
}

void TCheckPrint::SetFontNameSize(const QString &Name, int Size)
{
    PrintFont.setFamily(Name);
    PrintFont.setPointSize(std::max(1, Size));
}

void TCheckPrint::RestoreFont()
{
    ApplyCanvasFont(PrintFont);
}

void TCheckPrint::SetFontStyle(TFontStyles Style)
{
    // The style goes to a copy, so PrintFont keeps its own and RestoreFont can bring it back.
    ApplyCanvasFont(WithStyle(PrintFont, Style));
}

void TCheckPrint::SetTextAlign(uint8_t H, uint8_t V)
{
    HAlign = H;
    VAlign = V;
}

void TCheckPrint::TextOutAligned(int X, int Y, const QString &Text)
{
    if (!Canvas) return;
    int x = X;
    int y = Y;
    // With X = 200 and a text 50 pixels wide, right alignment starts at 150 and centring at 175.
    if (HAlign == 1)
        x -= TextWidth(Text);
    else if (HAlign == 2)
        x -= TextWidth(Text) / 2;
    if (VAlign == 1)
        y -= LineHeight;
    else if (VAlign == 2)
        y -= LineHeight / 2;
    // The font colour is black and independent of the pen the printout draws lines with.
    const QPen pen = Canvas->pen();
    Canvas->setPen(Qt::black);
    const QFontMetricsF metrics(Canvas->font(), Canvas->device());
    // drawText expects the baseline, while y is the top of the line, so the ascent is added.
    Canvas->drawText(QPointF(x, y + metrics.ascent()), Text);
    Canvas->setPen(pen);
}

void TCheckPrint::DrawLine(int X1, int Y1, int X2, int Y2)
{
    if (Canvas) Canvas->drawLine(X1, Y1, X2, Y2);
}

void TCheckPrint::SetPrintY(uint8_t YUnit, float Y)
{
    if (YUnit == 0)
        PrintY = RelToPlotY(Y);
    else if (YUnit == 1)
        PrintY = MmToY(int(Round(Y)));
    // An unknown unit leaves PrintY alone. The fraction is derived from the pixels after rounding,
    // so both name the same line.
    PrintYRel = PlotYToRel(PrintY);
}

void TCheckPrint::MoveDown(int Pixels)
{
    // The last line of the frame is reused rather than printing below it.
    if (PrintY + Pixels < FrameBottom) PrintY += Pixels;
    PrintYRel = PlotYToRel(PrintY);
}

void TCheckPrint::NewLine()
{
    MoveDown(LineHeight);
}

void TCheckPrint::NewLineAndHalf()
{
    MoveDown(LineHeight * 15 / 10);
}

bool TCheckPrint::HasRoomRel(float f) const
{
    // At PrintYRel 0.8 a block of 0.15 fits and one of 0.25 does not.
    return 1 - double(PrintYRel) > double(f);
}

bool TCheckPrint::HasRoomPix(int h) const
{
    // Measured to the bottom of the plot, whereas GetLinesLeft also stops at FrameBottom.
    return h < PlotY + PlotHeight - PrintY;
}

int TCheckPrint::GetLinesLeft() const
{
    // Without a font on a canvas there is no line height and so no line.
    if (LineHeight <= 0) return 0;
    // The lines end above the footer line, not on the footer's texts below it.
    return int(DelphiDiv(std::min(FrameBottom, PlotY + PlotHeight) - PrintY - 10, LineHeight));
}

void TCheckPrint::SetColumns(uint8_t Unit, const std::vector<float> &Positions)
{
    // Runs over the stops, not the positions: three positions set stops 1 to 3 and clear 4 to 32,
    // and positions after the 32nd are ignored.
    for (size_t i = 0; i < Columns.size(); ++i) {
        if (i >= Positions.size())
            Columns[i] = 0;
        else
            Columns[i] = Unit == 1 ? MmToX(int(Round(Positions[i]))) : RelToPlotX(Positions[i]);
    }
}

void TCheckPrint::PrintInColumn(const QString &Text, int Col)
{
    if (Col >= 1 && Col <= int(Columns.size())) TextOutAligned(Columns[Col - 1], PrintY, Text);
}

void TCheckPrint::PrintAtX(const QString &Text, uint8_t XUnit, float X)
{
    if (XUnit == 0)
        TextOutAligned(RelToPlotX(X), PrintY, Text);
    else if (XUnit == 1)
        TextOutAligned(MmToX(int(Round(X))), PrintY, Text);
}

void TCheckPrint::PrintLineAtX(const QString &Text, uint8_t XUnit, float X)
{
    PrintAtX(Text, XUnit, X);
    NewLine();
}

float TCheckPrint::PrintTable(int Cols, int Rows, int HeaderCols, int HeaderRows, float Y, uint8_t YUnit)
{
    // The current line is saved and restored as a fraction through SetPrintY. There is no page
    // break in here, so the caller checks the room for all rows beforehand.
    const float saved = PrintYRel;
    SetPrintY(YUnit, Y);
    if (!OnGetCell) {
        SetPrintY(0, saved);
        return saved;
    }
    SetTextAlign(0, 0);
    // There are 32 column stops; cells beyond them have no place on the page.
    const int cols = std::min(Cols, int(Columns.size()));
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // The canvas keeps the style of the last cell afterwards; RestoreFont returns to the
            // print font.
            SetFontStyle(r <= HeaderRows || c <= HeaderCols ? fsBold : 0);
            QString text;
            OnGetCell(this, r, c, text);
            TextOutAligned(Columns[c - 1], PrintY, text);
        }
        NewLine();
    }
    const float result = PrintYRel;
    SetPrintY(0, saved);
    return result;
}

void TCheckPrint::BreakLine(QStringList &Lines, int Index, int Width)
{
    const QString line = Lines[Index];
    const int length = int(line.size());
    // d is the number of characters that stay on this line. It moves from delimiter to delimiter
    // while the text up to there still fits.
    int d = 1;
    if (FindDelimiter(line, 2) == 0) {
        d = length;
    } else {
        for (;;) {
            const int p = FindDelimiter(line, d + 1);
            if (p == 0 || p == d || TextWidth(line.left(p)) > Width) break;
            d = p;
        }
        // A first word wider than the line is broken inside the word, not after its first
        // character (which would print the word one character per line).
        if (d == 1) d = FindDelimiter(line, 2);
    }
    // Cuts inside a word when even the first piece is too wide. Stopping at two characters makes
    // each split shorten the rest, so the loop in WrapTextToWidth ends even for a tiny width.
    while (d > 2 && TextWidth(line.left(d)) > Width)
        --d;
    if (d < length) {
        Lines[Index] = line.left(d).trimmed();
        Lines.insert(Index + 1, line.mid(d));
    }
}

void TCheckPrint::WrapTextToWidth(uint8_t Unit, const QString &Text, float X1, float X2, const QString &Title,
                                  QStringList &Lines, bool &HasTitle, int &XStart)
{
    Lines.clear();
    HasTitle = !Title.isEmpty();
    int x2 = 0;
    if (Unit == 1) {
        XStart = MmToX(int(Round(X1)));
        x2 = MmToX(int(Round(X2)));
    } else {
        XStart = RelToPlotX(X1);
        x2 = RelToPlotX(X2);
    }
    // Both edges count: from pixel 100 to 499 the width is 400.
    const int width = x2 - XStart + 1;
    TextToStrings(Text, Lines);
    if (Lines.isEmpty()) {
        if (HasTitle) Lines.append(Title + QLatin1Char(':'));
        return;
    }
    if (HasTitle) Lines.insert(0, Title + QLatin1Char(':'));
    // TextWidth measures in the canvas font, so the plain style of the body lines must be set
    // before wrapping.
    SetFontStyle(0);
    // BreakLine inserts the rest as the next line and the size is read anew each round, so that
    // rest is checked and broken in turn.
    for (int i = 0; i < Lines.size(); ++i)
        if (TextWidth(Lines[i]) > width) BreakLine(Lines, i, width);
    Lines.append(QString());
}

int TCheckPrint::PrintTextLines(const QStringList &Lines, bool FirstBold, int X, int Start)
{
    const int n = GetLinesLeft();
    // Keeps a title from standing alone at the foot of the page.
    if (FirstBold && n < 2) return 1;
    if (Start > Lines.size()) return 0;
    int count = int(Lines.size()) - Start + 1;
    int result = 0;
    if (n < count) {
        count = std::max(n, 0);
        result = Start + count;
    }
    SetTextAlign(0, 0);
    for (int i = Start; i < Start + count; ++i) {
        SetFontStyle(i == 1 && FirstBold ? fsBold : 0);
        TextOutAligned(X, PrintY, Lines[i - 1]);
        NewLine();
    }
    return result;
}

float TCheckPrint::PrintTextBlock(uint8_t Unit, const QString &Text, const QString &Title, float Left, float Right,
                                  float Y)
{
    const float saved = PrintYRel;
    // A negative Y starts the block at the current line.
    if (Y >= 0) SetPrintY(Unit, Y);
    QStringList lines;
    bool hasTitle = false;
    int x = 0;
    WrapTextToWidth(Unit, Text, Left, Right, Title, lines, hasTitle, x);
    SetTextAlign(0, 0);
    // Prints all lines without asking for room; text that may run over a page goes through
    // PrintTextLines instead.
    for (int i = 0; i < lines.size(); ++i) {
        SetFontStyle(i == 0 && hasTitle ? fsBold : 0);
        TextOutAligned(x, PrintY, lines[i]);
        NewLine();
    }
    NewLine();
    const float result = PrintYRel;
    SetPrintY(0, saved);
    return result;
}
