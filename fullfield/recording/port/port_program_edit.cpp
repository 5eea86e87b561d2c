// The program selector's popup menus on the previewed program: copying it to a new program,
// editing its step list, favourite numbers, deleting and restoring programs, and the button
// that opens the program editor.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/program_start.h"
#include "common/files/dir_copy.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/dialogs/sel_fav_form.h"
#include "fullfield/model/dialogs/sv_step_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/program_files.h"
#include "fullfield/recording/core/program_list.h"
#include "fullfield/recording/port/port_form.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "platform/wait/wait.h"

#include "common/log/log_levels.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// How long the editor button waits for a biosignal run to stop.
constexpr int kStopWaitMs = 2000;

// The folder need not exist; both users check that before they restore from it.
QString StdProgsDir()
{
    return ExistingNameIn(ProgramDir(), QStringLiteral("STDPROGS"));
}

// Opens the step-list box for a copy or for editing in place. A copy starts with an empty name and
// writable fields; editing shows the program's own name and folder read-only. From then on the
// read-only state of edSavProg is what tells the two modes apart, and edSavProgExit and
// miCpyStepClick rely on it. The steps are copied from the texts of lbStepsAvail, so that list
// must show the preview's steps.
void OfferStepList(const TPortSelectorControls &Port, const TPortData &preview, bool Copy)
{
    Port.edPName->setText(preview.ShortName);
    Port.edPDesc->setText(preview.Description);
    Port.edSavProg->setText(Copy ? QString() : ProgramBaseName(preview.ProgramFile));
    Port.edSavProg->setReadOnly(!Copy);
    Port.edDestDir->setText(preview.ProgramDir);
    Port.edDestDir->setReadOnly(!Copy);
    Port.btnBrowse->setEnabled(Copy);
    Port.lbCpySteps->clear();
    for (int i = 0; i < Port.lbStepsAvail->count(); ++i)
        Port.lbCpySteps->addItem(Port.lbStepsAvail->item(i)->text());
    // The step menu is taken off until lbCpyStepsClick puts it back, because its commands work on
    // a selected row.
    Port.lbCpySteps->setContextMenuPolicy(Qt::NoContextMenu);
    Port.lbCpySteps->setProperty("popup", QVariant());
    Port.gbGenProg->setTitle(TranslateText(QLatin1String(Copy ? "Copy to new program" : "Edit step list")) +
                             QStringLiteral("..."));
    Port.gbGenProg->show();
}

// The file name of edSavProg, or empty after telling the operator what is wrong with it.
QString CheckedProgramName(const QLineEdit &Edit)
{
    // Trimmed first, so a name made only of blanks counts as missing. Callers just return on an
    // empty result, as the operator has been told already.
    const QString name = Edit.text().trimmed();
    if (name.isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Enter new program file name first!"));
        return QString();
    }
    const QString invalid = InvalidFileNameText(name);
    if (!invalid.isEmpty()) {
        ShowMessageText(invalid);
        return QString();
    }
    return name;
}

// Makes the preview the program of the step-list fields (name, folder, captions), so that what is
// written next goes there; false when the folder is not there and cannot be made.
bool TakeNewProgramName(const TPortSelectorControls &Port, TPortData &preview, const QString &Name)
{
    // An empty folder field means the program's present folder. Nothing in the preview is changed
    // until the folder is known to exist, so a failure leaves it as it was.
    QString folder = Port.edDestDir->text().trimmed();
    if (folder.isEmpty()) folder = preview.ProgramDir;
    if (EnsureDirExists(folder) != kDirExists) return false;
    preview.ShortName = Port.edPName->text();
    preview.Description = Port.edPDesc->text();
    preview.ProgramFile = Name + QStringLiteral(".rpp");
    // The closing separator is needed, because file names are appended to ProgramDir directly, as
    // in miCpyStepClick.
    preview.ProgramDir = IncludeBackslash(NormalizeSlashes(folder));
    return true;
}

} // namespace

void TfmPort::miCpProgClick()
{
    if (FPreview) OfferStepList(*this, *FPreview, true);
}

void TfmPort::miEditStepsClick()
{
    if (FPreview) OfferStepList(*this, *FPreview, false);
}

