/*
 * Draws one page of the scan record held by the analysis window onto any painter, be it preview,
 * printer, PDF or picture. DrawScanPage is the single way in: it opens the options file, fills a
 * TScanPrintPage with all that the panels need, prints the header, then a standard page or a user
 * layout, and last the footer. Positions are fractions of the page rectangle, so the same code
 * serves every size. A user layout is drawn by switching the live window view by view, and a scope
 * puts the window back. The text helpers take the top of a line as Y, where Qt counts from the
 * baseline.
 */
#include "mfcommon/windows/printing/scan_print.h"

#include "common/controls/ostrel_logo.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/printing/scan_print_header.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "mfcommon/windows/printing/scan_print_panels.h"
#include "platform/delphi/delphi_math.h"
#include "platform/paths/paths.h"
#include "records/print/font_cell_height.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetricsF>
#include <QPainter>
#include <QSignalBlocker>
#include <QTabWidget>

#include <array>
#include <memory>

namespace mfwindows {

// The position of a name is its page kind, matching the pk constants below; 4 is "2D", for
// example. The print dialog's code looks names up by number, so an entry inserted in the middle
// would rename all kinds after it.
const QStringList PrintPageKinds{
    QStringLiteral("Plots"),       QStringLiteral("Fundus Image"), QStringLiteral("Fundus/Plots"),
    QStringLiteral("Raw-Plots"),   QStringLiteral("2D"),           QStringLiteral("3D"),
    QStringLiteral("Segs"),        QStringLiteral("Rings"),        QStringLiteral("Quads"),
    QStringLiteral("Users"),       QStringLiteral("AmpLat"),       QStringLiteral("ERG"),
    QStringLiteral("Comment"),     QStringLiteral("Stimulus"),     QStringLiteral("Values"),
    QStringLiteral("Group Values")};

// "Commment" is the name the layout files and dialogs know.
const QStringList PrintViewKinds{QStringLiteral("Unused"),      QStringLiteral("Plots"),    QStringLiteral("2D"),
                                 QStringLiteral("3D"),          QStringLiteral("Rings"),    QStringLiteral("Quadrants"),
                                 QStringLiteral("User Groups"), QStringLiteral("Commment"), QStringLiteral("Stimulus"),
                                 QStringLiteral("Image"),       QStringLiteral("Overlay")};

// In the order of the modes that ApplyNormalMode takes: 0 is "Absolute" and 4 "Normal only".
const QStringList PrintNormalModes{QStringLiteral("Absolute"), QStringLiteral("Rel. to int. Normal"),
                                   QStringLiteral("Normal limit check"), QStringLiteral("Difference to normal"),
                                   QStringLiteral("Normal only")};

// Each name is three characters long, the shorter ones padded with a space. The rows start at
// fixed places: R1 at 1, Q1 at 7, E1 at 11 and U1 at 13, with U8 last at 20.
const QStringList PrintGroupNames{
    QStringLiteral("ALL"), QStringLiteral("R1 "), QStringLiteral("R2 "), QStringLiteral("R3 "), QStringLiteral("R4 "),
    QStringLiteral("R5 "), QStringLiteral("R6 "), QStringLiteral("Q1 "), QStringLiteral("Q2 "), QStringLiteral("Q3 "),
    QStringLiteral("Q4 "), QStringLiteral("E1 "), QStringLiteral("E2 "), QStringLiteral("U1 "), QStringLiteral("U2 "),
    QStringLiteral("U3 "), QStringLiteral("U4 "), QStringLiteral("U5 "), QStringLiteral("U6 "), QStringLiteral("U7 "),
    QStringLiteral("U8 ")};

namespace {

// Page kinds.
constexpr uint8_t pkFundus = 1;
constexpr uint8_t pkFundusPlots = 2;
constexpr uint8_t pkRawPlots = 3;
constexpr uint8_t pk2D = 4;
constexpr uint8_t pk3D = 5;
constexpr uint8_t pkSegs = 6;
constexpr uint8_t pkRings = 7;
constexpr uint8_t pkQuads = 8;
constexpr uint8_t pkUsers = 9;
constexpr uint8_t pkAmpLat = 10;
constexpr uint8_t pkComment = 12;
constexpr uint8_t pkStimulus = 13;
constexpr uint8_t pkValues = 14;
constexpr uint8_t pkGroupValues = 15;

// View kinds of a user page.
enum TViewKind : int {
    // These numbers are read from the layout's V1 to V6 entries in userprint.ini, so renumbering
    // them would change the meaning of saved layouts. They are not page kinds: 2D is 2 here but 4
    // there.
    vkUnused = 0,
    vkPlots,
    vk2D,
    vk3D,
    vkRings,
    vkQuadrants,
    vkUserGroups,
    vkComment,
    vkStimulus,
    vkImage,
    vkOverlay
};

// The most views a layout has, reached by style 2. LayoutRects must not return more rectangles
// than this, because DrawUserPage indexes its views by rectangle.
constexpr int kViews = 6;

// The one page being drawn: the open userprint.ini belongs to it, so pages are drawn one at a
// time and a call that comes in meanwhile (a paint event during a view's handler) draws nothing.
bool g_drawing = false;

// Clears the flag also when a panel throws; otherwise no page could be drawn again. It clears
// without looking at the former value, so it may only be created after g_drawing was found false.
class TDrawingScope
{
public:
    TDrawingScope() { g_drawing = true; }
    ~TDrawingScope() { g_drawing = false; }
    TDrawingScope(const TDrawingScope &) = delete;
    TDrawingScope &operator=(const TDrawingScope &) = delete;
};

// Takes the keyboard-shortcut marks out of a menu caption, so "&Retina" prints as "Retina".
QString Plain(QString Caption)
{
    return Caption.remove(QLatin1Char('&'));
}

// What one rectangle of a user page shows. NormalMode matters only to the 2D and 3D maps and
// PlotViewType only to plots; the defaults describe an unused view.
struct TView
{
    int Kind = vkUnused;
    int NormalMode = 0;
    int PlotViewType = 0;
    int Analysis = 0;
};

// The view rectangles of a layout style in page fractions: left, top, right, bottom.
std::vector<std::array<double, 4>> LayoutRects(int Style)
{
    // Each rectangle keeps this distance from its cell's edge, so neighbours are 0.004 of the page
    // apart.
    constexpr double m = 0.002;
    // The upper quarter of the page stays free for the header.
    constexpr double top = 0.25;
    // The line between the two rows, 0.615. It is the middle of 0.25 and 0.98, while the lower row
    // runs on to 0.998, so the rows are 0.363 and 0.381 high.
    constexpr double c = (0.98 + 0.25) / 2;
    switch (Style) {
    case 0: return {{m, top, 0.5 - m, 1 - m}, {0.5 + m, top, 1 - m, 1 - m}};
    case 1:
        return {{m, top, 0.5 - m, c - m},
                {0.5 + m, top, 1 - m, c - m},
                {m, c + m, 0.5 - m, 1 - m},
                {0.5 + m, c + m, 1 - m, 1 - m}};
    case 2: {
        const double cols[3][2] = {{m, 0.333 - m}, {0.333 + m, 0.666 - m}, {0.666 + m, 1 - m}};
        const double rows[2][2] = {{top, c - m}, {c + m, 1 - m}};
        std::vector<std::array<double, 4>> rects;
        // Filled row by row, so views 1 to 3 form the upper row and 4 to 6 the lower one.
        for (const auto &row : rows)
            for (const auto &col : cols)
                rects.push_back({col[0], row[0], col[1], row[1]});
        return rects;
    }
    // One tall view on the left and two stacked on the right, in that order.
    case 3: return {{m, top, 0.5 - m, 1 - m}, {0.5 + m, top, 1 - m, c - m}, {0.5 + m, c + m, 1 - m, 1 - m}};
    // An unknown style, such as the -1 of a layout without an entry, has no rectangles, so no view
    // is drawn.
    default: return {};
    }
}

// The analysis kind of a "PT" name: its place in the kind table when the analysis list offers
// it, else 0.
int AnalysisOfName(const TfmAnalysis &Form, const QString &Name)
{
    // The name must match an entry of the list exactly; one the list does not offer for this
    // record falls back to kind 0.
    if (Name.isEmpty() || Form.cbAnalyse->findText(Name) < 0) return 0;
    for (int k = 0; k < 20; ++k)
        if (AnalysisKindName(k) == Name) return k;
    return 0;
}

// A size in points, unlike the page's other fonts: the title keeps its physical size whatever the
// page rectangle, and its pixel height follows the device's resolution.
QFont PrintViewTitleFont()
{
    QFont font = PrintArial(0, true);
    font.setPointSize(12);
    return font;
}

// Puts the title a tenth of the panel's width from the left and a third of a line below the top.
// PrintViewTitleBottom repeats this vertical sum, so both must change together.
void PrintViewTitle(TScanPrintPage &Page, const QRect &Panel, const QString &Title)
{
    if (Title.isEmpty()) return;
    QPainter &canvas = Page.Canvas;
    canvas.setFont(PrintViewTitleFont());
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(Qt::black);
    PrintTextOut(canvas, Panel.x() + int(Round(0.1 * Panel.width())), Panel.y() + PrintTextHeight(canvas) / 3, Title);
}

// Draws one view of a user page by setting the window to it first, because the panels read the
// window's current analysis, tab and mode. Page.Kind is set before the panel is drawn and before
// ScanPageTitle is asked, as the title depends on it. The changes to the window stay;
// TWindowViewScope in DrawUserPage undoes them.
void DrawView(TScanPrintPage &Page, const TView &View, const QRect &Panel, bool StdErg)
{
    if (View.Kind == vkUnused) return;
    TfmAnalysis &form = Page.Form;
    {
        // Signals are blocked so that emptying the selection does not run the list's handler; the
        // kind itself is set by SetAnalyse just after.
        const QSignalBlocker quiet(form.cbAnalyse);
        form.cbAnalyse->setCurrentIndex(-1);
    }
    form.SetAnalyse(StdErg ? 0 : View.Analysis, true);
    switch (View.Kind) {
    case vkPlots:
        Page.Kind = pkRawPlots;
        form.pcView->setCurrentWidget(form.tsPlots);
        // The number comes from the layout file and may lie outside the list; then the plot view
        // type stays as it is.
        if (View.PlotViewType >= 0 && View.PlotViewType < form.cbPlotsViewType->count()) {
            const QSignalBlocker quiet(form.cbPlotsViewType);
            form.cbPlotsViewType->setCurrentIndex(View.PlotViewType);
        }
        // The index was changed silently, so the handler is called by hand, once, before the
        // curves are drawn.
        form.PlotsCombFlagsChange(nullptr);
        PrintPlotsPanel(Page, Panel, true);
        break;
    case vk2D:
    case vk3D:
        form.pcView->setCurrentWidget(form.ts2D);
        Page.Kind = View.Kind == vk2D ? pk2D : pk3D;
        form.ApplyNormalMode(View.NormalMode);
        if (View.Kind == vk2D)
            Print2DMap(Page, Panel, true);
        else
            Print3DMap(Page, Panel, true);
        break;
    case vkRings:
    case vkQuadrants:
    case vkUserGroups:
        // Rings, quadrants and user groups follow each other in the same order in both numberings,
        // so the distance carries over: vkQuadrants is 5, one past vkRings, and gives 7 + 1 = 8,
        // pkQuads. Reordering either list breaks this.
        Page.Kind = uint8_t(pkRings + (View.Kind - vkRings));
        PrintCurveTable(Page, Panel, true);
        break;
    case vkComment:
        Page.Kind = pkComment;
        PrintCommentPanel(Page, Panel);
        break;
    case vkStimulus:
        Page.Kind = pkStimulus;
        PrintStimulusPanel(Page, Panel);
        break;
    case vkImage:
        Page.Kind = pkFundus;
        PrintFundusPanel(Page, Panel, false);
        break;
    case vkOverlay:
        Page.Kind = pkFundusPlots;
        PrintFundusPanel(Page, Panel, true);
        break;
    default: return;
    }

    QString title;
    // The standard ERG page has fixed titles. Its comment view gets none, and an empty title
    // prints nothing.
    if (StdErg) {
        if (View.Kind == vkPlots)
            title = TranslateText(QStringLiteral("Plots"));
        else if (View.Kind == vk3D)
            title = TranslateText(QStringLiteral("3D Amplitude"));
        else if (View.Kind == vkRings)
            title = TranslateText(QStringLiteral("Ring Analyse"));
    } else {
        title = ScanPageTitle(Page);
        if (View.Kind == vkPlots) {
            const bool values =
                Page.UserIni.ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("PrintPlotValues"), true);
            if (!values)
                title = QStringLiteral("Plots");
            else if (form.cbPlotsViewType->currentIndex() > 3)
                title += QStringLiteral(" ") + form.cbPlotsViewType->currentText();
        } else if (View.Kind == vk2D)
            title = QStringLiteral("2D ") + title;
        else if (View.Kind == vk3D)
            title = QStringLiteral("3D ") + title;
    }
    Page.Title = title;
    PrintViewTitle(Page, Panel, title);
}

// A user page sets the window view by view as a user would; afterwards the window shows the
// page, plot view, analysis kind and normal mode it had, so the operator finds it as left and
// the next print dialog preselects what the window shows.
class TWindowViewScope
{
public:
    // Takes the state before the first view changes anything, so it must be created ahead of the
    // first switch in DrawUserPage.
    explicit TWindowViewScope(TfmAnalysis &Form)
        : m_form(Form), m_page(Form.pcView->currentWidget()), m_plotViewType(Form.cbPlotsViewType->currentIndex()),
          m_kind(Form.Data().GetAnalyseKind()), m_normalMode(Form.NormalMode())
    {
    }
    ~TWindowViewScope()
    {
        try {
            m_form.ApplyNormalMode(m_normalMode);
            // The plot view type is put back only when a view changed it, which spares the handler
            // a needless run.
            if (m_plotViewType >= 0 && m_plotViewType < m_form.cbPlotsViewType->count() &&
                m_plotViewType != m_form.cbPlotsViewType->currentIndex()) {
                {
                    const QSignalBlocker quiet(m_form.cbPlotsViewType);
                    m_form.cbPlotsViewType->setCurrentIndex(m_plotViewType);
                }
                m_form.PlotsCombFlagsChange(nullptr);
            }
            // Compared through the record's data, not the list's index, because the list is
            // emptied while views are drawn.
            if (m_kind != m_form.Data().GetAnalyseKind()) {
                {
                    const QSignalBlocker quiet(m_form.cbAnalyse);
                    m_form.cbAnalyse->setCurrentIndex(-1);
                }
                m_form.SetAnalyse(m_kind, true);
            }
            // Put back last, so that the tab seen at the end is the operator's, whatever the steps
            // before did to it.
            if (m_page) m_form.pcView->setCurrentWidget(m_page);
        } catch (const std::exception &) {
            // The page's own error is the one the operator is shown.
        }
    }
    TWindowViewScope(const TWindowViewScope &) = delete;
    TWindowViewScope &operator=(const TWindowViewScope &) = delete;

private:
    TfmAnalysis &m_form;
    QWidget *m_page;
    int m_plotViewType;
    int m_kind;
    int m_normalMode;
};

// Collects up to six view settings, either the fixed four of the standard ERG page or those in the
// section named after the layout, and draws one per rectangle of the style. Settings beyond the
// style's rectangles are read but not drawn.
void DrawUserPage(TScanPrintPage &Page)
{
    TfmAnalysis &form = Page.Form;
    const TWindowViewScope view(form);
    const bool stdErg = Page.Style == QLatin1String(kStdErgStyle);
    int style = -1;
    std::array<TView, kViews> views{};
    if (stdErg) {
        // Clicked only when not already checked. The scope above has noted the former mode by now,
        // so it comes back after the page.
        if (!form.miNormalized->isChecked()) form.miNormalizedClick(form.miNormalized);
        style = 1;
        const int kinds[4] = {vkPlots, vkRings, vk3D, vkComment};
        // Style 1 is a grid of two by two: plots and rings above, the 3D map and the comment
        // below. The 1 is the normal mode, relative to the normal; plot view type and analysis
        // stay 0.
        for (int i = 0; i < 4; ++i)
            views[size_t(i)] = TView{kinds[i], 1, 0, 0};
    } else {
        TExtInifile &ini = Page.UserIni;
        style = ini.ReadInteger(Page.Style, QStringLiteral("Style"), -1);
        // The entries count from 1 and the array from 0, so V1, 3DV1, PVT1 and PT1 fill views[0].
        // A missing entry gives an unused view or the value 0.
        for (int i = 1; i <= kViews; ++i) {
            TView &v = views[size_t(i - 1)];
            const QString n = QString::number(i);
            v.Kind = ini.ReadInteger(Page.Style, QStringLiteral("V") + n, 0);
            v.NormalMode = ini.ReadInteger(Page.Style, QStringLiteral("3DV") + n, 0);
            v.PlotViewType = ini.ReadInteger(Page.Style, QStringLiteral("PVT") + n, 0);
            v.Analysis = AnalysisOfName(form, ini.ReadString(Page.Style, QStringLiteral("PT") + n, QString()));
        }
    }
    const std::vector<std::array<double, 4>> rects = LayoutRects(style);
    for (size_t i = 0; i < rects.size(); ++i) {
        const auto &r = rects[i];
        DrawView(Page, views[i], Page.Page.PageRect(r[0], r[1], r[2], r[3]), stdErg);
    }
    if (!stdErg) {
        const QRect box = Page.Page.PageRect(0.65, 0.94, 0.68, 0.97);
        Page.Logo.DrawLogo(Page.Canvas, box, Page.Colored);
    }
}

// Draws the panel for Page.Kind into the body, with the title and, for plots and maps, the
// orientation line in the strip above it. The title is worked out before the panel is drawn. A
// kind without a case leaves the body empty.
void DrawStandardPage(TScanPrintPage &Page)
{
    TfmAnalysis &form = Page.Form;
    QPainter &canvas = Page.Canvas;
    Page.Title = ScanPageTitle(Page);
    const QRect body = Page.Page.PageRect(0.05, 0.33, 0.95, 0.95);
    switch (Page.Kind) {
    case 0:
    case pkRawPlots: PrintPlotsPanel(Page, body, false); break;
    case pkFundus: PrintFundusPanel(Page, body, false); break;
    case pkFundusPlots: PrintFundusPanel(Page, body, true); break;
    case pk2D: Print2DMap(Page, body, false); break;
    case pk3D: Print3DMap(Page, body, false); break;
    case pkSegs:
    case pkRings:
    case pkQuads:
    case pkUsers: PrintCurveTable(Page, body, false); break;
    case pkAmpLat:
    case pkValues:
    case pkGroupValues: PrintValueTable(Page); break;
    default: break;
    }
    // Raw plots go without the large title here; the others have it at 0.24 of the page height,
    // above the orientation line at 0.275 and the body at 0.33.
    if (Page.Kind != pkRawPlots) {
        canvas.setFont(PrintArial(2 * Page.Page.FontHeight(0.0175), true));
        canvas.setPen(Qt::black);
        canvas.setBrush(Qt::NoBrush);
        PrintTextCentred(canvas, Page.Page.X(0.5), Page.Page.Y(0.24), Page.Title);
    }
    if (Page.Kind == 0 || Page.Kind == pk2D || Page.Kind == pk3D) {
        // With neither orientation item checked, the label is printed without a value.
        QAction *mode = form.miRetinaView->isChecked()        ? form.miRetinaView
                        : form.miStaticPerimetry->isChecked() ? form.miStaticPerimetry
                                                              : nullptr;
        canvas.setFont(PrintArial(Page.Page.FontHeight(0.0175), true));
        PrintTextCentred(canvas, Page.Page.X(0.5), Page.Page.Y(0.275),
                         TranslateText(QStringLiteral("Orientation: ")) + (mode ? Plain(mode->text()) : QString()));
    }
}

// Prints the channel's name at the lower right, for standard and user pages alike. It sets its own
// font, pen and brush because the panels leave theirs behind.
void DrawFooter(TScanPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    canvas.setFont(PrintArial(Page.Page.FontHeight(0.035), true));
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    PrintTextOut(canvas, Page.Page.X(0.9), Page.Page.Y(0.94), Page.Data.RawData().GetChannelRecord(Page.Channel).Name);
}

} // namespace

