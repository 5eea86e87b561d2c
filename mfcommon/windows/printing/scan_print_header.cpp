/*
 * Draws the block at the top of a printed page in three passes over one canvas: the frame, the
 * name and logo box at the left, then five columns of label and value cells. Positions are
 * fractions of the page that the page model turns into pixels. The record, the analysis window's
 * labels and the ini supply the texts, and a small column helper places each one in a numbered row
 * and shrinks its font where needed. The passes share the canvas's brush, pen and font, so each
 * sets what it needs before drawing.
 */
#include "mfcommon/windows/printing/scan_print_header.h"

#include "common/config/general_data.h"
#include "common/controls/ostrel_logo.h"
#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/acquisition/core/stim_block_fields.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/printing/core/print_header_rules.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace mfwindows {

namespace {

// Fractions of the page height. Row 5, the sixth, runs from 0.115 + 5 * 0.0175 = 0.2025 to 0.22,
// just above the frame's bottom at 0.23; a seventh row would cross it.
constexpr double kFirstRow = 0.115;
constexpr double kRowHeight = 0.0175;

// One column of label and value cells.
struct TColumn
{
    // Edges as fractions of the page width: the label fills LabelX1 to LabelX2 and the value
    // LabelX2 to ValueX2. Each column below starts where the one before it ends, so moving an edge
    // means changing both neighbours.
    double LabelX1, LabelX2, ValueX2;
};
constexpr TColumn kPatient{0.104, 0.184, 0.284};
constexpr TColumn kExamination{0.284, 0.334, 0.454};
constexpr TColumn kStimulus{0.454, 0.524, 0.624};
constexpr TColumn kRecording{0.624, 0.694, 0.794};
constexpr TColumn kAnalysis{0.794, 0.864, 0.998};

// One line of a column. Its place in the list is its row number, so a blank entry is what keeps a
// gap. Emphasised affects the value only.
struct TRow
{
    QString Label;
    QString Value;
    bool Emphasised = false;
};

// Copies the canvas font when constructed, so the column font must be set on the canvas first.
// Each cell starts again from that copy, which keeps a font shrunk for one long text from carrying
// over to the next.
class THeaderColumns
{
public:
    explicit THeaderColumns(TScanPrintPage &Page) : m_page(Page), m_font(Page.Canvas.font()) {}

    QRect Cell(double X1, double X2, int Row) const
    {
        return m_page.Page.PageRect(X1, kFirstRow + kRowHeight * Row, X2, kFirstRow + kRowHeight * (Row + 1));
    }
    void Text(double X1, double X2, int Row, const QString &Text, bool Emphasised, bool Label = false)
    {
        QFont font = m_font;
        font.setBold(Emphasised);
        font.setUnderline(Emphasised);
        QRect cell = Cell(X1, X2, Row);
        // A label's cell ends a pixel before its value's.
        if (Label) cell.setRight(cell.right() - 1);
        // A text wider than its cell gets a smaller font instead of losing its end.
        const double width = QFontMetricsF(font, m_page.Canvas.device()).horizontalAdvance(Text);
        // The 0.98 leaves a little slack for rounding. A text 200 pixels wide in a 100 pixel cell
        // gives 0.49, so a 20 pixel font becomes int(9.8) = 9. The width check keeps the factor
        // from reaching zero or below.
        if (width > cell.width() && cell.width() > 0) {
            const double factor = 0.98 * cell.width() / width;
            // Qt reports a pixel size of -1 for a font set in points, which is then scaled by its
            // point size. A pixel size must stay at least 1, since Qt refuses zero.
            if (font.pixelSize() > 0)
                font.setPixelSize(std::max(1, int(font.pixelSize() * factor)));
            else
                font.setPointSizeF(font.pointSizeF() * factor);
        }
        m_page.Canvas.setFont(font);
        PrintTextCell(m_page.Canvas, cell, Text);
    }
    // Labels go through translation and values are printed as given. An empty label skips the
    // translation, but its cell is still drawn.
    void Column(const TColumn &Column, const std::vector<TRow> &Rows)
    {
        for (size_t i = 0; i < Rows.size(); ++i) {
            const TRow &r = Rows[i];
            Text(Column.LabelX1, Column.LabelX2, int(i), r.Label.isEmpty() ? QString() : TranslateText(r.Label), false,
                 true);
            Text(Column.LabelX2, Column.ValueX2, int(i), r.Value, r.Emphasised);
        }
    }

private:
    TScanPrintPage &m_page;
    QFont m_font;
};

// The four version numbers joined by dots, or an empty text when the version information cannot be
// read.
QString VersionText()
{
    TFixedFileInfo info;
    if (!GetFixedFileInfo(info)) return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(info.Major).arg(info.Minor).arg(info.Release).arg(info.Build);
}

void DrawFrame(TScanPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    const TPageModel &p = Page.Page;
    canvas.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A GDI line leaves out its end point.
    canvas.drawLine(p.X(0.5), p.Y(0.0), p.X(0.5), p.Y(0.03) - 1);
    // The outer frame has to come first: the rectangles are filled white, so drawn later it would
    // wipe out the title band and the left box inside it.
    for (const QRect &r :
         {p.PageRect(0.0, 0.05, 1.0, 0.23), p.PageRect(0.0, 0.05, 1.0, 0.11), p.PageRect(0.0, 0.11, 0.094, 0.23)})
        canvas.drawRect(TPageModel::GdiOutline(r));
}

void DrawMark(TScanPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    const TPageModel &p = Page.Page;
    TScanData &d = Page.Data;
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);

