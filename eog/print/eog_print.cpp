/*
 * Paints the EOG report from a record and from the plots and grid texts a print source lends.
 * PaintPreview sets up a canvas and page and calls PrintPage, which fills the header and then
 * either writes the CSV or goes down the page block by block. The blocks share PrintY and
 * PrintYRel: each starts where the last one stopped, so their order and their closing SetLine or
 * SetPrintY calls make the layout. Without a source, the curves and grid texts stay blank but
 * their space is kept.
 */
#include "eog/print/eog_print.h"

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "eog/print/eog_print_source.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/delphi/tcolor.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

namespace {
const QString kProgramName = QStringLiteral("DAVIdidi32");
const QString kCheckType = QStringLiteral("EOG");

// Digits counts significant digits, not decimals: 0.123 with 2 digits gives 0.12, and 30 with 3
// digits gives 30.
QString General(double Value, int Digits)
{
    return FloatToStrF(Value, TFloatFormat::ffGeneral, Digits, 0);
}

bool CompleteResponsesOn()
{
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini && ini->ReadBool(QStringLiteral("PrintCtrl"), QStringLiteral("CompleteResp"), false);
}

// Puts a plot's own settings back however its painting ends.
class TPlotRestore
{
public:
    TPlotRestore(TGraph2D &Plot, std::function<void(TGraph2D &)> Restore) : m_plot(Plot), m_restore(std::move(Restore))
    {
    }
    // Runs on return and on an exception alike; the plot is held by reference and must outlive
    // this object.
    ~TPlotRestore() { m_restore(m_plot); }
    // A copy would run the restore a second time, so copying is ruled out.
    TPlotRestore(const TPlotRestore &) = delete;
    TPlotRestore &operator=(const TPlotRestore &) = delete;

private:
    TGraph2D &m_plot;
    std::function<void(TGraph2D &)> m_restore;
};
} // namespace

TEOGPrint::TEOGPrint(QObject *Owner) : TCheckPrint(Owner) {}

// Moves the pixel and the relative position together. Plots and boxes start at PrintY, tables and
// text blocks at PrintYRel; setting only one would make the next block overlap or leave a gap.
void TEOGPrint::SetLine(int Y)
{
    PrintY = Y;
    PrintYRel = PlotYToRel(Y);
}

QString TEOGPrint::SOCell(int Col, int Row) const
{
    return m_source ? m_source->GridCell(TEOGPrintGrid::sgSORes, Col, Row) : QString();
}

// The table counts rows and columns from 1 and names the row first, while GridCell counts from 0
// and takes the column first: row 2, column 3 reads GridCell(sgFORes, 2, 1).
void TEOGPrint::GetFOCellText(TCheckPrint *, int Row, int Col, QString &Text)
{
    Text = m_source ? m_source->GridCell(TEOGPrintGrid::sgFORes, Col - 1, Row - 1) : QString();
}

void TEOGPrint::PaintPreview(QObject *, QPainter *Canvas, const QRect &Rect)
{
    if (!Canvas || Rect.width() <= 0 || Rect.height() <= 0) return;
    // The page is laid out as large as A4 is on this screen and drawn scaled into Rect: its
    // texts, measured in points on the screen, keep the share of the page they have on paper
    // instead of overlapping on a preview smaller than the sheet.
    const double dpi = Canvas->device() ? Canvas->device()->logicalDpiX() : 96;
    // A Rect wider than high is taken as a landscape sheet, so its width stands for the long side
    // of A4.
    const double sheetCm = Rect.width() > Rect.height() ? 29.7 : 21.0;
    // At 96 dpi a portrait sheet is 21.0 * 96 / 2.54, about 794 pixels wide. A Rect of 397x561
    // gives a scale of about 0.5 and a page of 794x1122.
    const double scale = Rect.width() / (sheetCm * dpi / 2.54);
    const QRect page(0, 0, int(Round(Rect.width() / scale)), int(Round(Rect.height() / scale)));
    // Gives the caller its painter back without the shift and scale below, however the printing
    // ends.
    const struct TSaved
    {
        QPainter &Painter;
        explicit TSaved(QPainter &P) : Painter(P) { Painter.save(); }
        ~TSaved() { Painter.restore(); }
    } saved(*Canvas);
    Canvas->translate(Rect.topLeft());
    Canvas->scale(scale, scale);
    SetCanvas(Canvas);
    // Gets the unscaled page, because the painter's transform already does the shrinking.
    SetupPage(page, nullptr, okScreen, false);
    PrintPage();
}

// Uses m_record untested, so PrintPage checks it first. The page number is reset before StartPage
// because the same object prints again at each repaint of the preview.
void TEOGPrint::Prepare()
{
    Header.SoftwareVersion = GetShortVersion();
    Header.ExamClass = kProgramName;
    Header.ProtocolType = kCheckType;
    ShowPupilSize = true;
    m_record->FillPrintHeader(Header, false);
    PageNumber = 0;
    StartPage();
}

