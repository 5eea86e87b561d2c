/*
 * Wraps the patient-parameter frame in a dialog with "OK" and "Cancel". EditPatientParams moves
 * the data: the frame is filled from the record before the dialog runs and written back afterwards
 * only if it was accepted.
 */
#include "fullfield/model/dialogs/dlg_pat_params_form.h"

#include "common/controls/named.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "records/exam/siro_data.h"
#include "records/patient/pat_params_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfmDlgPatParams::TfmDlgPatParams(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmDlgPatParams"));
    setWindowTitle(QStringLiteral("Patient examination parameters"));
    // The frame does the showing and storing of the parameters; this dialog adds only the buttons
    // and the modal result.
    frmPatParams = Named(new TfrmPatParams(this), "frmPatParams");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frmPatParams, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitForm(this);
}

TfmDlgPatParams::~TfmDlgPatParams()
{
    UnregisterForm(this);
}

// Returns the modal result so that the caller can tell an accepted edit from a cancelled one;
// StoreParams is skipped on any result but Accepted.
int EditPatientParams(TSIROdata &Record)
{
    TfmDlgPatParams form;
    form.frmPatParams->ShowParams(Record, false);
    const int result = RunModal(form);
    if (result == QDialog::Accepted) form.frmPatParams->StoreParams(Record);
    return result;
}
