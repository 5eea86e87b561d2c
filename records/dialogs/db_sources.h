#pragma once

class TDataSource;
class TDM1;
struct TDBProcess;

// The database a dialog shows: the data sources of its three tables and the process record
// that holds them. The working database is the database module's; the transfer database is
// the batch module's, which hands its own over when it makes the dialog.
struct TDBSources
{
    TDataSource *Patients = nullptr;
    TDataSource *Examins = nullptr;
    TDataSource *Checks = nullptr;
    TDBProcess *Process = nullptr;
};

// The working database of the module.
TDBSources WorkingSources(TDM1 &Module);
