// The frame every page shares: the header block with its data grid and stimulus rows, the
// product mark and logo, the title and the channel footer.

#include "common/config/general_data.h"
#include "common/controls/ostrel_logo.h"
#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/windows/acquisition/core/stim_block_fields.h"
#include "mfcommon/windows/printing/core/print_header_rules.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "perimetry/print/core/print_layout.h"
#include "perimetry/print/print_page.h"
#include "perimetry/record/scan_data.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "records/print/font_cell_height.h"

#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace perimetry {

using mfwindows::PrintTextCell;
using mfwindows::PrintTextCentred;
using mfwindows::PrintTextOut;
using mfwindows::PrintTextRight;

namespace {

// The grid's first row starts just under the frame's inner line at 0.11, and row n spans 0.115 +
// 0.0175 n to 0.115 + 0.0175 (n + 1). The last row in use, 5, therefore covers 0.2025 to 0.22 and
// still ends above the frame's lower edge at 0.23. A seventh row would cross that edge.
constexpr double kFirstRow = 0.115;
constexpr double kRowHeight = 0.0175;

struct TCell
{
    QString Text;
    bool Emphasised = false;
};

// Writes text into the rows of the header block, given the left and right edge of a column as
// shares of the page width. It keeps a reference to the page, so it must not outlive it. It sets
// the canvas font for each text but leaves pen and brush to the caller.
class TGrid
{
public:
    explicit TGrid(TPrintPage &Page) : m_page(Page), m_font(PageArial(Page.ry(0.0175), false)) {}

