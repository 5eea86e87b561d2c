#pragma once

#include "records/dialogs/db_std_form.h"

class QCheckBox;

// "Database Load": the load dialog of the database module, in examination or patient mode.
class TfmDBRead : public TfmDBStd
{
    Q_OBJECT

public:
    explicit TfmDBRead(TDM1 &Module, QWidget *Parent = nullptr);

    QCheckBox *cbFilter;

public slots:
    void cbFilterClick();

protected:
    void FormShow() override;
};
