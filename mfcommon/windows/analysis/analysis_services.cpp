// The window services the pages share: the data channel, field-map values, caption, header.

#include "common/config/general_data.h"
#include "common/convert/time_texts.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "records/db/dm1.h"
#include "records/dialogs/database_list.h"
#include "records/operators/current_user.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {

// An index outside the list gives an empty name, so SetDataChannel's comparison with a source name
// fails instead of reading past the list.
QString CurrentSource(TScanData &Data)
{
    const QStringList &sources = Data.GetDataSources();
    const int index = Data.GetDataSource();
    return index >= 0 && index < sources.size() ? sources[index] : QString();
}

} // namespace

// More than a getter: while FShownRefKept is set, its channel wins and is copied into FData, so
// both records stay on one channel.
int TfmAnalysis::GetCurrentChannel()
{
    if (FShownRefKept) FData->CurrentChannel = FShownRefKept->CurrentChannel;
    return FData->CurrentChannel;
}

// Stores the channel, looks for normals or a reference, and enables the views that the result
// allows. NormalReferenceMode ends as 0 for neither, 1 for normals or 2 for a reference record.
// The pages are not redrawn here, so callers such as ChangeChannel call RefreshResults afterwards.
void TfmAnalysis::SetDataChannel(int Channel)
{
    // The channel of the record, the kept reference and the channel box.
    WriteDebugLine(kLogWorkflow, QStringLiteral("set data chan"));
    // The record gets the channel before the box is moved. If the box's signal leads to
    // ChangeChannel, that finds the channel already set and returns, which prevents a loop.
    FData->CurrentChannel = Channel;
    if (FShownRefKept) FShownRefKept->CurrentChannel = Channel;
    const int entry = cbChanSelect->findData(Channel);
    if (entry >= 0 && entry != cbChanSelect->currentIndex()) cbChanSelect->setCurrentIndex(entry);
    // A channel missing from the box leaves its selection alone, so the name shown is that of the
    // selected entry.
    if (cbChanSelect->currentIndex() >= 0) {
        const int selected = cbChanSelect->currentData().toInt();
        edChanName->setText(FData->RawData().GetChannelRecord(selected).Name);
    }
    // No normals or reference until they are found.
    NormalReferenceMode = 0;
    miNormDBOverview->setEnabled(false);
    miExportNormDB->setEnabled(false);
    // The normals database lies beside the working database, wherever that is. Its overview
    // and export only read it, whatever the check shows: they are offered whenever it is there.
    const QString folder = FForms.DM1 ? FForms.DM1->GetAliasPath(FForms.DM1->WorkingAlias()) : QString();
    // An empty folder has to be ruled out first, because QDir takes an empty path as the current
    // directory.
    const bool normalsDb = !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(QStringLiteral("normals.db")));
    miNormDBOverview->setEnabled(normalsDb);
    miExportNormDB->setEnabled(normalsDb);
    // Other data sources keep mode 0. A loaded reference record goes first: the normals are
    // searched only without one, and mode 1 needs both the database file and a successful search.
    if (!FData->Empty && CurrentSource(*FData) == QStringLiteral("FOK")) {
        if (!FRefData) {
            if (normalsDb && SelectNormalsForChannel()) NormalReferenceMode = 1;
        } else
            NormalReferenceMode = 2;
    }
    // The relative views that the normals or the reference allow.
    const bool reference = NormalReferenceMode == 2;
    const bool normals = NormalReferenceMode == 1;
    miRelReference->setEnabled(reference);
    miReferenceOnly->setEnabled(reference);
    miDeactivateReference->setEnabled(reference);
    miLimitCheck->setEnabled(normals);
    miDiffNormal->setEnabled(normals);
    miNormalOnly->setEnabled(normals);
    // A view the mode does not offer falls back to the relative view; the reference views stay
    // chosen while a reference record is loaded.
    const QAction *view = agRelative->checkedAction();
    // setChecked does not emit triggered, so miRelToNormClick, which itself calls SetDataChannel,
    // is not started from here.
    if (!view || !view->isEnabled()) miRelNormal->setChecked(true);
    UpdateWindowCaption();
}