    // Emphasised means bold and underlined, while Bold alone gives bold without the line. The font
    // is a copy of m_font, so shrinking one text leaves the next one at full size.
    void Text(double X1, double X2, int Row, const QString &Text, bool Emphasised, bool Bold = false,
              bool Label = false)
    {
        QFont font = m_font;
        font.setBold(Emphasised || Bold);
        font.setUnderline(Emphasised);
        QRect cell = m_page.Page.PageRect(X1, kFirstRow + kRowHeight * Row, X2, kFirstRow + kRowHeight * (Row + 1));
        // A label ends a pixel before its value begins.
        if (Label) cell.setRight(cell.right() - 1);
        // A text wider than its cell gets a smaller font instead of losing its end or running
        // into the next column.
        const double width = QFontMetricsF(font, m_page.Canvas.device()).horizontalAdvance(Text);
        // The factor leaves 3% of the cell free: a text 150 pixels wide in a cell of 100 gets 0.97
        // * 100 / 150 = 0.647, so a 20 pixel font becomes 12. The check on the cell width keeps an
        // empty cell from giving a factor of zero or less.
        if (width > cell.width() && cell.width() > 0) {
            const double factor = 0.97 * cell.width() / width;
            // Qt reports a pixel size of -1 for a font that was set in points, so such a font is
            // scaled by its point size instead. The lower bound of 1 is there because Qt does not
            // accept a pixel size of 0.
            if (font.pixelSize() > 0)
                font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
            else
                font.setPointSizeF(font.pointSizeF() * factor);
        }
        m_page.Canvas.setFont(font);
        PrintTextCell(m_page.Canvas, cell, Text);
    }
    // The position in the list is the row, and the default of -1 matches no row, so nothing is
    // emphasised. Labels are translated here, which is why callers pass the English text.
    void Labels(double X1, double X2, const std::vector<QString> &Labels, int Emphasised = -1)
    {
        for (size_t i = 0; i < Labels.size(); ++i)
            Text(X1, X2, int(i), TranslateText(Labels[i]), int(i) == Emphasised, false, true);
    }
    // Values are printed untranslated. A row without a value still needs an empty cell, or the
    // values after it would slip up beside the wrong labels.
    void Values(double X1, double X2, const std::vector<TCell> &Cells)
    {
        for (size_t i = 0; i < Cells.size(); ++i)
            Text(X1, X2, int(i), Cells[i].Text, Cells[i].Emphasised);
    }

private:
    TPrintPage &m_page;
    QFont m_font;
};

// The outline is filled with white, so this has to run before anything is drawn inside the block.
void DrawFrame(TPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    const mfwindows::TPageModel &p = Page.Page;
    canvas.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The added 1 keeps the lines at least a pixel wide where the share of the page height rounds
    // to zero.
    canvas.setPen(QPen(Qt::black, Page.ry(0.002) + 1, Qt::SolidLine));
    canvas.drawRect(mfwindows::TPageModel::GdiOutline(p.PageRect(0, 0.05, 1, 0.23)));
    canvas.drawLine(p.X(0), p.Y(0.11), p.X(1), p.Y(0.11));
    // Separates the mark on the left from the grid, and stops just short of the lower edge at
    // 0.23.
    canvas.drawLine(p.X(0.094), p.Y(0.11), p.X(0.094), p.Y(0.228) - 1);
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
}

void DrawMark(TPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    const mfwindows::TPageModel &p = Page.Page;
    TScanData &d = Page.Data;
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    canvas.setFont(PageArial(Page.ry(0.035), true));
    PrintTextCentred(canvas, p.X(0.5), p.Y(0.052), d.Clinic);
    canvas.setFont(PageArial(Page.ry(0.0175), true));
    PrintTextCentred(canvas, p.X(0.5), p.Y(0.087), mfwindows::MemoOnOneLine(d.Address));

    canvas.setFont(PageArial(Page.ry(0.03), true));
    // Both halves of the mark are placed at x 0.047: the upright one is right-aligned there and
    // the italic one starts there, so they join whatever their widths are.
    PrintTextRight(canvas, p.X(0.047), p.Y(0.112), QStringLiteral("SIRO"));
    canvas.setFont(PageArial(Page.ry(0.03), true, true));
    PrintTextOut(canvas, p.X(0.047), p.Y(0.112), QStringLiteral("scan"));
    canvas.setFont(PageArial(Page.ry(0.018), true));
    PrintTextCentred(canvas, p.X(0.047), p.Y(0.136), QStringLiteral("mf Perimetry"));
    canvas.setFont(PageArial(Page.ry(0.008), true));
    PrintTextRight(canvas, p.X(0.092), p.Y(0.113), GetShortVersion());

    const int height = Page.ry(0.05);
    // With partner branding the function ends in this branch even when there is no picture, so the
    // own logo is never drawn in its place.
    if (Page.Oem()) {
        // The partner's picture, its aspect kept, centred under the mark.
        const QLabel *oem = Page.Controls.imgOEMLogo;
        const QPixmap picture = oem ? oem->pixmap() : QPixmap();
        if (!picture.isNull() && picture.height() > 0) {
            // The height is fixed and the width follows: a picture of 300 by 100 at a height of 50
            // becomes 150 wide and starts 75 pixels left of the centre.
            const int width = int(Round(double(picture.width()) * height / picture.height()));
            canvas.drawPixmap(QRect(p.X(0.047) - width / 2, p.Y(0.175), width, height), picture);
        }
        return;
    }
    TOstrelLogo &logo = Page.Logo;
    // The logo object belongs to the caller and is shared, so the flag is switched before
    // measuring and drawing and set to true afterwards, whatever it was before.
    logo.SetLogoOnly(false);
    const int width = logo.WidthForHeight(height);
    logo.DrawLogo(canvas, QRect(p.X(0.0445) - width, p.Y(0.175), width, height), Page.Colored);
    logo.SetLogoOnly(true);
}

void DrawGrid(TPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    TScanData &d = Page.Data;
    TScanRawData &raw = d.RawData();
    const TAmplChanRec &chan = raw.GetChannelRecord(Page.Channel);
    canvas.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    canvas.setPen(Qt::black);
    TGrid grid(Page);

    grid.Labels(0.104, 0.174,
                {QStringLiteral("Name:"), QStringLiteral("First Name:"), QStringLiteral("Date of Birth:"),
                 QStringLiteral("ID:"), QStringLiteral("Sum Resp.(P1):"), QStringLiteral("Diagnosis:")},
                5);
    const QLabel *sum = Page.Controls.stSum;
    // A birth date of 1 or less counts as not entered and leaves its row empty. The sum is taken
    // from the text of the window's label, so it prints what is shown there, or nothing without
    // that label.
    grid.Values(0.174, 0.274,
                {{d.Patient.Name, true},
                 {d.Patient.CName, true},
                 {d.Patient.BDate > 1 ? DateToStr(d.Patient.BDate) : QString()},
                 {d.Patient.PatKey},
                 {sum ? sum->text() : QString()}});
    // Row 5 is used by the first pair alone, so the notice may run across the other columns up to
    // 0.854.
    grid.Text(0.174, 0.854, 5, mfwindows::MemoOnOneLine(d.Patient.Notice), false, true);

    grid.Labels(0.274, 0.324,
                {QStringLiteral("Date:"), QStringLiteral("Channel:"), QStringLiteral("Result:"),
                 QStringLiteral("Comment:"), QStringLiteral("Operator:")});
    grid.Values(0.324, 0.444,
                {{DateTimeToStr(d.CreationDate), true},
                 {chan.Name},
                 {mfwindows::MemoOnOneLine(d.Diagnosis)},
                 {mfwindows::MemoOnOneLine(d.Comment)},
                 {d.Operator}});

    TStimulusIn in;
    in.ModeCode = raw.GetModeCode();
    in.Device = raw.StimBlock.Device();
    in.Segments = raw.GetSegmentCount();
    in.ViewAngle = raw.StimBlock.ViewAngle();
    in.Distortion = raw.StimBlock.Distortion();
    in.Pattern1 = mfwindows::StimPattern(raw.StimBlock);
    in.Pattern2 = mfwindows::StimCombGap(raw.StimBlock);
    in.FixSegment = raw.Fixation.FixPos;
    in.FixType = raw.Fixation.FixType;
    // Turns the raw stimulus settings into the five value texts of this column, and its Pattern
    // flag picks the label of the fourth row.
    const TStimulusRows stim = StimulusRows(in);
    grid.Labels(0.444, 0.514,
                {QStringLiteral("Device:"), QStringLiteral("Resolution:"), QStringLiteral("View Angle:"),
                 stim.Pattern ? QStringLiteral("Dist/Patt:") : QStringLiteral("Distortion:"),
                 QStringLiteral("Fixation:")});
    grid.Values(0.514, 0.614,
                {{stim.Values[0], true}, {stim.Values[1], true}, {stim.Values[2]}, {stim.Values[3]}, {stim.Values[4]}});

    // The name is looked up by number, so electrode 2 reads the key Type2. A missing key or a
    // missing ini file both give "Other".
    const QString electrode =
        GeneralData().ProgIni
            ? GeneralData().ProgIni->ReadString(QStringLiteral("Electrodes"),
                                                QStringLiteral("Type") + QString::number(raw.Electrode),
                                                QStringLiteral("Other"))
            : QStringLiteral("Other");
    const double period = raw.GetSamplePeriod();
    grid.Labels(0.614, 0.684,
                {QStringLiteral("Electrodes:"), QStringLiteral("Ampl.Range:"), QStringLiteral("Cut Offs:"),
                 QStringLiteral("Artifact Level:"), QStringLiteral("Sampled:")});
    // A negative artifact level leaves its row empty, while 0 prints as 0%. The sample rate is the
    // inverse of the period in seconds, so 0.001 gives 1000Hz, and a period of zero prints 0Hz
    // instead of dividing by it.
    grid.Values(0.684, 0.784,
                {{electrode},
                 {QStringLiteral("\u00b1") + FloatToSIText(3, chan.VMax) + QStringLiteral("V")},
                 {FloatToFixedStr(3, chan.FLow) + QStringLiteral("Hz - ") + FloatToFixedStr(3, chan.FHigh) +
                  QStringLiteral("Hz")},
                 {raw.ArtifactLvl < 0 ? QString() : QString::number(raw.ArtifactLvl) + QStringLiteral("%")},
                 {(period > 0 ? QString::number(Round(1 / period)) : QStringLiteral("0")) + QStringLiteral("Hz")}});

    const QStringList &sources = d.GetDataSources();
    const int source = d.GetDataSource();
    grid.Labels(0.784, 0.854,
                {QStringLiteral("Operat. Mode:"), QStringLiteral("Test Type:"), QStringLiteral("Correlated:"),
                 QStringLiteral("Averages:"), QStringLiteral("Filter:")});
    // A data source index outside the list prints an empty test type. The correlated time is held
    // in seconds and rounded to whole milliseconds, so 0.0167 prints as 17ms.
    grid.Values(0.854, 0.998,
                {{ModeGen().ModeCodeToText(raw.GetModeCode(), raw.GetModeRecord().Name), true},
                 {source >= 0 && source < sources.size() ? sources[source] : QString(), true},
                 {QString::number(Round(raw.GetCTime() * 1000)) + QStringLiteral("ms"), true},
                 {QString::number(raw.AverageCnt), true},
                 {Page.Source.PrintProcessingText(Page.Channel)}});
}

} // namespace

