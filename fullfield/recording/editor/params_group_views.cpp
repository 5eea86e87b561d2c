// The pages "Calculated Curves", "Split Screen & Split Print" and "V/P-Diagrams" of the program
// editor's page "Analyse Groups".

#include "fullfield/recording/editor/params_form.h"

#include "common/controls/radio_group.h"
#include "common/dialogs/color_chooser.h"
#include "common/translate/translate.h"
#include "fullfield/model/dialogs/cex_hlp_form.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/curve_entries.h"
#include "fullfield/recording/core/group_page_rules.h"
#include "fullfield/recording/editor/params_cells.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

#include <optional>

namespace {
// Row r of sgCalcPlots is CalcPlots[r], with no heading row inside the grid, unlike sgSplit and
// the two diagram grids, whose row 0 holds the headings.
constexpr int kCalcRows = TEvalGrp::MaxCalcPlots;

// Writes a cell and creates its item on first use; the table then owns the item. The row and
// column must already exist, so setRowCount has to come first. A cell written once with Editable
// false stays read-only, because a later call with true does not restore its flags.
void SetCell(QTableWidget *Grid, int Row, int Col, const QString &Text, bool Editable = true)
{
    QTableWidgetItem *item = Grid->item(Row, Col);
    if (!item) {
        item = new QTableWidgetItem;
        Grid->setItem(Row, Col, item);
    }
    item->setText(Text);
    if (!Editable) item->setFlags(Qt::ItemIsEnabled);
}

QColor ToQColor(int C)
{
    // The lowest byte is red, the next green, the third blue: 0x00FF8040 gives red 0x40, green
    // 0x80 and blue 0xFF. A fourth byte is ignored.
    return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}
} // namespace

// Lists the group's curves in curve order. That order ties entries to the channel mask, so
// ShowCalcCurvesGrid and SetCalcPlotsClick have to use the same list.
QStringList TfmParams::CalcCurveEntries() const
{
    QStringList entries;
    for (int n = 1; n <= FRecord->GetGroupCurveCount(); ++n) {
        int channel = 0;
        TTestSet *step = nullptr;
        // Stopping at the first curve that is not found keeps the list free of gaps, so entry i is
        // curve i + 1.
        if (!FRecord->GetCurve(n, channel, step)) break;
        // GetCurve counts channels from 1, the array from 0.
        entries << CurveEntryText(n, step->AmplChannel[size_t(channel - 1)].Name);
    }
    return entries;
}

