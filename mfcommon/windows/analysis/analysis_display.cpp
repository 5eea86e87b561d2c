// Taking a record into the window and recomputing the results of the current channel.

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/wait_cursor.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "mfcommon/windows/analysis/filter_controls.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"
#include "records/operators/current_user.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {

constexpr int kDeviceGanzfeld1 = 64;
constexpr int kDeviceLedStimulator = 128;
constexpr int kDeviceDartboard = 256;

void SetPageVisible(QTabWidget *Tabs, QWidget *Page, bool Visible)
{
    Tabs->setTabVisible(Tabs->indexOf(Page), Visible);
}

// The disabled look of Qt's edit controls gives the button-face colour.
void EnableEdit(QWidget *Edit, bool On)
{
    Edit->setEnabled(On);
}

TRes ResolutionOfCount(int Count, TRes Current)
{
    switch (Count) {
    case 1: return Res1;
    case 7: return Res7;
    case 19: return Res19;
    case 37: return Res37;
    case 61: return Res61;
    case 103: return Res103;
    case 241: return Res241;
    default: return Current;
    }
}

} // namespace

void TfmAnalysis::FillAnalysisKindList()
{
    cbAnalyse->clear();
    for (int k = 0; k < 20; ++k)
        if (!HiddenItems.test(size_t(k))) cbAnalyse->addItem(AnalysisKindName(k));
    AnalysisMethod1Click(nullptr);
}

void TfmAnalysis::SetNormalChannelBox(bool Checked)
{
    cbIsNormal->setEnabled(!FData->Empty);
    if (cbIsNormal->isChecked() == Checked) return;
    cbIsNormal->setChecked(Checked);
    cbIsNormalClick(nullptr);
}

void TfmAnalysis::cbIsNormalClick(QObject *)
{
    if (FData->SetNormalChannel(FData->CurrentChannel, cbIsNormal->isChecked())) MarkRecordChanged();
}

void TfmAnalysis::UpdateFilterTree()
{
    const int channel = FData->CurrentChannel;
    if (channel < 1 || channel > 6) return;
    for (int i = 0; i < tvFilters->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = tvFilters->topLevelItem(i);
        const int step = FilterNodeStep(*node);
        const int count = FData->ProcessingCounters[size_t(channel - 1)][size_t(step)];
        const QString caption = FilterNodeCaption(step, count);
        if (!caption.isEmpty()) node->setText(0, caption);
        MarkFilterNode(*node, count != 0, kFilterImageRole);
    }
    tvFilters->viewport()->update();
}

void TfmAnalysis::PrepareGroups(bool NewData)
{
    // A map of the record's layout gives the geometric segment areas and the default groups.
    TCombView layout;
    layout.SetCombType(cvPlots->CombType());
    layout.SetResolution(cvPlots->Resolution());
    layout.SetAngleEnd(FData->RawData().StimBlock.ViewAngle());
    layout.SetDistortion(FData->RawData().StimBlock.Distortion());
    layout.resize(400, 400);
    const int count = FData->RawData().GetSegmentCount();
    const bool led = FData->RawData().StimBlock.Device() == kDeviceLedStimulator;
    for (int c = 1; c <= 6; ++c) {
        if (NewData || FData->GetGroupCombs(c, ScanGroup::All).IsEmpty()) {
            FData->SetGroupCombs(c, ScanGroup::All, layout.GetAllCombs());
            for (int r = 0; r < ScanGroup::Rings; ++r)
                FData->SetGroupCombs(c, ScanGroup::FirstRing + r, layout.GetRingCombs(r + 1));
            for (int q = 0; q < ScanGroup::Quadrants; ++q)
                FData->SetGroupCombs(c, ScanGroup::FirstQuadrant + q, layout.GetQuadrantCombs(q + 1));
            for (int g = 12; g < ScanGroup::FirstUser + ScanGroup::Users; ++g)
                FData->SetGroupCombs(c, g, TCombSet());
        }
        for (int s = 1; s <= count; ++s)
            FData->SetCombValue(c, s, led ? FData->GetCombArea(s) : layout.GetCombArea(s));
    }
}

void TfmAnalysis::SetupPlotsMap()
{
    cvPlots->SetCombType(DartLayout ? ctDart : GF1Layout ? ctGF1 : ct2D);
    TCombShowFlags flags = cvPlots->ShowFlags();
    cvPlots->SetShowFlags(DartLayout ? flags.Without(csfOutlines) : flags.With(csfOutlines));
    cvPlots->SetResolution(ResolutionOfCount(FData->RawData().GetSegmentCount(), cvPlots->Resolution()));
}

