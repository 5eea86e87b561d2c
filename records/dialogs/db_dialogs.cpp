/*
 * Creates the database dialogs on first request and connects them to the module. A load request
 * runs through TReadChooser to the load dialog, and module messages run through two hooks to the
 * progress window. The constructor installs these connections and the destructor takes them out
 * before it frees the dialogs.
 */
#include "records/dialogs/db_dialogs.h"

#include "common/dialogs/modal_runner.h"
#include "records/db/dm1.h"
#include "records/db/load_chooser.h"
#include "records/dialogs/db_msg_form.h"
#include "records/dialogs/db_read_form.h"
#include "records/dialogs/db_write_form.h"

class TDBDialogs::TReadChooser : public TLoadChooser
{
public:
    explicit TReadChooser(const TDBDialogs &Dialogs) : m_dialogs(Dialogs) {}
    int Choose(TDM1 &, TLoadDialogMode Mode) override
    {
        TfmDBRead &form = m_dialogs.fmDBRead();
        // Set before every run, because the same dialog object serves both modes.
        form.SetExamMode(Mode == TLoadDialogMode::ldExamination);
        return RunModal(form);
    }
    void SetVeterinaryMode(bool Veterinary) override
    {
        m_dialogs.m_veterinary = Veterinary;
        if (m_dialogs.m_read) m_dialogs.m_read->SetVeterinaryMode(Veterinary);
    }

    TLoadChooser *Previous = nullptr;

private:
    const TDBDialogs &m_dialogs;
};

TDBDialogs::TDBDialogs(TDM1 &Module)
    : m_module(Module), m_veterinary(Module.Veterinary), m_chooser(std::make_unique<TReadChooser>(*this))
{
    // The chooser in place until now is remembered so that the destructor can put it back.
    m_chooser->Previous = SetLoadChooser(m_chooser.get());
    Module.Hooks.ShowDBMessage = [this](const QString &Text) { fmDBMsg().ShowMessage(Text); };
    // Nothing to hide before the window was ever shown.
    Module.Hooks.HideDBMessage = [this] {
        if (m_msg) m_msg->HideMessage();
    };
}

TDBDialogs::~TDBDialogs()
{
    m_module.Hooks.ShowDBMessage = nullptr;
    m_module.Hooks.HideDBMessage = nullptr;
    // Restored only while this chooser is still the installed one; a chooser set later by someone
    // else stays.
    if (LoadChooser() == m_chooser.get()) SetLoadChooser(m_chooser->Previous);
    // Freed after the hooks are gone, so a late message can neither use a deleted window nor
    // create a new one.
    m_write.reset();
    m_read.reset();
    m_msg.reset();
}

TfmDBMsg &TDBDialogs::fmDBMsg() const
{
    if (!m_msg) m_msg = std::make_unique<TfmDBMsg>();
    return *m_msg;
}

TfmDBRead &TDBDialogs::fmDBRead() const
{
    if (!m_read) {
        m_read = std::make_unique<TfmDBRead>(m_module);
        m_read->SetVeterinaryMode(m_veterinary);
    }
    return *m_read;
}

TfmDBWrite &TDBDialogs::fmDBWrite() const
{
    if (!m_write) m_write = std::make_unique<TfmDBWrite>(m_module);
    return *m_write;
}
