/*
 * Runs the printout as a state machine over the selected groups and their sections. StartPrint
 * resets the run and stores the state the first page begins with; PrintPage restores that state
 * and draws sections until one has to wait or nothing is left; SavePageState then stores where the
 * next page begins. Without SavePageState in between, PrintPage draws the same page again.
 * MakeGroupCurrent keeps the record's current group in step with CurrentGroup, since the record
 * answers many questions for its current group only.
 */
#include "fullfield/recording/print/port_print.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/version/version_info.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/print/port_print_source.h"
#include "platform/delphi/delphi_math.h"

#include <QPainter>

namespace {
const QString kCsvVersion = QStringLiteral("2.1");
const QString kProgramName = QStringLiteral("DAVIdidi");
} // namespace

// Settings 1 and 2 change places, 3 stays, and any other value gives 0.
uint8_t TPortPrint::MappedPrintGrid(int PrintGrid)
{
    switch (PrintGrid) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
    }
}

TPortPrint::TPortPrint(QObject *Owner) : TCheckPrint(Owner)
{
    PrintMode = pmNormal;
}

TPortPrint::~TPortPrint() = default;

void TPortPrint::SetPortData(TPortData *Record)
{
    PortData = Record;
    const int groups = Record ? Record->GetGroupCount() : 0;
    // Flags survive when the group count is the same; otherwise all groups start unselected, and a
    // null record leaves no flags.
    if (int(GroupSelected.size()) != groups) GroupSelected.assign(size_t(groups), false);
}

void TPortPrint::StartPrint()
{
    MoreToPrint = false;
    TableKind = tkNone;
    m_stoppedAtLimit = false;
    // GetTableCell picks its grid by TableKind, so TableKind has to be set before a table asks for
    // its cells.
    OnGetCell = [this](TCheckPrint *Printer, int Row, int Col, QString &Text) {
        GetTableCell(Printer, Row, Col, Text);
    };
    if (!PortData) return;
    Header.SoftwareVersion = GetFullVersion();
    Header.CsvVersion = kCsvVersion;
    Header.ExamClass = kProgramName;
    PortData->FillPrintHeader(Header, Veterinary);
    // The header's short name of the examination is the program's.
    Header.ProtocolType.clear();
    // Group 0 stands before the first one: the search starts at group 1, and NextGroup sees no
    // group being left and so no page break.
    CurrentGroup = 0;
    PageNumber = 1;
    NextGroup();
    SectionDone = true;
    if (MoreToPrint) {
        Section = PrintMode == pmAcuity ? secAcuity : PrintMode == pmFundusOverlay ? secFundus : secDiagnosis;
        m_pageStart = TPageState{};
        m_pageStart.PageNumber = 1;
        m_pageStart.CurrentGroup = CurrentGroup;
        m_pageStart.Section = Section;
    }
    // Written even when no group is selected, so that PrintPage then draws no section.
    m_pageStart.MoreToPrint = MoreToPrint;
}

int TPortPrint::FindNextGroup() const
{
    if (!PortData) return 0;
    // The acuity and fundus modes print one group, the first selected.
    if (PrintMode != pmNormal && CurrentGroup > 0) return 0;
    // Groups count from 1, flags from 0. With flags {false, true, true} the calls give 2, then 3,
    // then 0 for the end.
    for (int g = CurrentGroup + 1; g <= PortData->GetGroupCount(); ++g)
        if (g - 1 < int(GroupSelected.size()) && GroupSelected[size_t(g - 1)]) return g;
    return 0;
}

void TPortPrint::MakeGroupCurrent(int Group)
{
    CurrentGroup = Group;
    if (!PortData || Group <= 0) {
        CurveCount = 0;
        return;
    }
    // This comes first: the curve count and print grid below are asked for without a group number.
    PortData->SetCurrentGroup(Group);
    CurveCount = PortData->GetGroupCurveCount();
    if (m_source) m_source->ApplyAnalysisScale();
    // A group keeps its own grid however its page begins.
    GridStyle = MappedPrintGrid(PortData->GetGroupPrintGrid());
}

void TPortPrint::NextGroup()
{
    // The page break belongs to the group being left, so it is read before MakeGroupCurrent moves
    // CurrentGroup.
    const TEvalGrp *left = PortData && CurrentGroup > 0 ? PortData->GetGroup(CurrentGroup) : nullptr;
    const bool pageBreak = left && left->PageBreak;
    const int next = FindNextGroup();
    MoreToPrint = next > 0;
    if (!MoreToPrint) return;
    MakeGroupCurrent(next);
    // Ends PrintPage's loop although the section is complete, so the new group opens the next
    // page. A CSV export ignores the break.
    if (pageBreak && !IsCsv()) SectionDone = false;
}

