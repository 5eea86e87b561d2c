// The Analysis page's tables: the value and normal tables, the group values, the short table
// under the curves, the control, comment and patient-parameter grids, and the result text.

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/analysis_tables.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/port/port_form.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Index of the Invert entry in lbFilters. CreateAnalysisTables adds seven entries, indices 0 to 6,
// so SelectTableRows checks item 7 for null before it writes the text.
constexpr int kInvertItem = 7;
// Drops the top bit of a parameter's mode byte before it is judged. What remains decides the row:
// 0 leaves it out, 1 shows it read-only, anything higher makes its value editable.
constexpr uint8_t kModeMask = 0x7F;
constexpr uint8_t kModeReadOnly = 1;

// Each fill asks this again instead of keeping a copy here, so the tables follow the setting at
// their next fill.
bool NormalsOn()
{
    return ProgBool(QStringLiteral("Controls"), QStringLiteral("ShowNormalTab"), false);
}

// Takes column before row, the reverse of QTableWidget::item. A null grid or a cell without an
// item reads as empty text, so callers can copy cells without checking.
QString Cell(const QTableWidget *Grid, int Col, int Row)
{
    const QTableWidgetItem *item = Grid ? Grid->item(Row, Col) : nullptr;
    return item ? item->text() : QString();
}

// Also column before row. Setting the text and the flags can each emit cellChanged, so callers
// that fill a grid with a connected handler block its signals first.
void SetCell(QTableWidget *Grid, int Col, int Row, const QString &Text, bool Editable = false)
{
    // A cell outside the grid is silently skipped, so the row and column counts must be set before
    // the cells are written.
    if (Row < 0 || Col < 0 || Row >= Grid->rowCount() || Col >= Grid->columnCount()) return;
    QTableWidgetItem *item = Grid->item(Row, Col);
    if (!item) {
        item = new QTableWidgetItem;
        Grid->setItem(Row, Col, item);
    }
    item->setText(Text);
    // The flags are written on each call, so a cell turns read-only again unless the caller passes
    // Editable, whatever edit triggers the grid has.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
}

// Empties the grid's cells and gives it this size.
void ResetGrid(QTableWidget *Grid, int Cols, int Rows)
{
    // Clearing deletes the items and also drops the selection and the current cell; whoever resets
    // a grid has to select again afterwards. One column is kept even when none is asked for.
    Grid->clearContents();
    Grid->setColumnCount(std::max(Cols, 1));
    Grid->setRowCount(std::max(Rows, 0));
}

// The width column Col needs for its widest text.
int ContentWidth(const QTableWidget *Grid, int Col)
{
    // The item view's text margin on both sides, and the grid line.
    const int padding = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 2;
    const QFontMetrics metrics(Grid->font());
    int width = 0;
    // The captions of most grids are ordinary cells in row 0, so they are measured here with the
    // values. A real header is not, which is why WidthForColumns adds it.
    for (int r = 0; r < Grid->rowCount(); ++r)
        if (const QTableWidgetItem *item = Grid->item(r, Col))
            width = std::max(width, metrics.horizontalAdvance(item->text()) + padding);
    return width;
}

// The client width shared by the columns; a column whose texts need more gets their width, the
// others share what it leaves, and the grid scrolls rather than cut a value.
void SetDefaultColumnWidths(QTableWidget *Grid)
{
    // At least one column is assumed, which keeps the division below from dividing by zero.
    const int cols = std::max(Grid->columnCount(), 1);
    QHeaderView *header = Grid->horizontalHeader();
    const int room = Grid->viewport()->width() - 3;
    std::vector<int> need(size_t(cols), 0);
    for (int c = 0; c < Grid->columnCount(); ++c)
        need[size_t(c)] = ContentWidth(Grid, c);
    std::vector<bool> wide(size_t(cols), false);
    int share = std::max(room / cols, 10);
    // Repeats because each column that gets its own width shrinks the share of the rest. With room
    // 300 and needs 200, 60 and 20 the share is 100, then (300-200)/2 = 50, then (300-260)/1 = 40,
    // giving widths 200, 60 and 40. Each further pass marks at least one more column as wide, so
    // the loop ends.
    for (bool more = true; more;) {
        more = false;
        int narrow = 0, left = room;
        for (size_t c = 0; c < need.size(); ++c) {
            if (wide[c])
                left -= need[c];
            else
                ++narrow;
        }
        // The floor of 10 applies when the wide columns use up the room or no narrow column is
        // left; the total may then exceed the room and the grid scrolls.
        share = std::max(narrow > 0 ? left / narrow : 0, 10);
        for (size_t c = 0; c < need.size(); ++c)
            if (!wide[c] && need[c] > share) wide[c] = more = true;
    }
    header->setDefaultSectionSize(share);
    for (int c = 0; c < Grid->columnCount(); ++c) {
        // The larger of the two suits both kinds of column: a narrow one needs no more than the
        // share, a wide one gets its need.
        const int width = std::max(share, need[size_t(c)]);
        if (header->sectionSize(c) != width) header->resizeSection(c, width);
    }
}

