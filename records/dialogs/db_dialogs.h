#pragma once

#include <memory>

class TDM1;
class TfmDBMsg;
class TfmDBRead;
class TfmDBWrite;

// The three database dialogs that live as long as the program: made after the database
// module, in the order progress window, load dialog, patient-entry dialog. While they live the
// load dialog is the module's load chooser and the progress window shows the module's
// messages; both are handed back when they go.
class TDBDialogs
{
public:
    explicit TDBDialogs(TDM1 &Module);
    ~TDBDialogs();
    TDBDialogs(const TDBDialogs &) = delete;
    TDBDialogs &operator=(const TDBDialogs &) = delete;

    TfmDBMsg &fmDBMsg() const { return *m_msg; }
    TfmDBRead &fmDBRead() const { return *m_read; }
    TfmDBWrite &fmDBWrite() const { return *m_write; }

private:
    class TReadChooser;
    TDM1 &m_module;
    std::unique_ptr<TfmDBMsg> m_msg;
    std::unique_ptr<TfmDBRead> m_read;
    std::unique_ptr<TfmDBWrite> m_write;
    std::unique_ptr<TReadChooser> m_chooser;
};
