// The normal references of the current channel as the views read them: the normals-database
// set (mode 1) or the reference record (mode 2); the internal normals of the recording and the
// export of the normals database.

#include "common/config/general_data.h"
#include "common/convert/time_texts.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/image_rules.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "platform/delphi/exceptions.h"
#include "records/db/dm1.h"

#include <QAction>
#include <QDir>

#include <algorithm>

namespace mfwindows {

namespace {

// Compared with StimBlock.Device() in two places: SelectNormalsForChannel refuses such records,
// and DeviceKey passes the result on to choose the internal normals.
constexpr int kDeviceDartboard = 0x100;

// The tests run from left to right, so IsChannelSelected is asked about channels 1 to 6 of a
// filled record and about nothing else.
bool RecordedChannel(TScanData &Data, int Channel)
{
    return !Data.Empty && Channel >= 1 && Channel <= 6 && Data.RawData().IsChannelSelected(Channel);
}

// Closes the normals table however the selection ends.
struct TNormDBSession
{
    // Opening may leave the table inactive, so users test Active() right after constructing this.
    // The reference is kept for the destructor, so the database object must outlive the session.
    explicit TNormDBSession(TNormDB &DB) : Db(DB) { Db.SetActive(true); }
    ~TNormDBSession() { Db.SetActive(false); }
    TNormDB &Db;
};

} // namespace

// Copies the current record's recording conditions and patient data into FNormDB->Selection, sets
// a divisor per segment and lets SelectNormals search. False means that no normals apply or none
// were found. The table is closed again on return; NormalRefCombValue later reads the outcome from
// FNormDB->Vals.
bool TfmAnalysis::SelectNormalsForChannel()
{
    TScanData &d = *FData;
    const TScanRawData &raw = d.RawData();
    const int c = d.CurrentChannel;
    // No normals for the dartboard, nor when the program ini ignores them.
    if (raw.StimBlock.Device() == kDeviceDartboard) return false;
    // Study mode skips the ini switch altogether, so normals stay in use there whatever the entry
    // says. Without an entry the default false keeps them in use as well.
    if (!MfSwitches().IsStudyMode() &&
        GeneralData().ProgIni->ReadBool(QStringLiteral("Analyse"), QStringLiteral("IgnoreNormDB"), false))
        return false;
    if (!FForms.DM1 || c < 1 || c > 6) return false;
    // Our tables are never the old ones whose values were stored per area.
    const bool oldDatabase = false;
    // The table lies beside the working database.
    FNormDB->SetDataBase(FForms.DM1->WorkingAlias());
    // Opened ahead of the Active() test, so the early return closes the table too. The session
    // lasts to the end of the function because SelectNormals needs the open table.
    const TNormDBSession open(*FNormDB);
    if (!FNormDB->Active()) return false;
    // The selection: value type, channel, stimulus and mode.
    const int kind = int(d.GetAnalyseKind());
    // A reference, so each assignment below changes the database's own selection. All fields have
    // to be set before SelectNormals runs, or values of the previous record would take part in the
    // search.
    TNormSelection &s = FNormDB->Selection;
    s.ValType = ValTypeOfKind(kind);
    s.Chan = c;
    // This is the number of segments, whereas ReloadInternalNormals passes GetResolution() to its
    // loaders.
    s.Res = raw.GetSegmentCount();
    s.StimType = int32_t(raw.GetModeCode());
    s.StimDev = raw.StimBlock.Device();
    s.ViewAngle = raw.StimBlock.ViewAngle();
    s.Distortion = raw.StimBlock.Distortion();
    s.EyeText = EyeOfChannelName(raw.GetChannelRecord(c).Name);
    s.Age = AgeInYears(d.Patient.BDate);
    const QString sex = d.Patient.Sex.trimmed();
    // Takes the first letter in upper case, so " female" gives F. Text that is empty or all blanks
    // gives a dash, which also keeps at(0) off an empty string.
    s.Sex = sex.isEmpty() ? QChar(u'-') : sex.at(0).toUpper();
    // One menu item governs both stimulus restrictions, so view angle and distortion are compared
    // or ignored together.
    s.UseViewAngle = s.UseDistortion = miRestrictAngle->isChecked();
    s.UseAge = miRestrictAge->isChecked();
    s.UseSex = miRestrictSex->isChecked();
    // Per-area normals for the area-normalised amplitudes.
    const bool normalised = miNormalized->isChecked();
    // Kinds 3 to 5 are times, which do not grow with the area of a segment, so they keep the
    // divisor 1.
    const bool peakTime = kind >= 3 && kind <= 5;
    for (int i = 0; i < kNormSegments; ++i) {
        float divisor = 1.0f;
        if (i < s.Res) {
            if (!oldDatabase && normalised && !peakTime)
                divisor = d.GetCombValue(c, i + 1);
            else if (oldDatabase && !normalised)
                divisor = 1.0f / d.GetCombValue(c, i + 1);
        }
        // Every slot is written, also those past the record's last segment, which get 1. No
        // divisor of a larger record selected earlier can remain. GetCombValue counts segments
        // from 1 and SegScale from 0, so segment 1 lands in slot 0.
        FNormDB->SegScale[size_t(i)] = divisor;
    }
    const bool found = FNormDB->SelectNormals();
    WriteDebugLine(kLogDatabase, QStringLiteral("normals of channel %1, value type %2: %3")
                                     .arg(c)
                                     .arg(s.ValType)
                                     .arg(found ? QStringLiteral("found") : QStringLiteral("none")));
    return found;
}

QString TfmAnalysis::DeviceKey() const
{
    return InternalNormalKey(GeneralData().SLOEnabled, FData->RawData().StimBlock.Device() == kDeviceDartboard);
}

// Loads the age table, the normal and the ring normals into the same FInternalNormal.
// NormalPlotMax takes the plot height from there, so this has to run again when another record is
// taken in. An empty record leaves the loaded normals as they are.
void TfmAnalysis::ReloadInternalNormals()
{
    TScanData &d = *FData;
    if (d.Empty) return;
    const QString key = DeviceKey();
    const int res = d.RawData().GetResolution();
    // The age counts at the time of the recording, not today: a check made ten and a half years
    // after birth gives 10. A recording dated before the birth date gives 0.
    const int age = d.CreationDate < d.Patient.BDate ? 0 : YearsBetween(d.CreationDate, d.Patient.BDate);
    LoadAgeTable(*FInternalNormal, QString());
    LoadNormal(key, res, age, QString(), *FInternalNormal);
    LoadRingNormals(key, res, age, QString(), nullptr, *FInternalNormal, d.RawData().StimBlock.Distortion());
}

void TfmAnalysis::miExpNDBClick(QObject *)
{
    if (!GeneralData().DBOpen || !FForms.DM1) return;
    FNormDB->SetDataBase(FForms.DM1->WorkingAlias());
    const TNormDBSession open(*FNormDB);
    if (!FNormDB->Active()) return;
    // The export goes into the directory of the working database under a fixed name, so each
    // export from the same database goes to the same path.
    const QString file =
        QDir(FForms.DM1->GetAliasPath(FForms.DM1->WorkingAlias())).filePath(QStringLiteral("normals.xml"));
    // The log line follows the save and is skipped when SaveToFile throws. The user then sees the
    // file name with the reason, and the session still closes the table.
    try {
        FNormDB->SaveToFile(file);
        WriteDebugLine(kLogDatabase, QStringLiteral("normals database exported to ") + file);
    } catch (const Exception &e) {
        ShowErrorMessage(TranslateText(QStringLiteral("Export Normal DB")) + QStringLiteral(": ") + file, e.Message());
    }
}

// Turns the caller's Which into the number of a value set, counted from 1. In mode 1, Which 0, 1
// and 3 give sets 2, 3 and 4, and anything else gives set 1. FillCombInfo therefore gets its mean
// (Which 2) from set 1 and the deviation (Which 3) from set 4.
int TfmAnalysis::NormalValdef(int Which) const
{
    if (NormalReferenceMode != 1) return 1;
    switch (Which) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    default: return 1;
    }
}

