// The programs page and the examination controls of the EOG main window: the standard and user
// programs, the controls moved between the record and the page, and the page rules.

#include "eog/main/eog_form.h"

#include "common/config/general_data.h"
#include "common/controls/radio_group.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "eog/core/exam_controls_rules.h"
#include "eog/dialogs/dlg_pat_params_form.h"
#include "eog/record/eog_data.h"
#include "imaging/camera/camera_form.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

namespace {
// Fills an edit with its signals blocked, so that loading values from the record does not set off
// handlers meant for the operator's input.
void SetEditText(QLineEdit *Edit, const QString &Text)
{
    const QSignalBlocker block(Edit);
    Edit->setText(Text);
}

// Blocked like SetEditText. Whatever a click handler would do besides, such as enabling a panel,
// the caller must do itself.
void SetChecked(QCheckBox *Box, bool On)
{
    const QSignalBlocker block(Box);
    Box->setChecked(On);
}

// Program names come from our own slots and files; a failing file is named to the operator.
void ShowProgramError(const std::exception &Error)
{
    ShowMessageText(QString::fromLocal8Bit(Error.what()));
}
} // namespace

// Shows the record on the programs page; ReadExamControls is the way back. It also writes to the
// record: a break not in the list, fast oscillation in easy mode and auto-range limits out of
// bounds are corrected there, so that page and record agree.
void TfmEOG::ApplyExamControls()
{
    TEOGData *record = Record();
    if (!record) return;
    // The result plots hold the record's ticks and blocks.
    fscpR->SetSampleCount(std::max(2, record->FOTickCount));
    fscpL->SetSampleCount(std::max(2, record->FOTickCount));
    sscpR->SetSampleCount(std::max(2, record->BlockCount));
    sscpL->SetSampleCount(std::max(2, record->BlockCount));
    // Dilated pupils and the background intensity.
    SetChecked(cbDilated, record->IsDilated());
    // Hidden for the standard programs. ReadExamControls relies on this state and leaves the
    // record's pupil setting alone while the box is hidden.
    cbDilated->setVisible(!record->IsStandardProgram());
    ShowBackgroundIntensity();
    // A break outside the list becomes 20.
    {
        const QSignalBlocker block(cbSOPause);
        cbSOPause->setCurrentIndex(SOPauseEntryIndex(record->SOPause));
    }
    // Read back from the list entry, so the record holds exactly the break that is shown.
    record->SOPause = StrToIntDef(cbSOPause->currentText(), 20);
    // Which examination types run; easy mode has no fast oscillation.
    SetChecked(cbSOEnbl, record->SOEnabled);
    // Set directly because SetChecked blocks the click that would run cbSOEnblClick.
    paSOCtrls->setEnabled(record->SOEnabled);
    if (m_session->EasyMode) record->FOEnabled = false;
    cbFOEnbl->setEnabled(!m_session->EasyMode);
    SetChecked(cbFOEnbl, record->FOEnabled);
    paFOCtrls->setEnabled(record->FOEnabled);
    // The phase times.
    SetEditText(edFOTime, QString::number(record->CycleTime));
    SetEditText(edLPTime, QString::number(record->GetLPAdapt()));
    // The phase field shows the total including adaptation: a DarkTime of 15 and a DAdapt of 5
    // appear as 20, with 5 in the adaptation field. The light phase works the same way.
    SetEditText(edDarkTime, QString::number(record->DarkTime + record->DAdapt));
    SetEditText(edLightTime, QString::number(record->LightTime + record->GetLAdapt()));
    SetEditText(edDarkAdapt, QString::number(record->DAdapt));
    SetEditText(edLightAdapt, QString::number(record->GetLAdapt()));
    SetEditText(edFOCycles, QString::number(record->Cycles));
    SetEditText(edAltDurat, TwoDigitText(record->SaccadeTime));
    // The break text is made from edAltDurat and cbSOPause, both filled with signals blocked, so
    // it is refreshed by hand once both are set.
    cbSOPauseChange();
    SetEditText(edVangle, TwoDigitText(record->Viewangle));
    SetChecked(cbVPerDeg, record->ShowVoltagePerDegree);
    edVangle->setEnabled(record->ShowVoltagePerDegree);
    SetChecked(cbPLed, record->FixOnBreak);
    SetChecked(cbNRFilter, record->NRFilter);
    SetEditText(edAutoSmooths, QString::number(record->AutoSmooth));
    {
        const QSignalBlocker stim(rgStimSel);
        const QSignalBlocker ir(rgRCV);
        rgStimSel->SetItemIndex(record->Stim);
        // Limits the selection to 0 to 3 without changing the record's IRState.
        rgRCV->SetItemIndex(std::clamp(record->IRState, 0, 3));
    }
    // The auto-range limits kept within 0..90.
    record->ARMin = std::clamp(record->ARMin, 0, 90);
    record->ARMax = std::clamp(record->ARMax, 0, 90);
    SetEditText(edRMin, QString::number(record->ARMin));
    SetEditText(edRMax, QString::number(record->ARMax));
}

