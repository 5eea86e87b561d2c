// Taking a record into the window: what it offers, the eye, the groups, the menus and the
// caption; channel, source and page changes.

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/windows/analysis/filter_controls.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/record/scan_data.h"
#include "records/operators/current_user.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace perimetry {

namespace {

constexpr int kDeviceScanningLaser = 16;
constexpr int kDeviceHra = 32;

// SysIni wins; ProgIni is asked only when SysIni is absent or gives an empty text. With neither
// file the result is empty.
QString InformationText(const QString &Key)
{
    QString text;
    if (GeneralData().SysIni) text = GeneralData().SysIni->ReadString(QStringLiteral("Information"), Key, QString());
    if (text.isEmpty() && GeneralData().ProgIni)
        text = GeneralData().ProgIni->ReadString(QStringLiteral("Information"), Key, QString());
    return text;
}

// The background role goes with the enabled state, so a disabled control takes on the button
// colour instead of the input field colour.
void SetEnabledColoured(QWidget *Widget, bool On)
{
    Widget->setEnabled(On);
    Widget->setBackgroundRole(On ? QPalette::Base : QPalette::Button);
}

// Restores the record's changed flag however ShowRecord ends.
class TChangedKeeper
{
public:
    // The flag is read here, at construction, so the keeper has to be created before the first
    // call that may set Modified. It holds a reference, so the record must outlive it.
    explicit TChangedKeeper(TScanData &Data) : m_data(Data), m_changed(Data.Modified) {}
    ~TChangedKeeper() { m_data.Modified = m_changed; }
    TChangedKeeper(const TChangedKeeper &) = delete;
    TChangedKeeper &operator=(const TChangedKeeper &) = delete;

private:
    TScanData &m_data;
    bool m_changed;
};

class TBusyCursor
{
public:
    // Qt stacks override cursors, so each object pushes one and its destructor pops one. That lets
    // RefreshViews create its own while the one in ShowRecord is still active.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

} // namespace

// Fills the factor and the unit text of each kind as a pair. FormatValue, ComputeDigits and the
// board ranges multiply by these factors, so this has to run before a refresh whenever
// normalisation changes, as miNormalizedClick does.
void TfmAnalysis::SetDisplayFactors(bool Normalised)
{
    for (int k = 0; k < kKindCount; ++k) {
        const TKindInfo &info = kKinds[size_t(k)];
        FDisplayFactors[size_t(k)] = Normalised ? info.ScaleNormalised : info.ScaleAbsolute;
        FUnitTexts[size_t(k)] = QString::fromUtf8(Normalised ? info.UnitNormalised : info.UnitAbsolute);
    }
}

// Channels count from 1, so 0 means there is no record; ChannelReady and RefreshViews reject it
// through their range checks.
int TfmAnalysis::CurrentChannel() const
{
    return FData ? FData->CurrentChannel : 0;
}

// Brings the window in line with the record in FData, empty or not. NewRecord true also rebuilds
// the groups, stamps operator and clinic and runs AutoProcess; false is for showing the same
// record again after a setting has changed, and keeps the groups unless group 1 is empty.
void TfmAnalysis::ShowRecord(bool NewRecord)
{
    const TBusyCursor busy;
    TScanData &d = *FData;
    const TChangedKeeper keeper(d);
    TScanRawData &raw = d.RawData();
    // Not normalised; zooms and drag markers start afresh.
    d.SetNormalized(false);
    FPlotsZoom = FGroupsZoom = 1.0f;
    // The hidden items depend on both the operating modes and this record's mode, so they are
    // computed before the kind list and the filter tree, which are built from them.
    FPlotsMarker = FGroupsMarker = 1;
    // The menu items the operating modes and the mode hide.
    FHidden = ComputeHiddenItems(MfOpModes(), raw.GetModeCode());
    ChannelsFormula1->setVisible(!FHidden.FormulaHidden);
    // The analysis kinds offered.
    {
        // Clearing and refilling the list moves its current index; the blocker keeps those steps
        // from reaching a handler while the list is half built. Each entry carries its kind number
        // as data, which SetAnalyse searches for.
        const QSignalBlocker quiet(cbAnalyse);
        cbAnalyse->clear();
        for (int k : OfferedKinds(FHidden))
            cbAnalyse->addItem(TranslateText(QString::fromUtf8(kKinds[size_t(k)].Name)), k);
    }
    tvFilters->clear();
    for (int step : OfferedSteps(FHidden)) {
        auto *node = new QTreeWidgetItem(tvFilters, {ProcessingStepName(step)});
        // The step number travels with the node, since hidden steps are left out and a node's
        // position in the tree therefore need not match its step.
        node->setData(0, mfwindows::kFilterStepRole, step);
        node->setToolTip(0, TranslateText(ProcessingStepHint(step)));
        node->setStatusTip(0, node->toolTip(0));
        mfwindows::MarkFilterNode(*node, false, kFilterImageRole);
    }
    // The pages of a record with data.
    const bool empty = d.Empty;
    ViewDFT1->setVisible((raw.GetModeCode() & kModeCyclic) != 0);
    for (QWidget *page : {tsParameter, tsPlots, ts2D, tsGroups})
        pcView->setTabVisible(pcView->indexOf(page), !empty);
    pcView->setTabVisible(pcView->indexOf(ts3D), false);
    pcBlocks->setTabVisible(pcBlocks->indexOf(tsRings), false);
    gbFilters->setEnabled(!empty);
    pcView->setTabVisible(pcView->indexOf(tsNoData), empty);
    if (empty) {
        lbNotLoaded->setText(d.IsPatientEmpty()
                                 ? TranslateText(QStringLiteral("Data not loaded"))
                                 : TranslateText(QStringLiteral("Patient data loaded, check data empty")));
        // The page is switched without a signal because the record views are not set up yet at
        // this point; a page change handled now would refresh from unfinished state.
        const QSignalBlocker quiet(pcView);
        pcView->setCurrentWidget(tsNoData);
    } else if (pcView->currentWidget() == tsNoData) {
        // Leaves the no-data page once there is data. If another page was showing it stays, so
        // showing a record again does not throw the user back to the plots.
        const QSignalBlocker quiet(pcView);
        pcView->setCurrentWidget(tsPlots);
    }
    // The controls of a record with data.
    for (QWidget *w : {static_cast<QWidget *>(edDescTestResult), static_cast<QWidget *>(cbCheckType),
                       static_cast<QWidget *>(cbChanSelect)})
        SetEnabledColoured(w, !empty);
    ApplyMenuStates();
    // The 3D view relative, not zoomed to full scale.
    P3DFullScaleZoom->setChecked(false);
    P3DRelativ->setChecked(true);
    // An empty record has no channels or curves to set up, so the groups, channel list and result
    // pages are left alone.
    if (!empty) SetupRecordViews(NewRecord);
    // The address of the configuration.
    d.Address = InformationText(QStringLiteral("Address"));
    // New data: the operator and the clinic.
    if (NewRecord) {
        stSum->clear();
        FMinPlotSpan = 1e-7f;
        d.OperatorShort = GetCurrentUserShort();
        d.Operator = GetCurrentUserDesc();
        d.Clinic = InformationText(QStringLiteral("Clinic"));
        AutoProcess();
        // SetupRecordViews has already updated the tree, but AutoProcess runs after it, so the
        // tree is brought up to date once more.
        UpdateFilterTree();
    }
    // The information, header and parameter pages.
    AnalyseInfo();
    ShowHeader();
    ShowParameters();
}

// Sets up a record with data in a fixed order: the dartboard first, then the groups, which read
// rings, quadrants and areas from it, then the channel, the pages and last the analysis kind,
// whose selection refreshes the views.
void TfmAnalysis::SetupRecordViews(bool NewRecord)
{
    TScanData &d = *FData;
    TScanRawData &raw = d.RawData();
    // Scanning-laser stimulators show the retina mirrored as configured.
    const int device = raw.StimBlock.Device();
    if (device == kDeviceScanningLaser || device == kDeviceHra) {
        // FSLOReversion is the stored wish and FMirroredNow what applies to this record. For other
        // devices the wish is kept but has no effect, and the menu item is disabled.
        FMirroredNow = FSLOReversion;
        VisionField1->setChecked(!FSLOReversion);
        SLOReversion1->setEnabled(true);
        SLOReversion1->setChecked(FSLOReversion);
    } else {
        FMirroredNow = false;
        VisionField1->setChecked(true);
        SLOReversion1->setEnabled(false);
        SLOReversion1->setChecked(false);
    }
    // The dartboard's threshold and field radius.
    dvPlots->SetThreshold(0);
    const float angle = raw.StimBlock.ViewAngle();
    // A record with a view angle of 0 gets a radius of 30; other angles are used as they are.
    dvPlots->SetFieldRadius(angle == 0 ? 30.0f : angle);
    // Normalised and total values as the record holds them.
    miNormalized->setChecked(d.GetNormalized());
    // A null sender makes both handlers take the ticks as they stand instead of toggling them.
    // miNormalizedClick also sets the display factors that the pages set up below rely on.
    miNormalizedClick(nullptr);
    miTotalsClick(nullptr);
    LoadSearchRanges();
    // The eye of a channel named without one.
    const QList<TChannelEntry> &channels = raw.GetChannelList();
    // The first channel's name decides the eye for the whole record. A name that lacks the eye
    // gets it through SetEye, and that has to happen before the channel list below is filled with
    // names.
    const TEyeOfName eye = EyeOfChannelName(channels.isEmpty() ? QString() : channels.first().Name);
    if (eye.NeedsPrefix && !channels.isEmpty()) raw.SetEye(true);
    FRightEye = eye.Right;
    const TDartMode mode = EyeDartMode(FRightEye);
    lbEye->setText(TranslateText(FRightEye ? QStringLiteral("Right") : QStringLiteral("Left")));
    for (TDartView *view : {dvPlots, dvGrps, dv2D})
        view->SetDartMode(mode);
    // The groups take their members from dvPlots, so this comes after the board has its field
    // radius and dart mode.
    RebuildGroups(NewRecord);
    // The recorded channels to choose from.
    {
        const QSignalBlocker quiet(cbChanSelect);
        cbChanSelect->clear();
        for (const TChannelEntry &entry : raw.GetChannelList())
            cbChanSelect->addItem(entry.Name, entry.Channel);
        cbChanSelect->setCurrentIndex(cbChanSelect->count() > 0 ? 0 : -1);
    }
    // The selection above was made with signals blocked, so the channel has to be set here by
    // hand. Without any recorded channel, channel 1 is used.
    SetChannel(cbChanSelect->count() > 0 ? cbChanSelect->itemData(0).toInt() : 1);
    // Whether the kept record can be compared with the preview.
    FKeptCompatible = false;
    if (FPreview && FKeptData && !FKeptData->Empty) {
        const TScanRawData &kept = FKeptData->RawData();
        // Channel mask, analysis length, segment count and mode must all agree before the two
        // records can be shown against each other. A matching kept record is then put back to data
        // source 0.
        FKeptCompatible = kept.GetChannelMask() == raw.GetChannelMask() &&
                          kept.GetAnalysisLength() == raw.GetAnalysisLength() &&
                          kept.GetSegmentCount() == raw.GetSegmentCount() && kept.GetModeCode() == raw.GetModeCode();
        if (FKeptCompatible && FKeptData->GetDataSource() != 0) FKeptData->SelectDataSource(0);
    }
    SetupPlotsPage();
    Setup2DPage();
    Setup3DPage();
    SetupGroupsPage();
    {
        const QSignalBlocker quiet(cbAnalyse);
        // Clearing the selection lets SetAnalyse fall back to the first entry when the record's
        // kind is hidden. With an entry still selected it would return early and the views would
        // not be refreshed.
        cbAnalyse->setCurrentIndex(-1);
    }
    SetAnalyse(d.GetAnalyseKind());
    UpdateFilterTree();
}

// Group 1 holds all segments, groups 2 to 7 the six rings, 8 to 11 the four quadrants, and the
// user groups start empty. Ring 3 is thus group 4 and quadrant 2 is group 9. Existing groups are
// overwritten only for a new record or when a channel's group 1 is empty, so user groups otherwise
// survive.
void TfmAnalysis::RebuildGroups(bool NewRecord)
{
    TScanData &d = *FData;
    // The board has no more than MaxSegs segments, so further segments in the record join no group
    // here.
    const int segments = std::min(d.RawData().GetSegmentCount(), TDartView::MaxSegs);
    // Turns a board selection into a record group and drops the segments this record does not
    // have.
    auto members = [segments](const TDartSegSet &Set) {
        TCombSet result;
        for (int s = 1; s <= segments; ++s)
            if (Set.Contains(s)) result.Include(s);
        return result;
    };
    for (int c = 1; c <= kChannels; ++c) {
        if (NewRecord || d.GetGroupCombs(c, 1).IsEmpty()) {
            TCombSet all;
            for (int s = 1; s <= segments; ++s)
                all.Include(s);
            d.SetGroupCombs(c, 1, all);
            for (int r = 1; r <= 6; ++r)
                d.SetGroupCombs(c, 1 + r, members(dvPlots->GetRing(r)));
            for (int q = 1; q <= 4; ++q)
                d.SetGroupCombs(c, 7 + q, members(dvPlots->GetQuadrant(q)));
            for (int g = kFirstUserGroup; g <= kGroupCount; ++g)
                d.SetGroupCombs(c, g, TCombSet{});
        }
        // Areas are renewed for each channel even when its groups are kept, since they come from
        // the board and not from the record.
        for (int s = 1; s <= segments; ++s)
            d.SetCombArea(c, s, dvPlots->SegmentArea(s));
    }
}

// Derives the menu and button states from three facts: a record with data, an available database
// and preview mode. Preview shuts off loading, saving, clearing and printing, while analysis
// methods and filters stay usable.
void TfmAnalysis::ApplyMenuStates()
{
    const bool empty = FData->Empty;
    const bool db = FDatabaseAvailable;
    Load1->setEnabled(db && !FPreview);
    Database1->setEnabled(db && !FPreview);
    Save1->setEnabled(db && !FPreview && !empty);
    Clear1->setEnabled(!empty && !FPreview);
    Print1->setEnabled(!empty && !FPreview);
    AnalysisMethod1->setEnabled(!empty);
    Filters1->setEnabled(!empty);
    AutoMarkAll1->setEnabled(!empty);
    ChannelsFormula1->setEnabled(!empty && !FPreview);
    SetEnabledColoured(cbAnalyse, !empty);
    SetEnabledColoured(tvFilters, !empty);
    btnFilterReset->setEnabled(!empty);
    // These buttons copy the state of their menu actions, so they must follow the lines that set
    // the actions. LoadPatient1 is only read here, not set.
    btnPrint->setEnabled(Print1->isEnabled());
    btnLoadTest->setEnabled(Load1->isEnabled());
    btnDB->setEnabled(Save1->isEnabled());
    btnDBServ->setEnabled(Database1->isEnabled());
    BitBtn2->setEnabled(LoadPatient1->isEnabled());
    btnExpCSV->setEnabled(!empty);
    // The caption and the measure action's face.
    if (FPreview) {
        Take1->setText(TranslateText(QStringLiteral("&Back")));
        btnMeas->setText(TranslateText(QStringLiteral("&Back")));
        btnMeas->setToolTip(TranslateText(QStringLiteral("Finish preview mode and return to test window.")));
    } else {
        Take1->setText(TranslateText(QStringLiteral("&Measure...")));
        btnMeas->setText(TranslateText(QStringLiteral("&Measure")));
        btnMeas->setToolTip(TranslateText(QStringLiteral("Switch to measurement window (start or continue a test).")));
    }
    btnMeas->setStatusTip(btnMeas->toolTip());
    // Kept in a member because UpdateCaption builds on it in preview mode, where the title has to
    // go on naming the preview.
    FRecordCaption = GetAppTitle() + QStringLiteral(" ") + GetShortVersion() +
                     TranslateText(FPreview ? QStringLiteral(" - Preview Test Results")
                                            : QStringLiteral(" - Patient and Test Data File"));
    setWindowTitle(FRecordCaption);
}

void TfmAnalysis::RefreshViews()
{
    TScanData &d = *FData;
    // Set before the early return, so that the button also disappears when the record is empty. It
    // needs data and the AllowDBRepair setting, which counts as off when absent.
    btnRepEye->setVisible(
        !d.Empty && GeneralData().ProgIni &&
        GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("AllowDBRepair"), false));
    if (d.Empty) return;
    const TBusyCursor busy;
    ShowThreshold();
    const int c = CurrentChannel();
    if (c >= 1 && c <= kChannels && d.RawData().IsChannelSelected(c)) {
        // Digits and the smallest plot span are worked out before a page is drawn, because
        // FormatValue and SetBoardCurveScale use them.
        ComputeDigits();
        // The smallest span is a thousandth of the channel's curve range: a range of 0.002 gives
        // 0.000002. A flat curve would give 0, so 1e-7 takes its place.
        float span = (d.GetChannelCurveMax(c) - d.GetChannelCurveMin(c)) / 1000;
        FMinPlotSpan = span > 0 ? span : 1e-7f;
        double p1 = d.GetGroupResultOfKind(c, 1, 0);
        if (d.GetNormalized()) p1 *= d.GetGroupNormFactor(c, 1);
        // When the record delivers averages, the result times the number of segments in group 1
        // gives the sum: an average of 2 over 61 segments shows as 122. When it delivers totals
        // already, multiplying again would count the segments twice.
        if (!d.GetGroupTotals()) p1 *= d.GetGroupCombCount(c, 1);
        const double time = d.GetGroupResultOfKind(c, 1, 4);
        stSum->setText(FormatVolts(2, p1) + QStringLiteral(" ") + FloatToSIText(1, time) + QStringLiteral("s"));
    }
    if (pcView->currentWidget() == tsPlots)
        ShowPlotsPage();
    else if (pcView->currentWidget() == ts2D)
        Show2DPage();
    else if (pcView->currentWidget() == tsGroups)
        ShowGroupsPage();
    UpdateFilterTree();
    AnalyseInfo();
}

