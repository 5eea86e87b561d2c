/*
 * Shows a modal dialog with a message and a Close button, and reports kNothing whether it ends by
 * the button or by its frame.
 */
#include "perimetry/analysis/measure_form.h"

#include "common/controls/named_controls.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace perimetry {

TfmMeasure::TfmMeasure(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmMeasure"));
    setWindowTitle(TranslateText(QStringLiteral("Measure")));
    lbInfo = NamedLabel(this, "lbInfo", TranslateText(QStringLiteral("No acquisition hardware set up.")));
    btnClose = NamedButton(this, "btnClose", TranslateText(QStringLiteral("&Close")));
    auto *column = new QVBoxLayout(this);
    column->addWidget(lbInfo);
    column->addStretch();
    column->addWidget(btnClose, 0, Qt::AlignRight);
    // Nothing recorded: the analysis window keeps its record.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(kNothing); });
    // Paired with UnregisterForm in the destructor; called once the controls exist.
    InitForm(this);
}

TfmMeasure::~TfmMeasure()
{
    UnregisterForm(this);
}

void TfmMeasure::ApplyExamSettings(const TScanData &) {}

int TfmMeasure::ShowModal()
{
    // The button's kNothing (2) passes through unchanged, while a frame close or Escape gives
    // QDialog::Rejected (0), which becomes 2 as well.
    const int result = RunModal(*this);
    // A window closed by its frame recorded nothing.
    return result == QDialog::Rejected ? kNothing : result;
}

} // namespace perimetry