QString TfmAnalysis::FormatKindValue(double Value) const
{
    // KindScale is indexed with the kind, so the kind is held within 0 to 19; a kind of 25 would
    // use entry 19.
    const int kind = std::clamp(int(FData->GetAnalyseKind()), 0, 19);
    return mfwindows::FormatValueByMagnitude(Value * KindScale[size_t(kind)]);
}

// Collects the display rules from the page, the menus and the counters, lets CombDisplayValue turn
// each segment's result into the value shown, and hands values and range to the view. The order
// matters, since the rules read the range back from the view.
void TfmAnalysis::FillCombValues(TCombView &View)
{
    const int channel = FData->CurrentChannel;
    // The counters below are indexed with channel - 1, so channel 0 must not get through. The view
    // then keeps its former values.
    if (FData->Empty || channel < 1) return;
    const int kind = std::clamp(int(FData->GetAnalyseKind()), 0, 19);
    const double scale = KindScale[size_t(kind)];
    // The rules the field values are shown by.
    TCombRules rules;
    rules.SumPeakTime = FData->GetGroupResultOfKind(channel, ScanGroup::All, 4);
    rules.LatencyDelta = LatencyDelta;
    QWidget *page = pcView->currentWidget();
    rules.Page = page == ts2D || page == ts3D ? TCombPage::Map2D3D
                 : page == tsPlots            ? TCombPage::Plots
                                              : TCombPage::Other;
    const bool map = rules.Page == TCombPage::Map2D3D;
    // A limit check against the normal range.
    rules.LimitCheck = map && miLimitCheck->isChecked();
    // The limits come from sets 0 and 1, which the loop below reads as minimum and maximum of each
    // field. If they arrive reversed, the view gets them swapped and the rules take them back from
    // it: Lo 80 and Hi 20 end as Lo 20 and Hi 80.
    if (rules.LimitCheck) {
        rules.Lo = NormalRefMin(0);
        rules.Hi = NormalRefMax(1);
        if (rules.Lo < rules.Hi) {
            View.SetValMin(float(rules.Lo));
            View.SetValMax(float(rules.Hi));
        } else {
            View.SetValMin(float(rules.Hi));
            View.SetValMax(float(rules.Lo));
            rules.Lo = View.ValMin();
            rules.Hi = View.ValMax();
        }
    }
    rules.DifferenceView = map && miDiffNormal->isChecked();
    rules.DifferenceAbsolute = miDifference->isChecked();
    rules.NormalOnly = miNormalOnly->isChecked();
    // Only entries 4 to 6 of the view box show the normals themselves; an index of -1 or another
    // entry keeps the measured values.
    switch (cbPlotsViewType->currentIndex()) {
    case 4: rules.PlotsDisplay = TPlotsDisplay::NormalMean; break;
    case 5: rules.PlotsDisplay = TPlotsDisplay::NormalMinima; break;
    case 6: rules.PlotsDisplay = TPlotsDisplay::NormalMaxima; break;
    default: rules.PlotsDisplay = TPlotsDisplay::Keep; break;
    }
    // Read after the limit check has set its range, so that the rules carry that range and not the
    // previous one.
    rules.ViewMin = View.ValMin();
    rules.ViewMax = View.ValMax();
    rules.MarkBelow20 = FData->ProcessingCounters[size_t(channel - 1)][7] > 0;
    rules.CheckPeaks = FData->ProcessingCounters[size_t(channel - 1)][8] > 0;
    // The values of the fields and their largest difference.
    LargestDifference = 0;
    const int count = FData->RawData().GetSegmentCount();
    // The map reads as many values as its own layout holds, which may be more than the record's.
    std::vector<float> values(size_t(std::max({count, View.GetCombCount(), 0})));
    // Segments count from 1 and the vector from 0. With 61 segments and a layout of 103 fields,
    // entries 61 to 102 stay 0; the view gets only a bare pointer, so the buffer must cover its
    // whole layout.
    for (int s = 1; s <= count; ++s) {
        TCombInput in;
        in.Value = FData->GetCombResult(channel, s) * scale;
        // The typical values may be absent or shorter than the record; such fields keep the
        // default of TCombInput. They take the same scale as the value so that the two can be
        // compared.
        if (TypicalValues && size_t(s - 1) < TypicalValues->size())
            in.Typical = (*TypicalValues)[size_t(s - 1)] * scale;
        if (rules.CheckPeaks) in.PeakTime = FData->GetCombResultOfKind(channel, s, 4);
        in.NormMin = NormalRefCombValue(0, s);
        in.NormMax = NormalRefCombValue(1, s);
        in.NormMean = NormalRefCombValue(2, s);
        // LargestDifference is set to 0 before the loop and passed to each call, so it ends as the
        // largest of this fill alone.
        values[size_t(s - 1)] = float(CombDisplayValue(rules, in, LargestDifference));
    }
    // A difference view centres its range on zero.
    if (rules.DifferenceView) {
        // Only the absolute difference is centred: a largest normal of 40 gives -20 to 20. The
        // relative one gets the fixed range 60 to 125.
        if (miDifference->isChecked()) {
            const double h = NormalRefMax(1);
            View.SetValMin(float(-h / 2));
            View.SetValMax(float(h / 2));
        } else {
            View.SetValMin(60);
            View.SetValMax(125);
        }
    } else if (rules.LimitCheck) {
        View.SetValMin(float(rules.Lo));
        View.SetValMax(float(rules.Hi));
    }
    // A dartboard relief spreads its values on 241 fields.
    if (DartLayout && &View == cv3DComb)
        View.ExpandValuesTo241(values.data());
    else
        View.SetValues(values.data());
    WriteDebugLine(kLogWorkflow, QStringLiteral("fill values of ") + View.objectName());
}