// Joins the title, the page name and, on pages that have one, the active reference view.
// mi2D3DAbsolute is not in the list, so with the reference off nothing is added.
void TfmAnalysis::UpdateCaption()
{
    // A preview keeps saying so whatever page it shows.
    QString caption = (FPreview ? FRecordCaption : FTitle) + QStringLiteral(" - ") +
                      pcView->tabText(pcView->currentIndex()) + QStringLiteral(" ");
    QWidget *page = pcView->currentWidget();
    if (page == ts2D || page == ts3D) {
        const std::pair<QAction *, const char *> modes[] = {{miRelToNorm, "Relative To Internal Normal"},
                                                            {mi2D3Dfitview, "Limit Check with Normal DB"},
                                                            {mi2D3DDiffView, "Difference Result / Normal DB Record"},
                                                            {miShowNormal, "View Of Normal Record"}};
        for (const auto &[item, name] : modes)
            if (item->isChecked()) caption += TranslateText(QString::fromLatin1(name));
        caption += QStringLiteral(" (") +
                   TranslateText(miLeftEye->isChecked() ? QStringLiteral("Left") : QStringLiteral("Right")) +
                   QLatin1Char(')');
    } else if (page == tsPlots && miPlotsRel->isChecked())
        caption += TranslateText(QStringLiteral(" Relative To Normal"));
    setWindowTitle(caption);
}

