/*
 * Fills the operation-type and mode selectors and carries a choice through to the recording.
 * cbOpTypeChange rebuilds the mode list and passes on to rgModeSelChange, which sets the mode in
 * ModeGen and ends in ApplyModeSettings. A null Sender means the window fills itself; with a
 * Sender the choice is stored and the settings that depend on it are loaded again. Loading
 * defaults runs the same loaders while FDefaultsSource points SettingsSource at another file.
 */
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/load_def_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/delphi/delphi_math.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace mfwindows {

namespace {
const QString kMeasure = QStringLiteral("Measure");

QString ModeKey(const QString &OpType)
{
    return OpType + QStringLiteral(":Mode");
}
} // namespace

// The program ini must exist whenever no defaults source is set, because it is dereferenced here
// without a test.
TExtInifile &TfmMeasure::SettingsSource() const
{
    return FDefaultsSource ? *FDefaultsSource : *GeneralData().ProgIni;
}

// Writes go to the program ini even while FDefaultsSource is set, and are dropped when there is
// none.
void TfmMeasure::WriteProgIniString(const QString &Section, const QString &Key, const QString &Value)
{
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteString(Section, Key, Value);
}

void TfmMeasure::BuildOpModeList()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    ModeGen().BuildModeList(*ini, Round(double(FRawData->GetSyncFreq())), FStimRecord.DevFlags);
    if (ModeGen().ModeCount() == 0)
        ShowInstallationCorrupted(TranslateText(QStringLiteral("Found No Operation Modes in ini-File")));
    // Clearing and filling would otherwise signal a change of type for a half-built list.
    const QSignalBlocker blocker(cbOpType);
    cbOpType->clear();
    cbOpType->addItem(QStringLiteral("mfERG"));
    if (IsMfOpModeSet(MfOp::VEP)) cbOpType->addItem(QStringLiteral("mfVEP"));
    const TMfSwitches &switches = MfSwitches();
    cbOpType->setEnabled(cbOpType->count() > 1 && !(switches.IsStudyMode() && switches.LockedMode));
    // A name that is not in the list, such as the default MERG or mfVEP without VEP modes, falls
    // back to entry 0, mfERG.
    const int index =
        cbOpType->findText(ini->ReadOrAddString(kMeasure, QStringLiteral("OpType"), QStringLiteral("MERG")));
    cbOpType->setCurrentIndex(index >= 0 ? index : 0);
}

void TfmMeasure::cbOpTypeChange(QObject *Sender)
{
    const QString opType = cbOpType->currentText();
    if (Sender) WriteProgIniString(kMeasure, QStringLiteral("OpType"), opType);
    {
        // Blocked so that the refill leads to one mode change, the explicit call further down.
        const QSignalBlocker blocker(rgModeSel);
        rgModeSel->clear();
        QStringList names;
        ModeGen().ListModeNames(names, opType);
        rgModeSel->addItems(names);
        const QString stored = GeneralData().ProgIni
                                   ? GeneralData().ProgIni->ReadString(kMeasure, ModeKey(opType), QStringLiteral("_"))
                                   : QString();
        const int index = rgModeSel->findText(stored);
        rgModeSel->setCurrentIndex(index >= 0 ? index : 0);
    }
    // Both section names must stand before rgModeSelChange runs its loaders. For mfERG the first
    // becomes "mfERG:Ampl".
    FAmplSection = opType + QStringLiteral(":Ampl");
    FStimSection = opType + QLatin1Char(':') + cbDeviceSel->currentText();
    rgModeSelChange(Sender);
    if (Sender) LoadChannelSettings();
}

void TfmMeasure::rgModeSelChange(QObject *Sender)
{
    FOpKind = TOpKind::okBiosignal;
    const int index = ModeGen().IndexOfModeName(rgModeSel->currentText());
    // Modes count from 1. For a name ModeGen does not know, the previous mode and FModeSection
    // stay in force.
    if (index >= 1) {
        ModeGen().SetMode(index, FRawData->GetSegmentCount(), Round(double(FRawData->GetSyncFreq())));
        FModeSection = ModeGen().CurrentMode().DefName;
    }
    if (Sender) {
        WriteProgIniString(kMeasure, ModeKey(cbOpType->currentText()), rgModeSel->currentText());
        LoadScopeSettings();
        LoadModeSettings();
        if (SelectStoredStimDevice()) LoadStimulusSettings();
    }
    ApplyModeSettings();
}

void TfmMeasure::meModeSelDblClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (MfSwitches().LockedMode) return;
    const int before = ModeGen().ModeCount();
    ModeGen().EditMode(cbOpType->currentText());
    const int after = ModeGen().ModeCount();
    if (after == before) {
        ApplyModeSettings();
        return;
    }
    // Passing the control as Sender makes this count as an operator's choice, so the settings are
    // loaded again for the refilled list.
    cbOpTypeChange(cbOpType);
    if (after > before) {
        // A new mode is looked up at the last position, which equals the new count. If its name is
        // not listed for this type, the selection stays.
        const int index = rgModeSel->findText(ModeGen().GetModeName(after));
        if (index >= 0) {
            const QSignalBlocker blocker(rgModeSel);
            rgModeSel->setCurrentIndex(index);
        }
        rgModeSelChange(rgModeSel);
    }
}

void TfmMeasure::btnDefaultClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    int result = TfmLoadDef::kCancel;
    {
        TfmLoadDef dialog(this);
        const QPushButton *tab = PageButton(ActivePageIndex());
        dialog.SetPageCaption(tab ? tab->text() : QString());
        result = RunModal(dialog);
    }
    if (result != TfmLoadDef::kPage && result != TfmLoadDef::kAll) return;

    // Read only: the loaders' read-or-add calls must neither change nor create the file.
    TExtInifile defaults(GetAppDir() + QStringLiteral("varuvoro_def.ini"));
    defaults.SetReadOnly(true);
    // Points at a local object, so it has to be reset before this method returns.
    FDefaultsSource = &defaults;
    if (result == TfmLoadDef::kAll) {
        // Runs before the stimulus settings are loaded; unlike in rgModeSelChange, its result does
        // not decide whether they are.
        SelectStoredStimDevice();
        LoadStimulusSettings();
        LoadScopeSettings();
        LoadModeSettings();
        LoadChannelSettings();
        LoadTestErgSettings();
    } else {
        switch (ActivePageIndex()) {
        case 0: LoadScopeSettings(); break;
        case 1: LoadModeSettings(); break;
        case 2: LoadStimulusSettings(); break;
        case 3: LoadChannelSettings(); break;
        case 4: LoadTestErgSettings(); break;
        default: break;
        }
    }
    FDefaultsSource = nullptr;
}

} // namespace mfwindows