void TfmParams::ShowCalcCurvesGrid()
{
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    const QStringList entries = CalcCurveEntries();
    for (int r = 0; r < kCalcRows; ++r) {
        const TCalcPlotData &plot = group->CalcPlots[size_t(r)];
        // A plot without a name counts as unused: its row is blanked whatever formula or mask it
        // holds, and old text from another group does not stay behind.
        if (plot.Name.isEmpty()) {
            SetCell(sgCalcPlots, r, 1, QString());
            SetCell(sgCalcPlots, r, 2, QString());
            SetCell(sgCalcPlots, r, 3, QString());
            continue;
        }
        SetCell(sgCalcPlots, r, 1, plot.Name);
        SetCell(sgCalcPlots, r, 2, plot.Formula);
        // Entries are joined by commas here but by blanks in ceCalcPlotListSetText. Both forms
        // reach CellHoldsEntry and CellCurveMask, so a change of separator concerns those two as
        // well.
        SetCell(sgCalcPlots, r, 3, MaskCurveEntries(plot.ChanMask, entries).join(QLatin1Char(',')));
    }
    cbAllowSpecCalc->setChecked(group->SpecView);
    cbPrintSpecCalc->setChecked(group->SpecPrint);
    ceCalcPlotList->clear();
    for (const QString &entry : entries) {
        auto *item = new QListWidgetItem(entry, ceCalcPlotList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Without a check state the item would show no check box, whatever its flags say.
        item->setCheckState(Qt::Unchecked);
    }
}

// Ticks the entries named in the row's curve cell; ceCalcPlotListSetText goes the other way and
// writes the ticked entries into the cell.
void TfmParams::ceCalcPlotListSetChecks(int Row)
{
    const QString cell = CellText(sgCalcPlots, Row, 3);
    for (int i = 0; i < ceCalcPlotList->count(); ++i) {
        QListWidgetItem *item = ceCalcPlotList->item(i);
        item->setCheckState(CellHoldsEntry(cell, item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfmParams::ceCalcPlotListSetText(int Row)
{
    QString text;
    for (int i = 0; i < ceCalcPlotList->count(); ++i)
        if (ceCalcPlotList->item(i)->checkState() == Qt::Checked) text += ceCalcPlotList->item(i)->text() + u' ';
    SetCell(sgCalcPlots, Row, 3, text);
}

// Stores the whole grid in the group, has the calculated step updated and refreshes the form. The
// grid and the check list must be read before RefreshAll, which shows the stored state again.
void TfmParams::SetCalcPlotsClick()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    QStringList entries;
    // Taken from the check list as shown, so that the mask is built from the same entries the user
    // ticked.
    for (int i = 0; i < ceCalcPlotList->count(); ++i)
        entries << ceCalcPlotList->item(i)->text();
    for (int r = 0; r < kCalcRows; ++r) {
        TCalcPlotData &plot = group->CalcPlots[size_t(r)];
        plot.Name = CellText(sgCalcPlots, r, 1).trimmed();
        plot.Formula = CellText(sgCalcPlots, r, 2).trimmed();
        plot.ChanMask = CellCurveMask(CellText(sgCalcPlots, r, 3), entries);
    }
    FRecord->UpdateCalculatedStep(FRecord->CurrentGroup);
    RefreshAll();
    pcParams->setCurrentWidget(tsGrpParams);
    // A group with calculated curves shares one pretrigger, so the box is ticked and locked and
    // the current step's time goes to the group. ShowPreTrigger sets the box by the same rule.
    if (FRecord->GroupHasCalculatedCurves(FRecord->CurrentGroup)) {
        cbPreTrgAll->setChecked(true);
        cbPreTrgAll->setEnabled(false);
        // Seconds become whole milliseconds. Rounding matters: 0.02 held as a float gives
        // 19.9999996, which a plain cast would cut to 19 instead of 20.
        if (TTestSet *step = Step()) ApplyPretriggerToGroup(*step, int(Round(double(step->GetPreTrigger()) * 1000)));
    } else {
        cbPreTrgAll->setEnabled(true);
    }
}

void TfmParams::BitBtn2Click()
{
    ShowFormulaHelp();
}

void TfmParams::cbAllowSpecCalcClick()
{
    if (TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr)
        group->SpecView = cbAllowSpecCalc->isChecked();
}

void TfmParams::cbPrintSpecCalcClick()
{
    if (TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr)
        group->SpecPrint = cbPrintSpecCalc->isChecked();
}

// Fills the split table, its help text, the typical curves and the column titles from the group.
// m_filling is a counter because PaintSplitCells raises it again inside; a return between the two
// ends would leave it raised.
void TfmParams::ShowSplitGrid()
{
    ++m_filling;
    const TEvalGrp *group = FRecord->GetCurrentGroup();
    const int curves = FRecord->GetGroupCurveCount();
    sgSplit->setRowCount(curves + 1);
    sgSplit->setEnabled(curves > 0);
    SetCell(sgSplit, 0, 0, TranslateText(QStringLiteral("Row")), false);
    SetCell(sgSplit, 0, 1, TranslateText(QStringLiteral("Left Column")), false);
    SetCell(sgSplit, 0, 2, TranslateText(QStringLiteral("Right Column")), false);
    // 0 means no curve and shows as a blank cell. tsSplitExit reads a blank as 0 again, so the two
    // directions agree.
    const auto number = [](int C) { return C > 0 ? QString::number(C) : QString(); };
    for (int n = 1; n <= curves; ++n) {
        SetCell(sgSplit, n, 0, QString::number(n), false);
        SetCell(sgSplit, n, 1, number(group->SplitL[size_t(n - 1)]));
        SetCell(sgSplit, n, 2, number(group->SplitR[size_t(n - 1)]));
    }
    // The first column keeps its share of the grid, but never cuts "Row" or a row number.
    for (int c = 0; c < sgSplit->columnCount(); ++c) {
        // QTableView makes sizeHintForColumn protected; it is public in the base class, hence the
        // cast.
        const int need = static_cast<const QAbstractItemView *>(sgSplit)->sizeHintForColumn(c);
        if (sgSplit->columnWidth(c) < need) sgSplit->setColumnWidth(c, need);
    }
    QStringList help{TranslateText(QStringLiteral("Use the following numbers to fill the split table")), QString()};
    for (int n = 1; n <= curves; ++n) {
        int channel = 0;
        TTestSet *step = nullptr;
        if (!FRecord->GetCurve(n, channel, step)) break;
        // Curve 3 is listed as "03", followed by its step's names and the channel name.
        help << QString::asprintf("%02d ", n) + step->ShortName + QLatin1Char(' ') + step->DescModifier +
                    QLatin1Char(' ') + step->AmplChannel[size_t(channel - 1)].Name;
    }
    mmSplitHelp->setPlainText(help.join(QLatin1Char('\n')));
    const bool typical = FTypicalNames && !FTypicalNames->isEmpty();
    gbTypCurves->setVisible(typical);
    if (typical) {
        // This grid has no heading row inside, so curve n sits in row n - 1, while sgSplit has it
        // in row n.
        sgTypCurves->setRowCount(curves);
        const QStringList choices =
            TypicalCurveChoices(*FTypicalNames, FTypicalDescriptions ? *FTypicalDescriptions : QStringList());
        for (int n = 1; n <= curves; ++n) {
            SetCell(sgTypCurves, n - 1, 0, QString::number(n), false);
            const QString name = TypicalCurveShown(group->TypCurve[size_t(n - 1)], *FTypicalNames);
            auto *box = new QComboBox(sgTypCurves);
            box->setObjectName(QStringLiteral("cbTypCurve%1").arg(n));
            box->setEditable(true);
            box->addItems(choices);
            box->setEditText(name);
            // The table takes ownership of the box and deletes the one it replaces, so the boxes
            // can be made anew at each refresh.
            sgTypCurves->setCellWidget(n - 1, 1, box);
        }
    }
    edLeftColNm->setText(group->LeftColNm);
    edRightColNm->setText(group->RightColNm);
    rgTableOrder->SetItemIndex(group->ValTabByRow ? 0 : 1);
    // Cleared after the cells are filled, so that the form's own writing does not make tsSplitExit
    // store the table.
    FSplitEdited = false;
    PaintSplitCells();
    --m_filling;
}

// A blank cell or a heading counts as curve 0 for the colour choice, and a null group is passed on
// when there is no record.
void TfmParams::sgSplitGetCellColor(int Col, int Row, int &Background, int &Text) const
{
    const TCellColours colours = SplitCellColours(Col, Row, StrToIntDef(CellText(sgSplit, Row, Col).trimmed(), 0),
                                                  FRecord ? FRecord->GetCurrentGroup() : nullptr);
    Background = colours.Background;
    Text = colours.Text;
}

// Colours depend on the curve number in the cell, so this runs after the cells are filled. Setting
// a colour makes the table emit itemChanged too, and the raised m_filling marks that as the form's
// own doing.
void TfmParams::PaintSplitCells()
{
    ++m_filling;
    for (int r = 0; r < sgSplit->rowCount(); ++r)
        for (int c = 0; c < sgSplit->columnCount(); ++c) {
            QTableWidgetItem *item = sgSplit->item(r, c);
            if (!item) continue;
            int background = 0, text = 0;
            sgSplitGetCellColor(c, r, background, text);
            item->setBackground(ToQColor(background));
            item->setForeground(ToQColor(text));
        }
    --m_filling;
}

void TfmParams::sgSplitSelectCell(int Col, int Row)
{
    FSplitCol = Col;
    // Column 0 stands for all plots, so its row is dropped. Row 0 of another column stands for
    // that whole column.
    FSplitRow = Col == 0 ? 0 : Row;
    QString what;
    if (Col == 0)
        what = TranslateText(QStringLiteral("All plots"));
    else if (Row == 0)
        what = CellText(sgSplit, 0, Col);
    else
        what = CellText(sgSplit, Row, Col);
    lbSplitSel->setText(TranslateText(QStringLiteral("Current Selection")) + QStringLiteral(": ") + what);
}

// Lets the user pick one colour for the curves of the selection that sgSplitSelectCell left in
// FSplitCol and FSplitRow. A negative value there means nothing has been selected.
void TfmParams::sgSplitMouseUp()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group || FSplitCol < 0 || FSplitRow < 0) return;
    const auto curveAt = [this](int Row, int Col) { return StrToIntDef(CellText(sgSplit, Row, Col).trimmed(), 0); };
    QList<QPair<int, int>> rows;
    for (int r = 1; r < sgSplit->rowCount(); ++r)
        rows.append({curveAt(r, 1), curveAt(r, 2)});
    const std::optional<QList<int>> curves = SplitSelectionCurves(FSplitCol, FSplitRow, rows);
    if (!curves) return;
    // The dialog starts from the first selected curve's colour. Curve numbers count from 1, so
    // curve 4 has its colour in PCol[3].
    TColor colour = curves->isEmpty() ? TColor(0) : TColor(group->PCol[size_t(curves->first() - 1)]);
    if (!ColorChooser().SelectColor(colour)) return;
    for (int c : *curves)
        group->PCol[size_t(c - 1)] = int(colour);
    PaintSplitCells();
}

void TfmParams::tsSplitExit()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    // Titles and typical curves first: refilling the grid shows them from the group.
    group->LeftColNm = edLeftColNm->text();
    group->RightColNm = edRightColNm->text();
    // isVisibleTo asks whether the box would show if the page did. isVisible would say no once the
    // page itself is hidden, and the typical curves would be skipped.
    if (gbTypCurves->isVisibleTo(tsSplit)) {
        for (int r = 0; r < sgTypCurves->rowCount() && r < TEvalGrp::MaxCurves; ++r) {
            const auto *box = qobject_cast<QComboBox *>(sgTypCurves->cellWidget(r, 1));
            group->TypCurve[size_t(r)] = TypicalCurveOfEntry(box ? box->currentText() : CellText(sgTypCurves, r, 1));
        }
    }
    if (!FSplitEdited) return;
    for (int n = 1; n < sgSplit->rowCount(); ++n) {
        FRecord->SetSplitLeftCurve(n, StrToIntDef(CellText(sgSplit, n, 1).trimmed(), 0));
        FRecord->SetSplitRightCurve(n, StrToIntDef(CellText(sgSplit, n, 2).trimmed(), 0));
    }
    // The lists are checked once both columns are stored completely, then shown again because the
    // check may have altered them.
    FRecord->ValidateSplitLists();
    ShowSplitGrid();
}

void TfmParams::rgTableOrderExit()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    // Index 0 is the order by row, as in ShowSplitGrid; any other index counts as the order by
    // column.
    const bool byRow = rgTableOrder->ItemIndex() == 0;
    if (byRow == group->ValTabByRow) return;
    group->ValTabByRow = byRow;
    MarkChanged();
}