void TEOGPrint::PrintPage()
{
    if (!m_record) return;
    Prepare();
    // Tested before the canvas, because the export draws nothing and needs none.
    if (CsvOpen) {
        WriteCsv();
        return;
    }
    if (!Canvas) return;
    SetPrintY(0, 0.02f);
    SetTextAlign(0, 0);
    // Two columns of 0.475 page width with a gap of 0.05 between them: the right eye starts at 0,
    // the left eye at 0.525, ending at 1.0.
    const int xR = RelToPlotX(0);
    const int xL = RelToPlotX(0.525f);
    const int w = RelToPlotWidth(0.475f);
    if (m_record->FOEnabled) PrintFastOscillations(xR, xL, w);
    // A record without blocks per minute has no time axis for its SO curves.
    if (m_record->SOEnabled && m_record->BlocksPerMinute > 0) PrintSlowOscillations(xR, xL, w);
    PrintControls();
}

TGridStyle TEOGPrint::ScaleGridStyle() const
{
    // Without grid lines the curves keep their axis, its divisions and values.
    return GridStyle == gsOff ? gsAxis : TGridStyle(GridStyle);
}

void TEOGPrint::PaintPlot(TGraph2D *Plot, const QRect &Rect, bool WithScale)
{
    if (!Plot) return;
    const TGridStyle grid = Plot->GridStyle();
    // Built before the style is changed, with the old style captured by value, so the plot shown
    // on screen gets it back.
    TPlotRestore restore(*Plot, [grid](TGraph2D &P) { P.SetGridStyle(grid); });
    Plot->SetGridStyle(WithScale ? ScaleGridStyle() : TGridStyle(GridStyle));
    QFont font = PrintFont;
    font.setBold(false);
    Canvas->setFont(font);
    Plot->PaintToCanvas(*Canvas, Rect, Colored, true, int(Round(PixPerCmX)));
}

void TEOGPrint::PaintSOPlot(TGraph2D *Plot, const QRect &Rect)
{
    if (!Plot) return;
    // The captions are saved before any is cleared or replaced; the guard's RestoreCaptions brings
    // them back after painting.
    Plot->SaveCaptions(false);
    for (int c = 1; c <= 3; ++c)
        Plot->ClearCaption(c);
    const TGridStyle grid = Plot->GridStyle();
    const QString valueUnit = Plot->AutoYGrid();
    // On screen the SO plots have no vertical grid lines: one step wider than the curve.
    TPlotRestore restore(*Plot, [grid, valueUnit](TGraph2D &P) {
        P.SetGridStyle(grid);
        P.SetAutoYGrid(valueUnit);
        // Comes before RestoreCaptions: afterwards it would wipe a caption 5 that had just been
        // put back.
        P.ClearCaption(5);
        P.SetGridSizeX(float(P.SampleCount() + 1));
        P.RestoreCaptions();
    });
    Plot->SetGridStyle(ScaleGridStyle());
    // One point per block: one division is one minute. The amplitude of a division stands in
    // the corner, where no marker's text runs into it as the values along the axis would.
    Plot->SetGridSizeX(float(m_record->BlocksPerMinute));
    Plot->SetCaption(5, QStringLiteral("1'/div"), clWhite, 8);
    Plot->SetAutoYGrid(QString());
    Plot->SetCaption(0, FormatVolts(2, Plot->GridSizeY()) + QStringLiteral("/div"), clWhite, 8);
    QFont font = PrintFont;
    font.setBold(false);
    Canvas->setFont(font);
    Plot->PaintToCanvas(*Canvas, Rect, Colored, true, int(Round(PixPerCmX)));
}

void TEOGPrint::PrintFastOscillations(int XR, int XL, int W)
{
    PrintAtX(TranslateText(QStringLiteral("Fast oszillations")) + QLatin1Char(':'), 0, 0);
    NewLine();
    const int h = W / 3;
    const int y = PrintY;
    if (m_source) {
        // The scale is asked for here, so these curves keep their axis even with the grid set to
        // off.
        PaintPlot(m_source->Plot(TEOGPrintPlot::fscpR), QRect(XR, y, W, h), true);
        PaintPlot(m_source->Plot(TEOGPrintPlot::fscpL), QRect(XL, y, W, h), true);
    }
    // Moves on even when no plot was drawn, so the rest of the page keeps its place.
    SetLine(y + h);
    NewLine();
    SetTextFont(0, 2, 9);
    SetColumns(0, {0.0f, 0.14f, 0.28f, 0.42f});
    // PrintTable fetches its texts through this callback, so it has to be set before the call
    // below.
    OnGetCell = [this](TCheckPrint *Sender, int Row, int Col, QString &Text) { GetFOCellText(Sender, Row, Col, Text); };
    // PrintTable returns the relative position where it ended, and the next line starts from
    // there.
    SetPrintY(0, PrintTable(3, 4, 0, 1, PrintYRel, 0));
    NewLine();
    if (m_record->SOEnabled) {
        PrintAtX(QStringLiteral("Slow oszillations:"), 0, 0);
        NewLine();
    }
}