QString TfmAnalysis::ActivePageCaption() const
{
    // The ampersand in a tab text marks the shortcut letter and must not reach the title: "&Maps"
    // becomes "Maps".
    return pcView->tabText(pcView->currentIndex()).remove(QLatin1Char('&'));
}

// Builds the title from the present state of the page and menus, so it has to run after they have
// changed; SetDataChannel calls it last for that reason.
void TfmAnalysis::UpdateWindowCaption()
{
    TCaptionState state;
    state.Empty = FData->Empty;
    state.PageCaption = ActivePageCaption();
    QWidget *page = pcView->currentWidget();
    state.Page = page == ts2D || page == ts3D ? TCaptionPage::Map2D3D
                 : page == tsPlots            ? TCaptionPage::Plots
                                              : TCaptionPage::Other;
    state.RelativeToNormal = miRelNormal->isChecked();
    // SetDataChannel enables the limit check only in mode 1, so this flag also tells whether
    // normals were found for the channel.
    state.LimitCheckEnabled = miLimitCheck->isEnabled();
    state.LimitCheck = miLimitCheck->isChecked();
    state.DifferenceResult = miDiffNormal->isChecked();
    state.NormalOnly = miNormalOnly->isChecked();
    state.RelativeToReference = miRelReference->isChecked();
    state.ReferenceOnly = miReferenceOnly->isChecked();
    state.PlotsRelative = miPlotsRelative->isChecked();
    // The member CaptionSuffix hides the free function of the same name inside the class, hence
    // the namespace in front of the call.
    CaptionSuffix = mfwindows::CaptionSuffix(state, [](const QString &Text) { return TranslateText(Text); });
    QString nick;
    GetCurrentDBNick(nick);
    QString caption = WindowCaption(BaseCaption, CaptionSuffix, nick);
    // Later caption updates (channel, page) keep showing that this is a preview.
    if (PreviewMode) caption += QStringLiteral(" - ") + TranslateText(QStringLiteral("Preview results"));
    setWindowTitle(caption);
}