void TfmAnalysis::pcViewChange(QObject *)
{
    QWidget *page = pcView->currentWidget();
    // The eye label stands above the dartboard of the page shown.
    if ((page == ts2D || page == tsPlots) && lbEye->parentWidget() != page)
        if (auto *column = qobject_cast<QVBoxLayout *>(page->layout())) column->insertWidget(0, lbEye);
    // The rings sheet has its tab hidden by ShowRecord, so the quadrants are shown in its place.
    if (page == tsGroups && pcBlocks->currentWidget() == tsRings) pcBlocks->setCurrentWidget(tsQuads);
    UpdateCaption();
    RefreshViews();
}

void TfmAnalysis::cbCheckTypeChange(QObject *)
{
    const int index = cbCheckType->currentIndex();
    if (index < 0 || index == FData->GetDataSource()) return;
    // A comparable kept record follows to the same source before the refresh, so that both sides
    // of the comparison show the same kind of data.
    if (FPreview && FKeptCompatible && FKeptData) FKeptData->SelectDataSource(index);
    FData->SelectDataSource(index);
    RefreshViews();
}

void TfmAnalysis::ChangeChannel(QObject *)
{
    // The entry's data is the channel number, which can differ from its position in the list.
    const int channel = cbChanSelect->currentData().toInt();
    if (channel == CurrentChannel()) return;
    SetChannel(channel);
    RefreshViews();
}