// Gathers the page's texts and ticks, lets ReadExamValues put them into the record and notes in
// the session what changed. It returns false without a record, with both examination types off or
// when the values are not accepted; callers then neither save nor leave the page.
bool TfmEOG::ReadExamControls()
{
    TEOGData *record = Record();
    if (!record) return false;
    TExamControlValues values;
    values.DarkTime = edDarkTime->text();
    values.DarkAdapt = edDarkAdapt->text();
    values.LPTime = edLPTime->text();
    values.LightTime = edLightTime->text();
    values.LightAdapt = edLightAdapt->text();
    values.SOPause = cbSOPause->currentText();
    values.FOCycles = edFOCycles->text();
    values.FOTime = edFOTime->text();
    values.AltDurat = edAltDurat->text();
    values.Vangle = edVangle->text();
    values.SOEnabled = cbSOEnbl->isChecked();
    values.FOEnabled = cbFOEnbl->isChecked();
    values.VPerDeg = cbVPerDeg->isChecked();
    // Only when an examination type lets the read go on.
    if ((values.SOEnabled || values.FOEnabled) && !cbDilated->isHidden()) record->SetDilated(cbDilated->isChecked());
    const TExamReadResult result = ReadExamValues(*record, values);
    // Left before the session flags are written, so they keep their earlier values.
    if (!values.SOEnabled && !values.FOEnabled) return false;
    // Acted on later: pcEOGChange drops the recorded examination when this is set. A mere view
    // change redraws the curves at once and keeps the data.
    m_session->ControlsChanged = result.ControlsChanged;
    m_session->ViewChanged = result.ViewChanged;
    if (result.ViewChanged) ShowResultCurves();
    return result.Ok;
}

// Shows the intensity of the record's light as text and, with a G380 present, splits its light
// code over two controls. A BKLight other than kLightN is shown as kLightD.
void TfmEOG::ShowBackgroundIntensity()
{
    const TEOGData *record = Record();
    if (!record) return;
    const int light = record->BKLight == kLightN ? kLightN : kLightD;
    lbBGIntens->setText(TranslateText(QStringLiteral("Background intensity")) + QStringLiteral(": ") +
                        record->LightName[size_t(light)]);
    if (!m_session->G380()) return;
    // The low four bits select the entry in rgRCB and the bits above them the one in cbHInt. A
    // code of 53 gives 53 & 15 = 5 and 53 >> 4 = 3; an entry outside the cbHInt list falls back to
    // 0.
    const int code = record->GetLightCode();
    {
        const QSignalBlocker block(rgRCB);
        rgRCB->SetItemIndex(code & 15);
    }
    const int halogen = code >> 4;
    const QSignalBlocker block(cbHInt);
    cbHInt->setCurrentIndex(halogen >= 0 && halogen < cbHInt->count() ? halogen : 0);
}

// Hides the controls page in easy mode. Veterinary mode is touched just when easy mode is on;
// switching easy mode off does not bring it back.
void TfmEOG::ApplyEasyMode()
{
    pcEOG->setTabVisible(pcEOG->indexOf(tsControls), !m_session->EasyMode);
    if (m_session->EasyMode && m_forms.DM1) m_forms.DM1->SetVeterinaryMode(false, true);
}