void TEOGPrint::PrintSlowOscillations(int XR, int XL, int W)
{
    SetTextAlign(2, 0);
    SetTextFont(fsBold, 2, 11);
    TextOutAligned(XR + W / 2, PrintY, TranslateText(QStringLiteral("Right")));
    TextOutAligned(XL + W / 2, PrintY, TranslateText(QStringLiteral("Left")));
    NewLineAndHalf();

    SetTextAlign(2, 2);
    SetTextFont(0, 2, 8);
    const int b = RelToPlotWidth(0.03f);
    int y = PrintY;
    Canvas->setPen(QPen(Qt::black, 1));
    for (const int x0 : {XR, XL}) {
        Canvas->setBrush(TColorToQColor(TColor(0xC0C0C0)));
        Canvas->drawRect(QRect(x0, y, W / 2, b));
        Canvas->setBrush(Qt::white);
        // The second half takes the remainder, so an odd width loses no pixel: W = 401 gives 200
        // and 201.
        Canvas->drawRect(QRect(x0 + W / 2, y, W - W / 2, b));
    }
    Canvas->setBrush(Qt::NoBrush);
    if (m_source) {
        for (const int x0 : {XR, XL}) {
            // Centres each caption in its half of the bar, at a quarter and three quarters of W;
            // alignment (2, 2) was set above for this.
            TextOutAligned(x0 + W / 4, y + b / 2, m_source->PhaseCaption(TEOGPrintPhase::paDR));
            TextOutAligned(x0 + W / 2 + W / 4, y + b / 2, m_source->PhaseCaption(TEOGPrintPhase::paLL));
        }
    }
    SetLine(y + b);
    SetTextAlign(0, 0);

    const int s = RelToPlotWidth(0.3f);
    y = PrintY;
    if (m_source) {
        PaintSOPlot(m_source->Plot(TEOGPrintPlot::sscpR), QRect(XR, y, W, s));
        PaintSOPlot(m_source->Plot(TEOGPrintPlot::sscpL), QRect(XL, y, W, s));
    }
    SetLine(y + s);

    const int r = RelToPlotWidth(0.1f);
    // The option is read from the ini at each printing. When it is off, the strip takes no space
    // and the saccades move up.
    if (CompleteResponsesOn()) {
        y = PrintY;
        if (m_source) {
            QFont font = PrintFont;
            font.setBold(false);
            Canvas->setFont(font);
            for (const auto &[plot, x0] :
                 {std::pair{TEOGPrintPlot::grRespR, XR}, std::pair{TEOGPrintPlot::grRespL, XL}})
                if (TGraph2D *p = m_source->Plot(plot))
                    p->PaintToCanvas(*Canvas, QRect(x0, y, W, r), Colored, true, int(Round(PixPerCmX)));
        }
        SetLine(y + r);
    }

    NewLine();
    SetTextFont(fsBold, 2, 10);
    PrintAtX(TranslateText(QStringLiteral("Saccades at markers")) + QLatin1Char(':'), 0, 0);
    NewLineAndHalf();
    y = PrintY;
    if (m_source) {
        // Each eye's column is split into two plots. They are painted without the scale option, so
        // with the grid off they get no axis either.
        PaintPlot(m_source->Plot(TEOGPrintPlot::grRT), QRect(XR, y, W / 2, r));
        PaintPlot(m_source->Plot(TEOGPrintPlot::grRP), QRect(XR + W / 2, y, W - W / 2, r));
        PaintPlot(m_source->Plot(TEOGPrintPlot::grLT), QRect(XL, y, W / 2, r));
        PaintPlot(m_source->Plot(TEOGPrintPlot::grLP), QRect(XL + W / 2, y, W - W / 2, r));
    }
    SetLine(y + r);
    NewLine();
    PrintArdenTables(XR, XL, W);
}