// Data refers to what Source returns, so the source, the canvas and the logo must outlive the
// page. Controls is a copy of the set of widget pointers taken here, but texts and check marks are
// read through them when drawing.
TPrintPage::TPrintPage(const QRect &Rect, QPainter &Canvas, TScanPrintSource &Source, TOstrelLogo &Logo)
    : Page(Rect), Canvas(Canvas), Source(Source), Data(Source.PrintData()), Controls(Source.PrintControls()), Logo(Logo)
{
}

int TPrintPage::rx(double F) const
{
    return int(Round(Page.W() * F));
}

int TPrintPage::ry(double F) const
{
    return Page.FontHeight(F);
}

QFont PageArial(int Height, bool Bold, bool Italic, bool Underline)
{
    return mfwindows::PrintArial(Height, Bold, Italic, Underline);
}

QRect SubBox(const QRect &Box, double X, double Y, double W, double H)
{
    return mfwindows::TPageModel::SubRect(Box, X, Y, W, H);
}

// The frame comes first because its white fill would cover the mark and the grid.
void PrintHeader(TPrintPage &Page)
{
    DrawFrame(Page);
    DrawMark(Page);
    DrawGrid(Page);
}

void PrintFooter(TPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    canvas.setFont(PageArial(2 * Page.ry(0.0175), true));
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    PrintTextOut(canvas, Page.Page.X(0.05), Page.Page.Y(0.95), Page.Data.RawData().GetChannelRecord(Page.Channel).Name);
}