void TfmAnalysis::DisplayCheck(bool NewData)
{
    TScanData &d = *FData;
    TScanRawData &raw = d.RawData();
    // Study recordings of 103 fields have a fixed geometry.
    if (MfSwitches().IsStudyMode() && !d.Empty && raw.GetSegmentCount() == 103) {
        raw.StimBlock.SetViewAngle(27.27f);
        raw.StimBlock.SetDistortion(4.0f);
    }
    ReloadInternalNormals();
    // Displaying never marks the record changed.
    const bool changed = d.Modified;
    TWaitCursor wait;
    // Page changes made here are not the operator's: the record is shown at the end.
    const QSignalBlocker quiet(pcView);
    // The examination class by the mode.
    const uint32_t code = raw.GetModeCode();
    if (code & kModeErg)
        d.CheckClass = QStringLiteral("mfERG");
    else if (code & kModeVep)
        d.CheckClass = QStringLiteral("mfVECP");
    // Zooms and drag markers start afresh; the layout follows the stimulator.
    PlotsZoom = GroupsZoom = 1.0f;
    PlotsDragMarker = GroupsDragMarker = 1;
    const int device = raw.StimBlock.Device();
    GF1Layout = raw.GetSegmentCount() == 103 && device == kDeviceGanzfeld1;
    DartLayout = raw.GetSegmentCount() == 61 && device == kDeviceDartboard;
    // The menu items the operating modes and the mode hide.
    HiddenItems = ComputeHiddenItems(MfOpModes(), code);
    miChannelsFormula->setVisible(!FormulaHidden(MfOpModes()));
    FillAnalysisKindList();
    HiddenItems.set(size_t(kHiddenStepBase + kStepDsp));
    // The processing steps offered in the filter tree.
    tvFilters->clear();
    for (int step : OfferedSteps(HiddenItems)) {
        auto *node = new QTreeWidgetItem(tvFilters, QStringList(ProcessingShortName(step)));
        node->setData(0, kFilterStepRole, step);
    }
    // The spectrum only for LED flicker.
    miViewDFT->setVisible((code & kModeLedFlicker) != 0);
    miTwoWave->setChecked(false);
    // The images page for stored pictures or scanning-laser images.
    bool images = false;
    if (d.Stored && FForms.DM1) {
        if (d.Pictures.isEmpty()) {
            const QString folder =
                QDir(FForms.DM1->ImageDir).filePath(FForms.DM1->GetImageSubDir(d.Patient.PatNo, d.CheckNo));
            const QDir dir(folder);
            if (dir.exists() && !dir.isEmpty()) {
                const QString question = QStringLiteral("Found images of examination not stored in DB in \"\n\r") +
                                         folder + QStringLiteral("\", try to correct?");
                if (ConfirmYesNo(question) == mrYes) {
                    FForms.DM1->AddExamPictures(d.Patient.PatNo, d.CheckNo, folder, raw.GetChannelNamesText(),
                                                QStringLiteral("ZIVIzud fundus image"));
                    FForms.DM1->ListExamPictures(d.Patient.PatNo, d.CheckNo, d.Pictures);
                }
            }
        }
        images = !d.Pictures.isEmpty();
    } else
        images = GeneralData().SLOEnabled && !raw.SloImageFolder.isEmpty();
    SetPageVisible(pcView, tsImages, images);
    if (images) LoadImageList();
    // The pages of a record with data, or "No Data".
    const bool empty = d.Empty;
    // Hiding the current page moves the tabs to a neighbour of it; data replace "No Data" by "Plots".
    const bool noDataShown = pcView->currentWidget() == tsNoData;
    for (QWidget *page : {tsInfo, tsPlots, ts2D, tsGrps})
        SetPageVisible(pcView, page, !empty);
    SetPageVisible(pcView, ts3D, !empty && !GF1Layout);
    SetPageVisible(pcView, tsNoData, empty);
    gbFilters->setEnabled(!empty);
    if (empty) {
        pcView->setCurrentWidget(tsNoData);
        lbNotLoaded->setText(d.IsPatientEmpty()
                                 ? TranslateText(QStringLiteral("Data not loaded"))
                                 : TranslateText(QStringLiteral("Patient data loaded, exam. data empty")));
    } else if (noDataShown || pcView->currentWidget() == tsNoData)
        pcView->setCurrentWidget(tsPlots);
    // Rings only outside VEP modes.
    pcBlocks->setTabVisible(pcBlocks->indexOf(tsRings), d.IsNonVepMode());
    // The description and the record commands.
    EnableEdit(edDescTestResult, !empty);
    EnableRecordCommands();
    // Measure or Back, by preview mode, and the caption.
    if (!PreviewMode) {
        UpdateWindowCaption();
        miMeasure->setText(TranslateText(QStringLiteral("&Measure")) + QStringLiteral("..."));
        btnMeas->setText(TranslateText(QStringLiteral("&Measure")));
        btnMeas->setToolTip(QStringLiteral("Switch to measurement window (start or continue a test)."));
    } else {
        UpdateWindowCaption(); // adds " - Preview results"
        miMeasure->setText(TranslateText(QStringLiteral("&Back")));
        btnMeas->setText(TranslateText(QStringLiteral("&Back")));
        btnMeas->setToolTip(QStringLiteral("Finish preview mode and return to test window."));
    }
    miFullScaleZoom->setChecked(false);
    miDifference->setChecked(true);
    // The views of a record with data:
    if (!empty) {
        SetupPlotsMap();
        // The field map's angle, distortion and fixation.
        if (raw.StimBlock.ViewAngle() == 0) raw.StimBlock.SetViewAngle(30);
        cvPlots->SetAngleEnd(raw.StimBlock.ViewAngle());
        cvPlots->SetDistortion(raw.StimBlock.Distortion());
        if (raw.Fixation.FixPos < 255) cvPlots->SetFocusComb(raw.Fixation.FixPos);
        // No normalising for the Ganzfeld and dartboard layouts.
        if (GF1Layout || DartLayout) {
            miNormalized->setEnabled(false);
            miNormalized->setChecked(false);
        } else {
            miNormalized->setEnabled(true);
            const int start =
                GeneralData().ProgIni->ReadInteger(QStringLiteral("Presets"), QStringLiteral("NormalizedStartMode"), 2);
            miNormalized->setChecked(start == 0 ? true : start == 1 ? false : d.GetNormalized());
        }
        miNormalizedClick(nullptr);
        CWaveAnalysis1Click(nullptr);
        miTotalsClick(nullptr);
        LoadSearchRanges();
        PrepareGroups(NewData);
        cbPlotsGradClick(nullptr);
        // The recorded channels to choose from.
        cbChanSelect->clear();
        for (int c = 1; c <= 6; ++c)
            if (raw.IsChannelSelected(c)) cbChanSelect->addItem(QString::number(c), c);
        if (cbChanSelect->count() > 0) {
            cbChanSelect->setCurrentIndex(0);
            SetDataChannel(cbChanSelect->itemData(0).toInt());
        }
        // Whether the kept record can be compared with the preview.
        KeptComparable = false;
        if (PreviewMode && FKeptData && !FKeptData->Empty) {
            TScanRawData &kept = FKeptData->RawData();
            KeptComparable = kept.GetChannelMask() == raw.GetChannelMask() && kept.GetPlotLen() == raw.GetPlotLen() &&
                             kept.GetSegmentCount() == raw.GetSegmentCount() && kept.GetModeCode() == code;
            if (KeptComparable && FKeptData->GetDataSource() != 0) FKeptData->SelectDataSource(0);
        }
        SetupCombView(*cvPlots);
        Setup2DView();
        Setup3DView();
        UpdateGroupsPage();
        // The analysed kind of the record.
        cbAnalyse->setCurrentIndex(-1);
        SetAnalyse(d.GetAnalyseKind(), true);
        UpdateFilterTree();
    }
    // A new or unstored record takes the address of the configuration.
    if (!d.Stored || NewData) d.Address = ReadInformationText(QStringLiteral("Address"));
    // New data: the operator, the clinic and the automatic filters.
    if (NewData) {
        stSum->clear();
        MinPlotSpan = 1e-7f;
        d.OperatorShort = GetCurrentUserShort();
        d.Operator = GetCurrentUserDesc();
        d.Clinic = ReadInformationText(QStringLiteral("Clinic"));
        const std::vector<int> steps = AutoFilterSteps(*GeneralData().ProgIni);
        if (!d.Empty) {
            for (int step : steps)
                d.ApplyProcessing(step);
            UpdateFilterTree();
        }
    }
    // The information, header and parameter pages.
    AnalyseInfo();
    UpdateHeader();
    FillParameterPage();
    if (pcView->isTabVisible(pcView->indexOf(tsImages))) UpdateImageOverlay();
    // Displaying never marks the record changed.
    d.Modified = changed;
}