// Mode 1 scales the lowest value of the chosen set to the unit of the analysed kind; the clamp
// keeps the index inside KindScale. Mode 2 ignores Which and reads the reference record on its own
// current channel, not on that of FData. Without a usable reference the result is 0.
double TfmAnalysis::NormalRefMin(int Which)
{
    const int kind = std::clamp(int(FData->GetAnalyseKind()), 0, 19);
    if (NormalReferenceMode == 1) return FNormDB->GetMinVal(NormalValdef(Which)) * KindScale[size_t(kind)];
    if (NormalReferenceMode == 2 && FRefData && RecordedChannel(*FRefData, FRefData->CurrentChannel))
        return FRefData->GetChannelResultMin(FRefData->CurrentChannel);
    return 0;
}

double TfmAnalysis::NormalRefMax(int Which)
{
    const int kind = std::clamp(int(FData->GetAnalyseKind()), 0, 19);
    if (NormalReferenceMode == 1) return FNormDB->GetMaxVal(NormalValdef(Which)) * KindScale[size_t(kind)];
    if (NormalReferenceMode == 2 && FRefData && RecordedChannel(*FRefData, FRefData->CurrentChannel))
        return FRefData->GetChannelResultMax(FRefData->CurrentChannel);
    return 0;
}

double TfmAnalysis::NormalRefCombValue(int Which, int Segment)
{
    const int kind = std::clamp(int(FData->GetAnalyseKind()), 0, 19);
    if (NormalReferenceMode == 1) {
        // Sets count from 1 and the vector from 0: Which 3 gives set 4 and so Vals[3]. The size
        // test below also covers an empty set, which yields 0.
        const std::vector<float> &values = FNormDB->Vals[size_t(NormalValdef(Which) - 1)];
        if (Segment < 1 || size_t(Segment) > values.size()) return 0;
        return values[size_t(Segment - 1)] * KindScale[size_t(kind)];
    }
    if (NormalReferenceMode == 2 && FRefData && RecordedChannel(*FRefData, FRefData->CurrentChannel)) {
        if (Segment < 1 || Segment > FRefData->RawData().GetSegmentCount()) return 0;
        const double result = FRefData->GetCombResult(FRefData->CurrentChannel, Segment);
        // A reference record has no spread of its own, so a band of 20 percent around its result
        // stands in for the limits: a result of 50 gives 40 for Which 0 and 60 for Which 1. Other
        // values of Which yield 0.
        return Which == 0 ? result * 0.8 : Which == 1 ? result * 1.2 : 0;
    }
    return 0;
}

} // namespace mfwindows
