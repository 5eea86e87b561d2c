#pragma once

#include <memory>

class TDM1;
class TfmDBMsg;
class TfmDBRead;
class TfmDBWrite;

// The three database dialogs that live as long as the program: progress window, load dialog
// and patient-entry dialog. Each is made when it is first asked for (the start shows none of
// them, and making them would cost it their controls and grids), and freed with the object.
// While the object lives the load dialog is the module's load chooser and the progress window
// shows the module's messages; both are handed back when it goes.
class TDBDialogs
{
public:
    explicit TDBDialogs(TDM1 &Module);
    ~TDBDialogs();
    TDBDialogs(const TDBDialogs &) = delete;
    TDBDialogs &operator=(const TDBDialogs &) = delete;

    TfmDBMsg &fmDBMsg() const;
    TfmDBRead &fmDBRead() const;
    TfmDBWrite &fmDBWrite() const;

private:
    class TReadChooser;
    TDM1 &m_module;
    // The veterinary mode the load dialog follows, kept until the dialog exists.
    mutable bool m_veterinary = false;
    mutable std::unique_ptr<TfmDBMsg> m_msg;
    mutable std::unique_ptr<TfmDBRead> m_read;
    mutable std::unique_ptr<TfmDBWrite> m_write;
    std::unique_ptr<TReadChooser> m_chooser;
};