// Rebuilds the buttons and the three lists from the program files, so it must run after a program
// is saved or deleted.
void TfmEOG::RefreshProgramLists()
{
    // The program lists start empty.
    const QString folder = TEOGData::GetProfileDir();
    (void)folder;
    for (QComboBox *box : {cbFreeProgs, cbLoadProg, cbDelProg}) {
        const QSignalBlocker block(box);
        box->clear();
    }
    // The eight program buttons and the user programs' names.
    bool anyUser = false;
    for (int n = 1; n <= 8; ++n) {
        QPushButton *button = btnP[size_t(n - 1)];
        QString shortName;
        // In easy mode no file is looked up, so all eight slots count as empty and their buttons
        // are hidden.
        if (!m_session->EasyMode) {
            const QString file = TEOGData::GetProfileFileName(UserProgramName(n));
            if (!file.isEmpty() && QFileInfo(file).isFile())
                shortName =
                    TExtInifile(file).ReadString(QStringLiteral("Controls"), QStringLiteral("Short"), QString());
        }
        // A slot counts as used when its file exists and holds a short name; a program saved with
        // an empty name appears as empty.
        if (!shortName.isEmpty()) {
            // The slot number leads the entry text because the load, save and delete handlers get
            // the slot back from that text through SlotOfEntry.
            const QString text = QString::number(n) + QStringLiteral(": ") + shortName;
            button->setText(text);
            button->setProperty("Tag", n);
            button->setVisible(true);
            // Stored programs go into cbFreeProgs too, so saving can overwrite one. The load and
            // delete lists hold stored programs alone.
            for (QComboBox *box : {cbLoadProg, cbDelProg, cbFreeProgs}) {
                const QSignalBlocker block(box);
                box->addItem(text);
            }
            anyUser = true;
        } else {
            button->setText(TranslateText(QStringLiteral("Empty")));
            button->setProperty("Tag", 0);
            button->setVisible(false);
            const QSignalBlocker block(cbFreeProgs);
            cbFreeProgs->addItem(QString::number(n) + QStringLiteral(": ") + TranslateText(QStringLiteral("Empty")));
        }
    }
    // The first free and stored user programs selected.
    btnSaveUP->setEnabled(cbFreeProgs->count() > 0);
    if (cbLoadProg->count() > 0) {
        const QSignalBlocker load(cbLoadProg);
        const QSignalBlocker del(cbDelProg);
        cbLoadProg->setCurrentIndex(0);
        cbDelProg->setCurrentIndex(0);
    }
    // The page layout keeps the group centred.
    const bool users = !m_session->EasyMode && anyUser;
    lbStdProgs->setVisible(users);
    lbUserProgs->setVisible(users);
    gbFavs->setFixedHeight(users ? 375 : 183);
}

// Replaces the examination by a new one with the named program. The new record is built aside and
// handed over at the very end, so a read error or a missing patient leaves the current examination
// untouched. Asking about unsaved data is left to the callers.
void TfmEOG::OpenProgram(const QString &Name)
{
    TEOGData *previous = Record();
    // The program read into a new record; a read error keeps the old one.
    auto record = std::make_unique<TEOGData>();
    record->G380Present = m_session->G380() != nullptr;
    try {
        record->LoadProgram(Name);
    } catch (const std::exception &e) {
        ShowProgramError(e);
        return;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("Open program ") + Name);
    record->AssignPatient(*previous);
    // Number and comparison are taken before the hand-over: ReplaceRecord takes the new record,
    // and neither the moved pointer nor the previous record may be used after it.
    const int patientBefore = previous->GetPatNo();
    // The patient of the new examination.
    (void)EditPatient(*record);
    // Without a patient the previous examination stays.
    if (record->GetPatNo() == 0) return;
    const bool otherPatient = record->GetPatNo() != patientBefore;
    m_session->ReplaceRecord(std::move(record));
    // The text in mmRes is kept when the same patient goes on with another program.
    if (otherPatient) mmRes->clear();
    ShowRecord();
    pcEOG->setCurrentWidget(tsTest);
}