void TfmAnalysis::miAutoBestOfClick(QObject *)
{
    // The setting has to be written first: the call below passes no sender, and
    // miBestOfAnalyzerClick then takes its decision from the stored value.
    if (GeneralData().ProgIni)
        GeneralData().ProgIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("AutoBestOf"),
                                         miAutoBestOf->isChecked());
    miBestOfAnalyzerClick(nullptr);
}

void TfmAnalysis::miBestOfAnalyzerClick(QObject *Sender)
{
    const bool automatic =
        GeneralData().ProgIni &&
        GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("AutoBestOf"), false);
    miBestOfAnalyzer->setEnabled(ComputeBestOf(automatic, Sender == miBestOfAnalyzer));
    // ShowRecord refills the channel list and selects its first entry, so the last entry can be
    // chosen only afterwards. ChangeChannel returns at once if that channel is already current.
    ShowRecord(false);
    if (miBestOfAnalyzer->isEnabled() && cbChanSelect->count() > 0) {
        cbChanSelect->setCurrentIndex(cbChanSelect->count() - 1);
        ChangeChannel(cbChanSelect);
    }
}

void TfmAnalysis::VisionField1Click(QObject *)
{
    // The new direction takes effect in SetupRecordViews, which ShowRecord calls for a record with
    // data. Passing false keeps the groups and the operator of the record.
    FSLOReversion = false;
    GeneralData().ProgIni->WriteBool(QStringLiteral("Display"), QStringLiteral("SLOreversion"), false);
    ShowRecord(false);
}