// The width Grid needs to show every column at its content's width without scrolling sideways.
int WidthForColumns(const QTableWidget *Grid)
{
    const QHeaderView *header = Grid->horizontalHeader();
    // The vertical scroll bar is counted whether or not it is shown, and the 3 pixels match those
    // SetDefaultColumnWidths takes off the viewport.
    int width = 2 * Grid->frameWidth() + Grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid) + 3;
    if (!Grid->verticalHeader()->isHidden()) width += Grid->verticalHeader()->sizeHint().width();
    for (int c = 0; c < Grid->columnCount(); ++c)
        width += std::max(ContentWidth(Grid, c), header->isHidden() ? 0 : header->sectionSizeHint(c));
    return width;
}

// Selects without signals, so a selection made by the program does not run the grid's handlers. A
// row outside the grid leaves the selection alone, while the column is clamped: -1, meaning no
// current column, becomes 0.
void SelectGridCell(QTableWidget *Grid, int Row, int Col)
{
    if (Row < 0 || Row >= Grid->rowCount()) return;
    const QSignalBlocker block(Grid);
    Grid->setCurrentCell(Row, std::clamp(Col, 0, std::max(Grid->columnCount() - 1, 0)));
}
} // namespace

// Gives new grids their caption row before there is a record; FillSetupCells later resizes them to
// the group. All the grids must exist. sgGrpVals differs: its captions are in a real header, its
// rows are values only, and it stays hidden until FillValueCells finds one.
void TfmPort::SetTableHeaders()
{
    const QSignalBlocker data(sgData);
    const auto headers = [](QTableWidget *Grid, const QStringList &Texts) {
        const QSignalBlocker block(Grid);
        Grid->setColumnCount(int(Texts.size()));
        // Rows already there are kept; an empty grid gets the one row its captions need.
        Grid->setRowCount(std::max(Grid->rowCount(), 1));
        for (int c = 0; c < Texts.size(); ++c)
            SetCell(Grid, c, 0, TranslateText(Texts.at(c)));
    };
    headers(sgData, {QStringLiteral("Channel")});
    headers(sgShortInfo, {QStringLiteral("Channel")});
    headers(sgNormalData, {QStringLiteral("Normals")});
    headers(sgControls, {QStringLiteral("Channel"), QStringLiteral("Stimulus"), QStringLiteral("Ampl., Range, Filter"),
                         QStringLiteral("Impedance")});
    headers(sgPatParams, {QStringLiteral("Parameter"), QStringLiteral("Value")});
    headers(sgComments, {QStringLiteral("Channel"), QStringLiteral("Enter Comment")});
    sgGrpVals->setColumnCount(2);
    sgGrpVals->setHorizontalHeaderLabels({TranslateText(QStringLiteral("Group Values")), QString()});
    sgGrpVals->setRowCount(0);
    sgGrpVals->setVisible(false);
}

// Sets FTableColumns first, because FillSetupCells sizes the grids by it and FillValueCells
// indexes it later. Without a record or master step the list is empty and the grids keep only
// their first column.
void TfmPort::SetupValueTables()
{
    TPortData *record = Record();
    const TTestSet *master = record ? record->GetMasterStep() : nullptr;
    FTableColumns = master ? TableColumns(*master) : std::vector<TTableColumn>{};
    // sgData stands for all the grids EnsureAnalysisTables makes: while it is null, only the
    // result text is brought up to date here.
    if (sgData) FillSetupCells();
    {
        // Without the blocker, setPlainText would run mmDescTestResultChange and mark the record
        // modified just for being shown. Equal text is not set again, since that would lose the
        // cursor position and the undo history.
        const QSignalBlocker memo(mmDescTestResult);
        if (record && mmDescTestResult->toPlainText() != record->Diagnosis)
            mmDescTestResult->setPlainText(record->Diagnosis);
    }
    FillPatParamGrid();
}

