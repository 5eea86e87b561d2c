// The menu items and small controls that the creation and the display of a record run.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/kind_scale.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/fo_so_view_form.h"
#include "mfcommon/windows/normals/search_ranges_form.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace mfwindows {

namespace {

// Copies the texts in the order of the box, so an index in the list is also an index in the box.
QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

} // namespace

// Renews scale and unit of all 20 kinds before anything is drawn, since the maps read both tables.
// A null sender applies the setting without a refresh.
void TfmAnalysis::miNormalizedClick(QObject *Sender)
{
    const bool on = miNormalized->isChecked();
    for (int k = 0; k < 20; ++k) {
        // The leading :: is needed: inside the class the plain name means the member table and
        // hides the function.
        KindScale[size_t(k)] = ::KindScale(k, on);
        KindUnit[size_t(k)] = AnalysisKindUnit(k, on);
    }
    if (on) {
        // Totals are switched off and locked while results are normalized. Changing the check mark
        // from code does not trigger the action, so its handler is called here, with null to avoid
        // a second refresh.
        miTotals->setChecked(false);
        miTotals->setEnabled(false);
        miTotalsClick(nullptr);
    } else
        miTotals->setEnabled(true);
    if (on != FData->GetNormalized()) FData->SetNormalized(on);
    if (Sender) {
        SetDataChannel(FData->CurrentChannel);
        RefreshResults();
    }
}

void TfmAnalysis::miTotalsClick(QObject *Sender)
{
    // A checkable action has already toggled itself when the operator clicked it.
    const bool totals = miTotals->isChecked();
    // The record is touched only if the setting differs; the status text is renewed in either
    // case.
    if (totals != FData->GetGroupTotals()) FData->SetGroupTotals(totals);
    stTotals->setText(TranslateText(totals ? QStringLiteral("Vals: Totals") : QStringLiteral("Vals: Averages")));
    if (Sender) RefreshResults();
}

// Adds or removes kinds 2 and 5 in the box, each directly after kind 1 or 4. The existing entries
// decide the place, so a box without kind 1 or 4 does not get the matching entry.
void TfmAnalysis::CWaveAnalysis1Click(QObject *Sender)
{
    N2Analysis = CWaveAnalysis1->isChecked();
    const QString n1 = AnalysisKindName(1), n2 = AnalysisKindName(2);
    const QString p1 = AnalysisKindName(4), pn2 = AnalysisKindName(5);
    if (N2Analysis) {
        // Running from the end keeps an insertion from shifting the entries still to be visited.
        // The look at the next entry prevents duplicates when the handler runs twice.
        for (int i = cbAnalyse->count() - 1; i >= 0; --i) {
            const QString next = i + 1 < cbAnalyse->count() ? cbAnalyse->itemText(i + 1) : QString();
            if (cbAnalyse->itemText(i) == n1 && next != n2)
                cbAnalyse->insertItem(i + 1, n2);
            else if (cbAnalyse->itemText(i) == p1 && next != pn2)
                cbAnalyse->insertItem(i + 1, pn2);
        }
    } else {
        // The box would move a removed selection to a neighbour; it falls back to the first entry.
        const QString current = cbAnalyse->currentText();
        const bool removesCurrent = current == n2 || current == pn2;
        for (int i = cbAnalyse->count() - 1; i >= 0; --i)
            if (cbAnalyse->itemText(i) == n2 || cbAnalyse->itemText(i) == pn2) cbAnalyse->removeItem(i);
        // Clears the selection that the box chose for itself, so that the block below selects the
        // first entry and sets its kind.
        if (removesCurrent) cbAnalyse->setCurrentIndex(-1);
    }
    if (cbAnalyse->currentIndex() < 0 && cbAnalyse->count() > 0) {
        cbAnalyse->setCurrentIndex(0);
        // The null sender sets the kind without a refresh; the last line does that once, and only
        // for a real click.
        AnalysisChange(nullptr);
    }
    if (Sender) RefreshResults();
}

void TfmAnalysis::AutoMarkingRanges1Click(QObject *)
{
    const bool vep = (FData->RawData().GetModeCode() & kModeVep) != 0;
    // The dialog works on the record itself and refreshes the results through the callback. The
    // ranges go to the ini only after OK.
    TfmSearchRanges dialog({FData.get(), scPlots, scGrps, N2Analysis, [this] { RefreshResults(); }}, this);
    dialog.setWindowTitle(TranslateText(QStringLiteral("Auto-marker limits")) + QStringLiteral(" ") +
                          (vep ? QStringLiteral("VECP") : QStringLiteral("ERG")));
    if (dialog.Execute() == mrOk) SaveSearchRanges();
}