// Warns early, on leaving the field, but blocks nothing. When a program is edited in place the
// field is read-only and its file is expected to exist, so there is no warning.
void TfmPort::edSavProgExit()
{
    if (edSavProg->isReadOnly()) return;
    const QString name = edSavProg->text().trimmed();
    if (name.isEmpty() || !IsValidFileName(name)) return;
    const QString path = IncludeBackslash(FProgramDir) + name + QStringLiteral(".rpp");
    if (QFile::exists(path))
        ShowMessageText(TranslateText(QStringLiteral("Program file already exists")) + QStringLiteral(": ") + path);
}

// Serves both modes. When editing in place, the read-only fields hold the preview's own name and
// folder, so the program is written back to where it came from; for a copy they redirect it first.
void TfmPort::btnSavePrgClick()
{
    if (!FPreview) return;
    const QString name = CheckedProgramName(*edSavProg);
    if (name.isEmpty()) return;
    if (!TakeNewProgramName(*this, *FPreview, name)) return;
    if (!FPreview->SaveProgramFiles())
        ShowMessageText(QStringLiteral("Program not saved: a file in ") + FPreview->ProgramDir +
                        QStringLiteral(" could not be written. Check that the folder is writable."));
    gbGenProg->hide();
    ScanProgramFolder(FProgramDir);
}

void TfmPort::btnCloseGenClick()
{
    gbGenProg->hide();
}

// The first click in the list selects a row, and only then is the popup menu attached.
void TfmPort::lbCpyStepsClick()
{
    lbCpySteps->setContextMenuPolicy(Qt::CustomContextMenu);
    lbCpySteps->setProperty("popup", QVariant::fromValue(static_cast<QObject *>(pmEdSteps)));
}

// List rows count from 0 and steps from 1, so row 2 deletes step 3. The last remaining step is
// refused before the question is asked.
void TfmPort::miDelStepClick()
{
    const int row = lbCpySteps->currentRow();
    if (!FPreview || row < 0) return;
    if (FPreview->GetStepCount() <= 1) {
        ShowTranslatedMessage(QStringLiteral("Program must have at least 1 step, cannot delete!"));
        return;
    }
    if (ConfirmYesNo(QStringLiteral("Delete selected step?")) != mrYes) return;
    FPreview->DeleteStep(row + 1);
    FillStepList(lbCpySteps, *FPreview);
}

// Handles both move commands and tells them apart by the sender; anything but miMoveDown moves up.
// Moving row 2 up calls MoveStep(3, -1) and then selects row 1. If MoveStep refuses, the list is
// left alone.
void TfmPort::miMoveUpClick()
{
    const int row = lbCpySteps->currentRow();
    const int delta = sender() == miMoveDown ? 1 : -1;
    if (!FPreview || row < 0 || !FPreview->MoveStep(row + 1, delta)) return;
    FillStepList(lbCpySteps, *FPreview);
    // The selection follows the step, so repeating the command moves the same step further.
    lbCpySteps->setCurrentRow(row + delta);
}