// Lays out the grids so that row 0 holds captions and row c belongs to curve c; the value, comment
// and selection code all rely on this. Column k shows FTableColumns[k - 1], column 0 the curve's
// name.
void TfmPort::FillSetupCells()
{
    TPortData *record = Record();
    const int cols = int(FTableColumns.size()) + 1;
    const int curves = record ? record->GetGroupCurveCount() : 0;
    // The blockers stop cellChanged, but a lost focus can still call sgPatParamsExit; the flag
    // makes that and the other edit handlers ignore what happens during a fill.
    FFillingTables = true;
    const QSignalBlocker b1(sgData), b2(sgControls), b3(sgComments), b4(sgNormalData), b5(sgShortInfo);
    ResetGrid(sgData, cols, curves + 1);
    ResetGrid(sgControls, 4, curves + 1);
    ResetGrid(sgComments, 2, curves + 1);
    SetCell(sgData, 0, 0, TranslateText(QStringLiteral("Channel")));
    for (int k = 1; k < cols; ++k)
        SetCell(sgData, k, 0, FTableColumns[size_t(k - 1)].Caption);
    int header = 0;
    for (const char *text : {"Channel", "Stimulus", "Ampl., Range, Filter", "Impedance"})
        SetCell(sgControls, header++, 0, TranslateText(QLatin1String(text)));
    SetCell(sgComments, 0, 0, TranslateText(QStringLiteral("Channel")));
    SetCell(sgComments, 1, 0, TranslateText(QStringLiteral("Enter Comment")));
    for (int c = 1; c <= curves; ++c) {
        int channel = 0;
        TTestSet *step = nullptr;
        // A curve without a usable step or channel leaves its row blank but keeps it, so the later
        // rows still match their curve numbers. The range check also covers the channel - 1
        // indexes below.
        if (!record->GetCurve(c, channel, step) || !step || channel < 1 || channel > TTestSet::MaxChannels) continue;
        const QString rowHeader = CurveRowHeader(c, *step, channel);
        for (QTableWidget *grid : {sgData, sgComments, sgControls})
            SetCell(grid, 0, c, rowHeader);
        // The only cell here the operator may edit; sgCommentsSetEditText stores what is typed.
        SetCell(sgComments, 1, c, step->ChanComment[size_t(channel - 1)], true);
        SetCell(sgControls, 1, c, ControlsStimulusText(*step, channel));
        SetCell(sgControls, 2, c, ControlsAmplifierText(step->AmplChannel[size_t(channel - 1)], channel));
        SetCell(sgControls, 3, c,
                ImpedanceText(step->Impedance[size_t(channel - 1)], step->RefImp[size_t(channel - 1)]));
    }
    // The normal table and the short table take the value table's columns and headers.
    const bool perCurve = record && record->UsesChannelNormals();
    // Channel normals need a row per curve, otherwise one row serves them all. With 4 curves that
    // is 5 rows or 2, the caption row included.
    ResetGrid(sgNormalData, cols, perCurve ? curves + 1 : 2);
    SetCell(sgNormalData, 0, 0, TranslateText(QStringLiteral("Normals")));
    for (int k = 1; k < cols; ++k)
        SetCell(sgNormalData, k, 0, Cell(sgData, k, 0));
    if (perCurve)
        for (int r = 1; r <= curves; ++r)
            SetCell(sgNormalData, 0, r, Cell(sgData, 0, r));
    // A plain copy of sgData, so that grid must be filled first. FillShortCells rebuilds it later
    // with the normal row.
    ResetGrid(sgShortInfo, cols, curves + 1);
    for (int r = 0; r <= curves; ++r)
        for (int k = 0; k < cols; ++k)
            SetCell(sgShortInfo, k, r, Cell(sgData, k, r));
    FFillingTables = false;
}

// Without a current group the cells stay as they are. The value cells come first because the short
// table copies them.
void TfmPort::FillValueTables()
{
    TPortData *record = Record();
    const TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    if (!group) return;
    if (sgData) FillValueCells(*group);
    UpdateShortTable();
}

