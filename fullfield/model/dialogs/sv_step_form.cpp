/*
 * Collects a short name and a description for a new step and leaves the saving to the caller, who
 * reads the two public fields once the dialog has been accepted.
 */
#include "fullfield/model/dialogs/sv_step_form.h"

#include "common/controls/named.h"
#include "common/dialogs/context_help_hook.h"
#include "common/translate/translate.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmSvStep::TfmSvStep(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmSvStep"));
    setWindowTitle(QStringLiteral("Save new step"));
    lbCapNewStep = Named(new QLabel(QStringLiteral("Save as new step "), this), "lbCapNewStep");
    edNewStepShort = Named(new QLineEdit(QStringLiteral("<"), this), "edNewStepShort");
    edNewStepDesc = Named(new QLineEdit(QStringLiteral("<<"), this), "edNewStepDesc");
    btnSave = Named(new QPushButton(QStringLiteral("Save new step"), this), "btnSave");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");

    auto *form = new QFormLayout(this);
    form->addRow(lbCapNewStep);
    form->addRow(QStringLiteral("Short Name"), edNewStepShort);
    form->addRow(QStringLiteral("Description"), edNewStepDesc);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    // Save closes the dialog without checking the texts, so an empty or unchanged field is
    // accepted too and the caller has to deal with it.
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitForm(this);
}

TfmSvStep::~TfmSvStep()
{
    UnregisterForm(this);
}

// F1 asks for help and stops here; the remaining keys go to QDialog, which rejects on Escape just
// as Cancel does.
void TfmSvStep::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}
