/*
 * Sets a tool window's name and title, hands it to InitForm when made and to UnregisterForm when
 * destroyed.
 */
#include "perimetry/analysis/comb_info_form.h"

#include "common/translate/translate.h"

namespace perimetry {

TfmCombInfo::TfmCombInfo(QWidget *Parent) : QWidget(Parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fmCombInfo"));
    setWindowTitle(QStringLiteral("Segment ?"));
    InitForm(this);
}

TfmCombInfo::~TfmCombInfo()
{
    UnregisterForm(this);
}

} // namespace perimetry