void TfmAnalysis::SLOReversion1Click(QObject *)
{
    FSLOReversion = true;
    GeneralData().ProgIni->WriteBool(QStringLiteral("Display"), QStringLiteral("SLOreversion"), true);
    ShowRecord(false);
}

void TfmAnalysis::btnRepEyeClick(QObject *)
{
    TScanRawData &raw = FData->RawData();
    const QList<TChannelEntry> &channels = raw.GetChannelList();
    // Only the first channel's name is looked at: an L_ prefix leads to SetEye(true), anything
    // else to SetEye(false). ShowRecord then works out the eye and the board's orientation again
    // from the names.
    const bool firstLeft = !channels.isEmpty() && channels.first().Name.startsWith(QLatin1String("L_"));
    raw.SetEye(firstLeft);
    ShowRecord(false);
}

void TfmAnalysis::CWaveAnalysis1Click(QObject *Sender)
{
    if (Sender == CWaveAnalysis1) CWaveAnalysis1->setChecked(!CWaveAnalysis1->isChecked());
    FCWaveShown = false;
    {
        const QSignalBlocker quiet(cbAnalyse);
        for (const char *name : {"Amplitude N2(c)", "Peak Time N2(c)"}) {
            // The entries are searched by their translated text because that is what the list was
            // filled with; an entry that is not offered is simply passed over.
            const int at = cbAnalyse->findText(TranslateText(QString::fromLatin1(name)));
            if (at >= 0) cbAnalyse->removeItem(at);
        }
        if (cbAnalyse->currentIndex() < 0 && cbAnalyse->count() > 0) cbAnalyse->setCurrentIndex(0);
    }
    if (Sender == CWaveAnalysis1) RefreshViews();
}

} // namespace perimetry