void TfmAnalysis::EnableRecordCommands()
{
    const bool empty = FData->Empty;
    const bool db = GeneralData().DBOpen;
    // While the reference record is shown, nothing may record, store or change it.
    const bool own = !ReferenceShown();
    miLoad->setEnabled(db && !PreviewMode && own);
    btnLoad->setEnabled(miLoad->isEnabled());
    miDBMaintenance->setEnabled(db && !PreviewMode && own);
    btnDBServices->setEnabled(miDBMaintenance->isEnabled());
    miSave->setEnabled(db && !PreviewMode && !empty && own);
    btnSave->setEnabled(miSave->isEnabled());
    miNew->setEnabled(!PreviewMode && !empty && own);
    miPrint->setEnabled(!PreviewMode && !empty);
    miMeasure->setEnabled(own);
    btnMeas->setEnabled(own);
    mnAnalysis->setEnabled(!empty);
    mnResultView->setEnabled(!empty);
    miAutoMarkAll->setEnabled(!empty);
    mnFilters->setEnabled(!empty && !MfSwitches().StudyLocked() && own);
    miChannelsFormula->setEnabled(!PreviewMode && !empty && own);
    cbAnalyse->setEnabled(mnAnalysis->isEnabled());
    EnableEdit(tvFilters, mnFilters->isEnabled());
    btnResetAll->setEnabled(mnFilters->isEnabled());
    btnApplyDSP->setEnabled(own && !MfSwitches().StudyLocked());
    btnPrint->setEnabled(miPrint->isEnabled());
    EnableEdit(cbCheckType, !empty);
    EnableEdit(cbChanSelect, !empty);
    EnableEdit(edChanName, !empty && own);
}