    canvas.setFont(PrintArial(p.FontHeight(0.035), true));
    PrintTextCentred(canvas, p.X(0.5), p.Y(0.052), d.Clinic);
    canvas.setFont(PrintArial(p.FontHeight(0.0175), true));
    PrintTextCentred(canvas, p.X(0.5), p.Y(0.087), MemoOnOneLine(d.Address));

    // Both halves of the name meet at 0.047, the middle of the 0.094 wide left box: the upright
    // one ends there and the italic one starts there.
    canvas.setFont(PrintArial(p.FontHeight(0.03), true));
    PrintTextRight(canvas, p.X(0.047), p.Y(0.112), QStringLiteral("SIRO"));
    canvas.setFont(PrintArial(p.FontHeight(0.03), true, true));
    PrintTextOut(canvas, p.X(0.047), p.Y(0.112), QStringLiteral("scan"));

    canvas.setFont(PrintArial(p.FontHeight(0.018), true, true));
    // Only this one bit of the mode code decides the caption; a code of 0x0006 has it set and
    // prints the VEP text.
    const bool vep = (d.RawData().GetModeCode() & 0x0002) != 0;
    PrintTextCentred(canvas, p.X(0.047), p.Y(0.136),
                     vep ? QStringLiteral("Multifocal VEP") : QStringLiteral("Multifocal ERG"));

    canvas.setFont(PrintArial(p.FontHeight(0.008), true));
    PrintTextRight(canvas, p.X(0.092), p.Y(0.113), VersionText());

    TOstrelLogo &logo = Page.Logo;
    logo.SetLogoOnly(false);
    const int width = logo.HeightForWidth(p.FontHeight(0.05));
    const int right = p.X(0.0445);
    logo.DrawLogo(canvas, QRect(right - width, p.Y(0.175), width, logo.HeightForWidth(width)), Page.Colored);
    // The logo object belongs to the page and is shared with the map panels, which draw it without
    // setting this switch themselves.
    logo.SetLogoOnly(true);
}

