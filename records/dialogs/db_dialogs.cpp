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
    explicit TReadChooser(TfmDBRead &Form) : m_form(Form) {}
    int Choose(TDM1 &, TLoadDialogMode Mode) override
    {
        m_form.SetExamMode(Mode == TLoadDialogMode::ldExamination);
        return RunModal(m_form);
    }
    void SetVeterinaryMode(bool Veterinary) override { m_form.SetVeterinaryMode(Veterinary); }

    TLoadChooser *Previous = nullptr;

private:
    TfmDBRead &m_form;
};

TDBDialogs::TDBDialogs(TDM1 &Module)
    : m_module(Module), m_msg(std::make_unique<TfmDBMsg>()), m_read(std::make_unique<TfmDBRead>(Module)),
      m_write(std::make_unique<TfmDBWrite>(Module)), m_chooser(std::make_unique<TReadChooser>(*m_read))
{
    m_chooser->Previous = SetLoadChooser(m_chooser.get());
    m_read->SetVeterinaryMode(Module.Veterinary);
    TfmDBMsg *msg = m_msg.get();
    Module.Hooks.ShowDBMessage = [msg](const QString &Text) { msg->ShowMessage(Text); };
    Module.Hooks.HideDBMessage = [msg] { msg->HideMessage(); };
}

TDBDialogs::~TDBDialogs()
{
    m_module.Hooks.ShowDBMessage = nullptr;
    m_module.Hooks.HideDBMessage = nullptr;
    if (LoadChooser() == m_chooser.get()) SetLoadChooser(m_chooser->Previous);
    m_write.reset();
    m_read.reset();
    m_msg.reset();
}