// The system ini goes first, and the program ini is asked only if that gives no text. Either may
// be null; without both the result is empty.
QString TfmAnalysis::ReadInformationText(const QString &Key) const
{
    QString text;
    if (GeneralData().SysIni) text = GeneralData().SysIni->ReadString(QStringLiteral("Information"), Key, QString());
    if (text.isEmpty() && GeneralData().ProgIni)
        text = GeneralData().ProgIni->ReadString(QStringLiteral("Information"), Key, QString());
    return text;
}

// Patient and examination are filled separately, because a patient can be loaded while the
// examination is still empty.
void TfmAnalysis::UpdateHeader()
{
    TScanData &d = *FData;
    const TPatient &p = d.Patient;
    // The age on the day of birth itself has a value only if the birth date is usable, so this
    // tests the date without needing a second one.
    const bool validBirth = AgeAt(p.BDate, p.BDate).has_value();
    // Without a patient the information page is empty.
    if (d.IsPatientEmpty()) {
        lbNotLoaded->setText(TranslateText(QStringLiteral("Data not loaded")));
        edPatName->clear();
        edPatComment->clear();
        edAge->clear();
        edOperator->setText(GetCurrentUserLabel());
    } else {
        lbNotLoaded->setText(TranslateText(QStringLiteral("Patient loaded, exam. data empty")));
        edPatName->setText(d.GetPatientName(false));
        const std::optional<int> age = AgeAt(p.BDate, Clock().Now());
        edAge->setText(age ? QString::number(*age) : QString());
        edPatComment->setText(DiagnosisOneLine(p.Notice));
    }
    // Without an examination its fields are empty.
    if (d.Empty) {
        cbIsNormal->setEnabled(false);
        edCheckTime->clear();
        cbCheckType->clear();
        cbChanSelect->clear();
        edCheckDevice->clear();
        edDescTestResult->clear();
        edOperator->setText(GetCurrentUserLabel());
    } else {
        QString time = DateTimeToStr(d.CreationDate);
        // This is the age on the day of the examination, while edAge counts up to now: for someone
        // examined at 40 ten years ago the two show 40 and 50.
        if (validBirth)
            time += QStringLiteral("  (Age: ") + QString::number(YearsBetween(d.CreationDate, p.BDate)) +
                    QStringLiteral(")");
        edCheckTime->setText(time);
        SetNormalChannelBox(d.IsNormalChannel(d.CurrentChannel));
        lbExamRecno->setText(QStringLiteral("# ") + QString::number(d.CheckNo));
        cbCheckType->clear();
        cbCheckType->addItems(d.GetDataSources());
        cbCheckType->setCurrentIndex(d.GetDataSource());
        // With a single data source there is nothing further to show, and study mode hides the
        // button in any case.
        btnExtraPlotView->setVisible(!MfSwitches().IsStudyMode() && d.GetDataSources().size() > 1);
        const TDeviceText device = CheckDeviceText(d.RawData().StimBlock.Device());
        edCheckDevice->setText(device.Translated ? TranslateText(device.Text) : device.Text);
        QString result = d.Diagnosis;
        // A pending text is put in front of the stored diagnosis once, "A" and "B" giving two
        // lines, and then cleared so that the next call does not add it again.
        if (!PendingResultText.isEmpty()) {
            result = PendingResultText + QStringLiteral("\n") + result;
            PendingResultText.clear();
        }
        edDescTestResult->setPlainText(result);
        edOperator->setText(d.Operator);
    }
    edAddress->setPlainText(ReadInformationText(QStringLiteral("Address")));
    edClinic->setText(ReadInformationText(QStringLiteral("Clinic")));
}