// Expects the rows and columns FillSetupCells made. Group supplies the hidden flags and the
// group-value definitions while the curves come from the record, so Group has to be the record's
// current group.
void TfmPort::FillValueCells(const TEvalGrp &Group)
{
    TPortData *record = Record();
    const TEvalGrp *group = &Group;
    const bool normalsOn = NormalsOn();
    const bool perCurve = record->UsesChannelNormals();
    FFillingTables = true;
    const QSignalBlocker b1(sgData), b2(sgNormalData), b3(sgGrpVals);
    for (int c = 1; c <= record->GetGroupCurveCount() && c < sgData->rowCount(); ++c) {
        int channel = 0;
        TTestSet *step = nullptr;
        if (!record->GetCurve(c, channel, step) || !step || channel < 1 || channel > TTestSet::MaxChannels) continue;
        // Row of the normal table. Without channel normals each curve writes row 1, so the last
        // curve handled decides its text.
        const int m = perCurve ? c : 1;
        const bool evaluated = !group->Hide[size_t(c - 1)];
        const bool sweeps = step->GetAverageCount(channel) > 0;
        for (int k = 1; k <= int(FTableColumns.size()); ++k) {
            const TTableColumn &column = FTableColumns[size_t(k - 1)];
            TNormal normal;
            // A column with a Point shows a marker's latency, otherwise one of the step's values.
            // Both numbers count from 1: Point 2 reads Markers[channel - 1][1].
            if (column.Point > 0) {
                const bool has = record->GetPointNormal(column.Point, c, normal);
                SetCell(sgNormalData, k, m, PointNormalText(has && normalsOn && evaluated ? &normal : nullptr));
                const int marker = step->Markers[size_t(channel - 1)][size_t(column.Point - 1)];
                QString text;
                // Without sweeps or a set marker the text stays empty, and it is still written
                // below so that an earlier latency disappears.
                if (sweeps && marker > 0) {
                    const float latency =
                        evaluated ? MarkerLatency(marker, step->GetSampleInterval(), step->GetTimeOffset()) : 0.0f;
                    // The outside flag needs normals switched on, a curve that is not hidden and a
                    // normal that was found; a hidden curve passes 0 as its latency.
                    text = LatencyText(latency, step->PlotTime(),
                                       normalsOn && evaluated && has && LatencyOutside(latency, normal));
                }
                SetCell(sgData, k, c, text);
                continue;
            }
            const bool has = record->GetValueNormal(column.Value, c, normal);
            QString text;
            // Unlike a latency, the value of a hidden curve is left blank altogether.
            if (sweeps && evaluated) {
                const float value = step->GetValue(channel, column.Value);
                text = ValueText(value, step->Value[size_t(column.Value - 1)].Unit,
                                 normalsOn && has && ValueBelow(value, normal));
            }
            SetCell(sgData, k, c, text);
            const QString &unit = step->Value[size_t(column.Value - 1)].Unit;
            SetCell(sgNormalData, k, m, has && normalsOn && evaluated ? ValueNormalText(normal, unit) : QString());
        }
    }
    // Group values with a text.
    sgGrpVals->setRowCount(0);
    for (int n = 1; n <= TEvalGrp::MaxGroupValues; ++n) {
        const TGrpValDef &definition = group->GroupVal[size_t(n - 1)];
        if (!definition.Active) continue;
        QString text;
        record->GetGroupValueText(n, text);
        if (text.isEmpty()) continue;
        TNormal normal;
        if (!definition.Normal.isEmpty() && record->FindNormal(definition.Normal, normal))
            text += QStringLiteral(" (") + FormatRangeWithUnit(3, definition.Unit, normal.VMin, normal.VMax) +
                    QLatin1Char(')');
        const int row = sgGrpVals->rowCount();
        sgGrpVals->setRowCount(row + 1);
        SetCell(sgGrpVals, 0, row, QString::number(n) + QStringLiteral(": ") + definition.ID);
        SetCell(sgGrpVals, 1, row, text);
    }
    // Visibility and the row count have to be settled before ArrangeResultGrids, which divides the
    // height by whether group values exist.
    sgGrpVals->setVisible(sgGrpVals->rowCount() > 0);
    FFillingTables = false;
    ArrangeResultGrids();
}

