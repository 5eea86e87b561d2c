#pragma once

class TDM1;
class TDMBatch;

// Gives the database module its maintenance dialog and alias dialog for as long as the object
// lives; the hooks are emptied again when it goes.
class TDBServiceHooks
{
public:
    TDBServiceHooks(TDM1 &Module, TDMBatch &Batch);
    ~TDBServiceHooks();
    TDBServiceHooks(const TDBServiceHooks &) = delete;
    TDBServiceHooks &operator=(const TDBServiceHooks &) = delete;

private:
    TDM1 &m_module;
};
