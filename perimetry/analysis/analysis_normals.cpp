// The normal values of the current channel: the normals database query of a channel change,
// its restrictions and overview; the limits and plot scale of the threshold dialog.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "mfcommon/windows/normals/norm_db_overview_form.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/analysis/normals_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/record/scan_data.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/exceptions.h"
#include "records/db/dm1.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>

#include <cmath>

namespace perimetry {

namespace {

// Runs the normals query for a channel change and keeps the threshold shown on the Plots page in
// step with the current kind. SetChannel opens the normals database, fills its selection from the
// record and the menu items, runs the query and closes the database again. What remains is
// FNormalsOpen and FNormalsFound, which decide which menu items are enabled. The limits come
// separately from the program's ini file through LoadNormLimits into FNormLimits, and
// ShowThreshold only reads that array, so the limits must be loaded before it shows anything
// meaningful.
constexpr int kQueryResolution = 58;
// The position here is the first index of FNormLimits. ShowThreshold reads row 2 for THR, so the
// order must not change.
const char *const kTypes[3] = {"MIN", "MAX", "THR"};

} // namespace

// Does nothing without a record. The menu items are read as they stand, so a caller that changes a
// restriction must set it before the call.
void TfmAnalysis::SetChannel(int Channel)
{
    if (!FData) return;
    // The normals database of the working database, for the channel.
    FData->CurrentChannel = Channel;
    if (FForms.DM1) FNormDB->SetDataBase(FForms.DM1->WorkingAlias());
    FNormDB->SetActive(true);
    // The state is read back instead of assumed, so a database that did not open takes the else
    // branch below.
    FNormalsOpen = FNormDB->Active();
    // The normals of the record's mode and stimulus.
    if (FNormalsOpen) {
        TScanData &d = *FData;
        if (!d.Empty) {
            const TScanRawData &raw = d.RawData();
            mfwindows::TNormSelection &s = FNormDB->Selection;
            s.Res = kQueryResolution;
            s.StimType = int32_t(raw.GetModeCode());
            s.StimDev = raw.StimBlock.Device();
            s.ViewAngle = raw.StimBlock.ViewAngle();
            s.Distortion = raw.StimBlock.Distortion();
            s.ValType = kKinds[size_t(CurrentKind())].NormalsValueType;
            s.EyeText.clear();
            // This is the eye, not the recording channel: 1 for right, 2 for left.
            s.Chan = FRightEye ? 1 : 2;
            const double days = Now() - d.Patient.BDate;
            // Dates count in days, and the age is rounded, not cut off: 14800 days / 365 = 40.55
            // gives 41. A birth date that is not a finite number gives 0, because lround has no
            // defined result for it.
            s.Age = std::isfinite(days) ? int32_t(std::lround(days / 365)) : 0;
            const QString sex = d.Patient.Sex.trimmed();
            // Only the first letter counts, in upper case, so " female" becomes F. A blank entry
            // becomes a dash.
            s.Sex = sex.isEmpty() ? QChar(u'-') : sex.at(0).toUpper();
            // One menu item switches both restrictions, view angle and distortion.
            s.UseViewAngle = s.UseDistortion = miNdbAD->isChecked();
            s.UseAge = miNdbAge->isChecked();
            s.UseSex = miNdbSex->isChecked();
            FNormDB->SegScale.fill(1.0f);
        }
        FNormalsFound = FNormDB->SelectNormals();
        WriteDebugLine(kLogDatabase, QStringLiteral("normals of channel %1, value type %2: %3")
                                         .arg(Channel)
                                         .arg(FNormDB->Selection.ValType)
                                         .arg(FNormalsFound ? QStringLiteral("found") : QStringLiteral("none")));
        const bool wasNormal = mi2D3Dfitview->isChecked() || mi2D3DDiffView->isChecked() || miShowNormal->isChecked();
        for (QAction *item : {mi2D3Dfitview, mi2D3DDiffView, miShowNormal})
            item->setEnabled(FNormalsFound);
        // The message appears only if a normal view was in use. A database that could not be
        // opened does not lead here.
        if (!FNormalsFound && wasNormal) {
            ShowTranslatedMessage(QStringLiteral(
                "This normals cannot found in database.\r\nReturn to view \"Relativ To Internal Normal\"!"));
            miRelToNorm->setChecked(true);
        }
        // FNormalsOpen keeps its value after this, so it means that the database could be opened,
        // not that it still is.
        FNormDB->SetActive(false);
    } else {
        FNormalsFound = false;
    }
    // The normal views and the selection items only with normals.
    for (QAction *item : {mi2D3Dfitview, mi2D3DDiffView, miShowNormal})
        if (!FNormalsOpen) item->setEnabled(false);
    for (QAction *item : {miLeftEye, miNdbAD, miNdbAge, miNdbSex, NormalDBOverview1})
        item->setEnabled(FNormalsOpen);
    ShowThreshold();
    UpdateCaption();
}

// The item is toggled first, because SetChannel reads its checked state for the new query. A
// sender that is no QAction only repeats the query.
void TfmAnalysis::miNdbFitsClick(QObject *Sender)
{
    if (auto *item = qobject_cast<QAction *>(Sender)) item->setChecked(!item->isChecked());
    SetChannel(CurrentChannel());
    RefreshViews();
}

void TfmAnalysis::NormalDBOverview1Click(QObject *)
{
    mfwindows::TfmNormDbOverview overview(this);
    try {
        overview.Execute();
    } catch (const Exception &e) {
        // The exception ends here as a message and does not travel on into the event loop.
        ShowErrorMessage(TranslateText(QStringLiteral("Normal DB Overview")), e.Message());
    }
}

// Without a record, kind 0 is used. The unit is added only if there is one: 5 with "ms" shows "5
// ms", without a unit just "5".
void TfmAnalysis::ShowThreshold()
{
    const int k = FData ? CurrentKind() : 0;
    const int threshold = FNormLimits[2][size_t(k)];
    const QString unit = FUnitTexts[size_t(k)];
    lbInfoThreshold->setText(QString::number(threshold) + (unit.isEmpty() ? QString() : QStringLiteral(" ") + unit));
    dvPlots->SetThreshold(float(threshold));
    dvPlots->SetThresholdUnit(unit);
}

// An empty name is the sign for "no record" that LoadNormLimits and NormalValues1Click test for.
QString TfmAnalysis::IniModeName() const
{
    return FData ? FData->RawData().GetModeRecord().Name : QString();
}

// Each limit starts at 1, and kKindNone keeps that value since it is never read. Without an ini
// file the method returns early and leaves PlotScale as the caller had it.
void TfmAnalysis::ReadNormSet(const QString &Type, std::array<int, kKindCount> &Limits, int &PlotScale, bool Absolute,
                              const QString &Mode)
{
    Limits.fill(1);
    if (!GeneralData().ProgIni) return;
    TExtInifile &ini = *GeneralData().ProgIni;
    const QString section = NormSectionName(Absolute, Type, Mode);
    for (int k = 0; k < kKindCount; ++k)
        if (k != kKindNone)
            Limits[size_t(k)] = ini.ReadOrAddInteger(section, QString::fromUtf8(kKinds[size_t(k)].Name), 1);
    PlotScale = ini.ReadOrAddInteger(QString::fromLatin1(kPlotNormalSection), PlotNormalKey(Type, Mode), 1);
}

void TfmAnalysis::LoadNormLimits()
{
    const QString mode = IniModeName();
    // Without a record there is no mode to read the limits of.
    if (mode.isEmpty()) {
        for (auto &limits : FNormLimits)
            limits.fill(1);
        return;
    }
    const bool absolute = !miNormalized->isChecked();
    // All three passes write to the same FPlotRange, so the value read with the last type, THR, is
    // the one that stays.
    for (int t = 0; t < 3; ++t)
        ReadNormSet(QString::fromLatin1(kTypes[t]), FNormLimits[size_t(t)], FPlotRange, absolute, mode);
}

void TfmAnalysis::NormalValues1Click(QObject *)
{
    const QString mode = IniModeName();
    if (mode.isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Not test loaded - mode unknown."));
        return;
    }
    {
        // The inner block destroys the dialog before the limits are read again. They are reloaded
        // however the dialog was closed.
        TfmNormals dialog(this);
        dialog.Execute(mode);
    }
    LoadNormLimits();
    RefreshViews();
    ShowParameters();
}

} // namespace perimetry