// Only returns the text; the caller has to store it in Page.Title for PrintTitle to draw it. A
// kind without a title of its own falls back to its name in kKinds, provided the number is within
// that table.
QString StandardTitle(TPrintPage &Page)
{
    const int kind = Page.Data.GetAnalyseKind();
    QString title = KindTitle(kind);
    if (title.isEmpty() && kind >= 0 && kind < kKindCount) title = QString::fromUtf8(kKinds[size_t(kind)].Name);
    title = TranslateText(title);
    const TPrintControls &c = Page.Controls;
    // A missing menu item counts as not checked.
    const auto checked = [](const QAction *Item) { return Item && Item->isChecked(); };
    if (Page.Kind == pk2D) {
        const char *suffixes[] = {" (Relative To Internal Normal)", " (Limit Check With Normal DB)",
                                  " (Difference Result / Normal DB)", " (Normal DB)"};
        // The absolute view, reference 0, adds nothing, and reference r takes suffix r - 1, so 2
        // gives the limit check. The loop does not stop at the first hit: each checked item
        // appends its suffix.
        for (int r = prRelToNorm; r <= prNormalOnly; ++r)
            if (checked(c.References[size_t(r)])) title += TranslateText(QString::fromLatin1(suffixes[r - 1]));
    } else if (Page.Kind == pkPlots && checked(c.miPlotsRel))
        title += TranslateText(QStringLiteral(" (Relative To Internal Normal)"));
    return title;
}

// Draws Page.Title just below the header frame, which ends at 0.23, so the title must be set
// before the call.
void PrintTitle(TPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    canvas.setFont(PageArial(2 * Page.ry(0.0175), true));
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    PrintTextCentred(canvas, Page.Page.X(0.5), Page.Page.Y(0.24), Page.Title);
}

} // namespace perimetry
