#pragma once

#include "records/dialogs/db_std_form.h"

// "Export Examination to Transfer Database": picks the examination of the working database
// to export.
class TfmDBExport : public TfmDBStd
{
    Q_OBJECT

public:
    explicit TfmDBExport(TDM1 &Module, QWidget *Parent = nullptr);
};

// "Import Examination from Transfer Database": the same on the transfer database, whose
// sources and process record the batch module hands over.
class TfmDBImport : public TfmDBStd
{
    Q_OBJECT

public:
    TfmDBImport(TDM1 &Module, const TDBSources &Transfer, QWidget *Parent = nullptr);

public slots:
    void btnFindClick() override;
    void DBGridExaminsDrawColumnCell() override;
};
