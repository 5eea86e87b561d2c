/*
 * Builds a small dialog with two calendar date fields and closes it with mrOk or mrCancel. It
 * neither checks nor stores the dates, not even their order, so a caller reads dtFrom and dtTo
 * after the modal run.
 */
#include "records/service/exp_date_form.h"

#include "common/controls/named.h"
#include "common/dialogs/form_placement.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TfmDlgExpDate::TfmDlgExpDate(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmDlgExpDate"));
    setWindowTitle(QStringLiteral("Export DB exam. time filter"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(Named(new QLabel(QStringLiteral("Export examinations only created between:"), this), "lbBetween"),
                      0, 0, 1, 3);
    dtFrom = Named(new QDateEdit(this), "dtFrom");
    dtFrom->setCalendarPopup(true);
    dtTo = Named(new QDateEdit(this), "dtTo");
    dtTo->setCalendarPopup(true);
    layout->addWidget(dtFrom, 1, 0);
    layout->addWidget(Named(new QLabel(QStringLiteral("and"), this), "lbAnd"), 1, 1);
    layout->addWidget(dtTo, 1, 2);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    layout->addWidget(btnCancel, 2, 1);
    layout->addWidget(btnOK, 2, 2);
    // The button's own code goes to done(), so the caller compares the modal result with the mr
    // constants.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    InitForm(this);
    CenterOnScreen(this);
}

TfmDlgExpDate::~TfmDlgExpDate()
{
    // Done in this body because the QDialog base is still whole here; its destructor runs
    // afterwards.
    UnregisterForm(this);
}