// Also keeps the filter list's smoothing entry and the DSP label in step with the selected curve.
// These do not need the grids; without a selected curve they keep their last text.
void TfmPort::UpdateShortTable()
{
    TPortData *record = Record();
    if (sgData) FillShortCells();
    // The selected step's smoothing passes and its automatic filter.
    int channel = 0;
    TTestSet *step = nullptr;
    if (!record || !record->GetCurve(SelectedCurve(), channel, step) || !step) return;
    if (QListWidgetItem *smooth = lbFilters->item(0)) {
        const QString caption = SmoothFilterCaption(step->SmoothPasses);
        if (smooth->text() != caption) smooth->setText(caption);
    }
    QString dsp = TranslateText(QStringLiteral("DSP Filters"));
    if (!step->AutoDSP.isEmpty()) dsp += QStringLiteral(" (auto:") + step->AutoDSP + QLatin1Char(')');
    lbDSP->setText(dsp);
}

// Rebuilds the short table from the cells of sgData and sgNormalData, so both must be current. The
// normal row, if shown, goes between the captions and the curves.
void TfmPort::FillShortCells()
{
    TPortData *record = Record();
    const int cols = sgData->columnCount();
    const int dataRows = sgData->rowCount();
    const int selected = sgData->currentRow();
    const bool perCurve = record && record->UsesChannelNormals();
    // With channel normals the row shows those of the selected curve, so it is left out while no
    // curve row is selected. A shared normal row needs no selection.
    const bool normalRow = NormalsOn() && !(perCurve && selected < 1);
    {
        const QSignalBlocker block(sgShortInfo);
        ResetGrid(sgShortInfo, cols, dataRows + (normalRow ? 1 : 0));
        for (int k = 0; k < cols; ++k)
            SetCell(sgShortInfo, k, 0, Cell(sgData, k, 0));
        // Moves the curves below the normal row. With 3 curves sgData has 4 rows and this table 5,
        // and curve 2 is in row 3.
        const int shift = normalRow ? 1 : 0;
        if (normalRow) {
            const int source = perCurve ? selected : 1;
            SetCell(sgShortInfo, 0, 1,
                    perCurve ? QStringLiteral("Normal ") + Cell(sgData, 0, selected) : QStringLiteral("Normal"));
            for (int k = 1; k < cols; ++k)
                SetCell(sgShortInfo, k, 1, Cell(sgNormalData, k, source));
        }
        for (int r = 1; r < dataRows; ++r)
            for (int k = 0; k < cols; ++k)
                SetCell(sgShortInfo, k, r + shift, Cell(sgData, k, r));
    }
    // The table under the curves takes the room its columns need from the controls beside it.
    sgShortInfo->setMinimumWidth(std::max(kShortInfoMinWidth, WidthForColumns(sgShortInfo)));
    SetDefaultColumnWidths(sgShortInfo);
    // The reset dropped the selection, so it is put back on the same curve, one row lower when the
    // normal row is there.
    if (selected >= 1) SelectGridCell(sgShortInfo, selected + (normalRow ? 1 : 0), sgData->currentColumn());
}

// Moves the grids to the selected curve, whose number is its row. With no curve selected, c is 0
// and the caption row becomes current, which FillShortCells treats as no selection.
void TfmPort::SelectTableRows()
{
    const int c = SelectedCurve();
    if (sgData) {
        SelectGridCell(sgData, c, std::max(sgData->currentColumn(), 1));
        SelectGridCell(sgControls, c, std::max(sgControls->currentColumn(), 0));
        SelectGridCell(sgComments, c, 1);
    }
    TPortData *record = Record();
    int channel = 0;
    TTestSet *step = nullptr;
    const bool found = record && record->GetCurve(c, channel, step) && step;
    if (QListWidgetItem *invert = lbFilters->item(kInvertItem))
        invert->setText(found && step->IsChannelInverted(channel) ? QStringLiteral("Invert (x)")
                                                                  : QStringLiteral("Invert"));
    // Comes after the selection because FillShortCells reads the current row of sgData.
    UpdateShortTable();
}

