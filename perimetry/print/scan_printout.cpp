/*
 * Draws one page of an examination onto a caller's painter, either a standard page or one put
 * together from panels described in an ini section. The public print calls all end in DrawPage,
 * which writes the header, hands over to the standard or the user page and closes with the footer.
 * A TPrintPage travels through these steps carrying kind, fonts and title; the drawing steps
 * change it as they go, so their order matters. User panels also switch the print source to their
 * own analysis kind before they draw. InstallPervanePrintout registers the maker through which the
 * printout is created.
 */
#include "perimetry/print/scan_printout.h"

#include "common/controls/ostrel_logo.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "perimetry/print/core/print_layout.h"
#include "perimetry/print/print_boards.h"
#include "perimetry/print/print_names.h"
#include "perimetry/print/print_page.h"
#include "perimetry/record/scan_data.h"
#include "platform/delphi/delphi_math.h"
#include "platform/paths/paths.h"
#include "records/print/font_cell_height.h"

#include <QAction>
#include <QComboBox>
#include <QPainter>

#include <array>

namespace perimetry {

namespace {

// How many panels are read from a section. The layouts from UserPanelRects may not hold more,
// since DrawUserPage takes one panel for each rectangle.
constexpr int kPanels = 6;

// The values are the numbers stored under V1 to V6, so their order is part of the ini format. The
// last three must also keep the order of the page kinds from pkRings on, because DrawPanel
// converts them by their distance.
enum TPanelType : int { ptUnused, ptPlots, pt2D, ptGoodBad, ptRings, ptQuadrants, ptUserGroups };

// One page at a time: a paint event of the preview that comes in while a view's handler runs
// draws nothing.
bool g_drawing = false;

struct TPanel
{
    int Type = ptUnused;
    int Reference = 0;
    int Kind = 0;
};

// The kind of a "PT" name: its place among the kind names when the analysis list offers it,
// else kind 0.
int KindOfName(const TPrintControls &Controls, const QString &Name)
{
    // The list only decides whether the name is offered. The result is the index in kKinds, not
    // the row in the list, so the two need not be in the same order.
    if (Name.isEmpty() || !Controls.cbAnalyse || Controls.cbAnalyse->findText(Name) < 0) return 0;
    for (int k = 0; k < kKindCount; ++k)
        if (QString::fromUtf8(kKinds[size_t(k)].Name) == Name ||
            TranslateText(QString::fromUtf8(kKinds[size_t(k)].Name)) == Name)
            return k;
    return 0;
}

void PrintPanelTitle(TPrintPage &Page, const QRect &Panel, const QString &Title)
{
    QPainter &canvas = Page.Canvas;
    QFont font = PageArial(0, true);
    // A fixed point size replaces the size PageArial was given, so panel titles do not scale with
    // the panel.
    font.setPointSize(9);
    canvas.setFont(font);
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    // A tenth of the panel's width in from its left, and a third of the text height down: a panel
    // 500 wide has its title 50 from the edge.
    mfwindows::PrintTextOut(canvas, Panel.x() + int(Round(0.1 * Panel.width())),
                            Panel.y() + mfwindows::PrintTextHeight(canvas) / 3, Title);
}

void DrawPanel(TPrintPage &Page, const TPanel &Panel, const QRect &Box)
{
    TScanPrintSource &source = Page.Source;
    // The source holds the chosen kind, so it has to be set before anything of this panel is drawn
    // or titled.
    source.PrintAnalyse(Panel.Kind);
    switch (Panel.Type) {
    case ptPlots:
    case ptGoodBad:
        source.PrintShowPage(false);
        Page.Kind = pkRaw;
        PrintCurveBoard(Page, Box, Panel.Type == ptGoodBad, true);
        break;
    case pt2D:
        source.PrintShowPage(true);
        source.PrintReference(Panel.Reference);
        Page.Kind = pk2D;
        Print2DMap(Page, Box, true);
        break;
    case ptRings:
    case ptQuadrants:
    case ptUserGroups:
        // Carries the type over by distance: ptUserGroups lies 2 after ptRings and becomes pkRings
        // + 2.
        Page.Kind = pkRings + (Panel.Type - ptRings);
        PrintCurvePage(Page, Box, true);
        break;
    // Unused panels and unknown numbers from the ini end here, with neither drawing nor title.
    default: return;
    }
    QString title;
    // These three take the title that stands in the page after PrintCurvePage. The others build
    // theirs from the page, so this must follow the switch that sets Page.Kind.
    if (Panel.Type == ptRings || Panel.Type == ptQuadrants || Panel.Type == ptUserGroups)
        title = Page.Title;
    else {
        title = StandardTitle(Page);
        if (Panel.Type == pt2D) title = QStringLiteral("2D ") + title;
    }
    Page.Title = title;
    PrintPanelTitle(Page, Box, title);
}

void DrawUserPage(TPrintPage &Page, TExtInifile &Ini)
{
    const QString &section = Page.Style;
    (void)Ini.ReadString(section, QStringLiteral("Name"), QString());
    const int style = Ini.ReadInteger(section, QStringLiteral("Style"), -1);
    std::array<TPanel, kPanels> panels{};
    // The ini keys count from 1 and the array from 0: V1, 3DV1 and PT1 fill panels[0]. A missing
    // key reads as 0 or an empty name, which gives an unused panel, reference 0 and kind 0.
    for (int n = 1; n <= kPanels; ++n) {
        TPanel &panel = panels[size_t(n - 1)];
        const QString i = QString::number(n);
        panel.Type = Ini.ReadInteger(section, QStringLiteral("V") + i, 0);
        panel.Reference = Ini.ReadInteger(section, QStringLiteral("3DV") + i, 0);
        panel.Kind = KindOfName(Page.Controls, Ini.ReadString(section, QStringLiteral("PT") + i, QString()));
    }
    const std::vector<TRelRect> rects = UserPanelRects(style);
    // The style's layout decides how many panels appear; entries beyond its rectangles are read
    // but not drawn.
    for (size_t i = 0; i < rects.size(); ++i) {
        const TRelRect &r = rects[i];
        DrawPanel(Page, panels[i], Page.Page.PageRect(r[0], r[1], r[2], r[3]));
    }
    if (!Page.Oem()) PrintPanelLogo(Page, Page.Page.PageRect(0.65, 0.94, 0.68, 0.97));
}

void DrawStandardPage(TPrintPage &Page)
{
    // Set before the switch, as the drawing functions may replace it; PrintValueTable does. It is
    // printed only at the end for that reason.
    Page.Title = StandardTitle(Page);
    const QRect box = Page.Page.PageRect(0.05, 0.33, 0.95, 0.95);
    switch (Page.Kind) {
    case pkPlots:
    case pkRaw: PrintCurveBoard(Page, box, false, false); break;
    case pk2D: Print2DMap(Page, box, false); break;
    case pkGoodBad: PrintCurveBoard(Page, box, true, false); break;
    case pkSegments:
    case pkRings:
    case pkQuadrants:
    case pkUserGroups: PrintCurvePage(Page, box, false); break;
    case pkWaveTable:
    case pkValueTable:
    case pkGroupTable: PrintValueTable(Page); break;
    default: break;
    }
    if (Page.Kind != pkRaw) PrintTitle(Page);
}

} // namespace

void TPervanePrintout::DrawPage(int Kind, const QString &Style, int Channel, QPainter &Canvas, const QRect &Rect,
                                bool Colored, int PrintWidth)
{
    // Leaves before the painter's state is saved and the flag is set, so a refused call has
    // nothing to undo and cannot clear the flag of the page still being drawn.
    if (g_drawing || m_source.PrintData().Empty) return;
    g_drawing = true;
    // Restores the painter and frees the flag on every way out, an exception included. Without it,
    // one failed page would block all later ones.
    struct TEnd
    {
        QPainter &Canvas;
        ~TEnd()
        {
            Canvas.restore();
            g_drawing = false;
        }
    };
    Canvas.save();
    // Declared before the logo and the page, so it is destroyed after both.
    const TEnd end{Canvas};

    TOstrelLogo logo;
    TPrintPage page(Rect, Canvas, m_source, logo);
    page.Channel = Channel;
    page.PrintWidth = PrintWidth;
    page.Colored = Colored;
    page.Style = Style;
    // With a style given, Kind is ignored; the page starts as plots and DrawPanel sets the kind
    // for its panels.
    page.Kind = Style.isEmpty() ? Kind : pkPlots;
    page.PageFont = PageArial(page.ry(0.0175), false);
    // A copy taken while the font still has the header's size; the change after PrintHeader
    // reaches PageFont only.
    page.SpareFont = page.PageFont;
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setFont(page.PageFont);
    PrintHeader(page);
    SetFontCellHeight(page.PageFont, page.ry(0.012));
    Canvas.setFont(page.PageFont);
    if (Style.isEmpty())
        DrawStandardPage(page);
    else {
        // Only read: a protected file and its folder stay as the administrator left them, and a
        // missing file reads as an empty one without being made.
        TExtInifile ini(ProgramDir() + QStringLiteral("/userprint.ini"));
        ini.SetReadOnly(true);
        DrawUserPage(page, ini);
    }
    PrintFooter(page);
}

void TPervanePrintout::PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, const QRect &Rect, bool Colored,
                                     int PrintWidth)
{
    if (Kind >= pkPageKinds) return;
    DrawPage(Kind, QString(), Channel, Canvas, Rect, Colored, PrintWidth);
}