// Y is the top of the line. Qt draws from the baseline, so the ascent is added: with an ascent of
// 15, text at Y 100 has its baseline at 115. The metrics are taken for the canvas's device, as a
// font's pixel size differs between screen and printer.
void PrintTextOut(QPainter &Canvas, int X, int Y, const QString &Text)
{
    const QFontMetricsF metrics(Canvas.font(), Canvas.device());
    Canvas.drawText(QPointF(X, Y + metrics.ascent()), Text);
}

int PrintTextWidth(const QPainter &Canvas, const QString &Text)
{
    return int(Round(QFontMetricsF(Canvas.font(), Canvas.device()).horizontalAdvance(Text)));
}

int PrintViewTitleBottom(const QPainter &Canvas, const QRect &Panel)
{
    const QFontMetricsF metrics(PrintViewTitleFont(), Canvas.device());
    const int height = int(Round(metrics.ascent() + metrics.descent()));
    return Panel.y() + height / 3 + height;
}

int PrintTextHeight(const QPainter &Canvas)
{
    const QFontMetricsF metrics(Canvas.font(), Canvas.device());
    return int(Round(metrics.ascent() + metrics.descent()));
}

void PrintTextCentred(QPainter &Canvas, int X, int Y, const QString &Text)
{
    PrintTextOut(Canvas, X - PrintTextWidth(Canvas, Text) / 2, Y, Text);
}