// Opens one of the two standard programs and first makes its file from the defaults if it does not
// exist yet.
void TfmEOG::OpenStandardProgram(bool Dilated)
{
    if (!ConfirmDiscardExam()) return;
    const QString name = Dilated ? QStringLiteral("std_di") : QStringLiteral("std_nd");
    try {
        if (!QFileInfo(TEOGData::GetProfileFileName(name)).isFile()) {
            // Made on a copy: the current examination keeps its program until a patient is
            // chosen for the new one.
            TEOGData scratch;
            // The cast limits the assignment to the program part, so patient and measured data are
            // not copied into the scratch record.
            static_cast<TEOGProgram &>(scratch) = *Record();
            scratch.Channels = Record()->Channels;
            scratch.SetDefaultProgram(Dilated);
            scratch.SaveProgram(name);
        }
    } catch (const std::exception &e) {
        ShowProgramError(e);
        return;
    }
    OpenProgram(name);
}

void TfmEOG::btnEasyDilClick()
{
    OpenStandardProgram(true);
}

void TfmEOG::btnEasyNDilClick()
{
    OpenStandardProgram(false);
}

// Slot 0 stands for no program and is ignored without a question.
void TfmEOG::btnLoadProgClick(int Slot)
{
    // Every program change asks before unsaved data go.
    if (Slot > 0 && ConfirmDiscardExam()) OpenProgram(UserProgramName(Slot));
}

void TfmEOG::btnLoadUPClick()
{
    const int slot = cbLoadProg->currentIndex() >= 0 ? SlotOfEntry(cbLoadProg->currentText()) : 0;
    if (slot == 0 || !ConfirmDiscardExam()) return;
    OpenProgram(UserProgramName(slot));
    // A successful OpenProgram ends on the test page; this brings the controls page up instead, so
    // that the loaded program can be seen and edited.
    pcEOG->setCurrentWidget(tsControls);
}

void TfmEOG::btnSaveUPClick()
{
    const int slot = SlotOfEntry(cbFreeProgs->currentText());
    // Without a slot the page is not read. A failed read stops the save, so rejected input does
    // not reach the file.
    if (slot == 0 || !ReadExamControls()) return;
    TEOGData *record = Record();
    // The short name is cut to 20 characters; RefreshProgramLists reads it back from the file for
    // the button and the lists.
    record->Short = edProgId->text().left(20);
    try {
        record->SaveProgram(UserProgramName(slot));
    } catch (const std::exception &e) {
        ShowProgramError(e);
        return;
    }
    lbCurrProg->setText(TranslateText(QStringLiteral("User program")) + QLatin1Char(' ') + record->Short);
    RefreshProgramLists();
    cbDilated->setVisible(true);
}

void TfmEOG::btnDelUPClick()
{
    const int slot = cbDelProg->currentIndex() >= 0 ? SlotOfEntry(cbDelProg->currentText()) : 0;
    if (slot == 0 || ConfirmYesNo(QStringLiteral("Delete this user program?")) != mrYes) return;
    const QString file = TEOGData::GetProfileFileName(UserProgramName(slot));
    // A file already gone is no error. The lists are rebuilt in either case, so a program that
    // could not be deleted stays listed.
    if (QFileInfo(file).isFile() && !QFile::remove(file))
        ShowMessageText(TranslateText(QStringLiteral("Cannot delete")) + QStringLiteral(": ") + file);
    RefreshProgramLists();
}

void TfmEOG::cbFreeProgsChange()
{
    edProgId->setText(ProgIdOfEntry(cbFreeProgs->currentText()));
}