// Lists the parameters whose mode shows them. Names, modes and values are parallel lists and the
// last two may be shorter: a missing mode hides the row, a missing value shows as empty.
void TfmPort::FillPatParamGrid()
{
    if (!sgPatParams) return;
    const TPortData *record = Record();
    FFillingTables = true;
    const QSignalBlocker block(sgPatParams);
    ResetGrid(sgPatParams, 2, 1);
    SetCell(sgPatParams, 0, 0, TranslateText(QStringLiteral("Parameter")));
    SetCell(sgPatParams, 1, 0, TranslateText(QStringLiteral("Value")));
    if (record)
        for (int i = 0; i < record->ParamNames.size(); ++i) {
            // For example 0x82 gives 2, an editable row, 0x81 gives 1, a read-only one, and 0x80
            // gives 0, no row.
            const uint8_t mode = i < record->ParamModes.size() ? record->ParamModes.at(i) & kModeMask : 0;
            if (mode == 0) continue;
            // Skipped parameters make the row differ from the index i, so sgPatParamsExit finds a
            // parameter by the name in column 0.
            const int row = sgPatParams->rowCount();
            sgPatParams->setRowCount(row + 1);
            SetCell(sgPatParams, 0, row, record->ParamNames.at(i));
            SetCell(sgPatParams, 1, row, i < record->ParamValues.size() ? record->ParamValues.at(i) : QString(),
                    mode > kModeReadOnly);
        }
    FFillingTables = false;
}

// Runs after each committed cell and again when the grid loses the focus. Only values that differ
// from the record are written, so the second run does not mark it modified again.
void TfmPort::sgPatParamsExit()
{
    TPortData *record = Record();
    if (!record || FFillingTables || !sgPatParams) return;
    bool changed = false;
    for (int r = 1; r < sgPatParams->rowCount(); ++r) {
        const QString name = Cell(sgPatParams, 0, r);
        const QString value = Cell(sgPatParams, 1, r);
        if (name.isEmpty() || value == record->GetPatParamValue(name)) continue;
        record->SetPatParamValue(name, value);
        changed = true;
    }
    if (changed) record->Modified = true;
}

// Accepts only the comment column below the caption row; the row is the curve number. An unchanged
// text returns early and leaves Modified alone.
void TfmPort::sgCommentsSetEditText(int Row, int Col, const QString &Value)
{
    TPortData *record = Record();
    if (!record || FFillingTables || Row < 1 || Col != 1) return;
    int channel = 0;
    TTestSet *step = nullptr;
    if (!record->GetCurve(Row, channel, step) || !step || channel < 1 || channel > TTestSet::MaxChannels) return;
    QString &comment = step->ChanComment[size_t(channel - 1)];
    if (comment == Value) return;
    comment = Value;
    record->Modified = true;
}

// Only marks the record while the operator types; the text itself is stored by DescTestExit when
// the editor loses the focus.
void TfmPort::mmDescTestResultChange()
{
    if (TPortData *record = Record(); record && !FFillingTables) record->Modified = true;
}

// Typing has set Modified by then, so an unmodified record has nothing to take over from the
// editor.
void TfmPort::DescTestExit()
{
    TPortData *record = Record();
    if (record && record->Modified) record->Diagnosis = mmDescTestResult->toPlainText();
}

void TfmPort::btnCopyClick()
{
    const TPortData *record = Record();
    const QString head =
        ProgString(QStringLiteral("Word"), QStringLiteral("ResultHeadLine"), QStringLiteral("Result:"));
    // The text comes from the record, not the editor, so typed text is included once DescTestExit
    // has stored it. Without a record only the headline and a line break are copied.
    QGuiApplication::clipboard()->setText(head + QLatin1Char('\n') + (record ? record->Diagnosis : QString()));
}

void TfmPort::ArrangeResultGrids()
{
    if (!sgData) return;
    // Group values take three tenths of the grids' height from the other two.
    const bool values = sgGrpVals->rowCount() > 0;
    // Relies on CreateAnalysisTables adding the grids' box layout to the tab first; anything
    // placed before it would make this cast wrong.
    auto *grids = static_cast<QBoxLayout *>(tsDiagData->layout()->itemAt(0)->layout());
    for (auto [grid, share] : {std::pair{sgData, values ? 4 : 1}, std::pair{sgNormalData, values ? 3 : 1},
                               std::pair{sgGrpVals, values ? 3 : 0}})
        if (grids->stretch(grids->indexOf(grid)) != share) grids->setStretchFactor(grid, share);
    // Lays the tab out at once, so the column widths below are computed from the new viewport
    // sizes instead of the old ones.
    tsDiagData->layout()->activate();
    for (QTableWidget *grid : {sgData, sgNormalData, sgGrpVals, sgShortInfo, sgControls, sgPatParams, sgComments})
        SetDefaultColumnWidths(grid);
}