void PrintTextRight(QPainter &Canvas, int X, int Y, const QString &Text)
{
    PrintTextOut(Canvas, X - PrintTextWidth(Canvas, Text), Y, Text);
}

// Fills the cell with the current brush and cuts the text off at its edges. Intersecting keeps a
// clip set earlier in force, and the restore removes the cell's own clip again.
void PrintTextCell(QPainter &Canvas, const QRect &Cell, const QString &Text)
{
    Canvas.save();
    Canvas.fillRect(Cell, Canvas.brush());
    Canvas.setClipRect(Cell, Qt::IntersectClip);
    PrintTextOut(Canvas, Cell.x(), Cell.y(), Text);
    Canvas.restore();
}

// Height is the cell height in device pixels; 0 leaves the size at the font's default, for callers
// that set a size themselves.
QFont PrintArial(int Height, bool Bold, bool Italic, bool Underline)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    if (Height > 0) SetFontCellHeight(font, Height);
    return font;
}

// Works out the title from the page kind and, for result pages, from the record's current analysis
// kind. It must therefore be asked after the analysis has been set. Kinds without wording of their
// own here, such as 8 and 9, use the name from the kind table.
QString ScanPageTitle(const TScanPrintPage &Page)
{
    switch (Page.Kind) {
    case pkFundus: return TranslateText(QStringLiteral("Fundus Image"));
    case pkFundusPlots: return TranslateText(QStringLiteral("Fundus / Result plots"));
    case pkStimulus: return TranslateText(QStringLiteral("Stimulus layout"));
    case pkComment: return QString();
    default: break;
    }
    QString title;
    const int kind = Page.Data.GetAnalyseKind();
    switch (kind) {
    case 0: title = QStringLiteral("Amplitudes P1"); break;
    case 1: title = QStringLiteral("Amplitudes N1"); break;
    case 2: title = QStringLiteral("Amplitudes N2"); break;
    case 3: title = QStringLiteral("Peak Times N1"); break;
    case 4: title = QStringLiteral("Peak Times P1"); break;
    case 5: title = QStringLiteral("Peak Times N2"); break;
    case 6: title = QStringLiteral("Scalar Products"); break;
    case 7: title = QStringLiteral("Fourier Analysis 1st Harmonic"); break;
    case 10: title = QStringLiteral("Fourier Analysis 2nd Harmonic"); break;
    default: title = AnalysisKindName(kind); break;
    }
    title = TranslateText(title);
    // Only the maps name the normal mode, since the same analysis looks different in each.
    if (Page.Kind == pk2D || Page.Kind == pk3D) {
        const TfmAnalysis &form = Page.Form;
        if (form.miLimitCheck->isChecked()) title += TranslateText(QStringLiteral(" (Limit Check With Normal DB)"));
        if (form.miDiffNormal->isChecked()) title += TranslateText(QStringLiteral(" (Difference Result / Normal DB)"));
        if (form.miNormalOnly->isChecked()) title += TranslateText(QStringLiteral(" (Normal DB)"));
    }
    return title;
}

