#include "mfcommon/windows/printing/print_form.h"

#include "common/controls/named_controls.h"
#include "common/translate/translate.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace mfwindows {

TfmPrint::TfmPrint(QWidget *Parent) : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmPrint"));
    setWindowTitle(TranslateText(QStringLiteral("Print menu")));
    cbColored = NamedCheck(this, "cbColored", TranslateText(QStringLiteral("&Colored")));
    cbColored->setChecked(true);
    btnCancel = NamedButton(this, "btnCancel", TranslateText(QStringLiteral("Cancel")));
    auto *column = new QVBoxLayout(this);
    column->addWidget(cbColored);
    column->addWidget(btnCancel, 0, Qt::AlignRight);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitForm(this);
}

TfmPrint::~TfmPrint()
{
    UnregisterForm(this);
}

} // namespace mfwindows