// Builds the headings from the scale boxes and unit edits, so those must be set first. With the
// letter m and the unit V the second value heading reads "VMax[mV]".
void TfmParams::ShowVPHeaders()
{
    const QString value = VopScaleLetter(cbVScale->currentIndex()) + edVUnit->text();
    const QString param = VopScaleLetter(cbPScale->currentIndex()) + edPUnit->text();
    SetCell(sgVOPParams, 0, 0, TranslateText(QStringLiteral("Param")), false);
    SetCell(sgVOPParams, 0, 1, QStringLiteral("Para[") + param + QLatin1Char(']'), false);
    SetCell(sgVOPParams, 0, 2, QStringLiteral("VMin[") + value + QLatin1Char(']'), false);
    SetCell(sgVOPParams, 0, 3, QStringLiteral("VMax[") + value + QLatin1Char(']'), false);
    SetCell(sgVOPParams, 0, 4, QStringLiteral("Mean[") + value + QLatin1Char(']'), false);
    SetCell(sgVOPAssign, 0, 0, TranslateText(QStringLiteral("Trace")), false);
    SetCell(sgVOPAssign, 0, 1, TranslateText(QStringLiteral("Param")), false);
    SetCell(sgVOPAssign, 0, 2, TranslateText(QStringLiteral("Analyse Curve")), false);
    SetCell(sgVOPAssign, 0, 3, TranslateText(QStringLiteral("Value")), false);
}

