#pragma once

class TDM1;

// The two modes of the load dialog: an examination (patient, examination and step grids) or a
// patient alone.
enum class TLoadDialogMode { ldExamination, ldPatient };

// The load dialog as the loads of the database module see it: shown modally on the module's
// tables, it leaves them on the rows the operator chose and ends with mrOk or mrCancel. The
// database dialogs install the real one at start; tests install a scripted one.
class TLoadChooser
{
public:
    virtual ~TLoadChooser() = default;
    virtual int Choose(TDM1 &Module, TLoadDialogMode Mode) = 0;
    // The dialog follows the module's veterinary mode (labels of the patient columns).
    virtual void SetVeterinaryMode(bool Veterinary) { (void)Veterinary; }
};

// The chooser in force, or nullptr.
TLoadChooser *LoadChooser();
// Makes Chooser the load dialog (nullptr: none) and returns the one set before.
TLoadChooser *SetLoadChooser(TLoadChooser *Chooser);
// Shows the load dialog; mrCancel when no chooser is installed.
int RunLoadChooser(TDM1 &Module, TLoadDialogMode Mode);

// Installs a chooser for the lifetime of the object; the previous one comes back after it.
class TScopedLoadChooser
{
public:
    explicit TScopedLoadChooser(TLoadChooser &Chooser) : m_previous(SetLoadChooser(&Chooser)) {}
    ~TScopedLoadChooser() { SetLoadChooser(m_previous); }
    TScopedLoadChooser(const TScopedLoadChooser &) = delete;
    TScopedLoadChooser &operator=(const TScopedLoadChooser &) = delete;

private:
    TLoadChooser *m_previous;
};
