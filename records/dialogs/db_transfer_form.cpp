/*
 * Turns the shared patient and examination picker into an export and an import dialog by giving it
 * other sources and wording. Export works on the module's WorkingSources, import on the transfer
 * sources handed to it, and the import search gets those same sources.
 */
#include "records/dialogs/db_transfer_form.h"

#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "platform/db/dataset.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_grid.h"
#include "records/dialogs/controls/db_navigator.h"
#include "records/dialogs/db_find_form.h"
#include "records/exam/siro_data.h"

#include <QPushButton>

TfmDBExport::TfmDBExport(TDM1 &Module, QWidget *Parent)
    : TfmDBStd(Module, WorkingSources(Module), QStringLiteral("fmDBExport"),
               QStringLiteral("Export Examination to Transfer Database"), Parent)
{
    // The base constructor has already built the buttons, so only their texts change here.
    btnOK->setText(TranslateText(QStringLiteral("Export")));
    btnCancel->setToolTip(TranslateText(QStringLiteral("Cancel Export")));
    dbnavPatients->setEnabled(false);
    // Only the current examination is exported.
    DBGridExamins->SetMultiSelect(true);
}

TfmDBImport::TfmDBImport(TDM1 &Module, const TDBSources &Transfer, QWidget *Parent)
    : TfmDBStd(Module, Transfer, QStringLiteral("fmDBImport"),
               QStringLiteral("Import Examination from Transfer Database"), Parent)
{
    btnOK->setText(TranslateText(QStringLiteral("Import")));
    btnCancel->setToolTip(TranslateText(QStringLiteral("Cancel Import")));
}

void TfmDBImport::btnFindClick()
{
    TfmDBFind find(Module(), 1, Sources(), this);
    find.SetVeterinaryMode(VeterinaryMode());
    RunModal(find);
}

void TfmDBImport::DBGridExaminsDrawColumnCell()
{
    TDataSet *examins = Sources().Examins ? Sources().Examins->DataSet() : nullptr;
    TDataSet *checks = Sources().Checks ? Sources().Checks->DataSet() : nullptr;
    const TSIROdata *record = Module().Record();
    // A null record, a type other than the working one, or the type NON hides the lines. The
    // record's type is upper-cased first, so "abc" matches "ABC".
    const bool show =
        record && record->GetCheckType().toUpper() == WorkCheckType() && WorkCheckType() != QLatin1String("NON");
    ShowInfoLines(show, examins, checks);
}