void TfmParams::cbVScaleExit()
{
    ShowVPHeaders();
}

void TfmParams::edPUnitExit()
{
    ShowVPHeaders();
}

// Shows the list of diagrams and the selected one. The steps depend on each other: the counts go
// into their edits, btnFixCountsClick sizes the grids from them, and then the cells can be filled.
void TfmParams::ShowVPDiagram()
{
    TEvalGrp *group = FRecord->GetCurrentGroup();
    {
        const QSignalBlocker blocker(lbVOPs);
        lbVOPs->clear();
        for (int i = 0; i < group->GetDiagCount(); ++i)
            lbVOPs->addItem(group->GetDiagramName(i));
    }
    edVOPCnt->setText(QString::number(group->GetDiagCount()));
    if (group->GetDiagCount() > 0) {
        if (group->SelectedDiagram < 0) group->SelectedDiagram = 0;
        // The selected number may name no diagram; then the edits and cells keep what they show.
        const TVoPDef *diagram = group->GetDiagram(group->SelectedDiagram);
        if (diagram) {
            edVOPCaption->setText(group->GetDiagramName(group->SelectedDiagram));
            cbVOPPrint->setChecked(diagram->Print);
            edParCnt->setText(QString::number(diagram->ParCnt));
            edTraceCnt->setText(QString::number(diagram->SerCnt));
            edPName->setText(diagram->PName);
            edPUnit->setText(diagram->PUnit);
            cbPScale->setCurrentIndex(VopScaleIndex(diagram->PExp));
            edVUnit->setText(diagram->VUnit);
            cbVScale->setCurrentIndex(VopScaleIndex(diagram->VExp));
            btnFixCountsClick();
            for (int p = 1; p <= diagram->ParCnt && size_t(p - 1) < diagram->Params.size(); ++p) {
                const TVoPDef::TParam &param = diagram->Params[size_t(p - 1)];
                int col = 1;
                // The order Para, VMin, VMax, Mean must match the headings and the reading in
                // btnSetVOPDtaClick. Three significant digits are shown, so 12.345 appears as
                // 12.3.
                for (float v : {param.Para, param.VMin, param.VMax, param.Mean})
                    SetCell(sgVOPParams, p, col++, FloatToStrF(v, TFloatFormat::ffGeneral, 3, 0));
            }
            // Series g belongs in row g + 1 below the headings. The second test stops where the
            // grid, sized from the two counts, has no more rows.
            for (size_t g = 0; g < diagram->Series.size() && int(g) + 1 < sgVOPAssign->rowCount(); ++g) {
                SetCell(sgVOPAssign, int(g) + 1, 2, QString::number(diagram->Series[g].Curve));
                SetCell(sgVOPAssign, int(g) + 1, 3, diagram->Series[g].Value);
            }
            const QSignalBlocker blocker(lbVOPs);
            lbVOPs->setCurrentRow(group->SelectedDiagram);
        }
    }
    ShowVPHeaders();
}