// Appends a copy of the selected step to the preview. The steps depend on their order: take the
// new program name, save, add an empty step to get its number, copy the file under that number,
// load it, and save again. Cancelling the dialog leaves the program untouched.
void TfmPort::miCpyStepClick()
{
    const int row = lbCpySteps->currentRow();
    // With no row selected this asks for step 0 and counts on getting null, since item(row) is
    // used further down.
    TTestSet *source = FPreview ? FPreview->GetStep(row + 1) : nullptr;
    if (!source) return;
    const QString name = CheckedProgramName(*edSavProg);
    if (name.isEmpty()) return;
    TfmSvStep dialog(this);
    dialog.edNewStepShort->setText(source->ShortName);
    dialog.edNewStepDesc->setText(source->DescModifier);
    dialog.setWindowTitle(TranslateText(QStringLiteral("Save as step")) + QLatin1Char(' ') +
                          QString::number(FPreview->GetStepCount() + 1) + QStringLiteral(" (") +
                          TranslateText(QStringLiteral("Copy of step")) + QLatin1Char(' ') +
                          lbCpySteps->item(row)->text() + QLatin1Char(')'));
    if (RunModal(dialog) != mrOk) return;
    const QString shortName = dialog.edNewStepShort->text();
    const QString descModifier = dialog.edNewStepDesc->text();
    const int group = source->GroupNo();
    // A copy to a new program writes the new program; the one it came from stays as it is.
    if (!edSavProg->isReadOnly() && !TakeNewProgramName(*this, *FPreview, name)) return;
    // The copy is made from the step's file on disk, so the program is written first. A failed
    // save is only logged, and the copy is still tried.
    if (!FPreview->SaveProgramFiles())
        WriteDebugLine(kLogWorkflow, QStringLiteral("program not saved before the copy"));
    TTestSet *added = FPreview->AddStep(shortName);
    const int number = added->StepNo;
    const QString target = FPreview->ProgramDir + StepCopyFileName(name, number);
    // The new file is loaded only if the copy succeeded. If either fails, the step just added is
    // taken out again, so the program does not keep a step without data; added must not be used
    // after that.
    if (!CopyOneFile(source->FileName, target, false) || !added->LoadFromFile(target)) {
        FPreview->DeleteStep(number);
        ShowMessageText(QStringLiteral("Step not copied: ") + source->FileName +
                        QStringLiteral(" could not be copied to ") + target + QLatin1Char('.'));
        return;
    }
    // Set after loading, because the loaded file is a copy of the source step; the names from the
    // dialog have to replace what came with it.
    added->ShortName = shortName;
    added->DescModifier = descModifier;
    FPreview->SetStepName(number, shortName);
    FPreview->AssignStepToGroup(number, group);
    added->BuildCurveList();
    if (!FPreview->SaveProgramFiles()) WriteDebugLine(kLogWorkflow, QStringLiteral("program not saved after the copy"));
    // Both lists show the preview, and OfferStepList fills one from the other, so they are
    // refreshed together.
    FillStepList(lbStepsAvail, *FPreview);
    FillStepList(lbCpySteps, *FPreview);
}

// Opens the editor on the preview, not on the current record, after making the selected row its
// current step.
void TfmPort::miEditStepClick()
{
    const int row = lbCpySteps->currentRow();
    if (!FPreview || row < 0) return;
    FPreview->SetCurrentStep(row + 1);
    (void)RunProgramEditor(*FPreview, true, false);
}

// The present favourite number is read from the list line and preselected. Cancelling, choosing
// nothing or keeping the same number writes nothing.
void TfmPort::miMakeFavClick()
{
    const int row = lbProgsAvail->currentRow();
    if (row < 0) return;
    const QString line = lbProgsAvail->item(row)->text();
    TfmSelFav dialog(this);
    dialog.setWindowTitle(TranslateText(QStringLiteral("Set favorite button for")) + QLatin1Char(' ') +
                          NameOfLine(line));
    dialog.SetItemIndex(FavoriteOfLine(line));
    if (RunModal(dialog) != mrOk) return;
    const int number = dialog.ItemIndex();
    if (number < 0 || number == FavoriteOfLine(line)) return;
    // The lines go along with FProgramFiles, and row is used for both, so the two have to stay in
    // the same order.
    QStringList lines;
    for (int i = 0; i < lbProgsAvail->count(); ++i)
        lines << lbProgsAvail->item(i)->text();
    QStringList failed;
    if (!SetProgramFavorite(FProgramDir, lines, FProgramFiles, row, number, failed) && !failed.isEmpty())
        ShowMessageText(QStringLiteral("Favorite not written to ") + failed.join(QStringLiteral(", ")) +
                        QStringLiteral(": the file is missing or read-only."));
    ScanProgramFolder(FProgramDir);
    // Brings the operator back to the program configuration without the page handlers, so no break
    // is sent and nothing is reprogrammed.
    SetActivePage(tsCtrls);
    pcCtrls->setCurrentWidget(tsProgConfig);
}

// The row picks the file from FProgramFiles, hence the check against its size as well.
void TfmPort::miDelProgClick()
{
    const int row = lbProgsAvail->currentRow();
    if (row < 0 || row >= FProgramFiles.size()) return;
    const QString line = lbProgsAvail->item(row)->text();
    if (ConfirmYesNo(QStringLiteral("Do you really want to delete program (including all steps) ") +
                     QStringLiteral(" \"") + line + QStringLiteral("\" ?")) != mrYes)
        return;
    const int deleted = DeleteProgramFiles(QDir(FProgramDir).filePath(FProgramFiles[row]));
    ShowMessageText(QString::number(deleted) + QLatin1Char(' ') +
                    TranslateText(QStringLiteral("step files and 1 program file deleted")));
    // The preview may belong to the deleted program. Without it the menu commands that need a
    // preview do nothing until a program is loaded again.
    FPreview.reset();
    ScanProgramFolder(FProgramDir);
}