void DrawColumns(TScanPrintPage &Page)
{
    QPainter &canvas = Page.Canvas;
    TScanData &d = Page.Data;
    TScanRawData &raw = d.RawData();
    TfmAnalysis &form = Page.Form;
    const int channel = Page.Channel;
    const TAmplChanRec &chan = raw.GetChannelRecord(channel);

    // DrawMark leaves the canvas without a brush, while the cells are filled with the current one,
    // so white is set again here.
    canvas.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    canvas.setPen(Qt::black);
    canvas.setFont(PrintArial(Page.Page.FontHeight(0.0175), false));
    THeaderColumns columns(Page);

    columns.Column(kPatient, {{QStringLiteral("Name:"), d.Patient.Name, true},
                              {QStringLiteral("First Name:"), d.Patient.CName, true},
                              {QStringLiteral("Date of Birth:"), DateToStr(d.Patient.BDate)},
                              {QStringLiteral("ID:"), d.Patient.PatKey},
                              {QStringLiteral("Sum Resp.(P1):"), TextAfterColon(form.stSum->text())},
                              {QStringLiteral("Pat. memo:"), QString()}});
    // The memo gets a cell of its own, 0.68 of the page wide, so its font shrinks much later than
    // it would in the patient value cell.
    columns.Text(kPatient.LabelX2, kAnalysis.LabelX2, 5, MemoOnOneLine(d.Patient.Notice), false);

    // The empty third entry holds row 2 free and keeps the comment and operator on rows 3 and 4.
    columns.Column(kExamination, {{QStringLiteral("Date:"), DateTimeToStr(d.CreationDate), true},
                                  {QStringLiteral("Channel:"), chan.Name},
                                  {},
                                  {QStringLiteral("Comment:"), d.Comment},
                                  {QStringLiteral("Operator:"), d.Operator}});

    TStimulusColumnIn in;
    in.ModeCode = raw.GetModeCode();
    in.Device = raw.StimBlock.Device();
    in.Segments = raw.GetSegmentCount();
    in.ViewAngle = raw.StimBlock.ViewAngle();
    in.Distortion = raw.StimBlock.Distortion();
    in.Pattern = StimPattern(raw.StimBlock);
    in.PatternPercent = StimCombGap(raw.StimBlock);
    in.FixSegment = raw.Fixation.FixPos;
    in.FixType = raw.Fixation.FixType;
    in.StimColors = raw.GetStimColorsText();
    const TStimulusColumn stim = PrintStimulusColumn(in);
    std::vector<TRow> stimRows;
    // Reads entries 0 to 5 of both lists and emphasises the first two values.
    for (int i = 0; i < 6; ++i)
        stimRows.push_back({stim.Labels[i], stim.Values[i], i < 2});
    columns.Column(kStimulus, stimRows);

    // The stored electrode number picks the ini key: 3 reads Type3, and a missing key gives Other.
    const QString electrode = GeneralData().ProgIni->ReadString(
        QStringLiteral("Electrodes"), QStringLiteral("Type") + QString::number(raw.Electrode), QStringLiteral("Other"));
    const double period = raw.GetSamplePeriod();
    // A negative artifact level or a period not above zero leaves just the unit, which also avoids
    // dividing by zero. A period of 0.002 s prints as 500Hz.
    columns.Column(
        kRecording,
        {{QStringLiteral("Electrodes:"), electrode},
         {QStringLiteral("Ampl.Range:"), QStringLiteral("±") + FloatToSIText(3, chan.VMax) + QStringLiteral("V")},
         {QStringLiteral("Cut Offs:"), PrintCutOffsText(chan.FLow, chan.FHigh)},
         {QStringLiteral("Artifact Level:"),
          (raw.ArtifactLvl < 0 ? QString() : QString::number(raw.ArtifactLvl)) + QStringLiteral("%")},
         {QStringLiteral("Sampled:"),
          (period > 0 ? QString::number(Round(1 / period)) : QString()) + QStringLiteral("Hz")}});

    // The response row is filled only when the record has more than one data source; otherwise it
    // stays blank so the rows below keep their places. An index outside the list prints no name.
    const QStringList &sources = d.GetDataSources();
    const bool responses = sources.size() > 1;
    const int source = d.GetDataSource();
    columns.Column(
        kAnalysis,
        {{QStringLiteral("Operat. Mode:"), ModeGen().ModeCodeToText(raw.GetModeCode(), raw.GetModeRecord().Name), true},
         {responses ? QStringLiteral("Response:") : QString(),
          responses && source >= 0 && source < sources.size() ? sources[source] : QString(), true},
         {QStringLiteral("Correlated:"), QString::number(Round(raw.GetCTime() * 1000)) + QStringLiteral("ms"), true},
         {QStringLiteral("Averages:"), QString::number(raw.CountValidTakes()), true},
         {QStringLiteral("Filter:"), d.GetProcessingText(channel)},
         {QStringLiteral("Result view:"), TextAfterColonBlank(form.lbResView->text())}});
}

} // namespace

// The frame must be drawn first, because its white fill would cover the texts of the other two
// passes. The canvas state is not restored, so whatever draws next has to set its own font, pen
// and brush.
void PrintScanHeader(TScanPrintPage &Page)
{
    DrawFrame(Page);
    DrawMark(Page);
    DrawColumns(Page);
}

} // namespace mfwindows