void TfmAnalysis::RefreshResults()
{
    TScanData &d = *FData;
    if (d.Empty) return;
    const int c = d.CurrentChannel;
    if (c < 1 || c > 6 || !d.RawData().IsChannelSelected(c)) return;
    const int k = std::clamp(int(d.GetAnalyseKind()), 0, 19);
    WriteDebugLine(kLogWorkflow, QStringLiteral("new data..."));
    MarkValueTablesStale();
    // The image overlay's settings when the images page shows.
    const bool images = pcView->isTabVisible(pcView->indexOf(tsImages));
    if (images) {
        cbOverlayCurves->setChecked(
            GeneralData().ProgIni->ReadBool(QStringLiteral("Images"), QStringLiteral("ShowCurves"), true));
        cbOverlayGrid->setChecked(
            GeneralData().ProgIni->ReadBool(QStringLiteral("Images"), QStringLiteral("ShowGrid"), true));
    }
    SetNormalChannelBox(d.IsNormalChannel(c));
    TWaitCursor wait;
    // The typical values only while asked for.
    if (!miUseTypical->isChecked()) {
        TypicalValues.reset();
        TypicalSignature.clear();
    } else {
        const QString s = d.GetExamCode();
        WriteDebugLine(kLogWorkflow,
                       QStringLiteral("data signature: ") + s + QStringLiteral("(typical: ") + TypicalSignature + ")");
        if (s != TypicalSignature) {
            TypicalValues = d.LoadTypicalCurves(c);
            TypicalSignature = TypicalValues ? s : QString();
        }
    }
    // The plots' smallest span follows the channel's range.
    WriteDebugLine(kLogWorkflow, QStringLiteral("calculate value min max for plots"));
    MinPlotSpan = d.RawData().GetChannelRecord(c).VMax / 1000.0f;
    // The value range of the field results and amplitudes.
    const int count = d.RawData().GetSegmentCount();
    std::vector<float> results, amplitudes;
    for (int s = 1; s <= count; ++s) {
        results.push_back(d.GetCombResult(c, s));
        for (int m = 1; m <= 2; ++m)
            amplitudes.push_back(d.GetCombMarker(c, s, m).Value);
    }
    ValueDecimals = ValueDecimalsFor(results, KindScale[size_t(k)]);
    MarkerDecimals = MarkerDecimalsFor(amplitudes);
    // The sum of all fields in the status line.
    const double p1 = d.GetGroupResultOfKind(c, ScanGroup::All, 0);
    const double a = SumAmplitude(p1, d.GetNormalized(), d.GetGroupValue(c, ScanGroup::All), d.GetGroupTotals(),
                                  d.GetGroupCombCount(c, ScanGroup::All));
    const double t = d.GetGroupResultOfKind(c, ScanGroup::All, 4);
    stSum->setText(SumLineText(TranslateText(QStringLiteral("Sum P1-wave")), a, t));
    WriteDebugLine(kLogWorkflow, QStringLiteral("set mirrors"));
    SetRetinaView(RetinaView);
    // The page shown is redrawn.
    QWidget *page = pcView->currentWidget();
    if (page == tsPlots)
        PlotsCombFlagsChange(nullptr);
    else if (page == ts2D)
        Update2DView();
    else if (page == ts3D)
        Update3DView();
    else if (page == tsGrps)
        RefreshGroups();
    UpdateFilterTree();
    AnalyseInfo();
    if (images && cbOverlayCurves->isChecked()) UpdateImageOverlay();
}

} // namespace mfwindows