void TPortPrint::PrintPage()
{
    MoreToPrint = m_pageStart.MoreToPrint;
    PageNumber = m_pageStart.PageNumber;
    Section = m_pageStart.Section;
    TextLine = m_pageStart.TextLine;
    TextPos = m_pageStart.TextPos;
    TextLines = m_pageStart.TextLines;
    VoPIndex = m_pageStart.VoPIndex;
    // A redraw may start in an earlier group than the last page ended in, and the record's current
    // group may have been moved elsewhere; both need the group set again.
    if (m_pageStart.CurrentGroup != CurrentGroup || (PortData && PortData->CurrentGroup != CurrentGroup))
        MakeGroupCurrent(m_pageStart.CurrentGroup);
    PrintHeader();
    SetFontNameSize(m_fontName, m_fontSize);
    SetFontSizeStyle(m_fontSize, 0);
    SetPrintY(0, 0.02f);
    SectionDone = true;
    while (SectionDone && MoreToPrint) {
        switch (Section) {
        case secDiagnosis: PrintDiagnosis(); break;
        case secCurves: PrintCurves(); break;
        case secValues: PrintValues(); break;
        case secNormals: PrintNormals(); break;
        case secGroupValues: PrintGroupValues(); break;
        case secControlData: PrintControlData(); break;
        case secComments: PrintComments(); break;
        case secSpectra: PrintSpectra(); break;
        case secVoP: PrintVoPDiagrams(); break;
        case secResult: PrintResult(); break;
        case secAcuity: PrintAcuity(); break;
        case secFundus: PrintFundusOverlay(); break;
        // An unknown section must end the run, as nothing else would stop this loop.
        default: MoreToPrint = false; break;
        }
    }
    // Here SectionDone means that nothing is left to print, so the number advances only when
    // another page would follow.
    if (SectionDone) return;
    ++PageNumber;
    // After page 40 the number is 41 and the run stops, which also bounds a section that never
    // fits.
    if (PageNumber > MaxPages) {
        MoreToPrint = false;
        m_stoppedAtLimit = true;
        WriteDebugLine(kLogPrint, QStringLiteral("Printout stopped after %1 pages").arg(MaxPages));
    }
}

void TPortPrint::SetPrintoutFont(const QString &Name, int Size)
{
    m_fontName = Name;
    m_fontSize = Size;
    SetFontNameSize(Name, Size);
}

void TPortPrint::SavePageState(QObject *, bool &Done)
{
    // On the last page the saved state stays untouched, so that page can still be redrawn.
    Done = !MoreToPrint;
    if (Done) return;
    m_pageStart.MoreToPrint = MoreToPrint;
    m_pageStart.PageNumber = PageNumber;
    m_pageStart.CurrentGroup = CurrentGroup;
    m_pageStart.Section = Section;
    m_pageStart.TextLine = TextLine;
    m_pageStart.TextPos = TextPos;
    m_pageStart.TextLines = TextLines;
    m_pageStart.VoPIndex = VoPIndex;
}

void TPortPrint::PaintPreview(QObject *, QPainter *Canvas, const QRect &Rect)
{
    SetCanvas(Canvas);
    SetupPage(Rect, nullptr, okScreen, Veterinary);
    PrintPage();
}

void TPortPrint::GetTableCell(TCheckPrint *, int Row, int Col, QString &Text)
{
    Text.clear();
    if (!m_source) return;
    switch (TableKind) {
    case tkControls: Text = m_source->GridCell(TPrintGrid::sgControls, Col - 1, Row - 1); break;
    case tkGroupValues: Text = m_source->GridCell(TPrintGrid::sgGrpVals, Col - 1, Row - 1); break;
    case tkValues:
        // Table rows and columns count from 1, grid ones from 0. Data rows go through RowMap,
        // because the table need not show the grid's rows in order.
        if (Row >= 1 && Row <= int(RowMap.size()))
            Text = m_source->GridCell(TPrintGrid::sgData, Col - 1, RowMap[size_t(Row - 1)]);
        break;
    case tkNormals: {
        // One inner cell tells whether normals exist. If so, row 1 shows just the grid's corner
        // cell; if not, row 1 stays empty and row 2 begins with the word "Normals".
        const bool filled = !m_source->GridCell(TPrintGrid::sgNormalData, 1, 1).isEmpty();
        if (Row == 1) {
            if (filled && Col == 1) Text = m_source->GridCell(TPrintGrid::sgNormalData, 0, 0);
        } else if (!filled && Row == 2 && Col == 1) {
            Text = QStringLiteral("Normals");
        } else {
            Text = m_source->GridCell(TPrintGrid::sgNormalData, Col - 1, Row - 1);
        }
        break;
    }
    default: break;
    }
}

// The group's size in millimetres wins, with the spectral size replacing it per axis where set.
// Without a height the row count decides: 1 row gives 0.125, 3 rows give 0.3125, 5 or more 0.75.
void TPortPrint::GetPlotArea(bool Spectral, int Rows, float &Height, float &Width) const
{
    const TEvalGrp *group = PortData ? PortData->GetGroup(CurrentGroup) : nullptr;
    int x = group ? group->DimX : 0;
    int y = group ? group->DimY : 0;
    if (Spectral && group && group->SDimX > 0) x = group->SDimX;
    if (Spectral && group && group->SDimY > 0) y = group->SDimY;
    Width = x > 0 ? MMToRelX(x) : 0.49f;
    if (y > 0)
        Height = MMToRelY(y);
    else if (Rows <= 1)
        Height = 0.125f;
    else if (Rows <= 4)
        Height = float(Rows * 0.125 - 0.0625);
    else
        Height = 0.75f;
}

// The factors are fractions of R: with R at left 10 and 200 wide, La 0.5 and Wa 0.25 give left 110
// and width 50.
QRect TPortPrint::ScaleRect(const QRect &R, float Ha, float Wa, float Ta, float La)
{
    const double w = R.width(), h = R.height();
    return QRect(int(Round(R.left() + La * w)), int(Round(R.top() + Ta * h)), int(Round(Wa * w)), int(Round(Ha * h)));
}