// Saves the page's setup over the file the current record was loaded from, its ProtocolFile. The
// caption serves for the messages alone and does not choose the file.
void TfmEOG::btnSaveStdProgClick()
{
    const QString caption = lbCurrProg->text();
    if (MessageDlg(TranslateText(QStringLiteral("Do you really want to save current setup as ")) + caption,
                   TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (!ReadExamControls()) return;
    TEOGData *record = Record();
    try {
        record->SaveProgram(record->ProtocolFile);
    } catch (const std::exception &e) {
        ShowProgramError(e);
        return;
    }
    ShowMessageText(TranslateText(QStringLiteral("Standard program saved")) + QStringLiteral(": ") + caption +
                    QStringLiteral(" to ") + record->ProtocolFile);
}

// Goes to the record at once, unlike the fields that wait for ReadExamControls, because the
// background intensity shown next is read from the record.
void TfmEOG::cbDilatedClick()
{
    Record()->SetDilated(cbDilated->isChecked());
    ShowBackgroundIntensity();
}

void TfmEOG::cbVPerDegClick()
{
    edVangle->setEnabled(cbVPerDeg->isChecked());
}

// Works from the texts on the page, so the break information follows input not yet read into the
// record.
void TfmEOG::edAltDuratExit()
{
    lbBreakDiff->setText(BreakInfoText(m_session->IntroTicks, edAltDurat->text(), cbSOPause->currentText()));
}

void TfmEOG::cbSOPauseChange()
{
    edAltDuratExit();
}

// The check box that would record the pre-adaption is not shown in this program.
void TfmEOG::edLPTimeExit() {}

void TfmEOG::cbSOEnblClick()
{
    paSOCtrls->setEnabled(cbSOEnbl->isChecked());
}

void TfmEOG::cbFOEnblClick()
{
    paFOCtrls->setEnabled(cbFOEnbl->isChecked());
}

// Edits the patient parameters in the record and, on OK, writes them to its program file. After a
// failed write the record keeps the edited values.
void TfmEOG::btnPatParamsClick()
{
    TEOGData *record = Record();
    if (eog::TfmDlgPatParams::EditDefaultParams(*record, this) != mrOk) return;
    try {
        const std::unique_ptr<TExtInifile> ini = TEOGData::OpenProfileIni(record->ProtocolFile);
        record->WritePatParams(*ini);
    } catch (const std::exception &e) {
        ShowProgramError(e);
    }
}

// Unlike btnPatParamsClick, this writes no program file.
void TfmEOG::btnExamParamsClick()
{
    (void)eog::TfmDlgPatParams::EditExamParams(*Record(), this);
}

// Decides whether a page may be left; false keeps it in front. Leaving the controls page reads
// them into the record, so it is refused with both examination types off. The test page cannot be
// left until the run state is idle.
bool TfmEOG::pcEOGChanging(int From, int)
{
    QWidget *page = pcEOG->widget(From);
    if (page == tsControls && !ReadExamControls()) {
        // The reset values show.
        ApplyExamControls();
        return false;
    }
    if (page == tsTest && m_session->RunState != esIdle) return false;
    return true;
}

// Runs after pcEOGChanging has let the change through and adjusts the new page. Pages other than
// the controls, results and test pages get just the clearing and the layout.
void TfmEOG::pcEOGChange(int Index)
{
    QWidget *page = pcEOG->widget(Index);
    // Changed controls drop the examination recorded so far.
    if (m_session->ControlsChanged) {
        // Reset first, so one change of the controls clears the examination once. The clearing
        // precedes the Empty test below, which decides whether the controls can be edited.
        m_session->ControlsChanged = false;
        ClearExamination();
    }
    // The program is editable only while the record holds no examination.
    if (page == tsControls) {
        const bool enabled = Record()->Empty;
        // gbInfo stays: here it shows the operator and the program on the programs page.
        for (QWidget *group : {static_cast<QWidget *>(gbCommon),
                               static_cast<QWidget *>(findChild<QGroupBox *>(QStringLiteral("gbDefaults"))),
                               static_cast<QWidget *>(gbFOCtrls), static_cast<QWidget *>(gbSOCtrls),
                               static_cast<QWidget *>(btnPatParams), static_cast<QWidget *>(gbIRCamera),
                               static_cast<QWidget *>(gbAutoRange)})
            group->setEnabled(enabled);
        lbEnabled->setVisible(!enabled);
        // Stays false without a program ini, which keeps the button for saving a standard program
        // hidden.
        bool allowStandard = false;
        if (TExtInifile *ini = GeneralData().ProgIni)
            allowStandard =
                ini->ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("AllowChangeStandard"), false);
        btnSaveStdProg->setVisible(enabled && allowStandard);
    }
    // The result views and the camera of the page shown.
    if (page == tsResult) {
        if (m_session->RedLightOn) SetRedLight(false);
        SetSOResultView(true);
    } else if (page == tsTest) {
        SetSOResultView(false);
        // Entry 0 of the list starts no camera. A camera failure is reported and the page change
        // still completes.
        if (m_camera && !paIRCam->isHidden() && cbIRCam->currentIndex() > 0) {
            try {
                m_camera->ActivateCamera(cbIRCam->currentIndex(), true);
            } catch (const std::exception &e) {
                ShowProgramError(e);
            }
        }
    }
    // The result panels follow the page.
    LayoutResultPanels();
}