// Restores only the selected program. The same relative name is used for the delivery folder and
// the program folder.
void TfmPort::miRestoreClick()
{
    if (!FPreview || FSelectedProgram < 0 || FSelectedProgram >= FProgramFiles.size()) return;
    const QString std = StdProgsDir();
    if (!QDir(std).exists()) {
        ShowTranslatedMessage(QStringLiteral("Standard programs directory (STDPROGS) not found"));
        return;
    }
    m_session->FMuteMask = 0;
    const QString relName = FProgramFiles[FSelectedProgram];
    if (!RestoreDeliveryVersion(*FPreview, std, FProgramDir, relName)) {
        ShowMessageText(QStringLiteral("The delivery version of ") + relName +
                        QStringLiteral(" could not be restored: it is missing in ") + std +
                        QStringLiteral(" or the program folder is not writable."));
        return;
    }
    ShowTranslatedMessage(QStringLiteral("OK."));
    // The preview came from the delivery folder; the menus work on the restored file.
    (void)LoadProgramEntry(FSelectedProgram, false);
}

void TfmPort::btnRestoreProgsClick()
{
    if (ConfirmYesNo(QStringLiteral("Do you really want to restore original program files?")) != mrYes) return;
    const QString std = StdProgsDir();
    if (!QDir(std).exists()) {
        ShowTranslatedMessage(QStringLiteral("Standard programs directory (STDPROGS) not found"));
        return;
    }
    if (RestoreAllPrograms(std, FProgramDir))
        ShowTranslatedMessage(QStringLiteral("OK."));
    else
        ShowMessageText(QStringLiteral("Not every program could be restored into ") + FProgramDir +
                        QStringLiteral(": a file there is read-only."));
    // Scanned after a failure too, since some programs may have been restored before it.
    ScanProgramFolder(FProgramDir);
}

// The preview's folder comes first, as it can differ from FProgramDir once a program has been
// given another folder.
void TfmPort::Explorer1Click()
{
    ShellOpen(this, FPreview ? FPreview->ProgramDir : FProgramDir);
}

// Opens the program editor on the current record. Flash button, biosignal clock and a biosignal
// run are stopped first so that none of them works on the steps while they are edited; the clock
// and the button are taken up again at the end.
void TfmPort::btnParamsClick()
{
    if (m_session->FSendingCmd || !Record()) return;
    // Noted before anything is stopped. A direct call has no sender and so does not count as
    // coming from the recording, and the clock is then not restarted.
    const bool fromRecording = sender() != nullptr && pcPort->currentWidget() == tsTest;
    if (DevCtrl()) DevCtrl()->SetFlashButtonNotify(nullptr);
    m_session->StartBioClock()->stop();
    // The stop is not taken as immediate: messages are processed for up to 2000 ms until the state
    // is idle, and the editor opens after that in either case.
    if (m_session->FBioMode && m_session->FRunState == rsAcquiring) {
        m_session->StopAcquisition();
        (void)WaitProcessingMessages(kStopWaitMs, [this] { return m_session->FRunState == rsIdle; });
    }
    TTestSet *step = Record()->GetCurrentStep();
    // A loaded record is read-only unless AllowDBRepair is set; missing program settings also
    // leave it read-only. A newly recorded one can be edited.
    const bool readOnly =
        Record()->Loaded &&
        !(GeneralData().ProgIni &&
          GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("AllowDBRepair"), false));
    // The question appears only when measured data is at stake: the record can be edited and its
    // current step has averages. In the other cases the editor opens straight away.
    if (readOnly || !step || !step->HasAverages() ||
        ConfirmYesNo(QStringLiteral("Changing of control parameters may cause to clear measured data, Continue?")) ==
            mrYes) {
        if (RunProgramEditor(*Record(), false, readOnly)) {
            // Nothing is programmed here. The flag makes InitProgramAndStatus do it once idle, or
            // pcPortChange on the return to the Recording page, whichever comes first.
            m_session->FReprogram = true;
            m_session->FStimInitPending = true;
        }
        ShowOperatorAndSteps();
    }
    if (fromRecording) m_session->StartBioClock()->start();
    ArmFlashButton();
}
