#pragma once

#include "records/batch/dm_batch.h"
#include "records/db/dm1.h"
#include "records/dialogs/db_dialogs.h"
#include "records/service/db_service.h"

// The database forms every program creates after its start-up window, in their order: the
// database module, the batch module, the three database dialogs and the maintenance hooks.
// They go in reverse order with the object.
struct TDatabaseForms
{
    TDM1 DM1;
    // Follows the module at once: the open may rebuild through it.
    TDMBatch DMBatch{DM1};
    // Before the open, whose check shows its progress in one of them.
    TDBDialogs Dialogs{DM1};
    TDBServiceHooks Service{DM1, DMBatch};
};