void DrawScanPage(uint8_t Kind, const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                  const QRect &Rect)
{
    // A nested call returns before any scope is created, so it cannot clear the flag of the page
    // being drawn.
    TfmAnalysis *form = AnalysisForm();
    // Without a window holding a record there is nothing to read the page from.
    if (g_drawing || !form || form->Data().Empty) return;
    // Created first and so destroyed last: the flag falls only after the canvas is restored and
    // the options file closed.
    const TDrawingScope drawing;
    // Read-only where the program folder cannot be written, so the options still read.
    const std::unique_ptr<TExtInifile> userIni = OpenExtIniFile(ProgramDir() + QStringLiteral("/userprint.ini"), 0);
    TOstrelLogo logo;
    Canvas.save();
    // Restores the painter also when a panel throws, so the caller's next page starts with the
    // settings it had.
    struct TRestore
    {
        QPainter &Canvas;
        ~TRestore() { Canvas.restore(); }
    } restore{Canvas};

    TScanPrintPage page(Rect, Canvas, *form, form->Data(), *userIni, logo);
    page.Channel = Channel;
    page.PixelsPerCm = PixelsPerCm;
    page.Colored = Colored;
    page.Style = Style;
    // A user page starts as kind 0; DrawView then sets the kind of each view.
    page.Kind = Style.isEmpty() ? Kind : 0;
    page.PrintFont = PrintArial(page.Page.FontHeight(0.0175), false);
    // Keeps the header's size of 0.0175, while PrintFont shrinks to 0.012 for the body once the
    // header is printed.
    page.SpareFont = page.PrintFont;
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setFont(page.PrintFont);

    PrintScanHeader(page);
    SetFontCellHeight(page.PrintFont, page.Page.FontHeight(0.012));
    // Starts from the font the header left on the canvas and changes only its height.
    QFont canvasFont = Canvas.font();
    SetFontCellHeight(canvasFont, page.Page.FontHeight(0.012));
    Canvas.setFont(canvasFont);

    if (Style.isEmpty())
        DrawStandardPage(page);
    else
        DrawUserPage(page);
    DrawFooter(page);
}

void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored, const QRect &Rect)
{
    DrawScanPage(Kind, QString(), Channel, Canvas, PixelsPerCm, Colored, Rect);
}

void PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                       const QRect &Rect)
{
    DrawScanPage(0, Style, Channel, Canvas, PixelsPerCm, Colored, Rect);
}

void TScanPrintout::PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                                  const QRect &Rect)
{
    // The namespace is needed: the bare name would find this method first, and it would call
    // itself without end.
    mfwindows::PrintScanPage(Kind, Channel, Canvas, PixelsPerCm, Colored, Rect);
}

void TScanPrintout::PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm,
                                      bool Colored, const QRect &Rect)
{
    mfwindows::PrintScanUserPage(Style, Channel, Canvas, PixelsPerCm, Colored, Rect);
}

} // namespace mfwindows
