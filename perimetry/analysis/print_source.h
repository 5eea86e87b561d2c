#pragma once

#include "mfcommon/windows/printing/print_host.h"
#include "mfcommon/windows/printing/scan_page_printer.h"
#include "perimetry/record/kind_table.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QWidget;
class TColorLegend;
class TDartView;
class TGraph2D;
class TRangeLegend;

namespace perimetry {

class TScanData;

// The 2D references of the "Relative Views" menu, in the order the user pages number them.
enum TPrintReference { prAbsolute, prRelToNorm, prLimitCheck, prDifference, prNormalOnly, prReferences };

// The controls of the analysis window that the printout draws or reads; none is owned.
struct TPrintControls
{
    QWidget *Owner = nullptr; // owns the temporary boards and plots of a page
    TDartView *dvPlots = nullptr;
    TDartView *dv2D = nullptr;
    TColorLegend *cl2D = nullptr;
    TRangeLegend *rlPlotsVolt = nullptr;
    TRangeLegend *rlPlotsTime = nullptr;
    TGraph2D *scGrps = nullptr;
    QComboBox *cbAnalyse = nullptr;
    QComboBox *cbPlotsViewType = nullptr;
    QLabel *imgOEMLogo = nullptr;
    QLabel *stSum = nullptr;
    QLabel *lbPlotsVals = nullptr;
    QAction *miPlotsRel = nullptr;
    // mi2D3DAbsolute, miRelToNorm, mi2D3Dfitview, mi2D3DDiffView, miShowNormal.
    std::array<QAction *, prReferences> References{};
};

// What the perimetry printout reads and drives of the analysis window: its record and channel,
// its value formatting, its page redraws and view settings. The analysis window implements it.
class TScanPrintSource
{
public:
    virtual ~TScanPrintSource() = default;

    virtual TScanData &PrintData() = 0;
    virtual int PrintChannel() const = 0;
    // A result of the current kind in display units with the window's value digits.
    virtual QString PrintValue(double Result) const = 0;
    // The decimals of marker amplitudes.
    virtual int PrintMarkerDigits() const = 0;
    virtual const std::array<double, kKindCount> &PrintFactors() const = 0;
    virtual const std::array<QString, kKindCount> &PrintUnits() const = 0;
    // The number of the last group of First..First + Count - 1 with members on the channel,
    // counted from 1; 0 when none has members.
    virtual int UsedGroupCount(int First, int Count) const = 0;
    // The processing steps applied to a channel, as the parameter page names them.
    virtual QString PrintProcessingText(int Channel) const = 0;
    // Whether the program shows an OEM partner's logo in place of the maker's.
    virtual bool PrintOemBranding() const = 0;

    // The page redraws.
    virtual void PrintPlotsPage() = 0;
    virtual void Print2DPage() = 0;
    virtual void PrintGroupsPage() = 0;
    // The analysis kind, applied as a choice in "Analysis Method" is.
    virtual void PrintAnalyse(int Kind) = 0;
    // The Plots page's "Display Type" by its entry text, applied as the operator's choice is.
    virtual void PrintPlotsViewType(const QString &Entry) = 0;
    // The 2D reference, as a click on its "Relative Views" item; ignored while it is disabled.
    virtual void PrintReference(int Reference) = 0;
    // The 2D page shown in place of the current one (true) or the Plots page.
    virtual void PrintShowPage(bool TwoD) = 0;

    virtual TPrintControls PrintControls() = 0;
};

// The perimetry printout as the analysis window hands it to the print dialog.
class TScanPrintout : public mfwindows::TScanPagePrinter
{
public:
    // The lists of the user-page dialog: panel types, 2D references, the analysis kinds offered.
    virtual mfwindows::TUserPageLists UserPageLists() const = 0;
};

// The program's printout, made for a window when it prints; set by the program's main block.
using TPrintoutMaker = std::function<std::unique_ptr<TScanPrintout>(TScanPrintSource &Source)>;
void SetPrintoutMaker(TPrintoutMaker Maker);
// Null when no printout was set: the print dialog then offers its choices without outputs.
std::unique_ptr<TScanPrintout> MakePrintout(TScanPrintSource &Source);

} // namespace perimetry
