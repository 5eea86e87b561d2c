/*
 * Fills two hooks of the database module with functions that build the maintenance or the alias
 * dialog on demand, run it modally and hand back its modal result; the destructor empties both.
 */
#include "records/service/db_service.h"

#include "common/dialogs/modal_runner.h"
#include "records/db/dm1.h"
#include "records/exam/siro_data.h"
#include "records/service/db_alias_form.h"
#include "records/service/db_serv_form.h"

#include <QApplication>

TDBServiceHooks::TDBServiceHooks(TDM1 &Module, TDMBatch &Batch) : m_module(Module)
{
    // Module and Batch are captured by reference, so both must outlive the filled hook.
    Module.Hooks.ShowServiceDialog = [&Module, &Batch](std::unique_ptr<TSIROdata> Record) {
        TfmDBServ dialog(Module, Batch, QApplication::activeWindow());
        dialog.SetRecord(std::move(Record));
        dialog.SetVeterinaryMode(Module.Veterinary);
        return RunModal(dialog);
    };
    Module.Hooks.ShowAliasDialog = [&Module] {
        TfmDBAlias dialog(Module, QApplication::activeWindow());
        return RunModal(dialog);
    };
}

TDBServiceHooks::~TDBServiceHooks()
{
    m_module.Hooks.ShowServiceDialog = nullptr;
    m_module.Hooks.ShowAliasDialog = nullptr;
}