void TEOGPrint::PrintArdenTables(int XR, int XL, int W)
{
    SetTextFont(fsBold, 2, 10);
    SetTextAlign(2, 2);
    // Six text lines high, for three rows of two lines each, so the font must be set before this.
    // A 20 pixel line gives T = 120, rules at 40 and 80, and texts centred at 20, 60 and 100.
    const int T = 6 * QFontMetrics(Canvas->font(), Canvas->device()).height();
    const int t3 = W / 3;
    const int y = PrintY;
    Canvas->setPen(QPen(Qt::black, 1));
    Canvas->setBrush(Qt::NoBrush);
    for (const int x0 : {XR, XL}) {
        Canvas->drawRect(QRect(x0, y, W, T));
        DrawLine(x0 + t3, y, x0 + t3, y + T);
        DrawLine(x0 + 2 * W / 3, y, x0 + 2 * W / 3, y + T);
        DrawLine(x0, y + T / 3, x0 + W, y + T / 3);
        // Starts at the second column, so the two lower rows of the first column form one tall
        // cell for the ratio.
        DrawLine(x0 + t3, y + 2 * T / 3, x0 + W, y + 2 * T / 3);
        TextOutAligned(x0 + t3 / 2, y + T / 6, TranslateText(QStringLiteral("Arden Ratio")));
        TextOutAligned(x0 + 3 * t3 / 2, y + T / 6, TranslateText(QStringLiteral("Trough")));
        TextOutAligned(x0 + 5 * t3 / 2, y + T / 6, TranslateText(QStringLiteral("Peak")));
    }
    // Grid row 5 holds the ratio, with column 1 for the right eye and 2 for the left. 2 * T / 3 is
    // the middle of the tall cell, which runs from T / 3 to T.
    TextOutAligned(XR + t3 / 2, y + 2 * T / 3, SOCell(1, 5));
    TextOutAligned(XL + t3 / 2, y + 2 * T / 3, SOCell(2, 5));
    SetTextFont(0, 2, 10);
    // Grid rows 1 and 2 go under Trough, 3 and 4 under Peak, one above the other.
    for (const auto &[x0, col] : {std::pair{XR, 1}, std::pair{XL, 2}}) {
        TextOutAligned(x0 + 3 * t3 / 2, y + T / 2, SOCell(col, 1));
        TextOutAligned(x0 + 5 * t3 / 2, y + T / 2, SOCell(col, 3));
        TextOutAligned(x0 + 3 * t3 / 2, y + 5 * T / 6, SOCell(col, 2));
        TextOutAligned(x0 + 5 * t3 / 2, y + 5 * T / 6, SOCell(col, 4));
    }
    SetLine(y + T);
    NewLine();
}

// Translated affects the first label only; the others are translated in both cases. A line reads
// like "Adaption times: 15 / 10,  Saccade time: 1sec, View angle: 30deg".
QString TEOGPrint::AdaptionLine(bool Translated) const
{
    const TEOGData &r = *m_record;
    const QString adaption = Translated ? TranslateText(QStringLiteral("Adaption times")) + QStringLiteral(": ")
                                        : QStringLiteral("Adaption times: ");
    // The second time is the light adaptation (LAdapt); the upper half of the packed value is
    // the light-phase pause time, not an adaptation.
    return adaption + QString::number(r.DAdapt) + QStringLiteral(" / ") + QString::number(r.GetLAdapt()) +
           QStringLiteral(",  ") + TranslateText(QStringLiteral("Saccade time")) + QStringLiteral(": ") +
           General(r.SaccadeTime, 2) + QStringLiteral("sec, ") + TranslateText(QStringLiteral("View angle")) +
           QStringLiteral(": ") + General(r.Viewangle, 3) + QStringLiteral("deg");
}

QString TEOGPrint::AmplifierLine() const
{
    const TAmplChannel &channel = m_record->Channel(1);
    // Channel 1 stands for both eyes. Its stored range is used only when no source can tell the
    // range on display.
    const float range = m_source ? m_source->DisplayRange() : channel.Range;
    return TranslateText(QStringLiteral("Amplifier")) + QStringLiteral(": ") + General(channel.HPass, 4) +
           QStringLiteral(" - ") + General(channel.LPass, 4) + QStringLiteral("Hz, +-") + FormatVolts(2, range);
}

void TEOGPrint::PrintControls()
{
    SetTextAlign(0, 0);
    SetTextFont(fsBold, 2, 9);
    PrintAtX(TranslateText(QStringLiteral("Controls")) + QLatin1Char(':'), 0, 0);
    NewLine();
    SetTextFont(0, 2, 9);
    PrintLineAtX(AdaptionLine(true), 0, 0);
    PrintLineAtX(AmplifierLine(), 0, 0);
    NewLine();
    SetTextFont(0, 2, 9);
    // The first block must move the position before the second is printed, because the second
    // starts at the PrintYRel set here and so follows however long the first text was.
    SetPrintY(
        0, PrintTextBlock(0, m_record->Patient.Notice, TranslateText(QStringLiteral("Diagnosis")), 0, 1.0f, PrintYRel));
    SetPrintY(
        0, PrintTextBlock(0, m_record->Diagnosis, TranslateText(QStringLiteral("Exam. Result")), 0, 1.0f, PrintYRel));
}