// Entries that btnSetVOPDtaClick has not taken yet are overwritten by the newly selected diagram.
void TfmParams::lbVOPsClick()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group || lbVOPs->currentRow() < 0) return;
    group->SelectedDiagram = lbVOPs->currentRow();
    ShowVPDiagram();
}

void TfmParams::btnSetVOPCntClick()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    if (!group) return;
    group->SetDiagCount(VopDiagramCount(IntOf(edVOPCnt, group->GetDiagCount())));
    // The selection is adjusted after the count is set, because it has to fit the number of
    // diagrams that now exist.
    group->SelectedDiagram = SelectedDiagramAfterCount(group->SelectedDiagram, group->GetDiagCount());
    ShowVPDiagram();
}

// Brings both counts into their range, writes them back and sizes the grids. Existing cells keep
// their row, not their trace: going from 3 parameters to 2, the curve in row 3 changes from T1/P3
// to T2/P1.
void TfmParams::btnFixCountsClick()
{
    const TVopCounts counts = VopCountsOfEntries(edParCnt->text(), edTraceCnt->text());
    const int params = counts.Params;
    edParCnt->setText(QString::number(params));
    edTraceCnt->setText(QString::number(counts.Traces));
    sgVOPParams->setRowCount(params + 1);
    for (int i = 1; i <= params; ++i)
        SetCell(sgVOPParams, i, 0, QStringLiteral("P") + QString::number(i), false);
    // One row for each pair of trace and parameter, plus the headings: 2 traces with 3 parameters
    // make 7 rows, and T2/P1 is in row (2 - 1) * 3 + 1 = 4.
    sgVOPAssign->setRowCount(counts.Traces * params + 1);
    for (int t = 1; t <= counts.Traces; ++t)
        for (int i = 1; i <= params; ++i) {
            const int row = (t - 1) * params + i;
            SetCell(sgVOPAssign, row, 0, QStringLiteral("T") + QString::number(t), false);
            SetCell(sgVOPAssign, row, 1, QStringLiteral("P") + QString::number(i), false);
        }
    ShowVPHeaders();
}