// Fills in a patient name built from the centre number, "00" if the ini has none, so a study of
// the N kind gets "0_CS00". Outside study mode the patient is left as it is.
void TfmAnalysis::SetStudyPatientDefaults()
{
    const TMfSwitches &sw = MfSwitches();
    if (!sw.IsStudyMode()) return;
    const QString center =
        GeneralData().ProgIni->ReadString(QStringLiteral("Study"), QStringLiteral("Center"), QStringLiteral("00"));
    if (sw.IsStudyModeN()) {
        FData->Patient.Name = QStringLiteral("0_CS") + center;
        FData->Patient.CName = QStringLiteral("controlxx");
    } else {
        FData->Patient.Name = QStringLiteral("1_CS") + center;
        FData->Patient.CName =
            QStringLiteral("xx_") + FormatDateTime(QStringLiteral("yymmdd"), Clock().Now()) + QStringLiteral("OD");
    }
}

void TfmAnalysis::MarkRecordChanged()
{
    FData->Modified = true;
}

// An index outside the list, such as -1 for no selection, gives an empty name.
QString TfmAnalysis::GetSelectedImageFile() const
{
    return SelectedSnapshot >= 0 && SelectedSnapshot < SnapshotFiles.size() ? SnapshotFiles[SelectedSnapshot]
                                                                            : QString();
}

void TfmAnalysis::ChangeChannel(QObject *)
{
    if (cbChanSelect->currentIndex() < 0) return;
    const int channel = cbChanSelect->currentData().toInt();
    // SetDataChannel moves the box too, so a call for the channel already set must end here.
    if (channel == FData->CurrentChannel) return;
    SetDataChannel(channel);
    RefreshResults();
}

// Switches the loaded records to the chosen source together, so that data and reference stay
// comparable. The channel is then set again although it has not changed, because the normals and
// the views offered depend on the source.
void TfmAnalysis::cbCheckTypeChange(QObject *)
{
    const int index = cbCheckType->currentIndex();
    if (index < 0 || index == FData->GetDataSource()) return;
    if (PreviewMode && KeptComparable && FKeptData) FKeptData->SelectDataSource(index);
    FData->SelectDataSource(index);
    // The reference can be the very record held by FData; the comparison keeps the source from
    // being selected twice on it.
    if (FRefData && FRefData != FData.get()) FRefData->SelectDataSource(index);
    if (FShownRefKept) FShownRefKept->SelectDataSource(index);
    SetDataChannel(FData->CurrentChannel);
    RefreshResults();
}

// The legend ranges are loaded before RefreshResults, so that the page is drawn with the colours
// that belong to it.
void TfmAnalysis::pcViewChange(QObject *)
{
    QWidget *page = pcView->currentWidget();
    if (page != tsPlots) mmCombInfo->hide();
    // The limit check colours below, within and above the normal range with the fixed table.
    if ((page == ts2D || page == ts3D) && miLimitCheck->isChecked())
        ReadColorLegendRanges(nullptr);
    else
        ReadColorLegendRanges(GeneralData().ProgIni);
    UpdateWindowCaption();
    RefreshResults();
}

void TfmAnalysis::DescTestDiagChange(QObject *)
{
    if (!FData) return;
    FData->Diagnosis = edDescTestResult->toPlainText();
    UpdateHeader();
}

void TfmAnalysis::btnCopyImgResToResClick(QObject *)
{
    const QString memo = edDescTestResult->toPlainText();
    // A memo of nothing but blanks counts as empty and is replaced; otherwise the measurement
    // follows after a space.
    if (!memo.trimmed().isEmpty())
        edDescTestResult->setPlainText(memo + QStringLiteral(" ") + edImageMeasure->text());
    else
        edDescTestResult->setPlainText(edImageMeasure->text());
}

void TfmAnalysis::cbDSPFiltersChange(QObject *) {}

} // namespace mfwindows