void TPervanePrintout::PrintUserPage(const QString &StyleName, int Channel, QPainter &Canvas, const QRect &Rect,
                                     bool Colored, int PrintWidth)
{
    // An empty name has to stop here: DrawPage takes an empty style for a standard page and would
    // draw the plots.
    if (StyleName.isEmpty()) return;
    DrawPage(pkPlots, StyleName, Channel, Canvas, Rect, Colored, PrintWidth);
}

void TPervanePrintout::PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                                     const QRect &Rect)
{
    // The rectangle in fifth place selects the overload above, so this does not call itself. The
    // pixels per centimetre become its PrintWidth.
    PrintScanPage(Kind, Channel, Canvas, Rect, Colored, PixelsPerCm);
}

void TPervanePrintout::PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm,
                                         bool Colored, const QRect &Rect)
{
    PrintUserPage(Style, Channel, Canvas, Rect, Colored, PixelsPerCm);
}

std::vector<mfwindows::TScanPagePrinter::TPageKind> TPervanePrintout::PageKinds() const
{
    std::vector<TPageKind> kinds;
    for (const TPrintPageInfo &page : PrintPages)
        kinds.push_back({page.Box, QString::fromLatin1(page.Caption).remove(QLatin1Char('&'))});
    return kinds;
}

mfwindows::TUserPageLists TPervanePrintout::UserPageLists() const
{
    mfwindows::TUserPageLists lists;
    for (const QString &name : PrintPanelTypes)
        lists.ViewKinds << TranslateText(name);
    for (const QString &name : PrintReferenceNames)
        lists.NormalModes << TranslateText(name);
    const TPrintControls controls = m_source.PrintControls();
    // The names are taken as the list shows them, the form in which KindOfName looks them up
    // again. Without the control the list stays empty.
    if (controls.cbAnalyse)
        for (int i = 0; i < controls.cbAnalyse->count(); ++i)
            lists.AnalysisNames << controls.cbAnalyse->itemText(i);
    return lists;
}

void InstallPervanePrintout()
{
    // The printout made here keeps a reference to Source, so the source must outlive it.
    SetPrintoutMaker([](TScanPrintSource &Source) -> std::unique_ptr<TScanPrintout> {
        return std::make_unique<TPervanePrintout>(Source);
    });
}

} // namespace perimetry
