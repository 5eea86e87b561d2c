/*
 * Collects pointers into the module, which must outlive their users.
 */
#include "records/dialogs/db_sources.h"

#include "records/db/dm1.h"

TDBSources WorkingSources(TDM1 &Module)
{
    return {&Module.scPatients, &Module.scExamins, &Module.scChecks, &Module.DBProcess};
}