// Stores the view and applies it to all four maps. The labels come after the mirroring because
// they are derived from it; cvGrps gets none here.
void TfmAnalysis::SetRetinaView(bool On)
{
    RetinaView = On;
    Ini().WriteBool(QStringLiteral("Display"), QStringLiteral("RetinaView"), On);
    (On ? miRetinaView : miStaticPerimetry)->setChecked(true);
    for (TCombView *view : {cvPlots, cv2DComb, cv3DComb, cvGrps}) {
        view->SetMirroredVertical(On);
        view->SetMirroredHorizontal(false);
    }
    for (TCombView *view : {cvPlots, cv2DComb, cv3DComb})
        SetOrientationLabels(*view);
    lbResView->setText(TranslateText(QStringLiteral("Result view: ")) +
                       TranslateText(On ? QStringLiteral("Retina view") : QStringLiteral("Static perimetry")));
}

void TfmAnalysis::SetOrientationLabels(TCombView &View)
{
    SetOrientationLabels(View, FData->RawData(), FData->CurrentChannel);
}

// Derives the corner labels from the eye of the channel and the mirroring of the view. A channel
// outside 1 to 6 counts as an unknown eye, and all four corners then become empty.
void TfmAnalysis::SetOrientationLabels(TCombView &View, const TScanRawData &Raw, int Channel)
{
    const QString eye = Channel >= 1 && Channel <= 6 ? TScanData::GetEyeText(Raw, Channel) : QStringLiteral("?");
    // Mirroring in either direction swaps the sides: a right eye has N on the left and T on the
    // right, and the reverse when mirrored.
    const bool mirrored = View.MirroredVertical() || View.MirroredHorizontal();
    QString left, right;
    if (eye == QStringLiteral("R"))
        std::tie(left, right) = mirrored ? std::pair(QStringLiteral("T"), QStringLiteral("N"))
                                         : std::pair(QStringLiteral("N"), QStringLiteral("T"));
    else if (eye == QStringLiteral("L"))
        std::tie(left, right) = mirrored ? std::pair(QStringLiteral("N"), QStringLiteral("T"))
                                         : std::pair(QStringLiteral("T"), QStringLiteral("N"));
    // The corners name the side (nasal, temporal) and the half (superior, inferior) they show.
    const QString above = eye != QStringLiteral("?") ? QStringLiteral("S") : QString();
    const QString below = eye != QStringLiteral("?") ? QStringLiteral("I") : QString();
    auto corner = [](const QString &Side, const QString &Half) {
        // Joins the two parts only if both exist: N and S give "N / S", while an empty side leaves
        // just the half.
        return Side.isEmpty() ? Half : Half.isEmpty() ? Side : Side + QStringLiteral(" / ") + Half;
    };
    View.SetHorizontalLabels(corner(left, above), corner(right, above));
    View.SetVerticalLabels(corner(left, below), corner(right, below));
}

void TfmAnalysis::cbPlotsGradClick(QObject *Sender)
{
    const bool on = cbPlotsGrad->isChecked();
    const TCombShowFlags flags = cvPlots->ShowFlags();
    cvPlots->SetShowFlags(on ? flags.With(csfGrid) : flags.Without(csfGrid));
    // Without the grid the map is drawn with a distortion of 1 instead of the recording's.
    cvPlots->SetDistortion(on ? FData->RawData().StimBlock.Distortion() : 1.0f);
    // Only a click by the operator is stored; a call with null just applies the box's state.
    if (Sender) Ini().WriteBool(QStringLiteral("Controls"), QStringLiteral("PlotGrads"), on);
}

void TfmAnalysis::ExtraPlotViewClick(QObject *)
{
    if (FData->Empty) return;
    // A box without a selection reports -1 and counts as the first source.
    const int source = std::max(cbCheckType->currentIndex(), 0);
    {
        // The surrounding braces destroy the dialog before the source is selected again and the
        // results are refreshed.
        TfmFOSOView view(this);
        // The dialog's map lays the field out as the window's own maps do.
        const TScanRawData &raw = FData->RawData();
        // The same fallback of 30 as in SetupMapGeometry, for recordings without a view angle.
        view.cvPlots->SetAngleEnd(raw.StimBlock.ViewAngle() != 0 ? raw.StimBlock.ViewAngle() : 30.0f);
        view.cvPlots->SetDistortion(raw.StimBlock.Distortion());
        // A stored check keeps its curves but not its takes, which the other types come from.
        if (raw.GetTakeCount() > 0)
            view.Execute(Items(cbCheckType), *FData, source, FData->CurrentChannel);
        else
            view.ExecuteStored(cbCheckType->currentText(), *FData, FData->CurrentChannel);
    }
    // The overview selects the sources it shows; the window's own comes back.
    if (source < FData->GetDataSources().size()) FData->SelectDataSource(source);
    RefreshResults();
}

} // namespace mfwindows