void TfmParams::btnSetVOPDtaClick()
{
    TEvalGrp *group = FRecord ? FRecord->GetCurrentGroup() : nullptr;
    TVoPDef *diagram = group ? group->GetDiagram(group->SelectedDiagram) : nullptr;
    if (!diagram) return;
    if (QListWidgetItem *item = lbVOPs->item(group->SelectedDiagram)) item->setText(edVOPCaption->text());
    group->SetDiagramName(group->SelectedDiagram, edVOPCaption->text());
    // Corrects the two count edits first, so that the numbers read below fit the grids.
    btnFixCountsClick();
    const int params = edParCnt->text().toInt();
    const int traces = edTraceCnt->text().toInt();
    // Sizes the diagram's parameters and series before they are filled; the loops below write only
    // to elements that exist.
    diagram->SetCount(params, traces);
    diagram->PName = edPName->text();
    diagram->Print = cbVOPPrint->isChecked();
    diagram->PUnit = edPUnit->text().left(TVoPDef::MaxUnitLength);
    diagram->PExp = VopScalePower(cbPScale->currentIndex());
    diagram->VUnit = edVUnit->text().left(TVoPDef::MaxUnitLength);
    diagram->VExp = VopScalePower(cbVScale->currentIndex());
    // A cell that holds no number is stored as 0.
    const auto number = [this](int Row, int Col) {
        return float(StrToFloatDef(CellText(sgVOPParams, Row, Col).trimmed(), 0));
    };
    for (int p = 1; p <= params && size_t(p - 1) < diagram->Params.size(); ++p)
        diagram->Params[size_t(p - 1)] = {number(p, 1), number(p, 2), number(p, 3), number(p, 4)};
    for (size_t g = 0; g < diagram->Series.size() && int(g) + 1 < sgVOPAssign->rowCount(); ++g) {
        diagram->Series[g].Curve = StrToIntDef(CellText(sgVOPAssign, int(g) + 1, 2).trimmed(), 0);
        diagram->Series[g].Value = CellText(sgVOPAssign, int(g) + 1, 3);
    }
}
