/*
 * Adds a check type filter to the standard dialog and sets the patient grid to whole-row
 * selection. The module keeps the filter state: FormShow copies it into the box at each show, and
 * cbFilterClick hands a change back.
 */
#include "records/dialogs/db_read_form.h"

#include "common/translate/translate.h"
#include "records/db/dm1.h"
#include "records/dialogs/controls/db_grid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

TfmDBRead::TfmDBRead(TDM1 &Module, QWidget *Parent)
    : TfmDBStd(Module, WorkingSources(Module), QStringLiteral("fmDBRead"), QStringLiteral("Database Load"), Parent)
{
    DBGridPatients->SetRowSelect(true);
    btnDisplayForm->setEnabled(false);
    cbFilter = new QCheckBox(pnButtonsExamins);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    // The cast relies on BuildForm of the base class having given this panel a QHBoxLayout. The
    // box lands behind the stretch, at the right end.
    static_cast<QHBoxLayout *>(pnButtonsExamins->layout())->addWidget(cbFilter);
    connect(cbFilter, &QCheckBox::clicked, this, &TfmDBRead::cbFilterClick);
}

void TfmDBRead::FormShow()
{
    setWindowTitle(TranslateText(ExamMode() ? QStringLiteral("Database Load") : QStringLiteral("Load Patient")));
    const QSignalBlocker blocker(cbFilter);
    cbFilter->setChecked(Module().IsExamFilterOn());
    cbFilter->setText(TranslateText(QStringLiteral("Show only check type")) + QStringLiteral(" \"") +
                      Module().DBProcess.CheckType + QLatin1Char('"'));
}

void TfmDBRead::cbFilterClick()
{
    Module().SetCheckTypeFilter(cbFilter->isChecked());
    DBGridExamins->viewport()->update();
}
