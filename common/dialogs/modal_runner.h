#pragma once

#include <functional>

class QDialog;

// The dialogs that a routine opens modally to ask for a choice are shown through RunModal, so
// that tests can answer them without a window: an installed runner gets the prepared form and
// returns the modal result in its place.
using TModalRunner = std::function<int(QDialog &)>;

// Shows the dialog modally (QDialog::exec) unless a runner is installed; the modal result.
int RunModal(QDialog &Dialog);

// Installs a runner for the lifetime of the object; the previous one comes back after it.
class TScopedModalRunner
{
public:
    explicit TScopedModalRunner(TModalRunner runner);
    ~TScopedModalRunner();
    TScopedModalRunner(const TScopedModalRunner &) = delete;
    TScopedModalRunner &operator=(const TScopedModalRunner &) = delete;

private:
    TModalRunner m_previous;
};
